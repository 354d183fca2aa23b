#pragma once

// Internal to the message layer: the Qt object through which a CMessageWindow receives.

#include "platform/messages/MessageWindow.h"
#include "platform/messages/SendCall.h"

#include <QEvent>
#include <QObject>

#include <functional>
#include <map>
#include <memory>

class CPostedMsgEvent : public QEvent
{
public:
    static Type EventType();
    explicit CPostedMsgEvent(MSG &&msg)
        : QEvent(EventType())
        , m_msg(std::move(msg))
    {}
    MSG m_msg;
};

class CSentMsgEvent : public QEvent
{
public:
    static Type EventType();
    CSentMsgEvent(MSG &&msg, std::shared_ptr<CSendCall> call)
        : QEvent(EventType())
        , m_msg(std::move(msg))
        , m_call(std::move(call))
    {}
    // Dropped undelivered (the window went away first): the sender learns it at once.
    ~CSentMsgEvent() override { m_call->Fail(); }
    MSG m_msg;
    std::shared_ptr<CSendCall> m_call;
};

class CInvokeEvent : public QEvent
{
public:
    static Type EventType();
    explicit CInvokeEvent(std::function<void()> fn)
        : QEvent(EventType())
        , m_fn(std::move(fn))
    {}
    std::function<void()> m_fn;
};

class CWindowPort : public QObject
{
public:
    explicit CWindowPort(CMessageWindow *window)
        : m_window(window)
    {}

    LRESULT Dispatch(MSG &msg);
    void Detach();
    bool IsDispatching() const { return m_depth > 0; }
    // Window timers; only on the port's thread.
    void StartTimer(UINT_PTR id, UINT elapseMs);
    bool StopTimer(UINT_PTR id);

protected:
    bool event(QEvent *event) override;

private:
    CMessageWindow *m_window;
    int m_depth = 0;
    bool m_detached = false;
    std::map<UINT_PTR, int> m_timers; // window timer id -> Qt timer id
};
