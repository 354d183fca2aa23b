// LAN discovery answers as anyone on the network may send them to the reply port: any bytes.
#include "client/session/DiscoveryReply.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    DiscoveryReply reply;
    const char *text = reinterpret_cast<const char *>(data);
    if (!ParseDiscoveryReply(text, qsizetype(size), &reply))
        return 0;
    // What was taken is really there: the identifier between "ID: " and the ")" that ends it.
    const QString whole = QString::fromLatin1(text, qsizetype(size));
    if (reply.id.contains(QLatin1Char(')'))
        || !whole.contains(QStringLiteral("ID: ") + reply.id + QLatin1Char(')'))
        || reply.name.size() > qsizetype(size) || reply.kind.size() > qsizetype(size))
        __builtin_trap();
    return 0;
}
