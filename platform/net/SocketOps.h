#pragma once

#include <QString>

#include <netinet/in.h>

// Thin helpers over POSIX sockets for the socket classes: IPv4 only, errors as Windows Sockets
// numbers (WsaError.h), never SIGPIPE, and a connect that cannot stall a thread for minutes.

// A dotted address first, then name resolution (the first IPv4 address). 0 or an error number.
int NetResolveIPv4(const QString &host, in_addr *out);

// Connects fd to addr:port within timeoutMs (non-blocking connect, then poll); fd is left
// blocking again. 0 or an error number (WSAETIMEDOUT when the limit passed).
int NetConnect(int fd, const in_addr &addr, int port, int timeoutMs);

// The connection limit of every connect: 5000 ms as the connection timers, changeable by tests.
int NetConnectTimeoutMs();
void SetNetConnectTimeoutMs(int ms);
