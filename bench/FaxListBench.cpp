// The local fax store at scale: 100,000 fax records inserted one by one as the client does,
// then the send and receive lists of one account loaded through the stored queries and through
// ODBC.
//
//   bench_faxlist                      Google Benchmark run (database in a temporary folder, or
//                                      $ORVANE_BENCH_DB for the load benchmarks)
//   bench_faxlist --make DB            builds DB from the template with 100,000 records
//   bench_faxlist --load DB [--odbc]   loads both lists of "alice" once and exits (for timing
//                                      the whole process beside the sqlite3 shell)
#include "client/store/FaxList.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>

namespace {

constexpr int kRecords = 100000;

QString TemplatePath()
{
    return QStringLiteral(ORVANE_BIN_DIR_LITERAL) + u"/Templates/Fax.fdb"_qs;
}

bool MakeDatabase(const QString &path, int records)
{
    QFile::remove(path);
    if (!QFile::copy(TemplatePath(), path))
        return false;
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    FaxList list;
    if (!list.Connect(path))
        return false;
    for (int i = 0; i < records; ++i) {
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
        const int ok = outgoing ? list.AddSendFax(r) : list.AddFax(r);
        if (!ok) {
            delete r;
            return false;
        }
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

// One database for the load benchmarks: $ORVANE_BENCH_DB (made with --make), else one made on
// first use.
QString SharedDatabase()
{
    const QString given = qEnvironmentVariable("ORVANE_BENCH_DB");
    if (!given.isEmpty())
        return given;
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString p = dir.filePath(u"Fax.fdb"_qs);
        return MakeDatabase(p, kRecords) ? p : QString();
    }();
    return path;
}

void BM_Insert100000(benchmark::State &state)
{
    FaxList::SetOdbcSwitch(state.range(0) != 0);
    for (auto _ : state) {
        QTemporaryDir dir;
        if (!MakeDatabase(dir.filePath(u"Fax.fdb"_qs), kRecords))
            state.SkipWithError("insert failed");
    }
    FaxList::SetOdbcSwitch(false);
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_Insert100000)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_LoadSendAndReceiveLists(benchmark::State &state)
{
    const QString path = SharedDatabase();
    FaxList::SetOdbcSwitch(state.range(0) != 0);
    int rows = 0;
    for (auto _ : state) {
        rows = LoadLists(path);
        if (rows <= 0)
            state.SkipWithError("load failed");
    }
    FaxList::SetOdbcSwitch(false);
    state.counters["rows"] = rows;
    state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_LoadSendAndReceiveLists)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 3 && std::strcmp(argv[1], "--make") == 0)
        return MakeDatabase(QString::fromLocal8Bit(argv[2]), kRecords) ? 0 : 1;
    if (argc >= 3 && std::strcmp(argv[1], "--load") == 0) {
        FaxList::SetOdbcSwitch(argc >= 4 && std::strcmp(argv[3], "--odbc") == 0);
        const int rows = LoadLists(QString::fromLocal8Bit(argv[2]));
        std::printf("%d\n", rows);
        return rows > 0 ? 0 : 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
