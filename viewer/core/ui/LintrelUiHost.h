#pragma once

#include "viewer/core/LintrelHost.h"

#include <QString>

#include <memory>

class QSystemTrayIcon;

// The viewer's user interface for the start-up, with Qt: the string tables, the balloon of the
// notification area and the synchronous send through the message layer. The main frame is the
// derived host's (viewer/frame/ui/FrameUiHost.h). Without a notification area (as under the
// offscreen platform) the balloon is only kept for whoever asks.
class CLintrelUiHost : public ILintrelHost
{
public:
    // The string tables come from the install folder, the options from the program folder
    // (the data folder).
    CLintrelUiHost(const QString &installFolder, const QString &programFolder);
    ~CLintrelUiHost() override;

    void SetLanguage(int lcid) override;
    void RunOptionDialog(CViewerCommandLine::OptionDialog dialog) override;
    void ShowBalloon(UINT iconId, const QString &title, const QString &text) override;
    void DeleteBalloon() override;
    bool SendMergePrint(HWND target, LRESULT *result) override;
    void Sleep(DWORD milliseconds) override;

    QString BalloonTitle() const { return m_strBalloonTitle; }
    QString BalloonText() const { return m_strBalloonText; }

private:
    QString m_installFolder;
    QString m_programFolder;
    std::unique_ptr<QSystemTrayIcon> m_tray;
    QString m_strBalloonTitle;
    QString m_strBalloonText;
};
