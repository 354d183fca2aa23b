#include "platform/image/MetafileConverter.h"

#include "platform/kernel/OwnerOnly.h"
#include "platform/kernel/ProgramFolder.h"
#include "platform/ui/BusyWait.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <mutex>

#include <signal.h>
#include <unistd.h>

namespace {

// LibreOffice's pictures of a page: 96 dots per inch. A picture larger than the page within its
// margins of 10 mm is shrunk to fit there.
constexpr double kPixelsPerMm = 96.0 / 25.4;
constexpr double kMarginMm = 10.0;

// Conversions of this process take turns: they share one profile (QLockFile is not meant for
// threads of one process).
std::timed_mutex g_turn;

// What a killed LibreOffice is given to end.
constexpr int kKilledMs = 5000;
// How often a wait looks at the user's Cancel.
constexpr int kCancelPollMs = 100;

int32_t ReadLe32(const unsigned char *p)
{
    return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16
                   | uint32_t(p[3]) << 24);
}

QString NotConverted()
{
    return QStringLiteral("LibreOffice could not convert the metafile");
}

QString Cancelled()
{
    return QStringLiteral("The conversion of the metafile was cancelled");
}

QString Busy()
{
    return QStringLiteral("LibreOffice is busy: the metafile was not converted");
}

// Waits in short steps for `taken` to hold, until `deadline`; false when the time is out or the
// user gave up first (then *cancelled).
template<typename Try>
bool TakeTurn(Try taken,
              const QDeadlineTimer &deadline,
              const std::atomic<bool> &cancel,
              bool *cancelled)
{
    for (;;) {
        if (cancel) {
            *cancelled = true;
            return false;
        }
        if (taken())
            return true;
        if (deadline.hasExpired())
            return false;
    }
}

// Ends LibreOffice: its process group, and the process itself while it may not have made the
// group yet.
void Kill(QProcess &process)
{
    const pid_t pid = pid_t(process.processId());
    if (pid > 0)
        ::kill(-pid, SIGKILL);
    process.kill();
    process.waitForFinished(kKilledMs);
}

} // namespace

bool CMetafileConverter::ToPng(const unsigned char *data,
                               size_t size,
                               QByteArray &png,
                               QString &error)
{
    // LibreOffice takes seconds, more at its first start: the window waits with a busy box.
    // One asked for while the window's thread already waits for another is refused.
    bool converted = false;
    if (!RunBusy(QCoreApplication::translate("CMetafileConverter",
                                             "Converting the picture with LibreOffice ..."),
                 [&](const std::atomic<bool> &cancel) {
                     converted = ToPng(data, size, png, error, cancel);
                 })) {
        png.clear();
        error = Busy();
        return false;
    }
    return converted;
}

