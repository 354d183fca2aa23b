// The viewer's main frame and its bars as windows: the bars by mode, the autocomplete driven by
// keys, the send options dialog, with screenshots to look at.

#include "viewer/frame/ui/AutoCompleteEdit.h"
#include "viewer/frame/ui/AutoCompleteList.h"
#include "viewer/frame/ui/FaxInfoBar.h"
#include "viewer/frame/ui/MainFrame.h"
#include "viewer/frame/ui/RecipientBar.h"
#include "viewer/frame/ui/SendOptionsDlg.h"

#include "viewer/core/LintrelApp.h"

#include "../FrameFakes.h"
#include "platform/scan/FakeSourceManager.h"
#include "platform/text/Utf16Field.h"
#include "platform/ui/MessageBoxSpy.h"
#include "platform/ui/StringTable.h"
#include "tests/platform/PrivateRuntimeFolder.h"
#include "tests/support/GuiTest.h"
#include "tests/support/TempFolder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTest>
#include <QTimeEdit>
#include <QToolBar>
#include <QWidgetAction>

#include <gtest/gtest.h>

using lintrel::CMainFrame;
using namespace FaxHeaderField;

namespace {

// A received one-page fax with a sidecar naming its sender, under the program folder.
QString WriteFax(const QString &folder)
{
    // QImage leaves its pixels uninitialised, so the white fill has to come before anything is
    // drawn.
    QImage page(1728, 2200, QImage::Format_Grayscale8);
    page.fill(Qt::white);
    QPainter painter(&page);
    painter.setPen(Qt::black);
    painter.setFont(QFont(QStringLiteral("Sans"), 60));
    painter.drawText(QRect(100, 100, 1500, 400), Qt::AlignLeft, QStringLiteral("Quarterly figures"));
    painter.drawRect(100, 600, 1500, 1200);
    // The painter must let go of the image before it is written; left to its destructor, that
    // would happen only when the function returns.
    painter.end();
    FAX_HEADER h;
    CFaxSendParams::SetInt(&h, FaxQuality, 2);
    WriteUtf16Field(h.bytes + Sender, ShortText, u"Anna Berg");
    WriteUtf16Field(h.bytes + Cid, ShortText, u"5550101");
    WriteUtf16Field(h.bytes + Receiver, ShortText, u"Sales");
    WriteUtf16Field(h.bytes + Remark, RemarkText, u"Figures for March");
    // Eight 16-bit little-endian words in the order year, month, day of week, day, hour, minute,
    // second, millisecond. The third word, 2, is the weekday (a Tuesday), so the date reads 5
    // March 2024 and not 2 March; word i lands at byte offset 2 * i.
    const uint16_t time[] = {2024, 3, 2, 5, 7, 4, 9, 0};
    for (int i = 0; i < 8; ++i)
        WriteLE16(h.bytes + DateTime + 2 * i, time[i]);
    const QString path = folder + u"received.tif"_qs;
    // An empty path reports that the fax could not be written.
    return WriteFaxFile(path, page, h) ? path : QString();
}

// Fixture for the frame in this process with a fake client link: a sent fax ends up as a recorded
// message that the test can count, and no client program has to run.
class FrameWidgetsTest : public PrivateRuntimeFolder
{
protected:
    // The base class goes first, then the application object, which Qt needs before any widget
    // exists. The strings are loaded before a frame or dialog can ask for them. The build folder
    // serves as the install folder and the temporary folder as the data folder.
    void SetUp() override
    {
        PrivateRuntimeFolder::SetUp();
        TestApplication();
        LoadAppStrings(BuildBinFolder(), QStringLiteral("Lintrel"), 1033);
        m_app = std::make_unique<CLintrelApp>(m_host, BuildBinFolder(), m_home.path(), QString());
    }

    // The mode is set on the application object before the frame is built and the document opened.
    // A document that does not open fails the test but still returns the frame, so the caller's
    // later checks run too.
    std::unique_ptr<CMainFrame> Frame(int mode, const QString &path)
    {
        m_app->m_nViewerMode = mode;
        auto frame = std::make_unique<CMainFrame>(*m_app, m_scanner.Loader(), &m_link);
        EXPECT_TRUE(frame->OpenDocument(path));
        return frame;
    }

