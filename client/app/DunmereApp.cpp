/*
 * Runs the client's life from instance lock to shut-down, reaching windows and connections only
 * through the host and session interfaces. InitInstance goes step by step: claim the lock, settle
 * the language, read the options, log in, open the address book, create the frame, then hand the
 * frame's window to the receive threads. Each step relies on what earlier ones left in members
 * such as m_login, and a step that fails stops the start-up there. ExitInstance undoes whatever
 * was reached, judging by m_bClaimed, m_bSessionStarted and the frame pointer, so it also serves a
 * start that broke off halfway.
 */
#include "DunmereApp.h"

#include "client/app/export/OcrRecognition.h"
#include "client/session/RecvFaxStore.h"

#include "common/FileOperation.h"
#include "common/IniFile.h"
#include "platform/image/ImageLog.h"
#include "platform/kernel/Clock.h"
#include "platform/text/CodePage.h"
#include "platform/text/WFormat.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StringTable.h"
#include "signatures/KeyedBlock.h"

#include "DunmereDoc.h"
#include "client/core/AppServices.h"

#include <QFile>
#include <QLocale>

#include <cerrno>

#ifndef ORVANE_FILE_VERSION
#define ORVANE_FILE_VERSION "1, 0, 0, 0"
#endif

// Keeps references to the host, session and printer, so all three must outlive this object: the
// destructor still uses the first two. The system language set here is the default when the ini
// file stores none.
CDunmereApp::CDunmereApp(IAppHost &host,
                         IClientSession &session,
                         IPrinterWatcher &printer,
                         const QString &programFolder,
                         const QString &installFolder,
                         const QString &commandLine,
                         int showCmd)
    : m_strProgramFolder(programFolder)
    , m_strInstallFolder(installFolder)
    , m_cmdLine(commandLine, showCmd)
    , m_nUserLanguage(SystemLanguage())
    , m_host(host)
    , m_session(session)
    , m_printer(printer)
{}

CDunmereApp::~CDunmereApp()
{
    // Does nothing when the program has already called ExitInstance, because m_bExited is set by
    // then.
    ExitInstance();
}

// Languages without a case of their own get 9: 1042 gives 18, while 1033 falls through to 9.
int CDunmereApp::OcrLanguageCode(int userLanguage)
{
    switch (userLanguage) {
    case 1041:
        return 17;
    case 1028:
        return 1028;
    case 1042:
        return 18;
    case 2052:
        return 2052;
    default:
        return 9;
    }
}

QString CDunmereApp::FileVersionText(const QString &resourceVersion)
{
    QString text = resourceVersion;
    text.replace(u',', u'.');
    text.remove(u' ');
    return text;
}

QString CDunmereApp::GetFileVersion()
{
    return FileVersionText(QStringLiteral(ORVANE_FILE_VERSION));
}

// A normal start tries the lock once; a restart waits up to m_dwRestartWaitMs for it. On success
// m_mutex keeps the lock until ExitInstance.
bool CDunmereApp::ClaimInstance()
{
    m_mutex = std::make_unique<NamedMutex>(QString::fromLatin1(MutexName));
    // "restart" comes from the instance that is about to end: give it time to let go.
    const bool taken = m_cmdLine.IsRestart() ? m_mutex->Wait(m_dwRestartWaitMs) == WAIT_OBJECT_0
                                             : m_mutex->TryLock();
    if (taken) {
        m_bClaimed = true;
        return true;
    }
    // The error must be read before the mutex object goes. Only a lock held by another instance
    // beeps; any other failure ends the start without a sound.
    const bool held = m_mutex->Error() == EWOULDBLOCK || m_mutex->Error() == 0;
    m_mutex.reset();
    if (held)
        m_host.Beep();
    return false;
}

// Tests the folder by really creating a file in it. The name is appended directly, so the folder
// must end in '/'. An existing c.tmp is emptied and then deleted.
bool CDunmereApp::CheckWritable()
{
    const QString probe = m_strProgramFolder + QStringLiteral("c.tmp");
    QFile file(probe);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        MessageBox(0,
                   wformat(LoadString(IDS_WRITE_PERMISSION), m_strProgramFolder),
                   QString(),
                   MB_OK);
        return false;
    }
    file.close();
    file.remove();
    return true;
}

