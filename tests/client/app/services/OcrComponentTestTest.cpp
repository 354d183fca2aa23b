/*
 * Checks the OCR self-test, which reads res/OCRTest.tif below the install folder and looks for a
 * known run of digits in the result. Two tests use the real Tesseract engine; the others pass a
 * factory for FakeEngine, so languages, text and failure are chosen per case. The outcome is seen
 * in the return value, in the message boxes and in the settings file of a separate data folder.
 * The argument of TestOcrComponent is the quiet flag: true keeps the question about a missing
 * engine away.
 */
#include "client/app/services/OcrComponentTest.h"
#include "common/IniFile.h"
#include "platform/ocr/OcrEngine.h"
#include "platform/ui/MessageBoxSpy.h"
#include "tests/support/GuiTest.h"
#include "tests/support/TempFolder.h"

#include <QDir>
#include <QFile>
#include <QFont>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

// A fax-width bilevel page with one line of large print.
QImage PrintedPage(const QString &line)
{
    // Fonts and text drawing need Qt's application object, so it has to exist before the painter
    // is used.
    TestApplication();
    QImage page(1728, 400, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(72);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QRect(100, 100, 1500, 200), Qt::AlignLeft | Qt::AlignVCenter, line);
    painter.end();
    // The threshold turns the grey edges of smoothed letters into plain black or white; another
    // dither would scatter dots around them.
    return page.convertToFormat(QImage::Format_Mono, Qt::MonoOnly | Qt::ThresholdDither);
}

// An engine with a fixed set of languages that reads a fixed text and remembers the language.
struct FakeEngine : IOcrEngine
{
    QStringList languages;
    QString text;
    bool fails = false;
    // Points to a variable of the test, because the engine itself belongs to the component and
    // cannot be asked afterwards. Null means nobody wants to know.
    QString *usedLanguage = nullptr;
    QStringList Languages() override { return languages; }
    // The text is filled in even when the call reports failure, so only the return value tells the
    // caller that the reading failed.
    bool Recognize(const QImage &, const QString &language, OcrResult *result, QString *) override
    {
        if (usedLanguage)
            *usedLanguage = language;
        result->text = text;
        return !fails;
    }
};

class OcrComponentTestTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestApplication();
        // Saving an image does not create missing folders, so WritePage depends on this one.
        QDir().mkpath(m_install.file(u"res"_qs));
    }

    bool WritePage(const QString &line)
    {
        return PrintedPage(line).save(m_install.file(u"res/OCRTest.tif"_qs), "TIFF");
    }

    // A new reader on each call, so the value comes from the file as it stands at that moment. A
    // missing key reads as empty.
    QString Ini(const char16_t *key)
    {
        CIniFile ini;
        ini.SetPathName(m_home.file(u"UserSetting.ini"_qs));
        return ini.GetString(u"OcrOptions", key);
    }

    // The test page lies with the programs, the settings in the data folder.
    TempFolder m_install;
    TempFolder m_home;
    CMessageBoxSpy m_boxes;
};

// Tesseract is slow in the sanitizer build: one page per case.
TEST_F(OcrComponentTestTest, TesseractReadsAPrintedTestPage)
{
    ASSERT_TRUE(WritePage(u"23456789"_qs));
    // With empty services the component brings its own engine.
    COcrComponentTest test(m_home.path(), m_install.path(), 1033, {});
    EXPECT_TRUE(test.TestOcrComponent(false));
    EXPECT_EQ(m_boxes.Count(), 0u);
    // The start-up's OCR defaults are written when missing.
    EXPECT_EQ(Ini(u"MakeDefParams"), u"1"_qs);
    EXPECT_EQ(Ini(u"AutoRotate"), u"1"_qs);
}

TEST_F(OcrComponentTestTest, TesseractReadsTheShippedTestPage)
{
    // The build's page, read where it lies; the settings go to the data folder.
    COcrComponentTest shipped(m_home.path(), BuildBinFolder(), 1033, {});
    EXPECT_TRUE(shipped.TestOcrComponent(true));
    EXPECT_EQ(m_boxes.Count(), 0u);
}

