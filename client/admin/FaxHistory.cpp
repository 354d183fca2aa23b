/*
 * Runs the fax history dialog over two kinds of connection: the member connection fetches the
 * account list when the dialog opens, while each search and each deletion gets a connection of its
 * own. Search results are not waited for; they come back through OnMessage one record at a time
 * and pass the number filter before they become rows. Deletion waits for each row's answer in
 * turn. m_closed ends message handling once the dialog is closing, and OnDestroy stops the
 * connections still held.
 */
#include "FaxHistory.h"

#include "client/admin/AdminFaxRows.h"
#include "client/admin/AdminStrings.h"
#include "client/session/CmdRequests.h"
#include "client/session/FaxHeaderMessage.h"
#include "client/session/LoginThread.h"
#include "client/session/SendCmdThread.h"
#include "client/store/FaxHeader.h"
#include "platform/text/WFormat.h"
#include "platform/ui/StringTable.h"

#include <QDateTime>

#include <algorithm>
#include <cerrno>

namespace {

constexpr UINT IDS_USER_LIST_FAILED = 10027;
constexpr UINT IDS_DELETE_OFFLINE_ASK = 51466;
constexpr UINT IDS_QUEUE_GET_FAILED = 51492;
constexpr UINT IDS_ALL_USERS = 52495;
constexpr UINT IDS_REMOVE_REFUSED = 52524;
constexpr UINT IDS_DOWNLOADING_FAX = 52542;
constexpr UINT IDS_HISTORY_FILE = 52543;

// A local time shifted to UTC by the standard bias, as the server reads query dates.
SYSTEMTIME Utc(const QDate &date, const QTime &time, LONG bias)
{
    // The local time is labelled UTC so that Qt applies no zone or daylight-saving rule of its
    // own; only the bias moves it. With a bias of -60, midnight on 1 May becomes 23:00 on 30
    // April.
    const QDateTime utc = QDateTime(date, time, Qt::UTC).addSecs(qint64(bias) * 60);
    SYSTEMTIME t;
    t.wYear = WORD(utc.date().year());
    t.wMonth = WORD(utc.date().month());
    t.wDay = WORD(utc.date().day());
    t.wHour = WORD(utc.time().hour());
    t.wMinute = WORD(utc.time().minute());
    t.wSecond = WORD(utc.time().second());
    return t;
}

} // namespace

CFaxHistory::CFaxHistory(IFaxHistoryView &view,
                         ICommandConnection &member,
                         IAdminMessageSink &boxes,
                         FaxHistoryServices services,
                         AdminTimings timings)
    : m_view(view)
    , m_member(member)
    , m_services(std::move(services))
    , m_frame(view, boxes, timings)
{}

bool CFaxHistory::OnInitDialog()
{
    m_frame.PrepareMember(m_member);
    // True means only that the request was queued; the list itself arrives later as
    // WM_USER_LIST_READY.
    if (m_member.SendCmd(CmdRequest(QStringLiteral("GET_USER_LIST"))))
        return true;
    m_frame.Box(IDS_USER_LIST_FAILED, MB_ICONERROR);
    return false;
}

QString CFaxHistory::SearchRequest(const FaxHistoryQuery &q, LONG bias)
{
    // Index 0 (all users) and -1 (nothing selected) both send an empty user name, so the
    // translated entry text never reaches the server.
    const QString user = q.userIndex <= 0 ? QString() : q.userText;
    QString type;
    if (q.receive)
        type += QLatin1String("recv");
    if (q.send)
        type += QLatin1String("send");
    // The range covers both days in full, from 00:00:00 of the first to 23:59:59 of the last in
    // local time. With both directions ticked the type is "recvsend". A request that can't be
    // built becomes an empty string, which OnSearch treats as a failure.
    const std::optional<QString> request = CmdFaxHistoryRequest(QStringLiteral("query history"),
                                                                user,
                                                                Utc(q.begin, QTime(0, 0, 0), bias),
                                                                Utc(q.end, QTime(23, 59, 59), bias),
                                                                type);
    return request.value_or(QString());
}