void CDunmereApp::ReadOptions()
{
    CIniFile ini;
    ini.SetPathName(IniPath());
    const auto ui = u"UIOptions";
    const auto sound = u"SoundOptions";
    m_bPopupNewFaxPrompt = ini.GetBool(ui, u"PopupNewFaxPrompt", TRUE);
    m_bPopupNetworkPrompt = ini.GetBool(ui, u"PopupNetworkPrompt", TRUE);
    m_bNewFaxPrompt = ini.GetBool(sound, u"NewFaxPrompt", FALSE);
    m_bUnreadFaxPrompt = ini.GetBool(sound, u"UnreadFaxPrompt", FALSE);
    m_nUnreadFaxPromptType = int(ini.GetUInt(sound, u"UnreadFaxPromptType", 0));
    m_bDisableLiveUpdate = ini.GetBool(u"UpdateOptions", u"DisableLiveUpdate", FALSE);

    // The live-update timer runs from here: a first look soon after the login.
    m_nLiveUpdateCountdown = 1;
    // Holds only until the login succeeds; InitInstance then restarts the timer with 30000 ms.
    m_nLiveUpdatePeriodMs = 90000;
    m_host.SetLiveUpdateTimer(m_nLiveUpdatePeriodMs);

    m_autoExport = AutoExportOptions::Read(IniPath());
    PublishRecvFaxOptions();
}

// Passes on a snapshot of the receive side only. A later change to m_autoExport reaches the
// receive connections only through another call. Mind the crossed names: subFolder becomes the
// mode, saveSubfolder the account switch.
void CDunmereApp::PublishRecvFaxOptions() const
{
    RecvFaxOptions recv;
    const AutoExportOptions::Side &side = m_autoExport.recv;
    recv.autoExport = side.autoSaveAs;
    recv.exportFolder = side.path;
    recv.exportFormat = side.type;
    recv.exportSubfolderMode = side.subFolder;
    recv.exportAccountSubfolder = side.saveSubfolder;
    recv.autoPrint = side.autoPrint;
    recv.printerDevice = side.printerName;
    recv.printerDriver = side.driverName;
    SetRecvFaxOptions(recv);
}

bool CDunmereApp::WaitForLogin()
{
    // The first argument of RunLogin is false only for a restart that is not a language restart; a
    // normal start passes true.
    IAppHost::Login login;
    // Switch User asks for the login; a change of language logs in as the user chose.
    if (!m_host.RunLogin(!m_cmdLine.IsRestart() || m_cmdLine.IsLanguageRestart(), &login)) {
        WriteLog(m_log.get(), u"SaveGlobalUserInfo ---F\r\n");
        return false;
    }
    // Reached only after a successful login, so a refused one leaves m_login and the context
    // untouched. Receive connections added later take their user name and password from this
    // context.
    m_login = login;
    ClientContext &context = ClientContext::Instance();
    context.SetCurrentUserName(login.userName);
    context.SetCurrentPassword(login.password);
    context.SetCurrentServerAddress(login.serverAddress);
    context.SetExtensionNumber(login.extension);
    context.SetPermission(login.permission);
    context.SetOffline(login.offline);
    context.SetServerId(login.serverId);
    context.SetServerSoftwareVersion(login.serverVersion);
    context.SetBoundServerAddresses(login.boundServers);
    m_userInfo.Save(CGlobalUserInfo::MakeRecord(login.userName));
    WriteLog(m_log.get(), u"SaveGlobalUserInfo ---T\r\n");
    return true;
}