    TempFolder m_home;
    // Declared before the application object, which is built on it: members are destroyed in
    // reverse order, so the host outlives its user.
    NullLintrelHost m_host;
    std::unique_ptr<CLintrelApp> m_app;
    FakeClientLink m_link;
    CFakeSourceManager m_scanner;
    // Counts the message boxes, which lets a test demand that none appeared or exactly one.
    CMessageBoxSpy m_boxes;
};

TEST_F(FrameWidgetsTest, ViewModeShowsTheFaxInformation)
{
    const QString fax = WriteFax(m_home.path());
    ASSERT_FALSE(fax.isEmpty());
    auto frame = Frame(VIEWER_MODE_VIEW, fax);
    ASSERT_TRUE(ProcessEventsUntil([&] { return frame->isVisible(); }));
    EXPECT_TRUE(frame->InfoBarWidget()->isVisible());
    EXPECT_FALSE(frame->RecipientBarWidget()->isVisible());
    // Name and number are joined as "name <number>;". The receiver below has no number in the
    // sidecar, so its text is just the name and the semicolon.
    EXPECT_EQ(frame->InfoBarWidget()->From()->text(), u"Anna Berg <5550101>;"_qs);
    EXPECT_EQ(frame->InfoBarWidget()->To()->text(), u"Sales;"_qs);
    // The parts of the time are shown without leading zeros, and the weekday word is skipped.
    EXPECT_EQ(frame->InfoBarWidget()->Time()->text(), u"2024-3-5 7:4:9"_qs);
    EXPECT_EQ(frame->InfoBarWidget()->Remark()->toPlainText(), u"Figures for March"_qs);
    EXPECT_TRUE(frame->Action(CViewerFrameController::ID_FAX_REPLY)->isEnabled());
    EXPECT_FALSE(frame->Action(CViewerFrameController::ID_FAX_SEND)->isEnabled());
    EXPECT_EQ(frame->Document().GetPageCount(), 1);
    EXPECT_TRUE(SaveScreenshot(frame.get(), u"viewer_frame_view"_qs));

    // Forward: the recipient bar takes over and the fax can be sent.
    frame->Action(CViewerFrameController::ID_FAX_FORWARD)->trigger();
    // The trigger runs its handler directly, so the bars can be checked at once without processing
    // events.
    EXPECT_TRUE(frame->RecipientBarWidget()->isVisible());
    EXPECT_FALSE(frame->InfoBarWidget()->isVisible());
    EXPECT_FALSE(frame->Action(CViewerFrameController::ID_FAX_FORWARD)->isEnabled());
    EXPECT_TRUE(frame->Action(CViewerFrameController::ID_FAX_SEND)->isEnabled());
    // The forward is a copy: the fax it came from stays as it was.
    EXPECT_NE(frame->Document().GetPathName(), fax);
}

TEST_F(FrameWidgetsTest, TransmissionReportShowsOnlyTheReportToolBar)
{
    const QString fax = WriteFax(m_home.path());
    auto frame = Frame(VIEWER_MODE_TRANSREPORT, fax);
    for (int bar = 0; bar < 4; ++bar)
        EXPECT_FALSE(frame->ToolBar(bar)->isVisible()) << bar;
    // A child widget counts as visible only while its window is shown, so this check also gives
    // the hidden bars above their meaning: the frame itself is up.
    EXPECT_TRUE(frame->ToolBar(4)->isVisible());
    EXPECT_FALSE(frame->InfoBarWidget()->isVisible());
    EXPECT_FALSE(frame->RecipientBarWidget()->isVisible());
    EXPECT_FALSE(frame->Action(CViewerFrameController::ID_FAX_SEND)->isEnabled());
}

TEST_F(FrameWidgetsTest, ToolBarsShowTheCellsOfTheirPicturesInButtonOrder)
{
    const QString fax = WriteFax(m_home.path());
    // The position in this array is the number passed to ToolBar(), so the order must follow that
    // of the bars.
    const char16_t *strips[] = {u"toolbar_faxaction.png",
                                u"toolbar_faxview.png",
                                u"toolbar_pageedit.png",
                                u"toolbar_fax_edit.png",
                                u"toolbar_report.png"};
    auto frame = Frame(VIEWER_MODE_VIEW, fax);
    ASSERT_TRUE(ProcessEventsUntil([&] { return frame->isVisible(); }));
    // Kept across all the bars, because one action may sit on two of them.
    QSet<QAction *> seen;
    for (int bar = 0; bar < 5; ++bar) {
        SCOPED_TRACE(bar);
        // The pictures of the install folder; the data folder has none.
        const QImage strip = QImage(BuildBinFolder() + u"res/"_qs + QString::fromUtf16(strips[bar]))
                                 .convertToFormat(QImage::Format_ARGB32);
        EXPECT_EQ(frame->ToolBar(bar)->toolButtonStyle(), Qt::ToolButtonIconOnly);
        // Separators and embedded widgets have no cell and do not advance the count: the third
        // button is cell 2 and starts at x = 32, whether or not a separator stands before it.
        int cell = 0;
        for (QAction *action : frame->ToolBar(bar)->actions()) {
            if (action->isSeparator() || qobject_cast<QWidgetAction *>(action))
                continue;
            // A command on two bars keeps the picture of the first; its cell here is the same
            // command's picture.
            if (!seen.contains(action)) {
                // QImage compares the format as well as the pixels, so both sides are brought to
                // ARGB32 first.
                EXPECT_EQ(action->icon()
                              .pixmap(QSize(16, 15))
                              .toImage()
                              .convertToFormat(QImage::Format_ARGB32),
                          strip.copy(cell * 16, 0, 16, 15))
                    << action->objectName().toStdString();
            }
            EXPECT_FALSE(action->toolTip().isEmpty()) << cell;
            seen.insert(action);
            ++cell;
        }
        // The strip must have exactly as many cells as the bar has buttons, so five buttons need
        // 80 x 15. Repeated commands count as well. A picture that did not load has size 0 x 0 and
        // fails here.
        EXPECT_EQ(strip.size(), QSize(16 * cell, 15));
    }
    EXPECT_TRUE(SaveScreenshot(frame.get(), u"viewer_frame_pictures"_qs));
}

TEST_F(FrameWidgetsTest, RecipientsCompleteFromTheCandidatesByKeys)
{
    auto frame = Frame(VIEWER_MODE_SEND, WriteFax(m_home.path()));
    CRecipientBar *bar = frame->RecipientBarWidget();
    ASSERT_TRUE(bar->isVisible());
    CAutoCompleteEdit *complete = bar->AutoComplete();
    // Token mode searches with the part after the last semicolon, and contains mode finds it
    // anywhere in a candidate. For "0100;ANN" the search is "ANN", which matches Anna and Hannah
    // whatever the case, but not Bob Carr.
    complete->SetMode(CAutoCompleteCore::ModeToken | CAutoCompleteCore::ModeContains);
    complete->SetCandidates(
        {u"Anna Berg <5550101>"_qs, u"Hannah Lind <5550199>"_qs, u"Bob Carr <5550150>"_qs});
    QLineEdit *edit = bar->Recipients()->lineEdit();
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("0100;ANN"));
    ASSERT_TRUE(ProcessEventsUntil([&] { return complete->List()->isVisible(); }));
    EXPECT_EQ(complete->Core().Matches().size(), 2);
    EXPECT_TRUE(SaveScreenshot(frame.get(), u"viewer_frame_recipients"_qs));
    EXPECT_TRUE(SaveScreenshot(complete->List(), u"viewer_autocomplete_list"_qs));

