#include "client/store/WalWriteBatch.h"

#include <sqlite3.h>

#include <cstring>
#include <mutex>
#include <new>
#include <type_traits>
#include <vector>

namespace {

constexpr int kFrameHeader = 24;
// Bytes kept at most (a fax's commit is 25 to 30 KiB): a bigger transaction, a batch of many
// faxes, is written out in parts. The default layer writes less than 128 KiB a call.
constexpr size_t kBound = size_t(1) << 16;

sqlite3_vfs g_vfs;

sqlite3_vfs *Below()
{
    return static_cast<sqlite3_vfs *>(g_vfs.pAppData);
}

// A log file: the default layer's file follows it in the same block of memory.
struct LogFile
{
    sqlite3_file base; // first: SQLite sees this
    sqlite3_file *below;
    std::vector<char> kept;   // bytes that follow one another, not yet written
    sqlite3_int64 keptAt = 0; // where kept[0] goes in the file
    bool commitFrame = false; // the last frame header written was a commit frame's
};
static_assert(std::is_standard_layout_v<LogFile>);

constexpr int kLogFileSize = int((sizeof(LogFile) + 7) & ~size_t(7));

LogFile *Log(sqlite3_file *file)
{
    return reinterpret_cast<LogFile *>(file);
}

const sqlite3_io_methods *Methods(const LogFile *log)
{
    return log->below->pMethods;
}

int WriteKept(LogFile *log)
{
    if (log->kept.empty())
        return SQLITE_OK;
    // Dropped even when the write fails: the transaction fails with it, and its frames are
    // written again by the next one from the same place.
    const int rc
        = Methods(log)->xWrite(log->below, log->kept.data(), int(log->kept.size()), log->keptAt);
    log->kept.clear();
    return rc;
}

int LogClose(sqlite3_file *file)
{
    LogFile *log = Log(file);
    const int rc = WriteKept(log);
    const int closed = Methods(log)->xClose(log->below);
    log->~LogFile();
    return rc != SQLITE_OK ? rc : closed;
}

int LogRead(sqlite3_file *file, void *buffer, int amount, sqlite3_int64 offset)
{
    LogFile *log = Log(file);
    const int rc = WriteKept(log);
    return rc != SQLITE_OK ? rc : Methods(log)->xRead(log->below, buffer, amount, offset);
}

int LogWrite(sqlite3_file *file, const void *buffer, int amount, sqlite3_int64 offset)
{
    LogFile *log = Log(file);
    const auto *bytes = static_cast<const char *>(buffer);
    const bool follows = !log->kept.empty()
                         && offset == log->keptAt + sqlite3_int64(log->kept.size())
                         && log->kept.size() + size_t(amount) <= kBound;
    if (!follows) {
        const int rc = WriteKept(log);
        if (rc != SQLITE_OK)
            return rc;
        if (size_t(amount) > kBound)
            return Methods(log)->xWrite(log->below, buffer, amount, offset);
        log->keptAt = offset;
    }
    log->kept.insert(log->kept.end(), bytes, bytes + amount);
    // A frame header gives the database's size in pages (bytes 4 to 7) only on the frame that
    // commits a transaction: once that frame's page is here, the commit goes to the file.
    if (amount == kFrameHeader) {
        log->commitFrame = std::memcmp(bytes + 4, "\0\0\0\0", 4) != 0;
        return SQLITE_OK;
    }
    if (!log->commitFrame)
        return SQLITE_OK;
    log->commitFrame = false;
    return WriteKept(log);
}

int LogTruncate(sqlite3_file *file, sqlite3_int64 size)
{
    LogFile *log = Log(file);
    const int rc = WriteKept(log);
    return rc != SQLITE_OK ? rc : Methods(log)->xTruncate(log->below, size);
}

int LogSync(sqlite3_file *file, int flags)
{
    LogFile *log = Log(file);
    const int rc = WriteKept(log);
    return rc != SQLITE_OK ? rc : Methods(log)->xSync(log->below, flags);
}

int LogFileSize(sqlite3_file *file, sqlite3_int64 *size)
{
    LogFile *log = Log(file);
    const int rc = WriteKept(log);
    return rc != SQLITE_OK ? rc : Methods(log)->xFileSize(log->below, size);
}

int LogLock(sqlite3_file *file, int level)
{
    return Methods(Log(file))->xLock(Log(file)->below, level);
}

int LogUnlock(sqlite3_file *file, int level)
{
    return Methods(Log(file))->xUnlock(Log(file)->below, level);
}

int LogCheckReservedLock(sqlite3_file *file, int *out)
{
    return Methods(Log(file))->xCheckReservedLock(Log(file)->below, out);
}

int LogFileControl(sqlite3_file *file, int op, void *arg)
{
    LogFile *log = Log(file);
    const int rc = WriteKept(log);
    return rc != SQLITE_OK ? rc : Methods(log)->xFileControl(log->below, op, arg);
}

int LogSectorSize(sqlite3_file *file)
{
    return Methods(Log(file))->xSectorSize(Log(file)->below);
}

int LogDeviceCharacteristics(sqlite3_file *file)
{
    return Methods(Log(file))->xDeviceCharacteristics(Log(file)->below);
}

// The shared-memory index belongs to the database file; the log forwards these all the same.
int LogShmMap(sqlite3_file *file, int region, int size, int extend, void volatile **out)
{
    const LogFile *log = Log(file);
    if (Methods(log)->iVersion < 2)
        return SQLITE_IOERR;
    return Methods(log)->xShmMap(log->below, region, size, extend, out);
}

int LogShmLock(sqlite3_file *file, int offset, int n, int flags)
{
    const LogFile *log = Log(file);
    if (Methods(log)->iVersion < 2)
        return SQLITE_IOERR;
    return Methods(log)->xShmLock(log->below, offset, n, flags);
}

void LogShmBarrier(sqlite3_file *file)
{
    const LogFile *log = Log(file);
    if (Methods(log)->iVersion >= 2)
        Methods(log)->xShmBarrier(log->below);
}

int LogShmUnmap(sqlite3_file *file, int deleteFlag)
{
    const LogFile *log = Log(file);
    if (Methods(log)->iVersion < 2)
        return SQLITE_OK;
    return Methods(log)->xShmUnmap(log->below, deleteFlag);
}

int LogFetch(sqlite3_file *file, sqlite3_int64 offset, int amount, void **out)
{
    LogFile *log = Log(file);
    *out = nullptr;
    const int rc = WriteKept(log);
    if (rc != SQLITE_OK || Methods(log)->iVersion < 3)
        return rc;
    return Methods(log)->xFetch(log->below, offset, amount, out);
}

int LogUnfetch(sqlite3_file *file, sqlite3_int64 offset, void *page)
{
    const LogFile *log = Log(file);
    if (Methods(log)->iVersion < 3)
        return SQLITE_OK;
    return Methods(log)->xUnfetch(log->below, offset, page);
}

const sqlite3_io_methods kLogMethods = {
    3,
    LogClose,
    LogRead,
    LogWrite,
    LogTruncate,
    LogSync,
    LogFileSize,
    LogLock,
    LogUnlock,
    LogCheckReservedLock,
    LogFileControl,
    LogSectorSize,
    LogDeviceCharacteristics,
    LogShmMap,
    LogShmLock,
    LogShmBarrier,
    LogShmUnmap,
    LogFetch,
    LogUnfetch,
};

// Every file but a log is the default layer's own, made in the memory SQLite gives.
int Open(sqlite3_vfs *, sqlite3_filename name, sqlite3_file *file, int flags, int *outFlags)
{
    sqlite3_vfs *below = Below();
    if (!(flags & SQLITE_OPEN_WAL))
        return below->xOpen(below, name, file, flags, outFlags);
    auto *log = new (file) LogFile;
    log->base.pMethods = nullptr;
    log->below = reinterpret_cast<sqlite3_file *>(reinterpret_cast<char *>(file) + kLogFileSize);
    const int rc = below->xOpen(below, name, log->below, flags, outFlags);
    if (rc != SQLITE_OK) {
        // The default layer closes what it opened when its open fails.
        log->~LogFile();
        file->pMethods = nullptr;
        return rc;
    }
    log->kept.reserve(kBound);
    log->base.pMethods = &kLogMethods;
    return SQLITE_OK;
}

int Delete(sqlite3_vfs *, const char *name, int syncDir)
{
    return Below()->xDelete(Below(), name, syncDir);
}

int Access(sqlite3_vfs *, const char *name, int flags, int *out)
{
    return Below()->xAccess(Below(), name, flags, out);
}

int FullPathname(sqlite3_vfs *, const char *name, int size, char *out)
{
    return Below()->xFullPathname(Below(), name, size, out);
}

void *DlOpen(sqlite3_vfs *, const char *name)
{
    return Below()->xDlOpen(Below(), name);
}

void DlError(sqlite3_vfs *, int size, char *out)
{
    Below()->xDlError(Below(), size, out);
}

void (*DlSym(sqlite3_vfs *, void *library, const char *symbol))(void)
{
    return Below()->xDlSym(Below(), library, symbol);
}

void DlClose(sqlite3_vfs *, void *library)
{
    Below()->xDlClose(Below(), library);
}

int Randomness(sqlite3_vfs *, int size, char *out)
{
    return Below()->xRandomness(Below(), size, out);
}

int Sleep(sqlite3_vfs *, int microseconds)
{
    return Below()->xSleep(Below(), microseconds);
}

int CurrentTime(sqlite3_vfs *, double *out)
{
    return Below()->xCurrentTime(Below(), out);
}

int GetLastError(sqlite3_vfs *, int size, char *out)
{
    return Below()->xGetLastError ? Below()->xGetLastError(Below(), size, out) : 0;
}

int CurrentTimeInt64(sqlite3_vfs *, sqlite3_int64 *out)
{
    return Below()->xCurrentTimeInt64(Below(), out);
}

} // namespace

