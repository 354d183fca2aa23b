#pragma once

#include "platform/messages/Msg.h"

class QObject;
class CWindowPort;

// A window of this system: something with a handle that messages reach. The windows of the
// user interface are Qt objects that also derive from this class; messages posted or sent to
// the handle from any thread (or, for a top-level window, from another process) are delivered
// to WindowProc on the thread that created the handle, through that thread's Qt event loop,
// in the order they were posted.
//
// Create and destroy the handle on the thread that runs the window. A subclass destroys the
// handle in its own destructor when WindowProc uses its members.
class CMessageWindow
{
public:
    CMessageWindow();
    virtual ~CMessageWindow();
    CMessageWindow(const CMessageWindow &) = delete;
    CMessageWindow &operator=(const CMessageWindow &) = delete;

    // Gives the window a new handle. A top-level window is entered in the session's registry,
    // so that other processes find it, post and send to it. object, when given, is the Qt
    // object that stands for the window (the owner of message boxes, dialogs).
    BOOL CreateHandle(bool topLevel, QObject *object = nullptr);
    // Timers stop, messages still waiting are dropped (their payloads freed) and pending sends
    // fail. Safe to call from WindowProc.
    void DestroyHandle();

    HWND GetSafeHwnd() const { return m_hWnd; }

protected:
    virtual LRESULT WindowProc(MSG &msg) = 0;

    HWND m_hWnd = 0;

private:
    friend class CWindowPort;
    CWindowPort *m_port = nullptr;
};
