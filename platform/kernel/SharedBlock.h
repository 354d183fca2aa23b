#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>

#include <sys/types.h>

// A named block of memory shared by the user's processes ("ORVANEGLOBALMEM_…",
// "ORVANE_USER_INFO", "ORV_PRNMERGE"): a mode-0600 file "<name>.shm" in the runtime folder,
// mapped shared.
//
// Lifetime as with a page-file mapping: the block exists while some living process holds it.
// Every holder keeps a shared flock on the companion file "<name>.shm.lock". An opener that gets
// the lock exclusively knows that nobody holds the block (a crashed holder's lock died with it),
// so it zero-fills the block; the last holder to close removes both files. A block that no
// living process holds therefore counts as absent, and is zero when it is created again: a
// password-derived key never outlives a crashed session. Openings and closings of the user's
// blocks take turns on one more lock file, "%blocks.lock", so that they never race.
//
// The object is held by the process that opened it; a child made by fork() that closes it
// leaves the parent's hold alone.
class SharedBlock
{
public:
    enum Disposition {
        OpenOrCreate, // create the block (zero-filled) when nobody holds it
        OpenExisting, // fail with ENOENT when nobody holds it
    };

    SharedBlock() = default;
    ~SharedBlock();
    SharedBlock(const SharedBlock &) = delete;
    SharedBlock &operator=(const SharedBlock &) = delete;
    SharedBlock(SharedBlock &&other) noexcept;
    SharedBlock &operator=(SharedBlock &&other) noexcept;

    // Opens and maps the block `name`. A new block gets `size` bytes; an existing one keeps the
    // size its creator gave it (see Size()). `kind` separates the name spaces of the objects
    // built on blocks (events use "event"). False on failure, with Error() set.
    bool Open(const QString &name,
              size_t size,
              Disposition disposition = OpenOrCreate,
              const char *kind = "shm");
    // Unmaps and lets go of the block; the last holder removes it.
    void Close();

    bool IsOpen() const { return m_data != nullptr; }
    unsigned char *Data() const { return m_data; }
    size_t Size() const { return m_size; }
    // True when this opener created the block (nobody held it before).
    bool Created() const { return m_created; }
    // errno of the last failed Open (ENOENT: absent with OpenExisting; ENAMETOOLONG, EINVAL:
    // the name cannot be a block).
    int Error() const { return m_error; }

    // True when some living process holds the block `name`.
    static bool Exists(const QString &name, const char *kind = "shm");

private:
    bool Fail(int error);

    unsigned char *m_data = nullptr;
    size_t m_size = 0;
    int m_lockFd = -1;
    pid_t m_holder = 0;
    bool m_created = false;
    int m_error = 0;
    QByteArray m_dataPath;
    QByteArray m_lockPath;
};
