/*
 * Builds the main window around one document and passes commands and messages between its parts. A
 * command goes through OnCommand(): the frame's own first, then the controller's, then the view's
 * and the document's, after which UpdateCommands() sets what is enabled. OpenDocument() prepares
 * the views, and the first paint, or a timer if none comes, starts loading the remaining pages in
 * steps. Closing can be refused by the controller; once it is accepted, m_bClosed keeps OnClose()
 * from running a second time.
 */
#include "MainFrame.h"

#include "AboutDlg.h"
#include "FaxInfoBar.h"
#include "RecipientBar.h"
#include "RecipientBarHost.h"

#include "viewer/frame/FrameScanner.h"
#include "viewer/frame/LintrelDocAdapter.h"

#include "viewer/doc/LintrelDoc.h"
#include "viewer/doc/ui/LintrelView.h"
#include "viewer/doc/ui/ThumbView.h"

#include "viewer/core/LintrelApp.h"

#include "platform/messages/Messages.h"
#include "platform/scan/SaneSources.h"
#include "platform/scan/widgets/SourceChooserDlg.h"
#include "platform/ui/StringTable.h"
#include "platform/ui/widgets/LockKeyPanes.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

namespace lintrel {

namespace {

// A label of a fixed size made wide and tall enough for its text (a translation's script may
// be taller), if it is not.
void WidenFixed(QLabel *label)
{
    const QSize hint = label->sizeHint();
    // A fixed size is also the maximum size, so the maximum tells the present width. A label of 70
    // whose text needs 85 grows to 85 and stays there when a text of 40 follows.
    if (hint.width() > label->maximumWidth())
        label->setFixedWidth(hint.width());
    if (hint.height() > label->maximumHeight())
        label->setFixedHeight(hint.height());
}

// The tool bar pictures: strips of 16 x 15 buttons.
constexpr QSize kButtonSize(16, 15);

} // namespace

// A link passed in stays the caller's and must outlive the frame; without one the frame makes its
// own and m_ownLink keeps it. The same goes for the scan loader: a null one is replaced by a
// loader that asks through the frame's own source chooser.
CMainFrame::CMainFrame(CLintrelApp &app, CTwain::SourceManagerLoader scanLoader, IClientLink *link)
    : CLintrelDocAppHost(app)
    , m_app(app)
    , m_ownLink(link ? nullptr : std::make_unique<CClientLink>(app.m_strInstallFolder))
    , m_link(link ? link : m_ownLink.get())
    , m_doc(std::make_unique<CLintrelDoc>(*this))
    , m_adapter(std::make_unique<CLintrelDocAdapter>(*m_doc))
{
    setObjectName(QStringLiteral("2002"));
    // The handle has to exist before the recipient bar's host is given it below.
    CreateHandle(true, this);
    if (!scanLoader) {
        m_chooser = std::make_unique<CSourceChooserDlg>(this);
        // The loader holds a bare pointer, so m_chooser must last as long as the scanner can call
        // it.
        CSourceChooserDlg *chooser = m_chooser.get();
        scanLoader = [chooser] { return CreateSaneSourceManager(chooser); };
    }
    m_scanner = std::make_unique<CFrameScanner>(app, *this, *m_link, std::move(scanLoader));
    // Scanner and controller share one adapter, and so work on the same document as the two views.
    m_scanner->SetDocument(m_adapter.get());
    m_controller = std::make_unique<CViewerFrameController>(app, *this, *m_link, m_scanner.get());
    m_controller->SetDocument(m_adapter.get());
    m_barHost = std::make_unique<CRecipientBarHost>(app, *m_link, this, GetSafeHwnd());

    // The tool bars come before the menus, which reuse their actions and pass empty texts for many
    // of them.
    CreateToolBars();
    CreateMenus();
    CreateStatusBar();

    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_infoBar = new CFaxInfoBar(central);
    m_recipientBar
        = new CRecipientBar(m_controller->RecipientBar(), *m_barHost, app.IniPath(), central);
    // Both bars start hidden and appear when ShowBar() asks for them.
    m_infoBar->hide();
    m_recipientBar->hide();
    connect(m_recipientBar, &CRecipientBar::sendRequested, this, [this] {
        m_controller->OnCommand(CViewerFrameController::ID_FAX_SEND);
        UpdateCommands();
    });

    m_splitter = new QSplitter(Qt::Horizontal, central);
    m_thumbs = new CThumbView(*m_doc, m_splitter);
    m_thumbs->setMinimumWidth(120);
    // A page chosen from the thumbnails changes what Previous and Next can do.
    connect(m_thumbs, &QListWidget::currentRowChanged, this, [this] { UpdateCommands(); });
    m_view = new CLintrelView(*m_doc, m_splitter);
    m_view->setMinimumWidth(30);
    // The page is painted in the viewport, so the first paint has to be watched there and not on
    // the view itself.
    m_view->viewport()->installEventFilter(this);
    m_firstPaint.setSingleShot(true);
    m_firstPaint.setInterval(kFirstPaintWaitMs);
    connect(&m_firstPaint, &QTimer::timeout, this, &CMainFrame::AfterFirstPaint);
    m_thumbs->SetPageView(m_view);
    m_splitter->addWidget(m_thumbs);
    m_splitter->addWidget(m_view);
    // Width gained by the window goes to the page; the thumbnails keep theirs until the user drags
    // the splitter.
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setSizes({165, 600});

    layout->addWidget(m_infoBar);
    layout->addWidget(m_recipientBar);
    layout->addWidget(m_splitter, 1);
    setCentralWidget(central);
    // Wide enough for the toolbars side by side (a language's longer texts need more), within
    // the screen when it is wide enough for the usual size.
    int width = 10;
    // Visible bars of 200, 300, 250 and 180 need 10 + 930 + 4 * 6 = 964. A screen 1920 wide leaves
    // that as it is, one of 940 cuts it to 940, and one under 900 is not taken into account.
    for (const QToolBar *bar : m_toolBars) {
        if (!bar->isHidden())
            width += bar->sizeHint().width() + 6; // and the room between bars
    }
    width = std::max(900, width);
    if (const QScreen *screen = this->screen(); screen && screen->availableGeometry().width() >= 900)
        width = std::min(width, screen->availableGeometry().width());
    resize(width, 700);

    // Comes after the bars and views are made, because the controller holds this frame and can
    // call back into it.
    m_controller->OnCreate();
    PostMessage(GetSafeHwnd(), CViewerFrameController::WM_BRING_TO_FRONT, 0, 0);
}

// A frame destroyed without having been closed still reports OnClose() once, while its members
// exist. The splitter is deleted by hand because Qt would delete child widgets in the base
// destructor, after m_doc is gone.
CMainFrame::~CMainFrame()
{
    if (!m_bClosed)
        m_controller->OnClose();
    DestroyHandle();
    // The views leave the document before it goes.
    delete m_splitter;
}

// The strip's file name is also the bar's object name. Buttons take their pictures from left to
// right in list order, so changing the order of the list means changing the strip too. An id of 0
// is a separator and takes no picture.
QToolBar *CMainFrame::AddToolBar(const QString &title,
                                 const char *strip,
                                 std::initializer_list<std::pair<UINT, QString>> buttons)
{
    auto *bar = addToolBar(title);
    bar->setObjectName(QString::fromLatin1(strip));
    bar->setIconSize(kButtonSize);
    const QPixmap pictures(m_app.m_strInstallFolder + QStringLiteral("res/")
                           + QString::fromLatin1(strip));
    int index = 0;
    for (const auto &[id, text] : buttons) {
        if (id == 0) {
            bar->addSeparator();
            continue;
        }
        // A command on two bars is one action; its button still takes a cell of this strip.
        QAction *action = m_actions.count(id) ? nullptr : new QAction(text, this);
        // The existing action keeps the text, picture and connection it got first, so the text
        // given here is ignored.
        if (!action) {
            bar->addAction(m_actions[id]);
            ++index;
            continue;
        }
        action->setData(id);
        action->setObjectName(QString::number(id));
        // The cell starts at index times 16: the fifth picture, index 4, is cut from x = 64. On
        // the last bar that is the save button, as the two separators before it are not counted.
        if (!pictures.isNull())
            action->setIcon(QIcon(pictures.copy(index * kButtonSize.width(),
                                                0,
                                                kButtonSize.width(),
                                                kButtonSize.height())));
        ++index;
        // The id is captured by value, since the list it comes from is gone when the button is
        // pressed.
        connect(action, &QAction::triggered, this, [this, id] {
            OnCommand(id);
            UpdateCommands();
        });
        m_actions[id] = action;
        bar->addAction(action);
    }
    // Without its strip the bar shows the texts, so the commands can still be told apart.
    bar->setToolButtonStyle(pictures.isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonIconOnly);
    return bar;
}

void CMainFrame::CreateToolBars()
{
    using C = CViewerFrameController;
    m_toolBars[0] = AddToolBar(tr("Fax"),
                               "toolbar_faxaction.png",
                               {{C::ID_FAX_SEND, tr("Send")},
                                {C::ID_FAX_REPLY, tr("Reply")},
                                {C::ID_FAX_FORWARD, tr("Forward")}});
    m_toolBars[1] = AddToolBar(tr("View"),
                               "toolbar_faxview.png",
                               {{2069, tr("Rotate right")},
                                {2070, tr("Rotate left")},
                                {2064, tr("Zoom in")},
                                {2065, tr("Zoom out")},
                                {2067, tr("Previous")},
                                {2066, tr("Next")}});
    m_pageIndicator = new QLabel(m_toolBars[1]);
    m_pageIndicator->setObjectName(QStringLiteral("2068"));
    // Of a fixed size, wide enough for counts of four digits: a text of another width would
    // lay out and repaint every tool bar again, when a long fax opens and at each page turned.
    m_pageIndicator->setAlignment(Qt::AlignCenter);
    // The sample text is there to be measured and is cleared once the size is fixed.
    m_pageIndicator->setText(QStringLiteral("0000/0000"));
    m_pageIndicator->setFixedSize(m_pageIndicator->sizeHint());
    m_pageIndicator->clear();
    // Inserted before Next, which puts the page count between Previous and Next. The action exists
    // by now because AddToolBar() has just made it.
    m_toolBars[1]->insertWidget(Action(2066), m_pageIndicator);
    m_toolBars[2] = AddToolBar(tr("Page"),
                               "toolbar_pageedit.png",
                               {{C::ID_PAGE_SCAN, tr("Scan")},
                                {C::ID_PAGE_REMOVE, tr("Remove")},
                                {C::ID_PAGE_MOVEUP, tr("Move up")},
                                {C::ID_PAGE_MOVEDOWN, tr("Move down")},
                                {32799, tr("Split")}});
    m_toolBars[3] = AddToolBar(tr("Fax Edit"),
                               "toolbar_fax_edit.png",
                               {{C::ID_INSERT_SIGN, tr("Signature")},
                                {C::ID_INSERT_TEXT, tr("Text")},
                                {C::ID_INSERT_DATETIME, tr("Date/Time")}});
    // This bar must be made after bars 1 and 3: the entries with empty texts rely on the actions
    // made there. Made earlier, it would create those actions itself, without a text.
    m_toolBars[4] = AddToolBar(tr("Fax"),
                               "toolbar_report.png",
                               {{2064, QString()},
                                {2065, QString()},
                                {0, QString()},
                                {C::ID_INSERT_SIGN, QString()},
                                {C::ID_INSERT_TEXT, QString()},
                                {0, QString()},
                                {32803, tr("Save as")},
                                {0, QString()},
                                {57607, tr("Print")}});
    m_toolBars[4]->hide();
}

QAction *CMainFrame::MenuAction(QMenu *menu, UINT id, const QString &text)
{
    // Menu and tool bar share one action per command, so enabling it or giving it a shortcut works
    // for both. The text counts only when the action is new.
    QAction *action = Action(id);
    if (!action) {
        action = new QAction(text, this);
        action->setData(id);
        action->setObjectName(QString::number(id));
        connect(action, &QAction::triggered, this, [this, id] {
            OnCommand(id);
            UpdateCommands();
        });
        m_actions[id] = action;
    }
    menu->addAction(action);
    return action;
}

void CMainFrame::CreateMenus()
{
    using C = CViewerFrameController;
    QMenu *file = menuBar()->addMenu(tr("&File"));
    file->setObjectName(QStringLiteral("FileMenu"));
    MenuAction(file, ID_FILE_OPEN, tr("&Open..."))->setShortcut(QKeySequence::Open);
    MenuAction(file, CLintrelDoc::ID_FILE_SAVE_AS, tr("Save &As..."));
    MenuAction(file, CLintrelDoc::ID_PAGE_SAVE_AS, tr("Page Save As..."));
    MenuAction(file, CLintrelDoc::ID_NEW_PAGE_FROM_FILE, tr("Create a new page from file..."));
    file->addSeparator();
    MenuAction(file, CLintrelView::ID_FILE_PRINT, tr("Print"))->setShortcut(QKeySequence::Print);
    MenuAction(file, CLintrelView::ID_FILE_PRINT_PREVIEW, tr("Print Pre&view"));
    file->addSeparator();
    MenuAction(file, ID_APP_EXIT, tr("E&xit"));

    QMenu *fax = menuBar()->addMenu(tr("F&ax"));
    // These three are on the first tool bar already, so their texts come from there.
    for (UINT id : {C::ID_FAX_SEND, C::ID_FAX_REPLY, C::ID_FAX_FORWARD})
        MenuAction(fax, id, QString());

    QMenu *view = menuBar()->addMenu(tr("&View"));
    for (UINT id : {CLintrelDoc::ID_ZOOM_IN,
                    CLintrelDoc::ID_ZOOM_OUT,
                    CLintrelDoc::ID_PREV_PAGE,
                    CLintrelDoc::ID_NEXT_PAGE,
                    CLintrelDoc::ID_ROTATE_RIGHT,
                    CLintrelDoc::ID_ROTATE_LEFT})
        MenuAction(view, id, QString());

    QMenu *page = menuBar()->addMenu(tr("&Page"));
    for (UINT id :
         {C::ID_PAGE_SCAN, C::ID_PAGE_REMOVE, C::ID_PAGE_MOVEUP, C::ID_PAGE_MOVEDOWN, UINT(32799)})
        MenuAction(page, id, QString());

    QMenu *edit = menuBar()->addMenu(tr("&Edit"));
    for (UINT id : {C::ID_INSERT_SIGN, C::ID_INSERT_TEXT, C::ID_INSERT_DATETIME})
        MenuAction(edit, id, QString());

    QMenu *help = menuBar()->addMenu(tr("&Help"));
    MenuAction(help, ID_APP_ABOUT, tr("&About Lintrel..."));
}

void CMainFrame::ShowAbout()
{
    // exec() returns when the box is closed, so it can live on the stack. With the frame as parent
    // it shows the frame's icon.
    CAboutDlg about(CLintrelApp::GetFileVersionString(), this);
    about.exec();
}

void CMainFrame::CreateStatusBar()
{
    // Pane 0 the message, 1 the task, 2 the server, 3 spare, 4 the file size in KB, then the
    // Caps Lock, Num Lock and Scroll Lock indicators. The widths are the least: a longer text
    // (a translation's) widens its pane instead of being cut. Panes 1 to 4 have a fixed size,
    // which only grows: a new text does not lay out the status bar and the window again.
    static constexpr int widths[] = {0, 70, 110, 80, 50, 0, 0, 0};
    for (int i = 0; i < int(m_panes.size()); ++i) {
        QLabel *pane = m_panes[size_t(i)] = new QLabel(this);
        pane->setObjectName(QStringLiteral("pane%1").arg(i));
        // A width of 0 leaves the pane to size itself. The others are measured with a digit in
        // them, to get the height of a line of text, and then emptied.
        if (widths[i]) {
            pane->setText(QStringLiteral("0"));
            pane->setFixedSize(std::max(widths[i], pane->sizeHint().width()),
                               pane->sizeHint().height());
            pane->clear();
        }
        // The message pane takes the free width on the left; the permanent panes stay at the
        // right, where temporary messages do not cover them.
        if (i == 0)
            statusBar()->addWidget(m_panes[0], 1);
        else
            statusBar()->addPermanentWidget(m_panes[size_t(i)]);
    }
    new CLockKeyPanes(m_panes[5], m_panes[6], m_panes[7]);
}

QAction *CMainFrame::Action(UINT id) const
{
    // Looked up with find(), as operator[] would add a null action for an unknown id and
    // UpdateCommands() uses each entry without a check.
    const auto it = m_actions.find(id);
    return it == m_actions.end() ? nullptr : it->second;
}

IFrameDocument &CMainFrame::Document()
{
    return *m_adapter;
}

// Starts from the controller's answer for each command. Turning and removing pages is then decided
// by the document alone, while zoom, rotate, save and print need both the controller's consent and
// at least one page. It has to run after anything that can change the page, the page count or the
// mode.
void CMainFrame::UpdateCommands()
{
    for (const auto &[id, action] : m_actions) {
        bool enabled = m_controller->IsCommandEnabled(id);
        switch (id) {
        case CLintrelDoc::ID_NEXT_PAGE:
            enabled = m_doc->CanNextPage();
            break;
        case CLintrelDoc::ID_PREV_PAGE:
            enabled = m_doc->CanPrevPage();
            break;
        case CLintrelDoc::ID_REMOVE_PAGE:
            enabled = m_doc->CanRemovePage();
            break;
        case CLintrelDoc::ID_ZOOM_IN:
        case CLintrelDoc::ID_ZOOM_OUT:
        case CLintrelDoc::ID_ROTATE_RIGHT:
        case CLintrelDoc::ID_ROTATE_LEFT:
        case CLintrelDoc::ID_FAX_SAVE_AS:
        case CLintrelDoc::ID_FILE_SAVE_AS:
        case CLintrelDoc::ID_PAGE_SAVE_AS:
        case CLintrelView::ID_FILE_PRINT:
        case CLintrelView::ID_FILE_PRINT_PREVIEW:
            enabled = enabled && m_doc->HasPages();
            break;
        default:
            break;
        }
        action->setEnabled(enabled);
    }
}

bool CMainFrame::OnCommand(UINT id)
{
    switch (id) {
    case ID_FILE_OPEN:
        m_app.OnFileOpen();
        return true;
    case ID_APP_ABOUT:
        ShowAbout();
        return true;
    case ID_APP_EXIT:
        close();
        return true;
    default:
        break;
    }
    // True means the controller has dealt with the command, and the view and document do not see
    // it.
    if (m_controller->OnCommand(id))
        return true;
    // A command the controller has disabled stops here, even if it did not come from a greyed
    // button.
    if (!m_controller->IsCommandEnabled(id))
        return false;
    // The document is asked only when the view does not know the command.
    return m_view->OnCommand(id) || m_doc->OnCommand(id);
}

bool CMainFrame::OpenDocument(const QString &path)
{
    // An empty path starts a new document. On failure the views are left alone and no loading is
    // started.
    const bool opened = path.isEmpty() ? m_doc->OnNewDocument() : m_doc->OnOpenDocument(path);
    if (!opened)
        return false;
    // The first page is painted before anything else is made: the other pages of a long fax
    // and the thumbnails' pictures follow it a few at a time, between the window's own events.
    m_thumbs->HoldPictures();
    m_thumbs->OnInitialUpdate();
    m_view->OnInitialUpdate();
    UpdateCommands();
    // Set before the timer starts; the first paint or the timer, whichever comes first, clears it.
    m_bWaitingForPaint = true;
    m_firstPaint.start();
    return true;
}

bool CMainFrame::eventFilter(QObject *watched, QEvent *event)
{
    // Queued from the paint, the rest runs once the painted window is on the screen.
    if (m_bWaitingForPaint && event->type() == QEvent::Paint && watched == m_view->viewport())
        QTimer::singleShot(0, this, &CMainFrame::AfterFirstPaint);
    return QMainWindow::eventFilter(watched, event);
}

void CMainFrame::AfterFirstPaint()
{
    // Several paints can queue this call before the first one runs, and the timer can fire too.
    // The flag lets one through, so the loading chain starts once per opened document.
    if (!m_bWaitingForPaint)
        return;
    m_bWaitingForPaint = false;
    m_firstPaint.stop();
    // Lifts the hold that OpenDocument() put on the thumbnails, now that the first page is
    // visible.
    m_thumbs->ReleasePictures();
    LoadMorePages();
}

void CMainFrame::LoadMorePages()
{
    // Loads one batch and says whether more is waiting. More pages can make Next possible, hence
    // the update of the commands after each batch.
    const bool more = m_doc->LoadPendingPages(kPagesPerStep);
    UpdateCommands();
    // A new timer call instead of a loop lets input and painting run between batches. As it is
    // bound to this frame, it is dropped if the frame is destroyed first.
    if (more)
        QTimer::singleShot(0, this, &CMainFrame::LoadMorePages);
}

void CMainFrame::SetMode(const QString &text)
{
    show();
    m_controller->SetMode(text);
    UpdateCommands();
}

void CMainFrame::SetTitle(const QString &title)
{
    setWindowTitle(title);
}

void CMainFrame::SetStatusText(int pane, const QString &text)
{
    // The lock-key indicators after pane 4 keep their own texts.
    if (pane < 0 || pane >= 5)
        return;
    m_panes[size_t(pane)]->setText(text);
    // Pane 0 has no fixed size and stretches by itself, so it is not widened.
    if (pane > 0)
        WidenFixed(m_panes[size_t(pane)]);
}

void CMainFrame::SetPageIndicator(const QString &text)
{
    m_pageIndicator->setText(text);
    // Counts up to 9999/9999 normally fit the size set at the start; a longer text such as
    // 10000/12000 widens the label once and the room is kept.
    WidenFixed(m_pageIndicator);
}

void CMainFrame::CollectRecipients(FAX_HEADER *header, QString *text)
{
    // Commit comes first so that the controller's recipient data is up to date when GetParams()
    // reads it.
    m_recipientBar->Commit();
    m_controller->RecipientBar().GetParams(header, text);
}

bool CMainFrame::AppendPrintedFile(const QString &path)
{
    return m_adapter->AppendPrintedFile(path);
}

void CMainFrame::BringToFront()
{
    // A minimised window has to be restored first; raising and activating alone would leave it
    // minimised.
    showNormal();
    raise();
    activateWindow();
}

void CMainFrame::ShowBar(int bar, bool show)
{
    // The two named bars are tested before the number is used as an index into the tool bars,
    // where 4 is the one hidden at the start. Other numbers are ignored.
    if (bar == InfoBar)
        m_infoBar->setVisible(show);
    else if (bar == RecipientBar)
        m_recipientBar->setVisible(show);
    else if (bar >= 0 && bar < int(m_toolBars.size()))
        m_toolBars[size_t(bar)]->setVisible(show);
}

void CMainFrame::CommitRecipientBar()
{
    m_recipientBar->Commit();
}

void CMainFrame::RefreshRecipientBar()
{
    m_recipientBar->Refresh();
}

void CMainFrame::RefreshInfoBar()
{
    m_infoBar->ShowFax(m_controller->InfoBar());
}

void CMainFrame::RunContactsSelection()
{
    m_recipientBar->OnButtonContacts();
}

void CMainFrame::Minimize()
{
    showMinimized();
}

void CMainFrame::Restore()
{
    showNormal();
}

LRESULT CMainFrame::WindowProc(MSG &msg)
{
    if (msg.message == CLintrelApp::WM_MERGE_PRINT)
        return m_app.OnMergePrint(*this, msg.lParam);
    // The controller hears of the message before close() runs, and closeEvent() can still refuse.
    // The result is 0 either way.
    if (msg.message == WM_CLOSE) {
        m_controller->OnCloseMessage();
        close();
        return 0;
    }
    // Stays 0 unless the controller writes a result. The commands are updated afterwards because a
    // message can change the mode or the document.
    LRESULT result = 0;
    m_controller->HandleMessage(msg, &result);
    UpdateCommands();
    return result;
}

void CMainFrame::closeEvent(QCloseEvent *event)
{
    // A fax being made is not thrown away without asking.
    if (!m_bClosed && !m_controller->QueryClose()) {
        event->ignore();
        return;
    }
    // The base class can refuse as well, so nothing is marked closed until the event comes back
    // accepted.
    QMainWindow::closeEvent(event);
    if (!event->isAccepted())
        return;
    if (!m_bClosed) {
        // Set before OnClose(), so a close arriving during that call, or the destructor later,
        // does not report it again. A later close also skips the question.
        m_bClosed = true;
        m_controller->OnClose();
    }
    // Accepting the event only hides the window; this ends the event loop.
    QCoreApplication::quit();
}

} // namespace lintrel
