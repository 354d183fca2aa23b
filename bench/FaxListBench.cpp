// The local fax store at scale, each job beside the sqlite3 shell doing the same work on the
// same file. Both sides run as whole processes, in turn (ours, the shell's, ours, ...); the
// benchmark's time is ours, and the counters give the shell's median and the median of the
// ratios ours/shell, pair by pair, so that a comparison holds while the machine's speed drifts.
//
//   load:  the send and the receive list of "alice" from 100,000 records, through the stored
//          queries (0) and through ODBC (1), against the shell running the two list queries;
//   store: 10,000 received faxes that arrive together, stored with FaxList::AddFaxes (one
//          transaction, every record on disk when reported), against the shell inserting the
//          same rows in one transaction. Each run starts from a fresh copy of the template.
//   as received: 200 faxes stored the way the receive connection stores them, each with AddFax
//          in its own commit (each fax is on disk before the server is told it arrived, and
//          the server sends the next one only after that), against the shell inserting the
//          same rows in one transaction.
//
//   bench_faxlist                      the Google Benchmark run ($ORVANE_BENCH_DB: a database
//                                      made with --make for the load jobs; else one is made)
//   bench_faxlist --make DB            builds DB from the template with 100,000 records
//   bench_faxlist --load DB [--odbc]   loads both lists of "alice" once, prints the count
//   bench_faxlist --store DB [--odbc]  stores the 10,000 faxes into DB (a copy of the template)
//   bench_faxlist --store-sql FILE     writes the shell's script for the same 10,000 rows
//   bench_faxlist --one-by-one DB N    stores N faxes with AddFax, one commit each
//   bench_faxlist --hold N             only makes and frees N records with their own texts, as
//                                      a load holds them: the floor of a load in new memory
//
//   bench_faxlist --odbc-scan DB       only steps the two list statements through the ODBC
//                                      driver, every value taken as text and dropped: the
//                                      floor of the ODBC path
//
// The load benchmark's argument 2 runs --hold beside the shell: what holding the 100,000
// records alone costs against the shell, which holds nothing; argument 3 runs --odbc-scan.
#include "client/store/FaxList.h"
#include "platform/db/Database.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int kRecords = 100000;
constexpr int kBatch = 10000;

const char kSendListSql[] = "SELECT FAXLIST.* FROM FAXLIST WHERE (((FAXLIST.SENDER)='alice') AND "
                            "((FAXLIST.IS_DEL)=false)) ORDER BY FAXLIST.TASK_ID DESC;";
const char kRecvListSql[] = "SELECT FAXLIST.* FROM FAXLIST WHERE (((FAXLIST.RECEIVER)='alice') AND "
                            "((FAXLIST.IS_DEL)=false)) ORDER BY FAXLIST.DATE_TIME DESC;";

QString TemplatePath()
{
    return QStringLiteral(ORVANE_BIN_DIR_LITERAL) + u"/Templates/Fax.fdb"_qs;
}

bool CopyTemplate(const QString &path)
{
    QFile::remove(path);
    return QFile::copy(TemplatePath(), path)
           && QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}

// Record i of the 100,000: half sent by alice (statuses 1-10), half received by her.
CFaxRecord *Record(int i)
{
    auto *r = new CFaxRecord;
    const bool outgoing = i % 2 == 0;
    r->m_Status = outgoing ? 1 + i % 10 : 11 + i % 5;
    r->m_Priority = 2;
    r->m_Phone = outgoing ? QString::number(5550000 + i) : QString();
    r->m_Cid = outgoing ? QString() : QString::number(6660000 + i);
    r->m_PageTotal = 1 + i % 7;
    r->m_TaskId = outgoing ? 0 : i;
    r->m_ServerId = 4294967295.0;
    r->m_DateTime = COleDateTime(2020 + i % 5, 1 + i % 12, 1 + i % 28, i % 24, i % 60, 0);
    r->m_Remark = u"remark "_qs + QString::number(i);
    r->m_FileName = QString::asprintf("2024%013d.fax", i);
    r->m_Receiver = outgoing ? u"bob"_qs : u"alice"_qs;
    r->m_Sender = outgoing ? u"alice"_qs : u"bob"_qs;
    return r;
}

