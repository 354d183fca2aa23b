/*
 * Lets the user edit the sending options of one fax header through a model that holds the values
 * between the header and the controls. The constructor builds the controls, opens the model from
 * the header and shows it; nothing typed reaches the model until OK. OK then reads the controls,
 * validates, applies the model to the header and, if asked, saves the defaults. Cancel closes the
 * dialog without applying anything. The header is borrowed and has to outlive the dialog.
 */
#include "SendOptionsDlg.h"

#include "viewer/controls/HelpTip.h"
#include "viewer/controls/ui/PPToolTip.h"

#include "platform/ui/MessageBox.h"
#include "platform/ui/StringTable.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace {

// Sets the object name and returns the widget with its own type, so a control can be made, named
// and stored in its member in one expression. The names matter: accept() finds the control to
// focus by its number.
template<class W>
W *Named(W *widget, const char *id)
{
    widget->setObjectName(QString::fromLatin1(id));
    return widget;
}

} // namespace

CSendOptionsDlg::CSendOptionsDlg(FAX_HEADER *header,
                                 const QString &iniPath,
                                 QWidget *parent,
                                 std::unique_ptr<IHelpTip> help)
    : QDialog(parent)
    , m_header(header)
    , m_iniPath(iniPath)
    , m_model(QDateTime::currentDateTime())
    , m_help(std::move(help))
{
    setObjectName(QStringLiteral("2013"));
    setWindowTitle(tr("Fax Options"));
    auto *layout = new QVBoxLayout(this);

    auto *general = new QGroupBox(this);
    auto *g = new QGridLayout(general);
    m_priority = Named(new QComboBox(general), "2046");
    // The position in the list is the value kept in the model: Low is 0 and Critical is 3.
    // Reordering or inserting entries would change the meaning of the stored numbers; the same
    // holds for the quality list below.
    m_priority->addItems({tr("Low"), tr("Normal"), tr("High"), tr("Critical")});
    m_quality = Named(new QComboBox(general), "2055");
    m_quality->addItems({tr("Normal (Faster)"), tr("Fine (Slower)")});
    m_disableHeader = Named(new QCheckBox(tr("Disable automatic header"), general), "2060");
    m_disablePrefix = Named(new QCheckBox(tr("Disable dial prefix automatically"), general), "2061");
    g->addWidget(new QLabel(tr("Priority:"), general), 0, 0);
    g->addWidget(m_priority, 0, 1);
    g->addWidget(new QLabel(tr("Quality:"), general), 0, 2);
    g->addWidget(m_quality, 0, 3);
    g->addWidget(m_disableHeader, 1, 0, 1, 2);
    g->addWidget(m_disablePrefix, 1, 2, 1, 2);
    layout->addWidget(general);

    auto *schedule = new QGroupBox(this);
    auto *s = new QGridLayout(schedule);
    m_start = Named(new QCheckBox(tr("Start at"), schedule), "2057");
    m_startDate = Named(new QDateEdit(schedule), "2035");
    m_startTime = Named(new QTimeEdit(schedule), "2034");
    m_cancel = Named(new QCheckBox(tr("Cancel fax after"), schedule), "2058");
    m_cancelDate = Named(new QDateEdit(schedule), "2037");
    m_cancelTime = Named(new QTimeEdit(schedule), "2044");
    m_window = Named(new QCheckBox(tr("Enable from"), schedule), "2054");
    m_windowFrom = Named(new QTimeEdit(schedule), "2041");
    m_windowTo = Named(new QTimeEdit(schedule), "2043");
    for (QDateEdit *date : {m_startDate, m_cancelDate})
        date->setCalendarPopup(true);
    for (QTimeEdit *time : {m_startTime, m_cancelTime, m_windowFrom, m_windowTo})
        time->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    s->addWidget(m_start, 0, 0);
    s->addWidget(m_startDate, 0, 1);
    s->addWidget(m_startTime, 0, 2);
    s->addWidget(m_cancel, 1, 0);
    s->addWidget(m_cancelDate, 1, 1);
    s->addWidget(m_cancelTime, 1, 2);
    s->addWidget(m_window, 2, 0);
    s->addWidget(m_windowFrom, 2, 1);
    // Made without a parent; addLayout below hands it to the grid, which then owns it. It keeps
    // the word and the time box together in one grid cell.
    auto *to = new QHBoxLayout;
    to->addWidget(new QLabel(tr("to"), schedule));
    to->addWidget(m_windowTo);
    s->addLayout(to, 2, 2);
    layout->addWidget(schedule);

    auto *retry = new QGroupBox(this);
    auto *r = new QGridLayout(retry);
    // One box each, wide enough for what a user may type (0-999): the check on OK refuses
    // what is out of range (0 retries, more than 200, an interval above 60) with its message,
    // rather than the box silently changing the number.
    m_retry = Named(new QSpinBox(retry), "2049");
    // A spin box stops at 99 by default, so without this range a valid 150 retries from the model
    // would be shown, and then read back, as 99.
    m_retry->setRange(0, 999);
    m_interval = Named(new QSpinBox(retry), "2050");
    m_interval->setRange(0, 999);
    r->addWidget(new QLabel(tr("Max. Retry"), retry), 0, 0);
    r->addWidget(m_retry, 0, 1);
    r->addWidget(new QLabel(tr("Interval (minute)"), retry), 0, 2);
    r->addWidget(m_interval, 0, 3);
    layout->addWidget(retry);

    m_signature = Named(new QCheckBox(tr("Request signature before send"), this), "2039");
    m_signatureList = Named(new QComboBox(this), "2045");
    m_signature->setEnabled(false);
    m_signatureList->setEnabled(false);
    auto *sign = new QHBoxLayout;
    sign->addWidget(m_signature);
    sign->addWidget(m_signatureList, 1);
    layout->addLayout(sign);

    m_saveDefault = Named(new QCheckBox(tr("Save to default"), this), "2051");
    layout->addWidget(m_saveDefault);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("1"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("2"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CSendOptionsDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CSendOptionsDlg::reject);
    // One handler serves all three boxes, as it works out the state of every date and time field
    // from scratch.
    for (QCheckBox *box : {m_start, m_cancel, m_window})
        connect(box, &QCheckBox::toggled, this, &CSendOptionsDlg::UpdateEnabled);

    // Comes after all the controls are made, since ShowModel writes to them without checking for
    // null.
    m_model.Open(*m_header, QDateTime::currentDateTime());
    ShowModel();
    // The balloon tip belongs to the manual-dialling box, which this dialog does not offer:
    // it is made with its text and never shown.
    if (!m_help) {
        // Used only when the caller passed no tip of its own; from here on m_help is set in both
        // cases.
        auto tip = std::make_unique<CPPToolTip>();
        tip->Create(this);
        m_help = std::move(tip);
    }
    m_help->HideTooltip();
}

CSendOptionsDlg::~CSendOptionsDlg() = default;

// Copies the model to the controls. TakeModel is its mirror, so a new option needs a line in both:
// left out here it would not show the stored value, left out there the user's change would be
// lost.
void CSendOptionsDlg::ShowModel()
{
    m_priority->setCurrentIndex(m_model.m_nPriority);
    m_quality->setCurrentIndex(m_model.m_nQuality);
    m_disableHeader->setChecked(m_model.m_bDisableHeader);
    m_disablePrefix->setChecked(m_model.m_bDisablePrefix);
    m_start->setChecked(m_model.m_bStart);
    m_startDate->setDate(m_model.m_startDate);
    m_startTime->setTime(m_model.m_startTime);
    m_cancel->setChecked(m_model.m_bCancel);
    m_cancelDate->setDate(m_model.m_cancelDate);
    m_cancelTime->setTime(m_model.m_cancelTime);
    m_window->setChecked(m_model.m_bWindow);
    m_windowFrom->setTime(m_model.m_windowFrom);
    m_windowTo->setTime(m_model.m_windowTo);
    m_retry->setValue(m_model.m_nRetry);
    m_interval->setValue(m_model.m_nInterval);
    m_saveDefault->setChecked(m_model.m_bSaveDefault);
    // Called directly because toggled fires only on a change. A box that was unchecked and stays
    // so sends no signal, and its fields would remain enabled.
    UpdateEnabled();
}

// Copies every value, including the dates and times of unchecked boxes, whose fields are disabled
// but still hold a value. The model's flags tell whether those times count.
void CSendOptionsDlg::TakeModel()
{
    m_model.m_nPriority = m_priority->currentIndex();
    m_model.m_nQuality = m_quality->currentIndex();
    m_model.m_bDisableHeader = m_disableHeader->isChecked();
    m_model.m_bDisablePrefix = m_disablePrefix->isChecked();
    m_model.m_bStart = m_start->isChecked();
    m_model.m_startDate = m_startDate->date();
    m_model.m_startTime = m_startTime->time();
    m_model.m_bCancel = m_cancel->isChecked();
    m_model.m_cancelDate = m_cancelDate->date();
    m_model.m_cancelTime = m_cancelTime->time();
    m_model.m_bWindow = m_window->isChecked();
    m_model.m_windowFrom = m_windowFrom->time();
    m_model.m_windowTo = m_windowTo->time();
    m_model.m_nRetry = m_retry->value();
    m_model.m_nInterval = m_interval->value();
    m_model.m_bSaveDefault = m_saveDefault->isChecked();
}

void CSendOptionsDlg::UpdateEnabled()
{
    // Only the enabling changes, not the values, so unchecking a box and checking it again brings
    // back the time entered before.
    m_startDate->setEnabled(m_start->isChecked());
    m_startTime->setEnabled(m_start->isChecked());
    m_cancelDate->setEnabled(m_cancel->isChecked());
    m_cancelTime->setEnabled(m_cancel->isChecked());
    m_windowFrom->setEnabled(m_window->isChecked());
    m_windowTo->setEnabled(m_window->isChecked());
}

void CSendOptionsDlg::accept()
{
    // Validate looks at the model, not at the controls, so the current input has to be copied
    // first.
    TakeModel();
    CSendOptionsModel::Error error;
    if (!m_model.Validate(&error)) {
        MessageBox(0, error.text, QString(), MB_OK | MB_ICONWARNING);
        // The error names the control by number: 2049, for example, becomes the text "2049" and
        // finds the retry box, even inside its group. The object names therefore have to match the
        // numbers the model reports. When no control has that name, the focus stays where it is.
        if (QWidget *control = findChild<QWidget *>(QString::number(error.control)))
            control->setFocus();
        // Returning before QDialog::accept keeps the dialog open with the user's input, and the
        // header has not been given the refused values.
        return;
    }
    // Takes the date at the moment of OK, so a dialog left open past midnight is applied with the
    // new day.
    m_model.Apply(m_header, QDate::currentDate());
    // Saving comes after Apply because the defaults are written with the header, which by now
    // holds the new options.
    if (m_model.m_bSaveDefault)
        m_model.SaveDefaults(m_iniPath, *m_header);
    QDialog::accept();
}
