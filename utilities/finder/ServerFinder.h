#pragma once

#include <QByteArray>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>

// The LAN announcement listener: binds UDP on all local addresses (5077, where fax servers
// answer the client's search) and prints one line per datagram, "<payload> from a.b.c.d\r\n",
// the payload as its bytes up to the first NUL, at most 255 of them, with control bytes
// escaped. It only listens. Anyone on the LAN can send to it, so at most MaxLinesPerSecond
// lines are printed a second; the rest are counted and the count is printed once the second is
// over.
class CServerFinder
{
public:
    static constexpr uint16_t DefaultPort = 5077;
    static constexpr int MaxLinesPerSecond = 20;

    // out gets the console text; waitKey waits for one key press (after a bind error).
    CServerFinder(std::function<void(const QByteArray &)> out, std::function<void()> waitKey);

    void SetPort(uint16_t port) { m_port = port; }
    // Ends Run within a fraction of a second (the program itself runs until its console closes).
    void Stop() { m_stop = true; }

    // The banner, the bind (its error, then "press any key" and the wait), then the receive
    // loop until Stop. 0 after the loop, 1 after a bind error.
    int Run();

    // Called once the socket is bound (tests wait for it before they send).
    std::function<void()> m_onListening;

private:
    void Line(const QByteArray &text);
    void NextWindow();
    void TellDropped();

    std::function<void(const QByteArray &)> m_out;
    std::function<void()> m_waitKey;
    uint16_t m_port = DefaultPort;
    std::atomic<bool> m_stop{false};
    std::chrono::steady_clock::time_point m_windowStart;
    int m_printed = 0; // lines of the current second
    int m_dropped = 0; // datagrams not printed in it
};

// The payload as a terminal may show it: printable ASCII and printable UTF-8 characters as they
// are, a backslash doubled, every other byte as \xHH (no escape sequence, no carriage return that
// would overwrite the line, no direction override).
QByteArray EscapedPayload(const char *data, size_t size);

// The text line of one datagram: payload up to its first NUL (at most 255 bytes, escaped), " from ",
// the sender's IPv4 address (network order), "\r\n".
QByteArray AnnouncementLine(const char *data, size_t size, uint32_t senderAddressNetOrder);
