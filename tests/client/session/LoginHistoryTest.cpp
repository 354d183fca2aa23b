/*
 * Checks how remembered logins are encoded, loaded, merged and updated, using one hand-written
 * byte image as expected output, as seed file and as the source of damaged variants. Histories are
 * built with Remember, go through files in a temporary folder and are compared by list order,
 * newest first. String lengths are tested directly on the archive classes underneath.
 */
#include "client/session/LoginHistory.h"

#include "platform/archive/ObjectArchive.h"
#include "tests/support/OtherAccount.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

namespace {

// Numbers are little-endian. Each string is the marker ff fe ff, a length in code units and UTF-16
// text; a record holds user, server, password. The tag 0180 reads as 0x8001: the high bit marks a
// known class, and 1 is its index.
const QByteArray kTwoLogins = QByteArray::fromHex(
    "0100" // one server
    "fffeff02"
    "73003100" // "s1"
    "0200"     // two logins
    "ffff0100"
    "0a00"
    "434c6f67696e496e666f" // new class CLoginInfo, schema 1
    "fffeff02"
    "75003100" // "u1"
    "fffeff02"
    "73003100" // "s1"
    "fffeff00" // no stored password
    "0180"     // the same class again
    "fffeff02"
    "75003200" // "u2"
    "fffeff02"
    "73003100" // "s1"
    "fffeff01"
    "7000"); // "p"

} // namespace

TEST(LoginHistory, GoldenBytesAndRoundTrip)
{
    CLoginHistory h;
    h.Remember(u"s1"_qs, u"u2"_qs, u"p"_qs, true);
    // Remembered last, u1 lands ahead of u2 as in the expected bytes, and false stores an empty
    // password.
    h.Remember(u"s1"_qs, u"u1"_qs, u"ignored"_qs, false);
    EXPECT_EQ(h.Serialize().toHex(), kTwoLogins.toHex());

    TempFolder dir;
    ASSERT_TRUE(h.Save(dir.file(u"login.dat"_qs)));
    CLoginHistory back;
    ASSERT_TRUE(back.Load(dir.file(u"login.dat"_qs)));
    EXPECT_EQ(back.Servers(), QStringList{u"s1"_qs});
    ASSERT_EQ(back.Logins().size(), 2);
    EXPECT_EQ(back.Logins()[1].m_strPassword, u"p"_qs);
}

TEST(LoginHistory, StringLengthForms)
{
    // Values on both sides of each switch in length encoding. 300 takes 6 header bytes and 600 of
    // text, 606 in all; from 0xFFFE on, the header grows to 10.
    for (int length : {0, 254, 255, 300, 0xFFFD, 0xFFFE, 70000}) {
        CObjectArchiveWriter w;
        const QString text(length, QChar(0x4e2d));
        w.WriteString(text);
        const QByteArray head = w.Data().left(10).toHex();
        if (length < 255)
            EXPECT_EQ(head.left(8),
                      QByteArray("fffeff") + QByteArray::number(length, 16).rightJustified(2, '0'));
        else if (length < 0xFFFE)
            EXPECT_EQ(w.Data().size(), 6 + 2 * length);
        else
            EXPECT_EQ(w.Data().size(), 10 + 2 * length);
        CObjectArchiveReader r(w.Data());
        QString back;
        EXPECT_TRUE(r.ReadString(&back));
        EXPECT_EQ(back, text);
        EXPECT_TRUE(r.AtEnd());
    }
    // A string without the UTF-16 marker holds single bytes.
    CObjectArchiveReader ansi(QByteArray::fromHex("03616263"));
    QString text;
    EXPECT_TRUE(ansi.ReadString(&text));
    EXPECT_EQ(text, u"abc"_qs);
}

