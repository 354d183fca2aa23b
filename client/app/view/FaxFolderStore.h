#pragma once

#include <QHash>
#include <QString>

struct sqlite3;

// Which user folder each filed fax lies in, kept in "Fax.fdb" beside FAXLIST in a table of its
// own: FAX_FOLDER (ID of the FAXLIST row, FOLDER_ID). FAXLIST has no column for it, and the
// send and receive threads write whole FAXLIST rows, so a column there would be overwritten
// by any stale copy of a record. A trigger drops the filing together with its FAXLIST row.
// The table is created when missing, so databases made before it keep working.
//
// Its own connection to the file (a busy timeout covers the list and receive connections).
class CFaxFolderStore
{
public:
    CFaxFolderStore() = default;
    ~CFaxFolderStore();
    CFaxFolderStore(const CFaxFolderStore &) = delete;
    CFaxFolderStore &operator=(const CFaxFolderStore &) = delete;

    // Opens the existing database and reads every filing; false when that fails (the faxes
    // then show in their inboxes, and filing fails).
    bool Open(const QString &path);
    void Close();

    // The folder of a FAXLIST row, 0 when it is not filed.
    int FolderOf(int faxId) const { return m_folders.value(faxId, 0); }
    // Files the row in the folder (0: takes it out of every folder); true when it is on disk.
    bool SetFolder(int faxId, int folderId);

private:
    sqlite3 *m_db = nullptr;
    QHash<int, int> m_folders;
};
