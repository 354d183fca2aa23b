/*
 * Opens the client's small dialogs and its splash window for real and drives them as a user would,
 * by clicks, keys and closing. Controls are found by object names that hold their numeric ids, and
 * message boxes are answered and counted by a spy. The AppDialogs fixture provides the application
 * object, the string table and a temporary folder for UserSetting.ini. Windows that delete
 * themselves are watched through QPointer while events are pumped, because a plain pointer would
 * be left dangling. The last test stands outside the fixture and makes its own preparations.
 */
#include "client/app/ui/AppDialogs.h"
#include "client/app/LanguageChoice.h"
#include "client/app/ui/AboutDlg.h"
#include "client/app/ui/AdminDialogs.h"
#include "client/app/ui/DialogRunner.h"
#include "client/app/ui/ExitChoiceDlg.h"
#include "client/app/ui/LanguageDlg.h"
#include "client/app/ui/SplashScreenEx.h"

#include "client/core/ClientContext.h"
#include "common/IniFile.h"
#include "platform/ui/MessageBoxSpy.h"
#include "platform/ui/StringTable.h"
#include "tests/support/GuiTest.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

namespace {

// Dialogs of libraries that make none.
class CNoAppDialogs : public IAppDialogs
{
public:
    // Null means there is no such dialog; the runner has to take it and answer false.
    QDialog *CreateContactsDialog(QWidget *, HWND) override { return nullptr; }
    QDialog *CreateSignatureDialog(QWidget *) override { return nullptr; }
};

class AppDialogs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestApplication();
        ASSERT_TRUE(LoadAppStrings(BuildBinFolder(), u"Dunmere"_qs, 1033));
        ASSERT_TRUE(m_folder.isValid());
    }

    QString IniPath() const { return m_folder.file(u"UserSetting.ini"_qs); }
    // The default is a text no language id can equal, so a key that was never written differs from
    // one stored as empty or 0.
    QString StoredLanguage() const
    {
        CIniFile ini;
        ini.SetPathName(IniPath());
        return ini.GetString(u"ProgramOptions", u"UserLanguage", u"<none>");
    }

    TempFolder m_folder;
};

TEST_F(AppDialogs, LanguageTableBothWays)
{
    // The position in this array is the position in the dialog's list, so a changed order would
    // preselect and store the wrong language.
    const int lcids[] = {1033, 2052, 1028, 1041, 1042, 1049, 3082};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(CLanguageChoice::LcidAt(i), lcids[i]);
        EXPECT_EQ(CLanguageChoice::IndexOf(lcids[i]), i);
    }
    // A miss looks different each way: an unknown language has position -1, a position outside 0
    // to 6 has language 0.
    EXPECT_EQ(CLanguageChoice::IndexOf(1031), -1);
    EXPECT_EQ(CLanguageChoice::LcidAt(-1), 0);
    EXPECT_EQ(CLanguageChoice::LcidAt(7), 0);
}

TEST_F(AppDialogs, LanguagePreselection)
{
    // Nothing stored (or 0): the language in use.
    EXPECT_EQ(CLanguageChoice(IniPath(), 1041, {}).InitialIndex(), 3);
    // A stored 0 counts as nothing stored, so 1049, the language in use, gives position 5.
    ASSERT_TRUE(m_folder.write(u"UserSetting.ini"_qs, "[ProgramOptions]\r\nUserLanguage=0\r\n"));
    EXPECT_EQ(CLanguageChoice(IniPath(), 1049, {}).InitialIndex(), 5);
    // A stored language wins over the one in use: 3082 gives position 6, not the 0 of 1033.
    ASSERT_TRUE(m_folder.write(u"UserSetting.ini"_qs, "[ProgramOptions]\r\nUserLanguage=3082\r\n"));
    EXPECT_EQ(CLanguageChoice(IniPath(), 1033, {}).InitialIndex(), 6);
    // A stored language outside the table does not fall back to the one in use; nothing is
    // preselected.
    ASSERT_TRUE(m_folder.write(u"UserSetting.ini"_qs, "[ProgramOptions]\r\nUserLanguage=1031\r\n"));
    EXPECT_EQ(CLanguageChoice(IniPath(), 1033, {}).InitialIndex(), -1);
}

