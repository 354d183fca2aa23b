// The viewer as its main() builds it (the application object over the real user interface, the
// command line, InitInstance) and driven the user's way: commands through the menus and their
// shortcuts, keys sent to the widget that has the focus, results looked for where the user would
// look (the page box, the status bar, the saved files).

#include "viewer/frame/ui/AboutDlg.h"
#include "viewer/frame/ui/AutoCompleteEdit.h"
#include "viewer/frame/ui/AutoCompleteList.h"
#include "viewer/frame/ui/LintrelProgram.h"
#include "viewer/frame/ui/MainFrame.h"
#include "viewer/frame/ui/RecipientBar.h"

#include "viewer/doc/LintrelDoc.h"
#include "viewer/doc/PageGeometry.h"
#include "viewer/doc/ui/LintrelDocAppHost.h"
#include "viewer/doc/ui/LintrelView.h"
#include "viewer/doc/ui/ThumbView.h"

#include "viewer/core/DateTimeObject.h"
#include "viewer/core/FaxPage.h"
#include "viewer/core/FaxSendParams.h"
#include "viewer/core/LintrelApp.h"

#include "../FrameFakes.h"
#include "common/IniFile.h"
#include "platform/image/TiffCodec.h"
#include "platform/image/xImage.h"
#include "platform/messages/MessageWindow.h"
#include "platform/messages/Messages.h"
#include "platform/text/Utf16Field.h"
#include "platform/ui/BusyWait.h"
#include "platform/ui/FilePickerSpy.h"
#include "platform/ui/MessageBoxSpy.h"
#include "platform/ui/widgets/WidgetUi.h"
#include "tests/platform/PrivateRuntimeFolder.h"
#include "tests/support/GuiTest.h"
#include "tests/support/ScopedRestore.h"
#include "tests/support/TempFolder.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <numeric>

using lintrel::CAboutDlg;
using lintrel::CMainFrame;
using namespace FaxHeaderField;

namespace {

// A fine fax page with a black square at its top left.
QImage Page(int width = 1728, int height = 2200)
{
    QImage page(width, height, QImage::Format_Mono);
    page.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    page.fill(0);
    QPainter painter(&page);
    painter.fillRect(0, 0, 200, 200, Qt::color1);
    return page;
}

// The menu bar's action for a command, or null.
QAction *MenuCommand(CMainFrame *frame, UINT id)
{
    for (QAction *entry : frame->menuBar()->actions()) {
        if (QMenu *menu = entry->menu()) {
            for (QAction *action : menu->actions()) {
                if (!action->isSeparator() && action->data().toUInt() == id)
                    return action;
            }
        }
    }
    return nullptr;
}

// Runs `check` on the modal dialog that the next step opens, then closes it unless `close` is
// false (the check then ends the dialog itself).
void OnNextModal(std::function<void(QWidget *)> check, bool close = true)
{
    auto *poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, check, close] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        poll->stop();
        poll->deleteLater();
        check(modal);
        if (auto *dialog = qobject_cast<QDialog *>(modal); dialog && close)
            dialog->reject();
    });
    poll->start();
}

// Counts the requests to lay out again the widgets it watches.
class LayoutRequests : public QObject
{
public:
    int count = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::LayoutRequest)
            ++count;
        return false;
    }
};

// The client's main window, as the viewer finds it, keeping what it is told.
class ClientWindow : public CMessageWindow
{
public:
    ClientWindow()
    {
        CreateHandle(true);
        SetWindowLong(GetSafeHwnd(), GWL_USERDATA, CLintrelDocAppHost::kClientUserData);
    }
    ~ClientWindow() override { DestroyHandle(); }
    std::vector<std::pair<UINT, std::pair<WPARAM, LPARAM>>> m_received;

protected:
    LRESULT WindowProc(MSG &msg) override
    {
        m_received.push_back({msg.message, {msg.wParam, msg.lParam}});
        return 0;
    }
};

int TiffPageCount(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray bytes = file.readAll();
    CxImage image;
    image.SetFrame(0);
    image.Decode(reinterpret_cast<const BYTE *>(bytes.constData()),
                 DWORD(bytes.size()),
                 CXIMAGE_FORMAT_TIF);
    return image.GetNumFrames();
}

class ViewerAsUserTest : public PrivateRuntimeFolder
{
protected:
    void SetUp() override
    {
        PrivateRuntimeFolder::SetUp();
        TestApplication();
        // The install folder: the build's tables, templates and pictures, and no program, so
        // that a viewer or a client the user asks for fails to start, as the tests expect.
        for (const char *name : {"strings", "Templates", "res"})
            ASSERT_TRUE(QFile::link(BuildBinFolder() + QLatin1String(name),
                                    m_install.path() + QLatin1String(name)));
    }

