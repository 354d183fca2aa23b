#pragma once

#include "LoginThread.h"
#include "platform/messages/Event.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <deque>
#include <mutex>

// Results of the command connection to its owner (WM_USER based). "heap" blocks travel as the
// message's payload and belong to the receiver.
// WM_FAX_HEADER (FaxHeaderMessage.h): wParam 999/777/888, heap FAX_HEADER or none.
constexpr UINT WM_CMD_DISTRIBUTE_OK = WM_USER + 506;    // TASKID, server identifier
constexpr UINT WM_CMD_DOWN_FILE_LEN = WM_USER + 509;    // FILE_LEN, 0
constexpr UINT WM_CMD_DOWN_FILE_DATA = WM_USER + 510;   // byte count, heap QByteArray
constexpr UINT WM_CMD_DOWN_FILE_DONE = WM_USER + 511;   // 0, 0
constexpr UINT WM_CMD_FAX_LIST_DATA = WM_USER + 513;    // expected bytes, heap QByteArray or none
constexpr UINT WM_CMD_DOWN_FILE_FAILED = WM_USER + 515; // 0 refused, 1 unreadable FILE_LEN; 0
constexpr UINT WM_CMD_FAX_LIST_FAILED = WM_USER + 516;  // 0, 0
constexpr UINT WM_CMD_MODIFY_FAX_OK = WM_USER + 517;    // TASKID, server identifier
constexpr UINT WM_CMD_UP_FILE_LEN = WM_USER + 518;      // FILELEN, 0
constexpr UINT WM_CMD_UP_FILE_SENT = WM_USER + 519;     // byte count, 0
constexpr UINT WM_CMD_UP_FILE_DONE = WM_USER + 520;     // 0, 0
constexpr UINT WM_CMD_UP_FILE_FAILED = WM_USER + 522;   // 0, 0
constexpr UINT WM_CMD_NO_REPLY = WM_USER + 701;         // 0, 0
constexpr UINT WM_CMD_NETWORK_SET = WM_USER + 702;      // 1 and VERIFY_WAIT, or 0 and 0
constexpr UINT WM_CMD_NETWORK_VERIFIED = WM_USER + 703; // 1 or 0, 0
constexpr UINT WM_CMD_NETWORK_DATA = WM_USER + 704;     // 20 and heap QString, or 0 and none
constexpr UINT WM_USER_LIST_READY = WM_USER + 705;      // VER, heap QStringList
// Posted by the command connection to itself: send the next queued request.
constexpr UINT WM_SEND_NEXT_CMD = WM_USER + 833;

// Waits for the event in `slices` waits of total/slices ms each. Returns at once with
// WAIT_OBJECT_0 when the event is set (WAIT_FAILED for a null event); after a slice that timed
// out it returns WAIT_TIMEOUT when the abort word is nonzero; WAIT_TIMEOUT after all slices, and
// at once for fewer than one slice.
DWORD WaitWithAbort(const EventHandle &event,
                    DWORD totalMs,
                    const std::atomic<intptr_t> *abort,
                    int slices);
DWORD WaitWithAbort(const EventHandle &event,
                    DWORD totalMs,
                    const std::atomic<int> *abort,
                    int slices);

// The connection that carries the server's request/reply commands (service "ORVANE_CMD",
// port 3007 plus the offset). Requests are queued and sent one at a time once logged in; each
// reply is collected until its text ends with ">" and handed to the handler of its ACTION,
// which posts a result to the owner or hands it to a waiter (SendCmdAndWait).
//
// Raw phases (DOWN_FILE, UP_FILE, the status records, the fax list) follow the reply that
// starts them; "R" asks the peer for the next block. During a receive phase every arrival goes
// to the phase's step. After the fax list the step stays installed until the next request, and
// queued requests wait for the next SendCmd. Every raw phase sets m_bKeepConnect, so after a
// DOWN_FILE or UP_FILE the connection stays open until its owner ends the thread.
//
// A waiter whose wait ran out is never handed a later reply: the late result is dropped and the
// connection closed, so the next request logs in afresh. Requests still queued when the thread
// ends are dropped (the owner is told with WM_CMD_NO_REPLY), never sent on a later run.
class CSendCmdThread : public CLoginThread
{
public:
    // An empty address is the client's current server; the account is the current one.
    explicit CSendCmdThread(const QString &serverAddr);
    ~CSendCmdThread() override;

    // Queues a non-empty request and sends it (logging in first when needed); an empty request
    // only kicks the queue. FALSE when nothing could be started.
    BOOL SendCmd(const QString &request);

    // The waiter: queues the request and waits up to m_timings.replyWaitMs (ten slices) for its
    // result.
    // A result that comes after the wait gave up is freed, never handed to a later waiter, and
    // the connection is dropped so that the late reply cannot arrive at all.
    struct WaitResult
    {
        DWORD wait = WAIT_TIMEOUT;
        intptr_t code = 0;  // -1, 0, an action's code, or nonzero with an object
        CPayload object;    // QString, CMD_TIME_SETTING or CMD_FAX_SETTING
        bool ended = false; // released because the connection ended (or could not start)
        template<class T>
        std::unique_ptr<T> Take()
        {
            return object.Take<T>();
        }
    };
    // With an abort word, the wait ends within a slice of it turning nonzero.
    WaitResult SendCmdAndWait(const QString &request, const std::atomic<int> *abort = nullptr);
    // The pieces of SendCmdAndWait, for callers that queue in their own way (and tests): arm
    // an event for the next result, then collect it (and disarm) after the wait.
    EventHandle ArmWaiter();
    WaitResult FinishWait(DWORD waitResult);

