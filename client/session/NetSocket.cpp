#include "NetSocket.h"

#include "common/LogFile.h"
#include "platform/net/SocketOps.h"
#include "platform/net/WsaError.h"
#include "platform/text/Utf16Field.h"

#include <QtEndian>

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

namespace {

uint32_t steadyTick()
{
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

// A new IPv4 socket; TCP without lingering, so that a close returns at once and the kernel
// finishes the connection. -1 with errno on failure.
int openSocket(int type)
{
    const int fd = ::socket(AF_INET,
                            (type == CNetSocket::TYPE_TCP ? SOCK_STREAM : SOCK_DGRAM) | SOCK_CLOEXEC,
                            0);
    if (fd < 0 || type != CNetSocket::TYPE_TCP)
        return fd;
    const linger off{0, 0};
    if (::setsockopt(fd, SOL_SOCKET, SO_LINGER, &off, sizeof off) != 0) {
        const int err = errno;
        ::close(fd);
        errno = err;
        return -1;
    }
    return fd;
}

} // namespace

uint32_t CNetSocket::Tick() const
{
    uint32_t (*source)() = m_tick.load();
    return source ? source() : steadyTick();
}

void CNetSocket::SetTickSource(uint32_t (*source)())
{
    m_tick = source;
}

CNetSocket::CNetSocket() = default;

CNetSocket::~CNetSocket()
{
    CloseSilently();
    ReapReceiveThread();
}

BOOL CNetSocket::FilterPing(QByteArray &chunk)
{
    (void) chunk;
    return FALSE;
}

BOOL CNetSocket::OnAccept(int fd)
{
    (void) fd;
    return FALSE;
}

void CNetSocket::ClearQueue()
{
    std::lock_guard<std::mutex> guard(m_queueLock);
    m_queue.clear();
    m_nQueuedBytes = 0;
    m_bFramingBroken = false;
    ResetScan();
    // A notice still pending from the last connection would otherwise hold back every notice
    // of the next one.
    m_bNotifyPending = 0;
}

void CNetSocket::ReapReceiveThread()
{
    // A receive thread that ended the connection itself is finished or about to be.
    if (m_receiveThread.get_id() == std::this_thread::get_id())
        return;
    if (m_receiveThread.joinable())
        m_receiveThread.join();
    if (m_fdShutDown >= 0) {
        ::close(m_fdShutDown);
        m_fdShutDown = -1;
    }
}

BOOL CNetSocket::Create(int type, int chunkSize)
{
    ReapReceiveThread();
    if (m_fd >= 0) {
        m_nLastError = WSAEACCES;
        return FALSE;
    }
    if (type != TYPE_TCP && type != TYPE_UDP) {
        m_nLastError = WSAEINVAL;
        return FALSE;
    }
    const int fd = openSocket(type);
    if (fd < 0) {
        m_nLastError = WsaFromErrno(errno);
        return FALSE;
    }
    m_nChunkSize = chunkSize > 0 ? chunkSize : 2048;
    m_bPeerKnown = false;
    ClearQueue();
    m_nType = type;
    m_fd = fd;
    m_bSilent = false;
    m_bAborted = false;
    ++m_nGeneration;
    m_nState = STATE_CREATED;
    return TRUE;
}

BOOL CNetSocket::Connect(const QString &host, int port)
{
    if (host.isEmpty() || port == 0)
        return FALSE;
    if (m_fd < 0) {
        m_nLastError = WSAENOTSOCK;
        return FALSE;
    }
    if ((m_nType == TYPE_TCP && m_nState > STATE_CREATED) || m_nState > STATE_CONNECTED) {
        m_nLastError = WSAEISCONN;
        return FALSE;
    }
    if (port < 0 || port > 65535) {
        m_nLastError = WSAEINVAL;
        return FALSE;
    }
    in_addr addr{};
    int err = m_bAborted ? int(WSAEINTR) : NetResolveIPv4(host, &addr);
    if (err != 0) {
        m_nLastError = err;
        return FALSE;
    }
    {
        std::lock_guard<std::mutex> guard(m_addrLock);
        m_remoteAddr = sockaddr_in{};
        m_remoteAddr.sin_family = AF_INET;
        m_remoteAddr.sin_port = htons(static_cast<uint16_t>(port));
        m_remoteAddr.sin_addr = addr;
    }
    if (m_nType == TYPE_UDP) {
        // Nothing goes on the wire; the receive thread starts with the first send.
        m_bPeerKnown = true;
        m_nState = STATE_CONNECTED;
        return TRUE;
    }
    err = NetConnect(m_fd, addr, port, m_nConnectTimeoutMs, &m_bAborted);
    if (err != 0) {
        m_nLastError = err;
        // A socket whose connect failed is of no further use here; a fresh one takes its
        // place under the same descriptor, so that the caller may simply connect again.
        const int fresh = openSocket(TYPE_TCP);
        if (fresh >= 0) {
            ::dup3(fresh, m_fd, O_CLOEXEC);
            ::close(fresh);
        }
        return FALSE;
    }
    m_bPeerKnown = true;
    m_nState = STATE_CONNECTED;
    StartReceiveThread();
    return TRUE;
}

BOOL CNetSocket::Listen(int port, int backlog)
{
    if (m_fd < 0) {
        m_nLastError = WSAENOTSOCK;
        return FALSE;
    }
    if (m_nState > STATE_CREATED) {
        m_nLastError = WSAEISCONN;
        return FALSE;
    }
    if (port < 0 || port > 65535) {
        m_nLastError = WSAEINVAL;
        return FALSE;
    }
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<uint16_t>(port));
    sa.sin_addr.s_addr = htonl(INADDR_ANY);
    if (::bind(m_fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa) != 0
        || (m_nType == TYPE_TCP && ::listen(m_fd, backlog) != 0)) {
        m_nLastError = WsaFromErrno(errno);
        return FALSE;
    }
    socklen_t len = sizeof sa;
    ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&sa), &len);
    {
        std::lock_guard<std::mutex> guard(m_addrLock);
        m_localAddr = sa;
    }
    m_bPeerKnown = false;
    m_nState = STATE_LISTENING;
    StartReceiveThread();
    return TRUE;
}

