/*
 * Drives three option dialogs through their child widgets and checks what they leave in an ini
 * file. The fixture gives a test its own temporary folder and a CIniFile with a path in it; the
 * test may seed that object, hands it to a dialog, changes widgets, closes the dialog and reads
 * the stored text back through the same object. When the values are written differs: the convert
 * and rotate dialogs save on cancel or close too, the scan dialog on accept alone. The scan
 * dialog's source list arrives later, so those tests run the event loop until it is there.
 */
#include "viewer/core/ui/ConvertOptionsDlg.h"
#include "viewer/core/ui/RotateOptionsDlg.h"
#include "viewer/core/ui/ScanOptionsDlg.h"

#include "common/IniFile.h"
#include "tests/support/GuiTest.h"
#include "tests/support/TempFolder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace {

// Gives null when no child has both this name and this type, and the callers dereference the
// result at once. The names are numbers that recur with another meaning: "1105" is a radio button
// in the rotate dialog and a spin box in the scan dialog.
template<typename T>
T *Child(QWidget &dialog, const char *name)
{
    return dialog.findChild<T *>(QString::fromLatin1(name));
}

class OptionsDlgTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestApplication();
        m_ini.SetPathName(m_folder.file("UserSetting.ini"));
    }
    // The fallback tells a key that was not written from one stored as an empty text, which is how
    // the scan dialog stores its first source entry.
    QString Value(const char16_t *section, const char16_t *key) const
    {
        return m_ini.GetString(QStringView(section), QStringView(key), u"<none>");
    }

    // Declared before m_ini, so it is destroyed after it and the folder outlives the ini object.
    TempFolder m_folder;
    CIniFile m_ini;
};

TEST_F(OptionsDlgTest, ConvertDialogShowsDefaultsAndSavesEvenOnCancel)
{
    CConvertOptionsDlg dialog(m_ini);
    EXPECT_TRUE(SaveScreenshot(&dialog, u"viewer_convert_options"_qs));
    EXPECT_TRUE(Child<QRadioButton>(dialog, "1094")->isChecked());
    EXPECT_TRUE(Child<QRadioButton>(dialog, "1108")->isChecked());
    EXPECT_EQ(Child<QSpinBox>(dialog, "1095")->value(), 10);
    EXPECT_EQ(Child<QSpinBox>(dialog, "1099")->value(), 2);
    EXPECT_EQ(Child<QSpinBox>(dialog, "1097")->value(), 10);
    EXPECT_EQ(Child<QSpinBox>(dialog, "1101")->value(), 10);
    // The enabled spin boxes follow the radio pair: 1094 leaves 1095 off and 1097 on, and choosing
    // 1093 below turns that round.
    EXPECT_FALSE(Child<QSpinBox>(dialog, "1095")->isEnabled());
    EXPECT_TRUE(Child<QSpinBox>(dialog, "1097")->isEnabled());

    Child<QRadioButton>(dialog, "1093")->setChecked(true);
    EXPECT_TRUE(Child<QSpinBox>(dialog, "1095")->isEnabled());
    EXPECT_FALSE(Child<QSpinBox>(dialog, "1101")->isEnabled());
    Child<QSpinBox>(dialog, "1095")->setValue(-40);
    Child<QCheckBox>(dialog, "1104")->setChecked(true);
    dialog.reject();

    EXPECT_EQ(Value(u"ImageConvertOptions", u"DefaultBWMethod"), "0");
    EXPECT_EQ(Value(u"ImageConvertOptions", u"DitherBrightness"), "-40");
    EXPECT_EQ(Value(u"ImageConvertOptions", u"BWNoPrompt"), "1");
    // Nothing above touched this setting, so its "0" shows that defaults are written along with
    // the changes.
    EXPECT_EQ(Value(u"VirtualPrintOptions", u"PrintSrcColor"), "0");
}

