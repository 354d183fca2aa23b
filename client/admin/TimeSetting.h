#pragma once

#include "client/admin/AdminFrame.h"
#include "client/admin/AdminTimer.h"
#include "client/admin/TimeZoneList.h"

#include <QDate>
#include <QTime>

#include <functional>

class ITimeSettingView : public IAdminView
{
public:
    static constexpr int kDate = 1064;
    static constexpr int kTime = 1065;
    static constexpr int kAutoRefresh = 1131;
    static constexpr int kFskSync = 1063;
    static constexpr int kZone = 1066;
    static constexpr int kApply = 1046;

    virtual void SetDateTime(const QDate &date, const QTime &time) = 0;
    virtual QDate GetDate() const = 0;
    virtual QTime GetTime() const = 0;
    virtual void SetAutoRefresh(bool on) = 0;
    virtual bool GetAutoRefresh() const = 0;
    virtual void SetFskSync(bool on) = 0;
    virtual bool GetFskSync() const = 0;
    virtual void FillZones(const std::vector<TimeZoneItem> &zones) = 0;
    virtual void SelectZone(int index) = 0;
    // -1 when nothing is selected.
    virtual int SelectedZone() const = 0;
};

// The server date and time dialog's logic: GET_TIME_SETTING first on timer 888, then every
// second on timer 999 while "Auto Refresh" is on (plain wait; no answer closes the dialog);
// SET_TIME_SETTING on Apply with the picked local time shifted to UTC by the standard bias.
// The refresh timer never runs while a request or a message box is under way, so a tick
// cannot come back into a load behind a box.
class CTimeSetting
{
public:
    static constexpr UINT_PTR kFirstTimerId = 888;
    static constexpr UINT_PTR kRefreshTimerId = 999;

    // bias: the PC's standard bias in minutes (UTC = local + bias); the default reads the
    // system's.
    CTimeSetting(ITimeSettingView &view,
                 ICommandConnection &connection,
                 IAdminMessageSink &boxes,
                 IAdminTimer &timer,
                 CTimeZoneList zones,
                 AdminTimings timings = AdminTimings(),
                 std::function<LONG()> bias = nullptr);

    void OnInitDialog();
    void OnTimer(UINT_PTR id);
    void OnAutoRefreshClicked();
    // The date or time picker got the focus.
    void OnPickerFocus();
    void OnApply();
    void OnDestroy();

    bool Refreshing() const { return m_refreshing; }
    const CTimeZoneList &Zones() const { return m_zones; }

private:
    void Load();
    void StopRefresh();

    ITimeSettingView &m_view;
    ICommandConnection &m_connection;
    IAdminTimer &m_timer;
    CAdminFrame m_frame;
    CTimeZoneList m_zones;
    std::function<LONG()> m_bias;
    bool m_refreshing = false; // timer 999 is wanted (it is stopped during a request)
    bool m_firstLoad = true;
    bool m_busy = false;
    bool m_closed = false;
};