sockaddr_in CNetSocket::GetLocalAddress()
{
    std::lock_guard<std::mutex> guard(m_addrLock);
    return m_localAddr;
}

void CNetSocket::StartReceiveThread()
{
    ReapReceiveThread();
    m_bReceiveLoop = 2;
    const int fd = m_fd;
    const unsigned generation = m_nGeneration;
    if (m_nType == TYPE_TCP && m_nState == STATE_LISTENING)
        m_receiveThread = std::thread(&CNetSocket::AcceptLoop, this, fd, generation);
    else
        m_receiveThread = std::thread(&CNetSocket::ReceiveLoop, this, fd, generation);
}

void CNetSocket::Close()
{
    CloseImpl(true);
}

void CNetSocket::CloseSilently()
{
    m_bSilent = true;
    CloseImpl(false);
    ReapReceiveThread();
}

void CNetSocket::CloseImpl(bool report)
{
    {
        std::lock_guard<std::mutex> guard(m_closeLock);
        if (m_fd < 0) {
            // Nothing open; a receive thread that ended the connection itself is joined.
            ReapReceiveThread();
            return;
        }
        m_nState = STATE_CLOSING;
        // shutdown, not close, wakes a receive blocked in another thread; the descriptor is
        // closed only once that thread is gone, so that it cannot be reused under it.
        ::shutdown(m_fd, SHUT_RDWR);
        ++m_nGeneration;
        ReapReceiveThread();
        ::close(m_fd.exchange(-1));
        m_nState = STATE_NONE;
        m_nLastError = 0;
        m_bPeerKnown = false;
    }
    if (report && !m_bSilent)
        OnClose(0);
}

void CNetSocket::Abort()
{
    m_bAborted = true;
    std::lock_guard<std::mutex> guard(m_closeLock);
    if (m_fd >= 0)
        ::shutdown(m_fd, SHUT_RDWR);
}

