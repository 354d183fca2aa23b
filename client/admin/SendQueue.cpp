/*
 * Lists the queued faxes of each logged-in server, pauses the selected ones and opens one in the
 * viewer. List and pause requests go out through Send, and their answers come back later through
 * OnMessage, which adds and removes the rows. Connections that sent their request stay in
 * m_connections until the next refresh or OnDestroy stops them, so both kinds of request share one
 * lifetime. After OnDestroy, m_closed makes OnMessage ignore whatever still arrives.
 */
#include "SendQueue.h"

#include "client/admin/AdminFaxRows.h"
#include "client/admin/AdminStrings.h"
#include "client/session/CmdRequests.h"
#include "client/session/FaxHeaderMessage.h"
#include "client/session/LoginThread.h"
#include "client/store/FaxHeader.h"
#include "platform/text/WFormat.h"
#include "platform/ui/StringTable.h"

namespace {

constexpr UINT IDS_QUEUE_GET_FAILED = 51492;
constexpr UINT IDS_DOWNLOADING_FAX = 52542;

} // namespace

CSendQueue::CSendQueue(ISendQueueView &view,
                       IAdminMessageSink &boxes,
                       SendQueueServices services,
                       AdminTimings timings)
    : m_view(view)
    , m_services(std::move(services))
    , m_frame(view, boxes, timings)
{}

void CSendQueue::OnInitDialog()
{
    OnRefresh();
}

// A connection that closes after its answer; the dialog keeps it until it closes itself.
bool CSendQueue::Send(const QString &server, const QString &request, bool reportFailure)
{
    std::unique_ptr<ICommandConnection> connection = m_services.connect(server);
    // The owner is set before sending because the answers reach OnMessage as messages to that
    // window, not through a return value.
    connection->SetOwner(m_view.Handle());
    connection->SetKeepConnect(false);
    if (connection->SendCmd(request)) {
        // The connection must outlive this call, as its answer is still to come. One that failed
        // to send is destroyed on return instead.
        m_connections.push_back(std::move(connection));
        return true;
    }
    if (reportFailure)
        m_frame.Box(IDS_QUEUE_GET_FAILED, MB_ICONERROR);
    return false;
}

// Starts a new list from nothing. Pause requests still under way are stopped too, because they are
// in the same m_connections.
void CSendQueue::OnRefresh()
{
    m_view.EnableControl(ISendQueueView::kRefresh, false);
    m_view.RemoveAllRows();
    // With no rows left to select, this disables Stop and View.
    OnSelectionChanged();
    // The answers of an earlier refresh are in, or their connections get their bound now.
    for (auto &earlier : m_connections)
        earlier->Stop(m_frame.Timings().stopBoundMs);
    m_connections.clear();
    const std::optional<QString> request = CmdSendFaxStatusRequest(QStringLiteral("all in queue"));
    bool sent = false;
    // Send stands left of the || so that it runs for every server. The other way round, the first
    // success would skip the remaining servers.
    for (const QString &server : m_services.loggedInServers())
        sent = Send(server, request.value_or(QString()), true) || sent;
    // Only a connection's end gives "Refresh" back: with none under way it comes back now.
    if (!sent)
        m_view.EnableControl(ISendQueueView::kRefresh, true);
}

