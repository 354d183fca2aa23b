/*
 * Resolves host names and connects IPv4 sockets within time limits, returning Windows Sockets
 * numbers. A look-up runs on a detached thread and reports through a shared Lookup, on which the
 * caller waits for a limited time. A connect makes the socket non-blocking, polls in short slices,
 * then puts the saved flags back.
 */
#include "SocketOps.h"
#include "WsaError.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace {

// Only a temporary resolver failure maps to WSATRY_AGAIN; other failures count as host not found.
int getaddrinfoIPv4(const QByteArray &name, in_addr *out)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *list = nullptr;
    const int r = ::getaddrinfo(name.constData(), nullptr, &hints, &list);
    if (r != 0 || !list) {
        if (list)
            ::freeaddrinfo(list);
        return r == EAI_AGAIN ? WSATRY_AGAIN : WSAHOST_NOT_FOUND;
    }
    *out = reinterpret_cast<const sockaddr_in *>(list->ai_addr)->sin_addr;
    ::freeaddrinfo(list);
    return WSA_OK;
}

// Shared by the caller and the helper thread, so that a helper that outlives its caller's
// wait writes into its own copy.
struct Lookup
{
    std::mutex lock;
    std::condition_variable done;
    bool finished = false;
    int result = WSATRY_AGAIN;
    in_addr addr{};
};

} // namespace

int NetResolveIPv4(const QString &host, in_addr *out, int timeoutMs)
{
    return NetResolveIPv4With(host, out, timeoutMs, &getaddrinfoIPv4);
}

int NetResolveIPv4With(const QString &host, in_addr *out, int timeoutMs, const NetResolver &resolver)
{
    // At most the first 256 characters of the name are used.
    const QByteArray name = host.left(256).toLocal8Bit();
    if (name.isEmpty())
        return WSAHOST_NOT_FOUND;
    if (::inet_pton(AF_INET, name.constData(), out) == 1)
        return WSA_OK;
    auto lookup = std::make_shared<Lookup>();
    try {
        // Captures copies, since the thread may still run after the caller has returned. The
        // resolver is called outside the lock: a caller whose time is up must retake that lock to
        // leave its wait.
        std::thread([lookup, name, resolver] {
            in_addr addr{};
            const int r = resolver(name, &addr);
            std::lock_guard<std::mutex> guard(lookup->lock);
            lookup->result = r;
            lookup->addr = addr;
            lookup->finished = true;
            lookup->done.notify_all();
        }).detach();
    } catch (const std::system_error &) {
        return WSATRY_AGAIN;
    }
    std::unique_lock<std::mutex> guard(lookup->lock);
    // The predicate covers a helper that finished before the wait began as well as spurious
    // wake-ups. A negative timeout counts as 0.
    if (!lookup->done.wait_for(guard, std::chrono::milliseconds(qMax(0, timeoutMs)), [&] {
            return lookup->finished;
        }))
        return WSATRY_AGAIN;
    // The lock is still held, so result and address belong together.
    if (lookup->result == WSA_OK)
        *out = lookup->addr;
    return lookup->result;
}

int NetConnect(int fd, const in_addr &addr, int port, int timeoutMs, const std::atomic<bool> *abort)
{
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<uint16_t>(port));
    sa.sin_addr = addr;

    const int flags = ::fcntl(fd, F_GETFL, 0);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0)
        return WsaFromErrno(errno);
    int err = 0;
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&sa), sizeof sa) != 0) {
        err = errno;
        if (err == EINPROGRESS) {
            // Fixed once, so that repeated polls use up the same limit: 250 ms are waited as about
            // 100, 100 and 50.
            const auto deadline = std::chrono::steady_clock::now()
                                  + std::chrono::milliseconds(timeoutMs);
            for (;;) {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                      deadline - std::chrono::steady_clock::now())
                                      .count();
                if (left <= 0) {
                    err = ETIMEDOUT;
                    break;
                }
                if (abort && *abort) {
                    err = EINTR;
                    break;
                }
                pollfd p{fd, POLLOUT, 0};
                const int r = ::poll(&p, 1, static_cast<int>(qMin<qint64>(left, 100)));
                if (r < 0 && errno == EINTR)
                    continue;
                if (r == 0)
                    continue;
                if (r < 0) {
                    err = errno;
                    break;
                }
                // Being writable only means that the attempt has ended. SO_ERROR tells how: 0 for
                // a connection, or an errno such as ECONNREFUSED, which becomes 10061.
                socklen_t len = sizeof err;
                if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0)
                    err = errno;
                break;
            }
        }
    }
    ::fcntl(fd, F_SETFL, flags);
    // Uses the saved err, because restoring the flags may have changed errno.
    return WsaFromErrno(err);
}
