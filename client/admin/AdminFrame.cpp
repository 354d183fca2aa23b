#include "AdminFrame.h"

#include "client/admin/AdminStrings.h"
#include "platform/ui/StringTable.h"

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
    if (buttonId)
        m_view.EnableControl(buttonId, false);
    const EventHandle event = connection.ArmWaiter();
    AdminReply reply;
    if (!connection.SendCmd(request)) {
        connection.FinishWait(WAIT_FAILED);
        reply.status = AdminReply::SendFailed;
        Box(IDS_SEND_CMD_FAILED, MB_ICONERROR);
    } else {
        const DWORD result = wait == Wait::Sliced
                                 ? WaitWithAbort(event,
                                                 m_timings.syncWaitMs,
                                                 connection.ResultWord(),
                                                 m_timings.syncSlices)
                                 : WaitForSingleObject(event, m_timings.plainWaitMs);
        CSendCmdThread::WaitResult r = connection.FinishWait(result);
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
