/*
 * Sends text commands to the fax server one at a time over a logged-in connection and turns the
 * answers into messages for the owner or into a result for a thread that waits. SendCmd queues a
 * request and starts the thread if none is active; the login and then each finished reply take the
 * next request from the queue. One handler per action serves both directions: phase 1 sends the
 * request, phase 0 reads the reply. File and record transfers install a function pointer that
 * takes over OnRecv until the transfer ends. The queue and the active flag are guarded by
 * m_cmdLock, the waiter and its result by m_resultLock; a waiter must be armed before its request
 * is queued.
 */
#include "SendCmdThread.h"

#include "CmdRecords.h"
#include "client/core/ClientContext.h"
#include "client/store/FaxHeader.h"
#include "common/LogFile.h"
#include "platform/base/DebugTrace.h"
#include "platform/kernel/Clock.h"
#include "platform/messages/Messages.h"
#include "platform/text/CrtInt.h"
#include "platform/text/Utf16Field.h"
#include "platform/ui/MessageBox.h"

#include <QStringList>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The position of a name is the index of its handler in kHandlers, so both tables must change
// together: a name inserted in one of them shifts the actions after it to the wrong handlers.
const char *const kActionNames[CSendCmdThread::kActionCount] = {
    "GET_NETWORK_SETTING",
    "NETWORK_SETTING",
    "NETWORK_SETTING_VERIFY",
    "SEND_FAX_PAUSE",
    "GET_USER_LIST",
    "GET_USER_INFO",
    "ADD_USER",
    "DELETE_USER",
    "MODIFY_USER",
    "GET_TIME_SETTING",
    "SET_TIME_SETTING",
    "GET_SEND_FAX_STATUS",
    "GET_FAX_SETTING",
    "SET_FAX_SETTING",
    "DISTRIBUTE_FAX",
    "USER_PWD_MODIFY",
    "DELETE_FAX",
    "GET_SVR_INFO",
    "GET_PUB_SMTP_SETTING",
    "SET_PUB_SMTP_SETTING",
    "DOWN_FILE",
    "GET_FAX_LIST_BY_IDX",
    "MODIFY_FAX",
    "UP_FILE",
    "RESET_SYSTEM",
    "SEND_FAX_RETRY",
    "GET_NEW_FAX",
    "GET_SERVER_BUSY",
    "GET_SERVER_BIND",
    "SET_SERVER_BIND",
};

// Signed, because it is compared with and multiplied by the int byte counts of the transfers.
constexpr int kRecordSize = int(FAX_HEADER_SIZE);

QString Feedback(const QString &text)
{
    return CLoginThread::GetValue(text, QStringLiteral("FEEDBACK"));
}

int NumberOf(const QString &text, const char *tag)
{
    return CrtAtoI(CLoginThread::GetValue(text, QLatin1String(tag)));
}

void Trace(const char *text)
{
    DebugTrace(text);
}

// Waits in equal slices so that the abort word is looked at between them: 10000 ms in 10 slices
// checks it once a second. The division drops a remainder, so 1005 ms in 10 slices waits 1000 ms.
template<class Word>
DWORD WaitSliced(const EventHandle &event, DWORD totalMs, const Word *abort, int slices)
{
    if (slices < 1)
        return WAIT_TIMEOUT;
    const DWORD slice = totalMs / DWORD(slices);
    for (int i = 0; i < slices; ++i) {
        const DWORD r = WaitForSingleObject(event, slice);
        if (r != WAIT_TIMEOUT)
            return r;
        // An abort is reported as WAIT_TIMEOUT too, and the event may be set just after a slice
        // ended. The return value alone therefore does not tell whether a result came; FinishWait
        // looks at the result itself.
        if (abort && abort->load() != 0)
            return WAIT_TIMEOUT;
    }
    return WAIT_TIMEOUT;
}

} // namespace

// This overload takes the pointer-wide result word as the abort word; the one below takes a
// caller's int flag. Both share the template because the two atomic types do not convert into each
// other.
DWORD WaitWithAbort(const EventHandle &event,
                    DWORD totalMs,
                    const std::atomic<intptr_t> *abort,
                    int slices)
{
    return WaitSliced(event, totalMs, abort, slices);
}

DWORD WaitWithAbort(const EventHandle &event,
                    DWORD totalMs,
                    const std::atomic<int> *abort,
                    int slices)
{
    return WaitSliced(event, totalMs, abort, slices);
}

// Entry i serves name i of kActionNames. A list one entry short still compiles and leaves a null
// member pointer at the end, which SendNextCmd and Dispatch would call.
const CSendCmdThread::Handler CSendCmdThread::kHandlers[kActionCount] = {
    &CSendCmdThread::cmd_GET_NETWORK_SETTING,
    &CSendCmdThread::cmd_NETWORK_SETTING,
    &CSendCmdThread::cmd_NETWORK_SETTING_VERIFY,
    &CSendCmdThread::cmd_SEND_FAX_PAUSE,
    &CSendCmdThread::cmd_GET_USER_LIST,
    &CSendCmdThread::cmd_GET_USER_INFO,
    &CSendCmdThread::cmd_ADD_USER,
    &CSendCmdThread::cmd_DELETE_USER,
    &CSendCmdThread::cmd_MODIFY_USER,
    &CSendCmdThread::cmd_GET_TIME_SETTING,
    &CSendCmdThread::cmd_SET_TIME_SETTING,
    &CSendCmdThread::cmd_GET_SEND_FAX_STATUS,
    &CSendCmdThread::cmd_GET_FAX_SETTING,
    &CSendCmdThread::cmd_SET_FAX_SETTING,
    &CSendCmdThread::cmd_DISTRIBUTE_FAX,
    &CSendCmdThread::cmd_USER_PWD_MODIFY,
    &CSendCmdThread::cmd_DELETE_FAX,
    &CSendCmdThread::cmd_GET_SVR_INFO,
    &CSendCmdThread::cmd_GET_PUB_SMTP_SETTING,
    &CSendCmdThread::cmd_SET_PUB_SMTP_SETTING,
    &CSendCmdThread::cmd_DOWN_FILE,
    &CSendCmdThread::cmd_GET_FAX_LIST_BY_IDX,
    &CSendCmdThread::cmd_MODIFY_FAX,
    &CSendCmdThread::cmd_UP_FILE,
    &CSendCmdThread::cmd_RESET_SYSTEM,
    &CSendCmdThread::cmd_SEND_FAX_RETRY,
    &CSendCmdThread::cmd_GET_NEW_FAX,
    &CSendCmdThread::cmd_GET_SERVER_BUSY,
    &CSendCmdThread::cmd_GET_SERVER_BIND,
    &CSendCmdThread::cmd_SET_SERVER_BIND,
};

