// The markup renderer over hostile texts with Qt's fonts: nested tables and a long text of long
// words wrapped to a width, measured and drawn. Each stays within its limits, whatever the size
// of the input.
#include "viewer/controls/MarkupRenderer.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

static QString NestedTables(int depth)
{
    QString text;
    for (int i = 0; i < depth; ++i)
        text += QStringLiteral("<table border=1><tr><td>");
    text += QStringLiteral("core");
    for (int i = 0; i < depth; ++i)
        text += QStringLiteral("</td></tr></table>");
    return text;
}

static QString LongWords(int bytes)
{
    QString text;
    while (text.size() < bytes)
        text += QString(40, u'w') + u' ';
    return text;
}

static void Render(benchmark::State &state, const QString &text, int maxWidth)
{
    for (auto _ : state) {
        CMarkupRenderer renderer;
        renderer.SetMaxWidth(maxWidth);
        const QSize size = renderer.PrepareOutput(text);
        QImage image(qBound(1, size.width(), 2000),
                     qBound(1, size.height(), 2000),
                     QImage::Format_RGB32);
        QPainter painter(&image);
        renderer.DrawPreparedOutput(painter, QRect(QPoint(0, 0), size));
    }
}

static void BM_NestedTables(benchmark::State &state)
{
    Render(state, NestedTables(int(state.range(0))), 0);
}
BENCHMARK(BM_NestedTables)->Arg(8)->Arg(800)->Arg(2000)->Unit(benchmark::kMillisecond);

static void BM_LongWords(benchmark::State &state)
{
    Render(state, LongWords(int(state.range(0))), 300);
}
BENCHMARK(BM_LongWords)->Arg(4096)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
