#pragma once

#include "viewer/frame/ClientLink.h"
#include "viewer/frame/FrameScanner.h"
#include "viewer/frame/ViewerFrameController.h"

#include "viewer/doc/ui/LintrelDocAppHost.h"

#include "viewer/core/ViewerFrame.h"

#include "platform/messages/MessageWindow.h"

#include <QMainWindow>
#include <QTimer>

#include <array>
#include <map>
#include <memory>

class CFaxInfoBar;
class CFrameScanner;
class CLintrelApp;
class CLintrelDoc;
class CLintrelDocAdapter;
class CLintrelView;
class CThumbView;
class CRecipientBar;
class CRecipientBarHost;
class CSourceChooserDlg;
class QAction;
class QLabel;
class QMenu;
class QSplitter;
class QToolBar;

namespace lintrel {

// The viewer's main window: five tool bars, the information bar and the recipient bar above a
// splitter of the thumbnails and the page, and the status bar. A thin window over
// CViewerFrameController; it also takes part in the print merge (IViewerFrame) and is the
// document's host (its bars, panes and title).
// Above its tool bars a menu bar reaches every command of the viewer, in every mode, with the
// same enabling as the buttons.
class CMainFrame :
    public QMainWindow,
    public CMessageWindow,
    public IViewerFrame,
    public IMainFrameUi,
    public CLintrelDocAppHost
{
    Q_OBJECT
public:
    static constexpr UINT ID_FILE_OPEN = 57601;
    static constexpr UINT ID_APP_ABOUT = 57664;
    static constexpr UINT ID_APP_EXIT = 57665;
    // The pages of a long fax made in each turn of the event loop after the first is shown.
    static constexpr int kPagesPerStep = 4;
    // The other pages wait for the first to be painted, or this long when the window is not
    // painted (hidden, minimized).
    static constexpr int kFirstPaintWaitMs = 200;

    // scanLoader: the scanner's source manager; SANE's with the source chooser when empty.
    explicit CMainFrame(CLintrelApp &app,
                        CTwain::SourceManagerLoader scanLoader = {},
                        IClientLink *link = nullptr);
    ~CMainFrame() override;

    // A new fax, or the file of the command line; false when the file gives no page. The
    // document then sets the frame up for the viewer's mode.
    bool OpenDocument(const QString &path);

    // IDocHost: the frame's half.
    HWND MainWindow() const override { return GetSafeHwnd(); }
    // Shows the window and sets it up for the viewer's mode.
    void SetMode(const QString &text) override;
    void SetTitle(const QString &title) override;
    void SetStatusText(int pane, const QString &text) override;
    void SetPageIndicator(const QString &text) override;
    void CollectRecipients(FAX_HEADER *header, QString *text) override;

    // IViewerFrame
    HWND GetSafeHwnd() const override { return CMessageWindow::GetSafeHwnd(); }
    bool AppendPrintedFile(const QString &path) override;
    void BringToFront() override;

    // IMainFrameUi
    HWND Window() const override { return GetSafeHwnd(); }
    void ShowBar(int bar, bool show) override;
    void CommitRecipientBar() override;
    void RefreshRecipientBar() override;
    void RefreshInfoBar() override;
    void RunContactsSelection() override;
    void Minimize() override;
    void Restore() override;

    CViewerFrameController &Controller() { return *m_controller; }
    IFrameDocument &Document();
    CLintrelDoc &Doc() { return *m_doc; }
    CRecipientBar *RecipientBarWidget() const { return m_recipientBar; }
    CFaxInfoBar *InfoBarWidget() const { return m_infoBar; }
    QToolBar *ToolBar(int index) const { return m_toolBars[size_t(index)]; }
    QAction *Action(UINT id) const;
    QLabel *Pane(int index) const { return m_panes[size_t(index)]; }
    // The actions follow the controller's enabling.
    void UpdateCommands();

protected:
    LRESULT WindowProc(MSG &msg) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void CreateToolBars();
    void CreateMenus();
    // The command's action, made with the text when no tool bar made it.
    QAction *MenuAction(QMenu *menu, UINT id, const QString &text);
    void ShowAbout();
    // The first page is on the screen: the other pages and the thumbnails' pictures follow.
    void AfterFirstPaint();
    void LoadMorePages();
    void CreateStatusBar();
    QToolBar *AddToolBar(const QString &title,
                         const char *strip,
                         std::initializer_list<std::pair<UINT, QString>> buttons);
    bool OnCommand(UINT id);

    CLintrelApp &m_app;
    std::unique_ptr<CClientLink> m_ownLink;
    IClientLink *m_link;
    std::unique_ptr<CLintrelDoc> m_doc;
    std::unique_ptr<CLintrelDocAdapter> m_adapter;
    std::unique_ptr<CSourceChooserDlg> m_chooser;
    std::unique_ptr<CFrameScanner> m_scanner;
    std::unique_ptr<CViewerFrameController> m_controller;
    std::unique_ptr<CRecipientBarHost> m_barHost;
    CFaxInfoBar *m_infoBar = nullptr;
    CRecipientBar *m_recipientBar = nullptr;
    QSplitter *m_splitter = nullptr;
    CThumbView *m_thumbs = nullptr;
    CLintrelView *m_view = nullptr;
    QLabel *m_pageIndicator = nullptr;
    std::array<QToolBar *, 5> m_toolBars{};
    std::array<QLabel *, 8> m_panes{};
    std::map<UINT, QAction *> m_actions;
    bool m_bClosed = false;
    bool m_bWaitingForPaint = false;
    QTimer m_firstPaint;
};

} // namespace lintrel
