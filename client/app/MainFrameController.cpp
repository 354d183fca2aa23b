#include "MainFrameController.h"

#include "AdminDialogFactory.h"
#include "MainFrameSession.h"
#include "MainFrameUi.h"
#include "MainFrameView.h"
#include "PrinterWatcher.h"

#include "client/app/export/FaxExport.h"
#include "client/core/ClientContext.h"
#include "client/session/FaxHeaderMessage.h"
#include "client/session/RecvFaxThread.h"
#include "client/store/FaxList.h"
#include "common/HandOverBlock.h"
#include "common/LogFile.h"
#include "platform/kernel/OwnerOnly.h"
#include "platform/settings/Registry.h"
#include "platform/text/WFormat.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StringTable.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <unistd.h>

using dunmere::IMainFrameUi;

namespace {

constexpr UINT IDS_MESSAGE_CAPTION = 10003;
constexpr UINT IDS_NEW_FAX = 10005;
constexpr UINT IDS_DISCONNECTED_FROM = 10006;
constexpr UINT IDS_CONNECTED_TO = 10007;
constexpr UINT IDS_CONNECTING = 10008;
constexpr UINT IDS_LOST_CONNECTION = 10009;
constexpr UINT IDS_CONNECTED = 10010;
constexpr UINT IDS_TRAY_TIP = 10013;
constexpr UINT IDS_UNREAD = 10014;
constexpr UINT IDS_NEW_ADDRESS = 10025;
constexpr UINT IDS_RECEIVING = 51446;
constexpr UINT IDS_OFFLINE = 51489;
constexpr UINT IDS_LOGGING = 51496;
constexpr UINT IDS_UPGRADING = 51498;
constexpr UINT IDS_SEARCHING = 51503;
constexpr UINT IDS_BOUND_BLOCKS = 51507;
constexpr UINT IDS_BOUND_WARNS = 51508;
constexpr UINT IDS_SYNC_LOGS = 52473;
constexpr UINT IDS_FAX_SHARE = 52506;
constexpr UINT IDS_PHONE_RECORD = 52538;
constexpr UINT IDS_LISTEN_IN_BUSY = 52539;
constexpr UINT IDS_LOG_OPEN_FAILED = 52540;
constexpr UINT IDS_LOGS_MISSING = 102670; // the days, one a line

constexpr UINT ID_CONTACTS = 1114;
constexpr UINT ID_MY_INBOX = 1101;
constexpr UINT ID_MY_OUTBOX = 1102;
constexpr UINT ID_PUB_INBOX = 1105;
constexpr int FOLDER_MY_OUTBOX = 3;
// A handed-over path shorter than this is no fax file.
constexpr int MinHandOverPath = 8;
// The tray tooltip's room.
constexpr int TrayTipMax = 63;

// Every administration command; all but "Backup/Restore" need the connection.
constexpr UINT kAdminCommands[]
    = {1109, 1111, 1112, 1113, 1089, 32829, 32851, 32830, 32839, 32847, 32848, 32852};

void Say(const QString &text)
{
    MessageBox(0, text, LoadString(IDS_MESSAGE_CAPTION), MB_OK | MB_ICONINFORMATION);
}

} // namespace

CMainFrameController::CMainFrameController(IMainFrameUi &ui,
                                           IMainFrameView &view,
                                           IMainFrameSession &session,
                                           IAdminDialogFactory &admin,
                                           IPrinterWatcher &printer,
                                           const QString &programFolder,
                                           const QString &installFolder,
                                           int templateId)
    : m_ui(ui)
    , m_view(view)
    , m_session(session)
    , m_admin(admin)
    , m_printer(printer)
    , m_programFolder(programFolder)
    , m_installFolder(installFolder)
    , m_templateId(templateId)
{}

QString CMainFrameController::SettingsKey()
{
    return QStringLiteral("SOFTWARE\\Quorin\\Orvane\\Settings");
}

bool CMainFrameController::IsAdminCommand(UINT id)
{
    for (UINT admin : kAdminCommands) {
        if (admin == id)
            return true;
    }
    return false;
}

void CMainFrameController::OnCreate(bool offline,
                                    const QString &userName,
                                    const QString &extension,
                                    const QString &permissionText)
{
    if (offline)
        m_ui.SetPaneText(2, LoadString(IDS_DISCONNECTED_FROM) + u' ' + m_session.ServerAddress());
    m_ui.SetTrayIcon(offline ? ICON_OFFLINE : ICON_ONLINE);
    m_ui.SetTrayTip(
        wformat(LoadString(IDS_TRAY_TIP), userName, extension, permissionText).left(TrayTipMax));
    if (const int unread = m_view.GetNewFaxCount(); unread > 0) {
        m_ui.StartTrayBlink(ICON_NEW_FAX, ICON_ONLINE, BlinkMs);
        Toast(wformat(LoadString(IDS_UNREAD), unread), 1);
    }
    m_ui.SetTimer(TIMER_PRINTER, PrinterPeriodMs);
    m_ui.SetTimer(TIMER_BOUND_SERVERS, BoundFirstMs);
}

