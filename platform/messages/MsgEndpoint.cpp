#include "MsgEndpoint.h"

#include "platform/kernel/RuntimeFolder.h"
#include "platform/messages/Msg.h"
#include "platform/messages/WindowRecord.h"
#include "platform/messages/WindowRegistry.h"
#include "platform/messages/WindowSocket.h"
#include "platform/messages/WindowTable.h"

#include <QFile>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

bool fillAddress(const QByteArray &path, sockaddr_un &address)
{
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (path.isEmpty() || size_t(path.size()) >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    return true;
}

// The longest a packet waits for room at a full receiver. A receiver whose queue is full and
// that takes not one packet from it in that time is stopped or stuck rather than busy, and
// the sender is often a window's thread, where a longer wait is a hang the user sees.
constexpr std::chrono::milliseconds kFullReceiverBound(2000);

// Never blocks: false with errno set when the packet did not go.
bool sendNow(int fd, const QByteArray &bytes, const sockaddr_un *address)
{
    ssize_t sent;
    do {
        sent = ::sendto(fd,
                        bytes.constData(),
                        size_t(bytes.size()),
                        MSG_DONTWAIT | MSG_NOSIGNAL,
                        reinterpret_cast<const sockaddr *>(address),
                        address ? sizeof *address : 0);
    } while (sent < 0 && errno == EINTR);
    return sent == bytes.size();
}

const char *kindName(quint16 kind)
{
    switch (kind) {
    case MsgPacket::Post:
        return "post";
    case MsgPacket::Send:
        return "send";
    default:
        return "reply";
    }
}

} // namespace

CMsgEndpoint &CMsgEndpoint::Instance()
{
    // Never destroyed: a worker left to end alone may post after main returned. The socket
    // closes at exit all the same, for good, and at a quick exit (a program that cannot wait
    // for its static objects' end) too: its socket and lock file are not left behind.
    static auto *endpoint = [] {
        auto *built = new CMsgEndpoint;
        std::atexit([] { Instance().Close(); });
        std::at_quick_exit([] { Instance().Close(); });
        return built;
    }();
    return *endpoint;
}

QByteArray CMsgEndpoint::Path()
{
    // Every post asks: while the runtime folder stays where it was, the answer needs no look
    // at the file system.
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    {
        std::lock_guard<std::mutex> locker(m_lock);
        if (m_socket >= 0 && runtime == m_runtime)
            return m_path;
    }
    const QByteArray folder = QFile::encodeName(RuntimeFolder() + QStringLiteral("endpoints/"));
    std::unique_lock<std::mutex> locker(m_lock);
    if (m_closed)
        return QByteArray();
    if (m_socket >= 0 && !m_path.startsWith(folder)) {
        // The runtime folder moved (tests point XDG_RUNTIME_DIR at a folder of their own):
        // follow it, or the windows registered there would look dead.
        locker.unlock();
        Shutdown();
        locker.lock();
    }
    if (m_socket < 0 && m_failedIn != folder && !StartLocked())
        m_failedIn = folder;
    if (m_socket >= 0)
        m_runtime = runtime;
    return m_path;
}

bool CMsgEndpoint::OpenSocket(QByteArray &path, int &socketFd, int &lockFd)
{
    const QString folder = RuntimeFolder() + QStringLiteral("endpoints/");
    const QByteArray nativeFolder = QFile::encodeName(folder);
    ::mkdir(nativeFolder.constData(), 0700);
    const QByteArray candidate = nativeFolder + QByteArray::number(::getpid()) + '-'
                                 + QByteArray::number(QRandomGenerator::global()->generate64(), 16);
    sockaddr_un address;
    if (!fillAddress(candidate, address) || candidate.size() + 5 > MsgPacket::MaxReplyPath)
        return false;

    const QByteArray lockPath = candidate + ".lock";
    const int lock = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock < 0 || ::flock(lock, LOCK_EX | LOCK_NB) != 0) {
        if (lock >= 0)
            ::close(lock);
        return false;
    }
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        if (fd >= 0)
            ::close(fd);
        ::unlink(candidate.constData());
        ::close(lock);
        ::unlink(lockPath.constData());
        return false;
    }
    const int buffer = 1 << 20;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
    path = candidate;
    socketFd = fd;
    lockFd = lock;
    return true;
}

