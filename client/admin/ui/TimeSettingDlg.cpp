/*
 * Builds the window for the server clock and the FSK options and serves as the view of a
 * CTimeSetting object, which takes the decisions. Clicks, picker focus and timer ticks go to the
 * logic, and the logic reads and writes the controls through the getters and setters here. The
 * constructor makes the widgets, then the logic, then the button connections, and calls
 * OnInitDialog last. OnDestroy runs in done() and again in the destructor, so the logic must
 * accept a repeated call.
 */
#include "TimeSettingDlg.h"

#include "client/admin/CmdConnection.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLocale>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

CTimeSettingDlg::CTimeSettingDlg(QWidget *parent,
                                 std::unique_ptr<ICommandConnection> connection,
                                 AdminTimings timings,
                                 CTimeZoneList zones)
    : CAdminDialogBase(parent)
    , m_connection(connection ? std::move(connection) : std::make_unique<CCmdConnection>())
{
    setObjectName(QStringLiteral("1024"));
    setWindowTitle(tr("Server Datetime Settings"));
    const QDateTime now = QDateTime::currentDateTime();
    m_date = new QDateEdit(now.date(), this);
    m_date->setObjectName(QString::number(kDate));
    m_date->setCalendarPopup(true);
    m_time = new QTimeEdit(now.time(), this);
    m_time->setObjectName(QString::number(kTime));
    // The long format shows the seconds but can end in a time zone, which a QTime does not have:
    // "h:mm:ss AP t" becomes "h:mm:ss AP".
    m_time->setDisplayFormat(QLocale().timeFormat(QLocale::LongFormat).remove(QLatin1String(" t")));
    m_autoRefresh = new QCheckBox(tr("Auto Refresh"), this);
    m_autoRefresh->setObjectName(QString::number(kAutoRefresh));
    m_autoRefresh->setChecked(true);
    m_fskSync = new QCheckBox(tr("Allow the server to synchronize with FSK time."), this);
    m_fskSync->setObjectName(QString::number(kFskSync));
    m_zone = new QComboBox(this);
    m_zone->setObjectName(QString::number(kZone));
    m_zone->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // A picker with the focus stops the refresh: the dialog opens with it elsewhere.
    m_autoRefresh->setFocus();
    // From here on a FocusIn event of a picker ends in m_logic, so the logic must exist before the
    // dialog is shown and focus can move.
    m_date->installEventFilter(this);
    m_time->installEventFilter(this);

    auto *clock = new QHBoxLayout;
    clock->addWidget(m_date);
    clock->addWidget(m_time);
    clock->addWidget(m_autoRefresh);
    clock->addStretch();
    auto *form = new QFormLayout;
    form->addRow(tr("FSK Time Zone:"), m_zone);
    auto *apply = new QPushButton(tr("Apply"), this);
    apply->setObjectName(QString::number(kApply));
    auto *close = new QPushButton(tr("Close"), this);
    close->setObjectName(QStringLiteral("2"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(apply);
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(clock);
    layout->addWidget(m_fskSync);
    layout->addLayout(form);
    layout->addLayout(buttons);

    // The logic is given the dialog itself in three roles, so all widgets that the view methods
    // use have to exist by now.
    m_logic = std::make_unique<CTimeSetting>(*this,
                                             *m_connection,
                                             *this,
                                             *this,
                                             std::move(zones),
                                             timings);
    connect(apply, &QPushButton::clicked, this, [this] { m_logic->OnApply(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // clicked comes from the user, unlike toggled, which setChecked also emits: SetAutoRefresh
    // called by the logic therefore does not come back as a click.
    connect(m_autoRefresh, &QCheckBox::clicked, this, [this] { m_logic->OnAutoRefreshClicked(); });
    m_logic->OnInitDialog();
}

CTimeSettingDlg::~CTimeSettingDlg()
{
    // Nothing may reach WindowProc once the logic starts to go.
    DestroyHandle();
    // Covers a dialog destroyed without done(). The child widgets still exist here, since the Qt
    // base class deletes them later, so view calls made by the logic still work.
    m_logic->OnDestroy();
}

bool CTimeSettingDlg::eventFilter(QObject *watched, QEvent *event)
{
    // The event is noted and then passed on, so the picker still takes the focus as usual.
    if (event->type() == QEvent::FocusIn && (watched == m_date || watched == m_time))
        m_logic->OnPickerFocus();
    return CAdminDialogBase::eventFilter(watched, event);
}

void CTimeSettingDlg::SetDateTime(const QDate &date, const QTime &time)
{
    m_date->setDate(date);
    m_time->setTime(time);
}

QDate CTimeSettingDlg::GetDate() const
{
    return m_date->date();
}

QTime CTimeSettingDlg::GetTime() const
{
    return m_time->time();
}

void CTimeSettingDlg::SetAutoRefresh(bool on)
{
    m_autoRefresh->setChecked(on);
}

bool CTimeSettingDlg::GetAutoRefresh() const
{
    return m_autoRefresh->isChecked();
}

void CTimeSettingDlg::SetFskSync(bool on)
{
    m_fskSync->setChecked(on);
}

bool CTimeSettingDlg::GetFskSync() const
{
    return m_fskSync->isChecked();
}

void CTimeSettingDlg::FillZones(const std::vector<TimeZoneItem> &zones)
{
    m_zone->clear();
    for (const TimeZoneItem &zone : zones)
        m_zone->addItem(zone.display);
    // Adding the first item to an empty combo box selects it. Going back to -1 keeps that from
    // looking like a choice until SelectZone is called.
    m_zone->setCurrentIndex(-1);
}

void CTimeSettingDlg::SelectZone(int index)
{
    m_zone->setCurrentIndex(index);
}

// The index counts in the order given to FillZones; -1 means that no zone is selected.
int CTimeSettingDlg::SelectedZone() const
{
    return m_zone->currentIndex();
}

void CTimeSettingDlg::OnTimerTick(UINT_PTR id)
{
    m_logic->OnTimer(id);
}

// Close, Esc and the close box all end here through reject(), so the logic is stopped before the
// base class finishes the dialog.
void CTimeSettingDlg::done(int result)
{
    m_logic->OnDestroy();
    CAdminDialogBase::done(result);
}
