/*
 * Listens on a UDP port and passes each announcement to the output callback as one line of escaped
 * text with the sender's IPv4 address. Run binds the port, then polls in steps of 200 ms until
 * m_stop is set. NextWindow and TellDropped hold the announcements to MaxLinesPerSecond per window
 * of at least a second and tell how many were left out. Payloads pass through AnnouncementLine and
 * EscapedPayload, so control bytes from the network do not reach the console raw.
 */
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

constexpr UINT IDS_FLOOD_DROPPED = 101500;

// AnnouncementLine uses one byte less than this, so at most 255 bytes of a datagram are shown.
constexpr size_t kBufferSize = 256;

// The length of the UTF-8 sequence at p that encodes one printable character (no C0 or C1
// control, no format character such as a direction override); 0 when there is none.
size_t printableUtf8(const unsigned char *p, size_t left)
{
    // Needs left to be at least 1. ASCII leads give 0 too, as the caller deals with them before
    // asking.
    const unsigned char lead = p[0];
    size_t length = 0;
    char32_t code = 0;
    // 0xC0 and 0xC1 are left out because they could only start overlong forms of ASCII characters.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
    } else {
        return 0;
    }
    // A character cut off by the end of the payload is no character; its bytes are then escaped
    // one by one.
    if (length > left)
        return 0;
    // Each following byte must look like 10xxxxxx and adds six bits: C3 A9 gives 3, then 3 * 64 +
    // 0x29 = 0xE9.
    for (size_t i = 1; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (p[i] & 0x3F);
    }
    // Indexed by length, the smallest code that needs that many bytes. E0 80 AF decodes to 0x2F,
    // below 0x800, so this second spelling of a slash is refused. Surrogates and codes past the
    // Unicode range are refused as well.
    const char32_t lowest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < lowest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return QChar::isPrint(code) ? length : 0;
}

} // namespace

QByteArray EscapedPayload(const char *data, size_t size)
{
    static const char hex[] = "0123456789ABCDEF";
    const auto *p = reinterpret_cast<const unsigned char *>(data);
    QByteArray out;
    // Only a first guess: an escaped byte takes four characters, so the result may grow beyond it.
    out.reserve(qsizetype(size));
    for (size_t i = 0; i < size;) {
        const unsigned char c = p[i];
        // Doubling the backslash keeps the output unambiguous: a newline byte shows as \x0A, while
        // those four characters sent as text show as \\x0A.
        if (c == '\\') {
            out += "\\\\";
            ++i;
        } else if (c >= 0x20 && c < 0x7F) {
            out += char(c);
            ++i;
        } else if (const size_t n = printableUtf8(p + i, size - i)) {
            out.append(data + i, qsizetype(n));
            i += n;
        } else {
            // Only one byte is consumed here, so a valid character right after a bad byte is still
            // recognised.
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 0x0F];
            ++i;
        }
    }
    return out;
}

QByteArray AnnouncementLine(const char *data, size_t size, uint32_t senderAddressNetOrder)
{
    // The search for the zero is bounded by the received size, so a payload without one is not
    // read past its end. Text after the first zero is dropped.
    const size_t limit = qMin(size, kBufferSize - 1);
    const void *nul = std::memchr(data, 0, limit);
    const size_t length = nul ? size_t(static_cast<const char *>(nul) - data) : limit;
    // In network order the bytes already lie in memory as the dotted form prints them, on any
    // host, so no conversion is needed.
    const auto *a = reinterpret_cast<const unsigned char *>(&senderAddressNetOrder);
    return EscapedPayload(data, length) + QByteArray(" from ") + QByteArray::number(a[0]) + '.'
           + QByteArray::number(a[1]) + '.' + QByteArray::number(a[2]) + '.'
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

void CServerFinder::TellDropped()
{
    if (m_dropped > 0)
        Line(wformat(LoadString(IDS_FLOOD_DROPPED), m_dropped, MaxLinesPerSecond).toLocal8Bit());
    // Cleared after each report, so a dropped line is counted in one message only.
    m_dropped = 0;
}

void CServerFinder::NextWindow()
{
    // The steady clock does not jump when the system time is set, which could otherwise stretch or
    // cut a window.
    const auto now = std::chrono::steady_clock::now();
    if (now - m_windowStart < std::chrono::seconds(1))
        return;
    // Must come before the new window starts, as the count belongs to the one that just ended.
    TellDropped();
    m_windowStart = now;
    m_printed = 0;
}

// Blocks until stopped and then returns 0; returns 1 when the port could not be opened.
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
        // Saved at once, because the calls below may overwrite errno.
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
        // The socket is closed by now, so the port is not held while waiting for the key.
        if (m_waitKey)
            m_waitKey();
        return 1;
    }

    Line(LoadString(IDS_STARTED).toLocal8Bit());
    // Called after the bind, so a datagram sent from the callback onwards is queued for the loop
    // below.
    if (m_onListening)
        m_onListening();
    char buffer[kBufferSize];
    m_windowStart = std::chrono::steady_clock::now();
    while (!m_stop) {
        pollfd p{fd, POLLIN, 0};
        // The timeout bounds how long a stop request can go unnoticed. It also lets NextWindow
        // report dropped lines after a flood has gone quiet.
        const int ready = ::poll(&p, 1, 200);
        NextWindow();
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
        // A longer datagram loses its tail here, and n is then the full buffer size.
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
        // A flood is read and counted, not printed: the console stays readable and the
        // count says what was left out.
        if (m_printed >= MaxLinesPerSecond) {
            ++m_dropped;
            continue;
        }
        ++m_printed;
        m_out(AnnouncementLine(buffer, size_t(n), from.sin_addr.s_addr));
    }
    // Lines dropped in the window still open at the stop would otherwise go unreported.
    TellDropped();
    ::close(fd);
    return 0;
}