TEST_F(AppDialogs, LanguageDialogAsksStoresAndRestarts)
{
    CMessageBoxSpy boxes;
    int restarts = 0;
    CLanguageDlg dialog(IniPath(), 1033, [&] { ++restarts; });
    dialog.show();
    ASSERT_EQ(dialog.objectName(), u"193"_qs);
    QComboBox *list = dialog.findChild<QComboBox *>(u"1196"_qs);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->currentIndex(), 0);
    EXPECT_TRUE(SaveScreenshot(&dialog, u"client_language_dialog"_qs));
    QPushButton *ok = dialog.findChild<QPushButton *>(u"1"_qs);
    ASSERT_NE(ok, nullptr);

    // The language in use, or none chosen: nothing asked, nothing written, still open.
    ok->click();
    list->setCurrentIndex(-1);
    ok->click();
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_TRUE(dialog.isVisible());

    // No: still open and nothing written.
    boxes.QueueAnswer(IDNO);
    // The click below returns only after the box is answered, so the answer has to be queued
    // before it. Position 5 is 1049, the value stored later on Yes.
    list->setCurrentIndex(5);
    ok->click();
    ASSERT_EQ(boxes.Count(), 1u);
    const auto ask = boxes.Calls().front();
    EXPECT_EQ(ask.text,
              u"If you change this language, the application will close and "
              "restart. Do you want to continue?"_qs);
    EXPECT_EQ(ask.caption, u"Orvane Message"_qs);
    // The second button is the default, so a careless Enter means No and the program keeps
    // running.
    EXPECT_EQ(ask.flags, MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(StoredLanguage(), u"<none>"_qs);
    EXPECT_EQ(restarts, 0);

    // The refused choice is still selected, and clicking again asks again. Only Yes writes the
    // setting, calls the restart handler and closes the dialog.
    boxes.QueueAnswer(IDYES);
    ok->click();
    EXPECT_EQ(StoredLanguage(), u"1049"_qs);
    EXPECT_EQ(restarts, 1);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(AppDialogs, AboutShowsTheBuild)
{
    dunmere::CAboutDlg dialog(BuildBinFolder());
    dialog.show();
    EXPECT_EQ(dialog.objectName(), u"1001"_qs);
    // The program's icon, as the install folder has it.
    QLabel *icon = dialog.findChild<QLabel *>(u"icon"_qs);
    ASSERT_NE(icon, nullptr);
    const QImage shown = icon->pixmap().toImage();
    ASSERT_FALSE(shown.isNull());
    // Images of different formats do not compare equal even with the same picture, so both sides
    // are brought to one format first.
    EXPECT_EQ(shown.convertToFormat(QImage::Format_ARGB32),
              QImage(BuildBinFolder() + u"res/orvane.png"_qs).convertToFormat(QImage::Format_ARGB32));
    QLabel *build = dialog.findChild<QLabel *>(u"1110"_qs);
    ASSERT_NE(build, nullptr);
    EXPECT_EQ(build->text(), u"build 1.0.0.0"_qs);
    ASSERT_NE(dialog.findChild<QLabel *>(u"1125"_qs), nullptr);
    EXPECT_FALSE(dialog.findChild<QLabel *>(u"1125"_qs)->text().isEmpty());
    EXPECT_FALSE(dialog.findChild<QLabel *>(u"1126"_qs)->text().isEmpty());
    EXPECT_TRUE(SaveScreenshot(&dialog, u"client_about_dialog"_qs));
}

TEST_F(AppDialogs, ExitChoiceOfEachWayOut)
{
    struct Case
    {
        const char *button; // null: the close box
        bool remember;
        int choice;
    };
    // Closing by the close box gives choice 0 but still reports the tick, so a caller has to look
    // at m_nChoice before it acts on m_bRemember.
    const Case cases[] = {{"1197", false, 2}, {"1196", true, 1}, {nullptr, true, 0}};
    for (const Case &c : cases) {
        CExitChoiceDlg dialog;
        dialog.show();
        ASSERT_EQ(dialog.objectName(), u"1190"_qs);
        dialog.findChild<QCheckBox *>(u"1191"_qs)->setChecked(c.remember);
        if (c.button) {
            dialog.findChild<QPushButton *>(QString::fromLatin1(c.button))->click();
        } else {
            if (c.remember)
                SaveScreenshot(&dialog, u"client_exit_choice_dialog"_qs);
            dialog.close();
        }
        EXPECT_EQ(dialog.m_nChoice, c.choice) << (c.button ? c.button : "close");
        EXPECT_EQ(dialog.m_bRemember, c.remember);
    }
}

QPixmap Picture(int width, int height, const QColor &fill)
{
    QPixmap picture(width, height);
    // A new pixmap starts with undefined content, so it is filled before use.
    picture.fill(fill);
    return picture;
}

TEST_F(AppDialogs, SplashKeyColourShapesTheWindow)
{
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::white);
    image.setPixel(1, 2, qRgb(255, 0, 255));
    // The region is what stays visible: everything but the keyed pixel at (1, 2). The hole lies
    // inside, so the bounding rectangle is still the full 4 by 4.
    const QRegion shape = CSplashScreenEx::KeyMask(image, QColor(255, 0, 255));
    EXPECT_FALSE(shape.contains(QPoint(1, 2)));
    EXPECT_TRUE(shape.contains(QPoint(0, 2)));
    EXPECT_TRUE(shape.contains(QPoint(2, 2)));
    EXPECT_TRUE(shape.contains(QPoint(1, 1)));
    EXPECT_EQ(shape.boundingRect(), QRect(0, 0, 4, 4));
    // No keyed pixel, or no key colour at all: no mask.
    EXPECT_TRUE(CSplashScreenEx::KeyMask(image, QColor(0, 255, 0)).isEmpty());

    CSplashScreenEx splash(u"t"_qs, 0, 0);
    splash.SetBitmap(QPixmap::fromImage(image), 255, 0, 255);
    EXPECT_FALSE(splash.mask().isEmpty());
    // 65535 is outside the 0 to 255 of a colour part and so means no key colour. Setting this
    // picture also has to drop the mask left by the one before.
    splash.SetBitmap(QPixmap::fromImage(image), 65535, 0, 255);
    EXPECT_TRUE(splash.mask().isEmpty());
}

