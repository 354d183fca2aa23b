/*
 * Forwards each call to a fake held through a shared pointer, so the dialog can destroy this
 * wrapper while the test's own pointer keeps the fake and its recorded requests alive.
 */
#pragma once

#include "client/admin/FakeCommandConnection.h"

#include <memory>

// A connection a dialog owns and destroys, over a scripted one the test keeps looking at.
class CSharedConnection : public ICommandConnection
{
public:
    explicit CSharedConnection(std::shared_ptr<CFakeCommandConnection> fake)
        : m_fake(std::move(fake))
    {}
    void SetOwner(HWND owner) override { m_fake->SetOwner(owner); }
    void SetKeepConnect(bool keep) override { m_fake->SetKeepConnect(keep); }
    void SetUploadFile(const QString &path) override { m_fake->SetUploadFile(path); }
    BOOL SendCmd(const QString &request) override { return m_fake->SendCmd(request); }
    EventHandle ArmWaiter() override { return m_fake->ArmWaiter(); }
    CSendCmdThread::WaitResult FinishWait(DWORD waitResult) override
    {
        return m_fake->FinishWait(waitResult);
    }
    bool Stop(DWORD boundMs) override { return m_fake->Stop(boundMs); }

private:
    std::shared_ptr<CFakeCommandConnection> m_fake;
};
