#pragma once

#include "ContactsExport.h"

#include <QString>

// Process-wide values of the address-book library.

// The library's folders, each ending in '/' (an empty folder restores the default):
// - the install folder, where "Templates/" and "strings/Contacts/" lie: the folder of the
//   library file, found through the loaded library itself, or the program's install folder
//   that SetModuleInstallFolder names;
// - the data folder, where the accounts' address books ("FaxFiles/<account>/Contacts.dat")
//   and "UserList.ini" are: the program's data folder, or the one SetModuleFolder names.
QString ModuleInstallFolder();
QString ModuleDataFolder();
CONTACTS_EXPORT void SetModuleInstallFolder(const QString &folder);
CONTACTS_EXPORT void SetModuleFolder(const QString &folder);

// A text of the library's string table, in the user-interface language (UserLanguage, which
// also chooses the "ANSI" code page of vCard and CSV files) (strings/Contacts/<language>.tsv
// in the install folder, falling back to 1033); empty when the table has no such text.
CONTACTS_EXPORT QString LoadContactString(unsigned id);

// A message box of the address book: caption string 50058, no owner window.
int ContactsMessageBox(const QString &text, unsigned flags);
// The text of string `id` with `path` put in for its "%s".
CONTACTS_EXPORT QString ContactsFileMessage(unsigned id, const QString &path);
