#include "TesseractOcr.h"

#include "LeptonicaStraightener.h"
#include "OcrLibrary.h"

#include <tesseract/baseapi.h>

#include <dlfcn.h>

#include <memory>

namespace {

// Tesseract writes its warnings ("Invalid resolution", "Empty page") to stderr unless told
// otherwise; the programs keep their own logs.
void Quieten(tesseract::TessBaseAPI &api)
{
    api.SetVariable("debug_file", "/dev/null");
}

// Tesseract's OpenMP workers spin while they wait, so on a busy machine several of them cost
// far more than they gain on one page: the calling thread reads its pages alone. (The runtime
// is the engine's; it is reached by name so that nothing here depends on which one it is.)
void OneThreadPerPage()
{
    using SetThreads = void (*)(int);
    static const auto set = reinterpret_cast<SetThreads>(dlsym(RTLD_DEFAULT, "omp_set_num_threads"));
    if (set)
        set(1);
}

// The resolution the page declares, else the fax width's horizontal resolution; tesseract
// scales its text-size guesses by it.
int PageDpi(const QImage &page)
{
    const int dpi = qRound(page.dotsPerMeterX() * 0.0254);
    return dpi >= 70 && dpi <= 2400 ? dpi : 204;
}

class COcrLibrary final : public IOcrLibrary
{
public:
    std::unique_ptr<IOcrEngine> CreateEngine() override
    {
        return std::make_unique<CTesseractOcr>();
    }
    QImage StraightenPage(const QImage &page) override { return LeptonicaStraighten(page); }
};

} // namespace

IOcrLibrary *OrvaneOcrLibrary()
{
    static COcrLibrary library;
    return &library;
}

QStringList CTesseractOcr::Languages()
{
    tesseract::TessBaseAPI api;
    Quieten(api);
    QStringList names;
    // The list comes from the data folder, which the engine knows only once a language loads.
    if (api.Init(nullptr, "eng") != 0) {
        return names;
    }
    std::vector<std::string> found;
    api.GetAvailableLanguagesAsVector(&found);
    for (const std::string &name : found) {
        if (name != "osd" && name != "equ") {
            names << QString::fromStdString(name);
        }
    }
    api.End();
    return names;
}

bool CTesseractOcr::Recognize(const QImage &page,
                              const QString &language,
                              OcrResult *result,
                              QString *error)
{
    *result = OcrResult();
    if (page.isNull() || page.width() <= 0 || page.height() <= 0) {
        *error = QStringLiteral("empty page");
        return false;
    }
    const QString lang = language.isEmpty() ? QStringLiteral("eng") : language;
    OneThreadPerPage();
    tesseract::TessBaseAPI api;
    Quieten(api);
    if (api.Init(nullptr, lang.toUtf8().constData()) != 0) {
        *error = QStringLiteral("no OCR data for language \"%1\"").arg(lang);
        return false;
    }
    const QImage grey = page.convertToFormat(QImage::Format_Grayscale8);
    api.SetImage(grey.constBits(),
                 grey.width(),
                 grey.height(),
                 1,
                 static_cast<int>(grey.bytesPerLine()));
    api.SetSourceResolution(PageDpi(page));
    const std::unique_ptr<char[]> text(api.GetUTF8Text());
    if (!text) {
        api.End();
        *error = QStringLiteral("recognition failed");
        return false;
    }
    result->text = QString::fromUtf8(text.get());
    result->confidence = qMax(0, api.MeanTextConf());
    api.End();
    return true;
}