TEST_F(OptionsDlgTest, DefaultButtonRestoresPairsAndChoosesThreshold)
{
    m_ini.WriteInt(u"ImageConvertOptions", u"DefaultBWMethod", 0);
    m_ini.WriteInt(u"ImageConvertOptions", u"DitherBrightness", 100);
    m_ini.WriteInt(u"ImageConvertOptions", u"DitherContrast", 5);
    m_ini.WriteInt(u"ImageConvertOptions", u"ThresholdBrightness", 0); // broken pair
    CConvertOptionsDlg dialog(m_ini);
    // The stored 100 is kept, while the 0 seeded for the threshold, which has no contrast beside
    // it, gives way to the default 10.
    EXPECT_EQ(Child<QSpinBox>(dialog, "1095")->value(), 100);
    EXPECT_EQ(Child<QSpinBox>(dialog, "1097")->value(), 10);
    // The click has two effects to check: 1095 goes from 100 back to 10, and the choice moves from
    // 1093 to 1094, which disables 1095 again.
    Child<QPushButton>(dialog, "1103")->click();
    EXPECT_TRUE(Child<QRadioButton>(dialog, "1094")->isChecked());
    EXPECT_EQ(Child<QSpinBox>(dialog, "1095")->value(), 10);
    EXPECT_FALSE(Child<QSpinBox>(dialog, "1095")->isEnabled());
    dialog.accept();
    EXPECT_EQ(Value(u"ImageConvertOptions", u"DefaultBWMethod"), "1");
}

TEST_F(OptionsDlgTest, RotateDialogSavesWhenClosedByTheCloseBox)
{
    CRotateOptionsDlg dialog(m_ini);
    EXPECT_TRUE(Child<QRadioButton>(dialog, "1105")->isChecked());
    Child<QRadioButton>(dialog, "1106")->setChecked(true);
    Child<QCheckBox>(dialog, "1104")->setChecked(true);
    // QDialog turns a close into reject() only while it is visible, so without show() the close
    // below would not take that path.
    dialog.show();
    EXPECT_TRUE(SaveScreenshot(&dialog, u"viewer_rotate_options"_qs));
    dialog.close();
    EXPECT_EQ(Value(u"ImageConvertOptions", u"CvrtRotatePage"), "0");
    EXPECT_EQ(Value(u"ImageConvertOptions", u"RotatePageNoPrompt"), "1");
}

TEST_F(OptionsDlgTest, ScanDialogSavesOnlyOnOk)
{
    {
        CScanOptionsDlg dialog(m_ini);
        EXPECT_EQ(Child<QSpinBox>(dialog, "1095")->value(), -30);
        EXPECT_EQ(Child<QSpinBox>(dialog, "1099")->value(), 60);
        EXPECT_EQ(Child<QSpinBox>(dialog, "1105")->value(), 0);
        EXPECT_EQ(Child<QSpinBox>(dialog, "1095")->maximum(), 2550);
        // isVisible() would be false for any child of a dialog not yet shown; isVisibleTo() asks
        // whether the box would appear along with the dialog.
        EXPECT_FALSE(Child<QCheckBox>(dialog, "1104")->isVisibleTo(&dialog));
        Child<QSpinBox>(dialog, "1097")->setValue(-2000);
        dialog.reject();
        EXPECT_EQ(Value(u"ScanOptions", u"ThresholdBrightness"), "<none>");
    }
    CScanOptionsDlg dialog(m_ini);
    EXPECT_TRUE(SaveScreenshot(&dialog, u"viewer_scan_options"_qs));
    Child<QSpinBox>(dialog, "1097")->setValue(-2000);
    Child<QRadioButton>(dialog, "1109")->setChecked(true);
    dialog.accept();
    EXPECT_EQ(Value(u"ScanOptions", u"ThresholdBrightness"), "-2000");
    EXPECT_EQ(Value(u"ScanOptions", u"ScanSrcColor"), "1");
    EXPECT_EQ(Value(u"ScanOptions", u"DitherContrast"), "60");
}

