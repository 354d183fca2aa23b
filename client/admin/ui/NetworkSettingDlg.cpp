/*
 * Shows the server's network settings and passes the user's actions, timer ticks and posted
 * messages to a CNetworkSetting object, which reads and fills the controls through the view
 * methods. Run starts the logic and waits in its own event loop until the dialog finishes, so the
 * logic may hide and show the dialog in the meantime. OnDestroy reaches the logic once, through
 * done() or else the destructor.
 */
#include "NetworkSettingDlg.h"

#include "client/admin/CmdConnection.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QEventLoop>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {

QLineEdit *NewAddressField(QWidget *parent, int id)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QString::number(id));
    // Allows up to three numbers from 0 to 255, each with its dot, and then an optional last
    // number. Unfinished text such as "192.168." therefore passes, as does an empty field, while
    // "256" and "01" are refused.
    static const QRegularExpression dotted(QStringLiteral(
        "^((25[0-5]|2[0-4]\\d|1\\d\\d|[1-9]?\\d)\\.){0,3}(25[0-5]|2[0-4]\\d|1\\d\\d|[1-9]?\\d)?$"));
    edit->setValidator(new QRegularExpressionValidator(dotted, edit));
    edit->setMaxLength(15);
    return edit;
}

} // namespace

CNetworkSettingDlg::CNetworkSettingDlg(QWidget *parent,
                                       CommandConnectionFactory connect,
                                       AdminTimings timings)
    : CAdminDialogBase(parent)
{
    setObjectName(QStringLiteral("1022"));
    setWindowTitle(tr("Server network settings"));
    setModal(true);
    // An empty factory is replaced by one that opens a CCmdConnection to the given address.
    if (!connect) {
        connect = [](const QString &address) {
            return std::unique_ptr<ICommandConnection>(std::make_unique<CCmdConnection>(address));
        };
    }
    m_mac = new QLineEdit(this);
    m_mac->setReadOnly(true);
    m_mac->setObjectName(QStringLiteral("MAC"));
    m_manual = new QRadioButton(tr("Manually specify"), this);
    m_manual->setObjectName(QString::number(kManual));
    m_manual->setChecked(true);
    m_dhcp = new QRadioButton(tr("Assigned by DHCP"), this);
    m_dhcp->setObjectName(QString::number(kDhcp));
    auto *modes = new QButtonGroup(this);
    // The ids 0 and 1 are the mode numbers that GetMode and SetMode use, and idClicked hands them
    // to OnModeChosen.
    modes->addButton(m_manual, 0);
    modes->addButton(m_dhcp, 1);
    // One index picks the label, the control id and the field, so this order must match
    // kAddressIds and the Address values. The texts are only marked for translation here; tr()
    // looks them up in the loop below.
    static const char *const kLabels[AddressCount] = {QT_TR_NOOP("Main IP address:"),
                                                      QT_TR_NOOP("IP address 2:"),
                                                      QT_TR_NOOP("IP address 3:"),
                                                      QT_TR_NOOP("Subnet Mask:"),
                                                      QT_TR_NOOP("Default Gateway:"),
                                                      QT_TR_NOOP("DNS:")};
    auto *form = new QFormLayout;
    form->addRow(tr("MAC address:"), m_mac);
    auto *modeRow = new QHBoxLayout;
    modeRow->addWidget(m_manual);
    modeRow->addWidget(m_dhcp);
    form->addRow(modeRow);
    for (int i = 0; i < AddressCount; ++i) {
        m_addresses[i] = NewAddressField(this, kAddressIds[i]);
        form->addRow(tr(kLabels[i]), m_addresses[i]);
    }
    m_verify = new QCheckBox(tr("Undo the change if the client can't connect to the server"), this);
    m_verify->setObjectName(QString::number(kVerify));
    m_internet = new QLabel(this);
    m_internet->setObjectName(QStringLiteral("INTERNET"));
    form->addRow(tr("Internet status:"), m_internet);
    m_sync = new QLabel(tr("Synchronizing, Please wait ......"), this);
    auto *apply = new QPushButton(tr("Apply"), this);
    apply->setObjectName(QString::number(kApply));
    auto *exit = new QPushButton(tr("Exit"), this);
    exit->setObjectName(QStringLiteral("2"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_sync);
    buttons->addStretch();
    buttons->addWidget(apply);
    buttons->addWidget(exit);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_verify);
    layout->addLayout(buttons);
    setMinimumWidth(460);

    m_logic = std::make_unique<CNetworkSetting>(*this, std::move(connect), *this, *this, timings);
    QObject::connect(apply, &QPushButton::clicked, this, [this] { m_logic->OnApply(); });
    QObject::connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    // idClicked reports clicks only, so SetMode does not come back as a choice by the user. The
    // toggled signal of m_verify also fires when code changes the box.
    QObject::connect(modes, &QButtonGroup::idClicked, this, [this](int mode) {
        m_logic->OnModeChosen(mode);
    });
    QObject::connect(m_verify, &QCheckBox::toggled, this, [this] { m_logic->OnVerifyToggled(); });
}

