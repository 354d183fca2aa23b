#include "RecvFaxThread.h"

#include "TagMessage.h"
#include "client/core/ClientContext.h"
#include "common/FileOperation.h"
#include "common/LogFile.h"
#include "platform/base/DebugTrace.h"
#include "platform/kernel/Clock.h"
#include "platform/kernel/OwnerOnly.h"
#include "platform/messages/Messages.h"
#include "platform/text/CrtInt.h"
#include "platform/text/Utf16Field.h"
#include "platform/text/WFormat.h"

#include <QFile>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <unistd.h>

namespace F = FaxHeaderField;

namespace {

constexpr DWORD kHeaderSize = 1024;
constexpr DWORD kMaxFileLength = 10800000;
constexpr DWORD kMinBlock = 1024;
constexpr DWORD kMaxBlock = 65536;

std::atomic<CRecvFaxThread *> g_mainThread{nullptr};

// One lock for the account's marks and one for the shared box's, shared by every receive
// thread of the process.
std::mutex &AccountMarkLock()
{
    static std::mutex lock;
    return lock;
}

std::mutex &PublicMarkLock()
{
    static std::mutex lock;
    return lock;
}

void DebugOutput(const char *text)
{
    DebugTrace(text);
}

// The mark: 4 bytes, a little-endian signed task identifier. False unless 4 bytes were read.
bool ReadMark(const QString &path, int *id)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    unsigned char bytes[4];
    const ssize_t n = ::pread(fd, bytes, sizeof bytes, 0);
    ::close(fd);
    if (n != 4)
        return false;
    *id = int(ReadLE32(bytes));
    return true;
}

// Advances the mark to id; a mark never goes down (signed comparison). True when nothing had
// to be written or the write reached the disk.
bool AdvanceMark(const QString &folder, const QString &path, int id)
{
    if (!MakeOwnerOnlyFolder(folder))
        return false;
    int stored = 0;
    if (!ReadMark(path, &stored))
        stored = 0;
    if (stored >= id)
        return true;
    const int fd = OpenOwnerOnly(path, O_WRONLY | O_CREAT);
    if (fd < 0)
        return false;
    unsigned char bytes[4];
    WriteLE32(bytes, uint32_t(id));
    const bool ok = ::pwrite(fd, bytes, sizeof bytes, 0) == 4 && ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

} // namespace

RecvTagMessage RecvTagMessage::Parse(const QString &message)
{
    // A flood of pushes is parsed message by message: every tag asked about is found in one
    // pass, and nothing is copied but the values kept.
    enum Tag {
        Amount,
        Checked,
        FileLen,
        HeaderSize,
        BufSize,
        Searching,
        Status,
        Cid,
        Line,
        Record,
        NewIp,
        Update,
        TagCount
    };
    static constexpr QStringView kTags[TagCount] = {u"NEWFAX_AMOUNT",
                                                    u"CHECKED_ID",
                                                    u"FILELEN",
                                                    u"HEADERSIZE",
                                                    u"BUFSIZE",
                                                    u"SEARCHING",
                                                    u"FAX_STATUS",
                                                    u"CID",
                                                    u"LINE",
                                                    u"PHONE_REC",
                                                    u"NEW_IP",
                                                    u"LIVE_UPDATE"};
    CTagMessage::Element elements[TagCount];
    CTagMessage::FindElements(message, kTags, elements);
    const auto value = [&](Tag tag) {
        bool found = false;
        const QStringView v = CTagMessage::ValueOf(message, kTags[tag], elements[tag], &found);
        if (found)
            WriteLog(nullptr,
                     u"RecvTagMessage::Parse() %s = \"%s\" Len=%d\r\n",
                     kTags[tag],
                     v.left(256),
                     int(v.size()));
        return v;
    };
    const auto number = [&](Tag tag) { return CrtAtoI(value(tag)); };

    RecvTagMessage m;
    if (!value(Amount).isEmpty()) {
        m.kind = NewFax;
        m.count = number(Amount);
        m.checkedId = number(Checked);
        if (m.count > 0) {
            m.fileLength = DWORD(number(FileLen));
            m.headerSize = DWORD(number(HeaderSize));
            m.bufferSize = DWORD(number(BufSize));
        } else {
            m.searching = value(Searching).toString();
        }
    } else if (const QStringView status = value(Status); !status.isEmpty()) {
        m.kind = FaxStatus;
        m.value = status.toString();
        m.headerSize = DWORD(number(HeaderSize));
    } else if (const QStringView cid = value(Cid); !cid.isEmpty()) {
        m.kind = CallerId;
        m.value = cid.toString();
        m.value += QLatin1Char('@');
        m.value += value(Line);
    } else if (const QStringView record = value(Record); !record.isEmpty()) {
        m.kind = PhoneRecord;
        m.value = record.toString();
    } else if (const QStringView address = value(NewIp); !address.isEmpty()) {
        m.kind = NewAddress;
        m.value = address.toString();
    } else if (!value(Update).isEmpty()) {
        m.kind = LiveUpdate;
    }
    return m;
}

