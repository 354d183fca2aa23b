/*
 * Supplies the start-up with its Qt user interface and owns the splash, the main frame and the
 * live-update timer. The application first fills the public members; CreateMainFrame() copies them
 * into the frame's services, so setting them later does not reach an existing frame. The splash
 * may disappear by itself, so it is held through a QPointer and tested before use.
 */
#include "DunmereHost.h"

#include "MainFrame.h"

#include "client/app/notify/NotifyOptions.h"
#include "client/session/ui/LoginDlg.h"
#include "platform/messages/Messages.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StringTable.h"

#include <QApplication>

using dunmere::CMainFrame;

CDunmereHost::CDunmereHost(const QString &programFolder, const QString &installFolder)
    : m_programFolder(programFolder)
    , m_installFolder(installFolder)
{
    // The callback is looked up at each tick, so it can be set or replaced after construction,
    // even while the timer runs.
    QObject::connect(&m_liveUpdate, &QTimer::timeout, [this] {
        if (m_onLiveUpdateTick)
            m_onLiveUpdateTick();
    });
}

CDunmereHost::~CDunmereHost()
{
    if (m_splash)
        delete m_splash.data();
}

void CDunmereHost::Beep()
{
    QApplication::beep();
}

void CDunmereHost::SetLanguage(int lcid)
{
    LoadAppStrings(m_installFolder, QStringLiteral("Dunmere"), lcid);
}

// On cancel *login is left untouched. The scripted path fills only the user name, offline flag and
// permission and shows no dialog; the other fields keep what the caller put there.
bool CDunmereHost::RunLogin(bool autoLogin, Login *login)
{
    if (!m_strScriptedUser.isEmpty()) {
        login->userName = m_strScriptedUser;
        login->offline = true;
        login->permission = 4;
        return true;
    }
    CLoginDlg dialog(m_programFolder, m_installFolder);
    dialog.m_bFirstShow = autoLogin;
    if (dialog.DoModal() != IDOK)
        return false;
    login->userName = dialog.m_strUserName;
    login->password = dialog.m_strPassword;
    login->serverAddress = dialog.m_strServerAddr;
    login->extension = dialog.m_strExtNum;
    login->permission = dialog.m_nPermission;
    login->offline = dialog.m_bOfflineLogin;
    login->serverId = dialog.m_dwServerId;
    login->serverVersion = dialog.m_strServerVersion;
    login->boundServers = dialog.m_listBoundServers;
    return true;
}

void CDunmereHost::ShowSplash(const QString &text, bool show)
{
    // The splash is made even when show is false, so that Splash() and the frame's splash
    // callbacks have an object to work on.
    auto *splash = new CSplashScreenEx(text, 15, 0);
    QPixmap picture(m_installFolder + QStringLiteral("res/splash.png"), "PNG");
    // A missing or unreadable picture is replaced by a plain dark blue one of 392 x 217, so the
    // text still has a background.
    if (picture.isNull()) {
        picture = QPixmap(392, 217);
        picture.fill(QColor(10, 36, 106));
    }
    splash->SetBitmap(picture, 255, 0, 255);
    splash->SetTextFont(QString(), 100, 0);
    splash->SetTextRect(QRect(QPoint(0, 140), QPoint(392, 217)));
    splash->SetTextColor(Qt::white);
    splash->SetTextFormat(Qt::AlignHCenter);
    m_splash = splash;
    if (show)
        splash->Show();
}

IMainFrame *CDunmereHost::CreateMainFrame(int templateId)
{
    CMainFrame::Services services;
    services.notifier = m_pNotifier;
    services.admin = m_pAdminDialogs ? m_pAdminDialogs : &m_noAdmin;
    services.printer = m_pPrinter ? m_pPrinter : &m_noPrinter;
    services.boundServers = m_boundServers;
    services.boundServerIds = m_boundServerIds;
    // The options are read afresh at each call, so changed settings take effect without a new
    // frame. Only the pointer is captured: the object must outlive the frame.
    if (INotifyOptions *options = m_pNotifyOptions) {
        services.popupOptions = [options] {
            CMainFrameController::Options popups;
            popups.popupNewFaxPrompt = options->PopupNewFaxPrompt();
            popups.popupNetworkPrompt = options->PopupNetworkPrompt();
            return popups;
        };
    }
    services.reloadContacts = m_reloadContacts;
    services.appCommand = m_appCommand;
    services.contactName = m_contactName;
    services.mail = m_pMail;
    services.toolDialog = m_toolDialog;
    services.sentFaxExport = m_sentFaxExport;
    services.sentFaxPrint = m_sentFaxPrint;
    services.printSentFax = m_printSentFax;
    // Unlike the pop-up options this is read once, so a later language change does not reach the
    // frame through it.
    if (m_ocrLanguage)
        services.ocrLanguage = m_ocrLanguage();
    services.splashText = [this](const QString &text) {
        if (m_splash)
            m_splash->SetText(text);
    };
    services.hideSplash = [this] {
        if (m_splash)
            m_splash->Hide();
    };
    m_frame = std::make_unique<CMainFrame>(m_programFolder, m_installFolder, templateId, services);
    const bool made = m_frame->Create();
    if (m_splash)
        m_splash->Hide();
    if (!made) {
        // The exit code has to be fetched before the reset destroys the frame that holds it.
        m_nFrameExitCode = m_frame->ExitCode();
        m_frame.reset();
        return nullptr;
    }
    // The host keeps ownership; the pointer is valid until DestroyMainFrame() or the host's end.
    return m_frame.get();
}

BOOL CDunmereHost::Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return PostMessage(window, message, wParam, lParam);
}

// Zero or a negative period stops the timer. Starting it while it runs begins a new full period.
void CDunmereHost::SetLiveUpdateTimer(int periodMs)
{
    if (periodMs > 0)
        m_liveUpdate.start(periodMs);
    else
        m_liveUpdate.stop();
}