void CMsgEndpoint::CloseSocket(const QByteArray &path, int socketFd, int lockFd)
{
    ::close(socketFd);
    ::unlink(path.constData());
    ::unlink((path + ".lock").constData());
    ::close(lockFd);
}

bool CMsgEndpoint::StartLocked()
{
    QByteArray path;
    int fd = -1, lock = -1;
    if (!OpenSocket(path, fd, lock))
        return false;
    if (::pipe2(m_wake, O_CLOEXEC) != 0) {
        CloseSocket(path, fd, lock);
        return false;
    }
    m_socket = fd;
    m_lockFd = lock;
    m_path = path;
    m_receiver = std::thread([this] { ReceiveLoop(); });
    return true;
}

void CMsgEndpoint::Close()
{
    {
        std::lock_guard<std::mutex> locker(m_lock);
        m_closed = true;
    }
    Shutdown();
}

void CMsgEndpoint::Shutdown()
{
    std::unique_lock<std::mutex> locker(m_lock);
    if (m_socket < 0)
        return;
    const char stop = 'x';
    if (::write(m_wake[1], &stop, 1) != 1) {
        // Cannot happen with an empty pipe; the join below would then wait for the next packet.
    }
    locker.unlock();
    if (m_receiver.joinable())
        m_receiver.join();
    locker.lock();
    CloseSocket(m_path, m_socket, m_lockFd);
    m_socket = -1;
    m_lockFd = -1;
    ::close(m_wake[0]);
    ::close(m_wake[1]);
    m_wake[0] = m_wake[1] = -1;
    m_path.clear();
    locker.unlock();

    std::map<quint64, std::shared_ptr<CSendCall>> waiting;
    {
        std::lock_guard<std::mutex> waitLocker(m_waitLock);
        waiting.swap(m_waiting);
    }
    for (auto &entry : waiting)
        entry.second->Fail();
}

bool CMsgEndpoint::Transmit(const QByteArray &to,
                            const MsgPacket &packet,
                            std::chrono::milliseconds patience)
{
    sockaddr_un address;
    if (!fillAddress(to, address))
        return false;
    int fd;
    {
        std::lock_guard<std::mutex> locker(m_lock);
        fd = m_socket;
    }
    if (fd < 0)
        return false;
    const QByteArray bytes = packet.Encode();
    if (sendNow(fd, bytes, &address))
        return true;
    if (errno != EAGAIN)
        return false;

    // The receiver's queue is full (or this socket's share of the buffers is taken). A socket
    // connected to the receiver tells by poll when it has room again. Meanwhile this thread
    // keeps reading its own windows' sockets: two windows posting to each other faster than
    // they read would otherwise wait for each other for good.
    const int waiter = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (waiter < 0)
        return false;
    const auto deadline = CSendCall::Clock::now() + patience;
    bool sent = false;
    if (::connect(waiter, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0) {
        std::vector<pollfd> fds;
        for (;;) {
            sent = sendNow(waiter, bytes, nullptr);
            if (sent || errno != EAGAIN)
                break;
            const auto left
                = std::chrono::ceil<std::chrono::milliseconds>(deadline - CSendCall::Clock::now());
            if (left.count() <= 0) {
                qWarning("Messages: no room for a %s to %s within %lld ms; dropped",
                         kindName(packet.kind),
                         to.constData(),
                         static_cast<long long>(patience.count()));
                break;
            }
            fds.assign(1, pollfd{waiter, POLLOUT, 0});
            CWindowSocket::AddThreadSockets(fds);
            if (::poll(fds.data(), fds.size(), int(left.count())) < 0 && errno != EINTR)
                break;
            for (size_t i = 1; i < fds.size(); ++i) {
                if (fds[i].revents) {
                    CWindowSocket::HoldThreadInput();
                    break;
                }
            }
        }
    }
    ::close(waiter);
    return sent;
}

bool CMsgEndpoint::Post(const QByteArray &to, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (Path().isEmpty())
        return false;
    MsgPacket packet;
    packet.kind = MsgPacket::Post;
    packet.hwnd = hwnd;
    packet.message = message;
    packet.wParam = wParam;
    packet.lParam = lParam;
    return Transmit(to, packet, kFullReceiverBound);
}

bool CMsgEndpoint::Send(const QByteArray &to,
                        HWND hwnd,
                        UINT message,
                        WPARAM wParam,
                        LPARAM lParam,
                        DWORD timeoutMs,
                        LRESULT &result)
{
    const QByteArray path = Path();
    if (path.isEmpty())
        return false;
    auto call = std::make_shared<CSendCall>();
    MsgPacket packet;
    packet.kind = MsgPacket::Send;
    packet.hwnd = hwnd;
    packet.message = message;
    packet.wParam = wParam;
    packet.lParam = lParam;
    const auto limit = timeoutMs == INFINITE ? std::chrono::hours(24 * 365)
                                             : std::chrono::milliseconds(timeoutMs);
    packet.deadline = quint64(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                  (CSendCall::Clock::now() + limit).time_since_epoch())
                                  .count());
    packet.replyPath = path;
    {
        std::lock_guard<std::mutex> locker(m_waitLock);
        packet.seq = m_nextSeq++;
        m_waiting[packet.seq] = call;
    }
    // The wait for room at a full receiver counts against the send's own limit.
    const auto start = CSendCall::Clock::now();
    bool handled = false;
    if (Transmit(to, packet, std::min(kFullReceiverBound, limit))) {
        DWORD left = timeoutMs;
        if (timeoutMs != INFINITE) {
            const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(
                CSendCall::Clock::now() - start);
            left = DWORD(std::max<qint64>(qint64(timeoutMs) - spent.count(), 1));
        }
        // The reply is the claim and the completion in one: wait for all of it.
        handled = call->Wait(left, result);
    }
    std::lock_guard<std::mutex> locker(m_waitLock);
    m_waiting.erase(packet.seq);
    return handled;
}

