/*
 * Builds a read-only form with a serial number and nine value labels, which a CServerInfo logic
 * object fills through ShowInfo. The constructor creates the widgets first and then starts the
 * logic, so the dialog is at work as soon as it exists. Timer ticks are forwarded to the logic,
 * and closing ends it before the base class finishes the dialog. The label texts, the object names
 * and the field list in ShowInfo are three parallel arrays that must keep the same order.
 */
#include "ServerInfoDlg.h"

#include "client/admin/CmdConnection.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// Without a connection from the caller the dialog creates its own CCmdConnection, which must live
// as long as the logic that refers to it.
CServerInfoDlg::CServerInfoDlg(QWidget *parent,
                               std::unique_ptr<ICommandConnection> connection,
                               AdminTimings timings)
    : CAdminDialogBase(parent)
    , m_connection(connection ? std::move(connection) : std::make_unique<CCmdConnection>())
{
    setObjectName(QStringLiteral("1170"));
    setWindowTitle(tr("Orvane Server Information"));
    auto *form = new QFormLayout;
    m_svrId = new QLineEdit(this);
    m_svrId->setReadOnly(true);
    m_svrId->setObjectName(QStringLiteral("SVRID"));
    form->addRow(tr("Serial Number:"), m_svrId);
    // QT_TR_NOOP only marks the texts for translation; the tr call in the loop looks them up at
    // run time, when the dialog's language is known.
    static const char *const kLabels[9] = {QT_TR_NOOP("Hardware Version:"),
                                           QT_TR_NOOP("BIOS Version:"),
                                           QT_TR_NOOP("Fax Firmware:"),
                                           QT_TR_NOOP("OS Version:"),
                                           QT_TR_NOOP("Software Version:"),
                                           QT_TR_NOOP("Build Time:"),
                                           QT_TR_NOOP("CID Protocol:"),
                                           QT_TR_NOOP("Line Status:"),
                                           QT_TR_NOOP("Storage Space:")};
    for (int i = 0; i < 9; ++i) {
        m_values[i] = new QLabel(this);
        m_values[i]->setObjectName(QLatin1String(kValueNames[i]));
        // Lets the user select a value with the mouse and copy it, which a plain label does not
        // allow.
        m_values[i]->setTextInteractionFlags(Qt::TextSelectableByMouse);
        form->addRow(tr(kLabels[i]), m_values[i]);
    }
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setObjectName(QStringLiteral("2"));
    // Close has the reject role in a QDialogButtonBox, so its click arrives as rejected.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    setMinimumWidth(440);
    m_logic = std::make_unique<CServerInfo>(*this, *m_connection, *this, *this, timings);
    // Runs inside the constructor, so everything ShowInfo writes to has to exist by now.
    m_logic->OnInitDialog();
}

CServerInfoDlg::~CServerInfoDlg()
{
    // Nothing may reach WindowProc once the logic starts to go.
    DestroyHandle();
    m_logic->OnDestroy();
}

void CServerInfoDlg::ShowInfo(const ServerInfoFields &f)
{
    m_svrId->setText(f.svrId);
    // Pointers into f avoid copying the strings and are used only during this call. Index 3, for
    // example, joins the "OS Version:" row, the label named "OSVER" and f.osVer; a new row needs
    // an entry at the same index in each array and a larger 9 throughout.
    const QString *values[9] = {&f.hwVer,
                                &f.biosVer,
                                &f.mdmVer,
                                &f.osVer,
                                &f.swVer,
                                &f.buildTime,
                                &f.cidType,
                                &f.lineStat,
                                &f.storage};
    for (int i = 0; i < 9; ++i)
        m_values[i]->setText(*values[i]);
}

void CServerInfoDlg::OnTimerTick(UINT_PTR id)
{
    m_logic->OnTimer(id);
}

void CServerInfoDlg::done(int result)
{
    // The destructor calls OnDestroy as well, so a closed dialog reaches it twice and the logic
    // has to accept that.
    m_logic->OnDestroy();
    CAdminDialogBase::done(result);
}