void CMainFrameController::OnDestroy()
{
    StoreFaxHeaders();
    m_ui.KillTimer(TIMER_PRINTER);
    m_ui.KillTimer(TIMER_BOUND_SERVERS);
    m_ui.SetTrayIcon(m_session.IsConnected() ? ICON_ONLINE : ICON_OFFLINE);
}

void CMainFrameController::Toast(const QString &text, int mode)
{
    m_ui.Toast(text, mode, ToastShowMs, ToastStayMs, ToastHideMs);
}

void CMainFrameController::Activate()
{
    m_ui.BringToFront();
}

bool CMainFrameController::HandleMessage(MSG &msg)
{
    if (msg.message == WM_FAX_HEADER) {
        // A burst of reports (a flood of pushes, a status query's records) is stored in one
        // transaction instead of one sync to disk each, which would hold the window.
        m_pendingHeaders.emplace_back(msg.wParam, msg.TakePayload<FAX_HEADER>());
        if (!m_bStorePosted)
            m_bStorePosted = m_ui.PostToFrame(WM_STORE_FAX_HEADERS);
        if (!m_bStorePosted)
            StoreFaxHeaders();
        return true;
    }
    if (msg.message == WM_STORE_FAX_HEADERS) {
        m_bStorePosted = false;
        StoreFaxHeaders();
        return true;
    }
    // What came before a message is handled before it; the receive connection's pacing
    // marks ask for nothing.
    if (msg.message != CWindowPostFlow::WM_POST_FLOW_MARK)
        StoreFaxHeaders();
    switch (msg.message) {
    case WM_QUIT_CLIENT:
        m_ui.Quit();
        return true;
    case WM_VIEWER_SEND_FAX:
        OnViewerSendFax(msg.lParam);
        return true;
    case WM_VIEWER_REPLY_FAX:
    case WM_VIEWER_PRINT_FAX:
        m_view.RefreshList(DWORD(msg.wParam), DWORD(msg.lParam), msg.message == WM_VIEWER_PRINT_FAX);
        return true;
    case WM_RECV_THREAD_MSG:
        OnReport(msg);
        return true;
    case WM_RECV_PROGRESS:
        if (msg.wParam != 0 && msg.lParam >= 1)
            m_ui.SetPaneText(1,
                             wformat(LoadString(IDS_RECEIVING), int(msg.wParam), int(msg.lParam)));
        else
            m_ui.SetPaneText(1, QString());
        return true;
    case WM_RECV_SEARCHING:
        if (msg.wParam >= 1 && msg.wParam <= 99)
            m_ui.SetPaneText(1, wformat(LoadString(IDS_SEARCHING), int(msg.wParam)));
        else
            m_ui.SetPaneText(1, QString());
        return true;
    case WM_TRAY_CALLBACK:
        OnTrayCallback(msg.wParam, msg.lParam);
        return true;
    case WM_TOAST_CLICK:
        OnToastClick(msg.wParam);
        return true;
    case WM_TIMER:
        OnTimer(UINT(msg.wParam));
        return true;
    default:
        return false;
    }
}

void CMainFrameController::StoreFaxHeaders()
{
    if (m_pendingHeaders.empty())
        return;
    // Nothing handled here waits (the next upload, and a sent fax's automatic export and
    // print, start from timers of their own): the batch holds the store's other writers only
    // while the headers are applied.
    FaxList::WriteBatch batch;
    while (!m_pendingHeaders.empty()) {
        auto [code, header] = std::move(m_pendingHeaders.front());
        m_pendingHeaders.pop_front();
        m_view.OnFaxHeader(code, std::move(header));
    }
}

QString CMainFrameController::AddressForPane() const
{
    const QString resolved = m_session.ResolvedServerAddress();
    return resolved.isEmpty() ? m_session.ServerAddress() : resolved;
}