// Exact, case-sensitive match. An empty name, as from a text without ACTION, gives -1 like an
// unknown one.
int CSendCmdThread::FindAction(const QString &name)
{
    for (int i = 0; i < kActionCount; ++i) {
        if (name == QLatin1String(kActionNames[i]))
            return i;
    }
    return -1;
}

QString CSendCmdThread::ActionName(int index)
{
    return index >= 0 && index < kActionCount ? QLatin1String(kActionNames[index]) : QString();
}

// Server, user and password are taken from the context at construction, so a later change of the
// current user does not reach this object. A given address replaces the server address alone.
CSendCmdThread::CSendCmdThread(const QString &serverAddr)
{
    const ClientContext &context = ClientContext::Instance();
    m_strServerAddr = serverAddr.isEmpty() ? context.CurrentServerAddress() : serverAddr;
    m_strUserName = context.CurrentUserName();
    m_strPassword = context.CurrentPassword();
    m_strServiceName = QStringLiteral("ORVANE_CMD");
    m_nPort = 3007;
}

CSendCmdThread::~CSendCmdThread()
{
    // The handlers use this object's members: stop the thread before they go.
    StopBeforeDestruction();
    // ExitInstance sets the handle to -1 when it closes the file, so the file is not closed twice.
    if (m_hFile >= 0)
        ::close(m_hFile);
}

// TRUE means that the request is queued and a thread is active for it, not that it was sent. An
// empty request adds nothing and just gets an existing queue going; with an empty queue it returns
// FALSE.
BOOL CSendCmdThread::SendCmd(const QString &request)
{
    {
        // A waiter still reads its result from this object after the thread has ended, so the
        // object must not delete itself then.
        std::lock_guard<std::mutex> guard(m_resultLock);
        if (m_hEvent)
            m_bAutoDelete = FALSE;
    }
    {
        std::lock_guard<std::mutex> guard(m_cmdLock);
        if (!request.isEmpty())
            m_lstCmd.push_back(request);
        else if (m_lstCmd.empty())
            return FALSE;
        // ExitInstance clears this flag and the queue under the same lock. A request is thus
        // either seen by the active thread or dropped with a notice, or it finds the flag clear
        // and starts a new thread.
        if (m_bActive) {
            // Logged in: send now. Otherwise a start is under way and the login sends the head.
            if (GetState() >= 2)
                PostThreadMessage(WM_SEND_NEXT_CMD, 0, 0);
            return TRUE;
        }
        // Set before the lock is released, so that a second caller arriving during the start just
        // queues its request and does not start the thread again.
        m_bActive = true;
    }
    // A thread that has passed its ExitInstance may still be returning: let it finish.
    if (IsRunning())
        Join(5000);
    // A partial reply from the previous run would otherwise be joined to the first reply of this
    // one.
    m_strReply.clear();
    if (Start())
        return TRUE;
    std::lock_guard<std::mutex> guard(m_cmdLock);
    m_bActive = false;
    // The start failed, so the caller's own request is taken back. The comparison keeps a request
    // that another caller queued behind it from being removed in its place.
    if (!request.isEmpty() && !m_lstCmd.empty() && m_lstCmd.back() == request)
        m_lstCmd.pop_back();
    return FALSE;
}

// Sends one request; the rest of the queue follows from AfterReply, one per reply.
void CSendCmdThread::OnLogined()
{
    SendNextCmd();
}

void CSendCmdThread::OnThreadMessage(MSG &msg)
{
    if (msg.message == WM_SEND_NEXT_CMD) {
        // Before the login the head of the queue waits for it: sent now, the server would
        // ignore it and its owner hear nothing.
        if (GetState() >= 2)
            SendNextCmd();
        return;
    }
    CLoginThread::OnThreadMessage(msg);
}

// Puts the transfer state back to idle and closes the upload file. It leaves m_bKeepConnect and
// m_bWaitReply as they are. The counters are zero afterwards, so a caller that still needs one
// must read it before.
void CSendCmdThread::ResetTransfer()
{
    m_pfnSendBuf = nullptr;
    m_pfnRecvBuf = nullptr;
    m_nBufCount = 0;
    m_nTotalLen = 0;
    m_nBufSize = 0;
    m_nDoneLen = 0;
    m_nBlockLen = 0;
    if (m_hFile >= 0) {
        ::close(m_hFile);
        m_hFile = -1;
    }
    m_record.clear();
    m_pListBuf.reset();
    m_bListFailed = false;
    m_bUploadCut = false;
    m_objPeer.SetRawMode(FALSE);
    m_strReply.clear();
}

// Takes the head of the queue and lets its handler send it. FALSE when the queue is empty or the
// action is unknown; in both cases nothing goes out.
BOOL CSendCmdThread::SendNextCmd()
{
    QString request;
    {
        std::lock_guard<std::mutex> guard(m_cmdLock);
        if (m_lstCmd.empty())
            return FALSE;
        request = m_lstCmd.front();
        m_lstCmd.pop_front();
    }
    // Must come before the handler: phase 1 of the file and list commands sets the block size, the
    // file and the receive pointer that this call would wipe.
    ResetTransfer();
    const int index = FindAction(GetValue(request, QStringLiteral("ACTION")));
    if (index < 0) {
        WriteLog(nullptr, u"CSendCmdThread::SendNextCmd() unknown action, dropped\r\n");
        return FALSE;
    }
    // Set before the handler runs, because cmd_UP_FILE clears it again when it could not send.
    // While it stands, ExitInstance reports the request as unanswered.
    m_bWaitReply = true;
    (this->*kHandlers[index])(request, 1);
    return TRUE;
}