    // The action table: 30 names, matched exactly; -1 for a name not in it.
    static constexpr int kActionCount = 30;
    static int FindAction(const QString &name);
    static QString ActionName(int index);

    // Handles one complete reply as the dispatcher does (by its ACTION); for tests and fuzzing.
    void Dispatch(const QString &reply);

    // Set by the caller before queuing an UP_FILE request.
    QString m_strFilePath;
    std::atomic<BOOL> m_bKeepConnect{FALSE};
    // The waiter's result word (also its abort word).
    std::atomic<intptr_t> m_nResult{0};

protected:
    void OnThreadMessage(MSG &msg) override;
    int ExitInstance() override;
    void OnRecv() override;
    void OnLogined() override;

private:
    using Handler = BOOL (CSendCmdThread::*)(const QString &text, int phase);
    using Step = void (CSendCmdThread::*)(int flag);

    BOOL SendNextCmd();
    void ResetTransfer();
    // The tail of a handled reply: the next request, or the end of the connection.
    void AfterReply();
    void CloseConnection();

    // Waiter results: a code (and object) for the armed waiter; dropped when none is armed.
    void SetResult(intptr_t code, CPayload object = CPayload());
    // Releases the armed waiter without touching the result word.
    void ReleaseWaiter(bool ended);

    BOOL SendPlain(const QString &text, int phase);
    BOOL HeapReplyOnOk(const QString &text);
    BOOL CodeOnOk(const QString &text);

    BOOL cmd_GET_NETWORK_SETTING(const QString &text, int phase);
    BOOL cmd_NETWORK_SETTING(const QString &text, int phase);
    BOOL cmd_NETWORK_SETTING_VERIFY(const QString &text, int phase);
    BOOL cmd_SEND_FAX_PAUSE(const QString &text, int phase);
    BOOL cmd_GET_USER_LIST(const QString &text, int phase);
    BOOL cmd_GET_USER_INFO(const QString &text, int phase);
    BOOL cmd_ADD_USER(const QString &text, int phase);
    BOOL cmd_DELETE_USER(const QString &text, int phase);
    BOOL cmd_MODIFY_USER(const QString &text, int phase);
    BOOL cmd_GET_TIME_SETTING(const QString &text, int phase);
    BOOL cmd_SET_TIME_SETTING(const QString &text, int phase);
    BOOL cmd_GET_SEND_FAX_STATUS(const QString &text, int phase);
    BOOL cmd_GET_FAX_SETTING(const QString &text, int phase);
    BOOL cmd_SET_FAX_SETTING(const QString &text, int phase);
    BOOL cmd_DISTRIBUTE_FAX(const QString &text, int phase);
    BOOL cmd_USER_PWD_MODIFY(const QString &text, int phase);
    BOOL cmd_DELETE_FAX(const QString &text, int phase);
    BOOL cmd_GET_SVR_INFO(const QString &text, int phase);
    BOOL cmd_GET_PUB_SMTP_SETTING(const QString &text, int phase);
    BOOL cmd_SET_PUB_SMTP_SETTING(const QString &text, int phase);
    BOOL cmd_DOWN_FILE(const QString &text, int phase);
    BOOL cmd_GET_FAX_LIST_BY_IDX(const QString &text, int phase);
    BOOL cmd_MODIFY_FAX(const QString &text, int phase);
    BOOL cmd_UP_FILE(const QString &text, int phase);
    BOOL cmd_RESET_SYSTEM(const QString &text, int phase);
    BOOL cmd_SEND_FAX_RETRY(const QString &text, int phase);
    BOOL cmd_GET_NEW_FAX(const QString &text, int phase);
    BOOL cmd_GET_SERVER_BUSY(const QString &text, int phase);
    BOOL cmd_GET_SERVER_BIND(const QString &text, int phase);
    BOOL cmd_SET_SERVER_BIND(const QString &text, int phase);

    void recvbuf_DOWN_FILE(int flag);
    void sendbuf_UP_FILE(int flag);
    void recvbuf_GET_SEND_FAX_STATUS(int flag);
    void recvbuf_GET_FAX_LIST_BY_IDX(int flag);
    // A fresh header with only TASK_ID, SERVER_ID and STATUS, posted with 999.
    void PostTaskHeader(int taskId, int status);
    void FailUpload();

    static const Handler kHandlers[kActionCount];

    // The reply collected so far; a peer that never ends one cannot grow it without bound.
    static constexpr qsizetype kMaxReply = 1 << 20;
    QString m_strReply;
    int m_nBufCount = 0;
    int m_nTotalLen = 0;
    int m_nBufSize = 0;
    int m_nDoneLen = 0;
    int m_nBlockLen = 0;
    // The queue and whether a thread runs (or is starting) for it; shared by SendCmd (owner's
    // thread) and the send step.
    std::mutex m_cmdLock;
    std::deque<QString> m_lstCmd;
    bool m_bActive = false;
    std::atomic<bool> m_bWaitReply{true};
    Step m_pfnSendBuf = nullptr;
    Step m_pfnRecvBuf = nullptr;
    // The waiter's event and the object of its result, under one lock with m_nResult.
    std::mutex m_resultLock;
    EventHandle m_hEvent;
    CPayload m_result;
    bool m_bEnded = false;
    int m_hFile = -1;
    // A status record being gathered across reads.
    QByteArray m_record;
    // The fax-list buffer while its headers arrive.
    std::unique_ptr<QByteArray> m_pListBuf;
    bool m_bListFailed = false;
    // The peer answered an upload before its last block.
    bool m_bUploadCut = false;
};
