#include "FaxSimServer.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QRandomGenerator>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace {

struct Service
{
    int offset;
    const char *name;
};

constexpr Service kServices[] = {
    {0, "ORVANE_LOGIN"},
    {1, "ORVANE_SEND_FAX"},
    {2, "ORVANE_VOICE"},
    {4, "ORVANE_RECV_FAX"},
    {5, "ORVANE_ADMIN"},
    {6, "ORVANE_CMD"},
};

// The value of <tag>...</tag>, tag names compared without case; empty when absent.
QString tagValue(const QString &message, const QString &tag)
{
    const QString open = QLatin1Char('<') + tag + QLatin1Char('>');
    const QString close = QStringLiteral("</") + tag + QLatin1Char('>');
    const qsizetype a = message.indexOf(open, 0, Qt::CaseInsensitive);
    if (a < 0)
        return QString();
    const qsizetype from = a + open.size();
    const qsizetype b = message.indexOf(close, from, Qt::CaseInsensitive);
    return b < 0 ? QString() : message.mid(from, b - from);
}

QByteArray frame(const QString &text)
{
    QByteArray out;
    out.reserve((text.size() + 1) * 2);
    for (QChar c : text) {
        out.append(char(c.unicode() & 0xFF));
        out.append(char(c.unicode() >> 8));
    }
    out.append('\0');
    out.append('\0');
    return out;
}

// One accepted connection: a byte buffer over the socket with the server's framing.
class Wire
{
public:
    explicit Wire(int fd, const std::atomic<bool> &stopping)
        : m_fd(fd)
        , m_stopping(stopping)
    {}

    bool send(const QByteArray &bytes)
    {
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t n
                = ::send(m_fd, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
            if (n <= 0) {
                if (n < 0 && errno == EINTR)
                    continue;
                return false;
            }
            done += n;
        }
        m_lastSend = now();
        return true;
    }

    // Waits up to timeoutMs for more bytes. 1 data, 0 time-out, -1 closed or failed.
    int fill(int timeoutMs)
    {
        pollfd p{m_fd, POLLIN, 0};
        const int r = ::poll(&p, 1, timeoutMs);
        if (r == 0)
            return 0;
        if (r < 0)
            return errno == EINTR ? 0 : -1;
        char buf[8192];
        const ssize_t n = ::recv(m_fd, buf, sizeof buf, 0);
        if (n <= 0)
            return -1;
        m_buffer.append(buf, n);
        return 1;
    }

    // A whole message from the buffer, if one is there.
    bool takeMessage(QString *text)
    {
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

    QByteArray takeRaw(qsizetype count)
    {
        const QByteArray out = m_buffer.left(count);
        m_buffer.remove(0, out.size());
        return out;
    }

    qsizetype buffered() const { return m_buffer.size(); }
    qint64 sinceLastSend() const { return now() - m_lastSend; }

private:
    static qint64 now()
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

    int m_fd;
    const std::atomic<bool> &m_stopping;
    QByteArray m_buffer;
    qint64 m_lastSend = now();
};

} // namespace

FaxSimServer::FaxSimServer(FaxSimConfig config)
    : m_config(std::move(config))
{}

FaxSimServer::~FaxSimServer()
{
    stop();
    if (m_log && m_log != stderr)
        fclose(m_log);
}

bool FaxSimServer::bindAll(int base)
{
    for (const Service &s : kServices) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return false;
        const int one = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(uint16_t(base + s.offset));
        ::inet_pton(AF_INET, m_config.bindAddress.toLatin1().constData(), &addr.sin_addr);
        if (::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0
            || ::listen(fd, 16) != 0) {
            ::close(fd);
            for (const Listener &l : m_listeners)
                ::close(l.fd);
            m_listeners.clear();
            return false;
        }
        m_listeners.push_back({fd, s.offset, QString::fromLatin1(s.name)});
    }
    return true;
}

