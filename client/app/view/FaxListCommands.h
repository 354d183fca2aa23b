#pragma once

#include "platform/base/WinTypes.h"

// The fax commands that the list controller does not carry itself (delete, forward, reply,
// send, print, ...): it passes their command ids on here.
class IFaxListCommands
{
public:
    virtual ~IFaxListCommands() = default;
    virtual void OnCommand(UINT id) = 0;
};
