/*
 * Writes lists of document paths to files, reads them back and checks names, bytes, permissions
 * and clean-up. The cases on HandOffListTest run with TEMP pointing at a folder of their own, so
 * CHandOffList::Write puts its files there and Lists can count them. A list goes through Write,
 * which returns the file's path, or an empty one on refusal, and then through ReadAndDelete, which
 * works once for a list because it removes the file. The Parse cases work on bytes alone and need
 * no folder.
 */
#include "tests/printing/TempListFolder.h"

#include "printing/handoff/HandOffList.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <sys/stat.h>

using HandOffListTest = TempListFolder;

TEST_F(HandOffListTest, WritesEveryPathFollowedByABarAsUtf16WithoutBom)
{
    const QStringList paths{QStringLiteral("/home/ann/My Documents/a report.pdf"),
                            QStringLiteral("/tmp/Grüße €.doc"),
                            QStringLiteral("/tmp/\U0001F4E0.png")};
    const QString path = CHandOffList::Write(CHandOffList::FaxListPrefix, paths);
    ASSERT_FALSE(path.isEmpty());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^faxfilelist-?\\d+\\.lst$"))
                    .match(QFileInfo(path).fileName())
                    .hasMatch());
    // m_temp.path() ends with a slash and absolutePath() does not, so one is added before
    // comparing.
    EXPECT_EQ(QFileInfo(path).absolutePath() + u'/', m_temp.path());

    // The length is passed because the text is full of zero bytes, and a plain C string would end
    // at the first. It counts UTF-16 units with the bars, two bytes each: 36 + 17 + 12 = 65 units,
    // 130 bytes. The emoji takes two units, D83D and DCE0, stored low byte first as 3D D8 E0 DC.
    QByteArray golden("/\0h\0o\0m\0e\0/\0a\0n\0n\0/\0M\0y\0 \0D\0o\0c\0u\0m\0e\0n\0t\0s\0/\0a\0 \0"
                      "r\0e\0p\0o\0r\0t\0.\0p\0d\0f\0|\0"
                      "/\0t\0m\0p\0/\0G\0r\0\xfc\0\xdf\0e\0 \0\xac\x20.\0d\0o\0c\0|\0"
                      "/\0t\0m\0p\0/\0\x3d\xd8\xe0\xdc.\0p\0n\0g\0|\0",
                      (36 + 17 + 12) * 2);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), golden);

    struct stat st = {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(HandOffListTest, RefusesAPathThatTheFormatCannotHold)
{
    // The good path comes first, so a refusal has to leave no file behind although the list began
    // well. An empty path is refused too, and `refused` starts as "unset" to show that Write sets
    // it even then.
    for (const QString &bad : {QStringLiteral("/tmp/a|b.pdf"), QString()}) {
        QString refused = QStringLiteral("unset");
        EXPECT_TRUE(CHandOffList::Write(CHandOffList::FaxListPrefix,
                                        {QStringLiteral("/tmp/ok.pdf"), bad},
                                        &refused)
                        .isEmpty());
        EXPECT_EQ(refused, bad);
    }
    EXPECT_TRUE(Lists(QStringLiteral("faxfilelist")).isEmpty());
}

TEST_F(HandOffListTest, ListsWrittenWithinOneTickNeverShareAFile)
{
    QStringList written;
    for (int i = 0; i < 20; ++i) {
        // `written` keeps the order of writing, so entry i can be matched with its own path below;
        // Lists sorts by name.
        written.append(CHandOffList::Write(CHandOffList::ViewListPrefix,
                                           {QStringLiteral("/tmp/p%1.png").arg(i)}));
        ASSERT_FALSE(written.last().isEmpty());
    }
    EXPECT_EQ(Lists(QStringLiteral("viewfilelist")).size(), 20);
    for (int i = 0; i < 20; ++i) {
        const CHandOffList::Contents list = CHandOffList::ReadAndDelete(written[i]);
        EXPECT_EQ(list.documents, QStringList{QStringLiteral("/tmp/p%1.png").arg(i)});
    }
    EXPECT_TRUE(Lists(QStringLiteral("viewfilelist")).isEmpty());
}

TEST(HandOffListParse, SplitsAtBarsAndKeepsPiecesWithADot)
{
    struct Case
    {
        const char *name;
        QByteArray bytes;
        QStringList documents;
        // Counts the pieces that are not empty, with or without a dot, so it can exceed the number
        // of documents.
        int entries;
    };
    // Seven units make 14 bytes; the 15th byte becomes the unit x, a piece without a dot that is
    // counted but not kept.
    const QByteArray odd = TempListFolder::Utf16(QStringLiteral("/a.pdf|")) + QByteArray("x", 1);
    const Case cases[] = {
        {"last path without a bar is kept",
         TempListFolder::Utf16(QStringLiteral("/a.pdf|/b.doc")),
         {QStringLiteral("/a.pdf"), QStringLiteral("/b.doc")},
         2},
        {"empty pieces are skipped",
         TempListFolder::Utf16(QStringLiteral("|/a.pdf||/b.doc|")),
         {QStringLiteral("/a.pdf"), QStringLiteral("/b.doc")},
         2},
        {"a folder is counted, not kept",
         TempListFolder::Utf16(QStringLiteral("/home/ann|/a.pdf|")),
         {QStringLiteral("/a.pdf")},
         2},
        {"the text ends at a NUL",
         TempListFolder::Utf16(QStringLiteral("/a.pdf|")) + QByteArray("\0\0", 2)
             + TempListFolder::Utf16(QStringLiteral("/b.doc|")),
         {QStringLiteral("/a.pdf")},
         1},
        {"an odd last byte is a unit of its own", odd, {QStringLiteral("/a.pdf")}, 2},
        {"empty", QByteArray(), {}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const CHandOffList::Contents list = CHandOffList::Parse(c.bytes);
        EXPECT_EQ(list.documents, c.documents);
        EXPECT_EQ(list.entries, c.entries);
    }
}

TEST_F(HandOffListTest, ReadingUsesTheListUpAndAMissingOneGivesNothing)
{
    ASSERT_TRUE(m_temp.write(QStringLiteral("faxfilelist7.lst"),
                             Utf16(QStringLiteral("/x/a b.pdf|/x/c.txt"))));
    const CHandOffList::Contents list
        = CHandOffList::ReadAndDelete(m_temp.file(QStringLiteral("faxfilelist7.lst")));
    EXPECT_EQ(list.documents,
              (QStringList{QStringLiteral("/x/a b.pdf"), QStringLiteral("/x/c.txt")}));
    EXPECT_FALSE(QFile::exists(m_temp.file(QStringLiteral("faxfilelist7.lst"))));

    EXPECT_TRUE(
        CHandOffList::ReadAndDelete(m_temp.file(QStringLiteral("nothing.lst"))).documents.isEmpty());
    // A folder is no list, and is left alone.
    ASSERT_TRUE(QDir(m_temp.path()).mkdir(QStringLiteral("faxfilelist8.lst")));
    EXPECT_EQ(CHandOffList::ReadAndDelete(m_temp.file(QStringLiteral("faxfilelist8.lst"))).entries,
              0);
    EXPECT_TRUE(QFileInfo(m_temp.file(QStringLiteral("faxfilelist8.lst"))).isDir());
}

TEST_F(HandOffListTest, TempFolderComesFromTempThenTmpdir)
{
    // The fixture puts back TEMP only, so TMPDIR is saved and put back here.
    const QByteArray oldTmpdir = qgetenv("TMPDIR");
    qputenv("TEMP", "/var/tmp/a");
    EXPECT_EQ(CHandOffList::TempFolder(), u"/var/tmp/a/");
    qunsetenv("TEMP");
    // This value ends with a slash already and gets no second one, while TEMP's above had one
    // added.
    qputenv("TMPDIR", "/var/tmp/b/");
    EXPECT_EQ(CHandOffList::TempFolder(), u"/var/tmp/b/");
    qunsetenv("TMPDIR");
    EXPECT_EQ(CHandOffList::TempFolder(), u"/tmp/");
    if (!oldTmpdir.isEmpty())
        qputenv("TMPDIR", oldTmpdir);
}
