/*
 * Exercises the client's menu commands and its contact lookup without starting a program or
 * showing a dialog. The fixture hands CAppCommands a launcher that records each start, a file
 * picker that returns a prepared choice and a close callback that counts, while a spy catches the
 * message boxes. A test issues a command and then reads these records, which pile up within a test
 * unless it clears them. List files go to a temporary folder that TEMP names for the length of
 * each test. The lookup tests need none of this and work on plain strings or on a contact list in
 * a temporary file.
 */
#include "FakeLauncher.h"

#include "client/app/services/AppCommands.h"
#include "client/app/services/ContactLookup.h"
#include "contacts/ContactList.h"
#include "platform/ui/FilePicker.h"
#include "platform/ui/MessageBoxSpy.h"
#include "platform/ui/StringTable.h"
#include "tests/support/TempFolder.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

class AppCommandsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(LoadAppStrings(BuildBinFolder(), u"Dunmere"_qs, 1033));
        // TEMP belongs to the whole process, so the old value is kept for TearDown. A null array
        // means the variable was not set at all, which differs from set but empty; TearDown then
        // removes it again.
        m_savedTemp = qgetenv("TEMP");
        qputenv("TEMP", m_temp.path().toLocal8Bit());
    }
    void TearDown() override
    {
        if (m_savedTemp.isNull())
            qunsetenv("TEMP");
        else
            qputenv("TEMP", m_savedTemp);
    }

    // Each call builds a new object that knows nothing of earlier restarts, so a test of repeated
    // requests must hold on to one. The lambdas point back into the fixture, while the chosen
    // files are copied into the picker.
    CAppCommands Commands(QStringList chosen = {})
    {
        CAppCommands::Services services;
        services.launcher = &m_launcher;
        services.pickFiles = [this, chosen](const FileDialogRequest &request) {
            m_requests.push_back(request);
            return chosen;
        };
        services.closeMainWindow = [this] { ++m_closes; };
        return CAppCommands(m_home.path(), services);
    }

    // Finds the list files by pattern, because their names contain a number the tests cannot
    // predict.
    QStringList ListFiles() const
    {
        return QDir(m_temp.path()).entryList({u"faxfilelist*.lst"_qs}, QDir::Files);
    }

    TempFolder m_home;
    TempFolder m_temp;
    QByteArray m_savedTemp;
    FakeLauncher m_launcher;
    std::vector<FileDialogRequest> m_requests;
    int m_closes = 0;
    CMessageBoxSpy m_boxes;
};

TEST_F(AppCommandsTest, CommandsStartTheirProgramsWithRawParameters)
{
    struct Case
    {
        UINT id;
        QString program;
        QString parameters;
        int closes;
    };
    // Only switching the user closes the window, because it starts the client itself anew; the
    // other two start a separate program beside it.
    const Case cases[] = {
        {CAppCommands::ID_FILE_NEW, u"Lintrel"_qs, QString(), 0},
        {CAppCommands::ID_FROM_SCANNER, u"Lintrel"_qs, u"/scan"_qs, 0},
        {CAppCommands::ID_SWITCH_USER, u"Dunmere"_qs, u"restart"_qs, 1},
    };
    for (const Case &c : cases) {
        m_launcher.calls.clear();
        m_closes = 0;
        CAppCommands commands = Commands();
        EXPECT_TRUE(commands.OnCommand(c.id));
        ASSERT_EQ(m_launcher.calls.size(), 1u) << c.id;
        // The folder path already ends in a slash, so the name is simply appended.
        EXPECT_EQ(m_launcher.calls[0].program, m_home.path() + c.program);
        EXPECT_EQ(m_launcher.calls[0].parameters, c.parameters);
        EXPECT_EQ(m_launcher.calls[0].showCmd, SW_SHOW);
        EXPECT_EQ(m_closes, c.closes) << c.id;
    }
    // A change of language restarts the client too, saying so on its command line.
    m_launcher.calls.clear();
    m_closes = 0;
    EXPECT_TRUE(Commands().OnLanguageRestart());
    ASSERT_EQ(m_launcher.calls.size(), 1u);
    EXPECT_EQ(m_launcher.calls[0].parameters, u"restart /language"_qs);
    EXPECT_EQ(m_closes, 1);
    EXPECT_EQ(m_boxes.Count(), 0u);
    // An id that is not one of its commands is answered with false.
    EXPECT_FALSE(Commands().OnCommand(32826));
}