// Works through what has arrived, in one of three ways: raw bytes go to m_pfnRecvBuf, an "R"
// during an upload asks for the next block, and other text is gathered into a reply and
// dispatched.
void CSendCmdThread::OnRecv()
{
    for (;;) {
        // Checked first, since file bytes and records must not be read as strings. The function
        // takes what is there and keeps its place for the next call.
        if (m_pfnRecvBuf) {
            (this->*m_pfnRecvBuf)(0);
            return;
        }
        // A backlog does not hold up a stop.
        if (IsStopping() || m_objPeer.GetDataSize() <= 0)
            return;
        QString message;
        if (!m_objPeer.ReadString(message))
            return;
        // An upload is running. Text other than "R" ends it and then falls through, because that
        // text is already the start of the server's reply. An empty message changes nothing.
        if (m_pfnSendBuf) {
            if (message == QLatin1String("R")) {
                (this->*m_pfnSendBuf)(0);
                continue;
            }
            if (!message.isEmpty()) {
                (this->*m_pfnSendBuf)(1);
                m_pfnSendBuf = nullptr;
            }
        }
        m_strReply += message;
        m_bWaitReply = false;
        // A reply may come in several messages and counts as whole when it ends with '>'. For
        // example "<ACTION>DELETE_FAX</ACT" is joined with "ION><FEEDBACK>OK</FEEDBACK>" before it
        // is dispatched.
        for (int i = 0; i < 8192 && !m_strReply.endsWith(QLatin1Char('>')); ++i) {
            if (!m_objPeer.ReadString(message))
                break;
            m_strReply += message;
        }
        // Still open: the part stays in m_strReply and the next OnRecv goes on from it, up to
        // kMaxReply characters.
        if (!m_strReply.endsWith(QLatin1Char('>'))) {
            if (m_strReply.size() > kMaxReply) {
                WriteLog(nullptr, u"CSendCmdThread::OnRecv() reply too long, dropped\r\n");
                m_strReply.clear();
            }
            return;
        }
        const QString action = GetValue(m_strReply, QStringLiteral("ACTION"));
        if (action.isEmpty()) {
            // Kept, so that the next message is joined to it; bounded like an open reply.
            if (m_strReply.size() > kMaxReply)
                m_strReply.clear();
        } else {
            // The handler works on a copy, since it may reach ResetTransfer, which clears
            // m_strReply while the text would still be in use.
            const QString reply = m_strReply;
            m_strReply.clear();
            Dispatch(reply);
        }
        AfterReply();
        // What a closed connection left queued is no longer read.
        if (m_objPeer.GetState() < CNetSocket::STATE_CONNECTED)
            return;
    }
}

// Calls the action's handler with phase 0. A reply with an unknown action is shown to the user if
// it carries an ERROR text and is otherwise ignored.
void CSendCmdThread::Dispatch(const QString &reply)
{
    const QString action = GetValue(reply, QStringLiteral("ACTION"));
    const int index = FindAction(action);
    if (index >= 0) {
        (this->*kHandlers[index])(reply, 0);
        return;
    }
    if (action.isEmpty())
        return;
    const QString error = GetValue(reply, QStringLiteral("ERROR"));
    if (!error.isEmpty())
        MessageBox(0, error, QString(), MB_OK);
}

// Decides what follows a finished reply: the next request if one is queued, else the end of the
// connection unless a transfer asked to keep it.
void CSendCmdThread::AfterReply()
{
    // Read under the lock but acted on outside it: SendNextCmd takes the same mutex, which is not
    // recursive, and would block on it.
    bool queued;
    {
        std::lock_guard<std::mutex> guard(m_cmdLock);
        queued = !m_lstCmd.empty();
    }
    if (queued)
        SendNextCmd();
    else if (!m_bKeepConnect)
        CloseConnection();
}

void CSendCmdThread::CloseConnection()
{
    // The socket reports the close; the base then tells the owner and ends the thread.
    m_objPeer.Close();
}

int CSendCmdThread::ExitInstance()
{
    // Wakes a waiting thread at once; it would otherwise sit out its whole reply time for a thread
    // that is gone.
    ReleaseWaiter(true);
    if (m_hFile >= 0) {
        ::close(m_hFile);
        m_hFile = -1;
    }
    size_t dropped;
    {
        // Requests still queued would otherwise go out on the next run, and their replies
        // reach waiters that asked something else.
        std::lock_guard<std::mutex> guard(m_cmdLock);
        dropped = m_lstCmd.size();
        m_lstCmd.clear();
        m_bActive = false;
    }
    if (dropped)
        WriteLog(nullptr, u"CSendCmdThread::ExitInstance() %d requests dropped\r\n", int(dropped));
    // One message stands for the unanswered request and the dropped ones together, whatever their
    // number.
    if (m_bWaitReply || dropped)
        PostMsg(WM_CMD_NO_REPLY, 0, LPARAM(0));
    return CLoginThread::ExitInstance();
}

// Waiters.

EventHandle CSendCmdThread::ArmWaiter()
{
    // The caller waits on the returned handle, not on m_hEvent, which SetResult and ReleaseWaiter
    // drop as soon as they have signalled it.
    EventHandle event = CreateEvent(false, false);
    std::lock_guard<std::mutex> guard(m_resultLock);
    m_hEvent = event;
    // A code left from an earlier request would end the next wait after its first slice, since
    // SendCmdAndWait uses this word as its abort word.
    m_nResult = 0;
    m_result.Reset();
    m_bEnded = false;
    m_bAutoDelete = FALSE;
    return event;
}

