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

// Whether opening the file may run code of its own or install it: true unless it is a document
// by its name (text, PDF, web page, picture, archive) and not a program by its content (an
// executable file, a binary (ELF or Windows), a script ("#!"), a desktop entry).
bool OpensAsProgram(const QString &path);