bool RecvTagMessage::Acceptable() const
{
    // An announcement shorter than its header could never complete one.
    return fileLength >= kHeaderSize && fileLength < kMaxFileLength && bufferSize >= kMinBlock
           && bufferSize <= kMaxBlock && headerSize == kHeaderSize;
}

CRecvFaxThread::CRecvFaxThread()
{
    m_strServiceName = QStringLiteral("ORVANE_RECV_FAX");
    m_nPort = 3005;
    m_bAutoDelete = FALSE;
    m_faxList.Connect(ProgramFolder() + QStringLiteral("Fax.fdb"));
}

CRecvFaxThread::~CRecvFaxThread()
{
    // The handlers use this object's members: stop the thread before they go.
    StopBeforeDestruction();
    DebugOutput("~CRecvFaxThread() +++\r\n");
    m_store.Reset();
    DebugOutput("~CRecvFaxThread() ---\r\n");
    CRecvFaxThread *self = this;
    g_mainThread.compare_exchange_strong(self, nullptr);
}

void CRecvFaxThread::SetMainThread(CRecvFaxThread *thread)
{
    g_mainThread = thread;
}

CRecvFaxThread *CRecvFaxThread::MainThread()
{
    return g_mainThread;
}

QString CRecvFaxThread::ServerAddress() const
{
    std::lock_guard guard(m_addrLock);
    return m_strServerAddr;
}

void CRecvFaxThread::MoveTo(const QString &address)
{
    std::lock_guard guard(m_addrLock);
    m_strServerAddr = address;
}

QString CRecvFaxThread::ProgramFolder() const
{
    return ClientContext::Instance().ProgramFolder();
}

QString CRecvFaxThread::AccountRecvFolder() const
{
    return wformat(u"%s%s%s/%s", ProgramFolder(), u"FaxFiles/", m_strUserName, u"Recv/");
}

QString CRecvFaxThread::PublicRecvFolder() const
{
    return wformat(u"%s%s%s%s", ProgramFolder(), u"FaxFiles/", u"Public/", u"Recv/");
}

BOOL CRecvFaxThread::LoadLastRecvId(int *id)
{
    std::lock_guard guard(AccountMarkLock());
    return ReadMark(AccountRecvFolder() + wformat(u"%08X.max", m_dwServerId.load()), id);
}

BOOL CRecvFaxThread::SaveLastRecvId(int id)
{
    std::lock_guard guard(AccountMarkLock());
    const QString folder = AccountRecvFolder();
    return AdvanceMark(folder, folder + wformat(u"%08X.max", m_dwServerId.load()), id);
}

BOOL CRecvFaxThread::LoadLastPubId(int *id)
{
    std::lock_guard guard(PublicMarkLock());
    return ReadMark(PublicRecvFolder() + wformat(u"%08X.max", m_dwServerId.load()), id);
}

BOOL CRecvFaxThread::SaveLastPubId(int id)
{
    std::lock_guard guard(PublicMarkLock());
    const QString folder = PublicRecvFolder();
    return AdvanceMark(folder, folder + wformat(u"%08X.max", m_dwServerId.load()), id);
}

