#pragma once

#include <optional>

struct _XDisplay;

// The keyboard's lock keys, as the status bars' indicators show them.
struct LockKeys
{
    bool caps = false;
    bool num = false;
    bool scroll = false;
};

// The lock keys as the X server's keyboard indicators have them (XKB), on the display the
// application shows its windows on; nothing where the windowing system does not tell
// (Wayland, offscreen).
std::optional<LockKeys> ReadLockKeys();

// The same from an open X display; nothing when the server has no such indicators.
std::optional<LockKeys> ReadLockKeysOf(_XDisplay *display);
