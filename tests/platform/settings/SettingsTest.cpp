/*
 * Checks INI storage in three layers: documents parsed and edited in memory, profile calls that
 * apply one such edit to a file on disk, and registry calls that keep typed values in one INI file
 * per hive. The registry cases share a fixture that points both hives at temporary folders before
 * the body runs and undoes this afterwards. Values under the Run key take another path and become
 * desktop entries. File modes, links and concurrent writers are checked on real files.
 */
#include "platform/settings/IniDocument.h"
#include "platform/settings/PrivateProfile.h"
#include "platform/settings/Registry.h"

#include "tests/support/OtherAccount.h"
#include "tests/support/TempFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Comments, a key before any section, a line without '=', duplicate sections, quotes and
// padding: everything the reader must skip or take apart.
const QByteArray kFixture = "top=outside\r\n"
                            "[Options]\r\n"
                            "; Name=commented\r\n"
                            "  Name  =  Ann Lee  \r\n"
                            "Quoted=\"  spaced  \"\r\n"
                            "Single='x'\r\n"
                            "Lone=\"\r\n"
                            "Mixed=\"x'\r\n"
                            "Empty=\r\n"
                            "NoEquals\r\n"
                            "[ Second ]\r\n"
                            "Name=second\r\n"
                            "[options]\r\n"
                            "Later=from the duplicate\r\n"
                            "Name=shadowed\r\n";

TEST(IniDocument, ReadTable)
{
    const IniDocument doc = IniDocument::fromBytes(kFixture);
    struct Case
    {
        const char16_t *section;
        const char16_t *key;
        const char16_t *expected; // nullptr: missing
    };
    // Lookups ignore case and outer blanks, and a value loses its quotes only when both ends
    // match. Name stands in both Options sections and the first one wins; Later is found only
    // because the search goes on into the duplicate.
    const Case cases[] = {
        {u"Options", u"Name", u"Ann Lee"},
        {u"OPTIONS", u"name", u"Ann Lee"},
        {u" Options ", u" Name ", u"Ann Lee"},
        {u"Options", u"Quoted", u"  spaced  "},
        {u"Options", u"Single", u"x"},
        {u"Options", u"Lone", u"\""},
        {u"Options", u"Mixed", u"\"x'"},
        {u"Options", u"Empty", u""},
        {u"Options", u"NoEquals", nullptr},
        {u"Options", u"; Name", nullptr},
        {u"Options", u"Later", u"from the duplicate"},
        {u"Second", u"Name", u"second"},
        {u"", u"top", nullptr},
        {u"Missing", u"Name", nullptr},
        {u"Options", u"Missing", nullptr},
    };
    for (const Case &c : cases) {
        const std::optional<QString> v = doc.value(c.section, c.key);
        SCOPED_TRACE(QString::fromUtf16(c.section).toStdString() + "/"
                     + QString::fromUtf16(c.key).toStdString());
        // Stops the test on a mismatch, so the dereference below never touches an empty optional.
        ASSERT_EQ(v.has_value(), c.expected != nullptr);
        if (c.expected) {
            EXPECT_EQ(*v, QString::fromUtf16(c.expected));
        }
    }
    // The raw form keeps the quotes that value() takes off.
    EXPECT_EQ(doc.rawValue(u"Options", u"Quoted"), QStringLiteral("\"  spaced  \""));
}

TEST(IniDocument, WritesKeepUntouchedLinesByteForByte)
{
    // CRLF line ends, a byte that is not UTF-8 and a comment must all survive.
    const QByteArray original = "; header\r\n[A]\r\nx=1\r\nodd=\xFF\xFE\r\n\r\n[B]\r\ny=2\r\n";
    IniDocument doc = IniDocument::fromBytes(original);
    // Section and key match without regard to case, and the line keeps the file's own spelling: x
    // stays lower case and only its value changes.
    ASSERT_TRUE(doc.setValue(u"a", u"X", u"10"));
    // A new key goes after the last filled line of its section, before the blank line that
    // separates it from [B].
    ASSERT_TRUE(doc.setValue(u"A", u"new", u"n"));
    // A new section goes to the end after a blank line, with the CRLF ends of the rest of the file
    // and its text in UTF-8.
    ASSERT_TRUE(doc.setValue(u"C", u"z", u"é"));
    EXPECT_EQ(doc.toBytes(),
              QByteArray("; header\r\n[A]\r\nx=10\r\nodd=\xFF\xFE\r\nnew=n\r\n\r\n[B]\r\ny=2\r\n"
                         "\r\n[C]\r\nz=\xC3\xA9\r\n"));
    ASSERT_TRUE(doc.removeKey(u"B", u"Y"));
    // The key is already gone, so a second removal reports false. Parsing the output again shows
    // that the removal also reached the bytes.
    EXPECT_FALSE(doc.removeKey(u"B", u"y"));
    EXPECT_FALSE(IniDocument::fromBytes(doc.toBytes()).value(u"B", u"y"));
}

