#pragma once

#include <QString>

#include <netinet/in.h>

// Thin helpers over POSIX sockets for the socket classes: IPv4 only, errors as Windows Sockets
// numbers (WsaError.h), never SIGPIPE, and a connect that cannot stall a thread for minutes.

#include <atomic>
#include <functional>

// A dotted address first, then name resolution (the first IPv4 address). 0 or an error number.
// The look-up runs on a helper thread and is given up after timeoutMs (WSATRY_AGAIN): a name
// the server supplies cannot hold a connection thread longer. A look-up given up finishes on
// its own and frees what it used.
constexpr int kNetResolveTimeoutMs = 5000;
int NetResolveIPv4(const QString &host, in_addr *out, int timeoutMs = kNetResolveTimeoutMs);

// The look-up itself (getaddrinfo by default): 0 and the address, or an error number. Tests
// pass a slow one.
using NetResolver = std::function<int(const QByteArray &name, in_addr *out)>;
int NetResolveIPv4With(const QString &host,
                       in_addr *out,
                       int timeoutMs,
                       const NetResolver &resolver);

// Connects fd to addr:port within timeoutMs (non-blocking connect, then poll); fd is left
// blocking again. 0 or an error number (WSAETIMEDOUT when the limit passed). A nonzero abort
// word, looked at every 100 ms, ends the wait early with WSAEINTR.
int NetConnect(
    int fd, const in_addr &addr, int port, int timeoutMs, const std::atomic<bool> *abort = nullptr);
