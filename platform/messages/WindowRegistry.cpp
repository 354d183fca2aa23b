/*
 * Keeps the session's top-level windows as small files in a shared folder, so that separate
 * processes find each other's windows without a server. Handles come from a counter file, and
 * records are put in place by rename. A full lookup reads the record, tests the owner's lock file
 * and clears away what a dead process left. The cached lookup sits in front of it with a
 * mutex-guarded map per process, and replaces the read and the lock test with one stat.
 */
#include "WindowRegistry.h"

#include "platform/kernel/RuntimeFolder.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray recordPath(HWND hwnd)
{
    return QFile::encodeName(CWindowRegistry::Folder() + QString::number(hwnd));
}

bool readRecord(const QByteArray &path, WindowRecord &record)
{
    QFile file(QFile::decodeName(path));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Reads no more than Parse accepts; a longer file is cut here and normally fails for want of
    // its final newline.
    return WindowRecord::Parse(file.read(512), record);
}

void removeDeadEndpoint(const QByteArray &endpoint)
{
    ::unlink(endpoint.constData());
    ::unlink((endpoint + ".lock").constData());
}

// Windows of other processes found by earlier lookups, with the folder they were found in:
// tests move XDG_RUNTIME_DIR, and handles count from the start again in a new folder.
struct RecordCache
{
    std::mutex lock;
    QByteArray runtime; // XDG_RUNTIME_DIR when the entries were found
    struct Entry
    {
        WindowRecord record;
        QByteArray path;
    };
    std::unordered_map<HWND, Entry> entries;

    static RecordCache &Instance()
    {
        // Never destroyed: a worker left to end alone may post after main returned.
        static auto *cache = new RecordCache;
        return *cache;
    }
};

} // namespace

bool CWindowRegistry::LookupCached(HWND hwnd, WindowRecord &record)
{
    RecordCache &cache = RecordCache::Instance();
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    {
        std::lock_guard<std::mutex> locker(cache.lock);
        // The same handle may name a different window in another folder, so a changed folder voids
        // the entries.
        if (cache.runtime != runtime) {
            cache.entries.clear();
            cache.runtime = runtime;
        }
        const auto found = cache.entries.find(hwnd);
        if (found != cache.entries.end()) {
            struct stat info;
            if (::stat(found->second.path.constData(), &info) == 0) {
                // The stat shows only that the record still exists; its contents are returned as
                // they were first read.
                record = found->second.record;
                return true;
            }
            // Handles are not reused, so a record that is gone stays gone and a full lookup would
            // find nothing.
            cache.entries.erase(found);
            return false;
        }
    }
    // Done without the mutex, since it opens files and other threads would have to wait for that.
    if (!Lookup(hwnd, record))
        return false;
    std::lock_guard<std::mutex> locker(cache.lock);
    // Another thread may have moved the cache to a new folder during the lookup, and this entry
    // would be wrong there. A full cache just takes no more; such windows go through Lookup each
    // time.
    if (cache.runtime == runtime && cache.entries.size() < 4096)
        cache.entries[hwnd] = {record, recordPath(hwnd)};
    return true;
}

void CWindowRegistry::Forget(HWND hwnd)
{
    RecordCache &cache = RecordCache::Instance();
    std::lock_guard<std::mutex> locker(cache.lock);
    cache.entries.erase(hwnd);
}

QString CWindowRegistry::Folder()
{
    const QString folder = RuntimeFolder() + QStringLiteral("windows/");
    const QByteArray native = QFile::encodeName(folder);
    ::mkdir(native.constData(), 0700);
    return folder;
}

namespace {

// The counter's lock is held for a read and a write; a holder that keeps it longer (stopped,
// or a stray process) must not block every window's creation: the wait is bounded.
bool lockWithin(int fd, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return true;
        // Held by someone else or interrupted by a signal: try again. Other errors would not pass
        // with time.
        if (errno != EWOULDBLOCK && errno != EINTR)
            return false;
        // Tested after an attempt, so even a timeout of 0 tries the lock once.
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(pause);
        // The pauses run 1, 2, 4, 8, 16, then 20 ms each.
        pause = std::min(pause * 2, std::chrono::milliseconds(20));
    }
}

} // namespace

HWND CWindowRegistry::AllocateHandle()
{
    return AllocateHandle(kCounterLockTimeoutMs);
}