    void TearDown() override
    {
        m_viewer.reset();
        // Whatever the case did, it wrote into the data folder only.
        EXPECT_EQ(QDir(m_install.path())
                      .entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name),
                  QStringList({u"Templates"_qs, u"res"_qs, u"strings"_qs}));
    }

    // The viewer started with this command line, composed as main() composes it; its frame,
    // shown and active.
    CMainFrame *Start(const QString &commandLine)
    {
        m_viewer = std::make_unique<CLintrelProgram>(m_install.path(), m_home.path(), commandLine);
        EXPECT_TRUE(m_viewer->Start());
        CMainFrame *frame = m_viewer->Host().Frame();
        if (!frame)
            return nullptr;
        frame->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(frame));
        return frame;
    }

    // A received fax with its sidecar: opens in view mode.
    QString ReceivedFax(int task = 0, int server = 0)
    {
        FAX_HEADER h;
        WriteUtf16Field(h.bytes + Sender, ShortText, u"Anna Berg");
        WriteUtf16Field(h.bytes + Cid, ShortText, u"5550101");
        CFaxSendParams::SetInt(&h, TaskId, task);
        CFaxSendParams::SetInt(&h, ServerId, server);
        const QString path = m_home.file(u"received.tif"_qs);
        EXPECT_TRUE(WriteFaxFile(path, Page(), h));
        return path;
    }

    // Pages that are not fax pages: a scan 1240 wide (150 dpi), three pages.
    QString Scan()
    {
        std::vector<TiffPage> pages;
        for (int i = 0; i < 3; ++i)
            pages.push_back({Page(1240, 1754), 150, 150, 1});
        QByteArray bytes;
        QString error;
        EXPECT_TRUE(TiffEncode(pages, bytes, error)) << error.toStdString();
        EXPECT_TRUE(m_home.write(u"scan.tif"_qs, bytes));
        return m_home.file(u"scan.tif"_qs);
    }

    TempFolder m_install;
    TempFolder m_home; // the data folder
    std::unique_ptr<CLintrelProgram> m_viewer;
    CMessageBoxSpy m_boxes;
    CFilePickerSpy m_picker;
};

} // namespace

// Each mode offers the file, page and help commands through the menu bar, enabled as the buttons
// are; the tool bars stay as they were.
TEST_F(ViewerAsUserTest, TheMenusOfferEveryCommandInEveryMode)
{
    struct Case
    {
        const char16_t *suffix;
        int mode;
        bool send;
    };
    const Case cases[] = {{u"", VIEWER_MODE_VIEW, false},
                          {u" /edit", VIEWER_MODE_EDIT, true},
                          {u" /transreport", VIEWER_MODE_TRANSREPORT, false}};
    const QString fax = ReceivedFax();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        CMainFrame *frame = Start(fax + QString::fromUtf16(c.suffix));
        ASSERT_TRUE(frame);
        ASSERT_EQ(m_viewer->App().m_nViewerMode, c.mode);
        QStringList menus;
        for (QAction *entry : frame->menuBar()->actions())
            menus << entry->text();
        EXPECT_EQ(menus,
                  QStringList(
                      {u"&File"_qs, u"F&ax"_qs, u"&View"_qs, u"&Page"_qs, u"&Edit"_qs, u"&Help"_qs}));
        for (UINT id : {CMainFrame::ID_FILE_OPEN,
                        CLintrelDoc::ID_FILE_SAVE_AS,
                        CLintrelDoc::ID_PAGE_SAVE_AS,
                        CLintrelDoc::ID_NEW_PAGE_FROM_FILE,
                        CLintrelView::ID_FILE_PRINT,
                        CLintrelView::ID_FILE_PRINT_PREVIEW,
                        CMainFrame::ID_APP_EXIT,
                        CMainFrame::ID_APP_ABOUT,
                        CLintrelDoc::ID_ZOOM_IN,
                        CLintrelDoc::ID_ROTATE_RIGHT}) {
            QAction *action = MenuCommand(frame, id);
            ASSERT_TRUE(action) << id;
            EXPECT_TRUE(action->isEnabled()) << id;
        }
        EXPECT_EQ(MenuCommand(frame, CViewerFrameController::ID_FAX_SEND)->isEnabled(), c.send);
        // One page: it cannot be removed, in any mode.
        EXPECT_FALSE(MenuCommand(frame, CLintrelDoc::ID_REMOVE_PAGE)->isEnabled());
        EXPECT_EQ(MenuCommand(frame, CMainFrame::ID_FILE_OPEN)->shortcut(),
                  QKeySequence(Qt::CTRL | Qt::Key_O));
        EXPECT_EQ(MenuCommand(frame, CLintrelView::ID_FILE_PRINT)->shortcut(),
                  QKeySequence(Qt::CTRL | Qt::Key_P));
        EXPECT_EQ(frame->ToolBar(4)->isVisible(), c.mode == VIEWER_MODE_TRANSREPORT);
        EXPECT_EQ(frame->ToolBar(0)->isVisible(), c.mode != VIEWER_MODE_TRANSREPORT);
        m_viewer.reset();
    }
}