// The document source: the scanner's own start, or one of the sources the scanners offer; a
// source stored earlier stays offered when no scanner has it now.
TEST_F(OptionsDlgTest, ScanDialogOffersTheScannersSources)
{
    const QStringList offered{u"Flatbed"_qs, u"Automatic Document Feeder"_qs};
    {
        CScanOptionsDlg dialog(m_ini, [offered] { return offered; });
        auto *source = Child<QComboBox>(dialog, "ScanSource");
        // Three entries are the scanner's own start and the two offered sources. The wait must
        // succeed before index 2 is used.
        ASSERT_TRUE(ProcessEventsUntil([&] { return source->count() == 3; }));
        EXPECT_EQ(source->currentIndex(), 0);
        EXPECT_EQ(source->itemText(2), u"Automatic Document Feeder"_qs);
        source->setCurrentIndex(2);
        dialog.accept();
    }
    EXPECT_EQ(Value(u"ScanOptions", u"ScanSource"), "Automatic Document Feeder");
    // With no callback there is nobody to ask, so the two entries are the scanner's own start and
    // the source stored above.
    CScanOptionsDlg dialog(m_ini, {});
    auto *source = Child<QComboBox>(dialog, "ScanSource");
    ASSERT_EQ(source->count(), 2);
    EXPECT_EQ(source->currentText(), u"Automatic Document Feeder"_qs);
    source->setCurrentIndex(0);
    dialog.accept();
    EXPECT_EQ(Value(u"ScanOptions", u"ScanSource"), "");
}

// Scanners slow to answer: the dialog is there and usable at once, with the stored source and a
// word that it is looking; their sources come once they answer.
TEST_F(OptionsDlgTest, ScanDialogIsUsableWhileTheScannersAreAsked)
{
    m_ini.WriteString(u"ScanOptions", u"ScanSource", u"Flatbed");
    // Shared with the callback, which holds its own reference, so the flag stays valid even if the
    // callback is still waiting when a failed ASSERT leaves the test.
    auto release = std::make_shared<std::atomic<bool>>(false);
    CScanOptionsDlg dialog(m_ini, [release] {
        QElapsedTimer bound;
        bound.start();
        // The limit of 10 seconds ends the wait even when the test stops before it sets the flag.
        while (!*release && bound.elapsed() < 10000)
            QThread::msleep(5);
        return QStringList{u"Flatbed"_qs, u"ADF Duplex"_qs};
    });
    dialog.show();
    auto *source = Child<QComboBox>(dialog, "ScanSource");
    auto *searching = Child<QLabel>(dialog, "ScanSourceSearch");
    // The condition cannot come true, so this just runs the event loop for 300 ms while the
    // callback is still held back.
    ProcessEventsUntil([] { return false; }, 300);
    EXPECT_TRUE(searching->isVisible());
    EXPECT_TRUE(SaveScreenshot(&dialog, u"viewer_scan_options_searching"_qs));
    ASSERT_EQ(source->count(), 2);
    EXPECT_EQ(source->currentText(), u"Flatbed"_qs);
    // Changed during the search, and checked at the end to show that the late sources do not reset
    // it.
    Child<QRadioButton>(dialog, "1109")->setChecked(true);

    *release = true;
    // Three and not four: the stored "Flatbed" is also among the answers and is not listed twice.
    ASSERT_TRUE(ProcessEventsUntil([&] { return source->count() == 3; }));
    EXPECT_FALSE(searching->isVisible());
    EXPECT_EQ(source->currentText(), u"Flatbed"_qs);
    EXPECT_EQ(source->itemText(2), u"ADF Duplex"_qs);
    source->setCurrentIndex(2);
    dialog.accept();
    EXPECT_EQ(Value(u"ScanOptions", u"ScanSource"), "ADF Duplex");
    EXPECT_EQ(Value(u"ScanOptions", u"ScanSrcColor"), "1");
}

} // namespace
