#pragma once

#include "NetSocket.h"

#include <QByteArrayView>

#include <atomic>
#include <functional>
#include <mutex>

// Socket notifications to the owner (window messages in the WM_USER range, wParam and
// lParam 0).
constexpr UINT WM_NET_ON_RECEIVE = WM_USER + 401;     // data are queued (TCP)
constexpr UINT WM_NET_ON_CLOSE = WM_USER + 402;       // closed, or the connection ended
constexpr UINT WM_NET_ON_PING = WM_USER + 406;        // a "<PING>" was received and removed
constexpr UINT WM_NET_ON_RECEIVE_UDP = WM_USER + 407; // data are queued (UDP)
constexpr UINT WM_NET_ON_SEND = WM_USER + 408;        // a send is about to happen

// A CNetSocket that reports to one owner, a window or else a thread: data queued (once per
// batch, until a reader takes data), keep-alives removed, sends about to happen, and the end
// of the connection. It strips the server's "<PING>" keep-alives at the edges of a chunk and
// throttles its own; the line "R" switches raw mode on for a file transfer, any other line off.
class CClientSocket : public CNetSocket
{
public:
    CClientSocket() = default;
    ~CClientSocket() override;

    void SetNotifyWindow(HWND hwnd) { m_hNotifyWnd = hwnd; }
    void SetNotifyThread(DWORD threadId) { m_dwNotifyThread = threadId; }
    HWND GetNotifyWindow() const { return m_hNotifyWnd; }
    DWORD GetNotifyThread() const { return m_dwNotifyThread; }

    // Each tells the owner first (WM_NET_ON_SEND), then sends as CNetSocket does.
    virtual int SendString(const QString &text);
    virtual int Send(const void *data, int length);
    // "<PING>" is dropped (0) within 200 ms of the last send or in raw mode, and is sent without
    // WM_NET_ON_SEND otherwise; "R" sets raw mode, any other line clears it.
    virtual int SendLine(const QString &text);

    BOOL IsRawMode() const { return m_bRawMode; }
    // Ends a raw phase without sending a line.
    void SetRawMode(BOOL raw) { m_bRawMode = raw ? 1 : 0; }

    // The keep-alive as it travels: "<PING>" and its UTF-16 NUL, 14 bytes. Constant bytes,
    // never destroyed: the receive thread reads them.
    static QByteArrayView PingBytes();

    // A paced upload: the server asks for each block of `data` with the message "R". While
    // one is set, the receive thread answers an "R" that arrives alone with the next block
    // itself, instead of waking the owner's thread for every block; an "R" that arrives with
    // other data reaches the owner as usual, which calls SendPacedBlock. The owner hears of
    // the sends at most every 100 ms (WM_NET_ON_SEND), enough for its keep-alive timers. A
    // block that cannot be sent whole ends the upload, and the owner hears WM_NET_ON_CLOSE.
    // The bytes of `data` from `encodedFrom` on may still be encoded (a stored fax file):
    // `decode` turns them into what goes out, each byte once and in order, a block ahead of
    // its send, so that the decoding falls in the waits for the server's "R".
    using BlockDecoder = std::function<void(char *bytes, qsizetype length)>;
    void SetPacedUpload(QByteArray data,
                        int blockSize,
                        qint64 encodedFrom = -1,
                        BlockDecoder decode = BlockDecoder());
    void StopPacedUpload();
    // Sends the next block; false when nothing is left or no upload is set.
    bool SendPacedBlock();
    // Bytes of the upload sent so far.
    qint64 GetPacedSent() const;

protected:
    void OnReceive() override;
    BOOL FilterPing(QByteArray &chunk) override;
    // The server's messages are text, and a tag message starts with '<'. One stray byte in the
    // stream (a body longer than announced, half a character) shifts every later message by
    // one byte, and its '<' lands in the high byte of the first character: such a message is
    // a framing error.
    bool IsFramed(const QString &text) const override;
    void OnClose(int event) override;

private:
    // Posts to the window when one is set, else to the thread. False when neither took it.
    bool Notify(UINT message);
    bool SendPacedBlockLocked(bool fromReceiver);
    // Decodes the upload's bytes up to `end` (the lock held).
    void DecodePacedLocked(qint64 end);

    std::atomic<HWND> m_hNotifyWnd{0};
    std::atomic<DWORD> m_dwNotifyThread{0};
    std::atomic<int> m_bRawMode{0};
    std::mutex m_notifyLock;

    mutable std::mutex m_pacedLock;
    QByteArray m_pacedData;
    qint64 m_pacedSent = 0;
    int m_pacedBlock = 0;
    qint64 m_pacedDecoded = 0; // bytes before it go out as they are
    BlockDecoder m_pacedDecode;
    uint32_t m_pacedNotifyTick = 0;
};
