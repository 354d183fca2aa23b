/*
 * Checks how an update server's reply is taken apart, which addresses and file names the helpers
 * accept, and how a file's checksum is written as text. Replies are literals handed to
 * UpdateReply::Parse, and the helpers run over small tables whose failing row is printed. The last
 * test hands a whole reply to CListedFileVersion and asks it for versions by file path. Files on
 * disk are needed just for the checksums and live in a temporary folder.
 */
#include "utilities/updater/UpdateReply.h"
#include "utilities/updater/FileCrc.h"
#include "utilities/updater/ListedFileVersion.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

TEST(UpdateReplyTest, NewVersionOnlyWhenTheClosingTagFollowsTheFirstCharacter)
{
    // An empty version goes with found == false. A line break inside the value is dropped, so
    // "2.\r\n3" reads as 2.3.
    struct Case
    {
        const char *reply;
        bool found;
        const char *version;
    } cases[] = {
        {"", false, ""},
        {"<html>nothing new</html>", false, ""},
        {"</newversion>2.2", false, ""}, // closing tag at the very start
        {"<newversion>2.2</newversion>", true, "2.2"},
        {"x<newversion>2.\r\n3</newversion>", true, "2.3"},
        {"<NEWVERSION>2.2</NEWVERSION>", false, ""}, // tags as written
    };
    for (const Case &c : cases) {
        const UpdateReply r = UpdateReply::Parse(QString::fromLatin1(c.reply));
        EXPECT_EQ(r.hasNewVersion, c.found) << c.reply;
        EXPECT_EQ(r.newVersion, QString::fromLatin1(c.version)) << c.reply;
    }
}

TEST(UpdateReplyTest, FileListKeepsHttpEntriesAndStopsAtAnIncompleteOne)
{
    // Of the four entries two remain. The ftp entry is passed over without ending the list, the
    // upper-case HTTP scheme counts as http, and the last entry has no closing bracket.
    const UpdateReply r = UpdateReply::Parse(
        QStringLiteral("<newversion>2.2</newversion><downloadfilelist>http://h/a.exe[CRC:1A2B];\r\n"
                       "ftp://h/c.bin[CRC:11];HTTP://h/b.dat[CRC:FF];http://h/d.dat[CRC:12"
                       "</downloadfilelist><run>a.\r\nexe</run>"));
    // ASSERT, because the indexes below would run past a shorter list.
    ASSERT_EQ(r.files.size(), 2);
    EXPECT_EQ(r.files[0].url, QStringLiteral("http://h/a.exe"));
    EXPECT_EQ(r.files[0].crc, QStringLiteral("1A2B"));
    EXPECT_EQ(r.files[1].url, QStringLiteral("HTTP://h/b.dat"));
    EXPECT_EQ(r.files[1].crc, QStringLiteral("FF"));
    EXPECT_EQ(r.run, QStringLiteral("a.exe"));
}

TEST(UpdateReplyTest, HelpersOnAddressesAndQueries)
{
    EXPECT_TRUE(IsHttpUrl(QStringLiteral("http://127.0.0.1:80/?act=chkclnupdate")));
    EXPECT_TRUE(IsHttpUrl(QStringLiteral("https://h/x")));
    EXPECT_FALSE(IsHttpUrl(QStringLiteral("ftp://h/x")));
    EXPECT_FALSE(IsHttpUrl(QStringLiteral("http:///x")));
    EXPECT_FALSE(IsHttpUrl(QString()));

    // Names that would leave the update folder, or name no file, are refused.
    EXPECT_EQ(UpdateFileName(QStringLiteral("http://h/dir/a.exe")), QStringLiteral("a.exe"));
    // A trailing slash leaves no name, and a backslash is refused as well as the dot names.
    // DownList.dat is refused whatever the case of its letters.
    for (const char *bad : {"http://h/dir/",
                            "http://h/..",
                            "http://h/.",
                            "http://h/..\\x.exe",
                            "http://h/DownList.dat",
                            "http://h/x/downlist.DAT"})
        EXPECT_TRUE(UpdateFileName(QString::fromLatin1(bad)).isEmpty()) << bad;

    // HTTPS is tried first only where the standard port is meant.
    const struct
    {
        // The host keeps a port that is given and the brackets of an IPv6 address. An empty https
        // means that no HTTPS form exists.
        const char *url, *host, *https;
    } forms[] = {
        {"http://upd.example/?act=1", "upd.example", "https://upd.example/?act=1"},
        {"HTTP://upd.example", "upd.example", "https://upd.example"},
        {"http://upd.example:8080/x", "upd.example:8080", ""},
        {"http://[::1]/x", "[::1]", "https://[::1]/x"},
        {"http://[::1]:81/x", "[::1]:81", ""},
        {"https://upd.example/x", "upd.example", ""},
        {"ftp://upd.example/x", "", ""},
    };
    for (const auto &f : forms) {
        EXPECT_EQ(UrlHost(QString::fromLatin1(f.url)), QString::fromLatin1(f.host)) << f.url;
        EXPECT_EQ(HttpsForm(QString::fromLatin1(f.url)), QString::fromLatin1(f.https)) << f.url;
    }

    // The value ends at the next '&' or at the end of the address. Without clnver the result is
    // empty.
    EXPECT_EQ(ClientVersionFromQuery(QStringLiteral("http://h/?act=x&clnver=2.1.0&x=1")),
              QStringLiteral("2.1.0"));
    EXPECT_EQ(ClientVersionFromQuery(QStringLiteral("http://h/?clnver=3")), QStringLiteral("3"));
    EXPECT_EQ(ClientVersionFromQuery(QStringLiteral("http://h/?swver=1")), QString());
}

TEST(UpdateReplyTest, FileCrcIsZlibsInListForm)
{
    // "123456789" is the customary check input for CRC-32, with CBF43926 as its result. An empty
    // file and a missing one both give 0, so 0 alone does not tell them apart.
    TempFolder dir;
    dir.write(QStringLiteral("check"), "123456789");
    dir.write(QStringLiteral("empty"), "");
    EXPECT_EQ(CrcText(FileCrc32(dir.file(QStringLiteral("check")))), QStringLiteral("CBF43926"));
    EXPECT_EQ(CrcText(FileCrc32(dir.file(QStringLiteral("empty")))), QStringLiteral("0"));
    EXPECT_EQ(FileCrc32(dir.file(QStringLiteral("missing"))), 0u);
    EXPECT_EQ(CrcText(0x0A0Bu), QStringLiteral("A0B")); // no leading zeros
}

TEST(UpdateReplyTest, PreviousListGivesTheVersionOfItsFilesOnly)
{
    // The match is by file name: the listed address and the local path share no folder, yet a.exe
    // gets the version of the list.
    CListedFileVersion versions(
        "<newversion>2.2</newversion><downloadfilelist>http://h/a.exe[CRC:1];</downloadfilelist>");
    EXPECT_EQ(versions.FileVersion(QStringLiteral("/p/Update/a.exe")), QStringLiteral("2.2"));
    EXPECT_EQ(versions.FileVersion(QStringLiteral("/p/Update/b.exe")), QString());
    // The braces matter: with QByteArray() this line would declare a function.
    CListedFileVersion none(QByteArray{});
    EXPECT_EQ(none.FileVersion(QStringLiteral("/p/Update/a.exe")), QString());
}
