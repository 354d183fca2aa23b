#include "ShellExtHost.h"

#include "printing/handoff/ProductConfig.h"

#include "platform/kernel/ChildProcess.h"

bool CShellExtHost::ReadAppPath(QString *folder)
{
    return CProductConfig::ReadAppPath(folder);
}

bool CShellExtHost::ReadSupportList(QString *list)
{
    return CProductConfig::ReadSupportList(list);
}

bool CShellExtHost::Start(const QString &program, const QString &parameters, int showCommand)
{
    // The program outlives this one; the child is neither waited for nor killed.
    ChildProcess child;
    return child.StartRaw(program, parameters, showCommand);
}
