#pragma once

#include "platform/ui/StringTable.h"

#include <QHash>
#include <QString>

#include <mutex>

// The folder and the string table of a shared library of the system (the address book, the
// signature library). The installation puts "strings/<program>/" and the library's data beside
// the library file, which is found through an address inside the library itself. Tests point
// the folder elsewhere; an empty folder restores the default. Safe to use from any thread.
class CModuleStrings
{
public:
    // anchor: any function of the library; program: the string table's folder name.
    CModuleStrings(const void *anchor, QString program);

    // The folder, ending in '/'.
    QString Folder();
    void SetFolder(const QString &folder);
    // A text in the user-interface language (falling back to 1033); empty when there is none.
    QString Get(unsigned id);

private:
    QString LibraryFolder() const;

    const void *m_anchor;
    const QString m_program;
    std::mutex m_lock;
    QString m_folder;                  // set by SetFolder; empty for the library's own
    QHash<int, CStringTable> m_tables; // loaded tables by language
};
