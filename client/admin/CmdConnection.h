#pragma once

#include "client/admin/CommandConnection.h"

#include <memory>

// The command connection of an administration dialog: a CSendCmdThread made on the first
// SendCmd (so that a dialog whose connection never started closes at once), owned here with
// its auto-delete flag off. An empty server address is the server of the current login.
class CCmdConnection : public ICommandConnection
{
public:
    explicit CCmdConnection(QString serverAddr = QString(),
                            const CSessionTimings &timings = CSessionTimings());
    // Stops the thread with kCloseBoundMs.
    ~CCmdConnection() override;

    // The longest a closing dialog waits for its connection's thread.
    static constexpr DWORD kCloseBoundMs = 5000;

    void SetOwner(HWND owner) override;
    void SetKeepConnect(bool keep) override;
    void SetUploadFile(const QString &path) override;
    BOOL SendCmd(const QString &request) override;
    EventHandle ArmWaiter() override;
    CSendCmdThread::WaitResult FinishWait(DWORD waitResult) override;
    bool Stop(DWORD boundMs) override;

    // The thread, or null before the first request and after Stop.
    CSendCmdThread *Thread() const { return m_thread.get(); }

private:
    CSendCmdThread &Ensure();

    QString m_serverAddr;
    CSessionTimings m_timings;
    HWND m_owner = 0;
    bool m_keep = false;
    QString m_uploadFile;
    std::unique_ptr<CSendCmdThread> m_thread;
};
