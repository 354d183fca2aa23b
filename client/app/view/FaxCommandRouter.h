#pragma once

#include "platform/base/WinTypes.h"

// The fax commands that act on the selected faxes or open tools (delete, restore, distribute,
// marks, remarks, mail, listen-in, ...): the list controller offers every command here first.
class IFaxCommandRouter
{
public:
    virtual ~IFaxCommandRouter() = default;
    // False for a command it does not carry.
    virtual bool OnCommand(UINT id) = 0;
};