// Ctrl+O asks for faxes to open (each in a viewer of its own), Ctrl+P opens the print dialog,
// and Help shows the program's name and version.
TEST_F(ViewerAsUserTest, ShortcutsAndTheHelpMenuReachTheirCommands)
{
    CMainFrame *frame = Start(ReceivedFax());
    ASSERT_TRUE(frame);
    QWidget *focus = QApplication::focusWidget();
    ASSERT_TRUE(focus);

    m_picker.QueueFiles({m_home.file(u"other.tif"_qs)});
    QTest::keyClick(focus, Qt::Key_O, Qt::ControlModifier);
    ASSERT_EQ(m_picker.FileRequests().size(), 1u);
    EXPECT_TRUE(m_picker.FileRequests()[0].multiSelect);
    EXPECT_EQ(m_picker.FileRequests()[0].filter,
              u"*.tif;*.fax|*.tif;*.fax|*.fax|*.fax|*.tif|*.tif||"_qs);

    bool printDialog = false;
    OnNextModal([&](QWidget *modal) { printDialog = qobject_cast<QPrintDialog *>(modal); });
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_P, Qt::ControlModifier);
    EXPECT_TRUE(printDialog);

    QString build;
    bool icon = false;
    OnNextModal([&](QWidget *modal) {
        if (auto *about = qobject_cast<CAboutDlg *>(modal)) {
            build = about->Build()->text();
            icon = !about->Icon()->pixmap().isNull();
            EXPECT_EQ(about->Name()->text(), u"Lintrel"_qs);
        }
    });
    MenuCommand(frame, CMainFrame::ID_APP_ABOUT)->trigger();
    EXPECT_EQ(build, u"build "_qs + CLintrelApp::GetFileVersionString());
    EXPECT_TRUE(icon);
}

// A scan whose pages are not 1728 wide opens with all its pages, fitted to the width and sized in
// the status bar; a page turned right from the menu is saved upright, with every other page.
TEST_F(ViewerAsUserTest, AMultiPageScanOpensWholeAndSavesEveryPageUpright)
{
    CMainFrame *frame = Start(Scan());
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->findChild<QLabel *>(u"2068"_qs)->text(), u"1/3"_qs);
    EXPECT_EQ(frame->Pane(3)->text(), u"1728 x 2200"_qs);
    CLintrelView *view = nullptr;
    for (QAbstractScrollArea *area : frame->findChildren<QAbstractScrollArea *>())
        view = view ? view : dynamic_cast<CLintrelView *>(area);
    ASSERT_TRUE(view);
    ASSERT_TRUE(ProcessEventsUntil([&] { return view->isVisible(); }));
    QTest::qWait(50);
    EXPECT_FALSE(view->horizontalScrollBar()->isVisible()) << "the first view fits the width";

    MenuCommand(frame, CLintrelDoc::ID_ROTATE_RIGHT)->trigger();
    EXPECT_EQ(frame->Pane(3)->text(), u"2200 x 1728"_qs);
    const QString saved = m_home.file(u"saved.tif"_qs);
    m_picker.QueueFiles({saved});
    MenuCommand(frame, CLintrelDoc::ID_FILE_SAVE_AS)->trigger();
    ASSERT_TRUE(QFile::exists(saved));
    EXPECT_EQ(TiffPageCount(saved), 3);
    CxImage first;
    ASSERT_TRUE(first.Load(saved, CXIMAGE_FORMAT_TIF));
    ASSERT_EQ(first.GetWidth(), 1728);
    // The square, top left on the scan, is top left on the saved page again.
    const int black = qGray(first.GetImage().pixel(first.GetWidth() / 2 - 500, 120));
    EXPECT_LT(black, 128);
    EXPECT_GT(qGray(first.GetImage().pixel(first.GetWidth() / 2 + 500, first.GetHeight() - 120)),
              128);
}

