/*
 * Provides a loopback TCP peer and UDP sockets on plain POSIX calls, for driving a client from a
 * test. The peer listens on a port the kernel picks; a test passes address() to the client, takes
 * its connection with accept, then exchanges UTF-16 messages that each end in a zero code unit.
 * The accepted socket and the receive buffer are shared state, so a successful accept has to come
 * before send or receive.
 */
#include "ListenInTestSupport.h"

#include "tests/support/GuiTest.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Port 0 lets the kernel choose. A failed bind closes the socket, so -1 leaves nothing to clean
// up.
int bindUdp(int port)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    return fd;
}

int portOf(int fd)
{
    sockaddr_in a{};
    socklen_t n = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &n);
    return ntohs(a.sin_port);
}

} // namespace

FakeVoiceServer::FakeVoiceServer()
{
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The client adds 3003 to the offset of "host:port" - 3001: the port must be above 2.
    do {
        a.sin_port = 0;
        ::bind(m_listen, reinterpret_cast<sockaddr *>(&a), sizeof a);
        m_port = portOf(m_listen);
    } while (m_port <= 2);
    ::listen(m_listen, 4);
}

FakeVoiceServer::~FakeVoiceServer()
{
    hangUp();
    ::close(m_listen);
}

QString FakeVoiceServer::address() const
{
    // With port 40000 this gives 39998: the client's offset is 39998 - 3001 = 36997, and 36997 +
    // 3003 is 40000 again.
    return QStringLiteral("127.0.0.1:%1").arg(m_port - 2);
}

bool FakeVoiceServer::accept(int timeoutMs)
{
    hangUp();
    const bool ready = ProcessEventsUntil(
        [this] {
            pollfd p{m_listen, POLLIN, 0};
            return ::poll(&p, 1, 0) > 0;
        },
        timeoutMs);
    if (!ready)
        return false;
    m_peer = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
    // Bytes left from the previous peer would otherwise be glued to the new one's first message.
    m_buffer.clear();
    return m_peer >= 0;
}

void FakeVoiceServer::send(const QString &text)
{
    QByteArray out(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    out.append(2, '\0');
    ::send(m_peer, out.constData(), size_t(out.size()), MSG_NOSIGNAL);
}

bool FakeVoiceServer::receive(QString *text, int timeoutMs)
{
    auto take = [this, text] {
        // Stepping by whole code units keeps zeros of neighbouring units from looking like the
        // end: in little-endian order U+0041 then U+4E00 is 41 00 00 4E.
        for (qsizetype i = 0; i + 1 < m_buffer.size(); i += 2) {
            if (m_buffer[i] == 0 && m_buffer[i + 1] == 0) {
                *text = QString::fromUtf16(reinterpret_cast<const char16_t *>(m_buffer.constData()),
                                           i / 2);
                m_buffer.remove(0, i + 2);
                return true;
            }
        }
        return false;
    };
    return ProcessEventsUntil(
        [&] {
            pollfd p{m_peer, POLLIN, 0};
            if (::poll(&p, 1, 0) > 0) {
                char buf[4096];
                const ssize_t n = ::recv(m_peer, buf, sizeof buf, 0);
                if (n > 0)
                    m_buffer.append(buf, n);
            }
            // Runs even when no bytes came, because one read may have brought several messages.
            return take();
        },
        timeoutMs);
}

void FakeVoiceServer::hangUp()
{
    if (m_peer >= 0)
        ::close(m_peer);
    m_peer = -1;
}

VoiceSender::VoiceSender()
    : m_fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0))
{}

VoiceSender::~VoiceSender()
{
    ::close(m_fd);
}

bool VoiceSender::send(int port, const QByteArray &bytes)
{
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(uint16_t(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return ::sendto(m_fd,
                    bytes.constData(),
                    size_t(bytes.size()),
                    0,
                    reinterpret_cast<sockaddr *>(&to),
                    sizeof to)
           == bytes.size();
}

int TakeTwoUdpPorts(int fds[2])
{
    for (int attempt = 0; attempt < 50; ++attempt) {
        fds[0] = bindUdp(0);
        if (fds[0] < 0)
            return 0;
        const int first = portOf(fds[0]);
        // The limit keeps first + 1 a valid port. If the neighbour is taken, the first socket is
        // closed and a new pair is tried.
        fds[1] = first < 65000 ? bindUdp(first + 1) : -1;
        if (fds[1] >= 0)
            return first;
        ::close(fds[0]);
    }
    return 0;
}
