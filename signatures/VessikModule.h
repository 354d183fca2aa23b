#pragma once

#include "VessikExport.h"

#include <QString>

// Process-wide values of the signature library.

// The library's folders, each ending in '/' (an empty folder restores the default):
// - the install folder, where its string table "strings/Vessik/" lies: the folder of the
//   library file, found through the loaded library itself, or the program's install folder
//   that SetVessikInstallFolder names;
// - the data folder (VessikModuleFolder), where the accounts' signature libraries lie below
//   "FaxFiles/<account>/": the program's data folder, or the one SetVessikModuleFolder names.
VESSIK_EXPORT QString VessikModuleFolder();
VESSIK_EXPORT void SetVessikModuleFolder(const QString &folder);
VESSIK_EXPORT void SetVessikInstallFolder(const QString &folder);

// A text of the library's string table in the user-interface language (falling back to 1033);
// empty when the table has no such text.
VESSIK_EXPORT QString LoadVessikString(unsigned id);
