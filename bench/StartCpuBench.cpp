// The CPU a program's start costs before its main: the client and the viewer as installed
// (build/bin), each beside the smallest Qt Widgets program, started one after the other. A
// preloaded library (StopAtMain.cpp) ends each program where its main would begin and reports
// the CPU used and the shared objects loaded; the counters give both, and the ratio of the
// program's CPU to the empty program's. Build without sanitizers:
//   ninja -C build-rel bench_start_cpu Dunmere Lintrel
//   taskset -c 4 build-rel/bench/bench_start_cpu
#include <QByteArray>
#include <QString>

#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

struct StartCost
{
    double cpuMs = 0;
    int objects = 0;
};

// Runs the program up to its main; false when it did not report.
bool RunToMain(const QByteArray &program, StartCost *cost)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return false;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        ::setenv("LD_PRELOAD", ORVANE_STOP_AT_MAIN_LITERAL, 1);
        ::setenv("ORVANE_START_CPU_FD", QByteArray::number(fds[1]).constData(), 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        // A sanitized build would refuse the preloaded library before its own runtime.
        ::setenv("ASAN_OPTIONS", "verify_asan_link_order=0", 1);
        ::execl(program.constData(), program.constData(), static_cast<char *>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    char line[64] = {};
    const ssize_t length = pid > 0 ? ::read(fds[0], line, sizeof line - 1) : -1;
    ::close(fds[0]);
    int status = 0;
    if (pid > 0)
        ::waitpid(pid, &status, 0);
    long long us = 0;
    if (length <= 0 || std::sscanf(line, "%lld %d", &us, &cost->objects) != 2)
        return false;
    cost->cpuMs = double(us) / 1000;
    return true;
}

void BM_StartCpuBeforeMain(benchmark::State &state, const char *name)
{
    const QByteArray program = QByteArrayLiteral(ORVANE_BIN_DIR_LITERAL "/") + name;
    const QByteArray empty = QByteArrayLiteral(ORVANE_EMPTY_WIDGETS_LITERAL);
    double ours = 0, base = 0;
    StartCost cost, emptyCost;
    for (auto _ : state) {
        if (!RunToMain(empty, &emptyCost) || !RunToMain(program, &cost)) {
            state.SkipWithError("a program did not reach its main");
            return;
        }
        state.SetIterationTime(cost.cpuMs / 1000);
        ours += cost.cpuMs;
        base += emptyCost.cpuMs;
    }
    const double runs = double(state.iterations());
    state.counters["cpu_ms"] = ours / runs;
    state.counters["empty_qt_cpu_ms"] = base / runs;
    state.counters["ratio"] = base > 0 ? ours / base : 0;
    state.counters["objects"] = cost.objects;
    state.counters["empty_qt_objects"] = emptyCost.objects;
}

BENCHMARK_CAPTURE(BM_StartCpuBeforeMain, Dunmere, "Dunmere")->UseManualTime()->Iterations(20);
BENCHMARK_CAPTURE(BM_StartCpuBeforeMain, Lintrel, "Lintrel")->UseManualTime()->Iterations(20);

} // namespace

BENCHMARK_MAIN();
