#include "Clock.h"

#include <ctime>

DWORD GetTickCount()
{
    struct timespec ts = {};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    const auto ms = static_cast<unsigned long long>(ts.tv_sec) * 1000ULL
                    + static_cast<unsigned long long>(ts.tv_nsec / 1000000);
    return static_cast<DWORD>(ms);
}

LONG LocalTimeBias()
{
    // timezone: seconds west of UTC of the zone's standard time, set by tzset() from TZ.
    ::tzset();
    return static_cast<LONG>(timezone / 60);
}