void CMainFrameController::OnReport(MSG &msg)
{
    switch (msg.wParam) {
    case RECV_EVENT_FAX: {
        const int before = m_view.GetNewFaxCount();
        m_view.OnNewRecvFax(RECV_EVENT_FAX, msg.TakePayload<FAX_HEADER>());
        m_session.AnnounceNewFax();
        const int unread = m_view.GetNewFaxCount();
        // Only a fax that lands unread in the user's own boxes is worth a toast.
        if (m_options.popupNewFaxPrompt && unread > before)
            Toast(wformat(LoadString(IDS_NEW_FAX), unread), 1);
        if (unread > 0)
            m_ui.StartTrayBlink(ICON_NEW_FAX, ICON_ONLINE, BlinkMs);
        break;
    }
    case RECV_EVENT_DISCONNECTED: {
        m_ui.SetPaneText(2, LoadString(IDS_DISCONNECTED_FROM) + u' ' + AddressForPane());
        m_ui.SetPaneText(1, QString());
        m_session.SetConnected(false);
        if (!m_bConnectionNotice)
            break;
        if (m_ui.IsListenInOpen())
            m_ui.CloseListenIn();
        m_ui.SetTrayIcon(ICON_OFFLINE);
        m_bConnectionNotice = false;
        // A new address or an upgrade is news even to a user who wants no network notices.
        if (msg.lParam == 1)
            Toast(LoadString(IDS_NEW_ADDRESS), 0);
        else if (msg.lParam == 2)
            Toast(LoadString(IDS_UPGRADING), 0);
        else if (m_options.popupNetworkPrompt)
            Toast(LoadString(IDS_LOST_CONNECTION), 0);
        break;
    }
    case RECV_EVENT_LOGGED_IN:
        m_ui.SetPaneText(2, LoadString(IDS_CONNECTED_TO) + u' ' + m_session.ServerAddress());
        m_ui.SetPaneText(1, QString());
        m_session.SetConnected(true);
        m_view.ResetUploadingFaxes();
        if (!m_bConnectionNotice) {
            m_ui.SetTrayIcon(ICON_ONLINE);
            m_bConnectionNotice = true;
            if (m_options.popupNetworkPrompt)
                Toast(LoadString(IDS_CONNECTED), 0);
        }
        break;
    case RECV_EVENT_CONNECTING:
        m_ui.SetPaneText(2, LoadString(IDS_CONNECTING) + u' ' + AddressForPane());
        break;
    case RECV_EVENT_LOGGING_IN:
        m_ui.SetPaneText(2, LoadString(IDS_LOGGING) + u' ' + m_session.ServerAddress());
        break;
    case RECV_EVENT_CID: {
        // "number@line", as the receive connection writes it; the toast reads it.
        const std::unique_ptr<QString> text = msg.TakePayload<QString>();
        if (text && QFile::exists(m_installFolder + QStringLiteral("fixedbook.db"))
            && QFile::exists(m_installFolder + QStringLiteral("mobilbook.db")))
            Toast(*text, 2);
        break;
    }
    case RECV_EVENT_PHONE_REC:
        // The text is ours from here in every branch: a refused request frees it too.
        OnPhoneRecord(msg.TakePayload<QString>());
        break;
    default:
        break;
    }
}

void CMainFrameController::OnPhoneRecord(std::unique_ptr<QString> text)
{
    // One notice at a time: whatever the server pushes while one is answered (its box, or the
    // listen-in it opened until that is connected or has said why not) is counted, and the
    // count is logged when the next is answered, so that a stream of pushes never stacks
    // windows, boxes and their loops.
    if (m_bPhoneRecordOpen || m_ui.IsListenInConnecting()) {
        ++m_nPhoneRecordsDropped;
        return;
    }
    LogDroppedPhoneRecords();
    m_bPhoneRecordOpen = true;
    AnswerPhoneRecord(text ? *text : QString());
    m_bPhoneRecordOpen = false;
    LogDroppedPhoneRecords();
}

void CMainFrameController::LogDroppedPhoneRecords()
{
    if (m_nPhoneRecordsDropped == 0)
        return;
    WriteLog(nullptr,
             u"CMainFrame::OnPhoneRecord() %d phone record notices dropped while one was open\r\n",
             m_nPhoneRecordsDropped);
    m_nPhoneRecordsDropped = 0;
}

void CMainFrameController::AnswerPhoneRecord(const QString &text)
{
    if (m_ui.IsListenInOpen()) {
        Say(LoadString(IDS_LISTEN_IN_BUSY));
        return;
    }
    const QDateTime now = m_session.Now();
    const QDate d = now.date();
    const QTime t = now.time();
    m_ui.OpenListenIn(LoadString(IDS_PHONE_RECORD)
                      + wformat(u"%d%02d%02d%02d%02d%02d(%s).wav",
                                d.year(),
                                d.month(),
                                d.day(),
                                t.hour(),
                                t.minute(),
                                t.second(),
                                text));
}

