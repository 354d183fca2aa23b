#include "InputMemory.h"

#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace {

// A "Name:   123 kB" line of /proc/self/status, in kilobytes; 0 where it is missing.
long StatusKB(const char *name)
{
    std::FILE *status = std::fopen("/proc/self/status", "r");
    if (!status)
        return 0;
    const size_t length = std::strlen(name);
    char line[256];
    long kb = 0;
    while (std::fgets(line, sizeof line, status)) {
        if (std::strncmp(line, name, length) == 0 && line[length] == ':') {
            std::sscanf(line + length + 1, "%ld", &kb);
            break;
        }
    }
    std::fclose(status);
    return kb;
}

// "5" sets the process's high-water mark of resident memory back to what is resident now.
bool ResetPeak()
{
    const int fd = ::open("/proc/self/clear_refs", O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, "5", 1) == 1;
    ::close(fd);
    return written;
}

} // namespace

bool InputMemory::Start()
{
    const bool reset = ResetPeak();
    m_startKB = StatusKB(reset ? "VmRSS" : "VmHWM");
    return reset;
}

long InputMemory::GrowthKB() const
{
    return StatusKB("VmHWM") - m_startKB;
}