// Keys reach the recipient box where the keyboard puts them, at the widget that has the focus:
// Down and Up pick a suggestion into the text, Enter ends the entry with ";", Enter again sends,
// and nothing typed becomes an entry of the box's own list.
TEST_F(ViewerAsUserTest, TheRecipientBoxAnswersKeysAtTheFocusWidget)
{
    CMainFrame *frame = Start(Scan());
    ASSERT_TRUE(frame);
    CRecipientBar *bar = frame->RecipientBarWidget();
    ASSERT_TRUE(bar->isVisible());
    CAutoCompleteEdit *complete = bar->AutoComplete();
    complete->SetCandidates(
        {u"Bob Carr <5550150>"_qs, u"Hannah Lind <5550199>"_qs, u"Boris Nagel <5550177>"_qs});
    bar->Recipients()->setFocus();
    ASSERT_TRUE(ProcessEventsUntil([] { return QApplication::focusWidget() != nullptr; }));
    QWidget *focus = QApplication::focusWidget();
    QTest::keyClicks(focus, u"bo"_qs);
    ASSERT_TRUE(ProcessEventsUntil([&] { return complete->List()->isVisible(); }));
    QLineEdit *edit = bar->Recipients()->lineEdit();

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_EQ(edit->text(), u"Bob Carr <5550150>"_qs);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_EQ(edit->text(), u"Boris Nagel <5550177>"_qs);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    EXPECT_EQ(edit->text(), u"Bob Carr <5550150>"_qs);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(edit->text(), u"Bob Carr <5550150>;"_qs);
    EXPECT_FALSE(complete->List()->isVisible());

    QTest::keyClicks(QApplication::focusWidget(), u"5550999"_qs);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(edit->text(), u"Bob Carr <5550150>;5550999"_qs) << "no list: nothing to end";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(bar->Recipients()->count(), 0) << "typed text is no entry of the box's list";
    // Enter with the list hidden sends: the fax is saved for the client with its recipients.
    const QStringList handedOver
        = QDir(m_home.file(u"FaxFiles/Temp"_qs)).entryList({u"FAX*.tif"_qs}, QDir::Files);
    EXPECT_EQ(handedOver.size(), 1);
    EXPECT_EQ(frame->Document().SendParams().m_strNote, u"Bob Carr <5550150>;5550999"_qs);
}

// A print-mode viewer without a draft shows the converting notice until the printed pages are
// on the screen, and takes later pages as pages of its own.
TEST_F(ViewerAsUserTest, ThePrintedNoticeGoesOnceThePrintedPagesShow)
{
    const QString printed = m_home.file(u"printed.tif"_qs);
    ASSERT_TRUE(QFile::copy(Scan(), printed));
    CMainFrame *frame = Start(printed + u" /print"_qs);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->Document().GetPageCount(), 3);
    EXPECT_FALSE(m_viewer->App().m_bPrintedContent);
    EXPECT_TRUE(m_viewer->Host().BalloonText().isEmpty());
}

// Up from the top of a list longer than it shows picks its last entry at once and scrolls there
// row by row, not in one jump.
TEST_F(ViewerAsUserTest, TheSuggestionsScrollRowByRowToTheChosenEntry)
{
    CMainFrame *frame = Start(Scan());
    ASSERT_TRUE(frame);
    CRecipientBar *bar = frame->RecipientBarWidget();
    CAutoCompleteEdit *complete = bar->AutoComplete();
    QStringList candidates;
    for (int i = 0; i < 11; ++i)
        candidates << u"Bob %1 <55501%2>"_qs.arg(QChar(u'A' + i)).arg(i, 2, 10, QChar(u'0'));
    complete->SetCandidates(candidates);
    bar->Recipients()->setFocus();
    ASSERT_TRUE(ProcessEventsUntil([] { return QApplication::focusWidget() != nullptr; }));
    QTest::keyClicks(QApplication::focusWidget(), u"bob"_qs);
    ASSERT_TRUE(ProcessEventsUntil([&] { return complete->List()->isVisible(); }));
    ASSERT_EQ(complete->Core().Matches().size(), 11);
    const int rows = complete->Core().RowsFit();
    ASSERT_LT(rows, 11);

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    EXPECT_EQ(bar->Recipients()->lineEdit()->text(), candidates.last());
    EXPECT_LT(complete->Core().FirstVisible(), 11 - rows) << "not there at once";
    // One pass over the events at a time fires the step timer at most once, so every step is
    // seen (a wait that runs events for a while could take two 10 ms steps on a busy machine).
    std::vector<int> seen{complete->Core().FirstVisible()};
    QDeadlineTimer deadline(5000);
    while (complete->Core().FirstVisible() != 11 - rows && !deadline.hasExpired()) {
        QCoreApplication::processEvents();
        if (seen.back() != complete->Core().FirstVisible())
            seen.push_back(complete->Core().FirstVisible());
        QThread::msleep(1);
    }
    EXPECT_EQ(complete->Core().FirstVisible(), 11 - rows);
    for (size_t i = 1; i < seen.size(); ++i)
        EXPECT_EQ(seen[i], seen[i - 1] + 1) << "one row a step";
}

