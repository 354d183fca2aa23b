#pragma once

#include "AppHost.h"
#include "ClientCommandLine.h"
#include "ClientSession.h"
#include "PrinterWatcher.h"

#include "client/app/export/AutoExportOptions.h"
#include "common/GlobalUserInfo.h"
#include "common/LogFile.h"
#include "platform/base/WinTypes.h"
#include "platform/kernel/NamedMutex.h"

#include <QString>
#include <QStringList>

#include <memory>

// The client process from start to exit, without widgets: one instance per session, the keyed
// block of the signature library, the options, the language, the log, the login, the user
// block, the address book, the splash, the main frame, the connections and the viewer's
// hand-over; then the shut-down in its fixed order. The windows and the connections come
// through IAppHost and IClientSession.
class CDunmereApp
{
public:
    static constexpr char MutexName[] = "OrvaneBoxInstance";
    static constexpr char SignatureKey[] = "VESSIK_SAVE_PSW";
    static constexpr UINT WM_VIEWER_SEND_FAX = WM_USER + 201;
    static constexpr UINT WM_CLIENT_READY = WM_USER + 202;
    static constexpr UINT IDS_WRITE_PERMISSION = 52505;
    static constexpr UINT IDS_TITLE = 1003;

    CDunmereApp(IAppHost &host,
                IClientSession &session,
                IPrinterWatcher &printer,
                const QString &programFolder,
                const QString &installFolder,
                const QString &commandLine,
                int showCmd);
    ~CDunmereApp();
    CDunmereApp(const CDunmereApp &) = delete;
    CDunmereApp &operator=(const CDunmereApp &) = delete;

    // The start-up; false ends the process quietly (what had to be said was said).
    bool InitInstance();
    // The shut-down; safe after a failed start-up and called once.
    int ExitInstance();

    // The OCR engine's language for an interface language.
    static int OcrLanguageCode(int userLanguage);
    // A version resource's "a, b, c, d" with every "," as "." and no blanks.
    static QString FileVersionText(const QString &resourceVersion);
    // The running program's file version.
    static QString GetFileVersion();

    QString IniPath() const { return m_strProgramFolder + QStringLiteral("UserSetting.ini"); }
    // Hands the automatic export and print of received faxes to the receive connections (at
    // start-up and whenever the settings dialog applies new ones).
    void PublishRecvFaxOptions() const;

    // How long "restart" waits for the instance it replaces (30 tries of 1000 ms).
    DWORD m_dwRestartWaitMs = 30000;

    // Where the client writes (the data folder) and where its own files lie, each ending in
    // '/'.
    QString m_strProgramFolder;
    QString m_strInstallFolder;
    CClientCommandLine m_cmdLine;
    int m_nOcrLanguage = 9;
    int m_nUserLanguage = 1033;

    BOOL m_bPopupNewFaxPrompt = TRUE;
    BOOL m_bPopupNetworkPrompt = TRUE;
    BOOL m_bNewFaxPrompt = FALSE;
    BOOL m_bDisableLiveUpdate = FALSE;
    BOOL m_bUnreadFaxPrompt = FALSE;
    int m_nUnreadFaxPromptType = 0;
    // The automatic export and print of received and sent faxes, as the settings hold them.
    AutoExportOptions m_autoExport;

    // Live-update countdown and the period the timer runs with.
    int m_nLiveUpdateCountdown = 0;
    int m_nLiveUpdatePeriodMs = 0;

    IAppHost::Login m_login;
    int m_nTemplateId = 0;
    IMainFrame *m_pMainFrame = nullptr;

private:
    bool ClaimInstance();
    bool CheckWritable();
    void ReadOptions();
    bool WaitForLogin();

    IAppHost &m_host;
    IClientSession &m_session;
    IPrinterWatcher &m_printer;
    std::unique_ptr<NamedMutex> m_mutex;
    CGlobalUserInfo m_userInfo;
    std::unique_ptr<CLogFile> m_log;
    bool m_bClaimed = false;
    bool m_bSessionStarted = false;
    bool m_bExited = false;
};
