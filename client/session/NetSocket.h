#pragma once

#include "platform/base/WinTypes.h"

#include <QByteArray>
#include <QString>

#include <netinet/in.h>

#include <atomic>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

// A TCP or UDP socket with its own receive thread. The thread reads the network in chunks,
// lets FilterPing look at each, queues the rest in arrival order and calls OnReceive; readers on
// other threads take one whole message (ReadString) or raw bytes (ReadData) from the queue.
//
// Wire framing of the server protocol: UTF-16LE text ended by one UTF-16 NUL at an even offset,
// no length prefix. Raw phases of file transfers carry bytes without framing.
//
// States: 0 no socket, 1 closing, 2 created, 3 connected (or UDP with a known peer),
// 4 bound (UDP) or listening (TCP). Errors are Windows Sockets numbers.
class CNetSocket
{
public:
    enum { TYPE_TCP = 1, TYPE_UDP = 2 };
    enum {
        STATE_NONE = 0,
        STATE_CLOSING = 1,
        STATE_CREATED = 2,
        STATE_CONNECTED = 3,
        STATE_LISTENING = 4
    };
    // A peer that never ends a message cannot make the queue grow without bound: past this many
    // queued bytes the connection is dropped as if it had failed.
    static constexpr qsizetype kMaxQueuedBytes = 64 * 1024 * 1024;

    CNetSocket();
    virtual ~CNetSocket();
    CNetSocket(const CNetSocket &) = delete;
    CNetSocket &operator=(const CNetSocket &) = delete;

    BOOL Create(int type = TYPE_TCP, int chunkSize = 0);
    BOOL Connect(const QString &host, int port);
    BOOL Listen(int port, int backlog = 5);
    void Close();
    // Wakes every call blocked on the socket (a send, a connect, the receive thread) from any
    // thread, without closing it: the owner's thread closes it as usual afterwards. A connect
    // of the same socket that has not begun yet fails at once.
    void Abort();

    // TCP: all bytes within the send limit, or -1 (WSAETIMEDOUT when a peer that stopped
    // reading held it up past the limit; the stream is then cut mid-message: close it).
    int Send(const void *data, int length);
    int SendString(const QString &text);
    int SendLine(const QString &text);

    int GetDataSize();
    BOOL ReadString(QString &text);
    int ReadData(void *buffer, int count);

    int GetLastError() const { return m_nLastError; }
    int GetState() const { return m_nState; }
    int GetType() const { return m_nType; }
    int GetLineMode() const { return m_nLineMode; }
    void SetLineMode(int mode) { m_nLineMode = mode; }
    // The sender of the last datagram (UDP), or the bound address after Listen.
    sockaddr_in GetLocalAddress();
    // Tick of the last send call (ms, 32 bits).
    uint32_t GetLastSendTick() const { return m_dwLastSend; }
    // The send limit of one Send call in ms (kSendTimeoutMs unless set).
    static constexpr int kSendTimeoutMs = 30000;
    void SetSendTimeout(int ms) { m_nSendTimeoutMs = ms; }
    // The limit of a TCP connect in ms (kConnectTimeoutMs unless set).
    static constexpr int kConnectTimeoutMs = 5000;
    void SetConnectTimeout(int ms) { m_nConnectTimeoutMs = ms; }

protected:
    // Data were queued; runs on the receive thread under the queue lock: post, nothing more.
    virtual void OnReceive() {}
    // Sees each received chunk before it is queued; may shorten or replace it. TRUE when it
    // consumed the chunk. Runs on the receive thread under the queue lock.
    virtual BOOL FilterPing(QByteArray &chunk);
    // Whether a message taken by ReadString can be one of a well-framed stream. A message that
    // cannot is a framing error: ReadString then drops the connection (see BreakFraming).
    virtual bool IsFramed(const QString &text) const
    {
        (void) text;
        return true;
    }
    // A listening TCP socket accepted fd; TRUE keeps it (the callee owns it then).
    virtual BOOL OnAccept(int fd);
    // 0 closed (every Close, and once more when a TCP peer closed), 1 a UDP receive loop ended,
    // 2 an accept loop ended.
    virtual void OnClose(int event) { (void) event; }

