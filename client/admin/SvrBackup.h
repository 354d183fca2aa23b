#pragma once

#include "client/admin/AdminFrame.h"
#include "client/admin/AdminTransfers.h"

#include <QStringList>

#include <functional>

class ISvrBackupView : public IAdminView
{
public:
    // The "Backup options" boxes, in this order.
    enum Option {
        UserDatabase,
        FaxOptions,
        AdvancedVariables,
        NetworkSettings,
        CustomVoice,
        OptionCount
    };
    static constexpr int kOptionIds[OptionCount] = {1190, 1191, 1192, 1193, 1194};
    static constexpr int kBackup = 1195;
    static constexpr int kRestore = 1196;

    virtual bool IsTicked(Option option) const = 0;
};

// One group of server files: the names, and whether they are alternatives (the first that the
// server has) or all wanted; the folder they lie in on the server.
struct BackupGroup
{
    QStringList names;
    bool alternatives = false;
    QString serverFolder; // "$STG_DIR$" or "$STG_DIR$VOICE\CHS\"
};

// The server backup and restore dialog's logic: the ticked groups of the server's
// configuration are fetched into "SvrBackup/" of the program folder, and written back from
// there, after which the server restarts (RESET_SYSTEM).
class CSvrBackup
{
public:
    CSvrBackup(ISvrBackupView &view,
               IAdminMessageSink &boxes,
               IAdminTransfers &transfers,
               CommandConnectionFactory connect,
               QString programFolder,
               std::function<bool()> offline,
               AdminTimings timings = AdminTimings());

    void OnBackup();
    void OnRestore();

    QString BackupFolder() const;
    static const BackupGroup &Group(ISvrBackupView::Option option);

private:
    IAdminTransfers::Result Fetch(const BackupGroup &group, const QString &name);
    bool AnyTicked() const;

    ISvrBackupView &m_view;
    IAdminTransfers &m_transfers;
    CommandConnectionFactory m_connect;
    QString m_programFolder;
    std::function<bool()> m_offline;
    CAdminFrame m_frame;
};
