/*
 * Sends one fax over a logged-in connection and turns the outcome into header reports for the
 * owner. After the login StartSendFax builds the buffer, hands it to m_objPeer and announces it;
 * from then on OnServerMessage and the stall timer drive the work. m_nSendStep is the shared
 * guard: server messages are handled only at step 1, and a path that reports the outcome itself
 * moves it to 2 or 3 before closing, so that ExitInstance does not report the fax twice.
 */
#include "SendFaxThread.h"

#include "client/core/ClientContext.h"
#include "client/store/FaxRecord.h"
#include "common/FileCipher.h"
#include "common/LogFile.h"
#include "platform/kernel/Clock.h"
#include "platform/messages/Messages.h"
#include "platform/text/CrtInt.h"
#include "platform/text/Utf16Field.h"
#include "platform/text/WFormat.h"
#include "platform/ui/StringTable.h"

#include <QFile>

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

constexpr UINT IDS_UPLOAD_FAILED = 10018;
constexpr UINT IDS_SEND_TO_INTERNAL_USER = 52547;
constexpr DWORD kHeaderSize = FAX_HEADER_SIZE;
// The remark keeps room below its field's 127 units.
constexpr qsizetype kRemarkMax = 126;

namespace F = FaxHeaderField;

// Fax files are TIFF; RC4 cannot tell a wrong key, so the decrypted file must at least begin
// like one before it goes to the server to be faxed.
constexpr DWORD kImageMagicSize = 4;
// Accepts both TIFF byte orders: 42 follows "II" low byte first and "MM" high byte first. The size
// test comes first so that a file under four bytes, even an empty one, is refused without reading
// past its end.
bool LooksLikeFaxImage(const unsigned char *p, DWORD size)
{
    if (size < kImageMagicSize)
        return false;
    return (p[0] == 'I' && p[1] == 'I' && p[2] == 42 && p[3] == 0)
           || (p[0] == 'M' && p[1] == 'M' && p[2] == 0 && p[3] == 42);
}

} // namespace

CSendFaxThread::CSendFaxThread()
{
    m_strServiceName = QStringLiteral("ORVANE_SEND_FAX");
    m_nPort = 3002;
    WriteLog(nullptr, u"##### CSendFaxThread::CSendFaxThread()\r\n");
}

CSendFaxThread::~CSendFaxThread()
{
    // The handlers use this object's members: stop the thread before they go.
    StopBeforeDestruction();
    WriteLog(nullptr, u"##### CSendFaxThread::~CSendFaxThread()\r\n");
}

void CSendFaxThread::SetFaxRecord(CFaxRecord &record)
{
    // The identifier goes into the caller's record before ToHeader, or the header would lack it.
    // The shift to UTC touches only the header, not the record.
    record.m_ServerId = double(m_dwServerId.load());
    record.ToHeader(&m_faxHeader);
    HeaderTimesToUtc(&m_faxHeader);
}

void CSendFaxThread::OnLogined()
{
    StartSendFax();
}

void CSendFaxThread::SetStatus(int status)
{
    WriteLE32(m_faxHeader.bytes + F::Status, uint32_t(status));
}

void CSendFaxThread::PostHeader()
{
    // The shift to local time is made on a copy: m_faxHeader is posted several times and also goes
    // to the server, so converting it in place would shift its dates again with each report.
    auto copy = std::make_unique<FAX_HEADER>(m_faxHeader);
    HeaderTimesToLocal(copy.get());
    PostMsg(WM_FAX_HEADER, 0, CPayload(std::move(copy)));
}

void CSendFaxThread::ReportUnconfirmed()
{
    WriteUtf16Field(m_faxHeader.bytes + F::Issue, F::IssueText, LoadString(IDS_UPLOAD_UNCONFIRMED));
    SetStatus(FAX_STATUS_FAILED);
    PostHeader();
}

void CSendFaxThread::ReportUploadFailed()
{
    WriteUtf16Field(m_faxHeader.bytes + F::Issue, F::IssueText, LoadString(IDS_UPLOAD_FAILED));
    SetStatus(FAX_STATUS_UNSUBMIT);
    PostHeader();
}

