#pragma once

#include "utilities/updater/UpdateServices.h"

// Starts the package as the desktop opens a file: an executable file runs, anything else goes
// to xdg-open (a downloaded file carries no execute bit, so an installer archive or script is
// handed to the desktop's handler for it).
class CPackageLauncher : public IPackageLauncher
{
public:
    bool Open(const QString &path, const QString &workingFolder) override;
};
