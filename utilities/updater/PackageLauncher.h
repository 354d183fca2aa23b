#pragma once

#include "utilities/updater/UpdateServices.h"

#include <QString>

// Starts the package as the desktop opens a file: an executable file runs, anything else goes
// to xdg-open (a downloaded file carries no execute bit, so an installer archive or script is
// handed to the desktop's handler for it).
class CPackageLauncher : public IPackageLauncher
{
public:
    bool Open(const QString &path, const QString &workingFolder) override;
};

// Whether opening the file runs code of its own: an executable file, a binary (ELF), a script
// ("#!"), a desktop entry, or a name that the desktop hands to an interpreter or a Windows
// loader (.sh, .run, .py, .jar, .exe, .AppImage, ...).
bool OpensAsProgram(const QString &path);