TEST_F(AppCommandsTest, ARestartAskedAgainBeforeTheWindowClosesStartsNoSecondClient)
{
    using Restart = bool (CAppCommands::*)();
    // Both kinds of restart share one pending state, so the mixed pairs must behave like the
    // repeated one.
    const std::pair<Restart, Restart> cases[] = {
        {&CAppCommands::OnLanguageRestart, &CAppCommands::OnLanguageRestart},
        {&CAppCommands::OnRestart, &CAppCommands::OnLanguageRestart},
        {&CAppCommands::OnLanguageRestart, &CAppCommands::OnRestart},
    };
    for (const auto &[first, again] : cases) {
        m_launcher.calls.clear();
        m_closes = 0;
        // One object serves both requests, since the pending restart is remembered in it.
        CAppCommands commands = Commands();
        EXPECT_TRUE((commands.*first)());
        // The repeated request still reports success, as a restart is already under way, but adds
        // neither a start nor a close.
        EXPECT_TRUE((commands.*again)());
        EXPECT_EQ(m_launcher.calls.size(), 1u);
        EXPECT_EQ(m_closes, 1);
    }
    // A start that failed leaves the next request free to start one.
    m_launcher.calls.clear();
    m_launcher.starts = false;
    CAppCommands commands = Commands();
    EXPECT_FALSE(commands.OnLanguageRestart());
    m_launcher.starts = true;
    EXPECT_TRUE(commands.OnLanguageRestart());
    // The launcher records the failed attempt too, so one failure and one success make two calls.
    // Only the failure brought up a box.
    EXPECT_EQ(m_launcher.calls.size(), 2u);
    EXPECT_EQ(m_boxes.Count(), 1u);
}

TEST_F(AppCommandsTest, FailedStartIsToldAndARestartLeavesTheInstance)
{
    m_launcher.starts = false;
    CAppCommands commands = Commands();
    EXPECT_FALSE(commands.OnRestart());
    commands.OnFileNew();
    // The window must stay open after a failed restart, or the user would be left with no client
    // at all.
    EXPECT_EQ(m_closes, 0);
    ASSERT_EQ(m_boxes.Count(), 2u);
    const auto calls = m_boxes.Calls();
    EXPECT_EQ(calls[0].text,
              u"The client could not be started again ("_qs + m_home.path()
                  + u"Dunmere). It goes on running as it was."_qs);
    EXPECT_EQ(calls[0].flags, MB_OK | MB_ICONERROR);
    EXPECT_EQ(calls[1].text, u"Lintrel excute failed - "_qs + m_home.path() + u"Lintrel!"_qs);
    // This box has no owner window and no caption, unlike a box raised over the main window.
    EXPECT_EQ(calls[1].owner, HWND(0));
    EXPECT_TRUE(calls[1].caption.isEmpty());
}

TEST_F(AppCommandsTest, ChosenFilesBecomeAListFileForThePrintThroughProgram)
{
    // The first path has a space and the second a letter outside ASCII, so quoting or a narrow
    // encoding would show in the results.
    const QString p1 = u"/home/u/Report 1.doc"_qs;
    const QString p2 = u"/home/u/Übersicht.pdf"_qs;
    CAppCommands commands = Commands({p1, p2});
    EXPECT_TRUE(commands.OnCommand(CAppCommands::ID_FROM_FILE));
    ASSERT_EQ(m_requests.size(), 1u);
    EXPECT_TRUE(m_requests[0].multiSelect);
    EXPECT_EQ(m_requests[0].filter, CAppCommands::FileFilter);

    const QStringList lists = ListFiles();
    ASSERT_EQ(lists.size(), 1);
    // The number in the name may be negative, hence the optional minus sign.
    EXPECT_TRUE(QRegularExpression(u"^faxfilelist-?\\d+\\.lst$"_qs).match(lists[0]).hasMatch());
    const QString path = m_temp.path() + lists[0];
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Every path is followed by the separator, the last one included. For the byte count below,
    // each UTF-16 unit takes two bytes.
    const QString expected = p1 + u'|' + p2 + u'|';
    // UTF-16LE, no byte-order mark, no terminator.
    EXPECT_EQ(file.readAll(),
              QByteArray(reinterpret_cast<const char *>(expected.utf16()), expected.size() * 2));
    ASSERT_EQ(m_launcher.calls.size(), 1u);
    EXPECT_EQ(m_launcher.calls[0].program, m_home.path() + u"Pemrith"_qs);
    // The TEMP value ends in '/' already: no second separator.
    EXPECT_EQ(m_launcher.calls[0].parameters, path);
    EXPECT_FALSE(path.contains(u"//"_qs));
}

