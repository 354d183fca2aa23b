#pragma once

#include "SplashScreenEx.h"

#include "client/app/AdminDialogFactory.h"
#include "client/app/AppHost.h"
#include "client/app/PrinterWatcher.h"
#include "client/app/send/SentFaxExport.h"
#include "client/app/send/SessionSendConnections.h"

#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>

class IFrameNotifier;
class IMailSender;
class INotifyOptions;
namespace dunmere {
class CMainFrame;
}

// The client's user interface for the start-up, with Qt: the string tables, the login dialog,
// the splash, the main frame, posts through the message layer and the live-update timer.
class CDunmereHost : public IAppHost
{
public:
    // programFolder: where the client writes; installFolder: where its string tables,
    // pictures and templates lie.
    CDunmereHost(const QString &programFolder, const QString &installFolder);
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
    // What the main frame is given: the tray and toast, the administration dialogs, the fax
    // printer and the bound servers that are away. Set before the frame is made.
    IFrameNotifier *m_pNotifier = nullptr;
    IAdminDialogFactory *m_pAdminDialogs = nullptr;
    IPrinterWatcher *m_pPrinter = nullptr;
    std::function<QStringList()> m_boundServers;
    std::function<std::vector<CSessionSendConnections::BoundServer>()> m_boundServerIds;
    // Program Options as the application holds them: the frame's pop-up choices.
    INotifyOptions *m_pNotifyOptions = nullptr;
    std::function<void()> m_reloadContacts;
    std::function<bool(UINT)> m_appCommand;
    std::function<QString(const QString &)> m_contactName;
    // The mail program for faxes forwarded by e-mail, the application's tool dialogs and its
    // OCR language (read when the frame is made: the start-up sets it from the language).
    IMailSender *m_pMail = nullptr;
    std::function<bool(UINT)> m_toolDialog;
    std::function<SentFaxExportOptions()> m_sentFaxExport;
    std::function<SentFaxPrintOptions()> m_sentFaxPrint;
    SentFaxPrintFunction m_printSentFax;
    std::function<int()> m_ocrLanguage;
    dunmere::CMainFrame *Frame() const { return m_frame.get(); }
    // The status the client ends with when its main window could not be made (0: none).
    int FrameExitCode() const { return m_nFrameExitCode; }
    // Ends the main window before what it was given (tray, toast, dialogs) goes.
    void DestroyMainFrame() override { m_frame.reset(); }

private:
    QString m_programFolder;
    QString m_installFolder;
    QPointer<CSplashScreenEx> m_splash;
    int m_nFrameExitCode = 0;
    std::unique_ptr<dunmere::CMainFrame> m_frame;
    QTimer m_liveUpdate;
    CNoAdminDialogs m_noAdmin;
    CNullPrinterWatcher m_noPrinter;
};
