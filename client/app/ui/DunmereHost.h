#pragma once

#include "SplashScreenEx.h"

#include "client/app/AppHost.h"

#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>

class CPlaceholderFrame;

// The client's user interface for the start-up, with Qt: the string tables, the login dialog,
// the splash, the main frame, posts through the message layer and the live-update timer.
class CDunmereHost : public IAppHost
{
public:
    explicit CDunmereHost(const QString &programFolder);
    ~CDunmereHost() override;

    void Beep() override;
    void SetLanguage(int lcid) override;
    bool RunLogin(bool autoLogin, Login *login) override;
    void ShowSplash(const QString &text, bool show) override;
    IMainFrame *CreateMainFrame(int templateId) override;
    BOOL Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
    void SetLiveUpdateTimer(int periodMs) override;

    CSplashScreenEx *Splash() const { return m_splash; }
    // Called at each tick of the live-update timer (the update check is the application's).
    std::function<void()> m_onLiveUpdateTick;
    // The account of a login without dialog (ORVANE_TEST_LOGIN): an offline login for scripted
    // runs of the program; empty in normal use.
    QString m_strScriptedUser;

private:
    QString m_programFolder;
    QPointer<CSplashScreenEx> m_splash;
    std::unique_ptr<CPlaceholderFrame> m_frame;
    QTimer m_liveUpdate;
};
