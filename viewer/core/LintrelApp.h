#pragma once

#include "viewer/core/LintrelHost.h"
#include "viewer/core/PrintMergeList.h"
#include "viewer/core/ViewerCommandLine.h"

#include "common/HandOverBlock.h"
#include "common/LogFile.h"
#include "platform/base/WinTypes.h"
#include "platform/kernel/NamedMutex.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

class IViewerFrame;

// The viewer process from start to exit, without widgets: the log, the language, the option
// dialogs, the mode of the command line, the print-merge hand-off between viewers, and the
// named blocks through which the viewer talks to the client and to other viewers. The windows
// come through ILintrelHost.
//
// Print mode ("<file> /print", started for a document printed to the fax printer): the viewer
// takes the mutex "OrvaneViewerPrint" (so that printing viewers take turns), looks for a draft
// viewer in the merge list and, when the user agrees, hands the printed file to it: block 0,
// then WM_MERGE_PRINT sent and answered. Only a draft that answers 1 has the pages; the file is
// deleted then, and this viewer ends. Otherwise (no draft, the user declines, or the draft did
// not take the pages) the viewer opens the printed file itself as a fax to send.
class CLintrelApp
{
public:
    static constexpr UINT WM_VIEWER_SEND_FAX = WM_USER + 201;
    static constexpr UINT WM_CLIENT_READY = WM_USER + 202;
    static constexpr UINT WM_MERGE_PRINT = WM_USER + 203;
    static constexpr UINT WM_VIEWER_REPLY_FAX = WM_USER + 204;
    static constexpr UINT WM_VIEWER_PRINT_FAX = WM_USER + 205;
    static constexpr UINT IDR_MAINFRAME = 2002;
    static constexpr UINT IDS_MESSAGE_CAPTION = 20010;
    static constexpr UINT IDS_PRINTER_MESSAGE = 51454;
    static constexpr UINT IDS_FORMAT_CONVERTING = 51455;
    static constexpr UINT IDS_DRAFT_FOUND = 51458;
    static constexpr char PrintMutexName[] = "OrvaneViewerPrint";
    // The print mutex is tried this often, this long apart, before the viewer goes on without.
    static constexpr int kPrintMutexTries = 10;
    static constexpr DWORD kPrintMutexRetryMs = 1000;
    // How long a printing viewer waits for the draft to take its pages: the draft converts them
    // before it answers, which takes a while for a long print. A draft that has not answered by
    // then is given up on, and the printing viewer sends the pages itself.
    static constexpr DWORD kMergePrintTimeoutMs = 120000;
    static constexpr int kUserDataSize = 2048;

    // installFolder: where the programs and what they only read lie; programFolder: the data
    // folder, where the viewer writes. Both end in '/'.
    CLintrelApp(ILintrelHost &host,
                const QString &installFolder,
                const QString &programFolder,
                const QString &commandLine);
    ~CLintrelApp();
    CLintrelApp(const CLintrelApp &) = delete;
    CLintrelApp &operator=(const CLintrelApp &) = delete;

    // The start-up: false ends the process (an option dialog ran, the print was merged into a
    // draft, or the main frame could not be made).
    bool InitInstance();
    // Lets go of the blocks, the log and the print mutex; safe to call more than once. The exit
    // status: 1 when the main frame could not be made (the file to open is missing or
    // unreadable: the user was told), 0 otherwise.
    int ExitInstance();

    // A version resource's "a, b, c, d" with every "," as "." and no blanks.
    static QString FileVersionText(const QString &resourceVersion);
    // The running program's file version.
    static QString GetFileVersionString();

    // Hand-over block n (see CHandOverBlock).
    BOOL SaveGlobalMemString(const QString &path, int number);
    static QString LoadGlobalMemString(int number);

    BOOL RegisterMergeWindow(HWND window);
    BOOL UnregisterMergeWindow(HWND window);
    HWND FindMergeWindow();

    // The block "ORVANE_USER_INFO" of the client: FALSE when nobody is logged in.
    static BOOL ReadUserInfo(QByteArray *record);

    void ShowBalloon(UINT iconId, const QString &title, const QString &text);
    // The printed content is shown: the flag is cleared and the notice removed.
    void EndPrintedContent();
    // Called by the frame once it has been set up in its mode: other printing viewers may go on.
    void ReleasePrintMutex();
    bool HoldsPrintMutex() const { return m_printMutex != nullptr; }

    // The draft's side of WM_MERGE_PRINT: appends the file named in hand-over block `number`
    // to the frame's document and brings the frame to the front. 1 only when the pages were
    // appended: the printing viewer deletes the file on that answer alone.
    LRESULT OnMergePrint(IViewerFrame &frame, LPARAM number);

    // The Open command: one new viewer for every chosen file, each with the path as its only
    // argument; a start that fails is reported and the next file goes on.
    void OnFileOpen();
    void OpenInNewViewers(const QStringList &paths);

    QString IniPath() const { return m_strProgramFolder + QStringLiteral("UserSetting.ini"); }
    QString LogPath() const { return m_strProgramFolder + QStringLiteral("Lintrel.log"); }

    // Process-wide state that the frame, the document and the views read.
    int m_nViewerMode = VIEWER_MODE_NEW;
    // Set when the document comes from the fax printer.
    BOOL m_bPrintedContent = FALSE;
    // "OnButtonContacts" or "OnAddSign" while the viewer waits for a client it started.
    QString m_strPendingClientAction;

    // The install folder (the programs, "res/", "Templates/", "tools/", the string tables) and
    // the program folder of everything the viewer writes (the data folder).
    QString m_strInstallFolder;
    QString m_strProgramFolder;
    QString m_strCommandLine;
    CViewerCommandLine m_cmdInfo;
    int m_nUserLanguage; // the language of the user's locale until the options name one
    // The draft viewer found in print mode.
    HWND m_hMergeTarget = 0;
    IViewerFrame *m_pMainFrame = nullptr;

private:
    void ParseModeCommandLine();
    void EnterPrintMode();
    void OpenPrintedFileToSend();
    // True when the draft took the printed file (it is deleted then).
    bool HandPrintToDraft();

    ILintrelHost &m_host;
    std::unique_ptr<CLogFile> m_log;
    std::unique_ptr<NamedMutex> m_printMutex;
    CHandOverBlock m_handOver;
    CPrintMergeList m_mergeList;
    bool m_bExited = false;
    int m_nExitCode = 0;
};