    // Down puts the first match in place of the typed token and selects it; "0100;" before it is
    // kept. Return then closes the entry with a semicolon and hides the list.
    QTest::keyClick(edit, Qt::Key_Down);
    EXPECT_EQ(edit->text(), u"0100;Anna Berg <5550101>"_qs);
    EXPECT_EQ(edit->selectedText(), u"Anna Berg <5550101>"_qs);
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(edit->text(), u"0100;Anna Berg <5550101>;"_qs);
    EXPECT_FALSE(complete->List()->isVisible());

    // Enter right after ';' sends: the fax goes to the client.
    m_link.m_client = 0x777;
    QTest::keyClick(edit, Qt::Key_Return);
    ASSERT_EQ(m_link.Count(CLintrelApp::WM_VIEWER_SEND_FAX), 1u);
    EXPECT_EQ(m_boxes.Count(), 0u);
    EXPECT_EQ(frame->Document().SendParams().m_strNote, u"0100;Anna Berg <5550101>;"_qs);
}

TEST_F(FrameWidgetsTest, ClickOnARowTakesItAndTheListHidesSoonAfter)
{
    QWidget window;
    // The edit is a child of the window but lives on the stack. Being declared later, it is
    // destroyed first and leaves its parent, so the window does not delete it again.
    QLineEdit edit(&window);
    window.resize(300, 60);
    window.show();
    CAutoCompleteEdit complete;
    complete.Attach(&edit);
    complete.SetMode(CAutoCompleteCore::ModeToken | CAutoCompleteCore::ModeContains);
    complete.SetCandidates({u"Anna <1>"_qs, u"Hannah <2>"_qs});
    // Holds the last notification alone, so each check must directly follow the input that caused
    // it.
    unsigned notified = 0;
    QObject::connect(&complete, &CAutoCompleteEdit::notify, [&](unsigned what) { notified = what; });
    edit.setFocus();
    QTest::keyClicks(&edit, QStringLiteral("nn"));
    ASSERT_TRUE(complete.List()->isVisible());
    EXPECT_EQ(notified, CAutoCompleteCore::NotifyTextChanged);
    const int rowHeight = complete.List()->RowHeight();
    // The height aims at the middle of the second row: with rows of 16 pixels, y is 1 + 16 + 8 =
    // 25.
    QTest::mouseClick(complete.List(),
                      Qt::LeftButton,
                      {},
                      QPoint(10, 1 + rowHeight + rowHeight / 2));
    EXPECT_EQ(edit.text(), u"Hannah <2>;"_qs);
    EXPECT_EQ(notified, CAutoCompleteCore::NotifyEntryTaken);
    // The click leaves the list open for a moment. This has to be checked before events are
    // processed, since the wait below lets it hide.
    EXPECT_TRUE(complete.List()->isVisible());
    EXPECT_TRUE(ProcessEventsUntil([&] { return !complete.List()->isVisible(); }, 5000));

    // Deleting the search text hides the list.
    edit.clear();
    QTest::keyClicks(&edit, QStringLiteral("a"));
    ASSERT_TRUE(complete.List()->isVisible());
    QTest::keyClick(&edit, Qt::Key_Backspace);
    EXPECT_FALSE(complete.List()->isVisible());
}