// The preview's own Print button prints the fax, and the client hears of it as after Ctrl+P;
// a preview closed without printing tells it nothing.
TEST_F(ViewerAsUserTest, PrintingFromThePreviewTellsTheClient)
{
    ClientWindow client;
    CMainFrame *frame = Start(ReceivedFax(41, 0x2A));
    ASSERT_TRUE(frame);
    QAction *preview = MenuCommand(frame, CLintrelView::ID_FILE_PRINT_PREVIEW);
    ASSERT_TRUE(preview);

    bool previewed = false;
    OnNextModal([&](QWidget *modal) { previewed = qobject_cast<QPrintPreviewDialog *>(modal); });
    preview->trigger();
    EXPECT_TRUE(previewed);
    QTest::qWait(50);
    EXPECT_TRUE(client.m_received.empty()) << "a preview is no print";

    const QString pdf = m_home.file(u"preview.pdf"_qs);
    OnNextModal(
        [&](QWidget *modal) {
            ASSERT_TRUE(qobject_cast<QPrintPreviewDialog *>(modal));
            QAction *print = nullptr;
            for (QAction *action : modal->findChildren<QAction *>()) {
                if (!print
                    && action->text() == QCoreApplication::translate("QPrintPreviewDialog", "Print"))
                    print = action;
            }
            ASSERT_TRUE(print);
            // The print dialog that the button opens: to a PDF file.
            OnNextModal(
                [&](QWidget *dialog) {
                    auto *printDialog = qobject_cast<QPrintDialog *>(dialog);
                    ASSERT_TRUE(printDialog);
                    auto *printers = printDialog->findChild<QComboBox *>(u"printers"_qs);
                    auto *file = printDialog->findChild<QLineEdit *>(u"filename"_qs);
                    ASSERT_TRUE(printers && file);
                    printers->setCurrentIndex(printers->count() - 1);
                    file->setText(pdf);
                    printDialog->accept();
                },
                false);
            print->trigger();
        },
        false);
    preview->trigger();
    QFile printed(pdf);
    ASSERT_TRUE(printed.open(QIODevice::ReadOnly));
    EXPECT_TRUE(printed.readAll().startsWith("%PDF"));
    ASSERT_TRUE(ProcessEventsUntil([&] { return !client.m_received.empty(); }));
    ASSERT_EQ(client.m_received.size(), 1u);
    EXPECT_EQ(client.m_received[0].first, CLintrelApp::WM_VIEWER_PRINT_FAX);
    EXPECT_EQ(client.m_received[0].second, std::make_pair(WPARAM(41), LPARAM(0x2A)));
}

// The thumbnails of a three-page scan stand in one column of whole pictures once the fax is
// open; a click on the third turns to it and Previous and Next follow at once.
TEST_F(ViewerAsUserTest, TheThumbnailsStandInAColumnAndAClickTurnsThePage)
{
    CMainFrame *frame = Start(Scan());
    ASSERT_TRUE(frame);
    auto *thumbs = frame->findChild<QListWidget *>(u"ThumbView"_qs);
    ASSERT_TRUE(thumbs);
    // The pages after the first come once it is painted.
    ASSERT_TRUE(ProcessEventsUntil([&] { return thumbs->isVisible() && thumbs->count() == 3; }));
    std::vector<QRect> cells;
    for (int i = 0; i < 3; ++i)
        cells.push_back(thumbs->visualItemRect(thumbs->item(i)));
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_GE(cells[size_t(i)].height(), 120);
        EXPECT_GE(cells[size_t(i)].width(), 120);
        EXPECT_EQ(cells[size_t(i)].left(), cells[0].left());
        if (i > 0) {
            EXPECT_GE(cells[size_t(i)].top(), cells[size_t(i - 1)].bottom());
        }
    }

    QAction *previous = frame->findChild<QAction *>(QString::number(CLintrelDoc::ID_PREV_PAGE));
    QAction *next = frame->findChild<QAction *>(QString::number(CLintrelDoc::ID_NEXT_PAGE));
    ASSERT_TRUE(previous && next);
    EXPECT_FALSE(previous->isEnabled());
    EXPECT_TRUE(next->isEnabled());
    thumbs->scrollToItem(thumbs->item(2));
    QTest::mouseClick(thumbs->viewport(),
                      Qt::LeftButton,
                      {},
                      thumbs->visualItemRect(thumbs->item(2)).center());
    EXPECT_EQ(frame->findChild<QLabel *>(u"2068"_qs)->text(), u"3/3"_qs);
    EXPECT_TRUE(previous->isEnabled());
    EXPECT_FALSE(next->isEnabled());
}