TEST(IniDocument, LastLineWithoutLineEnd)
{
    // The last line must get its missing end before anything is appended, or the result would be
    // "x=1y=2". The new line takes LF, as the first line does.
    IniDocument doc = IniDocument::fromBytes("[A]\nx=1");
    ASSERT_TRUE(doc.setValue(u"A", u"y", u"2"));
    EXPECT_EQ(doc.toBytes(), QByteArray("[A]\nx=1\ny=2\n"));
}

TEST(IniDocument, RefusesWhatWouldBreakTheFile)
{
    // Starting from an empty document makes the last check strict: a refused call may not even
    // leave an [A] header behind.
    IniDocument doc;
    EXPECT_FALSE(doc.setValue(u"A", u"k", u"line\r\nInjected=1"));
    // Written out, this line would be "k=v=1" and read back as key k with the value "v=1".
    EXPECT_FALSE(doc.setValue(u"A", u"k=v", u"1"));
    EXPECT_FALSE(doc.setValue(u"A", u"", u"1"));
    // A leading semicolon would turn the line into a comment, so the value could never be read
    // again.
    EXPECT_FALSE(doc.setValue(u"A", u";k", u"1"));
    EXPECT_FALSE(doc.setValue(u"A]", u"k", u"1"));
    EXPECT_FALSE(doc.setValue(u"A\nB", u"k", u"1"));
    EXPECT_TRUE(doc.toBytes().isEmpty());
}

TEST(IniDocument, Utf16FileStaysUtf16)
{
    const QString text = QStringLiteral("[Sec]\r\nName=中文\r\n");
    QByteArray bytes("\xFF\xFE", 2);
    // Builds the bytes low half first, to match the FF FE mark in front of them.
    for (QChar c : text) {
        bytes += char(c.unicode() & 0xFF);
        bytes += char(c.unicode() >> 8);
    }
    IniDocument doc = IniDocument::fromBytes(bytes);
    EXPECT_EQ(doc.value(u"sec", u"name"), QStringLiteral("中文"));
    ASSERT_TRUE(doc.setValue(u"Sec", u"Other", u"é"));
    const QByteArray out = doc.toBytes();
    ASSERT_TRUE(out.startsWith("\xFF\xFE"));
    // Skips the two mark bytes and halves the remaining byte count to get code units. The cast
    // reads them in the machine's own byte order, which has to be little-endian here.
    EXPECT_EQ(QString::fromUtf16(reinterpret_cast<const char16_t *>(out.constData() + 2),
                                 (out.size() - 2) / 2),
              QStringLiteral("[Sec]\r\nName=中文\r\nOther=é\r\n"));
}

TEST(PrivateProfile, MissingFileReadsEmptyAndWriteCreatesIt)
{
    TempFolder dir;
    const QString path = dir.file(QStringLiteral("UserSetting.ini"));
    // A missing file is no error for a reader: the value is simply absent, and GetProfileString
    // falls back to its default.
    EXPECT_FALSE(ReadProfileValue(path, u"A", u"k"));
    EXPECT_EQ(GetProfileString(path, u"A", u"k", u"def"), QStringLiteral("def"));
    ASSERT_TRUE(WriteProfileString(path, u"A", u"k", u"v"));
    // A file created from nothing gets LF line ends, unlike an existing CRLF file, which keeps its
    // own.
    EXPECT_EQ(dir.read(QStringLiteral("UserSetting.ini")), QByteArray("[A]\nk=v\n"));
    EXPECT_TRUE(DeleteProfileKey(path, u"a", u"K"));
    EXPECT_FALSE(DeleteProfileKey(path, u"a", u"K"));
    EXPECT_EQ(GetProfileString(path, u"A", u"k"), QString());
    // No temporary file is left behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("UserSetting.ini")});
}

