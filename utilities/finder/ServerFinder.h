#pragma once

#include <QByteArray>

#include <atomic>
#include <cstdint>
#include <functional>

// The LAN announcement listener: binds UDP on all local addresses (5077, where fax servers
// answer the client's search) and prints one line per datagram, "<payload> from a.b.c.d\r\n",
// the payload as its bytes up to the first NUL, at most 255 of them. It only listens.
class CServerFinder
{
public:
    static constexpr uint16_t DefaultPort = 5077;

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

    std::function<void(const QByteArray &)> m_out;
    std::function<void()> m_waitKey;
    uint16_t m_port = DefaultPort;
    std::atomic<bool> m_stop{false};
};

// The text line of one datagram: payload up to its first NUL (at most 255 bytes), " from ",
// the sender's IPv4 address (network order), "\r\n".
QByteArray AnnouncementLine(const char *data, size_t size, uint32_t senderAddressNetOrder);
