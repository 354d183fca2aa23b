#pragma once

#include "client/store/FaxStoreBackend.h"

#include <memory>

class CDatabase;

// The fax database through ODBC (the SQLite driver), every operation as literal SQL: the
// client's "/odbc" switch. Statements that return many rows carry their texts as quoted
// literals, because the driver streams the rows of a statement without parameters and copies
// all of them first otherwise.
class COdbcFaxStore final : public IFaxStoreBackend
{
public:
    COdbcFaxStore();
    ~COdbcFaxStore() override;
    COdbcFaxStore(const COdbcFaxStore &) = delete;
    COdbcFaxStore &operator=(const COdbcFaxStore &) = delete;

    // The database file; false when the driver is missing or refuses it.
    bool Open(const QString &path);

    bool IsOpen() const override;
    void Close() override;
    bool LoadList(ListQuery which, const QString &account, const TakeRecord &take) override;
    bool InsertRow(const CFaxRecord &record, bool outgoing, int *id) override;
    bool UpdateRow(const CFaxRecord &record) override;
    bool ChangeRow(RowChange change, int id) override;
    bool GetMaxTaskId(uint32_t serverId, const QString &account, int *taskId) override;
    bool IsFileUsed(const QString &fileName) override;
    bool Begin() override;
    bool Commit(QString *failure) override;
    void Rollback() override;
    bool Exec(const char *sql, QString *failure = nullptr) override;
    bool QueryNumber(const QString &sql, const QStringList &texts, int64_t *value) override;
    bool QueryRows(const QString &sql, const QStringList &texts, const TakePageRow &take) override;

private:
    std::unique_ptr<CDatabase> m_db;
};
