// The toolbar's saved state as read back from the registry file: any bytes are either refused
// whole or give a state that saves and restores to itself.
#include "common/ToolBarConfig.h"

#include <QByteArray>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    CToolBarConfig config;
    config.SnapshotButtons({{1, 0, "A"}, {0, -1, {}}, {2, 1, "B"}, {300, 2, "C"}}, {{7, 0, "D"}});
    config.SetTextOption(1);
    config.SetIconOption(0);
    const QByteArray before = config.SaveState();
    const QByteArray state(reinterpret_cast<const char *>(data), qsizetype(size));
    if (!config.RestoreState(state)) {
        if (config.SaveState() != before)
            __builtin_trap();
        return 0;
    }
    if (config.TextOption() < 0 || config.TextOption() > 2 || config.IconOption() < 0
        || config.IconOption() > 1)
        __builtin_trap();
    const QByteArray saved = config.SaveState();
    CToolBarConfig again = config;
    if (!again.RestoreState(saved) || again.SaveState() != saved)
        __builtin_trap();
    return 0;
}