bool FaxSimServer::start(QString *error)
{
    m_log = stderr;
    if (!m_config.logPath.isEmpty()) {
        m_log = fopen(m_config.logPath.toLocal8Bit().constData(), "a");
        if (!m_log) {
            *error = QStringLiteral("cannot open log %1").arg(m_config.logPath);
            return false;
        }
    }
    bool bound = false;
    if (m_config.basePort != 0) {
        bound = bindAll(m_config.basePort);
        m_basePort = m_config.basePort;
    } else {
        // Six ports at fixed distances cannot come from the kernel's ephemeral choice: try
        // random bases until all six are free.
        for (int attempt = 0; attempt < 50 && !bound; ++attempt) {
            m_basePort = 20000 + int(QRandomGenerator::global()->bounded(30000));
            bound = bindAll(m_basePort);
        }
    }
    if (!bound) {
        *error = QStringLiteral("cannot bind the service ports at %1").arg(m_basePort);
        return false;
    }
    for (const Listener &l : m_listeners)
        m_threads.emplace_back(&FaxSimServer::acceptLoop, this, l);
    return true;
}

void FaxSimServer::stop()
{
    if (m_stopping.exchange(true))
        return;
    for (const Listener &l : m_listeners)
        ::shutdown(l.fd, SHUT_RDWR);
    {
        std::lock_guard<std::mutex> guard(m_lock);
        for (int fd : m_connections)
            ::shutdown(fd, SHUT_RDWR);
    }
    // Connection threads are added by the accept threads; join until none is left.
    for (;;) {
        std::vector<std::thread> threads;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            threads.swap(m_threads);
        }
        if (threads.empty())
            break;
        for (std::thread &t : threads)
            t.join();
    }
    for (const Listener &l : m_listeners)
        ::close(l.fd);
    m_listeners.clear();
}

void FaxSimServer::log(int id, const QString &service, const char *direction, const QString &text)
{
    const QByteArray line
        = QStringLiteral("%1 #%2 %3 %4 %5\n")
              .arg(QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss.zzz")),
                   QString::number(id),
                   service,
                   QString::fromLatin1(direction),
                   text)
              .toUtf8();
    std::lock_guard<std::mutex> guard(m_lock);
    fwrite(line.constData(), 1, size_t(line.size()), m_log);
    fflush(m_log);
}

void FaxSimServer::acceptLoop(Listener listener)
{
    while (!m_stopping) {
        const int fd = ::accept4(listener.fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return;
        }
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_stopping) {
            ::close(fd);
            return;
        }
        m_connections.push_back(fd);
        const int id = m_nextId++;
        m_threads.emplace_back(&FaxSimServer::serve, this, fd, id, listener.service);
    }
}

