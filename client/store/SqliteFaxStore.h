#pragma once

#include "client/store/FaxStoreBackend.h"

#include <memory>

class CADODatabase;

// The fax database through the ADO-shaped layer over SQLite: every operation is one of the
// stored queries of the file; the statements of a paged load and the transactions run on the
// same connection directly.
class CSqliteFaxStore final : public IFaxStoreBackend
{
public:
    CSqliteFaxStore();
    ~CSqliteFaxStore() override;
    CSqliteFaxStore(const CSqliteFaxStore &) = delete;
    CSqliteFaxStore &operator=(const CSqliteFaxStore &) = delete;

    // "Provider=...; Data Source="path";". On success the connection is set up for the
    // store: write-ahead log, synced commits, the file read through a memory map.
    bool Open(const QString &connectionString);
    // The two texts of the last failure, as the layer gives them.
    QString LastError() const;
    QString ErrorDescription() const;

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
    std::unique_ptr<CADODatabase> m_db;
};
