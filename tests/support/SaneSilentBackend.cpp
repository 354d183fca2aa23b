// A SANE backend for the tests, "silent": one scanner, which never answers when it is opened, as
// a network scanner gone quiet. SANE's loader finds it on LD_LIBRARY_PATH (libsane-silent.so.1)
// when the dll.conf of SANE_CONFIG_DIR names "silent".
//
// What it sees goes to the file $ORVANE_TEST_SANE_LOG, a line each: "open" when a caller starts
// waiting for the scanner, and "torn down under open" when the library is torn down (the
// process's normal end) while a caller still waits in it. Then the scanner answers at last, so
// that the caller goes on while the process ends, as a real one may.

#include <sane/sane.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

std::atomic<int> g_opening{0};
std::atomic<bool> g_answer{false};

void Log(const char *line)
{
    const char *path = std::getenv("ORVANE_TEST_SANE_LOG");
    if (!path)
        return;
    if (FILE *file = std::fopen(path, "a")) {
        std::fputs(line, file);
        std::fputc('\n', file);
        std::fclose(file);
    }
}

struct Teardown
{
    ~Teardown()
    {
        if (g_opening > 0)
            Log("torn down under open");
        g_answer = true;
        for (int i = 0; i < 50 && g_opening > 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
} g_teardown;

const SANE_Device kScanner = {"scanner", "Orvane", "Silent", "flatbed scanner"};
const SANE_Device *kScanners[] = {&kScanner, nullptr};

} // namespace

extern "C" {

SANE_Status sane_silent_init(SANE_Int *version, SANE_Auth_Callback)
{
    if (version)
        *version = SANE_VERSION_CODE(SANE_CURRENT_MAJOR, 0, 0);
    return SANE_STATUS_GOOD;
}

void sane_silent_exit() {}

SANE_Status sane_silent_get_devices(const SANE_Device ***list, SANE_Bool)
{
    *list = kScanners;
    return SANE_STATUS_GOOD;
}

SANE_Status sane_silent_open(SANE_String_Const, SANE_Handle *handle)
{
    ++g_opening;
    Log("open");
    while (!g_answer)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    --g_opening;
    *handle = nullptr;
    return SANE_STATUS_IO_ERROR;
}

void sane_silent_close(SANE_Handle) {}

} // extern "C"