CNetworkSettingDlg::~CNetworkSettingDlg()
{
    // Nothing may reach WindowProc once the logic starts to go.
    DestroyHandle();
    if (!m_destroyed)
        m_logic->OnDestroy();
}

void CNetworkSettingDlg::Start()
{
    m_logic->OnInitDialog();
}

int CNetworkSettingDlg::Run()
{
    bool ended = false;
    QEventLoop loop;
    // With the loop as context object, the connection ends when Run returns, so the lambda can't
    // touch the local variables after that.
    QObject::connect(this, &QDialog::finished, &loop, [&] {
        ended = true;
        loop.quit();
    });
    Start();
    // Start may already have finished the dialog. A quit() before exec() has no effect, so
    // entering the loop then would wait for a signal that has already passed.
    if (!ended)
        loop.exec();
    return result() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void CNetworkSettingDlg::SetAddress(Address which, const Ipv4Octets &octets)
{
    m_addresses[which]->setText(CNetworkSetting::FormatAddress(octets));
}

Ipv4Octets CNetworkSettingDlg::GetAddress(Address which) const
{
    return CNetworkSetting::ParseAddress(m_addresses[which]->text());
}

void CNetworkSettingDlg::SetMode(int mode)
{
    (mode == 1 ? m_dhcp : m_manual)->setChecked(true);
}

int CNetworkSettingDlg::GetMode() const
{
    // Reads only the DHCP button, as the two buttons exclude each other in their group.
    return m_dhcp->isChecked() ? 1 : 0;
}

bool CNetworkSettingDlg::GetVerify() const
{
    return m_verify->isChecked();
}

void CNetworkSettingDlg::SetMac(const QString &mac)
{
    m_mac->setText(mac);
}

void CNetworkSettingDlg::SetInternetStatus(const QString &text)
{
    m_internet->setText(text);
}

void CNetworkSettingDlg::ShowSyncLabel(bool show)
{
    m_sync->setVisible(show);
}

void CNetworkSettingDlg::ShowDialog(bool show)
{
    // A closed dialog is not shown again, even if the logic still asks for it; hiding is allowed
    // at any time.
    if (show && !m_destroyed)
        this->show();
    else if (!show)
        hide();
}

void CNetworkSettingDlg::FocusMainAddress()
{
    m_addresses[Main]->setFocus();
}

void CNetworkSettingDlg::OnTimerTick(UINT_PTR id)
{
    m_logic->OnTimer(id);
}

bool CNetworkSettingDlg::OnPosted(MSG &msg)
{
    return m_logic->OnMessage(msg);
}

void CNetworkSettingDlg::done(int result)
{
    if (!m_destroyed) {
        // Set first, so that OnDestroy can't run twice and a request to show the dialog from
        // within it is ignored.
        m_destroyed = true;
        m_logic->OnDestroy();
    }
    CAdminDialogBase::done(result);
}