// A false return cleans up nothing here; the lock, log and session are left to ExitInstance, which
// the destructor calls at the latest.
bool CDunmereApp::InitInstance()
{
    if (!ClaimInstance())
        return false;

    // The signature library's remembered key lives in this block while the client runs.
    const QString key = QString::fromLatin1(SignatureKey);
    if (KeyedBlock::Load(key).isEmpty())
        KeyedBlock::Save(key, QString());

    CIniFile ini;
    ini.SetPathName(IniPath());
    m_nUserLanguage = int(ini.GetUInt(u"ProgramOptions", u"UserLanguage", UINT(m_nUserLanguage)));
    // A stored 0 leaves the interface in the system's language: that is the language in use.
    if (m_nUserLanguage < 1)
        m_nUserLanguage = SystemLanguage();
    // Set before CheckWritable, the first step that may show a text from the string table.
    SetUserLanguage(m_nUserLanguage);
    m_host.SetLanguage(m_nUserLanguage);
    m_nOcrLanguage = OcrLanguageCode(m_nUserLanguage);

    if (!CheckWritable())
        return false;

    const QString logPath = m_strProgramFolder + QStringLiteral("Dunmere.log");
    // The log gets its path only when Dunmere.log already exists.
    m_log = std::make_unique<CLogFile>(QFile::exists(logPath) ? logPath : QString());
    // libtiff's warnings and errors about damaged pictures go to the same log.
    SetImageLogHook([](const QString &line) { WriteLog(nullptr, u"%s\r\n", line); });
    WriteLog(m_log.get(), u"ParseCommandLine+++\r\n");
    if (m_cmdLine.Lower().isEmpty())
        WriteLog(m_log.get(), u"CmdLine = NULL\r\n");
    else
        WriteLog(m_log.get(), u"[%d] CmdLine = %s\r\n", GetTickCount(), m_cmdLine.Lower());
    WriteLog(m_log.get(), u"ParseCommandLine---\r\n");
    if (m_cmdLine.IsOdbc())
        ClientContext::Instance().SetUseOdbc();

    // No database-component installer here: only its leftovers go.
    CFileOperation::DeleteFile(m_strProgramFolder + QStringLiteral("MDAC.exe"));
    CFileOperation::DeleteFile(m_strProgramFolder + QStringLiteral("MDAC_setup.exe"));

    OcrOptions::MakeDefaults(ini.GetPathName());
    ReadOptions();

    m_printer.CheckAndRepair();

    WriteLog(m_log.get(), u"WaitForLogin+++\r\n");
    if (!WaitForLogin())
        return false;
    WriteLog(m_log.get(), u"WaitForLogin---\r\n");

    // Set before the first session call, so that ExitInstance also stops the session when a later
    // step, such as creating the frame, fails.
    m_bSessionStarted = true;
    if (!m_login.offline) {
        m_session.StartFetcher();
        ClientContext::Instance().SetConnected(true);
    }
    m_nLiveUpdateCountdown = 1;
    m_nLiveUpdatePeriodMs = 30000;
    m_host.SetLiveUpdateTimer(0);
    m_host.SetLiveUpdateTimer(m_nLiveUpdatePeriodMs);

    if (const HWND viewer = m_cmdLine.ClientReadyTarget())
        m_host.Post(viewer, WM_CLIENT_READY, 0, 0);

    // Opened before the receive threads exist, since they file their exports by its names. User
    // "anna" gets FaxFiles/anna/Contacts.dat below the program folder.
    m_session.OpenAddressBook(m_strProgramFolder + QStringLiteral("FaxFiles/") + m_login.userName
                              + QStringLiteral("/Contacts.dat"));

    m_host.ShowSplash(LoadString(IDS_TITLE), !m_cmdLine.StartedMinimized());

    // Only the lowest permission bit counts: 3 selects 1117, 2 selects 1003.
    m_nTemplateId = (m_login.permission & 1) ? 1117 : 1003;
    m_pMainFrame = m_host.CreateMainFrame(m_nTemplateId);
    if (!m_pMainFrame)
        return false;
    m_pMainFrame->SetTitle(
        CDunmereDoc::Title(m_login.userName, m_login.extension, m_login.permission));
    m_pMainFrame->Show(m_cmdLine.StartedMinimized() ? CClientCommandLine::SW_SHOWMINIMIZED : 1);

    // Needs the frame, whose window the threads report to. Offline they are created too but never
    // started, and the shut-down just deletes them.
    m_session.CreateRecvThreads(m_login.userName,
                                m_login.password,
                                m_login.serverAddress,
                                m_login.boundServers,
                                m_pMainFrame->GetSafeHwnd());
    if (!m_login.offline)
        m_session.StartRecvThreads();

    if (m_cmdLine.SendsViewerFax())
        m_host.Post(m_pMainFrame->GetSafeHwnd(), WM_VIEWER_SEND_FAX, 0, m_cmdLine.ViewerFaxBlock());

    WriteLog(m_log.get(), u"appEnd\r\n");
    return true;
}

int CDunmereApp::ExitInstance()
{
    if (m_bExited)
        return 0;
    m_bExited = true;
    // The window goes first, while this instance still holds the instance lock: it writes its
    // layout and the fax headers it held, and a successor (Switch User, a new language) waits
    // for the lock before it reads them.
    if (m_pMainFrame) {
        // Cleared before the frame is destroyed, so code that runs meanwhile finds null instead of
        // a dying window.
        m_pMainFrame = nullptr;
        m_host.DestroyMainFrame();
    }
    // The receive threads may still be running; a lookup from now on gets a null list under the
    // session's lock.
    if (m_bSessionStarted)
        m_session.CloseAddressBook();
    // A period other than 0 means ReadOptions has started the timer.
    if (m_nLiveUpdatePeriodMs)
        m_host.SetLiveUpdateTimer(0);
    m_nLiveUpdatePeriodMs = 0;
    m_userInfo.Close();
    // Released before the threads are stopped, because that can outlast a successor's wait: with
    // three further servers the bounds add up to 15000 + 15000 + 3 * 1000 = 33000 ms, against
    // 30000 ms.
    m_mutex.reset();
    if (m_bSessionStarted) {
        m_session.StopFetcher();
        m_session.StopMainRecv(m_login.offline);
        m_session.StopFurtherRecv(m_login.offline);
    }
    // Taken out before the log is released, so that no picture message arrives while it closes.
    SetImageLogHook(nullptr);
    m_log.reset();
    // The signature key must not outlive the client, even in a block others still hold.
    // Only the instance that ran clears it: a second start that gave way must not wipe the key
    // of the client still running.
    if (m_bClaimed)
        ClearGlobalMemString(QString::fromLatin1(SignatureKey));
    return 0;
}