HWND CWindowRegistry::AllocateHandle(int lockTimeoutMs)
{
    const QByteArray path = QFile::encodeName(Folder() + QStringLiteral("counter"));
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return 0;
    HWND hwnd = 0;
    if (lockWithin(fd, lockTimeoutMs)) {
        char text[32] = {};
        const ssize_t got = ::pread(fd, text, sizeof text - 1, 0);
        // The file holds the next handle, not the last one. A new, empty or unreadable counter
        // counts as 0 and is raised to FirstHandle: 65536 is handed out and "65537" is stored.
        qint64 next = got > 0 ? QByteArray(text, int(got)).trimmed().toLongLong() : 0;
        if (next < FirstHandle)
            next = FirstHandle;
        // Held in 64 bits so that the end shows: after 2147483647 the file says 2147483648, which
        // fails this test, and the result stays 0.
        if (next <= 0x7FFFFFFF) {
            const QByteArray after = QByteArray::number(next + 1) + '\n';
            // The handle counts only once the advanced counter is written; otherwise the next
            // caller could get the same number.
            if (::ftruncate(fd, 0) == 0
                && ::pwrite(fd, after.constData(), size_t(after.size()), 0) == after.size())
                hwnd = HWND(next);
        }
        ::flock(fd, LOCK_UN);
    }
    ::close(fd);
    return hwnd;
}

bool CWindowRegistry::Write(const WindowRecord &record)
{
    // Written aside and renamed, so that a reader never sees half a record.
    const QByteArray path = recordPath(record.hwnd);
    const QByteArray temporary = path + ".tmp";
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const QByteArray text = record.Encode();
    const bool written = ::write(fd, text.constData(), size_t(text.size())) == text.size();
    ::close(fd);
    // The rename replaces an existing record in one step, so a live window's record can be
    // rewritten while others read it.
    if (!written || ::rename(temporary.constData(), path.constData()) != 0) {
        ::unlink(temporary.constData());
        return false;
    }
    return true;
}

void CWindowRegistry::Remove(HWND hwnd)
{
    ::unlink(recordPath(hwnd).constData());
}

bool CWindowRegistry::IsAlive(const QByteArray &endpoint)
{
    const QByteArray lockPath = endpoint + ".lock";
    // No lock file means dead. This is a fresh open, so flock conflicts even with a lock held by
    // this same process, whose own windows thus count as alive.
    const int fd = ::open(lockPath.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // The owner holds LOCK_EX for its whole life: getting a shared lock means it is gone.
    const bool alive = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return alive;
}

bool CWindowRegistry::Lookup(HWND hwnd, WindowRecord &record)
{
    if (hwnd <= 0)
        return false;
    WindowRecord found;
    // The handle inside must match the file name, so a copied or renamed record is not taken for
    // another window.
    if (!readRecord(recordPath(hwnd), found) || found.hwnd != hwnd)
        return false;
    if (!IsAlive(found.endpoint)) {
        Remove(hwnd);
        removeDeadEndpoint(found.endpoint);
        return false;
    }
    record = found;
    return true;
}

std::vector<WindowRecord> CWindowRegistry::Enumerate()
{
    const QString folder = Folder();
    std::vector<WindowRecord> records;
    // Windows of one process often share a socket, so the lock test is made once per endpoint and
    // remembered for this pass.
    std::map<QByteArray, bool> alive;
    const QStringList names = QDir(folder).entryList(QDir::Files);
    for (const QString &name : names) {
        bool numeric = false;
        const HWND hwnd = name.toInt(&numeric);
        // Skips "counter" and unfinished files such as "65536.tmp".
        if (!numeric || hwnd <= 0)
            continue;
        WindowRecord record;
        if (!readRecord(QFile::encodeName(folder + name), record) || record.hwnd != hwnd)
            continue;
        auto known = alive.find(record.endpoint);
        if (known == alive.end())
            known = alive.emplace(record.endpoint, IsAlive(record.endpoint)).first;
        if (!known->second) {
            Remove(hwnd);
            removeDeadEndpoint(record.endpoint);
            continue;
        }
        records.push_back(record);
    }
    // By name, "100000" would come before "65536"; comparing numbers gives the order of creation.
    std::sort(records.begin(), records.end(), [](const WindowRecord &a, const WindowRecord &b) {
        return a.hwnd < b.hwnd;
    });
    return records;
}
