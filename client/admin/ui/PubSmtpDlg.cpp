/*
 * Shows four text fields for the outgoing mail account and hands all work to a CPubSmtp logic
 * object, which reads and fills the fields through the view methods. The first show queues Load,
 * which runs the logic's OnInitDialog once; the Apply button goes to OnApply. Closing passes
 * through done, which ends the logic before the base class finishes the dialog, and the destructor
 * ends it again.
 */
#include "PubSmtpDlg.h"

#include "client/admin/CmdConnection.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QLineEdit *NewField(QWidget *parent, int id)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QString::number(id));
    return edit;
}

} // namespace

// A null connection is replaced by a CCmdConnection of the dialog's own. The logic is given a
// reference to it, so the connection has to outlive the logic.
CPubSmtpDlg::CPubSmtpDlg(QWidget *parent,
                         std::unique_ptr<ICommandConnection> connection,
                         AdminTimings timings)
    : CAdminDialogBase(parent)
    , m_connection(connection ? std::move(connection) : std::make_unique<CCmdConnection>())
{
    setObjectName(QStringLiteral("1173"));
    setWindowTitle(tr("Orvane Public SMTP Settings"));
    m_server = NewField(this, kServer);
    m_account = NewField(this, kAccount);
    m_password = NewField(this, kPassword);
    m_password->setEchoMode(QLineEdit::Password);
    m_from = NewField(this, kFrom);
    auto *form = new QFormLayout;
    form->addRow(tr("SMTP Server:"), m_server);
    form->addRow(tr("SMTP Account:"), m_account);
    form->addRow(tr("SMTP Password:"), m_password);
    form->addRow(tr("Email Address:"), m_from);
    auto *apply = new QPushButton(tr("Apply"), this);
    apply->setObjectName(QString::number(kApply));
    auto *close = new QPushButton(tr("Close"), this);
    close->setObjectName(QStringLiteral("2"));
    connect(apply, &QPushButton::clicked, this, [this] { m_logic->OnApply(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(apply);
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    setMinimumWidth(400);
    // Built after the widgets, since the view methods it may call use them. The click handlers
    // above read m_logic only when they run, so connecting them earlier does no harm.
    m_logic = std::make_unique<CPubSmtp>(*this, *m_connection, *this, timings);
}

CPubSmtpDlg::~CPubSmtpDlg()
{
    // Nothing may reach WindowProc once the logic starts to go.
    DestroyHandle();
    m_logic->OnDestroy();
}

bool CPubSmtpDlg::Load()
{
    if (m_loaded)
        return true;
    // Set before the load starts, so it records an attempt and not a success: after a failed load,
    // a further call returns true without trying again.
    m_loaded = true;
    return m_logic->OnInitDialog();
}

void CPubSmtpDlg::showEvent(QShowEvent *event)
{
    CAdminDialogBase::showEvent(event);
    // A show event also comes when a hidden dialog is shown again; the flag keeps that from
    // reloading over edited fields.
    if (!m_loaded) {
        // After the show, so that a failed load can close the dialog that exec() runs.
        QTimer::singleShot(0, this, [this] { Load(); });
    }
}

void CPubSmtpDlg::SetFields(const PubSmtpFields &f)
{
    m_server->setText(f.server);
    m_account->setText(f.account);
    m_password->setText(f.password);
    m_from->setText(f.from);
}

PubSmtpFields CPubSmtpDlg::GetFields() const
{
    // The values are matched by position: server, account, password, sender address.
    return {m_server->text(), m_account->text(), m_password->text(), m_from->text()};
}

void CPubSmtpDlg::SetLimits(int limitA, int limitB)
{
    // One limit covers the server and the sender address, the other the account and the password.
    // Qt cuts text that is already longer than a new limit.
    m_server->setMaxLength(limitA);
    m_from->setMaxLength(limitA);
    m_account->setMaxLength(limitB);
    m_password->setMaxLength(limitB);
}

void CPubSmtpDlg::done(int result)
{
    m_logic->OnDestroy();
    CAdminDialogBase::done(result);
}
