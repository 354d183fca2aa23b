#include "MainFrame.h"

#include "FaxInfoBar.h"
#include "RecipientBar.h"
#include "RecipientBarHost.h"

#include "viewer/frame/FrameScanner.h"
#include "viewer/frame/PageListDocument.h"

#include "viewer/core/FaxPage.h"
#include "viewer/core/LintrelApp.h"

#include "platform/messages/Messages.h"
#include "platform/scan/SaneSourceManager.h"
#include "platform/scan/widgets/SourceChooserDlg.h"
#include "platform/ui/StringTable.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QScrollArea>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// The tool bar pictures: strips of 16 x 15 buttons.
constexpr QSize kButtonSize(16, 15);
// The page view's start zoom.
constexpr double kPageZoom = 0.5;
constexpr int kThumbWidth = 120;

} // namespace

CMainFrame::CMainFrame(CLintrelApp &app,
                       IPageHost *pageHost,
                       CTwain::SourceManagerLoader scanLoader,
                       IClientLink *link)
    : m_app(app)
    , m_ownLink(link ? nullptr : std::make_unique<CClientLink>(app.m_strProgramFolder))
    , m_link(link ? link : m_ownLink.get())
    , m_doc(std::make_unique<CPageListDocument>(pageHost, app.m_strProgramFolder))
{
    setObjectName(QStringLiteral("2002"));
    CreateHandle(true, this);
    if (!scanLoader) {
        m_chooser = std::make_unique<CSourceChooserDlg>(this);
        CSourceChooserDlg *chooser = m_chooser.get();
        scanLoader = [chooser] { return std::make_unique<CSaneSourceManager>(chooser); };
    }
    m_scanner = std::make_unique<CFrameScanner>(app, *this, *m_link, std::move(scanLoader));
    m_scanner->SetDocument(m_doc.get());
    m_controller = std::make_unique<CViewerFrameController>(app, *this, *m_link, m_scanner.get());
    m_controller->SetDocument(m_doc.get());
    m_barHost = std::make_unique<CRecipientBarHost>(app, *m_link, this, GetSafeHwnd());
    m_doc->m_onUpdate = [this](LPARAM) { OnDocumentChanged(); };

    CreateToolBars();
    CreateStatusBar();

    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_infoBar = new CFaxInfoBar(central);
    m_recipientBar
        = new CRecipientBar(m_controller->RecipientBar(), *m_barHost, app.IniPath(), central);
    m_infoBar->hide();
    m_recipientBar->hide();
    connect(m_recipientBar, &CRecipientBar::sendRequested, this, [this] {
        m_controller->OnCommand(CViewerFrameController::ID_FAX_SEND);
        UpdateCommands();
    });

    m_splitter = new QSplitter(Qt::Horizontal, central);
    m_thumbs = new QListWidget(m_splitter);
    m_thumbs->setObjectName(QStringLiteral("thumbnails"));
    m_thumbs->setViewMode(QListView::IconMode);
    m_thumbs->setIconSize(QSize(kThumbWidth - 20, (kThumbWidth - 20) * 22 / 17));
    m_thumbs->setMinimumWidth(kThumbWidth);
    m_pageArea = new QScrollArea(m_splitter);
    m_pageArea->setObjectName(QStringLiteral("pageview"));
    m_page = new QLabel(m_pageArea);
    m_page->setAlignment(Qt::AlignCenter);
    m_pageArea->setWidget(m_page);
    m_pageArea->setWidgetResizable(true);
    m_pageArea->setMinimumWidth(30);
    m_splitter->addWidget(m_thumbs);
    m_splitter->addWidget(m_pageArea);
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setSizes({165, 600});
    connect(m_thumbs, &QListWidget::currentRowChanged, this, &CMainFrame::ShowPage);

    layout->addWidget(m_infoBar);
    layout->addWidget(m_recipientBar);
    layout->addWidget(m_splitter, 1);
    setCentralWidget(central);
    resize(900, 700);

    m_controller->OnCreate();
    PostMessage(GetSafeHwnd(), CViewerFrameController::WM_BRING_TO_FRONT, 0, 0);
}

CMainFrame::~CMainFrame()
{
    if (!m_bClosed)
        m_controller->OnClose();
    DestroyHandle();
}

