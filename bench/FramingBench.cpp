// Taking one long message from the socket's queue as it arrives in 2 KB chunks, the reader
// looking after every chunk (as a notice per arrival makes it do). The work should grow with
// the message, not with its square.
#include "client/session/NetSocket.h"

#include <benchmark/benchmark.h>

namespace {

class FeedSocket : public CNetSocket
{
public:
    void feed(const QByteArray &chunk) { DeliverChunk(chunk); }
};

void BM_LongMessageChunkByChunk(benchmark::State &state)
{
    const qsizetype bytes = state.range(0);
    const QByteArray chunk(2048, 'a'); // no zero byte: no terminator until the end
    const QByteArray end(2, '\0');
    for (auto _ : state) {
        FeedSocket s;
        QString text;
        for (qsizetype sent = 0; sent < bytes; sent += chunk.size()) {
            s.feed(chunk);
            benchmark::DoNotOptimize(s.ReadString(text));
        }
        s.feed(end);
        if (!s.ReadString(text))
            state.SkipWithError("message not taken");
    }
    state.SetBytesProcessed(state.iterations() * bytes);
}

} // namespace

BENCHMARK(BM_LongMessageChunkByChunk)
    ->Arg(1 << 20)
    ->Arg(8 << 20)
    ->Arg(60 << 20)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
