#include "AppServices.h"

#include "platform/kernel/ChildProcess.h"
#include "platform/kernel/ProgramFolder.h"
#include "platform/text/WFormat.h"
#include "platform/ui/MessageBox.h"
#include "signatures/KeyedBlock.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

QString MakeTimeStampName(QDateTime *date)
{
    const QDateTime now = QDateTime::currentDateTime();
    if (date)
        *date = now;
    const QDate d = now.date();
    const QTime t = now.time();
    return wformat(u"%04d%02d%02d%02d%02d%02d%03d",
                   d.year(),
                   d.month(),
                   d.day(),
                   t.hour(),
                   t.minute(),
                   t.second(),
                   t.msec());
}

QString MakeUniqueTimeStampName(const QString &folder,
                                const QString &suffix,
                                int *held,
                                QDateTime *date)
{
    *held = -1;
    const QString stamp = MakeTimeStampName(date);
    const QString seconds = stamp.left(14);
    int milliseconds = stamp.mid(14).toInt();
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const QString name = seconds + wformat(u"%03d", (milliseconds + attempt) % 1000);
        const QByteArray path = QFile::encodeName(folder + name + suffix);
        // The name of a fax file: the user's alone from the start.
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno != EEXIST)
                return QString();
            continue;
        }
        if (LockReservation(fd)) {
            *held = fd;
            return name;
        }
        ::close(fd);
    }
    return QString();
}

bool LockReservation(int fd)
{
    int locked = 0;
    do {
        locked = ::flock(fd, LOCK_EX);
    } while (locked != 0 && errno == EINTR);
    // A file that cannot be locked at all (no locks on an NFS home, say) is used without the
    // lock: a clearing pass cannot lock it either and leaves it alone. Only a file that is
    // gone gives up its name.
    struct stat st = {};
    return ::fstat(fd, &st) != 0 || st.st_nlink > 0;
}

void SyncFolder(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

BOOL ConvertTiffToPdf(const QString &tiff, const QString &pdf, HWND owner, DWORD limit)
{
    const QString converter = Tiff2PdfProgram(ClientContext::Instance().InstallFolder());
    ChildProcess process;
    if (!process.Start(converter, {QStringLiteral("-o"), pdf, tiff}, SW_HIDE)) {
        if (owner)
            MessageBox(owner,
                       wformat(u"Can't run \"%s\", err:%d", converter, process.Error()),
                       QString(),
                       MB_OK);
        return FALSE;
    }
    if (process.Wait(limit) != WAIT_OBJECT_0) {
        process.Kill();
        return FALSE;
    }
    // A converter that failed (a bad TIFF, a full disk) may end within the limit all the same;
    // only a clean exit with a PDF counts.
    return process.ExitCode() == 0 && QFileInfo(pdf).size() > 0 ? TRUE : FALSE;
}

int ClearGlobalMemString(const QString &key)
{
    // Writing the empty string zero-fills all 520 bytes.
    return KeyedBlock::Save(key, QString());
}
