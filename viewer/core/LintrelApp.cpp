/*
 * Drives a viewer process from start to exit and settles where a printed document ends up.
 * InitInstance opens the log, reads the language and parses the command line; in print mode that
 * parsing also looks for a draft, may ask the user, and leaves the outcome in m_nViewerMode and
 * m_hMergeTarget for InitInstance to act on. The hand-over runs in two processes: HandPrintToDraft
 * in the printing viewer, OnMergePrint in the draft. A print mutex taken on the way is held until
 * ReleasePrintMutex or ExitInstance.
 */
#include "viewer/core/LintrelApp.h"

#include "viewer/core/ViewerFrame.h"

#include "common/GlobalUserInfo.h"
#include "common/IniFile.h"
#include "platform/image/ImageLog.h"
#include "platform/kernel/ChildProcess.h"
#include "platform/text/CodePage.h"
#include "platform/text/WFormat.h"
#include "platform/ui/FilePicker.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StringTable.h"

#include <QCoreApplication>
#include <QFile>

#ifndef ORVANE_FILE_VERSION
#define ORVANE_FILE_VERSION "1, 0, 0, 0"
#endif

namespace {

uint32_t ProcessId()
{
    return uint32_t(QCoreApplication::applicationPid());
}

} // namespace

CLintrelApp::CLintrelApp(ILintrelHost &host,
                         const QString &installFolder,
                         const QString &programFolder,
                         const QString &commandLine)
    : m_strInstallFolder(installFolder)
    , m_strProgramFolder(programFolder)
    , m_strCommandLine(commandLine)
    , m_cmdInfo(QString())
    , m_nUserLanguage(SystemLanguage())
    , m_host(host)
{}

CLintrelApp::~CLintrelApp()
{
    ExitInstance();
}

QString CLintrelApp::FileVersionText(const QString &resourceVersion)
{
    QString text = resourceVersion;
    text.replace(u',', u'.');
    text.remove(u' ');
    return text;
}

QString CLintrelApp::GetFileVersionString()
{
    return FileVersionText(QStringLiteral(ORVANE_FILE_VERSION));
}

bool CLintrelApp::InitInstance()
{
    // Logging is switched on by the presence of the file alone.
    if (!m_log)
        m_log = std::make_unique<CLogFile>(QFile::exists(LogPath()) ? LogPath() : QString());
    // libtiff's warnings and errors about damaged pictures go to the same log.
    SetImageLogHook([](const QString &line) { WriteLog(nullptr, u"%s\r\n", line); });
    WriteLog(m_log.get(), u"[0x%08X] Lintrel Init+++\r\n", ProcessId());

    CIniFile ini;
    ini.SetPathName(IniPath());
    // The locale's language from the constructor is passed as the default, so it stands when the
    // options name none. The host gets the result before any text below is loaded.
    m_nUserLanguage = int(ini.GetUInt(u"ProgramOptions", u"UserLanguage", UINT(m_nUserLanguage)));
    m_host.SetLanguage(m_nUserLanguage);

    WriteLog(m_log.get(), u"[0x%08X] Lintrel cmd=%s\r\n", ProcessId(), m_strCommandLine);

    // Option dialogs are dealt with before the mode is parsed, so a viewer started for one neither
    // takes the print mutex nor creates a frame.
    const CViewerCommandLine::OptionDialog dialog
        = CViewerCommandLine::OptionDialogOf(m_strCommandLine);
    if (dialog != CViewerCommandLine::NoOptionDialog) {
        m_host.RunOptionDialog(dialog);
        return false;
    }

    ParseModeCommandLine();

    // Merge mode alone is not enough: EnterPrintMode leaves a target handle only when a draft was
    // found and the user agreed.
    if (m_nViewerMode == VIEWER_MODE_MERGE && m_hMergeTarget) {
        if (HandPrintToDraft())
            return false;
        // The draft did not take the pages: nothing is lost, this viewer sends them itself.
        WriteLog(m_log.get(),
                 u"[0x%08X] Lintrel merge print to %d failed\r\n",
                 ProcessId(),
                 int(m_hMergeTarget));
        m_hMergeTarget = 0;
        OpenPrintedFileToSend();
    }

    m_pMainFrame = m_host.CreateMainFrame(*this);
    if (!m_pMainFrame) {
        m_nExitCode = 1;
        return false;
    }
    WriteLog(m_log.get(), u"[0x%08X] Lintrel Init---\r\n", ProcessId());
    return true;
}

int CLintrelApp::ExitInstance()
{
    // The destructor calls this again after an explicit exit; the flag makes that second call
    // return just the status.
    if (m_bExited)
        return m_nExitCode;
    m_bExited = true;
    m_handOver.Close();
    m_mergeList.Close();
    SetImageLogHook(nullptr);
    m_log.reset();
    // If still held, the print mutex goes last, after the blocks are closed, so whoever gets it
    // next finds this viewer's hold on them gone.
    m_printMutex.reset();
    return m_nExitCode;
}

void CLintrelApp::ParseModeCommandLine()
{
    m_cmdInfo = CViewerCommandLine(m_strCommandLine);
    m_nViewerMode = m_cmdInfo.Mode();
    if (m_cmdInfo.IsPrint())
        EnterPrintMode();
}

