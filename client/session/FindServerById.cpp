/*
 * Looks up one server's address on the calling thread. It binds the answer port, sends a probe
 * naming the identifier, and reads datagrams until one carries that identifier, the limit is used
 * up or a receive yields no data. Both sockets are closed on every path after their creation.
 */
#include "FindServerById.h"

#include "DiscoveryReply.h"
#include "DiscoverySocket.h"
#include "platform/kernel/Clock.h"

#include <unistd.h>

QString FindServerById(const QString &identifier)
{
    return FindServerById(identifier, DefaultDiscoverySettings());
}

QString FindServerById(const QString &identifier, const DiscoverySettings &settings)
{
    int receiver = -1;
    int sender = -1;
    if (CreateDiscoverySockets(&receiver, &sender) != 0)
        return QString();
    QString found;
    if (BindDiscoveryReceiver(settings, receiver) == 0
        && SendDiscoveryProbe(settings, sender, DiscoveryProbe(identifier))) {
        const DWORD probed = GetTickCount();
        DiscoveryDatagram datagram;
        for (;;) {
            // The limit counts from the probe, not per datagram: a LAN full of other servers'
            // answers cannot keep the login waiting.
            const DWORD spent = GetTickCount() - probed;
            // Unsigned subtraction keeps the elapsed time right when the tick counter wraps. With
            // a limit of 5000 and 1200 ms spent, the next receive waits at most 3800 ms.
            if (spent >= DWORD(settings.findLimitMs))
                break;
            const DiscoveryReceive r
                = ReceiveDiscoveryDatagram(receiver,
                                           int(DWORD(settings.findLimitMs) - spent),
                                           &datagram);
            if (r != DR_DATAGRAM)
                break;
            DiscoveryReply reply;
            // Unequal sizes mean the datagram was cut to the buffer, so it is skipped unparsed.
            if (datagram.size == datagram.bytes.size()
                && ParseDiscoveryReply(datagram.bytes.constData(), datagram.size, &reply)
                && reply.id == identifier) {
                found = datagram.from;
                break;
            }
        }
    }
    ::close(receiver);
    ::close(sender);
    return found;
}
