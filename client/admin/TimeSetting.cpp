/*
 * Shows the server's clock in a dialog, refreshes it on a timer and writes back a time the user
 * picks. A first timer leads to Load, which asks for the time, fills the pickers and arms the
 * refresh timer, so one load schedules the next. Editing a picker or applying ends that cycle, and
 * OnApply starts it again afterwards. m_busy keeps loads from nesting, and m_closed stops the work
 * of a request that returns after the dialog has ended.
 */
#include "TimeSetting.h"

#include "client/admin/AdminStrings.h"
#include "client/session/CmdRequests.h"
#include "platform/kernel/Clock.h"

#include <QDateTime>

CTimeSetting::CTimeSetting(ITimeSettingView &view,
                           ICommandConnection &connection,
                           IAdminMessageSink &boxes,
                           IAdminTimer &timer,
                           CTimeZoneList zones,
                           AdminTimings timings,
                           std::function<LONG()> bias)
    : m_view(view)
    , m_connection(connection)
    , m_timer(timer)
    , m_frame(view, boxes, timings)
    , m_zones(std::move(zones))
    , m_bias(bias ? std::move(bias) : std::function<LONG()>(LocalTimeBias))
{}

void CTimeSetting::OnInitDialog()
{
    m_frame.PrepareMember(m_connection);
    m_view.SetAutoRefresh(true);
    m_view.FillZones(m_zones.Items());
    m_timer.StartTimer(kFirstTimerId, m_frame.Timings().firstRequestMs);
}

void CTimeSetting::OnTimer(UINT_PTR id)
{
    if (id == kFirstTimerId) {
        m_timer.KillTimer(kFirstTimerId);
        Load();
        // Cleared even when the load failed: from here on the zone and the sync box belong to the
        // user.
        m_firstLoad = false;
    } else if (id == kRefreshTimerId) {
        Load();
    }
}

void CTimeSetting::StopRefresh()
{
    m_refreshing = false;
    m_timer.KillTimer(kRefreshTimerId);
}

void CTimeSetting::Load()
{
    // A click or tick that arrives while Load's own request is waiting returns here, so no second
    // GET_TIME_SETTING goes out on the connection.
    if (m_closed || m_busy)
        return;
    if (!m_view.GetAutoRefresh()) {
        StopRefresh();
        return;
    }
    // Set before the request, so that OnPickerFocus can clear it during the wait; the test at the
    // end then leaves the timer off.
    m_refreshing = true;
    // No tick while the request waits or a box is up; it starts again after an answer.
    m_timer.KillTimer(kRefreshTimerId);
    m_busy = true;
    AdminReply reply = m_frame.Request(m_connection,
                                       CmdRequest(QStringLiteral("GET_TIME_SETTING")),
                                       CAdminFrame::Wait::Plain,
                                       0);
    m_busy = false;
    if (m_closed)
        return;
    if (reply.status == AdminReply::SendFailed) {
        // "Send command failed" has been shown once; a refresh would show it every second.
        StopRefresh();
        m_view.SetAutoRefresh(false);
        return;
    }
    const std::unique_ptr<CMD_TIME_SETTING> record = reply.object.Take<CMD_TIME_SETTING>();
    // An Ok reply without a time record counts as a failure too. The refresh stops before the box
    // appears.
    if (!reply.Ok() || !record) {
        StopRefresh();
        m_frame.Box(IDS_TIME_GET_FAILED, MB_ICONERROR);
        m_closed = true;
        m_view.EndDialog(IDCANCEL);
        return;
    }
    const SYSTEMTIME &t = record->time;
    m_view.SetDateTime(QDate(t.wYear, t.wMonth, t.wDay), QTime(t.wHour, t.wMinute, t.wSecond));
    // Later loads touch the date and time alone; otherwise a tick would undo a zone the user has
    // chosen but not yet applied.
    if (m_firstLoad) {
        m_view.SetFskSync(record->nFskSync != 0);
        const int zone = m_zones.Find(record->nFskTimeZone, uint32_t(record->nFskTimeZoneName));
        if (zone >= 0)
            m_view.SelectZone(zone);
    }
    if (m_refreshing)
        m_timer.StartTimer(kRefreshTimerId, m_frame.Timings().refreshMs);
}

void CTimeSetting::OnAutoRefreshClicked()
{
    // Load reads the box itself, so this one call both starts and stops the refresh.
    Load();
}

void CTimeSetting::OnPickerFocus()
{
    if (!m_refreshing)
        return;
    StopRefresh();
    m_view.SetAutoRefresh(false);
}

void CTimeSetting::OnApply()
{
    // Stopped before the pickers are read, so that no load replaces the picked time.
    if (m_refreshing) {
        StopRefresh();
        m_view.SetAutoRefresh(false);
    }
    // The wire carries UTC by the standard bias: daylight saving is not applied, on either side.
    const QDateTime local(m_view.GetDate(), m_view.GetTime(), Qt::UTC);
    // With a bias of -480, a picked 07:30 becomes 23:30 of the day before, so the date must be
    // taken from the shifted value as well.
    const QDateTime utc = local.addSecs(qint64(m_bias()) * 60);
    SYSTEMTIME t;
    t.wYear = WORD(utc.date().year());
    t.wMonth = WORD(utc.date().month());
    t.wDay = WORD(utc.date().day());
    t.wHour = WORD(utc.time().hour());
    t.wMinute = WORD(utc.time().minute());
    t.wSecond = WORD(utc.time().second());
    int bias = 0;
    uint32_t fingerprint = 0;
    const int selected = m_view.SelectedZone();
    if (selected >= 0 && size_t(selected) < m_zones.Items().size()) {
        bias = m_zones.Items()[size_t(selected)].bias;
        fingerprint = m_zones.Items()[size_t(selected)].fingerprint;
    }
    const std::optional<QString> request
        = CmdSetTimeRequest(t,
                            m_view.GetFskSync() ? QStringLiteral("TRUE") : QStringLiteral("FALSE"),
                            bias,
                            int32_t(fingerprint));
    if (request) {
        const AdminReply reply = m_frame.Request(m_connection,
                                                 *request,
                                                 CAdminFrame::Wait::Sliced,
                                                 IDS_TIME_MODIFY_FAILED,
                                                 ITimeSettingView::kApply);
        if (reply.Ok())
            m_frame.Box(IDS_TIME_MODIFIED, MB_OK);
    }
    if (m_closed)
        return;
    // Ticked first, because Load sends nothing while the box is off.
    m_view.SetAutoRefresh(true);
    Load();
}

void CTimeSetting::OnDestroy()
{
    // Set first, so that a Load or OnApply still waiting for its reply returns without touching
    // the view.
    m_closed = true;
    m_timer.KillTimer(kFirstTimerId);
    StopRefresh();
    m_frame.Close(&m_connection);
}
