/*
 * Runs the OCR engine on pages painted in memory, so no sample scans are needed. The cases cover
 * readable print, a blank page and input that the engine must refuse. They need the "eng" language
 * data and, for the printed text, a usable font on the machine.
 */
#include "platform/ocr/OcrEngine.h"

#include "tests/support/GuiTest.h"

#include <QFont>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

// A fax-width page with one line of large print, as a scanner or the fax line delivers it.
QImage PrintedPage(const QString &line, QImage::Format format = QImage::Format_Mono)
{
    // Qt needs its application object before fonts can be used, so this comes first.
    TestApplication();
    QImage page(1728, 400, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    QFont font(QStringLiteral("DejaVu Sans"));
    // A size in pixels keeps the print equally large whatever resolution the screen or page
    // reports.
    font.setPixelSize(72);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QRect(100, 100, 1500, 200), Qt::AlignLeft | Qt::AlignVCenter, line);
    painter.end();
    page.setDotsPerMeterX(8031); // 204 dpi
    page.setDotsPerMeterY(7717); // 196 dpi
    // Thresholding makes each smoothed edge pixel plain black or white; a diffusing dither would
    // scatter dots around the letters. The flags matter only for the bilevel format.
    return page.convertToFormat(format, Qt::MonoOnly | Qt::ThresholdDither);
}

TEST(TesseractOcrTest, EnglishIsInstalled)
{
    EXPECT_TRUE(CreateOcrEngine()->Languages().contains(QStringLiteral("eng")));
}

TEST(TesseractOcrTest, ReadsPrintedDigitsAndWordsFromBilevelAndGreyPages)
{
    const auto engine = CreateOcrEngine();
    for (const QImage::Format format : {QImage::Format_Mono, QImage::Format_Grayscale8}) {
        OcrResult result;
        QString error;
        ASSERT_TRUE(engine->Recognize(PrintedPage(QStringLiteral("23456789 Invoice"), format),
                                      QStringLiteral("eng"),
                                      &result,
                                      &error))
            << error.toStdString();
        EXPECT_TRUE(result.text.contains(QStringLiteral("23456789"))) << result.text.toStdString();
        EXPECT_TRUE(result.text.contains(QStringLiteral("Invoice"))) << result.text.toStdString();
        EXPECT_GT(result.confidence, 50);
    }
}

TEST(TesseractOcrTest, RefusesEmptyPagesAndMissingLanguages)
{
    const auto engine = CreateOcrEngine();
    OcrResult result;
    QString error;
    EXPECT_FALSE(engine->Recognize(QImage(), QStringLiteral("eng"), &result, &error));
    EXPECT_FALSE(error.isEmpty());

    // Emptied so that the language name found below can only come from the second call.
    error.clear();
    EXPECT_FALSE(engine->Recognize(PrintedPage(QStringLiteral("1")),
                                   QStringLiteral("xx_none"),
                                   &result,
                                   &error));
    EXPECT_TRUE(error.contains(QStringLiteral("xx_none")));
    EXPECT_TRUE(result.text.isEmpty());
}

TEST(TesseractOcrTest, BlankPageReadsAsNoText)
{
    TestApplication();
    QImage blank(1728, 300, QImage::Format_Mono);
    // In a mono image without a colour table of its own, index 1 is white.
    blank.fill(1);
    OcrResult result;
    QString error;
    // A page without print is a success with empty text, unlike the null image refused above.
    ASSERT_TRUE(CreateOcrEngine()->Recognize(blank, QStringLiteral("eng"), &result, &error));
    EXPECT_TRUE(result.text.trimmed().isEmpty());
}

} // namespace
