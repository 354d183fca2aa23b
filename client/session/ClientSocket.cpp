/*
 * Turns socket events into messages posted to the owner and can run an upload without waking the
 * owner for each block. The receive thread's chunks pass through FilterPing, which may answer an
 * "R" from the paced upload or strip a keep-alive, and OnReceive announces queued data. The
 * receive thread and a caller of SendPacedBlock can both advance the upload, so m_pacedLock guards
 * its fields, and the methods ending in Locked expect it to be held.
 */
#include "ClientSocket.h"

#include "common/LogFile.h"
#include "platform/messages/Messages.h"

#include <algorithm>

CClientSocket::~CClientSocket()
{
    // Nothing reaches the owner from a socket being destroyed.
    CloseSilently();
}

QByteArrayView CClientSocket::PingBytes()
{
    // Six characters and the NUL, two bytes each, make 14. The array has a 15th byte, the
    // literal's own terminator, so the view is given its length explicitly.
    static constexpr char bytes[] = "<\0P\0I\0N\0G\0>\0\0\0";
    return QByteArrayView(bytes, 14);
}

bool CClientSocket::Notify(UINT message)
{
    // The handle is read once, so the test and the post use the same value even if another thread
    // changes it in between.
    const HWND hwnd = m_hNotifyWnd;
    if (hwnd)
        return PostMessage(hwnd, message, 0, 0);
    const DWORD thread = m_dwNotifyThread;
    if (thread)
        return PostThreadMessage(thread, message, 0, 0);
    return false;
}

void CClientSocket::OnReceive()
{
    std::lock_guard<std::mutex> guard(m_notifyLock);
    // While a notification is pending, further chunks post nothing, so one message can stand for
    // many chunks and the owner must not count messages.
    if (GetDataSizeLocked() <= 0 || m_bNotifyPending)
        return;
    const UINT message = GetType() == TYPE_UDP ? WM_NET_ON_RECEIVE_UDP : WM_NET_ON_RECEIVE;
    if (m_hNotifyWnd) {
        WriteLog(nullptr, u"post WM_NET_ON_RECEIVE\r\n");
        Notify(message);
    } else {
        Notify(message);
        if (message == WM_NET_ON_RECEIVE && m_dwNotifyThread)
            WriteLog(nullptr, u"PostThreadMessage WM_NET_ON_RECEIVE\r\n");
    }
    m_bNotifyPending = 1;
}

BOOL CClientSocket::FilterPing(QByteArray &chunk)
{
    // The receive thread, with the queue locked: a lone "R" of a paced upload, with nothing
    // queued before it, is answered here.
    static constexpr char r[] = "R\0\0\0";
    // With data already queued, an "R" answered here would overtake it. If no block can be sent,
    // the "R" goes on to the owner.
    if (chunk == QByteArrayView(r, 4) && GetDataSizeLocked() == 0 && GetLineMode() == 0) {
        std::lock_guard<std::mutex> guard(m_pacedLock);
        if (!m_pacedData.isEmpty() && SendPacedBlockLocked(true))
            return TRUE;
    }
    const QByteArrayView ping = PingBytes();
    // In raw mode the chunk is file content, and bytes that happen to equal the keep-alive must
    // stay in it.
    if (m_bRawMode || chunk.size() < ping.size())
        return FALSE;
    if (chunk.startsWith(ping)) {
        Notify(WM_NET_ON_PING);
        if (chunk.size() == ping.size())
            return TRUE;
        chunk.remove(0, ping.size());
        WriteLog(nullptr, u"KLs\r\n");
        return FALSE;
    }
    if (chunk.endsWith(ping)) {
        chunk.chop(ping.size());
        WriteLog(nullptr, u"KLt\r\n");
        Notify(WM_NET_ON_PING);
    }
    return FALSE;
}

bool CClientSocket::IsFramed(const QString &text) const
{
    // A good message starts with U+003C, whose high byte is 0. Shifted by one byte, the first
    // character reads as 0x3C00 or above, with '<' in its high byte. An empty text, or any text in
    // a non-zero line mode, passes.
    return GetLineMode() != 0 || text.isEmpty() || (text[0].unicode() >> 8) != u'<';
}

void CClientSocket::SetPacedUpload(QByteArray data,
                                   int blockSize,
                                   qint64 encodedFrom,
                                   BlockDecoder decode)
{
    std::lock_guard<std::mutex> guard(m_pacedLock);
    m_pacedData = std::move(data);
    m_pacedSent = 0;
    // A block size of 0 would never move the upload forward, so it is raised to 1.
    m_pacedBlock = blockSize > 0 ? blockSize : 1;
    m_pacedNotifyTick = Tick();
    m_pacedDecode = std::move(decode);
    // Without a decoder, or with encodedFrom at -1, the mark goes to the end of the data, and the
    // empty function is never called. With 5000 bytes and encodedFrom 1000, the first 1000 go out
    // as they are.
    m_pacedDecoded = m_pacedDecode && encodedFrom >= 0
                         ? std::min<qint64>(encodedFrom, m_pacedData.size())
                         : m_pacedData.size();
    // Decoded in place: the bytes are this socket's alone from here on.
    if (m_pacedDecoded < m_pacedData.size())
        m_pacedData.detach();
}

