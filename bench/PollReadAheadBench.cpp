// The status poll's read-ahead while My Outbox still loads: the faxes of one server that wait,
// send or are scheduled, at most ten, read ahead of the load from a store of 100,000 faxes
// (50,000 of them alice's outbox, its first page read). Argument: how many of the outbox's
// faxes wait on the polled server (the rest of those that wait are on another server's).
//
//   cmake -S . -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANE_WERROR=ON
//   ninja -C build-rel bench_poll_read_ahead
//   build-rel/bench/bench_poll_read_ahead --benchmark_repetitions=5
#include "client/store/FaxList.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdio>
#include <map>
#include <memory>

namespace {

constexpr int kRecords = 100000;
constexpr uint32_t kPolled = 3232235777u;
constexpr uint32_t kOther = 3232236034u;

struct Store
{
    QTemporaryDir dir;
    QString path;
};

// A store with `waiting` of alice's outbox faxes waiting on the polled server and as many on
// another, spread over the list; her other sent faxes are done; the other half of the table
// is her inbox.
Store *StoreFor(int waiting)
{
    static std::map<int, std::unique_ptr<Store>> stores;
    std::unique_ptr<Store> &s = stores[waiting];
    if (s)
        return s.get();
    s = std::make_unique<Store>();
    s->path = s->dir.filePath(QStringLiteral("Fax.fdb"));
    if (!QFile::copy(QStringLiteral(ORVANE_BIN_DIR_LITERAL) + u"/Templates/Fax.fdb"_qs, s->path)
        || !QFile::setPermissions(s->path, QFile::ReadOwner | QFile::WriteOwner))
        return nullptr;
    sqlite3 *db = nullptr;
    if (sqlite3_open(QFile::encodeName(s->path).constData(), &db) != SQLITE_OK)
        return nullptr;
    const int half = kRecords / 2;
    const int every = waiting > 0 ? half / (2 * waiting) : half + 1;
    const QByteArray sql
        = "BEGIN; WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < "
          + QByteArray::number(kRecords)
          + ") INSERT INTO FAXLIST (TASK_ID, SERVER_ID, STATUS, PHONE, DATE_TIME, REMARK, "
            "FILE_NAME, RECEIVER, SENDER) SELECT i, CASE WHEN i % 2 = 0 AND (i / 2) % "
          + QByteArray::number(2 * every) + " = 0 THEN " + QByteArray::number(kPolled) + " ELSE "
          + QByteArray::number(kOther) + " END, CASE WHEN i % 2 = 1 THEN 11 WHEN (i / 2) % "
          + QByteArray::number(every)
          + " = 0 THEN 5 ELSE 2 END, 5550000 + i, '2026-01-01 00:00:00', 'remark ' || i, "
            "printf('2026%013d.fax', i), CASE WHEN i % 2 = 0 THEN 'bob' ELSE 'alice' END, "
            "CASE WHEN i % 2 = 0 THEN 'alice' ELSE 'bob' END FROM n; COMMIT;";
    const bool filled = sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return filled ? s.get() : nullptr;
}

void BM_PollReadAhead(benchmark::State &state)
{
    Store *store = StoreFor(int(state.range(0)));
    FaxList list;
    if (!store || !list.Connect(store->path)) {
        state.SkipWithError("no store");
        return;
    }
    size_t found = 0;
    for (auto _ : state) {
        state.PauseTiming();
        list.RemoveAll();
        list.BeginPagedLoad(FaxList::PagedSend, u"alice"_qs);
        list.LoadPage(100);
        state.ResumeTiming();
        found = list.ReadAheadByStatus({5, 6, 9}, kPolled, 10).size();
    }
    list.RemoveAll();
    state.counters["found"] = double(found);
}
BENCHMARK(BM_PollReadAhead)
    ->ArgName("waiting")
    ->Arg(0)
    ->Arg(5)
    ->Arg(500)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
