/*
 * Wraps the socket calls of one discovery search: create both sockets, bind the receiver, send the
 * probe, then receive one datagram per call. Nothing is kept here between calls; the caller holds
 * the descriptors and closes them. Binding has to come before the probe, or an early answer finds
 * no open port. Set-up errors are returned as Windows Sockets numbers, while receiving reports
 * only a kind of outcome.
 */
#include "DiscoverySocket.h"

#include "DiscoveryReply.h"
#include "platform/net/WsaError.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace {

// False for a port outside 0 to 65535 or a text that is not a dotted IPv4 address. The port is cut
// to 16 bits before that check, so addr may be used only after true.
bool toAddress(const QString &text, int port, sockaddr_in *addr)
{
    *addr = sockaddr_in{};
    addr->sin_family = AF_INET;
    addr->sin_port = htons(uint16_t(port));
    return port >= 0 && port <= 65535
           && ::inet_pton(AF_INET, text.toLatin1().constData(), &addr->sin_addr) == 1;
}

} // namespace

int CreateDiscoverySockets(int *receiver, int *sender)
{
    *receiver = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    if (*receiver < 0)
        return WsaFromErrno(errno);
    *sender = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    if (*sender < 0) {
        // The close below may change errno, so the reason is saved first.
        const int err = errno;
        ::close(*receiver);
        *receiver = -1;
        return WsaFromErrno(err);
    }
    const int on = 1;
    const unsigned char ttl = 8;
    const unsigned char loop = 0;
    // Options as the server's network expects them; a refused option does not stop a search.
    ::setsockopt(*receiver, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    ::setsockopt(*sender, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    ::setsockopt(*sender, IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof ttl);
    ::setsockopt(*sender, IPPROTO_IP, IP_MULTICAST_LOOP, &loop, sizeof loop);
    return 0;
}

int BindDiscoveryReceiver(const DiscoverySettings &settings, int receiver)
{
    sockaddr_in addr;
    if (!toAddress(settings.bindAddress, settings.replyPort, &addr))
        return WSAEADDRNOTAVAIL;
    // No SO_REUSEADDR: a second search on this computer must fail to bind, not share the port.
    int err = 0;
    // The replacement returns the errno value itself, while ::bind returns -1 and leaves the value
    // in errno.
    if (settings.bindSocket)
        err = settings.bindSocket(receiver, addr);
    else if (::bind(receiver, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) != 0)
        err = errno;
    return err ? WsaFromErrno(err) : 0;
}

bool SendDiscoveryProbe(const DiscoverySettings &settings, int sender, const QByteArray &probe)
{
    sockaddr_in addr;
    if (!toAddress(settings.targetAddress, settings.probePort, &addr))
        return false;
    return ::sendto(sender,
                    probe.constData(),
                    size_t(probe.size()),
                    MSG_NOSIGNAL,
                    reinterpret_cast<const sockaddr *>(&addr),
                    sizeof addr)
           == probe.size();
}

DiscoveryReceive ReceiveDiscoveryDatagram(int receiver, int timeoutMs, DiscoveryDatagram *out)
{
    pollfd p{receiver, POLLIN, 0};
    int r;
    do {
        // poll takes a negative timeout as no limit, so one is turned into 0, a check without
        // waiting.
        r = ::poll(&p, 1, timeoutMs < 0 ? 0 : timeoutMs);
    } while (r < 0 && errno == EINTR);
    if (r < 0)
        return DR_ERROR;
    if (r == 0)
        return DR_TIMEOUT;
    // One byte more than the longest reply. A 257-byte datagram fits and is refused for its length
    // by ParseDiscoveryReply; a 300-byte one gives size 300 but 257 bytes, which callers notice by
    // comparing the two.
    out->bytes.resize(kMaxDiscoveryReply + 1);
    sockaddr_in from{};
    socklen_t fromLength = sizeof from;
    // MSG_TRUNC gives the datagram's real size, so an oversized one is seen, not cut to fit.
    const ssize_t n = ::recvfrom(receiver,
                                 out->bytes.data(),
                                 size_t(out->bytes.size()),
                                 MSG_TRUNC | MSG_DONTWAIT,
                                 reinterpret_cast<sockaddr *>(&from),
                                 &fromLength);
    // The datagram poll announced can be gone by now. MSG_DONTWAIT then fails instead of blocking,
    // and this counts as a timeout even if the full time has not passed.
    if (n < 0)
        return errno == EAGAIN || errno == EWOULDBLOCK ? DR_TIMEOUT : DR_ERROR;
    out->size = n;
    out->bytes.truncate(qMin<qsizetype>(n, out->bytes.size()));
    const quint32 a = ntohl(from.sin_addr.s_addr);
    out->from = QStringLiteral("%1.%2.%3.%4")
                    .arg(a >> 24)
                    .arg((a >> 16) & 0xFF)
                    .arg((a >> 8) & 0xFF)
                    .arg(a & 0xFF);
    return n == 0 ? DR_EMPTY : DR_DATAGRAM;
}