// Fax i of a server download: received by alice.
CFaxRecord *Received(int i)
{
    auto *r = new CFaxRecord;
    r->m_TaskId = 100000 + i;
    r->m_ServerId = 3232235777.0;
    r->m_Status = 11;
    r->m_Priority = 2;
    r->m_Cid = QString::number(6660000 + i);
    r->m_Phone = QString::number(5550000 + i);
    r->m_PageTotal = 1 + i % 7;
    r->m_PageSended = r->m_PageTotal;
    r->m_DialTotal = 1;
    r->m_DialAlready = 1;
    r->m_DateTime = COleDateTime(2024, 1 + i % 12, 1 + i % 28, i % 24, i % 60, i % 60);
    r->m_DateTimePlan = r->m_DateTime;
    r->m_Remark = u"remark "_qs + QString::number(i);
    r->m_Issue = u"issue"_qs;
    r->m_FileName = QString::asprintf("2024%013d.fax", i);
    r->m_Receiver = u"alice"_qs;
    r->m_Sender = u"bob"_qs;
    r->m_Reviewer = u"carol"_qs;
    r->m_FaxQuality = 1;
    r->m_SpendTime = 30 + i % 90;
    return r;
}

// The rows of a batch as the shell's script: the values that FaxList binds, as literals.
QByteArray StoreScript(int count = kBatch)
{
    QByteArray sql = "BEGIN;\n";
    for (int i = 0; i < count; ++i) {
        std::unique_ptr<CFaxRecord> r(Received(i));
        auto q = [](const QString &s) { return "'" + s.toUtf8() + "'"; };
        sql += "INSERT INTO FAXLIST (TASK_ID, SERVER_ID, STATUS, PRIORITY, CID, PHONE, "
               "PAGE_TOTAL, PAGE_SENDED, DIAL_TOTAL, DIAL_ALREADY, DATE_TIME, DATE_TIME_PLAN, "
               "REMARK, ISSUE, FILE_NAME, RECEIVER, SENDER, REVIEWER, IS_DEL, FAX_QUALITY, "
               "SPEND_TIME) VALUES ("
               + QByteArray::number(r->m_TaskId) + "," + QByteArray::number(r->m_ServerId, 'f', 0)
               + "," + QByteArray::number(r->m_Status) + "," + QByteArray::number(r->m_Priority)
               + "," + q(r->m_Cid) + "," + q(r->m_Phone) + "," + QByteArray::number(r->m_PageTotal)
               + "," + QByteArray::number(r->m_PageSended) + ","
               + QByteArray::number(r->m_DialTotal) + "," + QByteArray::number(r->m_DialAlready)
               + "," + q(r->m_DateTime.Format()) + "," + q(r->m_DateTimePlan.Format()) + ","
               + q(r->m_Remark) + "," + q(r->m_Issue) + "," + q(r->m_FileName) + ","
               + q(r->m_Receiver) + "," + q(r->m_Sender) + "," + q(r->m_Reviewer) + ",0,"
               + QByteArray::number(r->m_FaxQuality) + "," + QByteArray::number(r->m_SpendTime)
               + ");\n";
    }
    return sql + "COMMIT;\n";
}

bool MakeDatabase(const QString &path)
{
    if (!CopyTemplate(path))
        return false;
    FaxList list;
    if (!list.Connect(path))
        return false;
    // Batches only to build the file quickly; the rows are those of one-by-one adds.
    for (int first = 0; first < kRecords; first += 1000) {
        std::vector<std::unique_ptr<CFaxRecord>> owned;
        std::vector<CFaxRecord *> batch;
        for (int i = first; i < first + 1000; ++i) {
            owned.emplace_back(Record(i));
            batch.push_back(owned.back().get());
        }
        if (!list.AddFaxes(batch))
            return false;
        for (auto &r : owned)
            (void) r.release();
        list.RemoveAll();
    }
    return true;
}

int LoadLists(const QString &path)
{
    FaxList list;
    if (!list.Connect(path))
        return -1;
    list.GetSendList(u"alice"_qs);
    list.GetRecvList(u"alice"_qs);
    return list.GetCount();
}

int Hold(int count)
{
    FaxList list;
    for (int i = 0; i < count; ++i) {
        auto *r = new CFaxRecord;
        // The texts that differ from row to row in a loaded list; the others are shared.
        r->m_Phone = QString::number(5550000 + i);
        r->m_Remark = u"remark "_qs + QString::number(i);
        r->m_FileName = QString::asprintf("2024%013d.fax", i);
        list.AddTail(r);
    }
    return list.GetCount();
}

