// The sliced wait of the command connection's waiters: how long it takes to give up. A wait
// whose abort word is set ends after its first slice (10000 ms in 100 slices: about 100 ms); a
// wait nobody ends takes its whole time (200 ms in 4 slices); fewer than one slice returns at
// once. The times are wall-clock milliseconds per wait.
#include "client/session/SendCmdThread.h"
#include "platform/messages/Event.h"

#include <benchmark/benchmark.h>

#include <atomic>

namespace {

void BM_WaitWithAbort(benchmark::State &state)
{
    const auto total = DWORD(state.range(0));
    const auto slices = int(state.range(1));
    std::atomic<intptr_t> word{state.range(2)};
    const EventHandle event = CreateEvent(false, false);
    for (auto _ : state)
        benchmark::DoNotOptimize(WaitWithAbort(event, total, &word, slices));
}
BENCHMARK(BM_WaitWithAbort)
    ->ArgNames({"total_ms", "slices", "abort"})
    ->Args({10000, 0, 0})
    ->Args({10000, 100, 5})
    ->Args({200, 4, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

} // namespace

BENCHMARK_MAIN();