TEST(LoginHistory, DamagedFilesLoadNothing)
{
    // The third case refers to class 2 when only one was defined; the absurd count escapes to 32
    // bits and asks for 0x7FFFFFFF servers.
    const QByteArray cases[] = {
        kTwoLogins.left(kTwoLogins.size() - 1),                     // truncated
        QByteArray(kTwoLogins).replace("CLoginInfo", "CLoginInfX"), // another class
        QByteArray(kTwoLogins).replace(QByteArray::fromHex("0180"), QByteArray::fromHex("0280")),
        QByteArray::fromHex("ffffffffff7f"),               // absurd count
        QByteArray::fromHex("0100fffeffffffffffffffff7f"), // absurd string length
        QByteArray::fromHex("00000100"
                            "0000"), // a null record
        QByteArray(),
    };
    TempFolder dir;
    for (const QByteArray &bytes : cases) {
        ASSERT_TRUE(dir.write(u"login.dat"_qs, bytes));
        CLoginHistory h;
        EXPECT_FALSE(h.Load(dir.file(u"login.dat"_qs))) << bytes.toHex().constData();
        // A failed load must leave no partial result: in the truncated file the server and the
        // first login are intact ahead of the damage.
        EXPECT_TRUE(h.Servers().isEmpty());
        EXPECT_TRUE(h.Logins().isEmpty());
    }
    CLoginHistory missing;
    EXPECT_FALSE(missing.Load(dir.file(u"none.dat"_qs)));
}

TEST(LoginHistory, RememberKeepsOneRecordPerUserAtTheHead)
{
    CLoginHistory h;
    h.Remember(u"a"_qs, u"alice"_qs, u"P1"_qs, true);
    h.Remember(u"b"_qs, u"bob"_qs, u"P2"_qs, true);
    // Alice's second entry replaces P1 and moves her back ahead of bob.
    h.Remember(u"a"_qs, u"alice"_qs, u"P3"_qs, true);
    EXPECT_EQ(h.Servers(), (QStringList{u"a"_qs, u"b"_qs}));
    ASSERT_EQ(h.Logins().size(), 2);
    EXPECT_EQ(h.Logins()[0], (CLoginInfo{u"alice"_qs, u"a"_qs, u"P3"_qs}));
    EXPECT_EQ(h.Logins()[1].m_strUserName, u"bob"_qs);

    // Not remembered: the stored password is dropped; an empty server keeps the record's own.
    h.Remember(QString(), u"bob"_qs, u"P4"_qs, false);
    EXPECT_EQ(h.Logins()[0], (CLoginInfo{u"bob"_qs, u"b"_qs, QString()}));
    // The empty server name was not added to the list.
    EXPECT_EQ(h.Servers().size(), 2);

    CLoginInfo info;
    EXPECT_TRUE(h.FindSavedLogin(u"alice"_qs, &info));
    EXPECT_EQ(info.m_strPassword, u"P3"_qs);
    EXPECT_FALSE(h.FindSavedLogin(u"carol"_qs, &info));
}

TEST(LoginHistory, UpdateLoginFileChangesOnlyARememberedRecord)
{
    TempFolder dir;
    const QString path = dir.file(u"login.dat"_qs);
    ASSERT_TRUE(dir.write(u"login.dat"_qs, kTwoLogins));
    // u1 has no stored password: nothing is written.
    EXPECT_FALSE(CLoginHistory::UpdateLoginFile(path, u"u1"_qs, u"NEW"_qs));
    EXPECT_EQ(dir.read(u"login.dat"_qs), kTwoLogins);
    EXPECT_TRUE(CLoginHistory::UpdateLoginFile(path, u"u2"_qs, u"NEW"_qs));
    CLoginHistory h;
    ASSERT_TRUE(h.Load(path));
    // The update changes u2 in place, so it is still second.
    EXPECT_EQ(h.Logins()[1].m_strPassword, u"NEW"_qs);
}

TEST(LoginHistory, TheFileIsTheUsersAlone)
{
    // With 022 a file created as 0666 gets the 0644 expected below, whatever umask the run started
    // with.
    ScopedUmask mask(022);
    TempFolder folder;
    const QString path = folder.file(u"login.dat"_qs);
    // A file an older version left readable by everyone is replaced by an owner-only one.
    ASSERT_TRUE(folder.write(u"login.dat"_qs, kTwoLogins));
    ASSERT_EQ(ModeOf(path), 0644);
    CLoginHistory history;
    ASSERT_TRUE(history.Load(path));
    history.Remember(u"s1"_qs, u"u1"_qs, QString(128, u'a'), true);
    ASSERT_TRUE(history.Save(path));
    EXPECT_EQ(ModeOf(path), 0600);
    // The folder is opened to others first, so that a refused read comes from the file's own mode
    // and not from the directory.
    if (CanActAsOtherAccount()) {
        ::chmod(QFile::encodeName(folder.path()).constData(), 0755);
        EXPECT_FALSE(ReadableByOtherAccount(path));
    }
}