BOOL CRecvFaxThread::InitInstance()
{
    // What a crash in the middle of a receive left is removed before anything is received.
    CRecvFaxStore::OpenStore(ProgramFolder());
    // A failed first attempt ends through the connect timer and the loss of the connection,
    // which brings the reconnect timer: the thread keeps running either way.
    CLoginThread::InitInstance();
    return TRUE;
}

int CRecvFaxThread::ExitInstance()
{
    DebugOutput("CRecvFaxThread::ExitInstance\r\n");
    if (m_nReconnectTimer) {
        KillTimer(0, m_nReconnectTimer);
        m_nReconnectTimer = 0;
    }
    ResetTransfer();
    return CLoginThread::ExitInstance();
}

BOOL CRecvFaxThread::PostMainMsg(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (MainThread() != this)
        return FALSE;
    return PostMsg(message, wParam, lParam);
}

void CRecvFaxThread::OnThreadMessage(MSG &msg)
{
    if (msg.message == WM_TIMER && m_nReconnectTimer != 0 && msg.wParam == m_nReconnectTimer) {
        OnTimer(msg.wParam);
        return;
    }
    // A peer's close is reported twice, and a report may still be queued when the next login
    // has begun: only a report about the socket as it is now (closed, no reconnect pending)
    // is a loss. A stale one would end the new connection, and the next, for good.
    if (msg.message == WM_NET_ON_CLOSE
        && (m_objPeer.GetState() != CNetSocket::STATE_NONE
            || (m_nState == 0 && m_nReconnectTimer != 0))) {
        return;
    }
    CLoginThread::OnThreadMessage(msg);
}

void CRecvFaxThread::OnLogined()
{
    if (m_nReconnectTimer) {
        KillTimer(0, m_nReconnectTimer);
        m_nReconnectTimer = 0;
    }
    ClientContext &context = ClientContext::Instance();
    if (MainThread() == this) {
        context.SetCurrentServerAddress(m_strServerAddr);
        context.SetServerId(m_dwServerId);
    }
    m_strPrevAddr = m_strServerAddr;
    m_strNewIp.clear();
    m_nNewIpTries = 0;
    PostMainMsg(WM_RECV_THREAD_MSG, RECV_EVENT_LOGGED_IN, 0);

    // A fax whose row is in the list counts as stored even when the process ended before the
    // mark was written: the larger of the two is asked after.
    const auto lastOf = [this](int mark, const QString &receiver) {
        int listed = 0;
        if (m_faxList.GetMaxTaskId(m_dwServerId, receiver, &listed) && listed > mark)
            return listed;
        return mark;
    };
    int last = 0;
    if (!LoadLastRecvId(&last))
        last = 0;
    last = lastOf(last, m_strUserName);
    QString request
        = wformat(u"<ACTION>%s</ACTION><LAST_RECV_ID>%d</LAST_RECV_ID>", u"RECVFAX", last);
    if (m_nPermission & 2) {
        int pub = 0;
        if (!LoadLastPubId(&pub))
            pub = 0;
        pub = lastOf(pub, QStringLiteral("public"));
        request += wformat(u"<LAST_PUB_ID>%d</LAST_PUB_ID>", pub);
    }
    m_objPeer.SendLine(request);
}

void CRecvFaxThread::OnRecv()
{
    // Several messages, or a message and the raw bytes after it, may arrive in one read, and
    // no new notice comes while data stay queued: take everything that is complete.
    QString message;
    bool posted = true;
    for (;;) {
        // Never further ahead of the window than a few posts: a flood of pushes waits in the
        // server's socket, not in the window's queue. Messages that post nothing (noise the
        // thread ignores) need no pacing, and no wait for the window between them.
        if (posted)
            m_flow.Step(m_hOwnerWnd, [this] { return IsStopping(); });
        // A backlog is left for the next connection's server to send again: a stop ends the
        // thread between two messages, not after the last one queued.
        if (IsStopping())
            return;
        const bool lost = m_objPeer.GetState() < CNetSocket::STATE_CONNECTED;
        if (lost && m_nPhase != 0) {
            DiscardQueued();
            return;
        }
        posted = true;
        if (m_nPhase == 1) {
            WriteLog(nullptr, u"CRecvFaxThread::OnRecv() file \r\n");
            if (!ReadFaxData())
                return;
        } else if (m_nPhase == 2) {
            WriteLog(nullptr, u"CRecvFaxThread::OnRecv() status \r\n");
            if (!ReadStatusHeader())
                return;
        } else {
            WriteLog(nullptr, u"CRecvFaxThread::OnRecv() param \r\n");
            // Notices that came just before a loss (a new address, above all) still count.
            if (m_objPeer.GetDataSize() == 0 || !m_objPeer.ReadString(message)) {
                if (lost)
                    DiscardQueued();
                return;
            }
            posted = OnTagMessage(message);
        }
    }
}

