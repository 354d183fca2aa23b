/*
 * Edits the list of servers bound to the main server and keeps the client's receive connections in
 * step with it. A timer starts OnRefresh, which asks for the list and rebuilds m_rows from the
 * reply and the connection states. OnAdd and OnRemove each send the complete new list, not just
 * the change, and pass it to ClientContext only once the server has accepted it. m_closed stops
 * timer ticks and lost-connection messages from having an effect once the dialog is ending.
 */
#include "ServerBinding.h"

#include "client/admin/AccountStrings.h"
#include "client/core/ClientContext.h"
#include "client/session/CmdRequests.h"
#include "client/session/LoginThread.h"
#include "platform/text/WFormat.h"
#include "platform/ui/StringTable.h"

CServerBinding::CServerBinding(IServerBindingView &view,
                               ICommandConnection &connection,
                               IAdminMessageSink &boxes,
                               IAdminTimer &timer,
                               IReceiveConnections &receivers,
                               AdminTimings timings)
    : m_view(view)
    , m_connection(connection)
    , m_timer(timer)
    , m_receivers(receivers)
    , m_frame(view, boxes, timings)
{}

// Sends nothing itself: the first list request waits for the timer. Remove stays disabled until a
// row is selected.
void CServerBinding::OnInitDialog()
{
    m_frame.PrepareMember(m_connection);
    m_view.EnableControl(IServerBindingView::kRemove, false);
    m_timer.StartTimer(kTimerId, m_frame.Timings().firstRequestMs);
}

void CServerBinding::OnTimer(UINT_PTR id)
{
    if (id != kTimerId)
        return;
    // The timer would go on firing, so it is killed first and each start gives a single refresh.
    m_timer.KillTimer(kTimerId);
    if (!m_closed)
        OnRefresh();
}

// Example: "|a||b" with main address "a" splits into "", "a", "" and "b", and only "b" is
// returned. Order and duplicates are kept.
QStringList CServerBinding::ParseBind(const QString &bind, const QString &mainAddress)
{
    QStringList addresses;
    for (QString piece : bind.split(QLatin1Char('|'))) {
        // "a||b" holds an empty piece: no row for it.
        if (piece.isEmpty() || piece == mainAddress)
            continue;
        addresses.append(piece);
    }
    return addresses;
}

// The list "b", "c" gives "b|c". An empty list gives an empty value, which is what removing the
// last binding sends.
QString CServerBinding::BuildBind(const QStringList &addresses)
{
    return addresses.join(QLatin1Char('|'));
}

bool CServerBinding::IsBindableAddress(const QString &address)
{
    return !address.isEmpty() && !address.contains(QLatin1Char('|'))
           && CTagMessage::IsSafeValue(address);
}

// Looks the address up among the main and further receive connections. An address without a
// connection gets an empty server id and "Not connected".
BindRow CServerBinding::MakeRow(const QString &address) const
{
    BindRow row;
    row.address = address;
    bool connected = false;
    QList<IReceiveConnections::State> states = m_receivers.Further();
    states.prepend(m_receivers.Main());
    for (const IReceiveConnections::State &s : states) {
        if (s.address != address)
            continue;
        // Only state 2 counts as connected. If an address occurs twice, the later entry decides
        // the status, while an id of 0 never overwrites one already found.
        connected = s.state == 2;
        if (s.serverId != 0)
            row.serverId = wformat(u"%08X", s.serverId);
    }
    row.status = LoadString(connected ? IDS_BIND_CONNECTED : IDS_BIND_NOT_CONNECTED);
    return row;
}

// Has three outcomes: a request that could not be sent leaves the list empty and the dialog open,
// a failed reply closes the dialog, and a good reply fills the list.
void CServerBinding::OnRefresh()
{
    m_view.EnableControl(IServerBindingView::kRefresh, false);
    m_rows.clear();
    Show();
    AdminReply reply = m_frame.Request(m_connection,
                                       CmdRequest(QStringLiteral("GET_SERVER_BIND")),
                                       CAdminFrame::Wait::Plain,
                                       0);
    if (reply.status != AdminReply::SendFailed) {
        if (!reply.Ok()) {
            m_frame.Box(IDS_BIND_LIST_FAILED, MB_ICONERROR);
            // Set before EndDialog, so that nothing arriving while the dialog closes starts
            // another refresh.
            m_closed = true;
            m_timer.KillTimer(kTimerId);
            m_view.EndDialog(IDCANCEL);
            return;
        }
        const QString bind = CLoginThread::GetValue(reply.Text(), QStringLiteral("BIND"));
        for (const QString &address : ParseBind(bind, m_receivers.Main().address))
            m_rows.append(MakeRow(address));
        Show();
    }
    m_view.EnableControl(IServerBindingView::kRefresh, true);
    OnSelChange();
}

