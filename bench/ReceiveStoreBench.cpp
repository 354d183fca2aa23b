// Received faxes stored the way the receive connection stores them: each with AddFax in its
// own commit, on disk before the server is told (and the server sends the next one only after
// that). One sync per fax is the floor, so the peer is that floor measured on the same disk in
// the same run: one 4 KiB write and one fdatasync per fax, on a file written over in place.
// Ours and the floor run in turn; the time is ours, the counters give the floor per fax and the
// median of the ratios ours/floor, pair by pair.
//   bench_receive_store --benchmark_repetitions=3
#include "client/store/FaxList.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <fcntl.h>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kFaxes = 200;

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
    r->m_DateTime = COleDateTime(2024, 1 + i % 12, 1 + i % 28, i % 24, i % 60, i % 60);
    r->m_Remark = u"remark "_qs + QString::number(i);
    r->m_FileName = QString::asprintf("2024%013d.fax", i);
    r->m_Receiver = u"alice"_qs;
    r->m_Sender = u"bob"_qs;
    return r;
}

// Seconds a fax for kFaxes faxes stored into a fresh copy of the template; negative on failure.
double Ours(const QString &path)
{
    QFile::remove(path);
    QFile::remove(path + u"-wal"_qs);
    if (!QFile::copy(QStringLiteral(ORVANE_BIN_DIR_LITERAL "/Templates/Fax.fdb"), path)
        || !QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner))
        return -1;
    FaxList list;
    if (!list.Connect(path))
        return -1;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < kFaxes; ++i) {
        std::unique_ptr<CFaxRecord> r(Received(i));
        if (!list.AddFax(r.get()))
            return -1;
        (void) r.release();
    }
    return clock.nsecsElapsed() / 1e9 / kFaxes;
}

// Seconds a fax for one 4 KiB write and one fdatasync each, on a file written before.
double Floor(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    if (fd < 0)
        return -1;
    std::vector<char> block(4096, 'x');
    bool ok = ::pwrite(fd, block.data(), block.size(), 0) == ssize_t(block.size())
              && ::fsync(fd) == 0;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; ok && i < kFaxes; ++i) {
        block[0] = char(i);
        ok = ::pwrite(fd, block.data(), block.size(), 0) == ssize_t(block.size())
             && ::fdatasync(fd) == 0;
    }
    const double seconds = clock.nsecsElapsed() / 1e9 / kFaxes;
    ::close(fd);
    return ok ? seconds : -1;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void BM_StoreAsReceivedVsSync(benchmark::State &state)
{
    // On the disk of the working folder, not a memory file system: the syncs are the point.
    QTemporaryDir dir(QDir::currentPath() + u"/receive-bench-XXXXXX"_qs);
    const QString db = dir.filePath(u"Fax.fdb"_qs), floor = dir.filePath(u"sync.bin"_qs);
    std::vector<double> floors, ratios;
    for (auto _ : state) {
        const double a = Ours(db);
        const double b = Floor(floor);
        if (a < 0 || b < 0) {
            state.SkipWithError("a run failed");
            return;
        }
        state.SetIterationTime(a);
        floors.push_back(b);
        ratios.push_back(a / b);
    }
    state.counters["sync_ms"] = Median(floors) * 1000;
    state.counters["ratio"] = Median(ratios);
}
BENCHMARK(BM_StoreAsReceivedVsSync)->Iterations(15)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
