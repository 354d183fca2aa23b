#pragma once

#include "client/session/WaitProgress.h"
#include "platform/ui/MessageBox.h"

#include <QString>

// Where an administration dialog's message boxes and its waits for the server show: the
// dialog's own window (CPlatformMessageSink for the boxes) or, in tests, a recorder that
// answers from a script (CScriptedMessageSink). flags are the MB_ values: buttons, icon,
// default button.
class IAdminMessageSink
{
public:
    virtual ~IAdminMessageSink() = default;
    // Shows the box and returns the answer (IDOK, IDYES, IDNO ...).
    virtual int Show(const QString &text, const QString &caption, UINT flags) = 0;
    // What keeps the window answering while a request waits for the server, with a way for
    // the user to give up the wait.
    virtual IWaitProgress &Progress() = 0;
};

// The platform's message box, owned by the given window, and the window's wait.
class CPlatformMessageSink : public IAdminMessageSink
{
public:
    explicit CPlatformMessageSink(IWaitProgress &progress, HWND owner = 0)
        : m_progress(progress)
        , m_owner(owner)
    {}
    void SetOwner(HWND owner) { m_owner = owner; }
    int Show(const QString &text, const QString &caption, UINT flags) override
    {
        return MessageBox(m_owner, text, caption, flags);
    }
    IWaitProgress &Progress() override { return m_progress; }

private:
    IWaitProgress &m_progress;
    HWND m_owner;
};
