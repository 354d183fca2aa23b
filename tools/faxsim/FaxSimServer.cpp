/*
 * Runs the listening sockets and threads of the simulated server. start() opens the log, binds the
 * service ports and the optional discovery port, and only then starts one accept thread per port.
 * Each accepted connection goes to serve(), which performs the login and then plays the configured
 * script or, failing that, calls the service's handler. m_lock guards the thread list, the
 * connection list and the log output, so log() must not be called with it held. stop() sets the
 * flag, shuts the sockets down to wake blocked threads, joins them and closes the listeners last.
 */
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

// One listening port. The name does more than label it: it is the key for scripts and handlers, it
// goes into the greeting, and a client must repeat it as SERVICE when it logs in.
struct Service
{
    // Added to the base port. Offset 3 is not used, so base 3001 gives 3001, 3002, 3003, 3005,
    // 3006 and 3007.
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

} // namespace

FaxSimServer::FaxSimServer(FaxSimConfig config)
    : m_config(std::move(config))
{}

FaxSimServer::~FaxSimServer()
{
    // The threads write to the log, so they must be joined before it is closed. stderr is not ours
    // to close.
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
        // When bind or listen fails, this socket and those bound before it are closed, so that
        // start() can try another base with an empty list. A base is taken whole or not at all.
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
    // Set before any thread exists, because log() writes to m_log without checking it.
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
        // A configured base gets a single attempt; only base 0 leads to the search below.
        bound = bindAll(m_config.basePort);
        m_basePort = m_config.basePort;
    } else {
        // Six ports at fixed distances cannot come from the kernel's ephemeral choice: try
        // random bases until all six are free.
        for (int attempt = 0; attempt < 50 && !bound; ++attempt) {
            // bounded(30000) yields 0 to 29999, so bases run from 20000 to 49999 and the highest
            // port tried is 49999 + 6 = 50005, within the 16-bit range.
            m_basePort = 20000 + int(QRandomGenerator::global()->bounded(30000));
            bound = bindAll(m_basePort);
        }
    }
    if (!bound) {
        *error = QStringLiteral("cannot bind the service ports at %1").arg(m_basePort);
        return false;
    }
    // Discovery is optional, and a port of 0 leaves it off. If it fails, the service listeners are
    // closed again; no thread runs yet, so there is nothing to join.
    if (m_config.discoveryPort > 0 && !bindDiscovery()) {
        *error = QStringLiteral("cannot bind the discovery port %1").arg(m_config.discoveryPort);
        for (const Listener &l : m_listeners)
            ::close(l.fd);
        m_listeners.clear();
        return false;
    }
    // Under the lock: an accept thread started here adds its connection's thread to the same
    // list as soon as a client connects.
    std::lock_guard<std::mutex> guard(m_lock);
    // Each thread gets its own copy of the Listener and does not depend on the vector afterwards.
    for (const Listener &l : m_listeners)
        m_threads.emplace_back(&FaxSimServer::acceptLoop, this, l);
    if (m_discoveryFd >= 0)
        m_threads.emplace_back(&FaxSimServer::discoveryLoop, this);
    return true;
}

