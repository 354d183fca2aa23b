#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

#include <memory>

// What the engine read on one page.
struct OcrResult
{
    QString text;       // UTF-8 lines joined by "\n" as the engine returns them
    int confidence = 0; // mean word confidence, 0-100; lets a caller pick the best of several turns
};

// The OCR engine behind the system's OCR calls: one page picture in, its text out. An engine
// object serves one caller at a time; a thread that reads pages makes its own.
class IOcrEngine
{
public:
    virtual ~IOcrEngine() = default;

    // The recognition languages installed, in the engine's names ("eng", "jpn", "chi_sim");
    // empty when the engine has no data at all.
    virtual QStringList Languages() = 0;
    // Reads the text of a page in the given language ("eng", or "jpn+eng" for several). False,
    // with the reason in *error, when the picture is empty or the engine cannot load the
    // language's data.
    virtual bool Recognize(const QImage &page,
                           const QString &language,
                           OcrResult *result,
                           QString *error)
        = 0;
};

// Tesseract with the language data installed on this machine; null when the OCR library
// (libOrvaneOcr, loaded at the first call) or one it needs is missing, which callers report
// as an engine that is not installed.
std::unique_ptr<IOcrEngine> CreateOcrEngine();