// Takes the result out and disarms the waiter, and must follow each ArmWaiter. When no answer came
// it also stops the thread, so the next request begins on a new connection.
CSendCmdThread::WaitResult CSendCmdThread::FinishWait(DWORD waitResult)
{
    WaitResult r;
    r.wait = waitResult;
    // True just when the event is still armed and no result is there. A handler that answers with
    // 0 has dropped the event, so a refused command is told apart from a silent server and keeps
    // its connection.
    bool abandoned = false;
    {
        std::lock_guard<std::mutex> guard(m_resultLock);
        r.code = m_nResult.exchange(0);
        r.object = std::move(m_result);
        r.ended = m_bEnded;
        // A handler that comes later finds no event and drops its result.
        abandoned = m_hEvent != nullptr && r.code == 0 && !r.object;
        m_hEvent.reset();
        m_bEnded = false;
    }
    if (abandoned) {
        // The reply may still come; it must not answer the next request on this connection.
        WriteLog(nullptr, u"CSendCmdThread::FinishWait() no reply in time, connection dropped\r\n");
        // Called after the lock is released: the ending thread runs ExitInstance, whose
        // ReleaseWaiter needs m_resultLock.
        Stop(5000);
    }
    return r;
}

// Blocks the calling thread until an answer, an abort or the timeout. It must not be called on
// this command thread, which has to read the reply.
CSendCmdThread::WaitResult CSendCmdThread::SendCmdAndWait(const QString &request,
                                                          const std::atomic<int> *abort)
{
    const EventHandle event = ArmWaiter();
    DWORD wait = WAIT_TIMEOUT;
    if (SendCmd(request)) {
        // With an abort flag the caller can cut the wait short; without one the result word takes
        // that place. A reply time of 30000 ms is checked every 3000 ms.
        wait = abort ? WaitWithAbort(event, m_timings.replyWaitMs, abort, 10)
                     : WaitWithAbort(event, m_timings.replyWaitMs, &m_nResult, 10);
    } else {
        // No thread will answer. Dropping the event here keeps FinishWait from taking this for a
        // missing reply and stopping the thread.
        std::lock_guard<std::mutex> guard(m_resultLock);
        m_hEvent.reset();
        m_bEnded = true;
    }
    return FinishWait(wait);
}

// Hands a result to the waiter. With an object the given code is replaced by the object's address,
// so the word is nonzero; the object itself owns the data.
void CSendCmdThread::SetResult(intptr_t code, CPayload object)
{
    std::lock_guard<std::mutex> guard(m_resultLock);
    // Without a waiter, for instance after FinishWait gave up, the object is released when this
    // function returns.
    if (!m_hEvent) {
        WriteLog(nullptr, u"CSendCmdThread: a result came with no waiter, dropped\r\n");
        return;
    }
    // The address must be taken before the move below empties the parameter.
    if (object)
        code = reinterpret_cast<intptr_t>(object.Get());
    m_result = std::move(object);
    m_nResult = code;
    // Signalled after the result is stored, and then dropped, so that one armed waiter gets one
    // result.
    m_hEvent->Set();
    m_hEvent.reset();
}

// Wakes the waiter without a result. True marks the end of the thread, false a refusal while the
// connection goes on.
void CSendCmdThread::ReleaseWaiter(bool ended)
{
    std::lock_guard<std::mutex> guard(m_resultLock);
    if (!m_hEvent)
        return;
    m_bEnded = ended;
    m_hEvent->Set();
    m_hEvent.reset();
}

// Handlers. Phase 1 sends the request, phase 0 reads the reply.

BOOL CSendCmdThread::SendPlain(const QString &text, int phase)
{
    // The return value tells the handler that its work is done: in "SendPlain(...) ||
    // CodeOnOk(...)" the reply part is skipped in phase 1 and runs in phase 0.
    if (phase == 1)
        m_objPeer.SendLine(text);
    return phase == 1;
}

// Gives the waiter the whole reply text to parse. Any feedback other than "OK" arrives as code 0
// with no object.
BOOL CSendCmdThread::HeapReplyOnOk(const QString &text)
{
    if (Feedback(text) == QLatin1String("OK"))
        SetResult(0, MakePayload<QString>(text));
    else
        SetResult(0);
    return TRUE;
}

// The waiter sees -1 for success and 0 for a refusal.
BOOL CSendCmdThread::CodeOnOk(const QString &text)
{
    SetResult(Feedback(text) == QLatin1String("OK") ? -1 : 0);
    return TRUE;
}

// Answers the owner with a message and not through SetResult, so a thread that waits on this
// action would get no result. A refusal comes with an empty payload.
BOOL CSendCmdThread::cmd_GET_NETWORK_SETTING(const QString &text, int phase)
{
    if (SendPlain(text, phase))
        return TRUE;
    if (Feedback(text) == QLatin1String("OK"))
        PostMsg(WM_CMD_NETWORK_DATA, 20, MakePayload<QString>(text));
    else
        PostMsg(WM_CMD_NETWORK_DATA, 0, CPayload());
    return TRUE;
}

BOOL CSendCmdThread::cmd_NETWORK_SETTING(const QString &text, int phase)
{
    if (SendPlain(text, phase))
        return TRUE;
    if (Feedback(text) == QLatin1String("OK"))
        PostMsg(WM_CMD_NETWORK_SET, 1, LPARAM(NumberOf(text, "VERIFY_WAIT")));
    else
        PostMsg(WM_CMD_NETWORK_SET, 0, LPARAM(0));
    return TRUE;
}

BOOL CSendCmdThread::cmd_NETWORK_SETTING_VERIFY(const QString &text, int phase)
{
    if (SendPlain(text, phase))
        return TRUE;
    PostMsg(WM_CMD_NETWORK_VERIFIED, Feedback(text) == QLatin1String("OK") ? 1 : 0, LPARAM(0));
    return TRUE;
}

