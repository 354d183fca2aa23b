#include "ServerFinder.h"

#include "platform/text/WFormat.h"
#include "platform/ui/StringTable.h"

#include <QString>

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr UINT IDS_BANNER = 2;
constexpr UINT IDS_FIREWALL = 3;
constexpr UINT IDS_PORT_IN_USE = 4;
constexpr UINT IDS_OPEN_FAILED = 5;
constexpr UINT IDS_CAPTURE_FAILED = 6;
constexpr UINT IDS_PRESS_KEY = 7;
constexpr UINT IDS_STARTED = 8;

constexpr size_t kBufferSize = 256;

} // namespace

QByteArray AnnouncementLine(const char *data, size_t size, uint32_t senderAddressNetOrder)
{
    const size_t limit = qMin(size, kBufferSize - 1);
    const void *nul = std::memchr(data, 0, limit);
    const size_t length = nul ? size_t(static_cast<const char *>(nul) - data) : limit;
    const auto *a = reinterpret_cast<const unsigned char *>(&senderAddressNetOrder);
    return QByteArray(data, qsizetype(length)) + QByteArray(" from ") + QByteArray::number(a[0])
           + '.' + QByteArray::number(a[1]) + '.' + QByteArray::number(a[2]) + '.'
           + QByteArray::number(a[3]) + "\r\n";
}

CServerFinder::CServerFinder(std::function<void(const QByteArray &)> out,
                             std::function<void()> waitKey)
    : m_out(std::move(out))
    , m_waitKey(std::move(waitKey))
{}

void CServerFinder::Line(const QByteArray &text)
{
    m_out(text + "\r\n");
}

int CServerFinder::Run()
{
    Line(LoadString(IDS_BANNER).toLocal8Bit());
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    if (fd >= 0)
        ::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    Line(LoadString(IDS_FIREWALL).toLocal8Bit());

    // No SO_REUSEADDR: a second copy must find the port taken.
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    local.sin_port = htons(m_port);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&local), sizeof local) != 0) {
        const int error = errno;
        if (error == EADDRINUSE)
            Line(LoadString(IDS_PORT_IN_USE).toLocal8Bit());
        else if (error == EADDRNOTAVAIL)
            Line(LoadString(IDS_OPEN_FAILED).toLocal8Bit());
        else
            Line(wformat(LoadString(IDS_CAPTURE_FAILED), error).toLocal8Bit());
        Line(LoadString(IDS_PRESS_KEY).toLocal8Bit());
        if (fd >= 0)
            ::close(fd);
        if (m_waitKey)
            m_waitKey();
        return 1;
    }

    Line(LoadString(IDS_STARTED).toLocal8Bit());
    if (m_onListening)
        m_onListening();
    char buffer[kBufferSize];
    while (!m_stop) {
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, 200);
        if (ready == 0)
            continue;
        if (ready < 0) {
            if (errno != EINTR)
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
            continue;
        }
        std::memset(buffer, 0, sizeof buffer);
        sockaddr_in from{};
        socklen_t fromLength = sizeof from;
        const ssize_t n = ::recvfrom(fd,
                                     buffer,
                                     sizeof buffer,
                                     0,
                                     reinterpret_cast<sockaddr *>(&from),
                                     &fromLength);
        if (n < 0) {
            // A failed receive prints nothing; a lasting error (network down) is retried at a
            // calm pace instead of spinning.
            if (errno != EINTR && errno != EAGAIN)
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
            continue;
        }
        m_out(AnnouncementLine(buffer, size_t(n), from.sin_addr.s_addr));
    }
    ::close(fd);
    return 0;
}
