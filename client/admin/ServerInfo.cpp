/*
 * Shows the server's identity, versions, line state and storage, and keeps them up to date.
 * OnInitDialog starts a timer, OnTimer sends the request and waits for the reply, and ParseReply
 * turns it into the fields for the view. The timer is started again only after a good answer, so
 * any failure ends the cycle.
 */
#include "ServerInfo.h"

#include "client/admin/AdminStrings.h"
#include "client/session/CmdRequests.h"
#include "client/session/LoginThread.h"
#include "platform/text/WFormat.h"
#include "platform/ui/StringTable.h"

CServerInfo::CServerInfo(IServerInfoView &view,
                         ICommandConnection &connection,
                         IAdminMessageSink &boxes,
                         IAdminTimer &timer,
                         AdminTimings timings)
    : m_view(view)
    , m_connection(connection)
    , m_timer(timer)
    , m_frame(view, boxes, timings)
{}

void CServerInfo::OnInitDialog()
{
    m_frame.PrepareMember(m_connection);
    m_view.ShowInfo(m_fields);
    m_timer.StartTimer(kTimerId, m_frame.Timings().firstRequestMs);
}

void CServerInfo::OnTimer(UINT_PTR id)
{
    if (id != kTimerId)
        return;
    // Killed before the request, so that no tick falls into the wait. Requests never overlap, and
    // the refresh interval counts from the answer.
    m_timer.KillTimer(kTimerId);
    if (m_closed)
        return;
    AdminReply reply = m_frame.Request(m_connection,
                                       CmdRequest(QStringLiteral("GET_SVR_INFO")),
                                       CAdminFrame::Wait::Plain,
                                       0);
    if (reply.status == AdminReply::SendFailed)
        return; // re-armed, the box would come back every second
    const QString text = reply.Text();
    // An accepted reply with no text has nothing to show and counts as a failure.
    if (!reply.Ok() || text.isEmpty()) {
        m_frame.Box(IDS_SVR_INFO_FAILED, MB_ICONERROR);
        // Keeps a late tick from sending another request while the dialog closes.
        m_closed = true;
        m_view.EndDialog(IDCANCEL);
        return;
    }
    m_fields = ParseReply(text);
    m_view.ShowInfo(m_fields);
    m_timer.StartTimer(kTimerId, m_frame.Timings().refreshMs);
}

void CServerInfo::OnDestroy()
{
    m_closed = true;
    m_timer.KillTimer(kTimerId);
    m_frame.Close(&m_connection);
}

// Most values are taken over as received; the line status is translated, and total and free space
// are joined into one storage text.
ServerInfoFields CServerInfo::ParseReply(const QString &reply)
{
    const auto value = [&reply](const char *tag) {
        return CLoginThread::GetValue(reply, QLatin1String(tag));
    };
    ServerInfoFields f;
    f.svrId = value("SVRID");
    f.hwVer = value("HWVER");
    f.biosVer = value("BIOSVER");
    f.mdmVer = value("MDM_VER");
    f.osVer = value("OSVER");
    f.swVer = value("SWVER");
    f.buildTime = value("BUILD_TIME");
    f.cidType = value("CID_TYPE");
    f.lineStat = TranslateLineStatus(value("LINE_STAT"));
    f.storage = wformat(LoadString(IDS_STORAGE_FORMAT), value("SPACE_ALL"), value("SPACE_FREE"));
    return f;
}

// Each entry replaces all its occurrences, also inside longer words, and works on the text the
// entries before it have produced. Reordering the table can therefore change the result.
QString CServerInfo::TranslateLineStatus(QString text)
{
    static const struct
    {
        const char *word;
        UINT id;
    } kWords[] = {
        {"LINE", IDS_LINE_LINE},
        {"UNKNOWN", IDS_LINE_UNKNOWN},
        {"NC", IDS_LINE_NC},
        {"IDLE", IDS_LINE_IDLE},
        {"PICKUP", IDS_LINE_PICKUP},
        {"SENDING", IDS_LINE_SENDING},
        {"RECVING", IDS_LINE_RECVING},
        {"RINGING", IDS_LINE_RINGING},
    };
    for (const auto &w : kWords)
        text.replace(QLatin1String(w.word), LoadString(w.id), Qt::CaseSensitive);
    return text;
}