// Reports a changed task in the form of a fax header in which this function fills in just the
// task, the server and the status. The message takes over the header.
void CSendCmdThread::PostTaskHeader(int taskId, int status)
{
    auto header = std::make_unique<FAX_HEADER>();
    WriteLE32(header->bytes + FaxHeaderField::TaskId, uint32_t(taskId));
    WriteLE32(header->bytes + FaxHeaderField::ServerId, m_dwServerId.load());
    WriteLE32(header->bytes + FaxHeaderField::Status, uint32_t(status));
    PostMsg(WM_FAX_HEADER, 999, CPayload(std::move(header)));
}

// Any feedback other than "PAUSE_OK" is dropped without a message.
BOOL CSendCmdThread::cmd_SEND_FAX_PAUSE(const QString &text, int phase)
{
    if (SendPlain(text, phase))
        return TRUE;
    if (Feedback(text) == QLatin1String("PAUSE_OK"))
        PostTaskHeader(NumberOf(text, "TASKID"), 7);
    return TRUE;
}

BOOL CSendCmdThread::cmd_GET_USER_LIST(const QString &text, int phase)
{
    if (SendPlain(text, phase))
        return TRUE;
    if (Feedback(text) != QLatin1String("OK")) {
        PostMsg(WM_CMD_NETWORK_DATA, 0, CPayload());
        return TRUE;
    }
    const QString ver = GetValue(text, QStringLiteral("VER"));
    // A reply without VER counts as version 1.
    const int version = ver.isEmpty() ? 1 : CrtAtoI(ver);
    PostMsg(WM_USER_LIST_READY,
            WPARAM(version),
            MakePayload<QStringList>(SplitUserList(GetValue(text, QStringLiteral("USER_LIST")))));
    return TRUE;
}

// A refusal wakes the waiter with code 0, no object and ended false, so it need not wait for the
// timeout.
BOOL CSendCmdThread::cmd_GET_USER_INFO(const QString &text, int phase)
{
    if (SendPlain(text, phase))
        return TRUE;
    if (Feedback(text) == QLatin1String("OK"))
        SetResult(0, MakePayload<QString>(text));
    else
        ReleaseWaiter(false); // the word stays as it was
    return TRUE;
}

BOOL CSendCmdThread::cmd_ADD_USER(const QString &text, int phase)
{
    return SendPlain(text, phase) || CodeOnOk(text);
}

BOOL CSendCmdThread::cmd_DELETE_USER(const QString &text, int phase)
{
    return SendPlain(text, phase) || CodeOnOk(text);
}

BOOL CSendCmdThread::cmd_MODIFY_USER(const QString &text, int phase)
{
    return SendPlain(text, phase) || CodeOnOk(text);
}

BOOL CSendCmdThread::cmd_GET_TIME_SETTING(const QString &text, int phase)
{
    if (SendPlain(text, phase))
        return TRUE;
    // Handed over when the feedback is "OK" and the text could be parsed. Otherwise it is freed
    // here and the waiter gets 0.
    auto record = std::make_unique<CMD_TIME_SETTING>();
    if (Feedback(text) == QLatin1String("OK")
        && ParseTimeSetting(text, LocalTimeBias(), record.get()))
        SetResult(0, CPayload(std::move(record)));
    else
        SetResult(0);
    return TRUE;
}

BOOL CSendCmdThread::cmd_SET_TIME_SETTING(const QString &text, int phase)
{
    return SendPlain(text, phase) || CodeOnOk(text);
}

BOOL CSendCmdThread::cmd_GET_FAX_SETTING(const QString &text, int phase)
{
    if (SendPlain(text, phase))
        return TRUE;
    if (Feedback(text) == QLatin1String("OK"))
        SetResult(0, MakePayload<CMD_FAX_SETTING>(ParseFaxSetting(text)));
    else
        SetResult(0);
    return TRUE;
}

BOOL CSendCmdThread::cmd_SET_FAX_SETTING(const QString &text, int phase)
{
    return SendPlain(text, phase) || CodeOnOk(text);
}

BOOL CSendCmdThread::cmd_DISTRIBUTE_FAX(const QString &text, int phase)
{
    if (SendPlain(text, phase))
        return TRUE;
    // The owner marks the fax distributed on the message; a waiter (the remark of the
    // distribution) learns the result too.
    const bool ok = Feedback(text) == QLatin1String("OK");
    if (ok)
        PostMsg(WM_CMD_DISTRIBUTE_OK, WPARAM(NumberOf(text, "TASKID")), LPARAM(m_dwServerId.load()));
    // Sent even when nobody waits; SetResult then logs and drops it, and the message above has
    // already told the owner.
    SetResult(ok ? -1 : 0);
    return TRUE;
}

BOOL CSendCmdThread::cmd_USER_PWD_MODIFY(const QString &text, int phase)
{
    return SendPlain(text, phase) || CodeOnOk(text);
}

BOOL CSendCmdThread::cmd_DELETE_FAX(const QString &text, int phase)
{
    if (SendPlain(text, phase))
        return TRUE;
    const QString feedback = Feedback(text);
    // Four outcomes: -1 for "OK" with REMOVE "true", 0x1FFFFFFF for "OK" without it, 0xFFFF for
    // "NOT FOUND", and 0 for any other feedback. Callers must compare the value, not just test it
    // for zero.
    intptr_t code = 0;
    if (feedback == QLatin1String("OK"))
        code = GetValue(text, QStringLiteral("REMOVE")) == QLatin1String("true") ? -1 : 0x1FFFFFFF;
    else if (feedback == QLatin1String("NOT FOUND"))
        code = 0xFFFF;
    SetResult(code);
    return TRUE;
}

BOOL CSendCmdThread::cmd_GET_SVR_INFO(const QString &text, int phase)
{
    return SendPlain(text, phase) || HeapReplyOnOk(text);
}

BOOL CSendCmdThread::cmd_GET_PUB_SMTP_SETTING(const QString &text, int phase)
{
    return SendPlain(text, phase) || HeapReplyOnOk(text);
}

