// The markup renderer over arbitrary text: preprocessing, tags, attributes, style sheet values,
// tables and layout, measured and then drawn into a small image. The first byte chooses the
// maximum width (wrapping) and whether line breaks are converted; the rest is UTF-8 markup.
#include "viewer/controls/MarkupRenderer.h"
#include "viewer/controls/StyleRecord.h"
#include "viewer/controls/TextMeasurer.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdint>
#include <cstdlib>

namespace {

// Fixed metrics keep the run fast and independent of the machine's fonts.
class FixedMeasurer : public ITextMeasurer
{
public:
    int TextWidth(const QString &text, const StyleRecord &) override
    {
        return 7 * int(text.size());
    }
    int Height(const StyleRecord &style) override { return std::clamp(style.m_fontSize, 1, 200); }
    int Descent(const StyleRecord &style) override { return Height(style) / 4; }
    int XHeight(const StyleRecord &style) override { return Height(style) / 2; }
    QFont Font(const StyleRecord &) override { return QFont(); }
};

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

} // namespace

extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Wrapping measures prefixes of a run again and again; long inputs only slow the search.
    if (size == 0 || size > 4096)
        return 0;
    static QGuiApplication *app = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static int argc = 1;
        static char name[] = "fuzz_markup";
        static char *argv[] = {name, nullptr};
        return new QGuiApplication(argc, argv);
    }();
    (void) app;

    FixedMeasurer measurer;
    CMarkupRenderer renderer(&measurer);
    renderer.SetMaxWidth((data[0] & 0x7F) * 4);
    renderer.SetLineBreakTags(data[0] & 0x80);
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data + 1),
                                           qsizetype(size - 1));
    const QSize prepared = renderer.PrepareOutput(text);
    Check(prepared.width() >= 0 && prepared.height() >= 0);
    Check(prepared.isEmpty() == renderer.PreparedText().isEmpty() || prepared == QSize(0, 0));

    QImage image(std::clamp(prepared.width(), 1, 256),
                 std::clamp(prepared.height(), 1, 256),
                 QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    renderer.DrawPreparedOutput(painter, QRect(0, 0, prepared.width(), prepared.height()));
    return 0;
}