QToolBar *CMainFrame::AddToolBar(const QString &title,
                                 const char *strip,
                                 std::initializer_list<std::pair<UINT, QString>> buttons)
{
    auto *bar = addToolBar(title);
    bar->setObjectName(QString::fromLatin1(strip));
    bar->setIconSize(kButtonSize);
    const QPixmap pictures(m_app.m_strProgramFolder + QStringLiteral("res/")
                           + QString::fromLatin1(strip));
    int index = 0;
    for (const auto &[id, text] : buttons) {
        if (id == 0) {
            bar->addSeparator();
            continue;
        }
        QAction *action = m_actions.count(id) ? nullptr : new QAction(text, this);
        if (!action) {
            bar->addAction(m_actions[id]);
            continue;
        }
        action->setData(id);
        action->setObjectName(QString::number(id));
        if (!pictures.isNull())
            action->setIcon(QIcon(pictures.copy(index * kButtonSize.width(),
                                                0,
                                                kButtonSize.width(),
                                                kButtonSize.height())));
        ++index;
        connect(action, &QAction::triggered, this, [this, id] {
            m_controller->OnCommand(id);
            UpdateCommands();
        });
        m_actions[id] = action;
        bar->addAction(action);
    }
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

void CMainFrame::CreateStatusBar()
{
    // Pane 0 the message, 1 the task, 2 the server, 3 spare, 4 the file size in KB.
    static constexpr int widths[] = {0, 70, 110, 80, 50};
    for (int i = 0; i < 5; ++i) {
        m_panes[size_t(i)] = new QLabel(this);
        m_panes[size_t(i)]->setObjectName(QStringLiteral("pane%1").arg(i));
        if (widths[i])
            m_panes[size_t(i)]->setFixedWidth(widths[i]);
        if (i == 0)
            statusBar()->addWidget(m_panes[0], 1);
        else
            statusBar()->addPermanentWidget(m_panes[size_t(i)]);
    }
}

QAction *CMainFrame::Action(UINT id) const
{
    const auto it = m_actions.find(id);
    return it == m_actions.end() ? nullptr : it->second;
}

void CMainFrame::UpdateCommands()
{
    for (const auto &[id, action] : m_actions) {
        const bool pagesNeeded = (id >= 2064 && id <= 2070) || id == 32795 || id == 57604
                                 || id == 32803 || id == 57607 || id == 57609;
        action->setEnabled(m_controller->IsCommandEnabled(id)
                           && (!pagesNeeded || m_doc->GetPageCount() > 0));
    }
}

bool CMainFrame::OpenDocument(const QString &path)
{
    if (path.isEmpty()) {
        m_doc->OnNewDocument();
    } else if (!m_doc->OnOpenDocument(path)) {
        return false;
    }
    OnDocumentChanged();
    return true;
}

void CMainFrame::SetMode(const QString &text)
{
    show();
    m_controller->SetMode(text);
    UpdateCommands();
}

void CMainFrame::OnDocumentChanged()
{
    setWindowTitle(m_doc->GetTitle() + QStringLiteral(" - Lintrel"));
    const int current = std::max(0, m_thumbs->currentRow());
    m_thumbs->clear();
    for (int i = 0; i < m_doc->GetPageCount(); ++i) {
        const CFaxPage *page = m_doc->Pages().GetPage(i);
        QImage thumb(m_thumbs->iconSize(), QImage::Format_RGB32);
        thumb.fill(Qt::white);
        QPainter painter(&thumb);
        const double zoom = double(thumb.width()) / std::max(1, page->GetWidth());
        page->Draw(&painter, zoom, 0, 0, thumb.width(), thumb.height());
        painter.end();
        m_thumbs->addItem(
            new QListWidgetItem(QIcon(QPixmap::fromImage(thumb)), QString::number(i + 1)));
    }
    const QFileInfo file(m_doc->GetPathName());
    m_panes[4]->setText(file.exists() ? QString::number((file.size() + 1023) / 1024) + u'K'
                                      : QString());
    const CViewedFax &viewed = m_doc->ViewedFax();
    m_panes[1]->setText(viewed.m_dwTaskId ? QString::number(viewed.m_dwTaskId) : QString());
    m_panes[2]->setText(viewed.m_dwServerId ? QString::number(viewed.m_dwServerId) : QString());
    if (m_doc->GetPageCount() > 0)
        m_thumbs->setCurrentRow(std::min(current, m_doc->GetPageCount() - 1));
    else
        ShowPage(-1);
    UpdateCommands();
}

void CMainFrame::ShowPage(int index)
{
    const CFaxPage *page = m_doc->Pages().GetPage(index);
    if (!page) {
        m_page->setPixmap(QPixmap());
        return;
    }
    // A standard page has half the rows: it is drawn at its true proportions.
    const double yScale = double(page->GetXDPI()) / std::max(1, page->GetYDPI());
    const int width = int(page->GetWidth() * kPageZoom);
    const int height = int(page->GetHeight() * kPageZoom * yScale);
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.scale(1.0, yScale);
    page->Draw(&painter, kPageZoom, 0, 0, width, int(height / yScale));
    painter.end();
    m_page->setPixmap(QPixmap::fromImage(picture));
}

bool CMainFrame::AppendPrintedFile(const QString &path)
{
    return m_doc->AppendPrintedFile(path);
}

void CMainFrame::BringToFront()
{
    showNormal();
    raise();
    activateWindow();
}

void CMainFrame::ShowBar(int bar, bool show)
{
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
    if (msg.message == WM_CLOSE) {
        close();
        return 0;
    }
    LRESULT result = 0;
    m_controller->HandleMessage(msg, &result);
    UpdateCommands();
    return result;
}

void CMainFrame::closeEvent(QCloseEvent *event)
{
    QMainWindow::closeEvent(event);
    if (!event->isAccepted())
        return;
    if (!m_bClosed) {
        m_bClosed = true;
        m_controller->OnClose();
    }
    QCoreApplication::quit();
}
