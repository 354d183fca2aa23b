// The client's command line as any program may start it: the input is the raw line (UTF-8).
// A posted handle must be a positive number written in plain ASCII digits.
#include "client/app/ClientCommandLine.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString line = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    for (int showCmd : {1, 2}) {
        const CClientCommandLine cmd(line, showCmd);
        const qint64 handle = cmd.StartedMinimized()
                                  ? qint64(cmd.ClientReadyTarget())
                                  : (cmd.SendsViewerFax() ? cmd.ViewerFaxBlock() : 0);
        if (handle < 0)
            __builtin_trap();
        if (handle > 0) {
            for (QChar c : line) {
                if (c < u'0' || c > u'9')
                    __builtin_trap();
            }
            if (line.toLongLong() != handle)
                __builtin_trap();
        }
    }
    (void) CClientCommandLine::WToL(line);
    return 0;
}
