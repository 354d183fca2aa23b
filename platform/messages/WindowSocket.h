#pragma once

// Internal to the message layer: the door from other processes to the top-level windows of one
// thread that runs a Qt event loop. The thread reads the socket itself (a socket notifier in
// its loop), so a post or a send from another process reaches the window without passing
// through another thread. Its path and lock file are made as the process endpoint's are, so
// the registry tells a living socket from a dead one the same way.
//
// Shared by the top-level windows of its thread: the first one sets it up, the last one closes
// it. Only its own thread uses it.

#include <QByteArray>
#include <QObject>

class QSocketNotifier;
struct MsgPacket;

class CWindowSocket : public QObject
{
public:
    // The calling thread's socket for one more top-level window; null when the thread runs no
    // Qt event loop or the socket cannot be set up (the window then uses the process endpoint).
    static CWindowSocket *Acquire();
    // One window fewer; the socket is closed and freed with its last window.
    void Release();

    const QByteArray &Path() const { return m_path; }

private:
    CWindowSocket(const QByteArray &path, int socketFd, int lockFd);
    ~CWindowSocket() override;
    void OnReadable();
    void Deliver(const MsgPacket &packet);
    void Close();

    QByteArray m_path;
    int m_socket;
    int m_lockFd;
    int m_users = 0;
    int m_reading = 0; // depth of OnReadable (a window may run a nested loop)
    QSocketNotifier *m_notifier;
};