// The driver's own work for the two lists: each row fetched, each value taken as text.
int OdbcScan(const QString &path)
{
    SQLHENV env = SQL_NULL_HENV;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)))
        return -1;
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLHDBC dbc = SQL_NULL_HDBC;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc)))
        return -1;
    QByteArray connect = CDatabase::SqliteConnectString(path, true).toUtf8();
    if (connect.isEmpty()
        || !SQL_SUCCEEDED(SQLDriverConnect(dbc,
                                           nullptr,
                                           reinterpret_cast<SQLCHAR *>(connect.data()),
                                           SQL_NTS,
                                           nullptr,
                                           0,
                                           nullptr,
                                           SQL_DRIVER_NOPROMPT)))
        return -1;
    int rows = 0;
    for (const char *sql : {kSendListSql, kRecvListSql}) {
        SQLHSTMT st = SQL_NULL_HSTMT;
        SQLAllocHandle(SQL_HANDLE_STMT, dbc, &st);
        if (!SQL_SUCCEEDED(SQLExecDirect(st, (SQLCHAR *) sql, SQL_NTS)))
            return -1;
        SQLSMALLINT columns = 0;
        SQLNumResultCols(st, &columns);
        char text[1024];
        while (SQL_SUCCEEDED(SQLFetch(st))) {
            for (SQLUSMALLINT c = 1; c <= SQLUSMALLINT(columns); ++c) {
                SQLLEN indicator = 0;
                SQLGetData(st, c, SQL_C_CHAR, text, sizeof text, &indicator);
            }
            ++rows;
        }
        SQLFreeHandle(SQL_HANDLE_STMT, st);
    }
    SQLDisconnect(dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return rows;
}

int Store(const QString &path)
{
    FaxList list;
    if (!list.Connect(path))
        return -1;
    std::vector<std::unique_ptr<CFaxRecord>> owned;
    std::vector<CFaxRecord *> batch;
    for (int i = 0; i < kBatch; ++i) {
        owned.emplace_back(Received(i));
        batch.push_back(owned.back().get());
    }
    if (!list.AddFaxes(batch))
        return -1;
    for (auto &r : owned)
        (void) r.release();
    return list.GetCount();
}

int OneByOne(const QString &path, int count)
{
    FaxList list;
    if (!list.Connect(path))
        return -1;
    for (int i = 0; i < count; ++i) {
        std::unique_ptr<CFaxRecord> r(Received(i));
        if (!list.AddFax(r.get()))
            return -1;
        (void) r.release();
    }
    return list.GetCount();
}

