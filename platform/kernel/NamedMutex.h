#pragma once

#include "platform/base/WinTypes.h"

#include <QByteArray>
#include <QString>

#include <sys/types.h>

// A named mutex of the user's session ("OrvaneBoxInstance", "OrvaneViewerPrint", ...): an
// exclusive flock on the file "<name>.mutex" in the runtime folder. The kernel drops the lock
// when its holder dies, as Windows abandons a dead owner's mutex, so a crash never leaves it
// taken. Two objects of one name exclude each other even within one process; taking it again
// through the same object succeeds at once (the owner already holds it).
//
// Windows callers ask "does the mutex exist?" to learn whether another instance runs; here that
// is IsHeld(name): some object holds the lock.
class NamedMutex
{
public:
    explicit NamedMutex(const QString &name);
    ~NamedMutex();
    NamedMutex(const NamedMutex &) = delete;
    NamedMutex &operator=(const NamedMutex &) = delete;

    // Takes the mutex when it is free. False when another holder has it or the lock file
    // cannot be made (Error() tells which: EWOULDBLOCK for a holder).
    bool TryLock();
    // Waits at most `milliseconds` (INFINITE: no limit) for the mutex: WAIT_OBJECT_0 when taken,
    // WAIT_TIMEOUT, or WAIT_FAILED when the lock file cannot be made.
    DWORD Wait(DWORD milliseconds);
    // Lets go of the mutex; false when this object did not hold it.
    bool Unlock();
    bool IsLocked() const { return m_fd >= 0; }
    int Error() const { return m_error; }

    static bool IsHeld(const QString &name);

private:
    QString m_name;
    int m_fd = -1;
    pid_t m_holder = 0;
    int m_error = 0;
};
