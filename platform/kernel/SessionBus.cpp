#include "SessionBus.h"

#include <QByteArrayList>
#include <QDeadlineTimer>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// A key's value of a D-Bus address entry, its %XX escapes undone; empty when absent.
QByteArray ValueOf(const QByteArray &entry, const QByteArray &key)
{
    const int colon = entry.indexOf(':');
    for (const QByteArray &pair : entry.mid(colon + 1).split(',')) {
        if (pair.startsWith(key + '='))
            return QByteArray::fromPercentEncoding(pair.mid(key.size() + 1));
    }
    return {};
}

// Waits for the socket to be ready for `events` until the deadline.
bool WaitFor(int fd, short events, const QDeadlineTimer &deadline)
{
    for (;;) {
        pollfd p{fd, events, 0};
        const int ready = ::poll(&p, 1, int(deadline.remainingTime()));
        if (ready > 0)
            return (p.revents & events) != 0;
        if (ready == 0 || errno != EINTR)
            return false;
    }
}

// Connects to the socket and says what a D-Bus client says first; true when a daemon answers
// with an authentication verdict before the deadline.
bool Greets(const sockaddr_un &address, socklen_t length, const QDeadlineTimer &deadline)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    bool answered = false;
    int rc = ::connect(fd, reinterpret_cast<const sockaddr *>(&address), length);
    if (rc != 0 && errno == EINPROGRESS && WaitFor(fd, POLLOUT, deadline)) {
        int error = 0;
        socklen_t size = sizeof error;
        rc = ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0 ? 0 : -1;
    }
    if (rc == 0) {
        // A NUL byte, then EXTERNAL authentication with our uid in hex of its decimal digits.
        const QByteArray greeting = QByteArray(1, '\0') + "AUTH EXTERNAL "
                                    + QByteArray::number(::getuid()).toHex() + "\r\n";
        if (::send(fd, greeting.constData(), size_t(greeting.size()), MSG_NOSIGNAL)
            == greeting.size()) {
            QByteArray reply;
            while (!reply.contains("\r\n") && reply.size() < 512 && WaitFor(fd, POLLIN, deadline)) {
                char buffer[256];
                const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
                if (got <= 0)
                    break;
                reply.append(buffer, qsizetype(got));
            }
            answered = reply.contains("\r\n")
                       && (reply.startsWith("OK ") || reply.startsWith("REJECTED")
                           || reply.startsWith("ERROR"));
        }
    }
    ::close(fd);
    return answered;
}

} // namespace

QByteArray CSessionBus::Address(const QByteArray &environmentAddress,
                                const QByteArray &runtimeFolder)
{
    if (!environmentAddress.isEmpty())
        return environmentAddress;
    // libdbus's own default: the runtime folder's socket, then a bus launched through X11.
    if (!runtimeFolder.isEmpty())
        return "unix:runtime=yes;autolaunch:";
    return "autolaunch:";
}

bool CSessionBus::Answers(const QByteArray &address, const QByteArray &runtimeFolder, int timeoutMs)
{
    const QDeadlineTimer deadline(std::max(timeoutMs, 0));
    if (!address.startsWith("unix:"))
        return !address.startsWith("autolaunch:") && address.contains(':');
    sockaddr_un un{};
    un.sun_family = AF_UNIX;
    QByteArray path = ValueOf(address, "path");
    const QByteArray abstract = ValueOf(address, "abstract");
    if (path.isEmpty() && abstract.isEmpty() && ValueOf(address, "runtime") == "yes"
        && !runtimeFolder.isEmpty())
        path = runtimeFolder + "/bus";
    if (!path.isEmpty()) {
        if (size_t(path.size()) >= sizeof un.sun_path)
            return false;
        std::memcpy(un.sun_path, path.constData(), size_t(path.size()));
        return Greets(un, socklen_t(offsetof(sockaddr_un, sun_path) + path.size() + 1), deadline);
    }
    if (!abstract.isEmpty()) {
        if (size_t(abstract.size()) + 1 > sizeof un.sun_path)
            return false;
        // An abstract name: a NUL, then the name, without an end.
        std::memcpy(un.sun_path + 1, abstract.constData(), size_t(abstract.size()));
        return Greets(un,
                      socklen_t(offsetof(sockaddr_un, sun_path) + 1 + abstract.size()),
                      deadline);
    }
    return false;
}

QByteArray CSessionBus::Settle(int timeoutMs)
{
    const QDeadlineTimer deadline(std::max(timeoutMs, 0));
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    QByteArrayList entries;
    for (const QByteArray &entry :
         Address(qgetenv("DBUS_SESSION_BUS_ADDRESS"), runtime).split(';')) {
        if (!entry.trimmed().isEmpty())
            entries << entry.trimmed();
    }
    QByteArray chosen = kNowhere;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        // Each address gets its share of what is left, so that a silent first one leaves time
        // for the next.
        const int share = int(deadline.remainingTime() / (entries.size() - i));
        if (Answers(entries[i], runtime, share)) {
            chosen = entries[i];
            // The runtime folder's socket by its path, as libdbus would have found it.
            if (chosen.startsWith("unix:runtime=yes"))
                chosen = "unix:path=" + runtime + "/bus";
            break;
        }
    }
    ::setenv("DBUS_SESSION_BUS_ADDRESS", chosen.constData(), 1);
    return chosen;
}
