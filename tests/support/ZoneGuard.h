#pragma once

#include <cstdlib>
#include <ctime>
#include <string>

// Runs a test under a time zone (a POSIX TZ text such as "CST-8") and puts the old one back.
// The local-time bias is read from TZ at each use, so a thread started inside the guard sees it.
class ZoneGuard
{
public:
    explicit ZoneGuard(const char *zone)
    {
        const char *old = std::getenv("TZ");
        m_had = old != nullptr;
        if (old)
            m_old = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ZoneGuard()
    {
        if (m_had)
            setenv("TZ", m_old.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    ZoneGuard(const ZoneGuard &) = delete;
    ZoneGuard &operator=(const ZoneGuard &) = delete;

private:
    bool m_had = false;
    std::string m_old;
};