bool FaxSimServer::bindDiscovery()
{
    m_discoveryFd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (m_discoveryFd < 0)
        return false;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(uint16_t(m_config.discoveryPort));
    ::inet_pton(AF_INET, m_config.bindAddress.toLatin1().constData(), &addr.sin_addr);
    if (::bind(m_discoveryFd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
        ::close(m_discoveryFd);
        // Back to -1, the value by which start() and stop() tell that there is no discovery
        // socket.
        m_discoveryFd = -1;
        return false;
    }
    return true;
}

// The server's side of LAN discovery: a probe names the server wanted, "ANY" or an identifier;
// the answer goes to the reply port of the address the probe came from.
void FaxSimServer::discoveryLoop()
{
    const QByteArray prefix("Orvane/Pelto where are you?(ID:");
    const QString service = QStringLiteral("DISCOVERY");
    while (!m_stopping) {
        char buf[1024];
        sockaddr_in from{};
        socklen_t fromLength = sizeof from;
        const ssize_t n = ::recvfrom(m_discoveryFd,
                                     buf,
                                     sizeof buf,
                                     0,
                                     reinterpret_cast<sockaddr *>(&from),
                                     &fromLength);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return; // stopped (an empty datagram after shutdown) or failed
        const QByteArray probe(buf, n);
        // Discovery lines carry id 0, which no connection gets at first, as m_nextId starts at 1.
        log(0, service, "<<", QString::fromLatin1(probe));
        if (!probe.startsWith(prefix) || !probe.endsWith(')'))
            continue;
        // Cuts out what stands between the prefix and the closing parenthesis. For "Orvane/Pelto
        // where are you?(ID:ANY)" the probe has 35 bytes and the prefix 31, so 35 - 31 - 1 = 3
        // bytes remain: "ANY". The comparison below is case-sensitive.
        const QString wanted
            = QString::fromUtf8(probe.mid(prefix.size(), probe.size() - prefix.size() - 1));
        if (wanted != QLatin1String("ANY") && wanted != m_config.serverId)
            continue;
        const QByteArray reply = QStringLiteral("Orvane Server (NAME: %1  ID: %2)")
                                     .arg(m_config.serverName, m_config.serverId)
                                     .toLatin1();
        // Only the port is replaced; the host address stays that of the probe, whatever port it
        // was sent from.
        from.sin_port = htons(uint16_t(m_config.discoveryReplyPort));
        ::sendto(m_discoveryFd,
                 reply.constData(),
                 size_t(reply.size()),
                 MSG_NOSIGNAL,
                 reinterpret_cast<sockaddr *>(&from),
                 sizeof from);
        log(0, service, ">>", QString::fromLatin1(reply));
    }
}

void FaxSimServer::stop()
{
    // Only the first call does the work, so the destructor may call this again after an explicit
    // stop. The flag is set before m_lock is taken below, which acceptLoop() relies on.
    if (m_stopping.exchange(true))
        return;
    // Shut down rather than closed: this wakes a thread blocked in accept, while the descriptor
    // number stays reserved until that thread has been joined.
    for (const Listener &l : m_listeners)
        ::shutdown(l.fd, SHUT_RDWR);
    if (m_discoveryFd >= 0)
        ::shutdown(m_discoveryFd, SHUT_RDWR);
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Wakes reads and writes in the connection threads. The descriptors stay open here, since
        // serve() closes its own.
        for (int fd : m_connections)
            ::shutdown(fd, SHUT_RDWR);
    }
    // Connection threads are added by the accept threads; join until none is left.
    for (;;) {
        // The list is swapped out under the lock but joined outside it, because the threads being
        // joined still need m_lock to log and to remove their connection. The first round joins
        // the accept threads, which may have added connection threads meanwhile; a later round
        // collects those.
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
    if (m_discoveryFd >= 0)
        ::close(m_discoveryFd);
    m_discoveryFd = -1;
}

void FaxSimServer::log(int id, const QString &service, const char *direction, const QString &text)
{
    // The arguments are filled in together in one pass, so a "%1" inside a client's text is logged
    // as it came. The line is built before the lock is taken, to hold it only for the write.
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
    // Flushed after each line, so that a reader of the log file sees it while the server is still
    // running.
    fflush(m_log);
}

void FaxSimServer::acceptLoop(Listener listener)
{
    while (!m_stopping) {
        const int fd = ::accept4(listener.fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            // An interrupted call or a client that gave up before being accepted does not end the
            // service. Other errors do, including the one that follows the shutdown in stop().
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return;
        }
        std::lock_guard<std::mutex> guard(m_lock);
        // Checked again under the lock. stop() sets the flag before it walks m_connections under
        // the same lock, so a new connection is either seen by that walk or closed here; otherwise
        // its thread could keep stop() waiting in join.
        if (m_stopping) {
            ::close(fd);
            return;
        }
        m_connections.push_back(fd);
        const int id = m_nextId++;
        // Added while this accept thread is itself still unjoined, so the loop in stop() cannot
        // miss it.
        m_threads.emplace_back(&FaxSimServer::serve, this, fd, id, listener.service);
    }
}

void FaxSimServer::serve(int fd, int id, const QString &service)
{
    FaxSimSession session(fd,
                          m_config,
                          m_stopping,
                          service,
                          [this, id, service](const char *direction, const QString &text) {
                              log(id, service, direction, text);
                          });
    session.log("--", QStringLiteral("connected"));
    // A silent server accepts but sends nothing, not even a greeting or a keep-alive. Messages (1)
    // and time-outs (0) are both passed over; only -1, a lost connection or a stop, ends the loop.
    if (m_config.silent) {
        QString ignored;
        while (session.nextMessageWithin(&ignored, 100) >= 0) {
        }
    } else if (login(session)) {
        bool open = true;
        // A script for the service replaces its built-in handler. With neither, the connection
        // just stays open after the login.
        const auto script = m_config.scripts.constFind(service);
        if (script != m_config.scripts.constEnd())
            open = runScript(session, *script);
        else if (FaxSimHandler handler = FindFaxSimHandler(service))
            handler(session);
        // The server does not hang up first: further messages are read and dropped, with
        // keep-alives sent, until the client leaves or the server stops. A script that ended with
        // Close skips this.
        QString message;
        while (open && session.nextMessage(&message)) {
        }
    }
    session.log("--", QStringLiteral("closed"));
    std::lock_guard<std::mutex> guard(m_lock);
    // Removed and closed under one lock. Once closed, the number may be given to a new connection,
    // and stop() must not find the stale entry and shut down the wrong one.
    std::erase(m_connections, fd);
    ::close(fd);
}

QString FaxSimServer::bindText() const
{
    QString text = m_config.bind;
    return text.replace(QLatin1String("{SELF}"),
                        QStringLiteral("%1:%2").arg(m_config.bindAddress).arg(m_basePort));
}

bool FaxSimServer::login(FaxSimSession &session)
{
    const QString &service = session.service();
    // The override changes only the name announced here; the SERVICE check below still uses the
    // real one.
    const QString greetName = m_config.serviceNameOverride.isEmpty() ? service
                                                                     : m_config.serviceNameOverride;
    // The challenge for this connection, fixed or a random 64-bit number in hex. It stays the same
    // for every attempt, so a client that was denied can answer the same greeting again.
    QString verify = m_config.verifyString;
    if (verify.isEmpty())
        verify = QString::number(QRandomGenerator::global()->generate64(), 16);
    QString greeting = QStringLiteral("<SERVICE_NAME>%1</SERVICE_NAME><SERVER_ID>%2</SERVER_ID>"
                                      "<VERIFY_STRING>%3</VERIFY_STRING>")
                           .arg(greetName, m_config.serverId, verify);
    if (service == QLatin1String("ORVANE_LOGIN"))
        greeting += QStringLiteral("<SWVER>%1</SWVER>").arg(m_config.softwareVersion);
    // The stray message and the greeting go out in one piece, so that the client finds both
    // queued behind one notification.
    if (!m_config.beforeGreeting.isEmpty()) {
        QByteArray both;
        for (const QString &m : {m_config.beforeGreeting, greeting}) {
            both.append(reinterpret_cast<const char *>(m.utf16()), m.size() * 2);
            // Each message keeps its own two-byte terminator, by which the client separates the
            // two.
            both.append(2, '\0');
        }
        // sendRaw() does not log, so both messages are logged here one by one.
        session.log(">>", m_config.beforeGreeting);
        session.log(">>", greeting);
        if (!session.sendRaw(both))
            return false;
    } else if (!session.send(greeting)) {
        return false;
    }
    // Leaves the client waiting for an answer: its messages are read and dropped without
    // keep-alives until the connection ends.
    if (m_config.noVerdict) {
        QString ignored;
        while (session.nextMessage(&ignored, false)) {
        }
        return false;
    }

    // Every LOGIN request gets a verdict; other messages before it are ignored.
    QString message;
    while (session.nextMessage(&message, false)) {
        if (FaxSimSession::tagValue(message, QStringLiteral("ACTION")) != QLatin1String("LOGIN"))
            continue;
        const QString user = FaxSimSession::tagValue(message, QStringLiteral("USERNAME"));
        const QString password = FaxSimSession::tagValue(message, QStringLiteral("PASSWORD"));
        const QString claimed = FaxSimSession::tagValue(message, QStringLiteral("SERVICE"));
        const FaxSimAccount *account = nullptr;
        // Names match without regard to case. The search does not stop at a match, so among
        // duplicates the last account counts.
        for (const FaxSimAccount &a : m_config.accounts) {
            if (a.name.compare(user, Qt::CaseInsensitive) == 0)
                account = &a;
        }
        bool accepted = false;
        if (account) {
            // The client proves the password by sending the MD5 of the challenge followed by the
            // stored password, as lower-case hex. The comparison is case-sensitive, so upper-case
            // digits are denied.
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
            session.log("!!", QStringLiteral("SERVICE mismatch: %1").arg(claimed));
        if (accepted && serviceOk) {
            // Stored before the reply goes out, for the handler that runs on this session next.
            session.setAccount(*account);
            session.setLoginMessage(message);
            return session.send(QStringLiteral("<ACTION>LOGIN</ACTION><LOGIN_STATE>OK</LOGIN_STATE>"
                                               "<PERMISSION>%1</PERMISSION><EXT_NUM>%2</EXT_NUM>"
                                               "<BIND>%3</BIND>")
                                    .arg(account->permission)
                                    .arg(account->extension, bindText()));
        }
        // A denial keeps the connection open, and the loop waits for another LOGIN.
        if (!session.send(QStringLiteral("<ACTION>LOGIN</ACTION><LOGIN_STATE>DENY</LOGIN_STATE>")))
            return false;
    }
    return false;
}

bool FaxSimServer::runScript(FaxSimSession &session, const QList<FaxSimStep> &steps)
{
    QString message;
    QByteArray raw;
    for (const FaxSimStep &step : steps) {
        bool open = true;
        switch (step.kind) {
        case FaxSimStep::Expect:
            open = session.nextMessage(&message);
            // A mismatch is only logged and the script goes on; just a lost connection or a stop
            // ends it at this step.
            if (open && !message.contains(step.text))
                session.log("!!", QStringLiteral("expected: %1").arg(step.text));
            break;
        case FaxSimStep::Send:
            open = session.send(step.text);
            break;
        case FaxSimStep::SendRaw:
            session.log(">>", QStringLiteral("raw %1 bytes").arg(step.bytes.size()));
            open = session.sendRaw(step.bytes);
            break;
        case FaxSimStep::WaitR:
            open = session.waitForR();
            break;
        case FaxSimStep::RecvRaw:
            // Here count is a number of bytes; for Sleep it is milliseconds.
            open = session.recvRaw(step.count, &raw);
            // Small blocks are logged whole, so that a test can tell which bytes came.
            if (open && raw.size() <= 64)
                session.log("<<", QStringLiteral("hex %1").arg(QLatin1String(raw.toHex())));
            break;
        case FaxSimStep::Sleep:
            // Not interrupted by a stop: stop() joins this thread and so waits for the rest of the
            // pause.
            std::this_thread::sleep_for(std::chrono::milliseconds(step.count));
            break;
        case FaxSimStep::Close:
            // Ends the script through the same path as a lost connection; serve() then closes the
            // socket.
            open = false;
            break;
        }
        if (!open)
            return false;
    }
    return true;
}