TEST_F(OcrComponentTestTest, LanguageFollowsTheInterfaceWhereInstalledElseEnglish)
{
    // What the page says does not matter here, since FakeEngine answers with a fixed text, but
    // without the file the test would fail before the result counts.
    ASSERT_TRUE(WritePage(u"x"_qs));
    const struct
    {
        int userLanguage;
        QStringList installed;
        QString used;
    } cases[] = {
        {1041, {u"eng"_qs, u"jpn"_qs}, u"jpn"_qs},
        {1042, {u"eng"_qs, u"kor"_qs}, u"kor"_qs},
        {2052, {u"eng"_qs, u"chi_sim"_qs}, u"chi_sim"_qs},
        {1028, {u"eng"_qs, u"chi_tra"_qs}, u"chi_tra"_qs},
        {1041, {u"eng"_qs}, u"eng"_qs},
        {1049, {u"eng"_qs, u"rus"_qs}, u"eng"_qs},
    };
    // The last two rows both fall back to eng: 1041 because jpn is not installed, 1049 although
    // rus is.
    for (const auto &c : cases) {
        // Declared before the services and the component, so it outlives the engine that writes to
        // it.
        QString used;
        COcrComponentTest::Services services;
        services.engine = [&] {
            auto engine = std::make_unique<FakeEngine>();
            engine->languages = c.installed;
            // Other characters around the digits do no harm: 23456789 is found between the 1 and
            // the 0.
            engine->text = u"1 23456789 0"_qs;
            engine->usedLanguage = &used;
            return engine;
        };
        COcrComponentTest test(m_home.path(), m_install.path(), c.userLanguage, services);
        EXPECT_TRUE(test.TestOcrComponent(true)) << c.userLanguage;
        EXPECT_EQ(used, c.used) << c.userLanguage;
    }
}

TEST_F(OcrComponentTestTest, FailuresAreToldWithTheirFixedTexts)
{
    const struct
    {
        bool page;
        bool fails;
        QString text;
    } cases[] = {
        {true, false, u"Microsoft Office Documnet Imaging failed"_qs},
        {true, true, u"Microsoft Office Documnet Imaging error"_qs},
        {false, false, u"Microsoft Office Documnet Imaging error"_qs},
    };
    for (const auto &c : cases) {
        CMessageBoxSpy boxes;
        // The cases share one install folder, so without this the third case would find the page
        // of the second.
        QFile::remove(m_install.file(u"res/OCRTest.tif"_qs));
        if (c.page) {
            ASSERT_TRUE(WritePage(u"x"_qs));
        }
        COcrComponentTest::Services services;
        services.engine = [&] {
            auto engine = std::make_unique<FakeEngine>();
            engine->languages = {u"eng"_qs};
            // The blank before the 9 breaks the run 23456789, so a successful reading still counts
            // as failed. A reading error or a missing page gives the other text.
            engine->text = u"2345678 9"_qs;
            engine->fails = c.fails;
            return engine;
        };
        EXPECT_FALSE(COcrComponentTest(m_home.path(), m_install.path(), 1033, services)
                         .TestOcrComponent(false));
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(boxes.Calls()[0].text, c.text);
        EXPECT_EQ(boxes.Calls()[0].caption, u"error"_qs);
        EXPECT_EQ(boxes.Calls()[0].flags & MB_ICONERROR, MB_ICONERROR);
    }
}

TEST_F(OcrComponentTestTest, NoEngineAsksUnlessQuietOrToldNotTo)
{
    int asked = 0;
    bool tick = false;
    COcrComponentTest::Services services;
    services.engine = [] {
        // An engine without languages is treated as not found, so the dialog is asked rather than
        // an error box shown.
        auto engine = std::make_unique<FakeEngine>();
        return engine; // no language data at all
    };
    // asked and tick are captured by reference, so changing tick between the calls changes the
    // next answer of the same component.
    services.notFoundDialog = [&](bool *dontAsk) {
        ++asked;
        *dontAsk = tick;
    };
    COcrComponentTest test(m_home.path(), m_install.path(), 1033, services);
    EXPECT_FALSE(test.TestOcrComponent(true));
    EXPECT_EQ(asked, 0);
    EXPECT_FALSE(test.TestOcrComponent(false));
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(Ini(u"ComNotFoundDontAsk").isEmpty());
    tick = true;
    EXPECT_FALSE(test.TestOcrComponent(false));
    EXPECT_EQ(Ini(u"ComNotFoundDontAsk"), u"1"_qs);
    EXPECT_FALSE(test.TestOcrComponent(false));
    // The third call stored the tick, so the fourth one stays silent and the count remains 2.
    EXPECT_EQ(asked, 2);

    // A null engine takes the same way as one without languages. This new component finds the
    // stored 1 in the shared data folder, so it does not ask either, whatever tick says.
    services.engine = [] { return std::unique_ptr<IOcrEngine>(); };
    tick = false;
    EXPECT_FALSE(
        COcrComponentTest(m_home.path(), m_install.path(), 1033, services).TestOcrComponent(false));
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(m_boxes.Count(), 0u);
}

} // namespace
