#pragma once

#include "client/session/SendCmdThread.h"

#include <QString>

#include <functional>
#include <memory>

// What an administration dialog needs of its command connection, so that every dialog runs
// against the real connection (CCmdConnection) or a scripted one (CFakeCommandConnection) in
// its tests. The members follow the command connection's own: the owner window that replies,
// 0x5F8 (WM_LOGIN_THREAD_LOST) and 0x6BD (WM_CMD_NO_REPLY) are posted to, the keep-connection
// flag, the local file of an UP_FILE, the queue (SendCmd) and the waiter slot.
//
// A synchronous request (CAdminFrame::Request) is: ArmWaiter, SendCmd, a bounded wait on the
// event, FinishWait. FinishWait always clears the waiter slot, so a reply that comes after the
// wait signals nothing.
class ICommandConnection
{
public:
    virtual ~ICommandConnection() = default;

    virtual void SetOwner(HWND owner) = 0;
    virtual void SetKeepConnect(bool keep) = 0;
    // The local file an UP_FILE request reads; set before that request is queued.
    virtual void SetUploadFile(const QString &path) = 0;

    // Queues the request and starts the connection (connect, LOGIN) when it does not run.
    // FALSE when it could not be started.
    virtual BOOL SendCmd(const QString &request) = 0;

    // A fresh auto-reset event in the waiter slot, the reply result 0.
    virtual EventHandle ArmWaiter() = 0;
    // Takes the result and the reply object, clears the slot and sets the result back to 0.
    virtual CSendCmdThread::WaitResult FinishWait(DWORD waitResult) = 0;

    // Ends the connection's thread (quit message, socket shut) and waits at most boundMs. A
    // thread that outlives the bound is left to end and free itself; the connection is then
    // empty, and a later SendCmd starts a new one. True when the thread had ended in time.
    virtual bool Stop(DWORD boundMs) = 0;
};

// Makes the connection of one request: an empty address is the server of the current login.
using CommandConnectionFactory
    = std::function<std::unique_ptr<ICommandConnection>(const QString &serverAddr)>;