TEST(PrivateProfile, RefusedWritesChangeNothing)
{
    TempFolder dir;
    // A relative path, a missing folder and a read-only file are all refused.
    EXPECT_FALSE(WriteProfileString(QStringLiteral("relative.ini"), u"A", u"k", u"v"));
    EXPECT_FALSE(QFile::exists(QStringLiteral("relative.ini")));
    // Only the file itself is created on demand; a missing parent folder makes the write fail.
    EXPECT_FALSE(WriteProfileString(dir.file(QStringLiteral("no/such.ini")), u"A", u"k", u"v"));

    ASSERT_TRUE(dir.write(QStringLiteral("ro.ini"), "[A]\nk=old\n"));
    const QString ro = dir.file(QStringLiteral("ro.ini"));
    // Replacing a file by rename needs write permission on its folder only, so the refusal must
    // come from the mode of the file itself.
    ASSERT_EQ(::chmod(QFile::encodeName(ro).constData(), 0444), 0);
    EXPECT_FALSE(WriteProfileString(ro, u"A", u"k", u"new"));
    EXPECT_EQ(GetProfileString(ro, u"A", u"k"), QStringLiteral("old"));

    // A file that exists but cannot be read as a file is not replaced by an empty one.
    ASSERT_TRUE(QDir().mkpath(dir.file(QStringLiteral("folder.ini"))));
    EXPECT_FALSE(WriteProfileString(dir.file(QStringLiteral("folder.ini")), u"A", u"k", u"v"));
}

TEST(PrivateProfile, RewriteKeepsModeAndFollowsLinks)
{
    TempFolder dir;
    ASSERT_TRUE(dir.write(QStringLiteral("real.ini"), "[A]\nk=1\n"));
    const QString real = dir.file(QStringLiteral("real.ini"));
    // 0640 differs from the 0600 that a new profile file gets, so the check at the end can tell a
    // kept mode from a default one.
    ASSERT_EQ(::chmod(QFile::encodeName(real).constData(), 0640), 0);
    const QString link = dir.file(QStringLiteral("link.ini"));
    ASSERT_TRUE(QFile::link(real, link));

    // The write must go through to real.ini. Replacing the path it was given would turn the link
    // into a plain file and leave k=1 in the target.
    ASSERT_TRUE(WriteProfileString(link, u"A", u"k", u"2"));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(GetProfileString(real, u"A", u"k"), QStringLiteral("2"));
    struct stat st = {};
    ASSERT_EQ(::stat(QFile::encodeName(real).constData(), &st), 0);
    // The mask drops the file type bits that st_mode also carries.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST(PrivateProfile, ConcurrentWritersLoseNothing)
{
    TempFolder dir;
    const QString path = dir.file(QStringLiteral("shared.ini"));
    // Makes 4 x 25 = 100 writes to one file. Each write reads the whole document, changes one key
    // and saves it, so without a lock around the full cycle a writer would save a copy that lacks
    // another's key.
    constexpr int kThreads = 4;
    constexpr int kKeys = 25;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The thread number is captured by value because the loop changes t while threads run. The
        // path may be a reference, as the threads are joined before it goes away.
        threads.emplace_back([&, t] {
            for (int k = 0; k < kKeys; ++k)
                WriteProfileString(path,
                                   u"S",
                                   QStringLiteral("t%1k%2").arg(t).arg(k),
                                   QString::number(k));
        });
    }
    // Joining comes first: the file is complete only then, and destroying a thread that is still
    // joinable ends the process.
    for (std::thread &t : threads)
        t.join();
    const IniDocument doc = ReadProfileDocument(path);
    for (int t = 0; t < kThreads; ++t)
        for (int k = 0; k < kKeys; ++k)
            EXPECT_EQ(doc.value(u"S", QStringLiteral("t%1k%2").arg(t).arg(k)), QString::number(k));
}

// Points the per-user configuration and the machine folder at temporary folders.
class RegistryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_oldConfig = qgetenv("XDG_CONFIG_HOME");
        // qgetenv gives an empty array both for an unset and for an empty variable, so this flag
        // decides whether TearDown restores the variable or removes it.
        m_hadConfig = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
        SetMachineRegistryFolder(m_machine.path());
    }
    // Runs while the fixture's folders still exist; neither setting may go on pointing into them
    // once the members are destroyed.
    void TearDown() override
    {
        if (m_hadConfig)
            qputenv("XDG_CONFIG_HOME", m_oldConfig);
        else
            qunsetenv("XDG_CONFIG_HOME");
        SetMachineRegistryFolder(QString());
    }

    // GoogleTest builds a new fixture object for each test, so no case sees the values another one
    // wrote.
    TempFolder m_config;
    TempFolder m_machine;
    QByteArray m_oldConfig;
    bool m_hadConfig = false;
};

const char16_t kSettings[] = u"SOFTWARE\\Quorin\\Orvane\\Settings";