bool CNetSocket::CloseFromReceiveThread()
{
    std::unique_lock<std::mutex> guard(m_closeLock, std::defer_lock);
    while (!guard.try_lock()) {
        // A framing error holds the lock only for its shutdown; the loss is still ours to
        // report. Otherwise the owner is closing and reports itself.
        if (!m_bBreakingFraming)
            return false;
        std::this_thread::yield();
    }
    if (m_fd < 0)
        return false;
    m_nState = STATE_CLOSING;
    ::shutdown(m_fd, SHUT_RDWR);
    ++m_nGeneration;
    m_fdShutDown = m_fd.exchange(-1);
    m_nState = STATE_NONE;
    m_nLastError = 0;
    m_bPeerKnown = false;
    return true;
}

int CNetSocket::Send(const void *data, int length)
{
    const int state = m_nState;
    if (state < STATE_CONNECTED || (state == STATE_LISTENING && m_nType == TYPE_TCP)) {
        m_nLastError = WSAENOTCONN;
        return -1;
    }
    if (!data || length <= 0) {
        m_nLastError = WSAEFAULT;
        return -1;
    }
    const char *p = static_cast<const char *>(data);
    int sent = 0;
    if (m_nType == TYPE_UDP) {
        if (!m_bPeerKnown)
            return 0;
        sockaddr_in to;
        {
            std::lock_guard<std::mutex> guard(m_addrLock);
            to = state == STATE_LISTENING ? m_localAddr : m_remoteAddr;
        }
        while (sent < length) {
            const ssize_t n = ::sendto(m_fd,
                                       p + sent,
                                       size_t(length - sent),
                                       MSG_NOSIGNAL,
                                       reinterpret_cast<sockaddr *>(&to),
                                       sizeof to);
            m_dwLastSend = Tick();
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                m_nLastError = WsaFromErrno(errno);
                return -1;
            }
            sent += int(n);
        }
        if (m_bReceiveLoop == 0) {
            std::lock_guard<std::mutex> guard(m_closeLock);
            if (m_fd >= 0 && m_bReceiveLoop == 0)
                StartReceiveThread();
        }
        return sent;
    }
    // Non-blocking sends paced by poll: a peer that stops reading cannot hold the thread past
    // the limit, and Abort (shutdown) wakes the wait at once.
    const auto deadline = std::chrono::steady_clock::now()
                          + std::chrono::milliseconds(m_nSendTimeoutMs.load());
    const int fd = m_fd;
    while (sent < length) {
        const ssize_t n = ::send(fd, p + sent, size_t(length - sent), MSG_NOSIGNAL | MSG_DONTWAIT);
        m_dwLastSend = Tick();
        if (n >= 0) {
            sent += int(n);
            continue;
        }
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            m_nLastError = WsaFromErrno(errno);
            return -1;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0) {
            m_nLastError = WSAETIMEDOUT;
            return -1;
        }
        pollfd waitFor{fd, POLLOUT, 0};
        if (::poll(&waitFor, 1, int(left)) < 0 && errno != EINTR) {
            m_nLastError = WsaFromErrno(errno);
            return -1;
        }
    }
    return sent;
}

int CNetSocket::SendString(const QString &text)
{
    const QByteArray bytes = ToUtf16LE(text);
    return Send(bytes.constData(), int(bytes.size()));
}

int CNetSocket::SendLine(const QString &text)
{
    QString line = text;
    switch (m_nLineMode) {
    case 0:
        line.append(QChar(0));
        break;
    case 1:
        line.append(QStringLiteral("\r\n"));
        break;
    case 2:
        line.append(QLatin1Char('\n'));
        break;
    default:
        return 0;
    }
    return SendString(line);
}

int CNetSocket::GetDataSize()
{
    std::lock_guard<std::mutex> guard(m_queueLock);
    return int(qMin<qsizetype>(m_nQueuedBytes, INT32_MAX));
}

