#pragma once

#include "platform/base/WinTypes.h"

#include <QString>

// What the client makes of its command line (argv[1..] joined with a blank) and of the show
// command the launcher left in ORVANE_SHOWCMD.
//
// The viewer starts the client with its own window handle as the only argument: minimized
// (show command 2) when it only needs a login, then the client answers WM_CLIENT_READY to that
// window; otherwise the handle also numbers the hand-over block of the fax to send, which the
// main frame takes with WM_VIEWER_SEND_FAX.
//
// A handle is taken only from a line of decimal digits that is not 0. "/odbc", "restart" or a
// list file read as a number give 0, and block 0 is the one a printing viewer fills: posting it
// would send whatever a print left there as a fax.
class CClientCommandLine
{
public:
    static constexpr int SW_SHOWMINIMIZED = 2;

    CClientCommandLine(const QString &rawLine, int showCmd);

    QString Lower() const { return m_lower; }
    bool IsOdbc() const { return m_lower == u"/odbc"; }
    // "restart": Switch User; "restart /language": the same after a change of language, which
    // keeps the automatic login.
    bool IsRestart() const { return m_lower == u"restart" || IsLanguageRestart(); }
    bool IsLanguageRestart() const { return m_lower == QStringView(LanguageRestart); }
    static constexpr const char16_t *LanguageRestart = u"restart /language";
    bool StartedMinimized() const { return m_showCmd == SW_SHOWMINIMIZED; }

    // The window that gets WM_CLIENT_READY after the login (0: none).
    HWND ClientReadyTarget() const;
    // The lParam of WM_VIEWER_SEND_FAX to the main window, and whether it is posted at all.
    bool SendsViewerFax() const;
    LPARAM ViewerFaxBlock() const { return m_handle; }

    // The C runtime's _wtol: leading blanks, a sign, digits up to the first other character,
    // saturating at the 32-bit bounds; 0 when no digit comes.
    static long WToL(const QString &text);
    // The handle of a line that is all decimal digits and not 0; 0 otherwise.
    static int StrictHandle(const QString &text);
    // The show command of the environment value ORVANE_SHOWCMD (1, normal, when unset or bad).
    static int ShowCmdFromEnvironment(const QByteArray &value);

private:
    QString m_lower;
    int m_showCmd;
    int m_handle;
};