TEST_F(AppDialogs, SplashCentresShowsAndTimesOut)
{
    // Made with new because the splash destroys itself when it closes; the QPointer then turns
    // null, which is how the test sees it.
    QPointer<CSplashScreenEx> kept = new CSplashScreenEx(u"t"_qs, 15, 0);
    kept->SetBitmap(Picture(200, 100, Qt::darkBlue), 255, 0, 255);
    kept->Show();
    const QRect screen = kept->screen()->geometry();
    EXPECT_EQ(kept->geometry().center(), screen.center());
    // A picture of odd size too is centred to the pixel, as the screen's size allows.
    CSplashScreenEx odd(u"t"_qs, 8, 0);
    // This one lives on the stack, so Qt must not delete it on closing.
    odd.setAttribute(Qt::WA_DeleteOnClose, false);
    odd.SetBitmap(Picture(201, 101, Qt::darkBlue), 255, 0, 255);
    odd.Show();
    // The halves are rounded down: on a screen of 1920 by 1080 the offset is 859 and 489.
    EXPECT_EQ(odd.pos(),
              screen.topLeft() + QPoint((screen.width() - 201) / 2, (screen.height() - 101) / 2));
    // The text font: the default face at 10 points; the style bits.
    odd.SetTextFont(QString(), 100, 0);
    // The size is given in tenths of a point, so 100 is 10 points and 120 is 12.
    EXPECT_EQ(odd.font().pointSizeF(), 10.0);
    EXPECT_FALSE(odd.font().bold());
    odd.SetTextFont(QString(), 120, 3);
    EXPECT_EQ(odd.font().pointSizeF(), 12.0);
    // Style 3 sets bold and italic together and leaves underline off.
    EXPECT_TRUE(odd.font().bold() && odd.font().italic() && !odd.font().underline());
    QElapsedTimer waited;
    waited.start();
    // A time limit of 0 means the splash does not go by itself, so it must still be there after
    // 100 ms. The one made below with 50 goes without a call to Hide.
    ProcessEventsUntil([&] { return waited.elapsed() > 100; });
    ASSERT_TRUE(kept);
    EXPECT_TRUE(kept->isVisible());
    // Without a compositor fades are off: Hide closes and destroys it at once.
    EXPECT_FALSE(kept->m_bAnimationAvailable);
    kept->Hide();
    EXPECT_TRUE(ProcessEventsUntil([&] { return kept.isNull(); }, 2000));

    QPointer<CSplashScreenEx> timed = new CSplashScreenEx(u"t"_qs, 8, 50);
    timed->SetBitmap(Picture(20, 20, Qt::white), 65535, 65535, 65535);
    timed->Show();
    EXPECT_TRUE(ProcessEventsUntil([&] { return timed.isNull(); }, 5000));
}

TEST_F(AppDialogs, SplashHidesOnInputOnlyWithStyle32)
{
    // Each turn needs a new splash, since the first key or click already destroys it.
    for (const bool byKey : {true, false}) {
        QPointer<CSplashScreenEx> splash = new CSplashScreenEx(u"t"_qs, 32, 0);
        splash->SetBitmap(Picture(20, 20, Qt::white), 255, 0, 255);
        splash->Show();
        if (byKey)
            QTest::keyClick(splash.data(), Qt::Key_A);
        else
            QTest::mouseClick(splash.data(), Qt::LeftButton);
        EXPECT_TRUE(ProcessEventsUntil([&] { return splash.isNull(); }, 2000)) << byKey;
    }
    CSplashScreenEx staying(u"t"_qs, 8, 0);
    staying.SetBitmap(Picture(20, 20, Qt::white), 255, 0, 255);
    staying.Show();
    QTest::keyClick(&staying, Qt::Key_A);
    QTest::mouseClick(&staying, Qt::LeftButton);
    // A close that was only posted would not show yet, so the events are handled before the window
    // is checked.
    QCoreApplication::processEvents();
    EXPECT_TRUE(staying.isVisible());
    staying.setAttribute(Qt::WA_DeleteOnClose, false);
}