BOOL CSendCmdThread::cmd_SET_PUB_SMTP_SETTING(const QString &text, int phase)
{
    return SendPlain(text, phase) || CodeOnOk(text);
}

BOOL CSendCmdThread::cmd_MODIFY_FAX(const QString &text, int phase)
{
    if (SendPlain(text, phase))
        return TRUE;
    if (Feedback(text) == QLatin1String("OK"))
        PostMsg(WM_CMD_MODIFY_FAX_OK, WPARAM(NumberOf(text, "TASKID")), LPARAM(m_dwServerId.load()));
    return TRUE;
}

BOOL CSendCmdThread::cmd_RESET_SYSTEM(const QString &text, int phase)
{
    return SendPlain(text, phase) || CodeOnOk(text);
}

BOOL CSendCmdThread::cmd_SEND_FAX_RETRY(const QString &text, int phase)
{
    if (SendPlain(text, phase))
        return TRUE;
    if (Feedback(text) == QLatin1String("RETRY_OK"))
        PostTaskHeader(NumberOf(text, "TASKID"), 5);
    return TRUE;
}

BOOL CSendCmdThread::cmd_GET_NEW_FAX(const QString &text, int phase)
{
    if (SendPlain(text, phase))
        return TRUE;
    // Always a string: the waiter tells success by the FEEDBACK in it.
    if (Feedback(text) == QLatin1String("OK"))
        SetResult(0, MakePayload<QString>(text));
    else
        SetResult(0, MakePayload<QString>(GetValue(text, QStringLiteral("ERROR"))));
    return TRUE;
}

// The phase is passed on as well, so both the sending and the reading are shared.
BOOL CSendCmdThread::cmd_GET_SERVER_BUSY(const QString &text, int phase)
{
    return cmd_GET_NEW_FAX(text, phase);
}

BOOL CSendCmdThread::cmd_GET_SERVER_BIND(const QString &text, int phase)
{
    return SendPlain(text, phase) || HeapReplyOnOk(text);
}

BOOL CSendCmdThread::cmd_SET_SERVER_BIND(const QString &text, int phase)
{
    return SendPlain(text, phase) || CodeOnOk(text);
}

// Raw phases.

BOOL CSendCmdThread::cmd_DOWN_FILE(const QString &text, int phase)
{
    if (phase == 1) {
        // Kept from the request because recvbuf_DOWN_FILE counts blocks of this size to know when
        // to ask for the next one. A missing or non-positive value becomes 1200.
        m_nBufSize = NumberOf(text, "BUFSIZE");
        if (m_nBufSize <= 0)
            m_nBufSize = 1200;
        m_objPeer.SendLine(text);
        return TRUE;
    }
    if (Feedback(text) != QLatin1String("OK")) {
        PostMsg(WM_CMD_DOWN_FILE_FAILED, 0, LPARAM(0));
        return TRUE;
    }
    const QString lengthText = GetValue(text, QStringLiteral("FILE_LEN"));
    qsizetype end = 0;
    // The whole text must be a number: for "12a" the parse stops at 2 while the size is 3, and the
    // download is reported failed with WPARAM 1. A plain refusal has 0 there.
    const int length = CrtStrToL(lengthText, 10, &end);
    if (length < 0 || end != lengthText.size() || lengthText.isEmpty()) {
        // A length that is no count of bytes cannot be waited for.
        WriteLog(nullptr, u"CSendCmdThread::cmd_DOWN_FILE() bad FILE_LEN \"%s\"\r\n", lengthText);
        PostMsg(WM_CMD_DOWN_FILE_FAILED, 1, LPARAM(0));
        return TRUE;
    }
    PostMsg(WM_CMD_DOWN_FILE_LEN, WPARAM(length), LPARAM(0));
    if (length == 0) {
        // An empty file is complete as announced; no raw phase follows.
        PostMsg(WM_CMD_DOWN_FILE_DONE, 0, LPARAM(0));
        return TRUE;
    }
    // AfterReply runs as soon as this handler returns and, with an empty queue, would close the
    // connection before the first byte of the file.
    m_bKeepConnect = TRUE;
    m_nTotalLen = length;
    m_nDoneLen = 0;
    m_nBlockLen = 0;
    // The bytes after this reply are file data, so OnRecv must stop reading strings from here on.
    m_pfnRecvBuf = &CSendCmdThread::recvbuf_DOWN_FILE;
    m_objPeer.SendLine(QStringLiteral("R"));
    return TRUE;
}

// Passes the file on in pieces as they arrive and asks for each further block with "R". A file of
// 3000 bytes with blocks of 1200 comes as 1200, 1200 and 600; the first "R" was sent by
// cmd_DOWN_FILE, the other two go out at 1200 and 2400.
void CSendCmdThread::recvbuf_DOWN_FILE(int)
{
    while (m_nDoneLen < m_nTotalLen) {
        // Never more than the block asked for, nor beyond the announced length: what follows
        // the file is the next message.
        const int want = qMin(m_nBufSize - m_nBlockLen, m_nTotalLen - m_nDoneLen);
        auto buffer = std::make_unique<QByteArray>(want, '\0');
        const int taken = m_objPeer.ReadData(buffer->data(), want);
        if (taken <= 0)
            return;
        // Fewer bytes than wanted may have come; the message must not carry the zero filling
        // behind them.
        buffer->truncate(taken);
        m_nDoneLen += taken;
        m_nBlockLen += taken;
        PostMsg(WM_CMD_DOWN_FILE_DATA, WPARAM(taken), CPayload(std::move(buffer)));
        // Tested before the block end: when the last block is a full one, no further "R" may go
        // out after the file.
        if (m_nDoneLen >= m_nTotalLen) {
            m_pfnRecvBuf = nullptr;
            ResetTransfer();
            PostMsg(WM_CMD_DOWN_FILE_DONE, 0, LPARAM(0));
            Trace("CSendCmdThread::recvbuf_DOWN_FILE() done\r\n");
            return;
        }
        if (m_nBlockLen >= m_nBufSize) {
            m_nBlockLen = 0;
            m_objPeer.SendLine(QStringLiteral("R"));
        }
    }
}

