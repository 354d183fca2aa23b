#pragma once

#include <deque>
#include <memory>
#include <utility>
#include <vector>

#include "client/store/FaxHeader.h"
#include "platform/base/WinTypes.h"
#include "platform/messages/Msg.h"

#include <QDate>
#include <QString>

class IAdminDialogFactory;
class IMainFrameSession;
class IMainFrameView;
class IPrinterWatcher;
namespace dunmere {
class IMainFrameUi;
}

// The client's main window without its widgets: what its commands, timers and close box do,
// and what every message the connections, the viewer, the tray icon and the toast send it
// does. The frame forwards its messages to HandleMessage and its commands to OnCommand;
// everything it touches goes through the interfaces.
class CMainFrameController
{
public:
    // Messages.
    static constexpr UINT WM_QUIT_CLIENT = WM_USER + 105;
    static constexpr UINT WM_TOAST_CLICK = WM_USER + 123;
    static constexpr UINT WM_VIEWER_SEND_FAX = WM_USER + 201;
    static constexpr UINT WM_VIEWER_REPLY_FAX = WM_USER + 204;
    static constexpr UINT WM_VIEWER_PRINT_FAX = WM_USER + 205;
    static constexpr UINT WM_INVALID_FAX_NUMBER = WM_USER + 508;
    // The frame to itself: the fax headers that came since the last are stored.
    static constexpr UINT WM_STORE_FAX_HEADERS = WM_USER + 124;
    static constexpr UINT WM_TRAY_CALLBACK = 0x2390;
    static constexpr UINT WM_LBUTTONDOWN = 0x0201;
    static constexpr UINT WM_RBUTTONDOWN = 0x0204;

    // Timers: the fax-printer probe and the bound-server warning.
    static constexpr UINT TIMER_PRINTER = 7889;
    static constexpr UINT TIMER_BOUND_SERVERS = 7890;
    static constexpr int PrinterPeriodMs = 60000;
    static constexpr int BoundFirstMs = 5000;
    static constexpr int BoundPeriodMs = 300000;

    // Commands.
    static constexpr UINT ID_SHOW_HIDE = 32826;
    static constexpr UINT ID_SERVER_LOGS = 32840;
    static constexpr UINT ID_OPEN_FROM_SHARE = 32853;
    static constexpr UINT ID_USER_ACCOUNTS = 1112;
    static constexpr UINT ID_BACKUP_RESTORE = 32848;

    // Icons of the tray.
    static constexpr int ICON_OFFLINE = 1016;
    static constexpr int ICON_ONLINE = 1017;
    static constexpr int ICON_NEW_FAX = 1019;
    static constexpr int BlinkMs = 500;

    // Toast timings: slide in, stay, slide out.
    static constexpr int ToastShowMs = 500;
    static constexpr int ToastStayMs = 10000;
    static constexpr int ToastHideMs = 500;

    struct Options
    {
        bool popupNewFaxPrompt = true;
        bool popupNetworkPrompt = true;
    };

    CMainFrameController(dunmere::IMainFrameUi &ui,
                         IMainFrameView &view,
                         IMainFrameSession &session,
                         IAdminDialogFactory &admin,
                         IPrinterWatcher &printer,
                         const QString &programFolder,
                         const QString &installFolder,
                         int templateId);

    Options m_options;

    // The window is up: status panes, tray icon and tooltip, the unread notice and the timers.
    // offline: the login was made without a server; tip: the account's tooltip values.
    void OnCreate(bool offline,
                  const QString &userName,
                  const QString &extension,
                  const QString &permissionText);
    // The window goes: the timers stop and the tray shows the connection state.
    void OnDestroy();

    // True when the message was one of the frame's. Fax headers (status reports, the sending
    // connections' reports) are kept and handled together, in the order they came, in one
    // database transaction: when the frame's own WM_STORE_FAX_HEADERS comes behind them, or
    // before any other message the frame handles (so that it finds them handled), or when
    // the window goes.
    bool HandleMessage(MSG &msg);
    // Handles the fax headers kept so far. The frame calls it before the messages and
    // commands it handles itself.
    void StoreFaxHeaders();
    // True when the command was one of the frame's.
    bool OnCommand(UINT id);
    void OnTimer(UINT id);

    // The close box; true when the window is to close (the program ends).
    bool OnCloseBox();
    void ShowHide();

    // Server logs of the last seven days into "SvrLog.txt", opened when done.
    void DownloadServerLogs(const QDate &today);

    // Administration commands the frame opens.
    static bool IsAdminCommand(UINT id);

    // The settings key and value the close box's remembered choice lives in.
    static QString SettingsKey();

private:
    void OnReport(MSG &msg);
    void OnPhoneRecord(std::unique_ptr<QString> text);
    void AnswerPhoneRecord(const QString &text);
    void LogDroppedPhoneRecords();
    void OnViewerSendFax(LPARAM block);
    void OnTrayCallback(WPARAM id, LPARAM mouse);
    void OnToastClick(WPARAM kind);
    // True (and logged) when a wait holds the windows: a click from the tray or a toast is
    // then dropped, since its command or menu would run inside the wait.
    bool DropClickDuringWait(QStringView handler);
    void RunAdmin(UINT id);
    void OpenFromShare();
    void CheckBoundServers();
    void Toast(const QString &text, int mode);
    // Restores a minimized frame and brings it to the front.
    void Activate();
    QString BoundList() const;
    QString AddressForPane() const;

    dunmere::IMainFrameUi &m_ui;
    IMainFrameView &m_view;
    IMainFrameSession &m_session;
    IAdminDialogFactory &m_admin;
    IPrinterWatcher &m_printer;
    // Where the client writes, and where the viewer and the caller-location books lie.
    QString m_programFolder;
    QString m_installFolder;
    int m_templateId;
    // Cleared by a "disconnected" report, set again by the next "connected" one: each change
    // is announced once. The login's own connection counts as announced.
    bool m_bConnectionNotice = true;
    // Set while a phone-record notice is being answered: the listen-in window or the "busy"
    // box it opens runs a loop of its own, in which the next pushed notice arrives.
    bool m_bPhoneRecordOpen = false;
    int m_nPhoneRecordsDropped = 0; // arrived meanwhile
    // Fax headers not handled yet, oldest first, and whether WM_STORE_FAX_HEADERS is on its
    // way.
    std::deque<std::pair<WPARAM, std::unique_ptr<FAX_HEADER>>> m_pendingHeaders;
    bool m_bStorePosted = false;
};
