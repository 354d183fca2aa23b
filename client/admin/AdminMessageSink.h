#pragma once

#include "platform/ui/MessageBox.h"

#include <QString>

// Where an administration dialog's message boxes go: the platform's box on the dialog's window
// (CPlatformMessageSink) or, in tests, a recorder that answers from a script
// (CScriptedMessageSink). flags are the MB_ values: buttons, icon, default button.
class IAdminMessageSink
{
public:
    virtual ~IAdminMessageSink() = default;
    // Shows the box and returns the answer (IDOK, IDYES, IDNO ...).
    virtual int Show(const QString &text, const QString &caption, UINT flags) = 0;
};

// The platform's message box, owned by the given window.
class CPlatformMessageSink : public IAdminMessageSink
{
public:
    explicit CPlatformMessageSink(HWND owner = 0)
        : m_owner(owner)
    {}
    void SetOwner(HWND owner) { m_owner = owner; }
    int Show(const QString &text, const QString &caption, UINT flags) override
    {
        return MessageBox(m_owner, text, caption, flags);
    }

private:
    HWND m_owner;
};