// The request announces the length, an "OK" is answered with START, and then the server draws each
// block with "R". m_strFilePath must be set before the request is sent.
BOOL CSendCmdThread::cmd_UP_FILE(const QString &text, int phase)
{
    if (phase == 1) {
        m_nBufSize = NumberOf(text, "BUFSIZE");
        if (m_nBufSize <= 0)
            m_nBufSize = 1200;
        m_nTotalLen = NumberOf(text, "FILELEN");
        // Opened before anything is sent, so that the server is not asked to expect a file that
        // cannot be read.
        m_hFile = ::open(m_strFilePath.toLocal8Bit().constData(), O_RDONLY | O_CLOEXEC);
        if (m_hFile < 0 || m_nTotalLen < 0) {
            WriteLog(nullptr, u"CSendCmdThread::cmd_UP_FILE() cannot open %s\r\n", m_strFilePath);
            // Also closes the file when it did open and the announced length was negative.
            ResetTransfer();
            PostMsg(WM_CMD_UP_FILE_FAILED, 0, LPARAM(0));
            // Nothing went out, so no reply will come: go on as after one.
            m_bWaitReply = false;
            // May send the next request from inside the SendNextCmd that called this handler, so
            // nothing of this request may be touched afterwards.
            AfterReply();
            return TRUE;
        }
        m_objPeer.SendLine(text);
        return TRUE;
    }
    if (m_bUploadCut) {
        // Answered before the last block, even with "OK": the file did not get through whole.
        m_bUploadCut = false;
        WriteLog(nullptr, u"CSendCmdThread::cmd_UP_FILE() reply before the end of the upload\r\n");
        PostMsg(WM_CMD_UP_FILE_FAILED, 0, LPARAM(0));
        return TRUE;
    }
    // Only an acceptance of a request whose file is open starts the upload; an "OK" after the
    // upload (its file closed) must not start it again.
    if (Feedback(text) == QLatin1String("OK") && !m_pfnSendBuf && m_hFile >= 0) {
        PostMsg(WM_CMD_UP_FILE_LEN, WPARAM(m_nTotalLen), LPARAM(0));
        m_bKeepConnect = TRUE;
        // Set before START goes out, so that the "R" that follows is taken as a call for a block
        // and not as reply text.
        m_pfnSendBuf = &CSendCmdThread::sendbuf_UP_FILE;
        m_objPeer.SendLine(wformat(u"<ACTION>%s</ACTION><UPLOAD>%s</UPLOAD>",
                                   GetValue(text, QStringLiteral("ACTION")),
                                   u"START"));
    } else if (Feedback(text) != QLatin1String("OK")) {
        PostMsg(WM_CMD_UP_FILE_FAILED, 0, LPARAM(0));
    }
    return TRUE;
}

// After a failed block the server's count no longer matches what was sent, so the connection is
// given up and not used for another request.
void CSendCmdThread::FailUpload()
{
    ResetTransfer();
    PostMsg(WM_CMD_UP_FILE_FAILED, 0, LPARAM(0));
    CloseConnection();
}