// A long fax opened in the window: its pages come a few at a time after the first is shown,
// and each thumbnail's picture is drawn once, first page first, none drawn again as the
// later pages arrive.
TEST_F(ViewerAsUserTest, TheThumbnailsOfALongFaxArriveOnceAndInOrder)
{
    constexpr int kPages = 30;
    std::vector<TiffPage> pages;
    for (int i = 0; i < kPages; ++i)
        pages.push_back({Page(), 204, 196, 4});
    QByteArray bytes;
    QString error;
    ASSERT_TRUE(TiffEncode(pages, bytes, error)) << error.toStdString();
    ASSERT_TRUE(m_home.write(u"long.tif"_qs, bytes));

    CMainFrame *frame = Start(Scan());
    ASSERT_TRUE(frame);
    auto *thumbs = frame->findChild<QListWidget *>(u"ThumbView"_qs);
    ASSERT_TRUE(thumbs);
    // The page box keeps its place and size as the count grows a digit, and the status panes
    // theirs as their texts change: the status bar is not laid out again, nor the tool bars for
    // the count (they are, for the commands enabled as the pages come).
    auto *pageBox = frame->findChild<QLabel *>(u"2068"_qs);
    ASSERT_TRUE(pageBox);
    ASSERT_TRUE(ProcessEventsUntil([&] {
        return thumbs->count() == 3 && dynamic_cast<CThumbView *>(thumbs)->PendingThumbnails() == 0
               && pageBox->isVisible();
    }));
    const QRect box = pageBox->geometry();
    const QString scanSize = frame->Pane(4)->text();
    LayoutRequests relaid;
    frame->statusBar()->installEventFilter(&relaid);
    // Every picture set on a row that is not the grey place holder.
    std::vector<int> drawn;
    QObject::connect(thumbs->model(),
                     &QAbstractItemModel::dataChanged,
                     thumbs,
                     [&](const QModelIndex &from, const QModelIndex &to, const QList<int> &roles) {
                         if (!roles.isEmpty() && !roles.contains(Qt::DecorationRole))
                             return;
                         for (int row = from.row(); row <= to.row(); ++row) {
                             const QImage picture = thumbs->item(row)
                                                        ->icon()
                                                        .pixmap(CPageGeometry::kThumbSize)
                                                        .toImage();
                             if (picture.pixel(60, 60) != CThumbView::kBackground)
                                 drawn.push_back(row);
                         }
                     });
    ASSERT_TRUE(frame->OpenDocument(m_home.file(u"long.tif"_qs)));
    EXPECT_LT(frame->Doc().GetPageCount(), kPages) << "the first page is shown before the rest";
    EXPECT_EQ(pageBox->text(), u"1/30"_qs);
    EXPECT_EQ(pageBox->geometry(), box);
    EXPECT_GE(pageBox->contentsRect().width(), pageBox->fontMetrics().horizontalAdvance(u"1/30"_qs));
    ASSERT_TRUE(ProcessEventsUntil(
        [&] {
            return frame->Doc().GetPageCount() == kPages && thumbs->count() == kPages
                   && int(drawn.size()) >= kPages;
        },
        20000));
    // What would come late comes within a few more turns of the loop.
    QTest::qWait(100);
    std::vector<int> inOrder(kPages);
    std::iota(inOrder.begin(), inOrder.end(), 0);
    EXPECT_EQ(drawn, inOrder);
    EXPECT_EQ(thumbs->item(kPages - 1)->text(), u"Page 30"_qs);
    EXPECT_EQ(thumbs->currentRow(), 0);
    EXPECT_EQ(pageBox->geometry(), box);
    EXPECT_NE(frame->Pane(4)->text(), scanSize);
    EXPECT_EQ(relaid.count, 0);

    // A count longer than the box was made for widens it.
    frame->SetPageIndicator(u"12345/123456"_qs);
    EXPECT_GE(pageBox->contentsRect().width(),
              pageBox->fontMetrics().horizontalAdvance(u"12345/123456"_qs));
}

// Reply and Forward turn the fax being viewed into one to send, and the title says which.
TEST_F(ViewerAsUserTest, ReplyAndForwardRetitleTheWindow)
{
    const QString fax = ReceivedFax();
    for (const auto &[command, title] :
         {std::pair{CViewerFrameController::ID_FAX_REPLY, u"Reply Fax"_qs},
          std::pair{CViewerFrameController::ID_FAX_FORWARD, u"Forward Fax"_qs}}) {
        SCOPED_TRACE(title.toStdString());
        CMainFrame *frame = Start(fax);
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->windowTitle(), u"View Fax"_qs);
        frame->Action(command)->trigger();
        EXPECT_EQ(m_viewer->App().m_nViewerMode, VIEWER_MODE_SEND);
        EXPECT_EQ(frame->windowTitle(), title);
        m_viewer.reset();
    }
}

