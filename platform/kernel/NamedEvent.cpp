/*
 * The event is one 32-bit word in a shared block, where 1 means signalled and 0 not. Set() stores
 * 1 and wakes a sleeper, while Wait() swaps 1 for 0, so that one waiter alone takes a signal, and
 * otherwise sleeps on the word in slices. Create() or OpenExisting() must succeed first, as the
 * other calls fail on a block that is not open.
 */
#include "NamedEvent.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

constexpr size_t EventSize = sizeof(uint32_t);
// A waiter sleeps on the state word (a futex, shared between processes through the mapping),
// but never longer than a slice, so that a wake-up lost to a racing waiter costs one slice.
constexpr std::chrono::milliseconds Slice(50);

std::atomic_ref<uint32_t> State(const SharedBlock &block)
{
    return std::atomic_ref<uint32_t>(*reinterpret_cast<uint32_t *>(block.Data()));
}

// The kernel sleeps only while the word is still 0, so a Set() that comes just before this call
// makes it return at once. The result is not needed: Wait() tests the word again.
void FutexWait(uint32_t *word, std::chrono::nanoseconds timeout)
{
    struct timespec ts = {};
    ts.tv_sec = static_cast<time_t>(timeout.count() / 1000000000);
    ts.tv_nsec = static_cast<long>(timeout.count() % 1000000000);
    ::syscall(SYS_futex, word, FUTEX_WAIT, 0, &ts, nullptr, 0);
}

void FutexWake(uint32_t *word)
{
    ::syscall(SYS_futex, word, FUTEX_WAKE, 1, nullptr, nullptr, 0);
}

} // namespace

static_assert(std::atomic_ref<uint32_t>::is_always_lock_free);

bool NamedEvent::Create(const QString &name)
{
    return m_block.Open(name, EventSize, SharedBlock::OpenOrCreate, "event")
           && m_block.Size() >= EventSize;
}

bool NamedEvent::OpenExisting(const QString &name)
{
    return m_block.Open(name, EventSize, SharedBlock::OpenExisting, "event")
           && m_block.Size() >= EventSize;
}

bool NamedEvent::Set()
{
    if (!m_block.IsOpen())
        return false;
    // Stored before the wake, or the woken waiter would find 0 and sleep again.
    State(m_block).store(1);
    FutexWake(reinterpret_cast<uint32_t *>(m_block.Data()));
    return true;
}

bool NamedEvent::Reset()
{
    if (!m_block.IsOpen())
        return false;
    State(m_block).store(0);
    return true;
}

DWORD NamedEvent::Wait(DWORD milliseconds)
{
    if (!m_block.IsOpen())
        return WAIT_FAILED;
    auto state = State(m_block);
    const auto deadline = std::chrono::steady_clock::now()
                          + std::chrono::milliseconds(milliseconds);
    for (;;) {
        uint32_t signalled = 1;
        if (state.compare_exchange_strong(signalled, 0))
            return WAIT_OBJECT_0;
        std::chrono::nanoseconds slice = Slice;
        if (milliseconds != INFINITE) {
            const auto left = deadline - std::chrono::steady_clock::now();
            if (left <= std::chrono::nanoseconds::zero())
                return WAIT_TIMEOUT;
            // A wait of 120 ms sleeps at most about 50, 50 and 20 ms.
            slice = std::min<std::chrono::nanoseconds>(slice, left);
        }
        FutexWait(reinterpret_cast<uint32_t *>(m_block.Data()), slice);
    }
}
