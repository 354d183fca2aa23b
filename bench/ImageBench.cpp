// Fax-page work of the image layer: turning a scanned or printed A4 colour page into a fax
// page, and decoding a received fax beside libtiff's tiffcp decoding the same file. Run from a
// release build (the test build's sanitizers distort the figures):
//   bench_image --benchmark_repetitions=9 --benchmark_report_aggregates_only=true
#include "platform/image/xImage.h"

#include <QFile>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// An A4 page at 300 dpi (2480 x 3508): coloured headings, a photo-like gradient and lines of
// "text" (short dark bars), as a printed letter looks.
QImage a4ColourPage()
{
    QImage page(2480, 3508, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    QLinearGradient gradient(200, 300, 1200, 1100);
    gradient.setColorAt(0, QColor(30, 90, 200));
    gradient.setColorAt(1, QColor(250, 200, 40));
    painter.fillRect(200, 300, 1000, 800, gradient);
    painter.fillRect(1400, 300, 880, 120, QColor(180, 20, 20));
    for (int line = 0; line < 60; ++line) {
        const int y = 1300 + line * 36;
        for (int x = 200; x < 2280; x += 70 + (line * 13 + x) % 50)
            painter.fillRect(x, y, 40 + (x + line) % 30, 22, QColor(20, 20, 20));
    }
    painter.end();
    return page;
}

QByteArray encoded(CxImage &image, DWORD format)
{
    BYTE *buffer = nullptr;
    int32_t size = 0;
    if (!image.Encode(buffer, size, format))
        return {};
    QByteArray bytes(reinterpret_cast<const char *>(buffer), size);
    std::free(buffer);
    return bytes;
}

// PNG of the A4 page -> 1728 x 2292 (A4 at 204 x 196 dpi), bilevel, CCITT G4 TIFF in memory.
void BM_A4ColourToG4FaxPage(benchmark::State &state)
{
    CxImage source;
    source.CreateFromHANDLE(a4ColourPage());
    const QByteArray png = encoded(source, CXIMAGE_FORMAT_PNG);
    int64_t tiffBytes = 0;
    for (auto _ : state) {
        CxImage page;
        page.Decode(reinterpret_cast<const BYTE *>(png.constData()),
                    static_cast<DWORD>(png.size()),
                    CXIMAGE_FORMAT_PNG);
        page.Resample(1728, 2292, 0);
        page.Threshold(128);
        page.SetXDPI(204);
        page.SetYDPI(196);
        page.SetCodecOption(TIFF_COMPRESSION_CCITTFAX4);
        const QByteArray tiff = encoded(page, CXIMAGE_FORMAT_TIF);
        tiffBytes = tiff.size();
        benchmark::DoNotOptimize(tiff.constData());
    }
    state.counters["tiff_bytes"] = static_cast<double>(tiffBytes);
}
BENCHMARK(BM_A4ColourToG4FaxPage)->Unit(benchmark::kMillisecond);

// A 20-page fine fax (1728 x 2292, G4) in a file, as the viewer and the client read it.
struct TwentyPageFax
{
    TwentyPageFax()
    {
        CxImage source;
        source.CreateFromHANDLE(a4ColourPage());
        source.Resample(1728, 2292, 0);
        source.Threshold(128);
        source.SetXDPI(204);
        source.SetYDPI(196);
        source.SetCodecOption(TIFF_COMPRESSION_CCITTFAX4);
        std::vector<CxImage> pages(20, source);
        std::vector<CxImage *> list;
        for (CxImage &page : pages)
            list.push_back(&page);
        BYTE *buffer = nullptr;
        int32_t size = 0;
        CxImage writer;
        if (!folder.isValid() || !writer.Encode(buffer, size, list.data(), 20, CXIMAGE_FORMAT_TIF))
            return;
        QFile file(Path());
        ok = file.open(QIODevice::WriteOnly)
             && file.write(reinterpret_cast<const char *>(buffer), size) == size;
        bytes = size;
        std::free(buffer);
    }
    QString Path() const { return folder.filePath(QStringLiteral("fax.tif")); }
    QTemporaryDir folder;
    int64_t bytes = 0;
    bool ok = false;
};

TwentyPageFax &Fax()
{
    static TwentyPageFax fax;
    return fax;
}

// Read once, every page decoded.
void BM_Decode20PageG4Fax(benchmark::State &state)
{
    TwentyPageFax &fax = Fax();
    if (!fax.ok) {
        state.SkipWithError("encoding failed");
        return;
    }
    for (auto _ : state) {
        QFile file(fax.Path());
        if (!file.open(QIODevice::ReadOnly)) {
            state.SkipWithError("read failed");
            return;
        }
        const QByteArray bytes = file.readAll();
        for (int i = 0; i < 20; ++i) {
            CxImage page;
            page.SetFrame(i);
            if (!page.Decode(reinterpret_cast<const BYTE *>(bytes.constData()),
                             static_cast<DWORD>(bytes.size()),
                             CXIMAGE_FORMAT_TIF)) {
                state.SkipWithError("decode failed");
                return;
            }
            benchmark::DoNotOptimize(page.GetImage().constBits());
        }
    }
    state.counters["file_bytes"] = double(fax.bytes);
}
BENCHMARK(BM_Decode20PageG4Fax)->Unit(benchmark::kMillisecond)->UseRealTime();

// The peer: libtiff's tiffcp decoding the same file into an uncompressed one.
void BM_TiffcpDecode20PageG4Fax(benchmark::State &state)
{
    TwentyPageFax &fax = Fax();
    const QByteArray in = QFile::encodeName(fax.Path());
    const QByteArray out = QFile::encodeName(fax.folder.filePath(QStringLiteral("plain.tif")));
    char *argv[] = {const_cast<char *>("tiffcp"),
                    const_cast<char *>("-c"),
                    const_cast<char *>("none"),
                    const_cast<char *>(in.constData()),
                    const_cast<char *>(out.constData()),
                    nullptr};
    for (auto _ : state) {
        QFile::remove(QFile::decodeName(out));
        pid_t pid = 0;
        int status = 0;
        if (!fax.ok || posix_spawnp(&pid, "tiffcp", nullptr, nullptr, argv, environ) != 0
            || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("tiffcp failed (libtiff-tools)");
            return;
        }
    }
}
BENCHMARK(BM_TiffcpDecode20PageG4Fax)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
