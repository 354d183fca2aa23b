// Fax-page work of the image layer: turning a scanned or printed A4 colour page into a fax
// page, and decoding a received fax. Run from a release build (the test build's sanitizers
// distort the figures).
#include "platform/image/xImage.h"

#include <QPainter>

#include <benchmark/benchmark.h>

#include <cstdlib>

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

// A 20-page fine fax (1728 x 2292, G4), every page decoded.
void BM_Decode20PageG4Fax(benchmark::State &state)
{
    CxImage source;
    source.CreateFromHANDLE(a4ColourPage());
    source.Resample(1728, 2292, 0);
    source.Threshold(128);
    source.SetXDPI(204);
    source.SetYDPI(196);
    std::vector<CxImage> pages(20, source);
    std::vector<CxImage *> list;
    for (CxImage &page : pages)
        list.push_back(&page);
    BYTE *buffer = nullptr;
    int32_t size = 0;
    CxImage writer;
    if (!writer.Encode(buffer, size, list.data(), 20, CXIMAGE_FORMAT_TIF)) {
        state.SkipWithError("encoding failed");
        return;
    }
    for (auto _ : state) {
        for (int i = 0; i < 20; ++i) {
            CxImage page;
            page.SetFrame(i);
            page.Decode(buffer, static_cast<DWORD>(size), CXIMAGE_FORMAT_TIF);
            benchmark::DoNotOptimize(page.GetImage().constBits());
        }
    }
    state.counters["file_bytes"] = size;
    std::free(buffer);
}
BENCHMARK(BM_Decode20PageG4Fax)->Unit(benchmark::kMillisecond);

} // namespace