void CLintrelApp::EnterPrintMode()
{
    // Printing viewers that start together take turns at finding or becoming the draft; a
    // holder that does not let go within the tries is not waited for.
    for (int i = 0; i < kPrintMutexTries; ++i) {
        // Each try uses a fresh object, and one that fails to lock is destroyed at the end of the
        // pass. Ten failures, each followed by a pause of 1000 ms, add up to about 10 seconds;
        // m_printMutex then stays null and the viewer continues.
        auto mutex = std::make_unique<NamedMutex>(QString::fromLatin1(PrintMutexName));
        if (mutex->TryLock()) {
            m_printMutex = std::move(mutex);
            break;
        }
        m_host.Sleep(kPrintMutexRetryMs);
    }

    m_hMergeTarget = FindMergeWindow();
    if (m_hMergeTarget) {
        // The mutex, if taken, stays held while the question is open. No is the default button, so
        // pressing Enter alone leaves the draft untouched.
        const int answer = MessageBox(m_hMergeTarget,
                                      LoadString(IDS_DRAFT_FOUND),
                                      LoadString(IDS_MESSAGE_CAPTION),
                                      MB_YESNO | MB_DEFBUTTON2 | MB_ICONINFORMATION | MB_TOPMOST);
        if (answer == IDYES) {
            m_nViewerMode = VIEWER_MODE_MERGE;
            return;
        }
        m_hMergeTarget = 0;
    }
    OpenPrintedFileToSend();
}

void CLintrelApp::OpenPrintedFileToSend()
{
    m_nViewerMode = VIEWER_MODE_SEND;
    m_bPrintedContent = TRUE;
    ShowBalloon(IDR_MAINFRAME, LoadString(IDS_PRINTER_MESSAGE), LoadString(IDS_FORMAT_CONVERTING));
}

bool CLintrelApp::HandPrintToDraft()
{
    const QString path = m_cmdInfo.FileName();
    // The path must be in block 0 before the message goes out, because the draft reads it from
    // there while handling the message.
    if (!SaveGlobalMemString(path, 0))
        return false;
    LRESULT result = 0;
    if (!m_host.SendMergePrint(m_hMergeTarget, &result) || result != 1)
        return false;
    QFile::remove(path);
    return true;
}

BOOL CLintrelApp::SaveGlobalMemString(const QString &path, int number)
{
    return m_handOver.Save(path, number) ? TRUE : FALSE;
}

QString CLintrelApp::LoadGlobalMemString(int number)
{
    return CHandOverBlock::Load(number);
}

BOOL CLintrelApp::RegisterMergeWindow(HWND window)
{
    return m_mergeList.Register(window) ? TRUE : FALSE;
}

BOOL CLintrelApp::UnregisterMergeWindow(HWND window)
{
    return m_mergeList.Unregister(window) ? TRUE : FALSE;
}

HWND CLintrelApp::FindMergeWindow()
{
    return m_mergeList.Find();
}

BOOL CLintrelApp::ReadUserInfo(QByteArray *record)
{
    return CGlobalUserInfo::Read(record) ? TRUE : FALSE;
}

void CLintrelApp::ShowBalloon(UINT iconId, const QString &title, const QString &text)
{
    m_host.ShowBalloon(iconId, title, text);
}

void CLintrelApp::EndPrintedContent()
{
    // Once the flag is cleared, further calls do nothing.
    if (!m_bPrintedContent)
        return;
    m_bPrintedContent = FALSE;
    m_host.DeleteBalloon();
}

void CLintrelApp::ReleasePrintMutex()
{
    m_printMutex.reset();
}

LRESULT CLintrelApp::OnMergePrint(IViewerFrame &frame, LPARAM number)
{
    // An empty path is answered with 0, so the printing viewer keeps its file and sends the pages
    // itself.
    const QString path = LoadGlobalMemString(int(number));
    if (path.isEmpty())
        return 0;
    m_bPrintedContent = TRUE;
    ShowBalloon(IDR_MAINFRAME, LoadString(IDS_PRINTER_MESSAGE), LoadString(IDS_FORMAT_CONVERTING));
    const bool appended = frame.AppendPrintedFile(path);
    // The balloon goes before the result is looked at, so a failed append does not leave it
    // showing.
    m_host.DeleteBalloon();
    if (!appended)
        return 0;
    frame.BringToFront();
    return 1;
}

void CLintrelApp::OnFileOpen()
{
    FileDialogRequest request;
    request.owner = m_pMainFrame ? m_pMainFrame->GetSafeHwnd() : 0;
    request.multiSelect = true;
    // Label and pattern alternate between the bars and a double bar ends the list: both types
    // together first, then each alone.
    request.filter = QStringLiteral("*.tif;*.fax|*.tif;*.fax|*.fax|*.fax|*.tif|*.tif||");
    OpenInNewViewers(PickFiles(request));
}

void CLintrelApp::OpenInNewViewers(const QStringList &paths)
{
    const QString program = m_strInstallFolder + QStringLiteral("Lintrel");
    for (const QString &path : paths) {
        ChildProcess viewer;
        if (!viewer.Start(program, {path}, SW_SHOWNORMAL, m_strInstallFolder))
            MessageBox(0, wformat(u"Lintrel excute failed - %s!", program), QString(), MB_OK);
    }
}