void CSendCmdThread::sendbuf_UP_FILE(int flag)
{
    if (flag) {
        // The peer said something else than "R": the upload ends here, nothing more is sent,
        // and the reply's handler reports it failed.
        m_bUploadCut = m_nDoneLen < m_nTotalLen;
        // ResetTransfer is not used here: it would clear m_bUploadCut before cmd_UP_FILE has read
        // it. OnRecv clears the send pointer itself.
        if (m_hFile >= 0) {
            ::close(m_hFile);
            m_hFile = -1;
        }
        return;
    }
    // Reached by an empty file: with length 0 the first "R" already finds nothing left to send.
    if (m_nDoneLen >= m_nTotalLen) {
        ResetTransfer();
        CloseConnection();
        PostMsg(WM_CMD_UP_FILE_DONE, 0, LPARAM(0));
        Trace("CSendCmdThread::sendbuf_UP_FILE() done\r\n");
        return;
    }
    // The block stops at the announced length, whatever the file holds beyond it.
    const int want = qMin(m_nBufSize, m_nTotalLen - m_nDoneLen);
    QByteArray buffer(want, '\0');
    int got = 0;
    // A read may return less than asked, so the block is filled piece by piece. An interrupted
    // call is repeated; the end of the file or an error leaves the block short.
    while (got < want) {
        const ssize_t n = ::read(m_hFile, buffer.data() + got, size_t(want - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += int(n);
    }
    if (got < want) {
        // The file is shorter than announced: the peer would wait for bytes that never come.
        WriteLog(nullptr, u"CSendCmdThread::sendbuf_UP_FILE() short read %d of %d\r\n", got, want);
        FailUpload();
        return;
    }
    if (m_objPeer.Send(buffer.constData(), got) != got) {
        FailUpload();
        return;
    }
    PostMsg(WM_CMD_UP_FILE_SENT, WPARAM(got), LPARAM(0));
    m_nDoneLen += got;
    // The last block ends the upload without waiting for another "R". The connection stays open
    // for the server's closing reply, which cmd_UP_FILE accepts without a restart because the file
    // is closed.
    if (m_nDoneLen >= m_nTotalLen) {
        ResetTransfer();
        PostMsg(WM_CMD_UP_FILE_DONE, 0, LPARAM(0));
        Trace("CSendCmdThread::sendbuf_UP_FILE() done\r\n");
    }
}

// On "OK" with a positive AMOUNT that many raw header records follow. With any other reply nothing
// is posted.
BOOL CSendCmdThread::cmd_GET_SEND_FAX_STATUS(const QString &text, int phase)
{
    if (SendPlain(text, phase))
        return TRUE;
    const int amount = NumberOf(text, "AMOUNT");
    if (Feedback(text) != QLatin1String("OK") || amount <= 0)
        return TRUE;
    m_nBufCount = amount;
    m_bKeepConnect = TRUE;
    m_nBufSize = kRecordSize;
    // Multiplied in 64 bits and capped, since a large AMOUNT would overflow an int. The receiving
    // function counts records, not this length.
    m_nTotalLen = int(qMin<qint64>(qint64(amount) * kRecordSize, INT32_MAX));
    m_record.clear();
    m_pfnRecvBuf = &CSendCmdThread::recvbuf_GET_SEND_FAX_STATUS;
    m_objPeer.SendLine(QStringLiteral("R"));
    return TRUE;
}

// Reads one record per "R" and posts it as a header; WPARAM 777 marks a record, 888 with no header
// the end of the list.
void CSendCmdThread::recvbuf_GET_SEND_FAX_STATUS(int)
{
    Trace("CSendCmdThread::recvbuf_GET_SEND_FAX_STATUS()\r\n");
    while (m_nBufCount > 0) {
        // A record may come in pieces: gather it whole before it counts.
        const int missing = kRecordSize - int(m_record.size());
        char piece[kRecordSize];
        const int taken = m_objPeer.ReadData(piece, missing);
        if (taken <= 0)
            return;
        m_record.append(piece, taken);
        // The part stays in m_record, and the next call asks just for the missing bytes.
        if (m_record.size() < kRecordSize)
            return;
        auto header = std::make_unique<FAX_HEADER>();
        std::memcpy(header->bytes, m_record.constData(), FAX_HEADER_SIZE);
        m_record.clear();
        // Done on the whole record, since a time field may have been split between two reads.
        HeaderTimesToLocal(header.get());
        char line[160];
        std::snprintf(line,
                      sizeof line,
                      "CSendCmdThread::recvbuf_GET_SEND_FAX_STATUS() TASK_ID = %d STATUS = %d\r\n",
                      int(ReadLE32(header->bytes + FaxHeaderField::TaskId)),
                      int(ReadLE32(header->bytes + FaxHeaderField::Status)));
        Trace(line);
        PostMsg(WM_FAX_HEADER, 777, CPayload(std::move(header)));
        --m_nBufCount;
        if (m_nBufCount <= 0) {
            m_pfnRecvBuf = nullptr;
            CloseConnection();
            PostMsg(WM_FAX_HEADER, 888, CPayload());
            Trace("CSendCmdThread::recvbuf_GET_SEND_FAX_STATUS() m_nBufCount<=0\r\n");
            return;
        }
        std::snprintf(line,
                      sizeof line,
                      "CSendCmdThread::recvbuf_GET_SEND_FAX_STATUS() m_nBufCount=%d\r\n",
                      m_nBufCount);
        Trace(line);
        // The next record is requested after this one is complete and posted, so at most one
        // record is under way.
        m_objPeer.SendLine(QStringLiteral("R"));
    }
}

BOOL CSendCmdThread::cmd_GET_FAX_LIST_BY_IDX(const QString &text, int phase)
{
    if (phase != 1)
        return TRUE; // the headers come raw; there is no text reply to read
    // One record per index: "3,7,9" has two commas and gives 3. An empty list counts as 1.
    const int count = 1 + int(GetValue(text, QStringLiteral("IDX_LIST")).count(QLatin1Char(',')));
    m_nBufCount = count;
    m_nTotalLen = int(qMin<qint64>(qint64(count) * kRecordSize, INT32_MAX));
    m_nDoneLen = 0;
    m_pListBuf.reset();
    m_bListFailed = false;
    m_bUploadCut = false;
    m_objPeer.SendLine(text);
    m_pfnRecvBuf = &CSendCmdThread::recvbuf_GET_FAX_LIST_BY_IDX;
    return TRUE;
}

// Collects all headers into one buffer of the full expected size and posts it once it is full. The
// first read also has to tell a refusal from data.
void CSendCmdThread::recvbuf_GET_FAX_LIST_BY_IDX(int)
{
    while (m_nDoneLen < m_nTotalLen) {
        const bool first = !m_pListBuf && !m_bListFailed;
        if (first)
            m_pListBuf = std::make_unique<QByteArray>(m_nTotalLen, '\0');
        if (!m_pListBuf)
            return;
        const int taken = m_objPeer.ReadData(m_pListBuf->data() + m_nDoneLen,
                                             m_nTotalLen - m_nDoneLen);
        if (taken <= 0)
            return;
        if (first) {
            // A refusal comes as text where the headers would be; read it with its length,
            // never past what was taken.
            const int units = qMin(taken, 2046) / 2;
            // Whole UTF-16 units are read, at most 1023 of them: 101 bytes taken give 50 units, or
            // 100 bytes, and the odd byte is left out.
            const QString head
                = ReadUtf16Field(reinterpret_cast<const unsigned char *>(m_pListBuf->constData()),
                                 size_t(units) * 2);
            if (GetValue(head, QStringLiteral("FEEDBACK")) == QLatin1String("FAILED")) {
                // Marks the list as finished, so that the loop takes no more bytes for it.
                m_nDoneLen = m_nTotalLen;
                PostMsg(WM_CMD_FAX_LIST_FAILED, 0, LPARAM(0));
                m_pListBuf.reset();
                m_bListFailed = true;
                // The data message follows a refusal as well, with the expected length but an
                // empty payload, so a receiver must test the payload and not the length.
                PostMsg(WM_CMD_FAX_LIST_DATA, WPARAM(m_nTotalLen), CPayload());
                return;
            }
        }
        m_nDoneLen += taken;
        // The move leaves m_pListBuf empty, and the loop ends here because the full length is
        // reached.
        if (m_nDoneLen >= m_nTotalLen)
            PostMsg(WM_CMD_FAX_LIST_DATA, WPARAM(m_nTotalLen), CPayload(std::move(m_pListBuf)));
    }
}
