#include "client/app/view/FaxFolderStore.h"

#include <sqlite3.h>

namespace {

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

bool CFaxFolderStore::SetFolder(int faxId, int folderId)
{
    if (!m_db || faxId <= 0)
        return false;
    sqlite3_stmt *st = nullptr;
    const char *sql = folderId > 0 ? "INSERT OR REPLACE INTO FAX_FOLDER (ID, FOLDER_ID) "
                                     "SELECT ID, ?2 FROM FAXLIST WHERE ID = ?1"
                                   : "DELETE FROM FAX_FOLDER WHERE ID = ?1";
    if (sqlite3_prepare_v2(m_db, sql, -1, &st, nullptr) != SQLITE_OK)
        return false;
    sqlite3_bind_int(st, 1, faxId);
    if (folderId > 0)
        sqlite3_bind_int(st, 2, folderId);
    const bool done = sqlite3_step(st) == SQLITE_DONE
                      && (folderId <= 0 || sqlite3_changes(m_db) == 1);
    sqlite3_finalize(st);
    if (!done)
        return false;
    if (folderId > 0)
        m_folders.insert(faxId, folderId);
    else
        m_folders.remove(faxId);
    return true;
}
