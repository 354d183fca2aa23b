/*
 * Copies the ticked groups of server files into a local backup folder, and uploads them again with
 * a server reset at the end. Group describes the files of each option, and both directions walk
 * the options in the same order using that table. A backup stops at the first group it cannot
 * fetch, while a restore goes on past failed files and reports them at the end. Both work
 * synchronously, one file after another.
 */
#include "SvrBackup.h"

#include "client/admin/AdminStrings.h"
#include "client/session/CmdRequests.h"
#include "platform/kernel/OwnerOnly.h"
#include "platform/text/WFormat.h"
#include "platform/ui/StringTable.h"

#include <QFile>

namespace {

constexpr UINT IDS_SYNCHRONIZING = 52483;
constexpr UINT IDS_BACKUP_DONE = 52516;
constexpr UINT IDS_BACKUP_FAILED = 52517;
constexpr UINT IDS_RESTORE_FILE_FAILED = 52518;
constexpr UINT IDS_UPLOADING_FILE = 52519;
constexpr UINT IDS_RESTORED_SOME_FAILED = 52520;
constexpr UINT IDS_RESTORED = 52521;
constexpr UINT IDS_REBOOT_BY_HAND = 52522;

} // namespace

CSvrBackup::CSvrBackup(ISvrBackupView &view,
                       IAdminMessageSink &boxes,
                       IAdminTransfers &transfers,
                       CommandConnectionFactory connect,
                       QString programFolder,
                       std::function<bool()> offline,
                       AdminTimings timings)
    : m_view(view)
    , m_transfers(transfers)
    , m_connect(std::move(connect))
    , m_programFolder(std::move(programFolder))
    , m_offline(std::move(offline))
    , m_frame(view, boxes, timings)
{}

// The rows must stay in the order of ISvrBackupView::Option, which indexes them. With alternatives
// true, the names are versions of one file, tried in order until one is fetched; with false, every
// name is needed.
const BackupGroup &CSvrBackup::Group(ISvrBackupView::Option option)
{
    static const QString store = QStringLiteral("$STG_DIR$");
    static const BackupGroup groups[ISvrBackupView::OptionCount] = {
        {{QStringLiteral("UserDB.db3"), QStringLiteral("UserDB.db2"), QStringLiteral("UserDB.dbf")},
         true,
         store},
        {{QStringLiteral("config.cf3"), QStringLiteral("config.cf2"), QStringLiteral("config.dat")},
         true,
         store},
        {{QStringLiteral("SvrAdvParam.cfg")}, false, store},
        {{QStringLiteral("NetworkSetting.dat")}, false, store},
        {{QStringLiteral("WELCOME.wav"),
          QStringLiteral("PLS_RECV.wav"),
          QStringLiteral("TRY_AGAIN.wav"),
          QStringLiteral("PLS_HANGUP.wav")},
         false,
         QStringLiteral("$STG_DIR$VOICE\\CHS\\")},
    };
    return groups[option];
}

// m_programFolder must end in '/', as nothing is put between it and the folder name.
QString CSvrBackup::BackupFolder() const
{
    return m_programFolder + QStringLiteral("SvrBackup/");
}

bool CSvrBackup::AnyTicked() const
{
    for (int i = 0; i < ISvrBackupView::OptionCount; ++i) {
        if (m_view.IsTicked(ISvrBackupView::Option(i)))
            return true;
    }
    return false;
}

IAdminTransfers::Result CSvrBackup::Fetch(const BackupGroup &group, const QString &name)
{
    ServerDownload download;
    download.caption = QStringLiteral("Orvane");
    download.text = LoadString(IDS_SYNCHRONIZING);
    download.localPath = BackupFolder() + name;
    // Joined without a separator: "$STG_DIR$" and "config.dat" give "$STG_DIR$config.dat". A
    // subfolder in the table therefore has to end in its own backslash.
    download.serverPath = group.serverFolder + name;
    download.quiet = true;
    return m_transfers.Download(download);
}

