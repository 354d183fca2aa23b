/*
 * Opens a loopback TCP socket on a port the kernel picks and holds at most one accepted
 * connection. Accepting again or destroying the listener closes the connection held before.
 */
#include "LoopbackListener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

LoopbackListener::LoopbackListener()
{
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(m_fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
    ::listen(m_fd, 8);
    // The port was left at 0 for bind, so the number really given has to be read back.
    socklen_t len = sizeof a;
    ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&a), &len);
    m_port = ntohs(a.sin_port);
}

LoopbackListener::~LoopbackListener()
{
    closePeer();
    ::close(m_fd);
}

int LoopbackListener::accept()
{
    closePeer();
    m_peer = ::accept(m_fd, nullptr, nullptr);
    return m_peer;
}

void LoopbackListener::closePeer()
{
    if (m_peer >= 0)
        ::close(m_peer);
    // Back to -1, so that a second call does not close a descriptor number that may be in use
    // again elsewhere.
    m_peer = -1;
}