bool CSendQueue::OnMessage(MSG &msg)
{
    if (m_closed)
        return false;
    switch (msg.message) {
    case WM_FAX_HEADER: {
        // The record is taken into a unique_ptr, so it is freed on every path, also when wParam is
        // none of the three known values.
        const std::unique_ptr<FAX_HEADER> record = msg.payload.Take<FAX_HEADER>();
        if (msg.wParam == kRecord && record) {
            m_view.InsertRow(AdminFaxRows::QueueCells(*record, QLocale::system()),
                             AdminFaxRows::TaskId(*record));
        } else if (msg.wParam == kPaused && record) {
            // A pause answer with status 5 or 6 leaves the row in the list; with any other status
            // the row goes.
            const int status = AdminFaxRows::Status(*record);
            if (status != 5 && status != 6) {
                // Task ids are the server's own: only the answering server's row goes.
                const uint32_t taskId = AdminFaxRows::TaskId(*record);
                // Builds the id in the form of the server id column, eight upper-case hex digits:
                // 0x1A2B becomes "00001A2B".
                const QString server
                    = QStringLiteral("%1")
                          .arg(AdminFaxRows::ServerId(*record), 8, 16, QLatin1Char('0'))
                          .toUpper();
                // Runs from the last row up, since removing a row shifts the ones below it and a
                // forward loop would skip one.
                for (int row = m_view.RowCount() - 1; row >= 0; --row) {
                    if (m_view.RowTaskId(row) == taskId
                        && m_view.RowText(row, AdminFaxRows::kQueueServerId) == server)
                        m_view.RemoveRow(row);
                }
                m_view.EnableControl(ISendQueueView::kSelectAll, m_view.RowCount() > 0);
                OnSelectionChanged();
            }
        } else if (msg.wParam == kEnd) {
            m_view.EnableControl(ISendQueueView::kSelectAll, true);
        }
        return true;
    }
    // The first connection to close gives Refresh back, even while others are still running; a
    // refresh started then stops those.
    case WM_LOGIN_THREAD_LOST:
        m_view.EnableControl(ISendQueueView::kRefresh, true);
        return true;
    default:
        return false;
    }
}

// Sends one pause request per selected row, each on its own connection. The rows stay until the
// server's kPaused answer removes them, and a request that cannot be sent shows no box.
void CSendQueue::OnStop()
{
    for (const int row : m_view.SelectedRows()) {
        const QString server
            = m_services.serverById(m_view.RowText(row, AdminFaxRows::kQueueServerId));
        // An empty result means that the row's server id leads to no address, so there is nowhere
        // to send the request.
        if (server.isEmpty())
            continue;
        Send(server, CmdPauseRequest(int(m_view.RowTaskId(row))), false);
    }
}

void CSendQueue::OnSelectAll()
{
    m_view.SelectAllRows();
    OnSelectionChanged();
}

void CSendQueue::OnSelectionChanged()
{
    // Stop works on one or more rows, View on exactly one.
    const qsizetype selected = m_view.SelectedRows().size();
    m_view.EnableControl(ISendQueueView::kStop, selected >= 1);
    m_view.EnableControl(ISendQueueView::kView, selected == 1);
}

// Downloads the selected fax to a fixed local name, then starts the viewer on it. The download
// finishes before this goes on, so the file is there when the viewer opens it.
void CSendQueue::OnView()
{
    if (!m_services.connected()) {
        m_frame.Box(IDS_OFFLINE, MB_OK);
        return;
    }
    const QList<int> rows = m_view.SelectedRows();
    if (rows.isEmpty() || !m_services.transfers)
        return;
    const QString serverPath
        = AdminFaxRows::FaxFileServerPath(m_view.RowText(rows.first(), AdminFaxRows::kQueueFileId));
    if (serverPath.isEmpty())
        return;
    ServerDownload download;
    download.caption = QStringLiteral("Orvane");
    download.text = LoadString(IDS_DOWNLOADING_FAX);
    download.localPath = m_services.programFolder + QStringLiteral("AdminViewSendingFax.tif");
    download.serverPath = serverPath;
    download.serverAddr
        = m_services.serverById(m_view.RowText(rows.first(), AdminFaxRows::kQueueServerId));
    // A cancelled or failed download ends here without a box from this class.
    if (m_services.transfers->Download(download) != IAdminTransfers::Done)
        return;
    const QString viewer = m_services.installFolder + QStringLiteral("Lintrel");
    if (!m_services.launch(viewer, download.localPath + QStringLiteral(" /view")))
        m_frame.Boxes().Show(wformat(u"Lintrel excute failed - %s!", viewer), QString(), MB_OK);
}

void CSendQueue::OnDestroy()
{
    // Set before the connections are stopped, so that messages posted while they end no longer
    // touch the view.
    m_closed = true;
    for (auto &connection : m_connections)
        connection->Stop(m_frame.Timings().stopBoundMs);
    m_connections.clear();
}
