#pragma once

#include "platform/base/WinTypes.h"

// Milliseconds since an unspecified start (the monotonic clock), wrapping at 2^32 like the
// Windows tick count: compare two ticks by their unsigned difference only.
DWORD GetTickCount();

// The time-zone bias in minutes (UTC = local time + bias), without daylight saving, whatever
// the date: the zone's standard offset. UTC+8 gives -480.
LONG LocalTimeBias();
