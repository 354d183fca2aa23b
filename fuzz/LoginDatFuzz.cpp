// "login.dat" as it may be found on disk: any bytes.
#include "client/session/LoginHistory.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    CLoginHistory h;
    if (h.Deserialize(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)))) {
        // What was read is written back and reads the same.
        CLoginHistory again;
        if (!again.Deserialize(h.Serialize()) || again.Logins() != h.Logins()
            || again.Servers() != h.Servers())
            __builtin_trap();
    }
    return 0;
}