void CRecvFaxThread::DiscardQueued()
{
    // What is left of a lost connection cannot be answered any more. Taking it clears the
    // socket's pending notice, without which the next connection would go unheard.
    char scratch[4096];
    while (m_objPeer.ReadData(scratch, int(sizeof scratch)) > 0) {
    }
}

bool CRecvFaxThread::OnTagMessage(const QString &message)
{
    const RecvTagMessage m = RecvTagMessage::Parse(message);
    switch (m.kind) {
    case RecvTagMessage::NewFax:
        m_nAmount = m.count;
        m_nCheckedId = m.checkedId;
        if (m.count > 0) {
            if (!m.Acceptable()) {
                m_objPeer.SendLine(QStringLiteral("F"));
                break;
            }
            m_dwFileLen = m.fileLength;
            m_dwHeaderSize = m.headerSize;
            m_dwBufSize = m.bufferSize;
            m_header = FAX_HEADER();
            m_dwReceived = 0;
            m_bHeaderDone = false;
            m_nBlocksAcked = 0;
            m_objPeer.SendLine(QStringLiteral("R"));
            m_nPhase = 1;
        } else {
            SaveLastRecvId(m_nCheckedId);
            if (m_nPermission & 2)
                SaveLastPubId(m_nCheckedId);
            if (!m.searching.isEmpty()) {
                PostMsg(WM_RECV_SEARCHING, WPARAM(CrtAtoI(m.searching)), 0);
                return true;
            }
        }
        break;
    case RecvTagMessage::FaxStatus:
        m_dwHeaderSize = m.headerSize;
        if (m.value == u"SEND" && m.headerSize == kHeaderSize) {
            m_status.clear();
            m_nPhase = 2;
            m_objPeer.SendLine(wformat(u"<ACTION>%s</ACTION>", u"RECV_STAT"));
        }
        break;
    case RecvTagMessage::CallerId:
        PostMsg(WM_RECV_THREAD_MSG, RECV_EVENT_CID, MakePayload<QString>(m.value));
        return true;
    case RecvTagMessage::PhoneRecord:
        ClientContext::Instance().SetListenInServerAddress(m_strServerAddr);
        PostMsg(WM_RECV_THREAD_MSG, RECV_EVENT_PHONE_REC, MakePayload<QString>(m.value));
        return true;
    case RecvTagMessage::NewAddress:
        m_strNewIp = m.value;
        m_strPrevAddr = m_strServerAddr;
        m_nNewIpTries = 0;
        break;
    case RecvTagMessage::LiveUpdate:
        m_bServerUpgrade = 1;
        break;
    case RecvTagMessage::None:
        break;
    }
    return false;
}

bool CRecvFaxThread::ReadStatusHeader()
{
    // The report may come in pieces: it is posted only once all 1024 bytes are in, and no
    // byte of it is ever taken for a tag message.
    const int want = int(kHeaderSize) - int(m_status.size());
    QByteArray chunk(want, '\0');
    const int got = m_objPeer.ReadData(chunk.data(), want);
    if (got <= 0)
        return false;
    m_status.append(chunk.constData(), got);
    if (m_status.size() < qsizetype(kHeaderSize))
        return false;
    m_nPhase = 0;
    auto header = std::make_unique<FAX_HEADER>();
    memcpy(header->bytes, m_status.constData(), kHeaderSize);
    m_status.clear();
    HeaderTimesToLocal(header.get());
    PostMsg(WM_FAX_HEADER, 0, CPayload(std::move(header)));
    return true;
}

