/*
 * Drives the "Send Fax" menu handler without a desktop shell. Initialize stores the selected
 * paths, QueryContextMenu decides from them and the host's settings whether to insert the item,
 * and InvokeCommand writes the paths to a list file and starts a program with it. FakeHost
 * supplies the settings and records starts, FakeMenu records inserted items. Initialize must come
 * first, as the later calls work on the selection it stored.
 */
#include "tests/printing/TempListFolder.h"

#include "printing/shellext/OrvaneContextMenu.h"

#include "platform/ui/StringTable.h"

#include <vector>

namespace {

class FakeHost : public IShellExtHost
{
public:
    bool ReadAppPath(QString *folder) override
    {
        *folder = m_appPath;
        return !m_appPath.isEmpty();
    }
    bool ReadSupportList(QString *list) override
    {
        *list = m_supportList;
        // The list is filled in even when the answer is false, so a handler that ignored the
        // return value would still show the item and fail the test.
        return m_hasSupportList;
    }
    bool Start(const QString &program, const QString &parameters, int showCommand) override
    {
        // The call is recorded before the result is given, so a failed start counts in m_starts
        // too.
        m_starts.push_back({program, parameters, showCommand});
        return m_startWorks;
    }

    struct StartCall
    {
        QString program;
        QString parameters;
        int showCommand;
    };
    QString m_appPath = QStringLiteral("/opt/orvane/");
    QString m_supportList = QStringLiteral("|pdf|doc|docx|txt|jpg|");
    bool m_hasSupportList = true;
    bool m_startWorks = true;
    std::vector<StartCall> m_starts;
};

class FakeMenu : public IContextMenuTarget
{
public:
    bool InsertItem(UINT index, UINT commandId, const QString &text) override
    {
        m_items.push_back({index, commandId, text});
        return true;
    }
    struct Item
    {
        UINT index;
        UINT commandId;
        QString text;
    };
    std::vector<Item> m_items;
};

class OrvaneContextMenuTest : public TempListFolder
{
protected:
    void SetUp() override
    {
        TempListFolder::SetUp();
        // The menu and help texts that the tests compare come from this table, so they must be
        // loaded before the handler is asked for them.
        ASSERT_TRUE(LoadAppStrings(QStringLiteral(ORVANE_RESOURCES_DIR "/"),
                                   QStringLiteral("Tavrek64"),
                                   1033));
    }

    // Declared before m_handler, so it exists when the handler is built with it and outlives it.
    // Tests change its fields between calls, and the handler sees the new values.
    FakeHost m_host;
    // The install folder; APP_PATH names another.
    COrvaneContextMenu m_handler{m_host, QStringLiteral("/usr/lib/orvane/")};
};

} // namespace