bool CFaxHistory::Matches(const FAX_HEADER &record, const QString &filter)
{
    // The filter may match anywhere in the number: "555" passes 0155512.
    return filter.isEmpty() || AdminFaxRows::FilterNumber(record).contains(filter);
}

void CFaxHistory::TakeRecord(const FAX_HEADER &record)
{
    // The filter is read from the controls as each record arrives, so editing it during a search
    // affects the records still to come.
    if (!Matches(record, m_view.GetQuery().number))
        return;
    m_view.InsertRow(AdminFaxRows::HistoryCells(record, QLocale::system()),
                     AdminFaxRows::TaskId(record));
}

bool CFaxHistory::OnMessage(MSG &msg)
{
    if (m_closed)
        return false;
    switch (msg.message) {
    case WM_USER_LIST_READY: {
        // Take moves the object out of the message, so it is freed here on each path.
        const std::unique_ptr<QStringList> users = msg.payload.Take<QStringList>();
        if (msg.wParam == 0 || !users) {
            m_frame.Box(IDS_USER_LIST_FAILED, MB_ICONERROR);
            // Set before EndDialog, so that messages still queued for the window are no longer
            // handled.
            m_closed = true;
            m_view.EndDialog(IDCANCEL);
            return true;
        }
        QStringList entries;
        // The two fixed entries come first because SearchRequest relies on index 0 meaning all
        // users. An empty account list leaves the drop-down without entries.
        if (!users->isEmpty())
            entries << LoadString(IDS_ALL_USERS) << QStringLiteral("public") << *users;
        m_view.SetUsers(entries);
        return true;
    }
    case WM_FAX_HEADER: {
        const std::unique_ptr<FAX_HEADER> record = msg.payload.Take<FAX_HEADER>();
        // Messages with another wParam are consumed without adding a row.
        if (msg.wParam == kRecord && record)
            TakeRecord(*record);
        return true;
    }
    case WM_LOGIN_THREAD_LOST:
        // The message doesn't tell which connection ended, so the end of any of them makes a new
        // search possible. Export needs at least one row.
        m_view.EnableControl(IFaxHistoryView::kSearch, true);
        if (m_view.RowCount() > 0)
            m_view.EnableControl(IFaxHistoryView::kExport, true);
        return true;
    case WM_CMD_NO_REPLY:
        m_frame.Box(IDS_SEND_CMD_FAILED, MB_ICONERROR);
        m_closed = true;
        m_view.EndDialog(IDCANCEL);
        return true;
    default:
        return false;
    }
}

void CFaxHistory::OnSearch()
{
    const FaxHistoryQuery query = m_view.GetQuery();
    m_view.EnableControl(IFaxHistoryView::kSearch, false);
    m_view.RemoveAllRows();
    m_view.EnableControl(IFaxHistoryView::kExport, false);
    // The list is empty now, so this turns View and Delete off.
    OnSelectionChanged();
    // Connections of earlier searches have answered by now (or are given their bound here).
    for (auto &earlier : m_searches)
        earlier->Stop(m_frame.Timings().stopBoundMs);
    m_searches.clear();
    std::unique_ptr<ICommandConnection> search = m_services.connect(QString());
    search->SetOwner(m_view.Handle());
    search->SetKeepConnect(false);
    const QString request = SearchRequest(query, m_services.bias());
    if (request.isEmpty() || !search->SendCmd(request)) {
        // "Search" comes back with the member connection's end (0x5F8), as it always has.
        m_frame.Box(IDS_QUEUE_GET_FAILED, MB_ICONERROR);
        return;
    }
    // Kept only once started; on the failure path above, the connection is destroyed on return.
    m_searches.push_back(std::move(search));
}

void CFaxHistory::OnSelectionChanged()
{
    const qsizetype selected = m_view.SelectedRows().size();
    m_view.EnableControl(IFaxHistoryView::kView, selected == 1);
    m_view.EnableControl(IFaxHistoryView::kDelete, selected >= 1);
}

// Both boxes can never be off: each leaves the other usable only while it is on itself.
void CFaxHistory::OnSendClicked()
{
    m_view.EnableControl(IFaxHistoryView::kReceive, m_view.GetQuery().send);
}

void CFaxHistory::OnReceiveClicked()
{
    m_view.EnableControl(IFaxHistoryView::kSend, m_view.GetQuery().receive);
}

