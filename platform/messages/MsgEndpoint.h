#pragma once

#include "platform/messages/MsgPacket.h"
#include "platform/messages/SendCall.h"

#include <QByteArray>

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

// This process's door to the other processes of the session: one Unix datagram socket
// "<RuntimeFolder>/endpoints/<pid>-<random>" and, beside it, "<socket>.lock", on which the
// process holds an exclusive flock for its whole life (the registry's sign of life).
// A receive thread takes the packets: posts and sends go to the windows of this process on
// their own threads; replies release the local sender that waits for them. A top-level window
// on a thread that runs a Qt event loop has a socket of its own instead, which that thread
// reads (CWindowSocket); this one then carries the process's sends and their replies.
// No packet leaves blocking: a full receiver is waited for, with a bound (the sending thread
// reading its own window sockets meanwhile), and past it the packet is dropped and logged.
// Started on first use; stopped at exit.
class CMsgEndpoint
{
public:
    static CMsgEndpoint &Instance();

    // The socket path; empty when the endpoint cannot be set up.
    QByteArray Path();

    bool Post(const QByteArray &to, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    // False when the packet could not be delivered, the target failed, or no reply came
    // within timeoutMs (a late reply is ignored).
    bool Send(const QByteArray &to,
              HWND hwnd,
              UINT message,
              WPARAM wParam,
              LPARAM lParam,
              DWORD timeoutMs,
              LRESULT &result);

    // A send that came in a packet, as its target takes it: the outcome goes back to the
    // sender's socket as the reply, from this endpoint's socket (which must be set up).
    std::shared_ptr<CSendCall> IncomingCall(const MsgPacket &packet);

    // A new bound socket "<RuntimeFolder>/endpoints/<pid>-<random>" with its lock file, the
    // lock held; false when either cannot be made.
    static bool OpenSocket(QByteArray &path, int &socketFd, int &lockFd);
    static void CloseSocket(const QByteArray &path, int socketFd, int lockFd);

    void Shutdown();

private:
    CMsgEndpoint() = default;
    // The end at exit: shut down, and never set up again.
    void Close();
    bool StartLocked();
    // Waits up to patience for room at a full receiver, reading the calling thread's window
    // sockets meanwhile (see CWindowSocket); false, logged, when none came.
    bool Transmit(const QByteArray &to, const MsgPacket &packet, std::chrono::milliseconds patience);
    void ReceiveLoop();
    void Handle(const MsgPacket &packet);

    std::mutex m_lock;
    QByteArray m_path;
    int m_socket = -1;
    int m_lockFd = -1;
    int m_wake[2] = {-1, -1};
    std::thread m_receiver;
    QByteArray m_failedIn; // the folder where the endpoint could not be set up
    QByteArray m_runtime;  // XDG_RUNTIME_DIR when the endpoint was set up
    bool m_closed = false;

    std::mutex m_waitLock;
    std::map<quint64, std::shared_ptr<CSendCall>> m_waiting;
    quint64 m_nextSeq = 1;
};
