#pragma once

#include "platform/ui/StringTable.h"

#include <QHash>
#include <QString>

#include <mutex>

// The two folders and the string table of a shared library of the system (the address book,
// the signature library), each folder ending in '/':
// - the install folder, where "strings/<program>/" and the library's templates lie: the
//   folder of the library file, found through an address inside the library itself, unless
//   the program names its own install folder;
// - the data folder, where the library writes (the accounts' files): the program's data
//   folder (DataFolder()), unless the program names another.
// An empty folder restores the default. Safe to use from any thread.
class CModuleStrings
{
public:
    // anchor: any function of the library; program: the string table's folder name.
    CModuleStrings(const void *anchor, QString program);

    QString InstallFolder();
    void SetInstallFolder(const QString &folder);
    QString DataFolder();
    void SetDataFolder(const QString &folder);
    // A text in the user-interface language (falling back to 1033); empty when there is none.
    QString Get(unsigned id);

private:
    QString LibraryFolder() const;

    const void *m_anchor;
    const QString m_program;
    std::mutex m_lock;
    QString m_installFolder;           // set by SetInstallFolder; empty for the library's own
    QString m_dataFolder;              // set by SetDataFolder; empty for the program's
    QHash<int, CStringTable> m_tables; // loaded tables by language
};
