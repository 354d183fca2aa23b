#include "WindowSocket.h"

#include "platform/kernel/RuntimeFolder.h"
#include "platform/messages/MsgEndpoint.h"
#include "platform/messages/MsgPacket.h"
#include "platform/messages/WindowTable.h"

#include <QAbstractEventDispatcher>
#include <QFile>
#include <QMetaObject>
#include <QSocketNotifier>
#include <QThread>

#include <cerrno>

#include <poll.h>
#include <sys/socket.h>

namespace {

// The socket new top-level windows of this thread share. One that belongs to a runtime folder
// left behind (tests move XDG_RUNTIME_DIR) stays with its windows; new ones get a fresh one.
thread_local CWindowSocket *t_current = nullptr;
// The first open socket of this thread (linked through m_nextOpen), for a wait that must keep
// reading them. A plain pointer: a window destroyed among the statics at exit still finds it.
thread_local CWindowSocket *t_open = nullptr;

// Packets taken per wake-up: one call reads what is waiting, and a flood still lets the
// thread's other events run between batches.
constexpr unsigned kBatch = 16;
constexpr size_t kPacketBytes = 1024;

} // namespace

CWindowSocket *CWindowSocket::Acquire()
{
    if (!QAbstractEventDispatcher::instance())
        return nullptr;
    // Replies to sends that come in here leave from the process endpoint, and the thread's own
    // posts and sends go out through it: it is set up with the first window, never in the middle
    // of a delivery.
    if (CMsgEndpoint::Instance().Path().isEmpty())
        return nullptr;
    const QByteArray folder = QFile::encodeName(RuntimeFolder() + QStringLiteral("endpoints/"));
    if (t_current && !t_current->m_path.startsWith(folder))
        t_current = nullptr;
    if (!t_current) {
        QByteArray path;
        int fd = -1, lock = -1;
        if (!CMsgEndpoint::OpenSocket(path, fd, lock))
            return nullptr;
        t_current = new CWindowSocket(path, fd, lock);
    }
    ++t_current->m_users;
    return t_current;
}

CWindowSocket::CWindowSocket(const QByteArray &path, int socketFd, int lockFd)
    : m_path(path)
    , m_socket(socketFd)
    , m_lockFd(lockFd)
    , m_notifier(new QSocketNotifier(qintptr(socketFd), QSocketNotifier::Read, this))
{
    connect(m_notifier, &QSocketNotifier::activated, this, [this] { OnReadable(); });
    m_nextOpen = t_open;
    t_open = this;
}

CWindowSocket::~CWindowSocket()
{
    Close();
}

void CWindowSocket::Close()
{
    if (m_socket < 0)
        return;
    m_notifier->setEnabled(false);
    CMsgEndpoint::CloseSocket(m_path, m_socket, m_lockFd);
    m_socket = -1;
    m_lockFd = -1;
    m_held.clear();
    m_next = 0;
    for (CWindowSocket **link = &t_open; *link; link = &(*link)->m_nextOpen) {
        if (*link == this) {
            *link = m_nextOpen;
            break;
        }
    }
}

void CWindowSocket::AddThreadSockets(std::vector<pollfd> &fds)
{
    for (const CWindowSocket *socket = t_open; socket; socket = socket->m_nextOpen)
        fds.push_back({socket->m_socket, POLLIN, 0});
}

void CWindowSocket::HoldThreadInput()
{
    for (CWindowSocket *socket = t_open; socket; socket = socket->m_nextOpen) {
        while (socket->Read() == int(kBatch)) {
        }
        // Handed out from the loop, never inside the wait that read them.
        socket->ResumeLater();
    }
}

void CWindowSocket::ResumeLater()
{
    if (m_next == m_held.size() || m_resumeQueued)
        return;
    m_resumeQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_resumeQueued = false;
            OnReadable();
        },
        Qt::QueuedConnection);
}

void CWindowSocket::Release()
{
    if (thread() != QThread::currentThread()) {
        // A window destroyed away from its thread: its thread lets go.
        QMetaObject::invokeMethod(
            this, [this] { Release(); }, Qt::QueuedConnection);
        return;
    }
    if (--m_users > 0)
        return;
    if (t_current == this)
        t_current = nullptr;
    // Nothing reaches a socket without windows; inside a read the object goes once the
    // read is done.
    Close();
    if (m_reading == 0)
        delete this;
}

int CWindowSocket::Read()
{
    if (m_socket < 0)
        return 0;
    char buffers[kBatch][kPacketBytes];
    iovec parts[kBatch];
    mmsghdr headers[kBatch] = {};
    for (unsigned i = 0; i < kBatch; ++i) {
        parts[i] = {buffers[i], kPacketBytes};
        headers[i].msg_hdr.msg_iov = &parts[i];
        headers[i].msg_hdr.msg_iovlen = 1;
    }
    int got;
    do {
        got = ::recvmmsg(m_socket, headers, kBatch, MSG_DONTWAIT, nullptr);
    } while (got < 0 && errno == EINTR);
    for (int i = 0; i < got; ++i) {
        m_held.emplace_back();
        if (!MsgPacket::Decode(buffers[i], headers[i].msg_len, m_held.back()))
            m_held.pop_back();
    }
    return got;
}

void CWindowSocket::OnReadable()
{
    ++m_reading;
    // What was held comes first; the socket is read once it is all handed out.
    if (m_next == m_held.size())
        Read();
    // A window may close the socket (its last window gone) while earlier packets are handled:
    // what is left was for windows that no longer exist. A handler that waits for room at a
    // full receiver may add to the held packets, and a nested loop may take some of them.
    unsigned handed = 0;
    while (handed < kBatch && m_next < m_held.size()) {
        const MsgPacket packet = std::move(m_held[m_next++]);
        if (m_next == m_held.size()) {
            m_held.clear();
            m_next = 0;
        }
        Deliver(packet);
        ++handed;
    }
    ResumeLater();
    if (--m_reading == 0 && m_users == 0)
        delete this;
}

void CWindowSocket::Deliver(const MsgPacket &packet)
{
    CWindowTable &windows = CWindowTable::Instance();
    MSG msg(packet.hwnd, packet.message, packet.wParam, packet.lParam);
    switch (packet.kind) {
    case MsgPacket::Post:
        windows.DeliverFromOutside(packet.hwnd, std::move(msg), nullptr);
        break;
    case MsgPacket::Send: {
        // The reply leaves from the process endpoint (set up with the first window).
        auto call = CMsgEndpoint::Instance().IncomingCall(packet);
        if (!windows.DeliverFromOutside(packet.hwnd, std::move(msg), call))
            call->Fail();
        break;
    }
    default:
        break;
    }
}