bool CSendFaxThread::LoadFaxFile(DWORD *size)
{
    const QString name
        = SafeFaxFileName(ReadUtf16Field(m_faxHeader.bytes + F::FileName, F::ShortText));
    const QString account = ClientContext::Instance().CurrentUserName();
    const QString path = ClientContext::Instance().ProgramFolder() + u"FaxFiles/"_qs + account
                         + u"/Send/"_qs + name;
    QFile file(path);
    // The name is tested as well as the open, since with an empty name the path is just the Send
    // folder.
    if (name.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        WriteLog(nullptr, u"CClientSendFax::OnLogined() Open fax file error!\r\n");
        return false;
    }
    const qint64 length = file.size();
    // FILELEN travels as a signed 32-bit number.
    if (length > qint64(INT_MAX) - qint64(kHeaderSize)) {
        WriteLog(nullptr, u"CSendFaxThread::StartSendFax() fax file too large: %s\r\n", path);
        return false;
    }
    m_pFileBuf.clear();
    // The first kHeaderSize bytes stay uninitialized here; StartUpload fills them once the header
    // has its final status.
    QByteArray buffer(qsizetype(kHeaderSize + length), Qt::Uninitialized);
    char *const fileBytes = buffer.data() + kHeaderSize;
    qint64 done = 0;
    // A read may deliver less than asked, so it is repeated. An error or an early end leaves the
    // loop with done short of length, which the test below turns into a failure.
    while (done < length) {
        const qint64 n = file.read(fileBytes + done, length - done);
        if (n <= 0)
            break;
        done += n;
    }
    if (done != length) {
        WriteLog(nullptr, u"CSendFaxThread::StartSendFax() read fax file failed: %s\r\n", path);
        return false;
    }
    // RC4 is a running key stream, so decrypting the first bytes also moves the cipher past them.
    // The copy kept in m_fileCipher therefore continues exactly at m_nEncryptedFrom: with a
    // 1024-byte header and 4 checked bytes, that is offset 1028.
    Rc4 cipher = CFileCipher::Stream(GetFileCipherKey(account));
    const DWORD plain = DWORD(length);
    const DWORD checked = std::min<DWORD>(plain, kImageMagicSize);
    auto *const bytes = reinterpret_cast<unsigned char *>(fileBytes);
    cipher.Process(bytes, checked);
    if (!LooksLikeFaxImage(bytes, plain)) {
        WriteLog(nullptr, u"CSendFaxThread::StartSendFax() decrypt fax file failed: %s\r\n", path);
        return false;
    }
    m_pFileBuf = std::move(buffer);
    m_nEncryptedFrom = qint64(kHeaderSize + checked);
    m_fileCipher = cipher;
    *size = plain;
    return true;
}

void CSendFaxThread::StartSendFax()
{
    // Entered twice when called before the login: this pass only starts the login, and OnLogined
    // calls again to do the upload. Once the step is 1 or more, further calls do nothing.
    if (m_nState < 2) {
        m_nSendStep = 0;
        Login();
        return;
    }
    if (m_nSendStep >= 1)
        return;
    m_nSendStep = 1;
    m_strTaskId.clear();

    QString request;
    const uint32_t taskGroup = ReadLE32(m_faxHeader.bytes + F::TaskGroup);
    // An empty cipher is how StartUpload recognizes an upload without a file, so none may be left
    // from before.
    m_fileCipher.reset();
    // A group member sends its 1024-byte header alone, which fits into one block of 1200.
    if (taskGroup != 0) {
        m_pFileBuf.clear();
        m_dwSendedLen = 0;
        m_dwTotalLen = kHeaderSize;
        request = wformat(u"<ACTION>%s</ACTION><FILELEN>%d</FILELEN><TASK_GROUP>%d</TASK_GROUP>"
                          u"<HEADERSIZE>%d</HEADERSIZE><BUFSIZE>%d</BUFSIZE>",
                          u"SENDFAX",
                          int(kHeaderSize),
                          int(taskGroup),
                          int(kHeaderSize),
                          kBlockSize);
        WriteLog(nullptr, u"CSendFaxThread::StartSendFax() %s\r\n", request);
    } else {
        DWORD size = 0;
        if (!LoadFaxFile(&size)) {
            // Nothing is announced: the owner learns at once that the fax must be sent again,
            // and the connection ends instead of idling until the owner stops it.
            m_pFileBuf.clear();
            ReportUploadFailed();
            m_nSendStep = 2;
            m_objPeer.Close();
            return;
        }
        m_dwSendedLen = 0;
        // A file of 5000 bytes is announced as 6024 and leaves in six blocks: five of 1200 and a
        // last one of 24.
        m_dwTotalLen = size + kHeaderSize;
        request = wformat(u"<ACTION>%s</ACTION><FILELEN>%d</FILELEN><HEADERSIZE>%d</HEADERSIZE>"
                          u"<BUFSIZE>%d</BUFSIZE>",
                          u"SENDFAX",
                          int(m_dwTotalLen),
                          int(kHeaderSize),
                          kBlockSize);
    }
    // The status must be set before StartUpload, which copies the header into the outgoing buffer;
    // a later change would reach the owner but not the server. The buffer is in place before the
    // request goes out, so the first "R" finds a block ready.
    SetStatus(FAX_STATUS_UPLOADING);
    StartUpload();
    m_objPeer.SendLine(request);
    PostHeader();
    ArmStallCheck();
}

