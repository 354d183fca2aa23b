#pragma once

#include <QString>

#include <functional>
#include <memory>

class IOcrEngine;

// The check the OCR dialogs make before they read faxes: the engine reads the install folder's
// test page "res/OCRTest.tif", which shows "23456789", in the language of the user interface
// (English where that language's data is not installed). An engine without data counts as no
// engine: the user is offered the not-found dialog, whose "don't ask again" is remembered in
// OcrOptions/ComNotFoundDontAsk of the program folder's "UserSetting.ini".
class COcrComponentTest
{
public:
    static constexpr char TestPage[] = "res/OCRTest.tif";
    static constexpr char TestText[] = "23456789";

    struct Services
    {
        // The engine (CreateOcrEngine when empty); null when there is none.
        std::function<std::unique_ptr<IOcrEngine>()> engine;
        // The OCR-not-found dialog, modal; sets *dontAsk when the user ticked its box. When
        // empty the question is not asked.
        std::function<void(bool *dontAsk)> notFoundDialog;
    };

    COcrComponentTest(const QString &programFolder,
                      const QString &installFolder,
                      int userLanguage,
                      const Services &services);

    // TRUE when the engine read the test page. quiet: no not-found dialog.
    bool TestOcrComponent(bool quiet);

    // The engine's language for an OCR language code (9, 17, 18, 2052, 1028).
    static QString EngineLanguage(int ocrLanguageCode);

private:
    QString m_programFolder;
    QString m_installFolder;
    int m_nOcrLanguage;
    Services m_services;
};