const char *WalWriteBatchVfs()
{
    static std::once_flag once;
    static bool registered = false;
    std::call_once(once, [] {
        sqlite3_vfs *below = sqlite3_vfs_find(nullptr);
        if (!below || below->iVersion < 2 || !below->xCurrentTimeInt64)
            return;
        g_vfs = {};
        // Version 2: the system-call overrides of version 3 are the default layer's business.
        g_vfs.iVersion = 2;
        g_vfs.szOsFile = kLogFileSize + below->szOsFile;
        g_vfs.mxPathname = below->mxPathname;
        g_vfs.zName = "orvane-wal-batch";
        g_vfs.pAppData = below;
        g_vfs.xOpen = Open;
        g_vfs.xDelete = Delete;
        g_vfs.xAccess = Access;
        g_vfs.xFullPathname = FullPathname;
        g_vfs.xDlOpen = DlOpen;
        g_vfs.xDlError = DlError;
        g_vfs.xDlSym = DlSym;
        g_vfs.xDlClose = DlClose;
        g_vfs.xRandomness = Randomness;
        g_vfs.xSleep = Sleep;
        g_vfs.xCurrentTime = CurrentTime;
        g_vfs.xGetLastError = GetLastError;
        g_vfs.xCurrentTimeInt64 = CurrentTimeInt64;
        registered = sqlite3_vfs_register(&g_vfs, 0) == SQLITE_OK;
    });
    return registered ? g_vfs.zName : nullptr;
}