// Started without a file, the viewer makes a new fax and says so.
TEST_F(ViewerAsUserTest, TheViewerWithoutAFileIsANewFax)
{
    CMainFrame *frame = Start(QString());
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->windowTitle(), u"New Fax"_qs);
}

// Date/Time places a stamp of the local date and time where the page is clicked, as Text places
// a text: it moves with the select tool and is part of the saved page. A fax only viewed does not
// offer it.
TEST_F(ViewerAsUserTest, DateTimePlacesAStampThatMovesAndIsSaved)
{
    CMainFrame *frame = Start(ReceivedFax());
    ASSERT_TRUE(frame);
    EXPECT_FALSE(MenuCommand(frame, CLintrelDoc::ID_INSERT_DATETIME)->isEnabled());
    m_viewer.reset();

    frame = Start(Scan());
    ASSERT_TRUE(frame);
    QAction *command = MenuCommand(frame, CLintrelDoc::ID_INSERT_DATETIME);
    ASSERT_TRUE(command);
    ASSERT_TRUE(command->isEnabled());
    CLintrelView *view = nullptr;
    for (QAbstractScrollArea *area : frame->findChildren<QAbstractScrollArea *>())
        view = view ? view : dynamic_cast<CLintrelView *>(area);
    ASSERT_TRUE(view);
    ASSERT_TRUE(ProcessEventsUntil([&] { return view->isVisible(); }));
    CFaxPage *page = view->Document().GetCurPage();
    ASSERT_TRUE(page);
    ASSERT_EQ(page->GetCount(), 1);

    const QDate before = QDate::currentDate();
    command->trigger();
    const QPoint click = view->viewport()->rect().center();
    const QPoint pagePoint = view->ClientToPage(click);
    ASSERT_GE(pagePoint.x(), 0);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, click);
    ASSERT_EQ(page->GetCount(), 2);
    CDrawObject *stamp = page->GetAt(1);
    ASSERT_EQ(stamp->GetType(), CDrawObject::TYPE_DATETIME);
    const QString text = static_cast<CTextObject *>(stamp)->m_strText;
    const QLocale locale = QLocale::system();
    EXPECT_TRUE(text.contains(locale.toString(before, QLocale::ShortFormat))
                || text.contains(locale.toString(QDate::currentDate(), QLocale::ShortFormat)))
        << text.toStdString();
    EXPECT_EQ(stamp->GetRect().topLeft(), pagePoint);
    EXPECT_EQ(view->Document().m_nToolMode, CLintrelDoc::TOOL_SELECT);
    EXPECT_TRUE(view->Document().IsModified());

    // Dragged with the select tool, it follows the pointer.
    const QPoint grab = click + QPoint(2, 2);
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, grab);
    EXPECT_EQ(view->SelectedAnnotation(), stamp);
    QMouseEvent move(QEvent::MouseMove,
                     QPointF(grab + QPoint(0, 100)),
                     view->viewport()->mapToGlobal(QPointF(grab + QPoint(0, 100))),
                     Qt::NoButton,
                     Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &move);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, grab + QPoint(0, 100));
    const QRect placed = stamp->GetRect();
    EXPECT_EQ(placed.left(), pagePoint.x());
    EXPECT_GT(placed.top(), pagePoint.y() + 100);

    // The saved page carries the stamp where it was left, and only there.
    const QString saved = m_home.file(u"stamped.tif"_qs);
    m_picker.QueueFiles({saved});
    MenuCommand(frame, CLintrelDoc::ID_FILE_SAVE_AS)->trigger();
    CxImage first;
    ASSERT_TRUE(first.Load(saved, CXIMAGE_FORMAT_TIF));
    const QImage image = first.GetImage();
    ASSERT_EQ(image.width(), 1728);
    const auto blackIn = [&](const QRect &area) {
        int black = 0;
        for (int y = std::max(0, area.top()); y <= std::min(image.height() - 1, area.bottom()); ++y)
            for (int x = std::max(0, area.left()); x <= std::min(image.width() - 1, area.right());
                 ++x)
                black += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
        return black;
    };
    EXPECT_GT(blackIn(placed), 50);
    EXPECT_EQ(blackIn(placed.translated(0, -placed.height() - 100)), 0);
}

