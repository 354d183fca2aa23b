/*
 * Carries out the user-interface side of the start-up: string tables, option dialogs, the tray
 * balloon, a timed message to another window and a blocking pause. The balloon's title and text
 * are kept as members apart from the tray icon, so they can be read where no tray exists. The icon
 * is made on first use and then reused.
 */
#include "LintrelUiHost.h"

#include "ConvertOptionsDlg.h"
#include "RotateOptionsDlg.h"
#include "ScanOptionsDlg.h"

#include "viewer/core/LintrelApp.h"

#include "common/IniFile.h"
#include "platform/messages/Messages.h"
#include "platform/scan/SaneSources.h"
#include "platform/ui/StringTable.h"

#include <QApplication>
#include <QIcon>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QThread>

CLintrelUiHost::CLintrelUiHost(const QString &installFolder, const QString &programFolder)
    : m_installFolder(installFolder)
    , m_programFolder(programFolder)
{}

// Defined here, where QSystemTrayIcon is a complete type; the header only declares it, and the
// unique_ptr needs the full type to delete it.
CLintrelUiHost::~CLintrelUiHost() = default;

void CLintrelUiHost::SetLanguage(int lcid)
{
    LoadAppStrings(m_installFolder, QStringLiteral("Lintrel"), lcid);
}

void CLintrelUiHost::RunOptionDialog(CViewerCommandLine::OptionDialog dialog)
{
    CIniFile ini;
    // The file name is appended without a separator, so m_programFolder has to end with one.
    ini.SetPathName(m_programFolder + QStringLiteral("UserSetting.ini"));
    switch (dialog) {
    case CViewerCommandLine::FormatConversionOptions:
        CConvertOptionsDlg(ini).exec();
        break;
    case CViewerCommandLine::ScanOptions:
        // The lister is handed over as a function, not called here: the dialog's search runs it on
        // its own thread, so a slow scanner does not hold up the window.
        CScanOptionsDlg(ini, &SaneDocumentSources).exec();
        break;
    case CViewerCommandLine::RotationOptions:
        CRotateOptionsDlg(ini).exec();
        break;
    case CViewerCommandLine::NoOptionDialog:
        break;
    }
}

void CLintrelUiHost::ShowBalloon(UINT /*iconId*/, const QString &title, const QString &text)
{
    // Kept before the check for a tray, so that BalloonTitle and BalloonText answer even when
    // nothing can be shown.
    m_strBalloonTitle = title;
    m_strBalloonText = text;
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return;
    if (!m_tray) {
        m_tray = std::make_unique<QSystemTrayIcon>(
            QApplication::style()->standardIcon(QStyle::SP_FileIcon));
    }
    // Qt shows a message only for a visible icon, and DeleteBalloon may have hidden it.
    m_tray->show();
    m_tray->showMessage(title, text, QSystemTrayIcon::Information);
}

void CLintrelUiHost::DeleteBalloon()
{
    m_strBalloonTitle.clear();
    m_strBalloonText.clear();
    if (m_tray)
        m_tray->hide();
}

bool CLintrelUiHost::SendMergePrint(HWND target, LRESULT *result)
{
    // Waits for the answer at most kMergePrintTimeoutMs, so a target that hangs cannot block the
    // start-up for good.
    return SendMessageTimeout(target,
                              CLintrelApp::WM_MERGE_PRINT,
                              0,
                              0,
                              CLintrelApp::kMergePrintTimeoutMs,
                              result);
}

void CLintrelUiHost::Sleep(DWORD milliseconds)
{
    // Blocks the calling thread; no Qt events are handled meanwhile.
    QThread::msleep(milliseconds);
}
