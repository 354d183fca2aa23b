/*
 * Tries out the OCR engine on a known page image and looks for an expected text in the result. The
 * language follows from the user's OCR language code, with English as the fallback when its data
 * is not installed. Without English either, the test ends before the image is loaded. Later
 * failures, in loading, recognising or finding the text, are told in a message box.
 */
#include "OcrComponentTest.h"

#include "client/app/DunmereApp.h"
#include "client/app/export/OcrRecognition.h"
#include "common/IniFile.h"
#include "platform/ocr/OcrEngine.h"
#include "platform/ui/MessageBox.h"

#include <QImage>

COcrComponentTest::COcrComponentTest(const QString &programFolder,
                                     const QString &installFolder,
                                     int userLanguage,
                                     const Services &services)
    : m_programFolder(programFolder)
    , m_installFolder(installFolder)
    , m_nOcrLanguage(CDunmereApp::OcrLanguageCode(userLanguage))
    , m_services(services)
{}

// A code without a case of its own gives "eng", so 18 yields "kor" and 0 yields "eng".
QString COcrComponentTest::EngineLanguage(int ocrLanguageCode)
{
    switch (ocrLanguageCode) {
    case 17:
        return QStringLiteral("jpn");
    case 18:
        return QStringLiteral("kor");
    case 2052:
        return QStringLiteral("chi_sim");
    case 1028:
        return QStringLiteral("chi_tra");
    default:
        return QStringLiteral("eng");
    }
}

bool COcrComponentTest::TestOcrComponent(bool quiet)
{
    CIniFile ini;
    ini.SetPathName(m_programFolder + QStringLiteral("UserSetting.ini"));
    OcrOptions::MakeDefaults(ini.GetPathName());

    std::unique_ptr<IOcrEngine> engine = m_services.engine ? m_services.engine()
                                                           : CreateOcrEngine();
    QString language = EngineLanguage(m_nOcrLanguage);
    // A null engine gives an empty list, so the second check below returns before the engine is
    // used.
    const QStringList installed = engine ? engine->Languages() : QStringList();
    if (!installed.contains(language))
        language = QStringLiteral("eng");
    if (!installed.contains(language)) {
        // The dialog needs a caller that is not quiet, no stored refusal and a dialog service. The
        // user's choice is written to the settings file, so later tests skip the dialog.
        if (!quiet && !ini.GetBool(u"OcrOptions", u"ComNotFoundDontAsk", FALSE)
            && m_services.notFoundDialog) {
            bool dontAsk = false;
            m_services.notFoundDialog(&dontAsk);
            if (dontAsk)
                ini.WriteInt(u"OcrOptions", u"ComNotFoundDontAsk", 1);
        }
        return false;
    }

    const QImage page(m_installFolder + QString::fromLatin1(TestPage));
    OcrResult result;
    QString error;
    // The image is tested first, so a page that did not load never reaches the engine and is
    // reported like a recognition error.
    if (page.isNull() || !engine->Recognize(page, language, &result, &error)) {
        MessageBox(0,
                   QStringLiteral("Microsoft Office Documnet Imaging error"),
                   QStringLiteral("error"),
                   MB_OK | MB_ICONERROR);
        return false;
    }
    // The expected text may stand anywhere in the result; other recognised text around it does no
    // harm.
    if (result.text.contains(QString::fromLatin1(TestText)))
        return true;
    MessageBox(0,
               QStringLiteral("Microsoft Office Documnet Imaging failed"),
               QStringLiteral("error"),
               MB_OK | MB_ICONERROR);
    return false;
}
