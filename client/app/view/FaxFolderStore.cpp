/*
 * Keeps a fax-to-folder map in memory and in the FAX_FOLDER table, with the database as the
 * lasting copy. Open creates the table and trigger when missing, then reads all filings into
 * m_folders, from which lookups are answered without SQL. SetFolders writes to the database first
 * and touches the map only after the commit, so the two agree. Without an open database,
 * SetFolders fails and the map is empty.
 */
#include "client/app/view/FaxFolderStore.h"

#include <sqlite3.h>

namespace {

// ID is the primary key, so a fax lies in one folder at most. The script runs at each Open, which
// is why its parts must be repeatable.
const char kSchema[]
    = "CREATE TABLE IF NOT EXISTS FAX_FOLDER (ID INTEGER PRIMARY KEY, FOLDER_ID INTEGER NOT NULL);"
      "CREATE TRIGGER IF NOT EXISTS FAX_FOLDER_ROW_GONE AFTER DELETE ON FAXLIST BEGIN "
      "DELETE FROM FAX_FOLDER WHERE ID = old.ID; END;"
      // Filings of rows removed while the trigger did not exist yet.
      "DELETE FROM FAX_FOLDER WHERE ID NOT IN (SELECT ID FROM FAXLIST);";

// Bounded: the receive threads hold their write transactions only briefly.
constexpr int kBusyTimeoutMs = 5000;

} // namespace

CFaxFolderStore::~CFaxFolderStore()
{
    Close();
}

void CFaxFolderStore::Close()
{
    if (m_db)
        sqlite3_close_v2(m_db);
    m_db = nullptr;
    m_folders.clear();
}

bool CFaxFolderStore::Open(const QString &path)
{
    Close();
    // Never create the file: a missing database is the caller's error.
    if (sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr)
        != SQLITE_OK) {
        // SQLite can hand back a connection even when opening fails, so it has to be closed here
        // too.
        Close();
        return false;
    }
    sqlite3_busy_timeout(m_db, kBusyTimeoutMs);
    if (sqlite3_exec(m_db, kSchema, nullptr, nullptr, nullptr) != SQLITE_OK) {
        Close();
        return false;
    }
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(m_db, "SELECT ID, FOLDER_ID FROM FAX_FOLDER", -1, &st, nullptr)
        != SQLITE_OK) {
        Close();
        return false;
    }
    while (sqlite3_step(st) == SQLITE_ROW)
        m_folders.insert(sqlite3_column_int(st, 0), sqlite3_column_int(st, 1));
    sqlite3_finalize(st);
    return true;
}

bool CFaxFolderStore::SetFolders(const QVector<int> &faxIds, int folderId, QVector<int> *filed)
{
    filed->clear();
    if (!m_db || folderId <= 0)
        return false;
    // IMMEDIATE takes the write lock at once, so waiting for another writer happens here and not
    // halfway through the rows.
    if (sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
        return false;
    sqlite3_stmt *st = nullptr;
    bool ok = sqlite3_prepare_v2(m_db,
                                 "INSERT OR REPLACE INTO FAX_FOLDER (ID, FOLDER_ID) "
                                 "SELECT ID, ?2 FROM FAXLIST WHERE ID = ?1",
                                 -1,
                                 &st,
                                 nullptr)
              == SQLITE_OK;
    QVector<int> done;
    for (int id : faxIds) {
        if (!ok)
            break;
        sqlite3_bind_int(st, 1, id);
        sqlite3_bind_int(st, 2, folderId);
        ok = sqlite3_step(st) == SQLITE_DONE;
        // The INSERT selects from FAXLIST, so a fax whose row is gone changes 0 rows and is
        // skipped without failing the transaction.
        if (ok && sqlite3_changes(m_db) == 1)
            done.append(id);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    if (!ok || sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        // Also reached when the prepare failed: the loop then stops at its first ID and finalizing
        // a null statement does nothing.
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    }
    for (int id : done)
        m_folders.insert(id, folderId);
    *filed = done;
    return true;
}

std::vector<int> CFaxFolderStore::FaxesIn(int folderId) const
{
    std::vector<int> ids;
    for (auto it = m_folders.cbegin(); it != m_folders.cend(); ++it) {
        if (it.value() == folderId)
            ids.push_back(it.key());
    }
    return ids;
}