BOOL CNetSocket::ReadString(QString &text)
{
    // Emptied, not freed: a reader that passes the same string again reuses its room.
    text.resize(0);
    const char lo = m_nLineMode == 0 ? '\0' : '\n';
    // The chunks that arrived since the last scan are taken one at a time under the lock (a
    // shared copy, not the bytes) and scanned outside it, up to the first terminator: a message
    // costs the chunks it spans, however much is queued behind it (a backlog is read in time
    // linear in its length), and a message that never ends costs each byte one look; the
    // receive thread keeps queueing meanwhile. Only this reader takes chunks from the front, so
    // the scan's place stays valid between calls until it takes data. The terminator: its two
    // bytes at an even offset from the start of the queued data, possibly in two chunks.
    qsizetype found = -1;
    for (bool first = true; found < 0; first = false) {
        QByteArray chunk;
        qsizetype i = 0;
        {
            std::lock_guard<std::mutex> guard(m_queueLock);
            if (first) {
                m_bNotifyPending = 0;
                if (m_bFramingBroken)
                    return FALSE;
            }
            if (m_nScanChunk >= m_queue.size())
                break;
            chunk = m_queue[m_nScanChunk].bytes;
            if (m_nScanChunk == 0)
                i = m_queue.front().pos;
        }
        const char *b = chunk.constData();
        const qsizetype size = chunk.size();
        for (; i < size; ++i, ++m_nScanned) {
            if (m_nScanned % 2 == 0) {
                m_bScanLow = b[i] == lo;
            } else if (m_bScanLow && b[i] == '\0') {
                found = m_nScanned - 1;
                break;
            }
        }
        if (found < 0)
            ++m_nScanChunk;
    }
    if (found < 0)
        return FALSE;
    ResetScan();

    // The chunks the message spans are shared with the queue, not copied, and leave it whole
    // (only the last one touched stays, cut); their bytes are decoded straight into the text.
    {
        std::lock_guard<std::mutex> guard(m_queueLock);
        qsizetype need = found + 2;
        while (need > 0) {
            Chunk &c = m_queue.front();
            const qsizetype take = qMin(need, c.remaining());
            m_pieces.push_back(Piece{c.bytes, c.pos, take});
            c.pos += take;
            need -= take;
            if (c.remaining() == 0)
                m_queue.pop_front();
        }
        m_nQueuedBytes -= found + 2;
    }
    // The text up to its first NUL; in the line modes the LF (and a CR) stay in it.
    const qsizetype units = (m_nLineMode == 0 ? found : found + 2) / 2;
    text.resize(units);
    char16_t *out = reinterpret_cast<char16_t *>(text.data());
    qsizetype written = 0;
    int low = -1; // the first byte of a unit split between two chunks
    for (const Piece &piece : m_pieces) {
        const auto *b = reinterpret_cast<const uchar *>(piece.bytes.constData()) + piece.from;
        qsizetype i = 0;
        if (low >= 0 && i < piece.size && written < units) {
            out[written++] = char16_t(low | (b[i++] << 8));
            low = -1;
        }
        const qsizetype pairs = qMin((piece.size - i) / 2, units - written);
        qFromLittleEndian<quint16>(b + i, pairs, out + written);
        written += pairs;
        i += 2 * pairs;
        if (i < piece.size && written < units)
            low = b[i];
    }
    m_pieces.clear();
    const qsizetype end = QStringView(text).indexOf(QChar(0));
    if (end >= 0)
        text.truncate(end);
    if (!IsFramed(text)) {
        text.clear();
        BreakFraming();
        return FALSE;
    }
    return TRUE;
}

void CNetSocket::ResetScan()
{
    m_nScanChunk = 0;
    m_nScanned = 0;
    m_bScanLow = false;
}

void CNetSocket::BreakFraming()
{
    // Every later message would be misread while keep-alives hold the connection open, so
    // the stream is given up as a broken connection: the queue is dropped, and the shutdown
    // ends the receive loop, which reports the loss as for a peer that closed. The owner then
    // logs in again.
    WriteLog(nullptr, u"CNetSocket::ReadString() framing error, connection dropped\r\n");
    {
        std::lock_guard<std::mutex> guard(m_queueLock);
        m_bFramingBroken = true;
        m_queue.clear();
        m_nQueuedBytes = 0;
    }
    ResetScan();
    m_bBreakingFraming = true;
    {
        std::lock_guard<std::mutex> guard(m_closeLock);
        if (m_fd >= 0)
            ::shutdown(m_fd, SHUT_RDWR);
    }
    m_bBreakingFraming = false;
}

