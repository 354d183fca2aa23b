#pragma once

#include "FrameFaxLists.h"
#include "FrameNotifier.h"

#include "client/app/FrameSession.h"
#include "client/app/MainFrame.h"
#include "client/app/MainFrameController.h"
#include "client/app/MainFrameUi.h"
#include "client/app/doc/ViewerLauncher.h"
#include "client/app/send/SentFaxExport.h"
#include "client/app/send/SessionSendConnections.h"
#include "client/app/view/FaxListUi.h"
#include "platform/audio/WaveOut.h"
#include "platform/messages/MessageWindow.h"

#include <QMainWindow>

#include <QPointer>
#include <functional>

#include <memory>

class CFaxCommandRouter;
class CFaxDocExport;
class CFaxFrame;
class CFaxListController;
class CFaxListExportCommands;
class CFaxListPrintMarks;
class CFrameCommandHost;
class CListenInDlg;
class CPostedBroadcaster;
class CBackgroundCommandWaiter;
class CWaitProgressDlg;
class IMailSender;
class CBackgroundMailSender;
class IOcrEngine;
class CFaxListView;
class CFaxOpener;
class CFolderTreeBar;
class CSendDispatcher;
class CToolBarEx;
class CSessionSendConnections;
class CSignDlg;
class QDialog;
class IAdminDialogFactory;
class IPrinterWatcher;
class QLabel;
class QMenu;
class QSplitter;
class QToolBar;