void CMsgEndpoint::ReceiveLoop()
{
    char buffer[1024];
    for (;;) {
        pollfd fds[2] = {{m_socket, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[1].revents)
            return;
        if (!(fds[0].revents & POLLIN))
            continue;
        const ssize_t got = ::recv(m_socket, buffer, sizeof buffer, MSG_DONTWAIT);
        if (got <= 0)
            continue;
        MsgPacket packet;
        if (MsgPacket::Decode(buffer, size_t(got), packet))
            Handle(packet);
    }
}

void CMsgEndpoint::Handle(const MsgPacket &packet)
{
    CWindowTable &windows = CWindowTable::Instance();
    switch (packet.kind) {
    case MsgPacket::Post:
        // Only top-level windows are reachable from outside.
        if (windows.IsTopLevel(packet.hwnd))
            windows.Post(packet.hwnd,
                         MSG(packet.hwnd, packet.message, packet.wParam, packet.lParam));
        break;
    case MsgPacket::Send: {
        auto call = IncomingCall(packet);
        if (!windows.IsTopLevel(packet.hwnd)
            || !windows.PostSend(packet.hwnd,
                                 MSG(packet.hwnd, packet.message, packet.wParam, packet.lParam),
                                 call))
            call->Fail();
        break;
    }
    case MsgPacket::Reply: {
        std::shared_ptr<CSendCall> call;
        {
            std::lock_guard<std::mutex> locker(m_waitLock);
            const auto found = m_waiting.find(packet.seq);
            if (found != m_waiting.end())
                call = found->second;
        }
        if (call && call->Claim()) {
            if (packet.ok)
                call->Complete(packet.result);
            else
                call->Fail();
        }
        break;
    }
    default:
        break;
    }
}

std::shared_ptr<CSendCall> CMsgEndpoint::IncomingCall(const MsgPacket &packet)
{
    const QByteArray replyTo = packet.replyPath;
    const quint64 seq = packet.seq;
    auto onFinished = [this, replyTo, seq](bool handled, LRESULT result) {
        MsgPacket reply;
        reply.kind = MsgPacket::Reply;
        reply.seq = seq;
        reply.ok = handled ? 1 : 0;
        reply.result = result;
        Transmit(replyTo, reply, kFullReceiverBound);
    };
    // Past the sender's limit the message is dropped unhandled: the sender has moved on.
    const CSendCall::Clock::time_point deadline(
        std::chrono::duration_cast<CSendCall::Clock::duration>(
            std::chrono::nanoseconds(qint64(std::min<quint64>(packet.deadline, INT64_MAX)))));
    return std::make_shared<CSendCall>(onFinished, deadline);
}