void CSendFaxThread::ArmStallCheck()
{
    StopStallCheck();
    // No real count equals -1, so the first tick always counts as progress and restarts the clock.
    m_nStallSent = -1;
    m_dwStallSince = GetTickCount();
    // Progress is looked at a few times per bound, so that a stall, or a server that owes its
    // verdict, ends within 1.25 of its bound.
    const UINT bound = std::min(m_timings.uploadStallMs, m_timings.uploadVerdictMs);
    // With bounds of 75000 and 120000 ms the timer runs every 18750 ms. The lower limit of 1
    // covers bounds under 4 ms, which would divide to 0.
    m_nStallTimer = SetTimer(0, 0, std::max<UINT>(1, bound / 4));
}

void CSendFaxThread::StopStallCheck()
{
    if (m_nStallTimer)
        KillTimer(0, m_nStallTimer);
    m_nStallTimer = 0;
}

void CSendFaxThread::CheckStall()
{
    if (m_nSendStep != 1) {
        StopStallCheck();
        return;
    }
    const qint64 sent = m_objPeer.GetPacedSent();
    const DWORD now = GetTickCount();
    // Any new block restarts the clock, the last one too, so the wait for the verdict is counted
    // from the tick that first saw the full count.
    if (sent != m_nStallSent) {
        m_nStallSent = sent;
        m_dwStallSince = now;
        return;
    }
    // Once every block is out the server owes its verdict, and that wait has a bound of its
    // own: a server that forgot the task keeps the connection alive for ever.
    if (sent >= qint64(m_dwTotalLen)) {
        // The unsigned difference stays right when the tick count wraps: from 0xFFFFFF00 to
        // 0x00000100 it gives 512 ms.
        if (DWORD(now - m_dwStallSince) < m_timings.uploadVerdictMs)
            return;
        WriteLog(nullptr,
                 u"[0x%x] CSendFaxThread no verdict on %d bytes\r\n",
                 m_nThreadID,
                 int(sent));
        StopStallCheck();
        m_objPeer.StopPacedUpload();
        m_nSendStep = 2;
        ReportUnconfirmed();
        m_objPeer.Close();
        return;
    }
    if (DWORD(now - m_dwStallSince) < m_timings.uploadStallMs)
        return;
    WriteLog(nullptr,
             u"[0x%x] CSendFaxThread upload stalled at %d of %d bytes\r\n",
             m_nThreadID,
             int(sent),
             int(m_dwTotalLen));
    // The step stays 1 on this path, unlike the one above, because ExitInstance is to make the
    // report.
    StopStallCheck();
    m_objPeer.StopPacedUpload();
    // As a lost connection: closed, the owner told, and the failure reported on the way out.
    OnDisconnect();
}

void CSendFaxThread::OnThreadMessage(MSG &msg)
{
    // Other timers belong to the base class. The test for 0 keeps a stopped check from matching a
    // message.
    if (msg.message == WM_TIMER && m_nStallTimer != 0 && msg.wParam == m_nStallTimer) {
        CheckStall();
        return;
    }
    CLoginThread::OnThreadMessage(msg);
}

void CSendFaxThread::OnRecv()
{
    WriteLog(nullptr, u"[0x%x] CSendFaxThread::OnRecv()\r\n", m_nThreadID);
    // One notification may announce several messages: take every whole one.
    QString message;
    // The state is checked before each read because handling a message may close the connection.
    while (m_objPeer.GetState() >= CNetSocket::STATE_CONNECTED && m_objPeer.ReadString(message)) {
        WriteLog(nullptr, u"[0x%x] CSendFaxThread::OnRecv() %s\r\n", m_nThreadID, message);
        OnServerMessage(message);
    }
}

void CSendFaxThread::SendNextBlock()
{
    m_objPeer.SendPacedBlock();
    m_dwSendedLen = DWORD(m_objPeer.GetPacedSent());
}

// The header and the fax as the server takes them, handed to the socket, which answers the
// server's "R" with the next block.
void CSendFaxThread::StartUpload()
{
    // With a file the buffer already has the full length and the header just fills its front; for
    // a group member the empty buffer grows to the header's size.
    QByteArray data = std::move(m_pFileBuf);
    m_pFileBuf.clear();
    data.resize(qsizetype(m_dwTotalLen));
    std::memcpy(data.data(), m_faxHeader.bytes, kHeaderSize);
    if (!m_fileCipher) {
        m_objPeer.SetPacedUpload(std::move(data), int(kBlockSize));
        return;
    }
    // The lambda owns its cipher and each call advances it, so it depends on getting the bytes
    // from m_nEncryptedFrom on in order and once each.
    m_objPeer.SetPacedUpload(std::move(data),
                             int(kBlockSize),
                             m_nEncryptedFrom,
                             [cipher = *m_fileCipher](char *bytes, qsizetype length) mutable {
                                 cipher.Process(reinterpret_cast<unsigned char *>(bytes),
                                                size_t(length));
                             });
    m_fileCipher.reset();
}