namespace dunmere {

// The client's main window: toolbar, status bar with its connection and progress panes, the
// folder tree on the left, and a splitter with the fax lists above and the fax viewer below.
// It carries the marker by which the viewer finds the client, and hands its messages,
// commands, timers and close box to CMainFrameController.
class CMainFrame :
    public QMainWindow,
    public CMessageWindow,
    public IMainFrame,
    public IMainFrameUi,
    public IFaxListUi,
    public IViewerLauncher
{
public:
    static constexpr DWORD kUserData = 0xFAFA00FC;
    static constexpr UINT ID_FOLDER_TREE = 1084;
    static constexpr UINT ID_CUSTOMIZE_TOOLBAR = 1086;
    static constexpr UINT ID_SWITCH_USER = 1077;
    static constexpr int PaneWidth = 160;

    struct Services
    {
        IFrameNotifier *notifier = nullptr;
        IAdminDialogFactory *admin = nullptr;
        IPrinterWatcher *printer = nullptr;
        std::function<QStringList()> boundServers;
        // The bound servers with their ids and addresses, as their receive connections know
        // them now: the fax commands and uploads reach the server that holds a fax by them.
        std::function<std::vector<CSessionSendConnections::BoundServer>()> boundServerIds;
        // Program Options' pop-up choices as the application holds them now.
        std::function<CMainFrameController::Options()> popupOptions;
        // The address book closed: the application reads its contacts again.
        std::function<void()> reloadContacts;
        // The splash window's text while the window is built (null: no splash).
        std::function<void(const QString &)> splashText;
        // Takes the splash window away (before a box the user must see).
        std::function<void()> hideSplash;
        // The application's commands (new fax, fax from files, scan, switch user); true when
        // the command was one of them.
        std::function<bool(UINT)> appCommand;
        // The address book's name for a fax number.
        std::function<QString(const QString &)> contactName;
        // The user's mail program, for faxes forwarded by e-mail (none: nothing is sent).
        IMailSender *mail = nullptr;
        // The application's tool dialogs: those the fax lists open (options, language,
        // automatic export, OCR options) and the About box; false when it has none for the
        // command.
        std::function<bool(UINT)> toolDialog;
        // The automatic export of sent faxes as the application holds it now.
        std::function<SentFaxExportOptions()> sentFaxExport;
        // The automatic print of sent faxes as the application holds it now, and the printer.
        std::function<SentFaxPrintOptions()> sentFaxPrint;
        SentFaxPrintFunction printSentFax;
        // The OCR engine (the platform's when empty) and the program's OCR language.
        std::function<std::unique_ptr<IOcrEngine>()> ocrEngine;
        int ocrLanguage = 9;
        // The device a listen-in plays the line on (the sound card when empty).
        WaveOutFactory listenInWaveOut;
    };

    // The logged-in account comes from the client context. programFolder: where the client
    // writes; installFolder: where its pictures, templates and the other programs lie.
    CMainFrame(const QString &programFolder,
               const QString &installFolder,
               int templateId,
               const Services &services);
    ~CMainFrame() override;

    // Opens the fax lists and builds the window; false when the fax database cannot be
    // opened (the user was told).
    bool Create();

    // IMainFrame
    HWND GetSafeHwnd() const override { return CMessageWindow::GetSafeHwnd(); }
    void SetTitle(const QString &title) override { setWindowTitle(title); }
    void Show(int showCmd) override;

    CMainFrameController &Controller() { return *m_controller; }
    CFaxListController &Lists() { return *m_lists; }
    CFaxListView *View() const { return m_view; }
    CFaxFrame *FaxFrame() const { return m_faxFrame; }
    CFolderTreeBar *FolderTree() const { return m_tree; }
    QString PaneText(int pane) const;
    int TemplateId() const { return m_templateId; }

    // IMainFrameUi
    void SetPaneText(int pane, const QString &text) override;
    void SetTrayIcon(int iconId) override;
    void SetTrayTip(const QString &tip) override;
    void StartTrayBlink(int iconA, int iconB, int periodMs) override;
    void Toast(const QString &text, int mode, int showMs, int stayMs, int hideMs) override;
    bool IsMinimized() const override { return isMinimized(); }
    bool IsVisible() const override { return isVisible(); }
    void Hide() override;
    void ShowNormal() override { showNormal(); }
    void BringToFront() override;
    void Quit() override;
    void SetTimer(UINT id, int intervalMs) override;
    void KillTimer(UINT id) override;
    int RunExitChoice(bool *remember) override;
    DownloadResult RunDownload(const QString &title,
                               const QString &text,
                               const QString &localFile,
                               const QString &serverFile) override;
    bool OpenWithShell(const QString &path) override;
    void TrackTrayMenu() override;
    QString PickFile(const QString &filter, const QString &folder, const QString &title) override;
    // Also the viewer's start (IViewerLauncher).
    bool Launch(const QString &program, const QString &parameters) override;
    bool PostToFrame(UINT message) override;
    bool IsInputHeld() const override;
    bool IsListenInOpen() const override;
    bool IsListenInConnecting() const override;
    void CloseListenIn() override;
    void OpenListenIn(const QString &recordFile) override;
    void CloseListenInAs(const QString &recordName) override;

    // IFaxListUi
    void ShowSplash(const QString &text) override;
    void HideSplash() override
    {
        if (m_services.hideSplash)
            m_services.hideSplash();
    }
    void ErrorBox(const QString &text, const QString &caption) override;
    void Exit(int code) override { m_nExitCode = code; }
    // The status the client ends with when Create failed (0 before).
    int ExitCode() const { return m_nExitCode; }
    void ShowList(int listId) override;
    void SetStatusText(const QString &text) override { SetPaneText(0, text); }
    void Toast(const QString &text, int mode, int showMs, int stayMs, int hideMs, int step) override;
    void ResetTrayIcon() override;
    bool SelectFolderById(int folderId) override;
    void BeginFolderDrag() override;
    void EndFolderDrag() override;
    QString FindContactNameByNumber(const QString &number) override
    {
        return m_services.contactName ? m_services.contactName(number) : QString();
    }
    QString FailReasonText(const QString &issue) override { return issue; }

protected:
    LRESULT WindowProc(MSG &msg) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void BuildToolBar();
    void BuildStatusBar();
    void BuildMenus();
    // The enabled and checked state of the menu's commands, as the lists say.
    void UpdateMenu(QMenu *menu);
    void OnCommand(UINT id);
    void ToggleFolderTree();
    // The send connections follow the main server's login.
    void SetSendOnline(bool connected);
    // The fax commands, export and printing of the lists, once the lists and the send
    // connections are there.
    void CreateFaxCommands(const QString &user);

    QString m_programFolder;
    QString m_installFolder;
    int m_templateId;
    Services m_services;
    CQuietFrameNotifier m_quietNotifier;
    std::unique_ptr<CFrameSession> m_session;
    std::unique_ptr<CFrameFaxLists> m_faxLists;
    std::unique_ptr<CFaxListController> m_lists;
    // Waits for the server run off the window's thread, with a box to give up on a slow one.
    std::unique_ptr<CWaitProgressDlg> m_waitProgress;
    std::unique_ptr<CSessionSendConnections> m_sendNet;
    std::unique_ptr<CSendDispatcher> m_send;
    std::unique_ptr<CMainFrameController> m_controller;
    // The fax commands of the lists and what they work with.
    std::unique_ptr<CBackgroundCommandWaiter> m_waiter;
    std::unique_ptr<CPostedBroadcaster> m_broadcaster;
    std::unique_ptr<IMailSender> m_noMail;
    std::unique_ptr<CBackgroundMailSender> m_mail;
    std::unique_ptr<CFaxDocExport> m_docExport;
    std::unique_ptr<CFrameCommandHost> m_commandHost;
    // The listen-in window while it is open (it deletes itself when it closes).
    QPointer<CListenInDlg> m_listenIn;
    // The address book and the signature library while they are open (each deletes itself
    // when it closes); the main window stays usable meanwhile.
    QPointer<QDialog> m_contactsDlg;
    QPointer<CSignDlg> m_signDlg;
    std::unique_ptr<CFaxCommandRouter> m_router;
    std::unique_ptr<CFaxListPrintMarks> m_printMarks;
    std::unique_ptr<CFaxListExportCommands> m_exportCommands;
    CFaxListView *m_view = nullptr;
    CFaxFrame *m_faxFrame = nullptr;
    std::unique_ptr<CFaxOpener> m_opener;
    CFolderTreeBar *m_tree = nullptr;
    QSplitter *m_splitter = nullptr;
    CToolBarEx *m_toolBar = nullptr;
    QLabel *m_panes[6] = {};
    bool m_bFolderTreeVisible = true;
    // A close the program asks for itself (a restart, WM_CLOSE): no question about it.
    bool m_bClosing = false;
    int m_nExitCode = 0;
};

} // namespace dunmere
