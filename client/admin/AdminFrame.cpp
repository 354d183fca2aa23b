#include "AdminFrame.h"

#include "client/admin/AdminStrings.h"
#include "platform/ui/StringTable.h"

#include <atomic>

QString AdminReply::Text()
{
    const std::unique_ptr<QString> text = object.Take<QString>();
    return text ? *text : QString();
}

CAdminFrame::CAdminFrame(IAdminView &view, IAdminMessageSink &boxes, AdminTimings timings)
    : m_view(view)
    , m_boxes(boxes)
    , m_timings(timings)
{}

void CAdminFrame::PrepareMember(ICommandConnection &connection)
{
    connection.SetOwner(m_view.Handle());
    connection.SetKeepConnect(true);
}

AdminReply CAdminFrame::Request(ICommandConnection &connection,
                                const QString &request,
                                Wait wait,
                                UINT failTextId,
                                int buttonId)
{
    AdminReply reply;
    if (m_waiting) {
        reply.status = AdminReply::SendFailed;
        return reply;
    }
    if (buttonId)
        m_view.EnableControl(buttonId, false);
    const EventHandle event = connection.ArmWaiter();
    if (!connection.SendCmd(request)) {
        connection.FinishWait(WAIT_FAILED);
        reply.status = AdminReply::SendFailed;
        Box(IDS_SEND_CMD_FAILED, MB_ICONERROR);
    } else {
        if (!m_calls)
            m_calls = std::make_unique<CBackgroundCalls>(m_boxes.Progress());
        // The waiting thread holds only the event and the result, never the connection,
        // which the dialog may stop and free once the user has given up.
        auto result = std::make_shared<std::atomic<DWORD>>(WAIT_TIMEOUT);
        const DWORD totalMs = wait == Wait::Sliced ? m_timings.syncWaitMs : m_timings.plainWaitMs;
        m_waiting = true;
        // The wait ends by its event alone: a reply sets it, and so does the user who gives up.
        const bool waited = m_calls->Run(
            [event, result, totalMs] { *result = WaitForSingleObject(event, totalMs); });
        m_waiting = false;
        if (!waited) {
            // The user gave up: the waiting thread ends at once, and the connection drops the
            // request below so that its late reply cannot answer a later one.
            event->Set();
        }
        CSendCmdThread::WaitResult r = connection.FinishWait(waited ? result->load() : WAIT_TIMEOUT);
        reply.code = r.code;
        reply.object = std::move(r.object);
        reply.status = r.code != 0 ? AdminReply::Answered : AdminReply::NoReply;
        if (!reply.Ok() && failTextId)
            Box(failTextId, MB_ICONERROR);
    }
    if (buttonId)
        m_view.EnableControl(buttonId, true);
    return reply;
}

int CAdminFrame::Box(UINT textId, UINT flags)
{
    return Box(LoadString(textId), flags);
}

int CAdminFrame::Box(const QString &text, UINT flags)
{
    return m_boxes.Show(text, LoadString(IDS_ADMIN_CAPTION), flags);
}

void CAdminFrame::Close(ICommandConnection *connection)
{
    if (connection)
        connection->Stop(m_timings.stopBoundMs);
}