TEST_F(RegistryTest, TypedValuesRoundTrip)
{
    const auto hkcu = RegistryHive::CurrentUser;
    // The user's file sits in an "orvane" subfolder of the configuration folder, the machine's
    // file directly in its folder.
    EXPECT_EQ(RegistryFile(hkcu), m_config.file(QStringLiteral("orvane/registry.ini")));
    EXPECT_EQ(RegistryFile(RegistryHive::LocalMachine),
              m_machine.file(QStringLiteral("registry.ini")));

    // The preset 7 shows that a failed read leaves the caller's variable alone.
    DWORD dw = 7;
    EXPECT_FALSE(RegReadDword(hkcu, kSettings, u"AutoLogin", &dw));
    EXPECT_EQ(dw, 7u);
    // The largest DWORD also checks that the number is read back as unsigned and in full.
    ASSERT_TRUE(RegWriteDword(hkcu, kSettings, u"AutoLogin", 0xFFFFFFFFu));
    ASSERT_TRUE(RegReadDword(hkcu, u"software\\quorin\\orvane\\settings", u"autologin", &dw));
    EXPECT_EQ(dw, 0xFFFFFFFFu);

    // The outer blanks, the quotes and the words "dword:1" would each be lost or misread if the
    // text were stored bare, since the INI reader trims and the stored form carries the type.
    const QString text = QStringLiteral("  padded \"quoted\" dword:1 ");
    ASSERT_TRUE(RegWriteString(hkcu, kSettings, u"Text", text));
    QString s;
    ASSERT_TRUE(RegReadString(hkcu, kSettings, u"Text", &s));
    EXPECT_EQ(s, text);

    // The length is given because the first byte is zero and would otherwise end the literal at
    // once.
    const QByteArray blob("\x00\x01\xFF\x10", 4);
    ASSERT_TRUE(RegWriteBinary(hkcu, kSettings, u"ToolBarEx1", blob));
    QByteArray b;
    ASSERT_TRUE(RegReadBinary(hkcu, kSettings, u"ToolBarEx1", &b));
    EXPECT_EQ(b, blob);
    // An empty blob is still a value, so reading it succeeds. The array holds four bytes from the
    // read before, which means the read must also clear it.
    ASSERT_TRUE(RegWriteBinary(hkcu, kSettings, u"Empty", QByteArray()));
    ASSERT_TRUE(RegReadBinary(hkcu, kSettings, u"Empty", &b));
    EXPECT_TRUE(b.isEmpty());

    // A read of another type fails.
    EXPECT_FALSE(RegReadString(hkcu, kSettings, u"AutoLogin", &s));
    EXPECT_FALSE(RegReadDword(hkcu, kSettings, u"Text", &dw));
    EXPECT_FALSE(RegReadBinary(hkcu, kSettings, u"AutoLogin", &b));

    EXPECT_TRUE(RegDeleteValue(hkcu, kSettings, u"AutoLogin"));
    EXPECT_FALSE(RegDeleteValue(hkcu, kSettings, u"AutoLogin"));
    EXPECT_FALSE(RegReadDword(hkcu, kSettings, u"AutoLogin", &dw));
    // The machine hive is another file.
    EXPECT_FALSE(RegReadString(RegistryHive::LocalMachine, kSettings, u"Text", &s));
}

TEST_F(RegistryTest, HandWrittenMachineValuesAndBadForms)
{
    // Plain text without quotes or a type prefix reads as a string, so the machine file can be
    // written by hand.
    ASSERT_TRUE(m_machine.write(QStringLiteral("registry.ini"),
                                "[SOFTWARE\\Quorin\\Orvane]\n"
                                "APP_PATH=/opt/orvane/\n"
                                "Odd=hex:0g\n"
                                "Long=dword:123456789\n"));
    QString s;
    ASSERT_TRUE(
        RegReadString(RegistryHive::LocalMachine, u"SOFTWARE\\Quorin\\Orvane", u"APP_PATH", &s));
    EXPECT_EQ(s, QStringLiteral("/opt/orvane/"));
    QByteArray b;
    // The g is no hex digit, and one bad digit fails the whole value.
    EXPECT_FALSE(RegReadBinary(RegistryHive::LocalMachine, u"SOFTWARE\\Quorin\\Orvane", u"Odd", &b));
    // Nine hex digits need more than 32 bits, so Long is refused rather than cut.
    DWORD dw = 0;
    EXPECT_FALSE(
        RegReadDword(RegistryHive::LocalMachine, u"SOFTWARE\\Quorin\\Orvane", u"Long", &dw));
}

