#pragma once

#include "OcrEngine.h"

// IOcrEngine over libtesseract. Each call loads the language it is given (tens of
// milliseconds for English), so one object can serve pages in different languages.
class CTesseractOcr : public IOcrEngine
{
public:
    QStringList Languages() override;
    bool Recognize(const QImage &page,
                   const QString &language,
                   OcrResult *result,
                   QString *error) override;
};
