#pragma once

#include "platform/messages/WindowRecord.h"

#include <QString>

#include <vector>

// The per-user registry of top-level windows in the runtime folder, shared by every process
// of the session:
//   windows/counter    the next handle, taken under flock: handles are unique and never reused
//   windows/<handle>   one WindowRecord per registered top-level window
// A process counts as alive while it holds the exclusive flock on "<its socket>.lock" (see
// CMsgEndpoint); the kernel drops that lock when the process dies, even by SIGKILL, so the
// records of a dead process are skipped and removed by the next reader.
class CWindowRegistry
{
public:
    // The first handle handed out: keeps clear of 0, HWND_BROADCAST (0xFFFF) and the small
    // numbers that callers use as flags.
    static constexpr HWND FirstHandle = 0x10000;

    // A new handle, 0 when the counter cannot be used or is exhausted, or when another process
    // held its lock for longer than the bound.
    static constexpr int kCounterLockTimeoutMs = 2000;
    static HWND AllocateHandle();
    static HWND AllocateHandle(int lockTimeoutMs);
    static bool Write(const WindowRecord &record);
    static void Remove(HWND hwnd);
    // The record of a window whose process is alive.
    static bool Lookup(HWND hwnd, WindowRecord &record);
    // Lookup for the hot path of posting: a window found once is remembered, and later asked
    // for with one stat of its record (a destroyed window's record is gone). A process that
    // died without removing its records shows when a packet to it cannot be delivered: the
    // caller then calls Forget and looks the window up again.
    static bool LookupCached(HWND hwnd, WindowRecord &record);
    static void Forget(HWND hwnd);
    // Every live top-level window of the session in the order of creation.
    static std::vector<WindowRecord> Enumerate();
    static bool IsAlive(const QByteArray &endpoint);

    static QString Folder();
};