TEST_F(AppCommandsTest, NothingChosenOrNoListFileStartsNothing)
{
    // An empty choice is what a cancelled dialog looks like here: it ends quietly, without a file
    // or a message.
    Commands({}).OnCreateFaxByFile();
    EXPECT_TRUE(ListFiles().isEmpty());
    EXPECT_TRUE(m_launcher.calls.empty());
    EXPECT_EQ(m_boxes.Count(), 0u);

    // TEMP names a folder that does not exist: the user hears of it, nothing is started.
    qputenv("TEMP", (m_temp.path() + u"missing"_qs).toLocal8Bit());
    Commands({u"/a.tif"_qs}).OnCreateFaxByFile();
    EXPECT_TRUE(m_launcher.calls.empty());
    ASSERT_EQ(m_boxes.Count(), 1u);
    // This TEMP value has no slash at its end, so one is added before the file name; a value that
    // has one gets no second.
    EXPECT_TRUE(m_boxes.Calls()[0].text.contains(m_temp.path() + u"missing/"_qs));

    // A path the list cannot carry is refused whole, never split.
    qputenv("TEMP", m_temp.path().toLocal8Bit());
    // The bar separates the paths in the list file, so "/b|c.tif" would read back as "/b" and
    // "c.tif". The good path beside it is not sent either.
    Commands({u"/a.tif"_qs, u"/b|c.tif"_qs}).OnCreateFaxByFile();
    EXPECT_TRUE(m_launcher.calls.empty());
    EXPECT_TRUE(ListFiles().isEmpty());
    ASSERT_EQ(m_boxes.Count(), 2u);
    EXPECT_TRUE(m_boxes.Calls()[1].text.contains(u"/b|c.tif"_qs));
}

// "(010) 123-45" shrinks to 01012345 and matches. Two texts without digits both shrink to nothing,
// and that must not count as equal, or every contact lacking a number would match an empty one. A
// shared beginning is not enough either: 123 is not 1234.
TEST(ContactLookupTest, SameFaxNumberComparesDigitsOnly)
{
    const struct
    {
        const char16_t *a, *b;
        bool same;
    } cases[] = {{u"(010) 123-45", u"01012345", true},
                 {u"", u"", false},
                 {u"abc", u"xyz", false},
                 {u"123", u"1234", false},
                 {u"+1 2", u"12", true}};
    for (const auto &c : cases)
        EXPECT_EQ(CContactLookup::IsSameFaxNumber(QString::fromUtf16(c.a), QString::fromUtf16(c.b)),
                  c.same)
            << QString::fromUtf16(c.a).toStdString();
}

// Adds blank contacts that a test fills in afterwards through the returned pointer, which works
// because the list keeps the very object it was given.
class TestContacts : public CContactList
{
public:
    CContactItem *Add()
    {
        auto item = std::make_unique<CContactItem>();
        item->nGroupID = m_group;
        // A result of 1 means the list has taken the item, so the unique_ptr lets go of it below.
        // Otherwise the item stays owned in m_lost, and the caller still gets a usable pointer
        // while the failure is reported.
        if (AddContact(item.get()) != 1) {
            ADD_FAILURE() << "contact not added";
            m_lost.push_back(std::move(item));
            return m_lost.back().get();
        }
        return item.release();
    }
    // Must be set to the id of an existing group before Add is called.
    int m_group = 0;
    std::vector<std::unique_ptr<CContactItem>> m_lost;
};

TEST(ContactLookupTest, NameOfTheFirstNamedContactWithThatFaxNumber)
{
    TempFolder folder;
    TestContacts contacts;
    ASSERT_EQ(contacts.Init(folder.file(u"Contacts.dat"_qs)), 1);
    CContactGroupList groups;
    ASSERT_EQ(contacts.GetGroupList(&groups), 1);
    ASSERT_FALSE(groups.empty());
    contacts.m_group = groups[0]->nID;
    // Three contacts share the digits 5551. This one has them as a phone number, which does not
    // count, and the next has the fax number but no name, so the search must go on to the company.
    CContactItem *phoneOnly = contacts.Add();
    phoneOnly->sFormatName = u"Phone Only"_qs;
    phoneOnly->sPhoneNumW = u"555-1"_qs;
    CContactItem *nameless = contacts.Add();
    nameless->sFaxNumW = u"555 1"_qs;
    CContactItem *company = contacts.Add();
    company->sFaxNumO = u"(555) 1"_qs;
    company->sCompany = u"Acme"_qs;
    CContactItem *person = contacts.Add();
    person->sFaxNumH = u"777"_qs;
    person->sFirstName = u"Ann"_qs;
    person->sLastName = u"Lee"_qs;
    CContactItem *formatted = contacts.Add();
    // With both a first name and a formatted name present, the formatted one is expected.
    formatted->sFaxNumW = u"888"_qs;
    formatted->sFirstName = u"Bo"_qs;
    formatted->sFormatName = u"Dr. Bo"_qs;

    EXPECT_EQ(CContactLookup::FindContactNameByNumber(&contacts, u"5551"_qs), u"Acme"_qs);
    EXPECT_EQ(CContactLookup::FindContactNameByNumber(&contacts, u"7-7-7"_qs), u"Ann Lee"_qs);
    EXPECT_EQ(CContactLookup::FindContactNameByNumber(&contacts, u"888"_qs), u"Dr. Bo"_qs);
    // An unknown number, an empty number and a null list all give an empty name.
    EXPECT_EQ(CContactLookup::FindContactNameByNumber(&contacts, u"999"_qs), QString());
    EXPECT_EQ(CContactLookup::FindContactNameByNumber(&contacts, QString()), QString());
    EXPECT_EQ(CContactLookup::FindContactNameByNumber(nullptr, u"888"_qs), QString());
}

} // namespace