bool CMetafileConverter::ToPng(const unsigned char *data,
                               size_t size,
                               QByteArray &png,
                               QString &error,
                               const std::atomic<bool> &cancel)
{
    png.clear();
    if (cancel) {
        error = Cancelled();
        return false;
    }
    // The turns waited for have one bound; LibreOffice's start and work get a bound of their own
    // once the turns are held, so that time queued behind another conversion is not taken from
    // this one's work.
    const QDeadlineTimer turnDeadline(kTimeoutMs);
    const QString office = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (office.isEmpty()) {
        error = QStringLiteral("Enhanced metafiles (EMF) are opened through LibreOffice "
                               "(the program \"soffice\"), which is not installed");
        return false;
    }
    const QString cache = CacheFolder();
    if (cache.isEmpty()) {
        error = QCoreApplication::translate(
            "CMetafileConverter",
            "Cannot convert the metafile: LibreOffice's profile needs a cache folder, and the "
            "account has none (neither XDG_CACHE_HOME nor HOME is an absolute path)");
        return false;
    }
    QTemporaryDir folder;
    if (!folder.isValid() || size > size_t(INT32_MAX)) {
        error = QStringLiteral("Cannot convert the metafile: no temporary folder");
        return false;
    }
    const QString source = folder.filePath(QStringLiteral("picture.emf"));
    QFile file(source);
    if (!file.open(QIODevice::WriteOnly)
        || file.write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size)) {
        error = QStringLiteral("Cannot convert the metafile: ") + file.errorString();
        return false;
    }
    file.close();

    const QString profile = cache + QStringLiteral("libreoffice");
    std::unique_lock<std::timed_mutex> turn(g_turn, std::defer_lock);
    bool cancelled = false;
    if (!TakeTurn([&turn] { return turn.try_lock_for(std::chrono::milliseconds(kCancelPollMs)); },
                  turnDeadline,
                  cancel,
                  &cancelled)) {
        error = cancelled ? Cancelled() : Busy();
        return false;
    }
    // Programs of the account take turns too: two LibreOffice processes on one profile hand
    // their work to each other, and the one that ends first may take the other's with it. The
    // profile records the files converted: the account's own.
    QLockFile profileLock(profile + QStringLiteral(".lock"));
    // Longer than a conversion may hold it: a live holder's lock is never taken for stale.
    profileLock.setStaleLockTime(kTimeoutMs + kKilledMs + 1000);
    if (!MakeOwnerOnlyFolder(cache)
        || !RestrictToOwner(cache)
        // A lock that cannot be made at all (no right to the folder) is not waited for.
        || !TakeTurn(
            [&profileLock] {
                return profileLock.tryLock(kCancelPollMs)
                       || profileLock.error() != QLockFile::LockFailedError;
            },
            turnDeadline,
            cancel,
            &cancelled)
        || !profileLock.isLocked()) {
        error = cancelled ? Cancelled()
                : profileLock.error() == QLockFile::LockFailedError
                    ? Busy()
                    : QStringLiteral("Cannot convert the metafile: LibreOffice's profile "
                                     "cannot be made in ")
                          + cache;
        return false;
    }
    // Held from here to the end at most this long and the kill's time: within the stale-lock time.
    const QDeadlineTimer deadline(kTimeoutMs);
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    // A group of its own: soffice is a script whose program stays when only the script is
    // killed.
    process.setChildProcessModifier([] { ::setsid(); });
    process.start(office,
                  {QStringLiteral("-env:UserInstallation=")
                       + QUrl::fromLocalFile(profile).toString(QUrl::FullyEncoded),
                   QStringLiteral("--headless"),
                   QStringLiteral("--norestore"),
                   QStringLiteral("--convert-to"),
                   QStringLiteral("png"),
                   QStringLiteral("--outdir"),
                   folder.path(),
                   source});
    // The start returns as soon as the program is executed (or could not be).
    if (!process.waitForStarted()) {
        if (process.state() != QProcess::NotRunning)
            Kill(process);
        error = QStringLiteral("Cannot start ") + office + QStringLiteral(": ")
                + process.errorString();
        return false;
    }
    // Its work is waited for in short steps, each looking at the user's Cancel.
    while (!process.waitForFinished(kCancelPollMs)) {
        if (process.state() == QProcess::NotRunning)
            break;
        if (cancel || deadline.hasExpired()) {
            Kill(process);
            error = cancel ? Cancelled()
                           : QStringLiteral("LibreOffice did not convert the metafile in time");
            return false;
        }
    }
    QFile result(folder.filePath(QStringLiteral("picture.png")));
    if (process.exitStatus() != QProcess::NormalExit || !result.open(QIODevice::ReadOnly)) {
        error = NotConverted();
        return false;
    }
    png = result.readAll();
    if (png.isEmpty()) {
        error = NotConverted();
        return false;
    }
    return true;
}

QRect CMetafileConverter::PictureOnPage(const unsigned char *data, size_t size, const QSize &page)
{
    const QRect whole(QPoint(0, 0), page);
    // The header's frame: left, top, right, bottom (inclusive) in hundredths of a millimetre.
    if (!data || size < 40 || page.isEmpty())
        return whole;
    const double width = (double(ReadLe32(data + 32)) - ReadLe32(data + 24) + 1) / 100.0;
    const double height = (double(ReadLe32(data + 36)) - ReadLe32(data + 28) + 1) / 100.0;
    if (!(width > 0) || !(height > 0))
        return whole;
    double w = width * kPixelsPerMm;
    double h = height * kPixelsPerMm;
    const double margin = 2 * kMarginMm * kPixelsPerMm;
    const double shrink = std::min(
        {1.0, std::max(1.0, page.width() - margin) / w, std::max(1.0, page.height() - margin) / h});
    w *= shrink;
    h *= shrink;
    const int cw = std::clamp(int(std::lround(w)), 1, page.width());
    const int ch = std::clamp(int(std::lround(h)), 1, page.height());
    const int left = int(std::lround((page.width() - w) / 2));
    const int top = int(std::lround((page.height() - h) / 2));
    return QRect(std::clamp(left, 0, page.width() - cw),
                 std::clamp(top, 0, page.height() - ch),
                 cw,
                 ch);
}