int CNetSocket::ReadData(void *buffer, int count)
{
    if (!buffer || count <= 0)
        return 0;
    char *out = static_cast<char *>(buffer);
    std::lock_guard<std::mutex> guard(m_queueLock);
    int taken = 0;
    while (taken < count && !m_queue.empty()) {
        Chunk &c = m_queue.front();
        const qsizetype take = qMin<qsizetype>(count - taken, c.remaining());
        std::memcpy(out + taken, c.bytes.constData() + c.pos, size_t(take));
        c.pos += take;
        taken += int(take);
        if (c.remaining() == 0)
            m_queue.pop_front();
    }
    m_nQueuedBytes -= taken;
    m_bNotifyPending = 0;
    // Raw bytes taken change where the queued data start (and so which offsets are even).
    ResetScan();
    return taken;
}

void CNetSocket::ReceiveLoop(int fd, unsigned generation)
{
    m_bReceiveLoop = 2;
    const bool udp = m_nType == TYPE_UDP;
    for (;;) {
        QByteArray buffer(m_nChunkSize, '\0');
        ssize_t n;
        if (udp) {
            sockaddr_in from{};
            socklen_t len = sizeof from;
            n = ::recvfrom(fd,
                           buffer.data(),
                           size_t(buffer.size()),
                           0,
                           reinterpret_cast<sockaddr *>(&from),
                           &len);
            if (n >= 0 && m_nGeneration == generation) {
                std::lock_guard<std::mutex> guard(m_addrLock);
                m_localAddr = from;
                m_remoteAddr = from;
                m_nState = STATE_CONNECTED;
            }
            // An empty datagram is legal and ends nothing; after shutdown recvfrom also
            // returns 0, which the generation tells apart.
            if (n == 0 && m_nGeneration == generation)
                continue;
        } else {
            n = ::recv(fd, buffer.data(), size_t(buffer.size()), 0);
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n < 0 && m_nGeneration == generation)
                m_nLastError = WsaFromErrno(errno);
            break;
        }
        if (m_nGeneration != generation)
            break;
        m_bPeerKnown = true;
        buffer.truncate(n);
        if (!DeliverChunk(std::move(buffer))) {
            m_nLastError = WSAENOBUFS;
            break;
        }
    }
    m_bPeerKnown = false;
    m_bReceiveLoop = 1;
    // Report only a loss the owner did not cause: a local Close changed the generation.
    if (m_nGeneration == generation && m_nState > STATE_CLOSING && !m_bSilent) {
        if (!udp) {
            if (CloseFromReceiveThread()) {
                OnClose(0);
                OnClose(0);
            }
        } else {
            m_nState = STATE_CREATED;
            OnClose(1);
        }
    }
    m_bReceiveLoop = 0;
}

bool CNetSocket::DeliverChunk(QByteArray chunk)
{
    std::lock_guard<std::mutex> guard(m_queueLock);
    // After a framing error nothing more of this connection is read.
    if (m_bFramingBroken || FilterPing(chunk) || chunk.isEmpty())
        return true;
    m_nQueuedBytes += chunk.size();
    m_queue.push_back(Chunk{std::move(chunk), 0});
    OnReceive();
    return m_nQueuedBytes <= kMaxQueuedBytes;
}

void CNetSocket::AcceptLoop(int fd, unsigned generation)
{
    m_bReceiveLoop = 2;
    for (;;) {
        const int client = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) {
            if (errno == EINTR)
                continue;
            if (m_nGeneration == generation)
                m_nLastError = WsaFromErrno(errno);
            break;
        }
        if (!OnAccept(client)) {
            ::shutdown(client, SHUT_RDWR);
            ::close(client);
        }
    }
    m_bReceiveLoop = 1;
    if (m_nGeneration == generation && m_nState > STATE_CLOSING && !m_bSilent) {
        if (CloseFromReceiveThread()) {
            OnClose(0);
            OnClose(2);
        }
    }
    m_bReceiveLoop = 0;
}