// A whole process's wall time in seconds, its output thrown away; negative when it failed.
double RunProcess(const QString &program,
                  const QStringList &arguments,
                  const QString &inputFile = QString())
{
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    if (!inputFile.isEmpty())
        p.setStandardInputFile(inputFile);
    QElapsedTimer timer;
    timer.start();
    p.start(program, arguments);
    if (!p.waitForFinished(600000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return -1;
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

double Median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// Ours and the peer in turn; the benchmark's time is ours.
template<class Ours, class Peer>
void Alternate(benchmark::State &state, Ours ours, Peer peer)
{
    std::vector<double> peers, ratios;
    for (auto _ : state) {
        const double a = ours();
        const double b = peer();
        if (a < 0 || b < 0) {
            state.SkipWithError("a run failed");
            return;
        }
        state.SetIterationTime(a);
        peers.push_back(b);
        ratios.push_back(a / b);
    }
    state.counters["shell_ms"] = Median(peers) * 1000;
    state.counters["ratio"] = Median(ratios);
}

QString LoadDatabase()
{
    const QString given = qEnvironmentVariable("ORVANE_BENCH_DB");
    if (!given.isEmpty())
        return given;
    static QTemporaryDir dir(QDir::currentPath() + u"/faxlist-bench-XXXXXX"_qs);
    static const QString path = [] {
        const QString p = dir.filePath(u"Fax.fdb"_qs);
        return MakeDatabase(p) ? p : QString();
    }();
    return path;
}

void BM_LoadListsVsShell(benchmark::State &state)
{
    const QString db = LoadDatabase();
    if (db.isEmpty()) {
        state.SkipWithError("no database");
        return;
    }
    QStringList ours{u"--load"_qs, db};
    if (state.range(0) == 1)
        ours << u"--odbc"_qs;
    if (state.range(0) == 2)
        ours = QStringList{u"--hold"_qs, QString::number(kRecords)};
    if (state.range(0) == 3)
        ours = QStringList{u"--odbc-scan"_qs, db};
    const QString self = QCoreApplication::applicationFilePath();
    Alternate(
        state,
        [&] { return RunProcess(self, ours); },
        [&] {
            return RunProcess(u"sqlite3"_qs,
                              {db,
                               QString::fromLatin1(kSendListSql)
                                   + QString::fromLatin1(kRecvListSql)});
        });
}
BENCHMARK(BM_LoadListsVsShell)
    ->ArgName("way") // 0 stored queries, 1 ODBC, 2 records only, 3 ODBC driver only
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Arg(3)
    ->Iterations(9)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Our store run by this program with `ours` (after the database's path, and "--odbc" when
// the benchmark's argument says so) beside the sqlite3 shell running `sql` on a copy of the
// same template.
void StoreVsShell(benchmark::State &state,
                  const QByteArray &sql,
                  const QString &mode,
                  const QStringList &more = {})
{
    // On the disk of the working folder, not a memory file system: the syncs are the point.
    QTemporaryDir dir(QDir::currentPath() + u"/faxlist-bench-XXXXXX"_qs);
    const QString script = dir.filePath(u"store.sql"_qs);
    QFile f(script);
    if (!f.open(QIODevice::WriteOnly) || f.write(sql) < 0) {
        state.SkipWithError("no script");
        return;
    }
    f.close();
    const QString a = dir.filePath(u"a.fdb"_qs), b = dir.filePath(u"b.fdb"_qs);
    QStringList ours = QStringList{mode, a} + more;
    if (state.range(0))
        ours << u"--odbc"_qs;
    const QString self = QCoreApplication::applicationFilePath();
    Alternate(
        state,
        [&] { return CopyTemplate(a) ? RunProcess(self, ours) : -1; },
        [&] { return CopyTemplate(b) ? RunProcess(u"sqlite3"_qs, {b}, script) : -1; });
}

void BM_StoreBatchVsShell(benchmark::State &state)
{
    StoreVsShell(state, StoreScript(), u"--store"_qs);
}
BENCHMARK(BM_StoreBatchVsShell)
    ->ArgName("odbc")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(9)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

constexpr int kBurst = 200;

void BM_StoreAsReceivedVsShell(benchmark::State &state)
{
    StoreVsShell(state, StoreScript(kBurst), u"--one-by-one"_qs, {QString::number(kBurst)});
}
BENCHMARK(BM_StoreAsReceivedVsShell)
    ->ArgName("odbc")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(9)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

bool Flag(int argc, char **argv, int at, const char *flag)
{
    return argc > at && std::strcmp(argv[at], flag) == 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc >= 3) {
        const QString path = QString::fromLocal8Bit(argv[2]);
        FaxList::SetOdbcSwitch(Flag(argc, argv, 3, "--odbc"));
        int result = -2;
        if (Flag(argc, argv, 1, "--make"))
            result = MakeDatabase(path) ? 0 : -1;
        else if (Flag(argc, argv, 1, "--load"))
            result = LoadLists(path);
        else if (Flag(argc, argv, 1, "--store"))
            result = Store(path);
        else if (Flag(argc, argv, 1, "--odbc-scan"))
            result = OdbcScan(path);
        else if (Flag(argc, argv, 1, "--hold"))
            result = Hold(std::atoi(argv[2]));
        else if (Flag(argc, argv, 1, "--one-by-one") && argc >= 4) {
            FaxList::SetOdbcSwitch(Flag(argc, argv, 4, "--odbc"));
            result = OneByOne(path, std::atoi(argv[3]));
        } else if (Flag(argc, argv, 1, "--store-sql")) {
            QFile f(path);
            result = f.open(QIODevice::WriteOnly) && f.write(StoreScript()) > 0 ? 0 : -1;
        }
        if (result != -2) {
            std::printf("%d\n", result);
            return result >= 0 ? 0 : 1;
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
