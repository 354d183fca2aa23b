#pragma once

#include "ShellExtServices.h"

// The handler's outside world as installed: the product values of the registry stand-in and
// real program starts.
class CShellExtHost : public IShellExtHost
{
public:
    bool ReadAppPath(QString *folder) override;
    bool ReadSupportList(QString *list) override;
    bool Start(const QString &program, const QString &parameters, int showCommand) override;
};