void CClientSocket::StopPacedUpload()
{
    std::lock_guard<std::mutex> guard(m_pacedLock);
    m_pacedData.clear();
    m_pacedSent = 0;
    m_pacedDecoded = 0;
    m_pacedDecode = nullptr;
}

void CClientSocket::DecodePacedLocked(qint64 end)
{
    // The look-ahead after a send may reach past the data, so the end is clamped. The mark only
    // moves forward during an upload, which keeps a byte from being decoded twice.
    end = std::min<qint64>(end, m_pacedData.size());
    if (m_pacedDecoded >= end)
        return;
    m_pacedDecode(m_pacedData.data() + m_pacedDecoded, qsizetype(end - m_pacedDecoded));
    m_pacedDecoded = end;
}

bool CClientSocket::SendPacedBlock()
{
    std::lock_guard<std::mutex> guard(m_pacedLock);
    return SendPacedBlockLocked(false);
}

qint64 CClientSocket::GetPacedSent() const
{
    std::lock_guard<std::mutex> guard(m_pacedLock);
    return m_pacedSent;
}

bool CClientSocket::SendPacedBlockLocked(bool fromReceiver)
{
    if (m_pacedSent >= m_pacedData.size())
        return false;
    const qint64 length = std::min<qint64>(m_pacedBlock, m_pacedData.size() - m_pacedSent);
    const uint32_t now = Tick();
    // The unsigned difference stays right when the tick wraps: from 0xFFFFFFF0 to 0x64 it is 116.
    // A block sent by the owner's own call is reported regardless of the time.
    if (!fromReceiver || uint32_t(now - m_pacedNotifyTick) >= 100) {
        Notify(WM_NET_ON_SEND);
        m_pacedNotifyTick = now;
    }
    DecodePacedLocked(m_pacedSent + length);
    // The base class's Send is named on purpose: this class's own would post WM_NET_ON_SEND for
    // each block and undo the throttling above.
    if (CNetSocket::Send(m_pacedData.constData() + m_pacedSent, int(length)) != int(length)) {
        // The server would wait for the rest of a block that never comes, and the owner for
        // a verdict that never comes: the upload ends here, as on a lost connection.
        WriteLog(nullptr,
                 u"CClientSocket paced upload: block at %d not sent, error %d\r\n",
                 int(m_pacedSent),
                 GetLastError());
        m_pacedData.clear();
        m_pacedSent = 0;
        m_pacedDecoded = 0;
        m_pacedDecode = nullptr;
        Notify(WM_NET_ON_CLOSE);
        return false;
    }
    m_pacedSent += length;
    WriteLog(nullptr, u"CSendFaxThread::OnRecv() m_dwSendedLen = %d\r\n", int(m_pacedSent));
    // The next block, while the server takes this one.
    DecodePacedLocked(m_pacedSent + m_pacedBlock);
    return true;
}

void CClientSocket::OnClose(int event)
{
    WriteLog(nullptr, u"CClientSocket::OnClose() event = %d\r\n", event);
    if (m_hNotifyWnd) {
        Notify(WM_NET_ON_CLOSE);
        WriteLog(nullptr, u"CClientSocket post WM_NET_ON_CLOSE to hwnd\r\n");
    } else if (m_dwNotifyThread) {
        Notify(WM_NET_ON_CLOSE);
        WriteLog(nullptr, u"CClientSocket post WM_NET_ON_CLOSE to thread\r\n");
    }
}

int CClientSocket::SendString(const QString &text)
{
    Notify(WM_NET_ON_SEND);
    return CNetSocket::SendString(text);
}

int CClientSocket::Send(const void *data, int length)
{
    Notify(WM_NET_ON_SEND);
    return CNetSocket::Send(data, length);
}

int CClientSocket::SendLine(const QString &text)
{
    if (text == QLatin1String("<PING>")) {
        if (m_bRawMode || uint32_t(Tick() - GetLastSendTick()) < 200)
            return 0;
        return CNetSocket::SendLine(text);
    }
    Notify(WM_NET_ON_SEND);
    // Set before the line goes out, because the file data may reach the receive thread before
    // SendLine returns, and FilterPing must leave them alone by then.
    m_bRawMode = text == QLatin1String("R") ? 1 : 0;
    return CNetSocket::SendLine(text);
}
