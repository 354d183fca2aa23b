/*
 * Translates Linux errno values to Windows Sockets numbers in one switch, several of them sharing
 * a number where the distinction is dropped.
 */
#include "WsaError.h"

#include <cerrno>

int WsaFromErrno(int err)
{
    switch (err) {
    case 0:
        return WSA_OK;
    case EINTR:
        return WSAEINTR;
    case EACCES:
    case EPERM:
        return WSAEACCES;
    case EFAULT:
        return WSAEFAULT;
    case EINVAL:
        return WSAEINVAL;
    case EMFILE:
    case ENFILE:
        return WSAEMFILE;
    // EWOULDBLOCK is the same value on Linux, so a case of its own would not compile.
    case EAGAIN:
        // A receive that ran into its time limit.
        return WSAETIMEDOUT;
    case EINPROGRESS:
        return WSAEINPROGRESS;
    case EBADF:
    case ENOTSOCK:
        return WSAENOTSOCK;
    case EMSGSIZE:
        return WSAEMSGSIZE;
    case EAFNOSUPPORT:
        return WSAEAFNOSUPPORT;
    case EADDRINUSE:
        return WSAEADDRINUSE;
    case EADDRNOTAVAIL:
        return WSAEADDRNOTAVAIL;
    case ENETDOWN:
        return WSAENETDOWN;
    case ENETUNREACH:
        return WSAENETUNREACH;
    case ECONNABORTED:
        return WSAECONNABORTED;
    // Writing to a connection the peer has closed gives EPIPE, reported like a reset.
    case ECONNRESET:
    case EPIPE:
        return WSAECONNRESET;
    case ENOBUFS:
    case ENOMEM:
        return WSAENOBUFS;
    case EISCONN:
        return WSAEISCONN;
    case ENOTCONN:
        return WSAENOTCONN;
    case ESHUTDOWN:
        return WSAESHUTDOWN;
    case ETIMEDOUT:
        return WSAETIMEDOUT;
    case ECONNREFUSED:
        return WSAECONNREFUSED;
    case EHOSTUNREACH:
        return WSAEHOSTUNREACH;
    default:
        // Keeps the errno readable in the result: EPROTO, 71 on Linux, becomes 10071.
        return 10000 + err;
    }
}