void CSvrBackup::OnBackup()
{
    if (!AnyTicked())
        return;
    // The offline check is optional; without one the client counts as online.
    if (m_offline && m_offline()) {
        m_frame.Box(IDS_OFFLINE, MB_OK);
        return;
    }
    // The account database and the settings of the server: nobody else's to read.
    MakeOwnerOnlyFolder(BackupFolder());
    RestrictToOwner(BackupFolder()); // one an older version made may be open to others
    for (int i = 0; i < ISvrBackupView::OptionCount; ++i) {
        const auto option = ISvrBackupView::Option(i);
        if (!m_view.IsTicked(option))
            continue;
        const BackupGroup &group = Group(option);
        bool fetched = false;
        for (const QString &name : group.names) {
            const IAdminTransfers::Result result = Fetch(group, name);
            // Cancelling ends the whole backup without a box. Files already fetched stay in the
            // folder.
            if (result == IAdminTransfers::Cancelled)
                return;
            if (result == IAdminTransfers::Done) {
                fetched = true;
                // Example: if UserDB.db3 fails and UserDB.db2 arrives, local copies of UserDB.db3
                // and UserDB.dbf are deleted and UserDB.dbf is not asked for.
                if (group.alternatives) {
                    // A stale alternative of an older backup would be restored beside it.
                    for (const QString &other : group.names) {
                        if (other != name)
                            QFile::remove(BackupFolder() + other);
                    }
                    break;
                }
            } else if (!group.alternatives) {
                // Resets what an earlier file of the group has set: WELCOME.wav fetched and
                // PLS_RECV.wav failed makes the whole group fail.
                fetched = false;
                break;
            }
        }
        // For alternatives this means that none of the names could be fetched. The groups after
        // this one are not tried.
        if (!fetched) {
            m_frame.Box(IDS_BACKUP_FAILED, MB_ICONWARNING);
            return;
        }
    }
    m_frame.Box(IDS_BACKUP_DONE, MB_OK);
}

void CSvrBackup::OnRestore()
{
    if (m_offline && m_offline()) {
        m_frame.Box(IDS_OFFLINE, MB_OK);
        return;
    }
    // Nothing ticked is nothing to restore, and no reason to restart the server.
    if (!AnyTicked())
        return;
    // Asked before the first upload, because the server is reset afterwards. MB_DEFBUTTON2 makes
    // No the default, so pressing Enter by habit changes nothing.
    if (m_frame.Box(IDS_REBOOT_ASK, MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES)
        return;
    // Only remembers whether an upload failed; the remaining files and the reset still follow.
    bool allUp = true;
    for (int i = 0; i < ISvrBackupView::OptionCount; ++i) {
        const auto option = ISvrBackupView::Option(i);
        if (!m_view.IsTicked(option))
            continue;
        const BackupGroup &group = Group(option);
        for (const QString &name : group.names) {
            const QString local = BackupFolder() + name;
            // Of a group of alternatives, a backup leaves just the one it fetched, so the other
            // names are normally absent here.
            if (!QFile::exists(local))
                continue;
            UploadFileParams upload;
            upload.caption = QStringLiteral("Orvane");
            upload.localPath = local;
            upload.serverName = group.serverFolder + name;
            upload.message = wformat(LoadString(IDS_UPLOADING_FILE), name);
            if (!m_transfers.Upload(upload)) {
                allUp = false;
                m_frame.Box(wformat(LoadString(IDS_RESTORE_FILE_FAILED), name), MB_OK);
            }
        }
    }
    // The empty address stands for the server of the current login. The reset comes after all
    // uploads, so that it cannot interrupt them.
    std::unique_ptr<ICommandConnection> connection = m_connect(QString());
    connection->SetOwner(0);
    const std::optional<QString> request
        = CmdResetRequest(QStringLiteral("Restore server settings"));
    if (!request)
        return;
    const AdminReply reply = m_frame.Request(*connection, *request, CAdminFrame::Wait::Sliced, 0);
    // Stopped within a bound before any result box, so the connection does not stay open while the
    // user reads it.
    connection->Stop(m_frame.Timings().stopBoundMs);
    if (reply.status == AdminReply::SendFailed)
        return;
    // Both -1 and 65535 count as an accepted reset, and the box then depends on the uploads. Any
    // other code asks the user to restart the server by hand.
    if (reply.code == -1 || reply.code == 65535)
        m_frame.Box(allUp ? IDS_RESTORED : IDS_RESTORED_SOME_FAILED, allUp ? MB_OK : MB_ICONWARNING);
    else
        m_frame.Box(IDS_REBOOT_BY_HAND, MB_ICONWARNING);
}
