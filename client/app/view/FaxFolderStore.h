#pragma once

#include <QHash>
#include <QString>
#include <QVector>

#include <vector>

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
    // The FAXLIST rows filed in the folder, in no particular order.
    std::vector<int> FaxesIn(int folderId) const;
    // Files every row in the folder in one transaction: all are on disk, or none is (false).
    // Rows that no longer exist are left out of *filed.
    bool SetFolders(const QVector<int> &faxIds, int folderId, QVector<int> *filed);

private:
    sqlite3 *m_db = nullptr;
    QHash<int, int> m_folders;
};
