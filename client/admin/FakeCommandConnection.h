#pragma once

#include "client/admin/CommandConnection.h"

#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <mutex>

// A scripted command connection for the administration dialogs' tests. Each SendCmd records
// the request and plays the next scripted answer: a result code (-1, 65535 ...), a reply text
// (the heap copy a reading action gives), silence (the wait runs out), or a start that fails
// (SendCmd returns FALSE). An empty script answers with silence. A code or text answer sets
// the result and signals the armed event at once, as the connection's thread would.
class CFakeCommandConnection : public ICommandConnection
{
public:
    void QueueCode(intptr_t code);
    void QueueText(const QString &reply);
    void QueueSilence();
    void QueueSendFailure();
    // A reading action's record (the heap object the connection parses a reply into).
    template<class T>
    void QueueRecord(const T &record)
    {
        QueueObject([record] { return MakePayload<T>(record); });
    }
    void QueueObject(std::function<CPayload()> make);

    void SetOwner(HWND owner) override { m_owner = owner; }
    void SetKeepConnect(bool keep) override { m_keep = keep; }
    void SetUploadFile(const QString &path) override { m_uploadFile = path; }
    BOOL SendCmd(const QString &request) override;
    EventHandle ArmWaiter() override;
    CSendCmdThread::WaitResult FinishWait(DWORD waitResult) override;
    bool Stop(DWORD boundMs) override;

    // What the dialog did with it.
    QStringList Requests() const;
    HWND Owner() const { return m_owner; }
    bool KeepConnect() const { return m_keep; }
    QString UploadFile() const { return m_uploadFile; }
    int StopCount() const { return m_stops; }
    DWORD LastStopBound() const { return m_lastBound; }
    // The event of the last armed waiter (kept, so a test can signal it late) and whether a
    // waiter is still armed.
    EventHandle LastEvent() const { return m_lastEvent; }
    bool WaiterArmed() const;

private:
    struct Answer
    {
        enum Kind { Code, Text, Object, Silence, SendFailure } kind = Silence;
        intptr_t code = 0;
        QString text;
        std::function<CPayload()> make;
    };

    mutable std::mutex m_lock;
    std::deque<Answer> m_script;
    QStringList m_requests;
    HWND m_owner = 0;
    bool m_keep = false;
    QString m_uploadFile;
    int m_stops = 0;
    DWORD m_lastBound = 0;
    EventHandle m_event;
    EventHandle m_lastEvent;
    intptr_t m_result = 0;
    CPayload m_object;
};
