#pragma once

#include "ContactsExport.h"

#include <QString>

// Process-wide values of the address-book library.

// The folder of the library file, ending in '/': the installation puts "Templates/" and
// "strings/" beside it. Found through the loaded library itself; SetModuleFolder overrides it
// (tests point it at a temporary program folder; an empty folder restores the default).
QString ModuleFolder();
CONTACTS_EXPORT void SetModuleFolder(const QString &folder);

// A text of the library's string table, in the user-interface language (UserLanguage, which
// also chooses the "ANSI" code page of vCard and CSV files) (strings/Contacts/<language>.tsv in the module folder,
// falling back to 1033); empty when the table has no such text.
CONTACTS_EXPORT QString LoadContactString(unsigned id);

// A message box of the address book: caption string 50058, no owner window.
int ContactsMessageBox(const QString &text, unsigned flags);
// The text of string `id` with `path` put in for its "%s".
CONTACTS_EXPORT QString ContactsFileMessage(unsigned id, const QString &path);