void FaxSimServer::serve(int fd, int id, const QString &service)
{
    Wire wire(fd, m_stopping);
    log(id, service, "--", QStringLiteral("connected"));
    auto sendText = [&](const QString &text) {
        log(id, service, ">>", text);
        return wire.send(frame(text));
    };
    // Reads the next message that is not a keep-alive; false when the connection ended.
    auto nextMessage = [&](QString *text, bool pingWhileWaiting) {
        for (;;) {
            while (wire.takeMessage(text)) {
                log(id, service, "<<", *text);
                if (*text != QLatin1String("<PING>"))
                    return true;
            }
            if (m_stopping)
                return false;
            if (pingWhileWaiting && m_config.pingMs > 0 && wire.sinceLastSend() >= m_config.pingMs)
                sendText(QStringLiteral("<PING>"));
            if (wire.fill(50) < 0)
                return false;
        }
    };

    bool open = true;
    if (m_config.silent) {
        while (open && !m_stopping)
            open = wire.fill(100) >= 0;
    } else {
        const QString greetName
            = m_config.serviceNameOverride.isEmpty() ? service : m_config.serviceNameOverride;
        QString verify = m_config.verifyString;
        if (verify.isEmpty())
            verify = QString::number(QRandomGenerator::global()->generate64(), 16);
        QString greeting = QStringLiteral("<SERVICE_NAME>%1</SERVICE_NAME><SERVER_ID>%2</SERVER_ID>"
                                          "<VERIFY_STRING>%3</VERIFY_STRING>")
                               .arg(greetName, m_config.serverId, verify);
        if (service == QLatin1String("ORVANE_LOGIN"))
            greeting += QStringLiteral("<SWVER>%1</SWVER>").arg(m_config.softwareVersion);
        open = sendText(greeting);

        // Login: every LOGIN request gets a verdict; other messages before it are ignored.
        bool loggedIn = false;
        QString message;
        while (open && !loggedIn) {
            open = nextMessage(&message, false);
            if (!open || tagValue(message, QStringLiteral("ACTION")) != QLatin1String("LOGIN"))
                continue;
            const QString user = tagValue(message, QStringLiteral("USERNAME"));
            const QString password = tagValue(message, QStringLiteral("PASSWORD"));
            const QString claimed = tagValue(message, QStringLiteral("SERVICE"));
            const FaxSimAccount *account = nullptr;
            for (const FaxSimAccount &a : m_config.accounts) {
                if (a.name.compare(user, Qt::CaseInsensitive) == 0)
                    account = &a;
            }
            bool accepted = false;
            if (account) {
                const QByteArray expected
                    = QCryptographicHash::hash((verify + account->storedPassword).toUtf8(),
                                               QCryptographicHash::Md5)
                          .toHex();
                accepted = password == QLatin1String(expected);
            }
            // The login port's own dialog sends no SERVICE; every other port must name itself.
            const bool serviceOk = service == QLatin1String("ORVANE_LOGIN") ? claimed.isEmpty()
                                                                            : claimed == service;
            if (!serviceOk)
                log(id, service, "!!", QStringLiteral("SERVICE mismatch: %1").arg(claimed));
            if (accepted && serviceOk) {
                open = sendText(QStringLiteral("<ACTION>LOGIN</ACTION><LOGIN_STATE>OK</LOGIN_STATE>"
                                               "<PERMISSION>%1</PERMISSION><EXT_NUM>%2</EXT_NUM>"
                                               "<BIND>%3</BIND>")
                                    .arg(account->permission)
                                    .arg(account->extension, m_config.bind));
                loggedIn = true;
            } else {
                open = sendText(
                    QStringLiteral("<ACTION>LOGIN</ACTION><LOGIN_STATE>DENY</LOGIN_STATE>"));
            }
        }

        // The service's script, then keep-alives until the client leaves.
        const QList<FaxSimStep> steps = m_config.scripts.value(service);
        for (qsizetype i = 0; open && i < steps.size(); ++i) {
            const FaxSimStep &step = steps[i];
            switch (step.kind) {
            case FaxSimStep::Expect:
                open = nextMessage(&message, true);
                if (open && !message.contains(step.text))
                    log(id, service, "!!", QStringLiteral("expected: %1").arg(step.text));
                break;
            case FaxSimStep::Send:
                open = sendText(step.text);
                break;
            case FaxSimStep::SendRaw:
                log(id, service, ">>", QStringLiteral("raw %1 bytes").arg(step.bytes.size()));
                open = wire.send(step.bytes);
                break;
            case FaxSimStep::WaitR:
                do {
                    open = nextMessage(&message, false);
                } while (open && message != QLatin1String("R"));
                break;
            case FaxSimStep::RecvRaw:
                while (open && wire.buffered() < step.count && !m_stopping)
                    open = wire.fill(100) >= 0;
                if (open) {
                    const QByteArray raw = wire.takeRaw(step.count);
                    log(id, service, "<<", QStringLiteral("raw %1 bytes").arg(raw.size()));
                }
                break;
            case FaxSimStep::Sleep:
                std::this_thread::sleep_for(std::chrono::milliseconds(step.count));
                break;
            case FaxSimStep::Close:
                open = false;
                break;
            }
        }
        while (open)
            open = nextMessage(&message, true);
    }
    log(id, service, "--", QStringLiteral("closed"));
    std::lock_guard<std::mutex> guard(m_lock);
    std::erase(m_connections, fd);
    ::close(fd);
}