TEST_F(FrameWidgetsTest, SendOptionsDialogEditsTheHeaderOnOkOnly)
{
    FAX_HEADER h;
    CFaxSendParams::SetInt(&h, Priority, 3);
    CFaxSendParams::SetInt(&h, FaxQuality, 2);
    CFaxSendParams::SetInt(&h, DialTotal, 4);
    CFaxSendParams::SetInt(&h, DialRetryTime, 6);
    // A byte copy of the whole header, so that a change to any field shows up, not just to those
    // edited here.
    const FAX_HEADER before = h;
    const QString ini = m_home.file(u"UserSetting.ini"_qs);
    {
        CSendOptionsDlg dialog(&h, ini);
        // The combo boxes count from zero and these header values from one: priority 3 is row 2,
        // quality 2 is row 1.
        EXPECT_EQ(dialog.findChild<QComboBox *>(u"2046"_qs)->currentIndex(), 2);
        EXPECT_EQ(dialog.findChild<QComboBox *>(u"2055"_qs)->currentIndex(), 1);
        EXPECT_EQ(dialog.findChild<QSpinBox *>(u"2049"_qs)->value(), 4);
        EXPECT_FALSE(dialog.findChild<QDateEdit *>(u"2035"_qs)->isEnabled());
        dialog.findChild<QCheckBox *>(u"2057"_qs)->setChecked(true);
        EXPECT_TRUE(dialog.findChild<QDateEdit *>(u"2035"_qs)->isEnabled());
        // This edit has to be lost with reject(): the 9 must not reach the header.
        dialog.findChild<QSpinBox *>(u"2049"_qs)->setValue(9);
        EXPECT_TRUE(SaveScreenshot(&dialog, u"viewer_send_options"_qs));
        dialog.reject();
    }
    EXPECT_EQ(memcmp(h.bytes, before.bytes, sizeof h.bytes), 0);

    CSendOptionsDlg dialog(&h, ini);
    // Zero dial attempts are refused: accept() shows one message, writes nothing and leaves the
    // result at Rejected, where a QDialog starts.
    dialog.findChild<QSpinBox *>(u"2049"_qs)->setValue(0);
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    ASSERT_EQ(m_boxes.Count(), 1u);
    EXPECT_EQ(memcmp(h.bytes, before.bytes, sizeof h.bytes), 0);

    // The refused dialog is still usable, so the same one is corrected and accepted. A retry time
    // of 0 is valid, unlike a dial total of 0.
    dialog.findChild<QSpinBox *>(u"2049"_qs)->setValue(12);
    dialog.findChild<QSpinBox *>(u"2050"_qs)->setValue(0);
    // This box makes accept() store the options as defaults in the ini file, which is read back
    // below into a fresh header.
    dialog.findChild<QCheckBox *>(u"2051"_qs)->setChecked(true);
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(CFaxSendParams::Int(h, DialTotal), 12);
    EXPECT_EQ(CFaxSendParams::Int(h, DialRetryTime), 0);
    FAX_HEADER defaults;
    CFaxSendParams::LoadDefaults(&defaults, ini);
    EXPECT_EQ(CFaxSendParams::Int(defaults, DialTotal), 12);
    // The priority was not edited in the dialog, yet the defaults carry the value the header came
    // in with.
    EXPECT_EQ(CFaxSendParams::Int(defaults, Priority), 3);
}

} // namespace
