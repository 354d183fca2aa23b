#pragma once

#include "tests/support/WaitUntil.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

// The far side of LAN discovery on 127.0.0.1, written here from the wire format: a UDP socket on
// a probe port that records every probe and may answer it, and a way to send answers at will.

// A UDP port on 127.0.0.1 that was free a moment ago.
int FreeUdpPort();

class DiscoveryPeer
{
public:
    // Called for every probe; returns the datagrams to send to the prober's reply port.
    using Answer = std::function<QList<QByteArray>(const QByteArray &probe)>;

    DiscoveryPeer(int probePort, int replyPort, Answer answer = nullptr);
    ~DiscoveryPeer();

    bool isBound() const { return m_fd >= 0; }
    QList<QByteArray> probes() const;
    int probeCount() const;
    // Sends one datagram to 127.0.0.1:replyPort.
    void sendReply(const QByteArray &datagram) const;

private:
    void run();

    int m_fd = -1;
    int m_replyPort;
    Answer m_answer;
    mutable std::mutex m_lock;
    QList<QByteArray> m_probes;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};