void CMainFrameController::OnViewerSendFax(LPARAM block)
{
    const QString path = CHandOverBlock::Load(int(block));
    if (path.size() < MinHandOverPath)
        return;
    const HWND viewer = HWND(block);
    if (!m_view.SendFaxFiles(path)) {
        m_session.Post(viewer, WM_INVALID_FAX_NUMBER, 0, 0);
        return;
    }
    m_view.SelectFolderById(FOLDER_MY_OUTBOX);
    if (m_ui.IsMinimized() || !m_ui.IsVisible()) {
        m_ui.ShowNormal();
        m_ui.BringToFront();
    }
    m_session.Post(viewer, WM_CLOSE, 0, 0);
}

void CMainFrameController::OnTrayCallback(WPARAM id, LPARAM mouse)
{
    if (id != WPARAM(m_templateId))
        return;
    if ((mouse == WM_LBUTTONDOWN || mouse == WM_RBUTTONDOWN)
        && DropClickDuringWait(u"OnTrayCallback"))
        return;
    if (mouse == WM_LBUTTONDOWN) {
        if (m_view.GetNewFaxCount() > 0)
            m_view.PostCommand(m_view.GetMyNewFaxCount() > 0 ? ID_MY_INBOX : ID_PUB_INBOX);
        Activate();
    } else if (mouse == WM_RBUTTONDOWN) {
        m_ui.TrackTrayMenu();
    }
}

void CMainFrameController::OnToastClick(WPARAM kind)
{
    if (DropClickDuringWait(u"OnToastClick"))
        return;
    switch (kind) {
    case 2:
        m_view.PostCommand(ID_CONTACTS);
        return;
    case 1:
        m_view.PostCommand(m_view.GetNewFaxCount() == 0 || m_view.GetMyNewFaxCount() > 0
                               ? ID_MY_INBOX
                               : ID_PUB_INBOX);
        break;
    case 3:
        m_view.PostCommand(ID_MY_OUTBOX);
        break;
    default:
        break;
    }
    Activate();
}

bool CMainFrameController::DropClickDuringWait(QStringView handler)
{
    if (!m_ui.IsInputHeld())
        return false;
    WriteLog(nullptr, u"CMainFrame::%s() click dropped during a wait\r\n", handler);
    return true;
}

bool CMainFrameController::OnCommand(UINT id)
{
    StoreFaxHeaders();
    if (IsAdminCommand(id)) {
        RunAdmin(id);
        return true;
    }
    switch (id) {
    case ID_SHOW_HIDE:
        ShowHide();
        return true;
    case ID_SERVER_LOGS:
        if (m_session.IsConnected())
            DownloadServerLogs(m_session.Now().date());
        return true;
    case ID_OPEN_FROM_SHARE:
        OpenFromShare();
        return true;
    default:
        return false;
    }
}

QString CMainFrameController::BoundList() const
{
    QStringList addresses = m_session.DisconnectedBoundServers();
    addresses.removeAll(QString());
    return addresses.join(QStringLiteral("\r\n"));
}

void CMainFrameController::RunAdmin(UINT id)
{
    if (id != ID_BACKUP_RESTORE && !m_session.IsConnected()) {
        Say(LoadString(IDS_OFFLINE));
        return;
    }
    if (id == ID_USER_ACCOUNTS) {
        // Accounts live on every bound server: with one of them away the lists would part.
        const QString down = BoundList();
        if (!down.isEmpty()) {
            Say(wformat(LoadString(IDS_BOUND_BLOCKS), down));
            return;
        }
    }
    m_admin.RunAdminDialog(id);
}

void CMainFrameController::OnTimer(UINT id)
{
    if (id == TIMER_PRINTER) {
        m_printer.CheckAndRepair();
    } else if (id == TIMER_BOUND_SERVERS) {
        m_ui.KillTimer(TIMER_BOUND_SERVERS);
        CheckBoundServers();
        m_ui.SetTimer(TIMER_BOUND_SERVERS, BoundPeriodMs);
    }
}

void CMainFrameController::CheckBoundServers()
{
    const QString down = BoundList();
    if (!down.isEmpty())
        Toast(wformat(LoadString(IDS_BOUND_WARNS), down), 0);
}

bool CMainFrameController::OnCloseBox()
{
    DWORD onClose = 0;
    if (!RegReadDword(RegistryHive::CurrentUser, SettingsKey(), u"OnCloseBtn", &onClose))
        onClose = 0;
    int choice = int(onClose);
    if (onClose != 1 && onClose != 2) {
        bool remember = false;
        choice = m_ui.RunExitChoice(&remember);
        if (remember && choice != 0)
            RegWriteDword(RegistryHive::CurrentUser, SettingsKey(), u"OnCloseBtn", DWORD(choice));
    }
    if (choice == 1)
        return true;
    if (choice == 2)
        ShowHide();
    return false;
}