TEST_F(AppDialogs, ClientSplashScreenshot)
{
    CSplashScreenEx splash(u"::: Orvane Automatic Fax System :::"_qs, 15, 0);
    splash.setAttribute(Qt::WA_DeleteOnClose, false);
    QPixmap picture(BuildBinFolder() + u"res/splash.png"_qs, "PNG");
    ASSERT_FALSE(picture.isNull());
    splash.SetBitmap(picture, 255, 0, 255);
    // Both corner points belong to the rectangle, which makes it 393 wide and 78 high.
    splash.SetTextRect(QRect(QPoint(0, 140), QPoint(392, 217)));
    splash.SetTextColor(Qt::white);
    splash.SetTextFormat(Qt::AlignHCenter);
    splash.SetTextFont(QString(), 100, 0);
    splash.SetText(u"Initializing elements of window"_qs);
    splash.Show();
    // The rounded corners are keyed out.
    EXPECT_FALSE(splash.mask().contains(QPoint(0, 0)));
    // A point near the middle of the picture, to show that only the keyed parts are cut away.
    EXPECT_TRUE(splash.mask().contains(QPoint(196, 108)));
    EXPECT_TRUE(SaveScreenshot(&splash, u"client_splash"_qs));
}

TEST_F(AppDialogs, RunnerOpensWithoutBlockingAndDeletesOnClose)
{
    CNoAppDialogs none;
    // Run takes the factory's null as it comes, so callers need no check of their own before it.
    EXPECT_FALSE(CDialogRunner::Run(none.CreateContactsDialog(nullptr, 0)));
    EXPECT_FALSE(CDialogRunner::Run(none.CreateSignatureDialog(nullptr)));

    QWidget owner;
    owner.show();
    // The owner on the stack would delete its child at the end of the test, so the runner's own
    // deletion has to be seen before that.
    QPointer<QDialog> dialog = new QDialog(&owner);
    ASSERT_TRUE(CDialogRunner::Run(dialog));
    // Run returned at once; the dialog is up and the caller's timers keep firing.
    EXPECT_TRUE(dialog->isVisible());
    // Modeless: the owner window takes input while the dialog is open.
    EXPECT_EQ(dialog->windowModality(), Qt::NonModal);
    // Checked besides the dialog's own modality, as some other modal window would block the owner
    // just as well.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(10);
    EXPECT_TRUE(ProcessEventsUntil([&] { return ticks >= 3; }, 5000));
    ASSERT_TRUE(dialog);
    // The deletion may come in a later round of the event loop, so the test pumps events until the
    // pointer is null.
    dialog->reject();
    EXPECT_TRUE(ProcessEventsUntil([&] { return dialog.isNull(); }, 2000));
}

} // namespace

// The "Server" menu's commands that have a dialog reach the administration console (which,
// offline, only tells so); the others are left to the frame.
TEST(AdminDialogs, MenuCommandsThatHaveADialog)
{
    TestApplication();
    LoadAppStrings(BuildBinFolder(), u"Dunmere"_qs, 1033);
    CMessageBoxSpy spy;
    // The context is one object shared by the whole process, so the offline state has to be taken
    // back below or later tests would run offline too.
    ClientContext::Instance().SetOffline(true);
    int parentAsked = 0;
    // The parent is asked for through a function, so it is looked up when a dialog is due and not
    // when CAdminDialogs is made. Null stands for no parent window.
    CAdminDialogs dialogs([&]() -> QWidget * {
        ++parentAsked;
        return nullptr;
    });
    const struct
    {
        UINT command;
        bool opens;
    } cases[] = {{32829, true},
                 {32830, true},
                 {1111, true},
                 {1109, true},
                 {1089, true},
                 {1113, true},
                 {32847, true},
                 {32839, true},
                 {32852, true},
                 {1112, true},
                 {32851, true},
                 {32824, true},
                 {0, false}};
    // The loop uses EXPECT and not ASSERT, so a wrong answer does not leave the test before the
    // offline state is reset.
    for (const auto &c : cases)
        EXPECT_EQ(dialogs.RunAdminDialog(c.command), c.opens) << c.command;
    ClientContext::Instance().SetOffline(false);
    // Of the 13 commands, 12 lead to one box and one question for the parent each. Command 0 is
    // turned down before either happens.
    EXPECT_EQ(spy.Count(), 12u);
    EXPECT_EQ(parentAsked, 12);
}