// Gives the list to send. OnRemove passes the row to leave out while it is still in m_rows; OnAdd
// passes -1, which matches no index and so keeps every row.
QStringList CServerBinding::BoundAddresses(int skipRow) const
{
    const QString main = m_receivers.Main().address;
    QStringList addresses;
    for (int i = 0; i < m_rows.size(); ++i) {
        if (i != skipRow && m_rows[i].address != main)
            addresses.append(m_rows[i].address);
    }
    return addresses;
}

AdminReply CServerBinding::SendBind(const QStringList &addresses)
{
    const std::optional<QString> request = CmdSetBindRequest(BuildBind(addresses));
    // Reported as NoReply rather than SendFailed, because the callers show their failure box for
    // every failed status but SendFailed.
    if (!request) {
        AdminReply none;
        none.status = AdminReply::NoReply;
        return none;
    }
    return m_frame.Request(m_connection, *request, CAdminFrame::Wait::Sliced, 0);
}

void CServerBinding::OnAdd()
{
    const QString address = m_view.AddressText();
    if (address.isEmpty())
        return;
    // An address already in the list is ignored without a box.
    for (const BindRow &row : std::as_const(m_rows)) {
        if (row.address == address)
            return;
    }
    // The main server never binds to itself; an address that the tag text cannot carry is
    // refused before anything is sent.
    if (address == m_receivers.Main().address || !IsBindableAddress(address)) {
        m_frame.Box(IDS_BIND_FAILED, MB_ICONERROR);
        return;
    }
    // The row goes in before the request because BoundAddresses builds the list to send from
    // m_rows. The failure branch takes it out again.
    m_rows.append(BindRow{address, QString(), QString()});
    Show();
    // Disabled until the reply has been handled, so that no second add begins during the wait.
    m_view.EnableControl(IServerBindingView::kAdd, false);
    const QStringList bound = BoundAddresses(-1);
    const AdminReply reply = SendBind(bound);
    if (reply.Ok()) {
        // The account changes go to every bound server from now on, not after the next login.
        ClientContext::Instance().SetBoundServerAddresses(bound);
        m_receivers.AddFurther(address);
        // The new row has neither server id nor status yet. The refresh after kAfterAddMs fills
        // them in from the receive connection.
        m_timer.StartTimer(kTimerId, kAfterAddMs);
        m_frame.Box(IDS_BIND_DONE, MB_OK);
    } else {
        m_rows.removeLast();
        Show();
        if (reply.status != AdminReply::SendFailed)
            m_frame.Box(IDS_BIND_FAILED, MB_ICONERROR);
    }
    m_view.EnableControl(IServerBindingView::kAdd, true);
}

// Stops the receive connection, sends the list without the row, and drops the row only after the
// server accepts.
void CServerBinding::OnRemove()
{
    const int row = m_view.SelectedRow();
    if (row < 0 || row >= m_rows.size())
        return;
    m_view.EnableControl(IServerBindingView::kRemove, false);
    // Stopped first: a refused removal then shows the row as not connected at the next
    // refresh.
    m_receivers.StopFurther(m_rows[row].address, kStopRecvMs);
    const QStringList bound = BoundAddresses(row);
    const AdminReply reply = SendBind(bound);
    if (reply.Ok()) {
        ClientContext::Instance().SetBoundServerAddresses(bound);
        m_rows.removeAt(row);
        Show();
        m_frame.Box(IDS_BIND_DONE, MB_OK);
    } else if (reply.status != AdminReply::SendFailed) {
        m_frame.Box(IDS_BIND_FAILED, MB_ICONERROR);
    }
    // Sets Remove again from the current selection, whether the removal succeeded or not.
    OnSelChange();
}

void CServerBinding::OnSelChange()
{
    const int row = m_view.SelectedRow();
    m_view.EnableControl(IServerBindingView::kRemove, row >= 0 && row < m_rows.size());
}

bool CServerBinding::OnMessage(const MSG &msg)
{
    if (msg.message != WM_LOGIN_THREAD_LOST || m_closed)
        return false;
    m_view.EnableControl(IServerBindingView::kRefresh, true);
    return true;
}

void CServerBinding::OnDestroy()
{
    m_closed = true;
    // The timer may still be pending from OnInitDialog or from an add.
    m_timer.KillTimer(kTimerId);
    m_frame.Close(&m_connection);
}
