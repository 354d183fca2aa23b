// Received faxes stored the way the receive connection stores them: each with AddFax in its
// own commit, on disk before the server is told (and the server sends the next one only after
// that). One sync per fax is the floor, so the peer is that floor measured on the same disk in
// the same run, two ways:
// - sync: one 4 KiB write and one fdatasync per fax, on a file written over in place;
// - same_bytes: one write of as many bytes as the store wrote a fax (read from /proc/self/io
//   while ours ran) and one fdatasync, each write after the last in a file already written to
//   its length, as the store's log is: the sync carries the same data, the file never grows.
// Ours and the floors take turns every 10 faxes; the time is ours, the counters give the floors
// a fax and the medians over the runs of the ratios ours/floor.
//   bench_receive_store --benchmark_repetitions=3
#include "client/store/FaxList.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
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

// Bytes the process has handed to write calls so far, or -1.
long long BytesWritten()
{
    std::FILE *io = std::fopen("/proc/self/io", "r");
    if (!io)
        return -1;
    long long value = -1;
    char name[32];
    long long number = 0;
    while (value < 0 && std::fscanf(io, "%31s %lld", name, &number) == 2)
        if (std::strcmp(name, "wchar:") == 0)
            value = number;
    std::fclose(io);
    return value;
}

// A file that stands for the floor: written to its length and synced first, so that its writes
// overwrite and never make it longer; each write follows the last, from the start again once
// past the end (a file one write long is written over in place).
class SyncFile
{
public:
    SyncFile(const QString &path, size_t length)
        : m_fd(::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_TRUNC, 0600))
        , m_bytes(length, 'x')
    {
        m_ok = m_fd >= 0 && ::pwrite(m_fd, m_bytes.data(), length, 0) == ssize_t(length)
               && ::fsync(m_fd) == 0;
    }
    ~SyncFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    SyncFile(const SyncFile &) = delete;
    SyncFile &operator=(const SyncFile &) = delete;

    // Seconds for `count` writes of `bytes` (at most the file's length), each with an
    // fdatasync; negative on failure.
    double Run(int count, size_t bytes)
    {
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; m_ok && i < count; ++i) {
            if (m_at + bytes > m_bytes.size())
                m_at = 0;
            m_bytes[0] = char(i);
            m_ok = ::pwrite(m_fd, m_bytes.data(), bytes, off_t(m_at)) == ssize_t(bytes)
                   && ::fdatasync(m_fd) == 0;
            m_at += bytes;
        }
        return m_ok ? clock.nsecsElapsed() / 1e9 : -1;
    }

private:
    int m_fd;
    std::vector<char> m_bytes;
    size_t m_at = 0;
    bool m_ok = false;
};

struct Run
{
    double ours = 0, sync = 0, sameBytes = 0; // seconds a fax
    double bytes = 0;                         // what the store wrote, a fax
};

// kFaxes faxes stored into a fresh copy of the template, kChunk at a time, each chunk followed
// by as many syncs of each floor. The disk is shared and its speed changes from one second to
// the next, so the three take turns every few milliseconds rather than run one after another.
bool RunOnce(const QString &path, SyncFile &sync, SyncFile &same, Run *run)
{
    constexpr int kChunk = 10;
    QFile::remove(path);
    QFile::remove(path + u"-wal"_qs);
    if (!QFile::copy(QStringLiteral(ORVANE_BIN_DIR_LITERAL "/Templates/Fax.fdb"), path)
        || !QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner))
        return false;
    FaxList list;
    if (!list.Connect(path))
        return false;
    long long written = 0;
    for (int at = 0; at < kFaxes; at += kChunk) {
        const long long before = BytesWritten();
        QElapsedTimer clock;
        clock.start();
        for (int i = at; i < at + kChunk; ++i) {
            std::unique_ptr<CFaxRecord> r(Received(i));
            if (!list.AddFax(r.get()))
                return false;
            (void) r.release();
        }
        run->ours += clock.nsecsElapsed() / 1e9;
        const long long after = BytesWritten();
        if (before < 0 || after <= before)
            return false;
        written += after - before;
        const double a = sync.Run(kChunk, 4096);
        const double b = same.Run(kChunk, size_t((after - before) / kChunk));
        if (a < 0 || b < 0)
            return false;
        run->sync += a;
        run->sameBytes += b;
    }
    run->ours /= kFaxes;
    run->sync /= kFaxes;
    run->sameBytes /= kFaxes;
    run->bytes = double(written) / kFaxes;
    return true;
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
    const QString db = dir.filePath(u"Fax.fdb"_qs);
    // The second floor's file is as long as the store's log grows before a checkpoint writes
    // it from its start again.
    SyncFile sync(dir.filePath(u"sync.bin"_qs), 4096);
    SyncFile same(dir.filePath(u"same.bin"_qs), 32 + 1000 * (24 + 4096));
    std::vector<double> floors, sameFloors, ratios, sameRatios, written;
    for (auto _ : state) {
        Run run;
        if (!RunOnce(db, sync, same, &run)) {
            state.SkipWithError("a run failed");
            return;
        }
        state.SetIterationTime(run.ours);
        floors.push_back(run.sync);
        sameFloors.push_back(run.sameBytes);
        written.push_back(run.bytes);
        ratios.push_back(run.ours / run.sync);
        sameRatios.push_back(run.ours / run.sameBytes);
    }
    state.counters["sync_ms"] = Median(floors) * 1000;
    state.counters["ratio"] = Median(ratios);
    state.counters["bytes_a_fax"] = Median(written);
    state.counters["same_bytes_ms"] = Median(sameFloors) * 1000;
    state.counters["ratio_same_bytes"] = Median(sameRatios);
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
