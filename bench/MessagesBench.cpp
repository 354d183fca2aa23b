// Post-to-delivery latency and throughput of the message layer, in one process (a worker
// thread's queue; a window on the Qt loop) and across processes (msg_peer, built with the
// tests, echoes WM_USER+3 back and answers a send of WM_USER+2).
#include "platform/messages/Event.h"
#include "platform/messages/MessageWindow.h"
#include "platform/messages/Messages.h"
#include "platform/messages/WinThread.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>

namespace {

constexpr UINT WM_BENCH = WM_USER + 3;

// Sets its event for every message whose wParam is the one awaited.
class CSignallingThread : public CWinThread
{
public:
    CSignallingThread() { m_bAutoDelete = FALSE; }
    ~CSignallingThread() override
    {
        PostThreadMessage(WM_QUIT, 0, 0);
        Join(5000);
    }
    EventHandle m_done = CreateEvent(false, false);
    std::atomic<WPARAM> m_awaited{0};

protected:
    void OnThreadMessage(MSG &msg) override
    {
        if (msg.wParam == m_awaited)
            m_done->Set();
    }
};

class CCountingWindow : public CMessageWindow
{
public:
    ~CCountingWindow() override { DestroyHandle(); }
    std::atomic<long> m_count{0};

protected:
    LRESULT WindowProc(MSG &msg) override
    {
        if (msg.message == WM_BENCH)
            ++m_count;
        return 0;
    }
};

void pumpUntil(const std::function<bool()> &done)
{
    QDeadlineTimer deadline(30000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void BM_ThreadPostLatency(benchmark::State &state)
{
    CSignallingThread worker;
    worker.CreateThread();
    WPARAM n = 0;
    for (auto _ : state) {
        worker.m_awaited = ++n;
        PostThreadMessage(worker.m_nThreadID, WM_BENCH, n, 0);
        worker.m_done->Wait(INFINITE);
    }
}
BENCHMARK(BM_ThreadPostLatency)->UseRealTime();

void BM_ThreadPostThroughput(benchmark::State &state)
{
    const int batch = int(state.range(0));
    CSignallingThread worker;
    worker.CreateThread();
    WPARAM n = 0;
    for (auto _ : state) {
        const WPARAM last = n + WPARAM(batch);
        worker.m_awaited = last;
        while (n < last)
            PostThreadMessage(worker.m_nThreadID, WM_BENCH, ++n, 0);
        worker.m_done->Wait(INFINITE);
    }
    state.SetItemsProcessed(state.iterations() * batch);
}
BENCHMARK(BM_ThreadPostThroughput)->Arg(1000)->UseRealTime();

void BM_WindowPostLatency(benchmark::State &state)
{
    CCountingWindow window;
    window.CreateHandle(false);
    long expected = 0;
    for (auto _ : state) {
        ++expected;
        PostMessage(window.GetSafeHwnd(), WM_BENCH, 0, 0);
        pumpUntil([&] { return window.m_count == expected; });
    }
}
BENCHMARK(BM_WindowPostLatency)->UseRealTime();

void BM_WindowPostThroughput(benchmark::State &state)
{
    const int batch = int(state.range(0));
    CCountingWindow window;
    window.CreateHandle(false);
    long expected = 0;
    for (auto _ : state) {
        for (int i = 0; i < batch; ++i)
            PostMessage(window.GetSafeHwnd(), WM_BENCH, 0, 0);
        expected += batch;
        pumpUntil([&] { return window.m_count == expected; });
    }
    state.SetItemsProcessed(state.iterations() * batch);
}
BENCHMARK(BM_WindowPostThroughput)->Arg(1000)->UseRealTime();

// The other process, with this process's collecting window.
struct PeerFixture
{
    CCountingWindow collector;
    QProcess process;
    HWND peer = 0;

    PeerFixture()
    {
        collector.CreateHandle(true);
        process.start(QCoreApplication::applicationDirPath() + QStringLiteral("/../tests/msg_peer"),
                      {QString::number(collector.GetSafeHwnd()), QStringLiteral("0")});
        process.waitForStarted(10000);
        QByteArray line;
        while (!line.contains('\n') && process.waitForReadyRead(10000))
            line += process.readAll();
        peer = line.startsWith("READY ") ? line.mid(6).trimmed().toInt() : 0;
    }
    ~PeerFixture()
    {
        PostMessage(peer, WM_CLOSE, 0, 0);
        if (!process.waitForFinished(5000))
            process.kill();
    }
};

void BM_CrossProcessPostRoundTrip(benchmark::State &state)
{
    PeerFixture fixture;
    if (!fixture.peer) {
        state.SkipWithError("msg_peer did not start");
        return;
    }
    long expected = 0;
    for (auto _ : state) {
        ++expected;
        PostMessage(fixture.peer, WM_BENCH, 0, 0);
        pumpUntil([&] { return fixture.collector.m_count == expected; });
    }
}
BENCHMARK(BM_CrossProcessPostRoundTrip)->UseRealTime();

void BM_CrossProcessPostThroughput(benchmark::State &state)
{
    const int batch = int(state.range(0));
    PeerFixture fixture;
    if (!fixture.peer) {
        state.SkipWithError("msg_peer did not start");
        return;
    }
    long expected = 0;
    for (auto _ : state) {
        for (int i = 0; i < batch; ++i)
            PostMessage(fixture.peer, WM_BENCH, 0, 0);
        expected += batch;
        pumpUntil([&] { return fixture.collector.m_count == expected; });
    }
    // Each message crosses twice (there and echoed back).
    state.SetItemsProcessed(state.iterations() * batch);
}
BENCHMARK(BM_CrossProcessPostThroughput)->Arg(1000)->UseRealTime();

void BM_CrossProcessSend(benchmark::State &state)
{
    PeerFixture fixture;
    if (!fixture.peer) {
        state.SkipWithError("msg_peer did not start");
        return;
    }
    LRESULT result = 0;
    for (auto _ : state)
        SendMessageTimeout(fixture.peer, WM_USER + 2, 1, 2, 5000, &result);
}
BENCHMARK(BM_CrossProcessSend)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    // A runtime folder of its own, so that the benchmark never meets the user's windows.
    QTemporaryDir runtime;
    ::setenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit().constData(), 1);
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
