#pragma once

#include <QString>

#include <functional>

#include <netinet/in.h>

// Where LAN discovery sends its probe and takes the answers, and how long it waits. The
// defaults are the network's: probe broadcast to port 5076, answers on port 5077 of every local
// address, 5000 ms for each limit. Tests give their own ports on 127.0.0.1 and short limits.
struct DiscoverySettings
{
    QString targetAddress = QStringLiteral("255.255.255.255");
    int probePort = 5076;
    QString bindAddress = QStringLiteral("0.0.0.0");
    int replyPort = 5077;
    // The search of all servers probes again after this long without any datagram...
    int receiveTimeoutMs = 5000;
    // ...and after this long in which answers came but none added or changed a row.
    int idleReprobeMs = 5000;
    // The search of one server gives up this long after its probe.
    int findLimitMs = 5000;
    // Binds the answer socket: 0 or an errno value. Empty: ::bind. Tests replace it to reach
    // the errors that a free port on 127.0.0.1 never gives.
    std::function<int(int fd, const sockaddr_in &addr)> bindSocket;
};

// The settings every search starts from (the process-wide default, changed by tests).
DiscoverySettings DefaultDiscoverySettings();
void SetDefaultDiscoverySettings(const DiscoverySettings &settings);
