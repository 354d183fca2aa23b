#include "FaxStoreRecovery.h"

#include "client/store/FaxList.h"
#include "client/store/FaxRecord.h"
#include "common/LogFile.h"
#include "platform/kernel/OwnerOnly.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The stamp of the last look at a receive folder that left nothing to do.
constexpr char kStampName[] = ".orphans-checked";
constexpr int kStampMarginSeconds = 3600;

// A receive holds a lock on its fax file until the row is stored: such a fax is not lost, it
// is being received.
bool HeldByAReceive(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return false;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

} // namespace

int CFaxStoreRecovery::IndexOrphans(const QString &programFolder,
                                    const QString &account,
                                    const QString &receiver,
                                    FaxList &list)
{
    if (programFolder.isEmpty() || account.isEmpty() || receiver.isEmpty())
        return 0;
    const QString folder = programFolder + QStringLiteral("FaxFiles/")
                           + (receiver == u"public" ? QStringLiteral("Public") : account)
                           + QStringLiteral("/Recv/");
    const QDir dir(folder);
    if (!dir.exists())
        return 0;
    // A folder of many faxes is read whole once: later starts look only at the faxes written
    // since the last look that found nothing left to do (with a margin for clocks that step).
    const QString stamp = folder + QLatin1String(kStampName);
    const QDateTime lastLook = QFileInfo(stamp).lastModified();
    const QDateTime since = lastLook.isValid() ? lastLook.addSecs(-kStampMarginSeconds)
                                               : QDateTime();
    const QDateTime started = QDateTime::currentDateTime();
    bool allDone = true;
    const QStringList faxes = dir.entryList({QStringLiteral("*.fax")}, QDir::Files, QDir::Name);
    int listed = 0;
    for (const QString &name : faxes) {
        const QString path = folder + name;
        const QFileInfo info(path);
        if (info.isSymLink() || info.size() == 0)
            continue;
        if (since.isValid() && info.lastModified() < since
            && QFileInfo(path + QStringLiteral(".ffd")).lastModified() < since) {
            continue;
        }
        FAX_HEADER header;
        if (!ReadFaxSidecar(path + QStringLiteral(".ffd"), &header))
            continue;
        auto record = std::make_unique<CFaxRecord>();
        record->FromHeader(&header);
        record->m_Id = 0;
        record->m_FileName = name;
        // Only a fax that the lists would look for here, under this name, is this one.
        if (record->m_Receiver != receiver || record->GetFilePath(programFolder, account) != path) {
            continue;
        }
        if (list.GetFileUsingList(name))
            continue;
        // A receive running now stores the row itself; if it does not, the next start sees.
        if (HeldByAReceive(path)) {
            allDone = false;
            continue;
        }
        if (record->m_Status == 0)
            record->m_Status = FAX_STATUS_UNREAD;
        if (!list.AddFax(record.get())) {
            WriteLog(nullptr, u"CFaxStoreRecovery: %s could not be listed\r\n", path);
            allDone = false;
            continue;
        }
        // The list owns the record now; the caller's lists load the row themselves.
        CFaxRecord *stored = record.release();
        list.Remove(stored);
        delete stored;
        WriteLog(nullptr, u"CFaxStoreRecovery: %s listed again\r\n", path);
        ++listed;
    }
    if (allDone) {
        const int fd = OpenOwnerOnly(stamp, O_WRONLY | O_CREAT);
        if (fd >= 0) {
            const qint64 ms = started.toMSecsSinceEpoch();
            const timespec times[2] = {{0, UTIME_OMIT},
                                       {time_t(ms / 1000), long(ms % 1000) * 1000000}};
            ::futimens(fd, times);
            ::close(fd);
        }
    }
    return listed;
}

int CFaxStoreRecovery::RemoveSidecarLeftovers(const QString &folder)
{
    if (!QFileInfo(folder).isDir())
        return 0;
    int removed = RemoveOwnerOnlyLeftovers(folder, QStringLiteral(".ffd"));
    QDirIterator below(folder,
                       QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks,
                       QDirIterator::Subdirectories);
    while (below.hasNext())
        removed += RemoveOwnerOnlyLeftovers(below.next(), QStringLiteral(".ffd"));
    return removed;
}
