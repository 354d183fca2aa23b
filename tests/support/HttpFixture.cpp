/*
 * Serves one connection at a time on a background thread: read up to the blank line, note the
 * request line, send the current reply, hang up. The test's thread and the server thread share the
 * reply and the noted line under m_lock. The destructor stops the loop and joins the thread.
 */
#include "HttpFixture.h"

#include <poll.h>
#include <sys/socket.h>

// m_thread is declared last in the class, so the listener, the lock and the reply fields are built
// before serve() uses them.
HttpFixture::HttpFixture()
    : m_thread(&HttpFixture::serve, this)
{}

HttpFixture::~HttpFixture()
{
    // The flag goes up before the shutdown wakes a blocked accept(), so serve() finds it set at
    // its next loop test.
    m_stop = true;
    ::shutdown(m_listener.fd(), SHUT_RDWR);
    m_thread.join();
}

QString HttpFixture::hostAndPort() const
{
    return QStringLiteral("127.0.0.1:%1").arg(m_listener.port());
}

void HttpFixture::setReply(int status, const QByteArray &body)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_status = status;
    m_body = body;
}

QString HttpFixture::lastRequestLine()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_request;
}

void HttpFixture::serve()
{
    while (!m_stop) {
        const int c = m_listener.accept();
        if (c < 0)
            return;
        QByteArray request;
        char buf[2048];
        while (!request.contains("\r\n\r\n")) {
            // A client that stays quiet for 2 seconds ends the read, and what has come so far is
            // answered.
            pollfd p{c, POLLIN, 0};
            if (::poll(&p, 1, 2000) <= 0)
                break;
            const ssize_t n = ::recv(c, buf, sizeof buf, 0);
            if (n <= 0)
                break;
            request.append(buf, n);
        }
        QByteArray reply;
        {
            // The lock covers only building the reply; a slow send does not hold up setReply().
            std::lock_guard<std::mutex> guard(m_lock);
            m_request = QString::fromLatin1(request.left(request.indexOf("\r\n")));
            reply = "HTTP/1.0 " + QByteArray::number(m_status) + " X\r\nContent-Length: "
                    + QByteArray::number(m_body.size()) + "\r\nConnection: close\r\n\r\n" + m_body;
        }
        ::send(c, reply.constData(), size_t(reply.size()), MSG_NOSIGNAL);
        ::shutdown(c, SHUT_WR);
        m_listener.closePeer();
    }
}