bool CRecvFaxThread::ReadFaxData()
{
    const DWORD rest = m_dwFileLen - m_dwReceived;
    const DWORD size = rest / m_dwBufSize <= 1 ? rest : m_dwBufSize;
    QByteArray buffer(qsizetype(size), '\0');
    const int got = m_objPeer.ReadData(buffer.data(), int(size));
    if (got <= 0)
        return false;
    int offset = 0;
    if (m_dwReceived < kHeaderSize) {
        const int n = qMin(int(kHeaderSize - m_dwReceived), got);
        memcpy(m_header.bytes + m_dwReceived, buffer.constData(), size_t(n));
        m_dwReceived += DWORD(n);
        offset = n;
    }
    if (m_dwReceived >= kHeaderSize && !m_bHeaderDone) {
        m_bHeaderDone = true;
        if (!m_store.HeaderStep(&m_header, ProgramFolder(), m_strUserName)) {
            GiveUpFax();
            return false;
        }
    }
    const int bodyBytes = got - offset;
    if (bodyBytes > 0) {
        if (!m_store.IsOpen() && !m_store.OpeningStep(qsizetype(m_dwFileLen - kHeaderSize))) {
            GiveUpFax();
            return false;
        }
        memcpy(m_store.Body().data() + (m_dwReceived - kHeaderSize),
               buffer.constData() + offset,
               size_t(bodyBytes));
        m_dwReceived += DWORD(bodyBytes);
    }
    if (m_dwReceived >= m_dwFileLen) {
        CompleteFax();
        return m_nPhase == 0 && m_objPeer.GetState() >= CNetSocket::STATE_CONNECTED;
    }
    const int percent = int(double(m_dwReceived) * 100 / m_dwFileLen);
    if (percent != m_nLastPercent) {
        PostMsg(WM_RECV_PROGRESS, WPARAM(percent), LPARAM(m_nAmount));
        m_nLastPercent = percent;
    }
    const int blocks = int(m_dwReceived / m_dwBufSize);
    if (blocks > m_nBlocksAcked) {
        m_nBlocksAcked = blocks;
        m_objPeer.SendLine(QStringLiteral("R"));
    }
    return true;
}

void CRecvFaxThread::CompleteFax()
{
    const DWORD received = m_dwReceived;
    if (m_dwFileLen > kHeaderSize) {
        if (!m_store.FinishingStep(m_strUserName, m_cipher)) {
            GiveUpFax();
            return;
        }
    } else if (!m_store.SidecarOnlyStep()) {
        GiveUpFax();
        return;
    }
    // The row goes in before the mark and the acknowledgement: once either is out the server
    // never sends the fax again, so a crash after it must still find the fax in the list.
    if (!StoreRow()) {
        GiveUpFax();
        return;
    }
    // Exported and printed only now: a fax given up above comes again, and would be twice.
    m_store.DeliveringStep(m_header, ProgramFolder(), m_strUserName);
    m_store.Reset();
    m_nBlocksAcked = 0;
    m_dwFileLen = 0;
    m_dwReceived = 0;
    m_bHeaderDone = false;
    m_nPhase = 0;

    if (m_nAmount == 1) {
        SaveLastRecvId(m_nCheckedId);
        if (m_nPermission & 2)
            SaveLastPubId(m_nCheckedId);
    } else {
        const QString receiver = ReadUtf16Field(m_header.bytes + F::Receiver, F::ShortText);
        const int taskId = int(ReadLE32(m_header.bytes + F::TaskId));
        if (receiver == m_strUserName)
            SaveLastRecvId(taskId);
        else if (receiver == u"public")
            SaveLastPubId(taskId);
    }
    PostMsg(WM_RECV_PROGRESS, 100, LPARAM(m_nAmount - 1));
    PostMsg(WM_RECV_THREAD_MSG, RECV_EVENT_FAX, MakePayload<FAX_HEADER>(m_header));
    m_objPeer.SendLine(
        wformat(u"<FEEDBACK>%s</FEEDBACK><FILELEN>%d</FILELEN>", u"RECV_OK", int(received)));
}

