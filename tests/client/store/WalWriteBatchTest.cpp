#include "client/store/WalWriteBatch.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QFile>

#include <memory>
#include <ostream>
#include <string>

namespace {

struct CloseDb
{
    void operator()(sqlite3 *db) const { sqlite3_close(db); }
};
using Db = std::unique_ptr<sqlite3, CloseDb>;

Db OpenDb(const QString &path, const char *vfs)
{
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(),
                                   &db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                                   vfs);
    Db owned(db);
    return rc == SQLITE_OK ? std::move(owned) : nullptr;
}

// "" when the statements ran, else SQLite's message.
std::string Exec(sqlite3 *db, const std::string &sql)
{
    return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK
               ? std::string()
               : std::string(sqlite3_errmsg(db));
}

std::string Text(sqlite3 *db, const char *sql)
{
    sqlite3_stmt *st = nullptr;
    std::string value = "(failed)";
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        value = reinterpret_cast<const char *>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
    return value;
}

struct Mode
{
    const char *synchronous;
    int cacheSize; // pages; a small cache writes frames into the log before the commit
};

void PrintTo(const Mode &mode, std::ostream *out)
{
    *out << "synchronous=" << mode.synchronous << " cache_size=" << mode.cacheSize;
}

class WalWriteBatchTest : public ::testing::TestWithParam<Mode>
{};

INSTANTIATE_TEST_SUITE_P(
    Modes,
    WalWriteBatchTest,
    ::testing::Values(Mode{"FULL", 2000}, Mode{"FULL", 10}, Mode{"NORMAL", 2000}, Mode{"OFF", 10}),
    [](const auto &info) {
        return std::string(info.param.synchronous) + std::to_string(info.param.cacheSize);
    });

// Whatever the connection syncs, each commit is in the log file when it returns: another
// connection (the default file layer, as another program) reads it at once, and a copy of the
// files taken while the writer is open (as after a crash) has every commit and nothing of a
// transaction rolled back. A transaction far bigger than the memory the layer keeps, and one
// rolled back after its frames went into the log, leave the log as sound as small ones.
TEST_P(WalWriteBatchTest, EveryCommitIsInTheFileWhenItReturns)
{
    const char *vfs = WalWriteBatchVfs();
    ASSERT_NE(vfs, nullptr);
    TempFolder folder;
    const QString path = folder.file(u"store.db"_qs);
    Db writer = OpenDb(path, vfs);
    ASSERT_NE(writer, nullptr);
    ASSERT_EQ(Exec(writer.get(), "PRAGMA journal_mode=WAL"), "");
    ASSERT_EQ(Exec(writer.get(), std::string("PRAGMA synchronous=") + GetParam().synchronous), "");
    ASSERT_EQ(Exec(writer.get(), "PRAGMA cache_size=" + std::to_string(GetParam().cacheSize)), "");
    ASSERT_EQ(Exec(writer.get(),
                   "CREATE TABLE T (ID INTEGER PRIMARY KEY AUTOINCREMENT, A TEXT, B BLOB);"
                   "CREATE INDEX T_A ON T (A)"),
              "");
    Db reader = OpenDb(path, nullptr);
    ASSERT_NE(reader, nullptr);

    for (int i = 1; i <= 20; ++i) {
        ASSERT_EQ(Exec(writer.get(), "INSERT INTO T (A) VALUES ('row " + std::to_string(i) + "')"),
                  "");
        ASSERT_EQ(Text(reader.get(), "SELECT count(*) FROM T"), std::to_string(i));
    }
    // About 6 MB of frames: more than the layer keeps, and more than the small cache holds.
    const std::string big = "WITH RECURSIVE S(V) AS (SELECT 1 UNION ALL SELECT V + 1 FROM S"
                            " WHERE V < 2000) INSERT INTO T (A, B)"
                            " SELECT 'big ' || V, randomblob(3000) FROM S";
    ASSERT_EQ(Exec(writer.get(), "BEGIN; " + big), "");
    ASSERT_EQ(Exec(writer.get(), "ROLLBACK"), "");
    ASSERT_EQ(Exec(writer.get(), "INSERT INTO T (A) VALUES ('after the rollback')"), "");
    EXPECT_EQ(Text(reader.get(), "SELECT count(*) FROM T"), "21");
    ASSERT_EQ(Exec(writer.get(), "BEGIN; " + big + "; COMMIT"), "");
    EXPECT_EQ(Text(reader.get(), "SELECT count(*) FROM T"), "2021");
    EXPECT_EQ(Text(reader.get(), "SELECT count(*) FROM T WHERE length(B) = 3000"), "2000");
    EXPECT_EQ(Text(reader.get(), "PRAGMA integrity_check"), "ok");

    TempFolder crash;
    ASSERT_TRUE(QFile::copy(path, crash.file(u"store.db"_qs)));
    ASSERT_TRUE(QFile::copy(path + u"-wal"_qs, crash.file(u"store.db-wal"_qs)));
    Db copy = OpenDb(crash.file(u"store.db"_qs), nullptr);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(Text(copy.get(), "SELECT count(*) FROM T"), "2021");
    EXPECT_EQ(Text(copy.get(), "SELECT A FROM T WHERE ID = 21"), "after the rollback");
    EXPECT_EQ(Text(copy.get(), "PRAGMA integrity_check"), "ok");
    copy.reset();

    reader.reset();
    EXPECT_EQ(sqlite3_close(writer.release()), SQLITE_OK);
    // The writer's close checkpointed and removed the log: the file alone has it all.
    EXPECT_FALSE(QFile::exists(path + u"-wal"_qs));
    Db again = OpenDb(path, vfs);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(Text(again.get(), "SELECT count(*) FROM T"), "2021");
    EXPECT_EQ(Text(again.get(), "PRAGMA integrity_check"), "ok");
}

} // namespace