    // Closes without reporting, for the destructors of subclasses: after it no virtual of this
    // object runs on the receive thread again.
    void CloseSilently();
    // Passes one received chunk through FilterPing into the queue and calls OnReceive, as the
    // receive thread does. False when the queue has grown past its bound.
    bool DeliverChunk(QByteArray chunk);

    // The queued byte total, for OnReceive and FilterPing, which run under the queue lock.
    qsizetype GetDataSizeLocked() const { return m_nQueuedBytes; }

    // The notification-pending flag of the subclass's data notification; cleared by readers.
    std::atomic<int> m_bNotifyPending{0};
    // The tick source of this socket's send bookkeeping (the steady clock unless set; tests
    // pass a fake one).
    uint32_t Tick() const;
    void SetTickSource(uint32_t (*source)());

private:
    struct Chunk
    {
        QByteArray bytes;
        qsizetype pos = 0;
        qsizetype remaining() const { return bytes.size() - pos; }
    };

    void ReceiveLoop(int fd, unsigned generation);
    void AcceptLoop(int fd, unsigned generation);
    void StartReceiveThread();
    // Joins a finished receive thread and closes what it left shut down. Owner's thread only.
    void ReapReceiveThread();
    void ClearQueue();
    // Forgets the framing scan: the queue's front changed.
    void ResetScan();
    // A framing error: the stream is given up and the connection ended as lost.
    void BreakFraming();
    // Ends the connection from the receive thread: the same as Close when nobody else is
    // closing. False when the owner closes at the same time (it reports).
    bool CloseFromReceiveThread();
    void CloseImpl(bool report);

    std::atomic<int> m_nState{STATE_NONE};
    std::atomic<int> m_nType{TYPE_TCP};
    std::atomic<int> m_nLastError{0};
    std::atomic<int> m_nLineMode{0};
    std::atomic<int> m_bReceiveLoop{0};
    std::atomic<bool> m_bPeerKnown{false};
    std::atomic<bool> m_bSilent{false};
    std::atomic<bool> m_bAborted{false}; // Abort since the last Create
    std::atomic<uint32_t> m_dwLastSend{0};
    std::atomic<unsigned> m_nGeneration{0};
    std::atomic<int> m_fd{-1};
    // A descriptor the receive thread shut down after a loss; only the owner closes it, after
    // joining that thread, so that its number cannot be reused under a sender.
    int m_fdShutDown = -1;
    int m_nChunkSize = 2048;
    std::atomic<int> m_nSendTimeoutMs{kSendTimeoutMs};
    std::atomic<int> m_nConnectTimeoutMs{kConnectTimeoutMs};
    std::atomic<uint32_t (*)()> m_tick{nullptr};

    std::mutex m_addrLock;
    sockaddr_in m_localAddr{};
    sockaddr_in m_remoteAddr{};

    std::mutex m_closeLock;
    // Set while a framing error shuts the connection down under m_closeLock, so that the
    // receive thread waits for the lock instead of taking it for the owner's own Close.
    std::atomic<bool> m_bBreakingFraming{false};
    std::thread m_receiveThread;

    std::mutex m_queueLock;
    std::deque<Chunk> m_queue;
    qsizetype m_nQueuedBytes = 0;
    bool m_bFramingBroken = false; // under the queue lock

    // The framing scan, kept by the reader between calls: chunks before m_nScanChunk hold no
    // terminator; m_nScanned bytes from the start of the queued data were looked at, the last
    // one (when m_nScanned is odd) matching the terminator's first byte when m_bScanLow.
    size_t m_nScanChunk = 0;
    qsizetype m_nScanned = 0;
    bool m_bScanLow = false;

    // The bytes of the message ReadString takes, as parts of queued chunks (shared, not
    // copied); kept between calls so that a backlog of small messages reuses its room.
    struct Piece
    {
        QByteArray bytes;
        qsizetype from = 0;
        qsizetype size = 0;
    };
    std::vector<Piece> m_pieces;
};