bool CRecvFaxThread::StoreRow()
{
    // The window is told the row's ID in the header, so that it lists the row instead of
    // storing it again; 0 there means no row was made (a fax for another receiver).
    WriteLE32(m_header.bytes + F::Id, 0);
    auto record = std::make_unique<CFaxRecord>();
    record->FromHeader(&m_header);
    if (record->m_Receiver != m_strUserName && record->m_Receiver != u"public")
        return true;
    if (record->m_Status == 0)
        record->m_Status = FAX_STATUS_UNREAD;
    if (!FaxList::IsConnected())
        m_faxList.Connect(ProgramFolder() + QStringLiteral("Fax.fdb"));
    if (!m_faxList.AddFax(record.get())) {
        WriteLog(nullptr,
                 u"CRecvFaxThread::OnRecv() fax list add failed, task %d\r\n",
                 int(ReadLE32(m_header.bytes + F::TaskId)));
        return false;
    }
    CFaxRecord *stored = record.release();
    WriteLE32(m_header.bytes + F::Id, uint32_t(stored->m_Id));
    // The window keeps the lists; this one only writes.
    m_faxList.Remove(stored);
    delete stored;
    return true;
}

void CRecvFaxThread::GiveUpFax()
{
    WriteLog(nullptr,
             u"CRecvFaxThread::OnRecv() fax given up, task %d\r\n",
             int(ReadLE32(m_header.bytes + F::TaskId)));
    ResetTransfer();
    // The rest of the fax is still on its way: only a new login brings the stream back to a
    // message boundary, and it asks the server for this fax again.
    m_nState = 0;
    m_objPeer.Close();
}

void CRecvFaxThread::ResetTransfer()
{
    m_store.GiveUp();
    m_nBlocksAcked = 0;
    m_nLastPercent = 0;
    m_nAmount = 0;
    m_dwFileLen = 0;
    m_dwHeaderSize = 0;
    m_dwReceived = 0;
    m_bHeaderDone = false;
    m_nPhase = 0;
    m_status.clear();
}

void CRecvFaxThread::Quit()
{
    // A fax cut off half-way leaves nothing behind: it was not acknowledged, and the server
    // sends it again after the new login.
    ResetTransfer();
    if (m_nState >= 1)
        return;
    if (m_nReconnectTimer) {
        KillTimer(0, m_nReconnectTimer);
        m_nReconnectTimer = 0;
    }
    int reason = 0;
    if (m_bServerUpgrade) {
        m_bServerUpgrade = 0;
        reason = 2;
    }
    const bool main = MainThread() == this;
    ClientContext &context = ClientContext::Instance();
    if (!m_strNewIp.isEmpty()) {
        if (m_nNewIpTries == 0)
            reason = 1;
        if (++m_nNewIpTries > 3) {
            m_strNewIp.clear();
            m_nNewIpTries = 0;
        }
    } else if (main) {
        const QString published = context.CurrentServerAddress();
        if (!published.isEmpty())
            MoveTo(published);
    } else if (!m_strPrevAddr.isEmpty()) {
        MoveTo(m_strPrevAddr);
    }
    m_nReconnectTimer = SetTimer(0,
                                 0,
                                 m_timings.reconnectBaseMs
                                     + GetTickCount() % qMax(1u, m_timings.reconnectSpreadMs));
    PostMainMsg(WM_RECV_THREAD_MSG, RECV_EVENT_DISCONNECTED, LPARAM(reason));
}

void CRecvFaxThread::OnTimer(UINT_PTR id)
{
    KillTimer(0, id);
    m_nReconnectTimer = 0;
    if (!m_strNewIp.isEmpty() && m_strNewIp != m_strServerAddr) {
        m_strPrevAddr = m_strServerAddr;
        MoveTo(m_strNewIp);
    } else if (m_strNewIp.isEmpty() && !m_strPrevAddr.isEmpty()) {
        MoveTo(m_strPrevAddr);
    }
    PostMainMsg(WM_RECV_THREAD_MSG, RECV_EVENT_CONNECTING, 0);
    const Target target = ResolveServerAddress(m_strServerAddr, PortOffset());
    if (!target.remote)
        SetPortOffset(target.offset);
    PostMainMsg(WM_RECV_THREAD_MSG, RECV_EVENT_LOGGING_IN, 0);
    PostThreadMessage(WM_LOGIN_AGAIN, 0, 0);
}