TEST_F(RegistryTest, ConfigFolderFallsBackToHome)
{
    TempFolder home;
    // HOME is saved and restored by hand because TearDown only knows XDG_CONFIG_HOME. The check in
    // between is an EXPECT, as a failing ASSERT would leave the test before HOME is put back.
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(home.path()));
    qunsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(RegistryFile(RegistryHive::CurrentUser),
              home.file(QStringLiteral(".config/orvane/registry.ini")));
    qputenv("HOME", oldHome);
}

TEST_F(RegistryTest, RunValueIsAnAutostartEntry)
{
    const char16_t run[] = u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
    const auto hklm = RegistryHive::LocalMachine;
    // The value is addressed through the machine hive, yet its entry lies in the user's
    // configuration folder.
    const QString entry = m_config.file(QStringLiteral("autostart/Orvane.desktop"));
    EXPECT_EQ(AutostartFile(u"Orvane"), entry);
    QString s;
    EXPECT_FALSE(RegReadString(hklm, run, u"Orvane", &s));

    // Characters that the Exec line must quote or escape.
    const QString program = QStringLiteral("/opt/my apps/\"o\"$x`%d\\/Dunmere");
    ASSERT_TRUE(RegWriteString(hklm, run, u"Orvane", program));
    ASSERT_TRUE(QFile::exists(entry));
    const QByteArray desktop = m_config.read(QStringLiteral("autostart/Orvane.desktop"));
    EXPECT_TRUE(desktop.startsWith("[Desktop Entry]\nType=Application\nName=Orvane\n"));
    // Two escapes stack: quoting the argument puts a backslash before a quote, dollar sign,
    // backtick or backslash, and the string rules of desktop files then double each backslash. A
    // quote thus has two backslashes before it, and one backslash becomes four. The percent sign
    // is doubled, since Exec uses it for field codes.
    EXPECT_TRUE(
        desktop.contains("\nExec=\"/opt/my apps/\\\\\"o\\\\\"\\\\$x\\\\`%%d\\\\\\\\/Dunmere\"\n"))
        << desktop.constData();
    ASSERT_TRUE(
        RegReadString(hklm, u"software\\microsoft\\windows\\currentversion\\run", u"Orvane", &s));
    // Reading has to undo both layers to give back the plain path.
    EXPECT_EQ(s, program);
    // The Run value lives in the desktop entry alone; the machine's INI file is not even created.
    EXPECT_FALSE(QFile::exists(RegistryFile(hklm)));

    // An autostart entry can hold only a program text, so a number is refused.
    EXPECT_FALSE(RegWriteDword(hklm, run, u"Orvane", 1));
    // The value name becomes the file name, and this one would leave the autostart folder.
    EXPECT_FALSE(RegWriteString(hklm, run, u"../evil", program));

    // An entry the desktop has switched off reads as absent.
    ASSERT_TRUE(WriteProfileString(entry, u"Desktop Entry", u"Hidden", u"true"));
    EXPECT_FALSE(RegReadString(hklm, run, u"Orvane", &s));
    // Hidden only affects reading. The file is still there, so deleting succeeds once and then
    // fails.
    EXPECT_TRUE(RegDeleteValue(hklm, run, u"Orvane"));
    EXPECT_FALSE(QFile::exists(entry));
    EXPECT_FALSE(RegDeleteValue(hklm, run, u"Orvane"));
}

} // namespace

TEST_F(RegistryTest, UserFilesAreOwnerOnlyAndMachineFilesFollowTheUmask)
{
    // Fixes the umask so that the expected modes do not depend on the shell that runs the tests.
    ScopedUmask mask(022);
    ASSERT_TRUE(RegWriteDword(RegistryHive::CurrentUser, kSettings, u"AutoLogin", 1));
    // The umask alone would give 0755 for the folder and 0644 for the file, so the tighter modes
    // must be asked for explicitly.
    EXPECT_EQ(ModeOf(m_config.file(QStringLiteral("orvane"))), 0700);
    EXPECT_EQ(ModeOf(RegistryFile(RegistryHive::CurrentUser)), 0600);
    // Every other INI file the client keeps for itself, such as "UserSetting.ini".
    const QString ini = m_config.file(QStringLiteral("UserSetting.ini"));
    ASSERT_TRUE(WriteProfileString(ini, u"A", u"k", u"v"));
    EXPECT_EQ(ModeOf(ini), 0600);
    // The machine's values are read by every account.
    ASSERT_TRUE(RegWriteDword(RegistryHive::LocalMachine, kSettings, u"Port", 3001));
    // 0666 without the umask's 022 leaves 0644.
    EXPECT_EQ(ModeOf(RegistryFile(RegistryHive::LocalMachine)), 0644);
}
