// Opening a received fax in the client's fax pane: a 20-page G4 fax (fine, letter-like pages)
// read, decrypted, decoded page by page, and its first page drawn at the width of a 900-pixel
// pane, as the pane shows it. Run from a release build:
//   bench_faxdoc --benchmark_repetitions=9 --benchmark_report_aggregates_only=true
#include "client/app/doc/FaxDoc.h"
#include "client/app/doc/FaxViewGeometry.h"
#include "common/FileCipher.h"
#include "platform/image/TiffCodec.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// A fine fax page: a heading bar and 60 lines of dark "words".
QImage LetterPage(int number)
{
    QImage page(1728, 2200, QImage::Format_Mono);
    page.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    page.fill(0);
    QPainter painter(&page);
    painter.fillRect(100, 80, 1528, 90, Qt::color1);
    for (int line = 0; line < 60; ++line) {
        const int y = 260 + line * 32;
        for (int x = 120 + number; x < 1600; x += 70 + (line * 13 + x) % 50)
            painter.fillRect(x, y, 40 + (x + line) % 30, 14, Qt::color1);
    }
    painter.end();
    return page;
}

void BM_OpenTwentyPageFaxAndShowFirstPage(benchmark::State &state)
{
    QTemporaryDir folder;
    const QString prog = folder.path() + u'/';
    const QString path = prog + QStringLiteral("FaxFiles/u/Recv/x.fax");
    QDir().mkpath(prog + QStringLiteral("FaxFiles/u/Recv"));
    std::vector<TiffPage> pages;
    for (int i = 0; i < 20; ++i)
        pages.push_back({LetterPage(i), 204, 196, 4});
    QByteArray bytes;
    QString error;
    if (!TiffEncode(pages, bytes, error)) {
        state.SkipWithError("encode");
        return;
    }
    const QString key = GetFileCipherKey(QStringLiteral("u"));
    CFileCipher cipher;
    DWORD length = DWORD(bytes.size());
    cipher.Encrypt(reinterpret_cast<unsigned char *>(bytes.data()), &length, key);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    file.close();

    const QSize pane(900, 600);
    QImage screen(pane, QImage::Format_RGB32);
    for (auto _ : state) {
        CFaxDoc doc(prog, [key](const QString &) { return key; });
        if (!doc.OnOpenDocument(path) || doc.GetPageCount() != 20) {
            state.SkipWithError("open");
            return;
        }
        if (state.range(0) == 0)
            continue;
        const float zoom = FaxViewGeometry::InitialZoom(pane.width(), 16);
        const QSize scaled = FaxViewGeometry::ScrollSize(doc.GetCurrentPage(), zoom);
        QPainter painter(&screen);
        painter.fillRect(screen.rect(), QColor(0x9C, 0x9C, 0x9C));
        const QRect clip = screen.rect();
        doc.GetCurrentPage()->Draw(&painter,
                                   FaxViewGeometry::ImageRect(pane, scaled, {0, 0}, false),
                                   &clip,
                                   true);
        painter.end();
        benchmark::DoNotOptimize(screen.constBits());
    }
    state.counters["file_kB"] = double(bytes.size()) / 1024.0;
}
// Argument 1 draws the first page as the pane shows it; 0 only opens the fax.
BENCHMARK(BM_OpenTwentyPageFaxAndShowFirstPage)
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
