#pragma once

#include "VessikExport.h"

#include <QString>

// Process-wide values of the signature library.

// The folder of the library file, ending in '/': account data lives below it in
// "FaxFiles/<account>/", and its string table in "strings/Vessik/". Found through the loaded
// library itself; SetVessikModuleFolder overrides it (tests point it at a temporary program
// folder; an empty folder restores the default).
VESSIK_EXPORT QString VessikModuleFolder();
VESSIK_EXPORT void SetVessikModuleFolder(const QString &folder);

// A text of the library's string table in the user-interface language (falling back to 1033);
// empty when the table has no such text.
VESSIK_EXPORT QString LoadVessikString(unsigned id);