void CSendFaxThread::OnServerMessage(const QString &message)
{
    // Drops whatever follows a verdict, such as a second message read in the same OnRecv loop.
    if (m_nSendStep != 1)
        return;
    if (message == u"R") {
        SendNextBlock();
        return;
    }
    if (GetValue(message, QStringLiteral("FEEDBACK")) == u"RECV_OK") {
        WriteLog(nullptr, u"[0x%x] CSendFaxThread::OnRecv() FEEDBACK = RECV_OK\r\n", m_nThreadID);
        m_pFileBuf.clear();
        m_objPeer.StopPacedUpload();
        m_dwSendedLen = 0;
        m_dwTotalLen = 0;
        m_nSendStep = 3;
        m_strTaskId = GetValue(message, QStringLiteral("TASKID"));
        WriteLE32(m_faxHeader.bytes + F::TaskId, uint32_t(CrtAtoI(m_strTaskId)));

        CFaxRecord fax;
        fax.FromHeader(&m_faxHeader);
        // The status is settled by the last rule that applies: forwarded gives SUCCESS, otherwise
        // WAITING; a plan later than the fax's own date replaces either with SCHEDULE; and a dial
        // total of 0 replaces them all with MANUAL.
        const QString forward = GetValue(message, QStringLiteral("INTER_FORWARD"));
        if (!forward.isEmpty()) {
            SetStatus(FAX_STATUS_SUCCESS);
            const QString note = LoadString(IDS_SEND_TO_INTERNAL_USER) + forward;
            // The note goes after the existing remark and the cut takes the end: a remark of 120
            // units leaves room for the separator and 4 units of the note.
            const QString remark = fax.m_Remark.isEmpty() ? note : fax.m_Remark + u", "_qs + note;
            WriteUtf16Field(m_faxHeader.bytes + F::Remark, F::RemarkText, remark.left(kRemarkMax));
        } else {
            SetStatus(FAX_STATUS_WAITING);
        }
        if (fax.m_DateTimePlan.GetStatus() == COleDateTime::valid
            && fax.m_DateTime.GetStatus() == COleDateTime::valid
            && fax.m_DateTimePlan.SecondsFromZero() > fax.m_DateTime.SecondsFromZero())
            SetStatus(FAX_STATUS_SCHEDULE);
        if (fax.m_DialTotal == 0)
            SetStatus(FAX_STATUS_MANUAL);
        PostHeader();
        m_objPeer.Close();
        return;
    }
    // A message with neither RECV_OK nor a nonempty ERROR is ignored and the upload goes on.
    const QString error = GetValue(message, QStringLiteral("ERROR"));
    if (!error.isEmpty()) {
        m_pFileBuf.clear();
        m_objPeer.StopPacedUpload();
        m_dwSendedLen = 0;
        m_dwTotalLen = 0;
        m_nSendStep = 2;
        // The server's text is unbounded; the field keeps 63 units and its terminator.
        WriteUtf16Field(m_faxHeader.bytes + F::Issue, F::IssueText, error);
        SetStatus(FAX_STATUS_UNSUBMIT);
        PostHeader();
        WriteLog(nullptr, u"SendFax error: %s\r\n", error);
        m_objPeer.Close();
    }
}

int CSendFaxThread::ExitInstance()
{
    StopStallCheck();
    WriteLog(nullptr, u"[0x%x] CSendFaxThread::ExitInstance()\r\n", m_nThreadID);
    // Step 1 here means that no verdict was handled. Of 6024 bytes, 6024 sent is reported as
    // unconfirmed, while 4800 sent is a failed upload that may be repeated.
    if (m_nSendStep == 1 && m_dwTotalLen > 0 && m_objPeer.GetPacedSent() >= qint64(m_dwTotalLen)) {
        // The connection went while the server owed its verdict on the whole fax.
        ReportUnconfirmed();
    } else if (m_nSendStep == 1) {
        ReportUploadFailed();
        WriteLog(nullptr,
                 u"[0x%x] CSendFaxThread::ExitInstance() SendFax error: %s\r\n",
                 m_nThreadID,
                 LoadString(IDS_UPLOAD_FAILED));
    }
    // Posted after any report above, so that the fax's last state precedes the end mark.
    PostMsg(WM_FAX_HEADER, 0, LPARAM(0));
    return CLoginThread::ExitInstance();
}
