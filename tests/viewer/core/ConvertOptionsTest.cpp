/*
 * Tests how the convert, rotate and scan option sets read their values from an ini file, and how
 * the convert set writes its own back. Brightness and contrast travel as pairs: one value out of
 * range makes Load give the defaults for both, and keeps Save from storing the pair. The convert
 * and scan sets use separate sections, with their own ranges and defaults.
 */
#include "viewer/core/ConvertOptions.h"
#include "viewer/core/RotateOptions.h"
#include "viewer/core/ScanOptions.h"

#include "common/IniFile.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

namespace {

class OptionsTest : public ::testing::Test
{
protected:
    // gtest builds a new fixture for each test, so values written by one test do not reach the
    // next.
    void SetUp() override { m_ini.SetPathName(m_folder.file("UserSetting.ini")); }

    TempFolder m_folder;
    CIniFile m_ini;
};

TEST_F(OptionsTest, FreshFileGivesTheDefaultsOfEachSet)
{
    // Nothing has been written yet, so the values checked here are the ones Load falls back on.
    CConvertOptions convert;
    convert.Load(m_ini);
    EXPECT_EQ(convert.m_nPrintSrcColor, 0);
    EXPECT_EQ(convert.m_nBWMethod, CConvertOptions::BW_THRESHOLD);
    EXPECT_EQ(convert.m_dither.m_nBrightness, 10);
    EXPECT_EQ(convert.m_dither.m_nContrast, 2);
    EXPECT_EQ(convert.m_threshold.m_nBrightness, 10);
    EXPECT_EQ(convert.m_threshold.m_nContrast, 10);
    EXPECT_FALSE(convert.m_bNoPrompt);

    CRotateOptions rotate;
    rotate.Load(m_ini);
    EXPECT_TRUE(rotate.m_bRotate);
    EXPECT_FALSE(rotate.m_bNoPrompt);

    CScanOptions scan;
    scan.Load(m_ini);
    EXPECT_EQ(scan.m_scan.m_nBrightness, 0);
    EXPECT_EQ(scan.m_scan.m_nContrast, 0);
    EXPECT_EQ(scan.m_dither.m_nBrightness, -30);
    EXPECT_EQ(scan.m_dither.m_nContrast, 60);
    EXPECT_EQ(scan.m_threshold.m_nBrightness, -30);
    EXPECT_EQ(scan.m_threshold.m_nContrast, 60);
    EXPECT_EQ(scan.m_nBWMethod, CScanOptions::BW_THRESHOLD);
}

// One value out of its range resets its whole pair, and only that pair.
TEST_F(OptionsTest, ABrokenPairTakesBothDefaults)
{
    struct Case
    {
        const char16_t *key;
        int value;
        int ditherB, ditherC, thresholdB, thresholdC;
    };
    // In the first row threshold brightness 0 is refused, so 0 and 50 load as 10 and 10 while
    // dither keeps -5 and 7. The last row pins the lower end of dither brightness: -255 is taken,
    // -256 is not.
    const Case cases[] = {
        {u"ThresholdBrightness", 0, -5, 7, 10, 10},
        {u"ThresholdContrast", 101, -5, 7, 10, 10},
        {u"DitherBrightness", -256, 10, 2, 40, 50},
        {u"DitherContrast", 100, -5, 100, 40, 50},
        {u"DitherBrightness", -255, -255, 7, 40, 50},
    };
    for (const Case &c : cases) {
        // Writing all four keys again removes the bad value the previous case left; the case then
        // overwrites one of them.
        m_ini.WriteInt(u"ImageConvertOptions", u"DitherBrightness", -5);
        m_ini.WriteInt(u"ImageConvertOptions", u"DitherContrast", 7);
        m_ini.WriteInt(u"ImageConvertOptions", u"ThresholdBrightness", 40);
        m_ini.WriteInt(u"ImageConvertOptions", u"ThresholdContrast", 50);
        m_ini.WriteInt(u"ImageConvertOptions", QStringView(c.key), c.value);
        CConvertOptions options;
        options.Load(m_ini);
        SCOPED_TRACE(QStringView(c.key).toString().toStdString());
        EXPECT_EQ(options.m_dither.m_nBrightness, c.ditherB);
        EXPECT_EQ(options.m_dither.m_nContrast, c.ditherC);
        EXPECT_EQ(options.m_threshold.m_nBrightness, c.thresholdB);
        EXPECT_EQ(options.m_threshold.m_nContrast, c.thresholdC);
    }
}

TEST_F(OptionsTest, ScanPairsTakeTheWiderRanges)
{
    // The convert set refuses dither brightness from -256 down, while this set takes -2550 as it
    // stands.
    m_ini.WriteInt(u"ScanOptions", u"DitherBrightness", -2550);
    m_ini.WriteInt(u"ScanOptions", u"DitherContrast", 1000);
    m_ini.WriteInt(u"ScanOptions", u"ThresholdBrightness", 2551);
    m_ini.WriteInt(u"ScanOptions", u"ThresholdContrast", 0);
    m_ini.WriteInt(u"ScanOptions", u"ScanBrightness", -1000);
    m_ini.WriteInt(u"ScanOptions", u"ScanContrast", 1001);
    CScanOptions scan;
    scan.Load(m_ini);
    EXPECT_EQ(scan.m_dither.m_nBrightness, -2550);
    EXPECT_EQ(scan.m_dither.m_nContrast, 1000);
    EXPECT_EQ(scan.m_threshold.m_nBrightness, -30);
    EXPECT_EQ(scan.m_threshold.m_nContrast, 60);
    EXPECT_EQ(scan.m_scan.m_nBrightness, 0);
    EXPECT_EQ(scan.m_scan.m_nContrast, 0);
}

TEST_F(OptionsTest, SaveRoundTripsAndNeverStoresAPairOutOfRange)
{
    CConvertOptions options;
    // The values meant to survive all differ from their defaults, so a Save that wrote nothing
    // would show.
    options.m_nPrintSrcColor = 1;
    options.m_nBWMethod = CConvertOptions::BW_DITHER;
    options.m_dither = {-200, -50};
    options.m_threshold = {0, 10}; // out of range: the file keeps what it had
    options.m_bNoPrompt = TRUE;
    // Written before Save, so that storing the refused pair would turn 33 into 0.
    m_ini.WriteInt(u"ImageConvertOptions", u"ThresholdBrightness", 33);
    options.Save(m_ini);

    CConvertOptions read;
    read.Load(m_ini);
    EXPECT_EQ(read.m_nPrintSrcColor, 1);
    EXPECT_EQ(read.m_nBWMethod, CConvertOptions::BW_DITHER);
    EXPECT_EQ(read.m_dither.m_nBrightness, -200);
    EXPECT_EQ(read.m_dither.m_nContrast, -50);
    // Looks at the stored text itself, past the range check that Load applies.
    EXPECT_EQ(m_ini.GetString(u"ImageConvertOptions", u"ThresholdBrightness"), "33");
    EXPECT_TRUE(read.m_bNoPrompt);

    // The object still holds BW_DITHER, -200 and -50 from the file, so the reset has something to
    // undo.
    read.SetDefaults();
    EXPECT_EQ(read.m_nBWMethod, CConvertOptions::BW_THRESHOLD);
    EXPECT_EQ(read.m_dither.m_nBrightness, 10);
    EXPECT_EQ(read.m_dither.m_nContrast, 2);
    EXPECT_FALSE(read.DitherEnabled());
}

} // namespace
