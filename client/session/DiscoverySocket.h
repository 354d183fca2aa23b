#pragma once

#include "DiscoverySettings.h"

#include <QByteArray>
#include <QString>

// The two datagram sockets of one discovery search: the answer socket (bound to the reply
// port, broadcasts allowed) and the probe socket (broadcasts allowed, multicast time-to-live 8,
// multicast loopback off). Plain POSIX sockets; errors are Windows Sockets numbers.

// Creates both sockets. 0 or an error number; on error nothing is left open.
int CreateDiscoverySockets(int *receiver, int *sender);
// Binds the answer socket to the settings' address and reply port. 0 or an error number.
int BindDiscoveryReceiver(const DiscoverySettings &settings, int receiver);
// Sends probe to the settings' target address and probe port. True when it went out.
bool SendDiscoveryProbe(const DiscoverySettings &settings, int sender, const QByteArray &probe);

struct DiscoveryDatagram
{
    QByteArray bytes;   // at most kMaxDiscoveryReply + 1 bytes: more than a reply can be
    qsizetype size = 0; // the datagram's real size (may exceed bytes.size())
    QString from;       // the sender, "%d.%d.%d.%d"
};

enum DiscoveryReceive { DR_DATAGRAM, DR_EMPTY, DR_TIMEOUT, DR_ERROR };

// Waits up to timeoutMs for one datagram. An empty one is also what a receive gives once the
// socket has been shut down, so the caller checks its stop flag on DR_EMPTY.
DiscoveryReceive ReceiveDiscoveryDatagram(int receiver, int timeoutMs, DiscoveryDatagram *out);