void CFaxHistory::OnView()
{
    if (!m_services.connected()) {
        m_frame.Box(IDS_OFFLINE, MB_OK);
        return;
    }
    // View is enabled for exactly one row, and only the first selected row is used in any case.
    const QList<int> rows = m_view.SelectedRows();
    if (rows.isEmpty())
        return;
    const QString serverPath = AdminFaxRows::FaxFileServerPath(
        m_view.RowText(rows.first(), AdminFaxRows::kHistoryFileId));
    if (serverPath.isEmpty() || !m_services.transfers)
        return;
    ServerDownload download;
    download.caption = QStringLiteral("Orvane");
    download.text = LoadString(IDS_DOWNLOADING_FAX);
    // The local name is fixed, so each viewed fax is downloaded to the same path.
    download.localPath = m_services.programFolder + QStringLiteral("AdminViewHistoryFax.tif");
    download.serverPath = serverPath;
    if (m_services.transfers->Download(download) != IAdminTransfers::Done)
        return;
    const QString viewer = m_services.installFolder + QStringLiteral("Lintrel");
    if (!m_services.launch(viewer, download.localPath + QStringLiteral(" /view")))
        m_frame.Boxes().Show(wformat(u"Lintrel excute failed - %s!", viewer), QString(), MB_OK);
}

void CFaxHistory::OnExport()
{
    const QString path = m_view.AskExportPath(LoadString(IDS_HISTORY_FILE));
    if (path.isEmpty())
        return;
    if (!m_view.ExportRows(path))
        m_frame.Box(wformat(u"Create file error! code=%d", errno), MB_ICONERROR);
}

void CFaxHistory::OnDelete()
{
    const bool reachable = !m_services.offline() && m_services.connected();
    if (!reachable
        && m_frame.Box(IDS_DELETE_OFFLINE_ASK, MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES)
        return;
    // Rows go once every answer is in, bottom first, so no index moves under the loop.
    QList<int> rows = m_view.SelectedRows();
    std::sort(rows.begin(), rows.end());
    std::vector<int> removed;
    for (const int row : rows) {
        // A row with task id 0 has nothing to name in the request and stays in the list.
        const uint32_t taskId = m_view.RowTaskId(row);
        if (taskId == 0)
            continue;
        const QString address
            = m_services.serverById(m_view.RowText(row, AdminFaxRows::kHistoryServerId));
        // The connection state is asked again for each row, because it can change while earlier
        // answers are waited for.
        if (address.isEmpty() || !m_services.connected())
            continue;
        std::unique_ptr<ICommandConnection> connection = m_services.connect(address);
        connection->SetOwner(m_view.Handle());
        const std::optional<QString> request
            = CmdDeleteFaxRequest(int(taskId), QStringLiteral("true"), QStringLiteral("true"));
        if (!request)
            continue;
        const AdminReply reply = m_frame.Request(*connection,
                                                 *request,
                                                 CAdminFrame::Wait::Sliced,
                                                 0,
                                                 IFaxHistoryView::kDelete);
        connection->Stop(m_frame.Timings().stopBoundMs);
        // Both codes count as deleted. The refusal code ends the loop, yet rows deleted before it
        // are still removed below. Any other code leaves its row in place and the loop goes on.
        if (reply.code == -1 || reply.code == 0xFFFF) {
            removed.push_back(row);
        } else if (reply.code == 0x1FFFFFFF) {
            m_frame.Box(IDS_REMOVE_REFUSED, MB_ICONWARNING);
            break;
        }
    }
    // Highest index first: with rows 2 and 5, removing 2 first would move the other to 4, and
    // RemoveRow(5) would hit the wrong row.
    std::sort(removed.begin(), removed.end(), std::greater<int>());
    for (const int row : removed)
        m_view.RemoveRow(row);
    OnSelectionChanged();
}

void CFaxHistory::OnDestroy()
{
    // Closed first, so that messages the ending connections post are ignored.
    m_closed = true;
    for (auto &search : m_searches)
        search->Stop(m_frame.Timings().stopBoundMs);
    m_searches.clear();
    m_frame.Close(&m_member);
}
