#pragma once

// Internal to the message layer: the windows of this process by handle.

#include "platform/messages/Msg.h"
#include "platform/messages/SendCall.h"

#include <QByteArray>
#include <QPointer>

#include <functional>
#include <map>
#include <memory>
#include <mutex>

class CWindowPort;
class CWindowSocket;
class QObject;

class CWindowTable
{
public:
    static CWindowTable &Instance();

    // Allocates the handle; a top-level window is also written to the registry.
    HWND Add(CWindowPort *port, QObject *object, bool topLevel);
    void Remove(HWND hwnd);

    bool Contains(HWND hwnd) const;
    bool IsTopLevel(HWND hwnd) const;
    // Queues to the window's thread; false when the handle is not a window of this process.
    bool Post(HWND hwnd, MSG &&msg);
    bool PostSend(HWND hwnd, MSG &&msg, std::shared_ptr<CSendCall> call);
    // A post (call null) or a send from another process, read on the calling thread: handled
    // now when the top-level window belongs to this thread, otherwise queued to its thread.
    // False when no such top-level window exists.
    bool DeliverFromOutside(HWND hwnd, MSG &&msg, const std::shared_ptr<CSendCall> &call);
    // Runs fn on the window's thread: now when that is the calling thread, else queued.
    bool Invoke(HWND hwnd, std::function<void(CWindowPort *)> fn);
    // The port when the window belongs to the calling thread (for a direct send).
    CWindowPort *PortOnThisThread(HWND hwnd) const;
    bool GetUserData(HWND hwnd, LONG &value) const;
    bool SetUserData(HWND hwnd, LONG value, LONG &previous);
    QObject *Object(HWND hwnd) const;

private:
    struct Entry
    {
        CWindowPort *port = nullptr;
        QPointer<QObject> object;
        LONG userData = 0;
        bool topLevel = false;
        QByteArray endpoint;             // where other processes reach a top-level window
        CWindowSocket *socket = nullptr; // its thread's socket, when it has one
    };

    mutable std::mutex m_lock;
    std::map<HWND, Entry> m_windows;
};
