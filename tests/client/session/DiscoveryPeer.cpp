/*
 * Plays the answering side of LAN discovery over loopback UDP. The constructor binds the probe
 * port and starts a thread that blocks in recv, stores what arrives under a mutex and sends back
 * whatever the answer callback returns. Readers on other threads take a copy or a count under the
 * same mutex. The destructor must set the stop flag, wake the receive and join the thread before
 * it closes the socket.
 */
#include "DiscoveryPeer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

sockaddr_in loopback(int port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

} // namespace

int FreeUdpPort()
{
    // Binding to port 0 lets the kernel choose; getsockname then reads the choice back. The port
    // is released before returning, so it is not reserved for the caller.
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a = loopback(0);
    ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

DiscoveryPeer::DiscoveryPeer(int probePort, int replyPort, Answer answer)
    : m_replyPort(replyPort)
    , m_answer(std::move(answer))
{
    m_fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a = loopback(probePort);
    // After a failed bind m_fd is -1 and no thread runs; isBound() and the destructor's checks
    // rely on that.
    if (::bind(m_fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
        ::close(m_fd);
        m_fd = -1;
        return;
    }
    m_thread = std::thread(&DiscoveryPeer::run, this);
}

DiscoveryPeer::~DiscoveryPeer()
{
    m_stop = true;
    if (m_fd >= 0)
        ::shutdown(m_fd, SHUT_RDWR);
    if (m_thread.joinable())
        m_thread.join();
    if (m_fd >= 0)
        ::close(m_fd);
}

QList<QByteArray> DiscoveryPeer::probes() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_probes;
}

int DiscoveryPeer::probeCount() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return int(m_probes.size());
}

void DiscoveryPeer::sendReply(const QByteArray &datagram) const
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a = loopback(m_replyPort);
    ::sendto(fd,
             datagram.constData(),
             size_t(datagram.size()),
             0,
             reinterpret_cast<sockaddr *>(&a),
             sizeof a);
    ::close(fd);
}

void DiscoveryPeer::run()
{
    while (!m_stop) {
        char buf[2048];
        const ssize_t n = ::recv(m_fd, buf, sizeof buf, 0);
        if (n <= 0)
            return;
        const QByteArray probe(buf, n);
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_probes.append(probe);
        }
        // The lock is already released here, so an answer callback may itself call probes() or
        // probeCount().
        if (m_answer) {
            for (const QByteArray &d : m_answer(probe))
                sendReply(d);
        }
    }
}
