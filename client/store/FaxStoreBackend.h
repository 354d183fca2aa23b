#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <functional>
#include <memory>

class CFaxRecord;

// One way to the fax database: the stored queries of the file through the ADO-shaped layer
// (CSqliteFaxStore), or literal SQL through ODBC (COdbcFaxStore, the client's "/odbc"
// switch). FaxList keeps the records, their indexes and the paging, and asks whichever way is
// open for the rows. Every call is made under the store's process-wide lock.
class IFaxStoreBackend
{
public:
    enum ListQuery { SendList, RecvList, DeletedList };
    enum RowChange { MarkDeleted, Erase, Undelete };
    // Each row read, as a new record (its working word 0).
    using TakeRecord = std::function<void(std::unique_ptr<CFaxRecord>)>;
    // Each row of a page statement with the text of its last column (the row's key as an SQL
    // literal, "NULL" for none).
    using TakePageRow = std::function<void(std::unique_ptr<CFaxRecord>, QStringView key)>;

    virtual ~IFaxStoreBackend() = default;

    // The index that the pages of a recycle bin walk for its sent faxes, in the bin's order;
    // made when the connection opens in a file from before it.
    static constexpr const char *kSentByDateIndex
        = "CREATE INDEX IF NOT EXISTS FAXLIST_SENDER_DATE ON FAXLIST (SENDER, IS_DEL, DATE_TIME)";

    virtual bool IsOpen() const = 0;
    virtual void Close() = 0;

    // Every row of the list, in its order; false when nothing was read.
    virtual bool LoadList(ListQuery which, const QString &account, const TakeRecord &take) = 0;
    // Inserts the record's row (the columns of an outgoing or a received fax); its ID.
    virtual bool InsertRow(const CFaxRecord &record, bool outgoing, int *id) = 0;
    // Writes every column of the row with the record's ID.
    virtual bool UpdateRow(const CFaxRecord &record) = 0;
    virtual bool ChangeRow(RowChange change, int id) = 0;
    virtual bool GetMaxTaskId(uint32_t serverId, const QString &account, int *taskId) = 0;
    virtual bool IsFileUsed(const QString &fileName) = 0;

    // A transaction over the writes that follow; Commit rolls back what it cannot store.
    virtual bool Begin() = 0;
    virtual bool Commit(QString *failure) = 0;
    virtual void Rollback() = 0;
    // One statement without parameters or rows (SAVEPOINT, RELEASE, ...).
    virtual bool Exec(const char *sql, QString *failure = nullptr) = 0;

    // The statements of a paged load, the same SQL on both ways: ?1, ?2 ... stand for the
    // texts, in order; everything else is in the statement. The single number of a COUNT or
    // MAX (0 for NULL):
    virtual bool QueryNumber(const QString &sql, const QStringList &texts, int64_t *value) = 0;
    // The rows of "SELECT <every column in table order>, <key> FROM ...":
    virtual bool QueryRows(const QString &sql, const QStringList &texts, const TakePageRow &take)
        = 0;
};