// An enhanced metafile (made by LibreOffice) opens as a fax page where LibreOffice is installed,
// and says what is missing where it is not.
TEST_F(ViewerAsUserTest, AnEnhancedMetafileOpensThroughLibreOffice)
{
    const QString drawing = m_home.file(u"drawing.emf"_qs);
    ASSERT_TRUE(QFile::copy(TestDataFolder() + u"image/drawing.emf"_qs, drawing));
    CIniFile ini;
    ini.SetPathName(m_home.file(u"UserSetting.ini"_qs));
    ASSERT_TRUE(ini.WriteBool(u"ImageConvertOptions", u"BWNoPrompt", TRUE));

    {
        // No LibreOffice on the path: the viewer says which program it lacks.
        TempFolder empty;
        const QByteArray path = qgetenv("PATH");
        ScopedReset restore([path] { qputenv("PATH", path); });
        qputenv("PATH", empty.path().toUtf8());
        m_viewer = std::make_unique<CLintrelProgram>(m_install.path(), m_home.path(), drawing);
        m_viewer->Start();
        const std::vector<CMessageBoxSpy::Call> calls = m_boxes.Calls();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_TRUE(calls[0].text.contains(u"LibreOffice"_qs)) << calls[0].text.toStdString();
        EXPECT_TRUE(calls[0].text.contains(u"\"soffice\""_qs)) << calls[0].text.toStdString();
        m_viewer.reset();
    }
    if (QStandardPaths::findExecutable(u"soffice"_qs).isEmpty()) {
        GTEST_SKIP() << "LibreOffice (soffice) is not installed: enhanced metafiles cannot be "
                        "drawn here";
    }
    CMainFrame *frame = Start(drawing);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->findChild<QLabel *>(u"2068"_qs)->text(), u"1/1"_qs);
    EXPECT_EQ(frame->Pane(3)->text(), u"1728 x 2200"_qs);
    EXPECT_EQ(m_boxes.Count(), 1u) << "only the box of the first start";
}

// While a page from a metafile waits for LibreOffice, what the user does in the viewer's window
// is dropped, before the busy box shows and while it does: a double-click on Rotate, Ctrl+O and
// the window manager's close run nothing during the wait or after it. The box's Cancel ends the
// conversion.
TEST_F(ViewerAsUserTest, InputDuringAConversionIsDropped)
{
    // A LibreOffice that does not finish.
    TempFolder bin;
    ASSERT_TRUE(bin.write(u"soffice"_qs, "#!/bin/sh\nsleep 60 &\nwait\n"));
    QFile::setPermissions(bin.file(u"soffice"_qs),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    ScopedReset restore([path] {
        qputenv("PATH", path);
        SetBusyHandler({});
    });
    qputenv("PATH", bin.path().toUtf8() + ":" + path);
    const QString drawing = m_home.file(u"drawing.emf"_qs);
    ASSERT_TRUE(QFile::copy(TestDataFolder() + u"image/drawing.emf"_qs, drawing));

    CMainFrame *frame = Start(ReceivedFax());
    ASSERT_TRUE(frame);
    // The program's busy box; boxes and pickers still answered here.
    InstallWidgetUi();
    CMessageBoxSpy boxes;
    CFilePickerSpy picker;
    QWidget *focus = QApplication::focusWidget();
    ASSERT_TRUE(focus);
    QAction *rotate = frame->ToolBar(1)->actions().value(0);
    ASSERT_TRUE(rotate);
    auto *rotateButton = qobject_cast<QToolButton *>(frame->ToolBar(1)->widgetForAction(rotate));
    ASSERT_TRUE(rotateButton);
    int rotations = 0;
    QObject::connect(rotate, &QAction::triggered, [&] { ++rotations; });

    const auto useTheWindow = [&] {
        QTest::mouseDClick(frame->windowHandle(),
                           Qt::LeftButton,
                           {},
                           rotateButton->mapTo(frame, rotateButton->rect().center()));
        QTest::keyClick(focus, Qt::Key_O, Qt::ControlModifier);
        QCloseEvent close;
        QCoreApplication::sendEvent(frame->windowHandle(), &close);
    };
    QTimer::singleShot(50, useTheWindow);
    bool usedUnderTheBox = false;
    QTimer user;
    WhenBusyBoxShows(user, [&](QProgressDialog &box) {
        useTheWindow();
        usedUnderTheBox = true;
        if (auto *cancel = box.findChild<QPushButton *>())
            QTest::mouseClick(cancel, Qt::LeftButton);
    });
    picker.QueueFiles({drawing});
    QElapsedTimer clock;
    clock.start();
    MenuCommand(frame, CLintrelDoc::ID_NEW_PAGE_FROM_FILE)->trigger();
    EXPECT_LT(clock.elapsed(), 15000);
    EXPECT_TRUE(usedUnderTheBox);
    ProcessEventsUntil([] { return false; }, 200);
    EXPECT_EQ(rotations, 0);
    EXPECT_EQ(picker.FileRequests().size(), 1u) << "only the page's";
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(frame->findChild<QLabel *>(u"2068"_qs)->text(), u"1/1"_qs);
}
