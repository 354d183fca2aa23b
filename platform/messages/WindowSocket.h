#pragma once

// Internal to the message layer: the door from other processes to the top-level windows of one
// thread that runs a Qt event loop. The thread reads the socket itself (a socket notifier in
// its loop), so a post or a send from another process reaches the window without passing
// through another thread. Its path and lock file are made as the process endpoint's are, so
// the registry tells a living socket from a dead one the same way.
//
// Shared by the top-level windows of its thread: the first one sets it up, the last one closes
// it. Only its own thread uses it.
//
// A thread that waits for room at a full receiver (see CMsgEndpoint) keeps taking in what
// comes to its own sockets, or two windows posting to each other would each wait for the
// other: the packets are held in memory and handed out later from the thread's loop, in the
// order they came, before anything read after them.

#include "platform/messages/MsgPacket.h"

#include <QByteArray>
#include <QObject>

#include <vector>

class QSocketNotifier;
struct pollfd;

class CWindowSocket : public QObject
{
public:
    // The calling thread's socket for one more top-level window; null when the thread runs no
    // Qt event loop or the socket cannot be set up (the window then uses the process endpoint).
    static CWindowSocket *Acquire();
    // One window fewer; the socket is closed and freed with its last window.
    void Release();

    const QByteArray &Path() const { return m_path; }

    // For a wait on the calling thread: its open sockets, to be watched for input (POLLIN).
    static void AddThreadSockets(std::vector<pollfd> &fds);
    // Reads what waits in every socket of the calling thread into memory.
    static void HoldThreadInput();

private:
    CWindowSocket(const QByteArray &path, int socketFd, int lockFd);
    ~CWindowSocket() override;
    void OnReadable();
    // Reads one batch into m_held; the number of packets read.
    int Read();
    // Queues a call of OnReadable for the held packets, when there are any.
    void ResumeLater();
    void Deliver(const MsgPacket &packet);
    void Close();

    QByteArray m_path;
    int m_socket;
    int m_lockFd;
    int m_users = 0;
    int m_reading = 0; // depth of OnReadable (a window may run a nested loop)
    // Read and not yet handed out, from m_next on.
    std::vector<MsgPacket> m_held;
    size_t m_next = 0;
    bool m_resumeQueued = false;         // a call of OnReadable waits in the thread's loop
    CWindowSocket *m_nextOpen = nullptr; // the thread's next open socket
    QSocketNotifier *m_notifier;
};
