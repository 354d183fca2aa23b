#pragma once

#include "platform/base/WinTypes.h"

class CFaxListController;

// Save As, Save to share and printing of the selected faxes: the commands the export takes
// from the fax lists. True when the command was one of them.
class IFaxListExport
{
public:
    virtual ~IFaxListExport() = default;
    virtual bool OnExportCommand(UINT id, CFaxListController &lists) = 0;
};
