/*
 * Turns a connected socket into framed messages and raw byte blocks. fill() appends what arrives
 * to m_buffer, takeMessage() cuts whole messages from its front, and the raw reads use up that
 * buffer first, so text and raw data may arrive together. Waits are cut into short slices so that
 * the shared stop flag is noticed. A session belongs to one thread and does not close its
 * descriptor.
 */
#include "FaxSimSession.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

// config and stopping are kept as references and must outlive the session. Starting m_lastSend at
// the present gives the first keep-alive a full period.
FaxSimSession::FaxSimSession(int fd,
                             const FaxSimConfig &config,
                             const std::atomic<bool> &stopping,
                             QString service,
                             Logger logger)
    : m_fd(fd)
    , m_config(config)
    , m_stopping(stopping)
    , m_service(std::move(service))
    , m_logger(std::move(logger))
    , m_lastSend(now())
{}

qint64 FaxSimSession::now()
{
    // The steady clock keeps deadlines and keep-alive periods unaffected by changes to the system
    // time.
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

QString FaxSimSession::tagValue(const QString &message, const QString &tag)
{
    const QString open = QLatin1Char('<') + tag + QLatin1Char('>');
    const QString close = QStringLiteral("</") + tag + QLatin1Char('>');
    const qsizetype a = message.indexOf(open, 0, Qt::CaseInsensitive);
    if (a < 0)
        return QString();
    // In "<ACTION>LOGIN</ACTION>" the value starts at 8 and the closing tag at 13, which gives 5
    // characters. A missing closing tag yields the same empty result as a missing tag.
    const qsizetype from = a + open.size();
    const qsizetype b = message.indexOf(close, from, Qt::CaseInsensitive);
    return b < 0 ? QString() : message.mid(from, b - from);
}

QByteArray FaxSimSession::frame(const QString &text)
{
    QByteArray out;
    out.reserve((text.size() + 1) * 2);
    // Low byte first on any host: "R" becomes 52 00 00 00 in hex, terminator included.
    for (QChar c : text) {
        out.append(char(c.unicode() & 0xFF));
        out.append(char(c.unicode() >> 8));
    }
    out.append('\0');
    out.append('\0');
    return out;
}

bool FaxSimSession::sendRaw(const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        // send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a vanished
        // client into an error return instead of a SIGPIPE that would end the process.
        const ssize_t n
            = ::send(m_fd, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
        if (n <= 0) {
            if (n < 0 && errno == EINTR)
                continue;
            return false;
        }
        done += n;
    }
    // Raw data counts as well, so any completed send puts off the next keep-alive.
    m_lastSend = now();
    return true;
}

bool FaxSimSession::send(const QString &text)
{
    log(">>", text);
    return sendRaw(frame(text));
}

int FaxSimSession::fill(int timeoutMs)
{
    pollfd p{m_fd, POLLIN, 0};
    const int r = ::poll(&p, 1, timeoutMs);
    if (r == 0)
        return 0;
    // An interrupted wait counts as a time-out, and the callers simply loop.
    if (r < 0)
        return errno == EINTR ? 0 : -1;
    char buf[8192];
    const ssize_t n = ::recv(m_fd, buf, sizeof buf, 0);
    if (n <= 0)
        return -1;
    m_buffer.append(buf, n);
    return 1;
}

bool FaxSimSession::takeMessage(QString *text)
{
    // Steps by whole UTF-16 units. In 52 00 00 00 a bytewise search would already match at byte 1
    // and cut the "R" in half. The buffer must therefore start on a message boundary.
    for (qsizetype i = 0; i + 1 < m_buffer.size(); i += 2) {
        if (m_buffer[i] == 0 && m_buffer[i + 1] == 0) {
            QString out;
            out.reserve(i / 2);
            for (qsizetype k = 0; k < i; k += 2)
                out.append(QChar(char16_t(uchar(m_buffer[k]) | (uchar(m_buffer[k + 1]) << 8))));
            m_buffer.remove(0, i + 2);
            *text = out;
            return true;
        }
    }
    return false;
}

bool FaxSimSession::nextMessage(QString *text, bool pingWhileWaiting)
{
    for (;;) {
        while (takeMessage(text)) {
            log("<<", *text);
            if (*text != QLatin1String("<PING>"))
                return true;
        }
        // Checked after the buffer, so messages that have already arrived are still delivered
        // during a stop.
        if (m_stopping)
            return false;
        // The result is ignored; a lost connection shows up in fill().
        if (pingWhileWaiting && m_config.pingMs > 0 && now() - m_lastSend >= m_config.pingMs)
            send(QStringLiteral("<PING>"));
        if (fill(50) < 0)
            return false;
    }
}

int FaxSimSession::nextMessageWithin(QString *text, int timeoutMs)
{
    const qint64 deadline = now() + timeoutMs;
    for (;;) {
        while (takeMessage(text)) {
            log("<<", *text);
            if (*text != QLatin1String("<PING>"))
                return 1;
        }
        if (m_stopping)
            return -1;
        const qint64 left = deadline - now();
        if (left <= 0)
            return 0;
        // A time-out of 120 ms is waited out as about 50, 50 and 20.
        if (fill(int(qMin<qint64>(left, 50))) < 0)
            return -1;
    }
}

bool FaxSimSession::recvRaw(qsizetype count, QByteArray *bytes, bool logIt)
{
    while (m_buffer.size() < count) {
        if (m_stopping || fill(100) < 0)
            return false;
    }
    *bytes = m_buffer.left(count);
    // Bytes beyond count stay buffered for the next message or block.
    m_buffer.remove(0, count);
    if (logIt)
        log("<<", QStringLiteral("raw %1 bytes").arg(count));
    return true;
}

bool FaxSimSession::recvInto(char *dest, qsizetype count)
{
    const qsizetype buffered = std::min(count, m_buffer.size());
    std::memcpy(dest, m_buffer.constData(), size_t(buffered));
    m_buffer.remove(0, buffered);
    qsizetype have = buffered;
    // A blocking receive bounded in time, so that a stop is still seen between waits.
    if (!m_receiveBounded) {
        // 100 ms, set once per session.
        timeval limit{0, 100 * 1000};
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        m_receiveBounded = true;
    }
    while (have < count) {
        const ssize_t n = ::recv(m_fd, dest + have, size_t(count - have), 0);
        if (n > 0) {
            have += n;
            continue;
        }
        // EAGAIN means that the time limit ran out, so the wait is repeated unless the server is
        // stopping. On failure dest may be partly filled.
        if (n == 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) || m_stopping)
            return false;
    }
    return true;
}

bool FaxSimSession::waitForR()
{
    QString message;
    // Other messages are skipped, and no keep-alive is sent between raw blocks.
    while (nextMessage(&message, false)) {
        if (message == QLatin1String("R"))
            return true;
    }
    return false;
}

void FaxSimSession::shutdown()
{
    log("--", QStringLiteral("shutdown"));
    ::shutdown(m_fd, SHUT_RDWR);
}