TEST_F(OrvaneContextMenuTest, ShowsTheItemWhenTheFirstFileWithAnExtensionIsListed)
{
    struct Case
    {
        const char *name;
        QStringList selection;
        bool shown;
    };
    // The first entry must have an extension that can be judged: a folder, "a." or ".tiffx" there
    // hides the item even with a PDF behind it. After such a first file the search goes on past
    // unlisted files and folders, so a.png, folder, b.txt is shown. Case does not matter (.DOC),
    // and ".do" does not match the listed "doc".
    const Case cases[] = {
        {"supported file then a folder", {"/d/a.pdf", "/d/folder"}, true},
        {"folder first", {"/d/folder", "/d/a.pdf"}, false},
        {"five-letter extension first", {"/d/a.tiffx", "/d/b.pdf"}, false},
        {"unsupported file before a supported one", {"/d/a.png", "/d/b.DOC"}, true},
        {"only unsupported files", {"/d/a.png", "/d/b.bmp"}, false},
        {"a file ending in a dot", {"/d/a.", "/d/b.pdf"}, false},
        // A folder after a file is passed over, never judged by the file's extension again.
        {"file, folder, supported file", {"/d/a.png", "/d/folder", "/d/b.txt"}, true},
        {"two-letter extension then a folder", {"/d/a.do", "/d/folder"}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(m_handler.Initialize(c.selection), S_OK);
        FakeMenu menu;
        // The result is 2 whether or not the item was inserted, so only the menu itself shows the
        // decision.
        EXPECT_EQ(m_handler.QueryContextMenu(menu, 3, 7000, 7100, 0), SuccessCode(2));
        ASSERT_EQ(menu.m_items.size(), c.shown ? 1u : 0u);
        if (c.shown) {
            EXPECT_EQ(menu.m_items[0].index, 3u);
            EXPECT_EQ(menu.m_items[0].commandId, 7000u);
            EXPECT_EQ(menu.m_items[0].text, u"Send Fax");
        }
    }
}

TEST_F(OrvaneContextMenuTest, EachEntryIsJudgedByItsOwnNameAndFoldersAsFolders)
{
    // A home folder with a '.' in its name, holding a folder, a folder named like a document
    // and a file without extension.
    const QString home = m_temp.path() + QStringLiteral("/home/john.doe/");
    for (const char *folder : {"Docs", "notes.pdf"})
        ASSERT_TRUE(QDir().mkpath(home + QLatin1String(folder)));
    struct Case
    {
        const char *name;
        QStringList selection;
        bool shown;
    };
    // Only the two folders exist on disk; the other names are just paths. README has no extension,
    // but the last '.' of its whole path lies in a folder name, so the search must stay within the
    // file name. The folder notes.pdf does not count as a PDF, in first place or later.
    const Case cases[] = {
        {"file, folder, supported file", {"a.png", "Docs", "b.pdf"}, true},
        {"file, file without extension, supported file", {"a.png", "README", "b.txt"}, true},
        {"a folder named like a document after a file", {"a.png", "notes.pdf"}, false},
        {"a folder named like a document first", {"notes.pdf", "b.pdf"}, false},
        {"folder first", {"Docs", "b.pdf"}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QStringList selection;
        for (const QString &name : c.selection)
            selection << home + name;
        ASSERT_EQ(m_handler.Initialize(selection), S_OK);
        FakeMenu menu;
        m_handler.QueryContextMenu(menu, 0, 7000, 7100, 0);
        EXPECT_EQ(menu.m_items.size(), c.shown ? 1u : 0u);
    }
}

TEST_F(OrvaneContextMenuTest, HiddenWithoutConfigurationOrForTheDefaultCommandOnly)
{
    ASSERT_EQ(m_handler.Initialize({QStringLiteral("/d/a.pdf")}), S_OK);
    FakeMenu menu;
    EXPECT_EQ(m_handler.QueryContextMenu(menu, 0, 1, 2, CMF_DEFAULTONLY), SuccessCode(0));
    EXPECT_TRUE(menu.m_items.empty());

    m_host.m_hasSupportList = false;
    EXPECT_EQ(m_handler.QueryContextMenu(menu, 0, 1, 2, 0), SuccessCode(2));
    m_host.m_hasSupportList = true;
    // The support list is back by now, so the missing APP_PATH alone must hide the item.
    m_host.m_appPath.clear();
    EXPECT_EQ(m_handler.QueryContextMenu(menu, 0, 1, 2, 0), SuccessCode(2));
    EXPECT_TRUE(menu.m_items.empty());

    EXPECT_EQ(m_handler.Initialize({}), E_INVALIDARG);
    EXPECT_FALSE(m_handler.IsSupport());
}

TEST_F(OrvaneContextMenuTest, ANewSelectionReplacesTheOldOne)
{
    ASSERT_EQ(m_handler.Initialize({QStringLiteral("/d/old.pdf")}), S_OK);
    ASSERT_EQ(m_handler.Initialize({QStringLiteral("/d/new.png")}), S_OK);
    EXPECT_EQ(m_handler.Paths(), QStringList{QStringLiteral("/d/new.png")});
    FakeMenu menu;
    m_handler.QueryContextMenu(menu, 0, 1, 2, 0);
    EXPECT_TRUE(menu.m_items.empty()); // the stale .pdf no longer offers the item
}

TEST_F(OrvaneContextMenuTest, CommandStringOfOffsetZeroOnly)
{
    struct Case
    {
        UINT_PTR command;
        UINT flags;
        UINT size;
        HRESULT result;
        const char *text;
    };
    // The size counts the terminator, so 6 leaves room for the five letters of "Using", and 0 has
    // no room even for an empty text. On refusal the text stays empty.
    const Case cases[] = {
        {0, GCS_HELPTEXTA, 260, S_OK, "Using Orvane to send fax"},
        {0, GCS_HELPTEXTW, 260, S_OK, "Using Orvane to send fax"},
        {0, GCS_VERBW, 260, S_OK, "Using Orvane to send fax"},
        {0, GCS_HELPTEXTW, 6, S_OK, "Using"},
        {0, GCS_VERBA, 260, E_INVALIDARG, ""},
        {1, GCS_HELPTEXTW, 260, E_INVALIDARG, ""},
        {0, GCS_HELPTEXTW, 0, E_INVALIDARG, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.command << " " << c.flags << " " << c.size);
        QString text;
        EXPECT_EQ(m_handler.GetCommandString(c.command, c.flags, &text, c.size), c.result);
        EXPECT_EQ(text, QString::fromLatin1(c.text));
    }
}

TEST_F(OrvaneContextMenuTest, SendFaxWritesOneListAndStartsThePrintThroughProgramOnce)
{
    const QStringList selection{QStringLiteral("/d/a b.pdf"),
                                QStringLiteral("/d/ü.doc"),
                                QStringLiteral("/d/c.txt")};
    ASSERT_EQ(m_handler.Initialize(selection), S_OK);
    // Both refused calls come before the real one, so the single start counted below belongs to
    // the valid call.
    EXPECT_EQ(m_handler.InvokeCommand(true, 0), E_INVALIDARG);
    EXPECT_EQ(m_handler.InvokeCommand(false, 1), E_INVALIDARG);
    EXPECT_TRUE(m_host.m_starts.empty());

    ASSERT_EQ(m_handler.InvokeCommand(false, 0), S_OK);
    ASSERT_EQ(m_host.m_starts.size(), 1u);
    // The program beside this one, not the one of APP_PATH's folder.
    EXPECT_EQ(m_host.m_starts[0].program, u"/usr/lib/orvane/Pemrith");
    EXPECT_EQ(m_host.m_starts[0].parameters, m_handler.ListFile());
    EXPECT_EQ(m_host.m_starts[0].showCommand, SW_SHOW);
    ASSERT_EQ(Lists(QStringLiteral("faxfilelist")).size(), 1);
    QFile list(m_handler.ListFile());
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    // Each path is followed by '|', the last one too. The ü shows that the list is written as
    // UTF-16 and not in a narrower encoding.
    EXPECT_EQ(list.readAll(), Utf16(QStringLiteral("/d/a b.pdf|/d/ü.doc|/d/c.txt|")));
}

TEST_F(OrvaneContextMenuTest, SendFaxFailuresLeaveNoListBehind)
{
    // A '|' in a path: refused and named.
    ASSERT_EQ(m_handler.Initialize({QStringLiteral("/d/a|b.pdf")}), S_OK);
    // '|' separates the entries of the list, so this path would be read back as two, "/d/a" and
    // "b.pdf".
    EXPECT_EQ(m_handler.InvokeCommand(false, 0), E_INVALIDARG);
    EXPECT_EQ(m_handler.RefusedPath(), u"/d/a|b.pdf");
    // The program does not start: the list it would have read goes.
    ASSERT_EQ(m_handler.Initialize({QStringLiteral("/d/a.pdf")}), S_OK);
    m_host.m_startWorks = false;
    EXPECT_EQ(m_handler.InvokeCommand(false, 0), E_FAIL);
    // No APP_PATH: nothing written, nothing started.
    m_host.m_appPath.clear();
    EXPECT_EQ(m_handler.InvokeCommand(false, 0), E_INVALIDARG);
    // The one recorded start is the failed one; the calls with the '|' and without APP_PATH never
    // got as far as Start.
    EXPECT_EQ(m_host.m_starts.size(), 1u);
    EXPECT_TRUE(Lists(QStringLiteral("faxfilelist")).isEmpty());
}