void CMainFrameController::ShowHide()
{
    if (m_ui.IsVisible() && !m_ui.IsMinimized()) {
        m_ui.Hide();
        return;
    }
    m_ui.ShowNormal();
    m_ui.BringToFront();
}

void CMainFrameController::DownloadServerLogs(const QDate &today)
{
    const QString logPath = m_programFolder + QStringLiteral("SvrLog.txt");
    const QString tmpPath = m_programFolder + QStringLiteral("SvrLog.tmp");
    QFile::remove(logPath);
    // The server's log names accounts and numbers: the user's alone, like the rest of their data.
    QFile log;
    const int fd = OpenOwnerOnly(logPath, O_WRONLY | O_CREAT | O_APPEND);
    if (fd < 0
        || !log.open(fd, QIODevice::WriteOnly | QIODevice::Append, QFileDevice::AutoCloseHandle)) {
        if (fd >= 0)
            ::close(fd);
        MessageBox(0,
                   wformat(LoadString(IDS_LOG_OPEN_FAILED), logPath),
                   QStringLiteral("Orvane Error"),
                   MB_OK | MB_ICONERROR);
        return;
    }
    // Days without a log (a server keeps none for a day it was off) and days whose transfer
    // failed are named once at the end, not in a box each.
    QStringList missing;
    QStringList failed;
    const auto dayName = [](const QDate &day) {
        return wformat(u"%04d-%02d-%02d", day.year(), day.month(), day.day());
    };
    for (int back = 6; back >= 0; --back) {
        const QDate day = today.addDays(-back);
        const IMainFrameUi::DownloadResult result = m_ui.RunDownload(
            QStringLiteral("Orvane"),
            wformat(LoadString(IDS_SYNC_LOGS), day.year(), day.month(), day.day()),
            tmpPath,
            // The server's own path: its separator stays a backslash.
            wformat(u"$STG_DIR$log\\%04d-%02d-%02d.log", day.year(), day.month(), day.day()));
        if (result == IMainFrameUi::DownloadOk) {
            QFile tmp(tmpPath);
            if (tmp.open(QIODevice::ReadOnly))
                log.write(tmp.readAll());
        }
        // A failed day leaves no part of itself behind for the next.
        QFile::remove(tmpPath);
        if (result == IMainFrameUi::DownloadCancelled)
            break;
        if (result == IMainFrameUi::DownloadUnreached) {
            // No connection came about: every day left would wait out the same connect again.
            for (int rest = back; rest >= 0; --rest)
                failed << dayName(today.addDays(-rest));
            break;
        }
        if (result == IMainFrameUi::DownloadMissing)
            missing << dayName(day);
        else if (result == IMainFrameUi::DownloadFailed)
            failed << dayName(day);
    }
    log.close();
    if (!failed.isEmpty())
        MessageBox(0,
                   QCoreApplication::translate("CMainFrameController",
                                               "Failed to download the server logs of "
                                               "these days:\r\n%1")
                       .arg(failed.join(QStringLiteral("\r\n"))),
                   LoadString(IDS_MESSAGE_CAPTION),
                   MB_OK | MB_ICONERROR);
    if (!missing.isEmpty())
        Say(wformat(LoadString(IDS_LOGS_MISSING), missing.join(QStringLiteral("\r\n"))));
    if (!m_ui.OpenWithShell(logPath))
        MessageBox(0,
                   wformat(LoadString(IDS_LOG_OPEN_FAILED), logPath),
                   QStringLiteral("Orvane Error"),
                   MB_OK | MB_ICONERROR);
}

void CMainFrameController::OpenFromShare()
{
    // The server's share where GVfs mounts it, as Save to share finds it; without that mount
    // the dialog starts in the program folder, where a user may have mounted it.
    QString folder = CFaxExport::ShareFolder(ClientContext::Instance().CurrentServerAddress());
    if (!QFileInfo(folder).isDir())
        folder = m_programFolder;
    const QString path = m_ui.PickFile(QStringLiteral("*.tif"), folder, LoadString(IDS_FAX_SHARE));
    if (path.isEmpty())
        return;
    const QString viewer = m_installFolder + QStringLiteral("Lintrel");
    if (!m_ui.Launch(viewer, path + QStringLiteral(" /view")))
        MessageBox(0, wformat(u"Lintrel excute failed - %s!", viewer), QString(), MB_OK);
}
