// Taking one long message from the socket's queue as it arrives in 2 KB chunks, the reader
// looking after every chunk (as a notice per arrival makes it do); and a backlog of many small
// messages taken one by one (a flood the reader fell behind). The work should grow with what
// arrived, not with its square.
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

void BM_BacklogOfSmallMessages(benchmark::State &state)
{
    const qsizetype bytes = state.range(0);
    const QString message = QStringLiteral("<NOISE>one of the flood</NOISE>");
    QByteArray framed(reinterpret_cast<const char *>(message.utf16()), message.size() * 2);
    framed.append(2, '\0');
    QByteArray all;
    while (all.size() < bytes)
        all += framed;
    for (auto _ : state) {
        state.PauseTiming();
        FeedSocket s;
        for (qsizetype at = 0; at < all.size(); at += 2048)
            s.feed(all.mid(at, 2048));
        state.ResumeTiming();
        QString text;
        while (s.ReadString(text)) {
        }
    }
    state.SetBytesProcessed(state.iterations() * all.size());
}

} // namespace

BENCHMARK(BM_BacklogOfSmallMessages)->Arg(1 << 20)->Arg(8 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LongMessageChunkByChunk)
    ->Arg(1 << 20)
    ->Arg(8 << 20)
    ->Arg(60 << 20)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
