/*
 * Shows the forwarding options of one account in a form and writes them back. The constructor
 * builds the controls disabled and starts a short timer; Load then fetches the options,
 * ShowOptions fills the form and UpdateEnabling opens the fields that fit the current choice. OK
 * goes through ReadFields, validation and saving, all on the same m_options, and a refusal or
 * failure leaves the dialog open. m_loaded gates the sequence: until it is set, change signals
 * enable nothing.
 */
#include "EmailForwardDlg.h"

#include "client/app/commands/FaxCommandIds.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StringTable.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr UINT IDS_CAPTION = 10003;
constexpr UINT IDS_TITLE = 53892;
constexpr UINT IDS_FORWARD = 53893;
constexpr UINT IDS_NEVER = 53894; // then "When user offline", "Always"
constexpr UINT IDS_PUBLIC_SMTP = 53897;
constexpr UINT IDS_OWN_SMTP = 53898;
constexpr UINT IDS_FROM = 53899;
constexpr UINT IDS_TO = 53900;
constexpr UINT IDS_SERVER = 53901;
constexpr UINT IDS_ACCOUNT = 53902;
constexpr UINT IDS_PASSWORD = 53903;
constexpr UINT IDS_PORT = 53904;
constexpr UINT IDS_SECURITY = 53905;
constexpr UINT IDS_WAIT = 53906;
constexpr UINT IDS_OK = 53907;
constexpr UINT IDS_CANCEL = 53908;

// The settings are read after the dialog has shown, so that the user sees it wait.
constexpr int kLoadDelayMs = 50;

// The order is shared with the security box: ShowOptions and ReadFields turn a value into a box
// index and back through this list, so both must change together.
const QStringList kSecurity = {u"None"_qs, u"TLS"_qs, u"SSL"_qs};

// Gives the widget its control number as object name, which is what Control searches by.
template<class W>
W *Named(W *widget, int id)
{
    widget->setObjectName(QString::number(id));
    return widget;
}

} // namespace

CEmailForwardDlg::CEmailForwardDlg(ICommandWaiter &waiter,
                                   const QString &userName,
                                   std::vector<QString> servers,
                                   QWidget *parent)
    : QDialog(parent)
    , m_waiter(waiter)
    , m_userName(userName)
    , m_servers(std::move(servers))
{
    setObjectName(u"1123"_qs);
    setWindowTitle(LoadString(IDS_TITLE));
    m_forwarding = Named(new QComboBox, 1047);
    // The index of an entry is the forwarding value itself, so the three strings must stay in this
    // order: index 0 is IDS_NEVER, index 2 is IDS_NEVER + 2.
    for (UINT id = IDS_NEVER; id < IDS_NEVER + 3; ++id)
        m_forwarding->addItem(LoadString(id));
    m_publicSmtp = Named(new QRadioButton(LoadString(IDS_PUBLIC_SMTP)), 1048);
    m_ownSmtp = Named(new QRadioButton(LoadString(IDS_OWN_SMTP)), 1049);
    m_publicSmtp->setChecked(true);
    m_server = Named(new QLineEdit, 1056);
    m_user = Named(new QLineEdit, 1057);
    m_password = Named(new QLineEdit, 1058);
    m_password->setEchoMode(QLineEdit::Password);
    m_from = Named(new QLineEdit, 1059);
    m_to = Named(new QLineEdit, 1060);
    m_port = Named(new QLineEdit, 1061);
    m_port->setValidator(
        new QIntValidator(CEmailForwardOptions::kMinPort, CEmailForwardOptions::kMaxPort, m_port));
    m_security = Named(new QComboBox, 1200);
    // The values are sent as they are; only "None" is a word of the user's language.
    m_security->addItems({tr("None"), kSecurity[1], kSecurity[2]});
    m_wait = Named(new QLabel(LoadString(IDS_WAIT)), 1062);

    auto *form = new QFormLayout;
    form->addRow(LoadString(IDS_FORWARD), m_forwarding);
    form->addRow(LoadString(IDS_TO), m_to);
    form->addRow(m_publicSmtp);
    form->addRow(m_ownSmtp);
    form->addRow(LoadString(IDS_SERVER), m_server);
    form->addRow(LoadString(IDS_PORT), m_port);
    form->addRow(LoadString(IDS_SECURITY), m_security);
    form->addRow(LoadString(IDS_ACCOUNT), m_user);
    form->addRow(LoadString(IDS_PASSWORD), m_password);
    form->addRow(LoadString(IDS_FROM), m_from);

    auto *buttons = new QDialogButtonBox;
    buttons->addButton(LoadString(IDS_OK), QDialogButtonBox::AcceptRole)->setObjectName(u"1"_qs);
    buttons->addButton(LoadString(IDS_CANCEL), QDialogButtonBox::RejectRole)->setObjectName(u"2"_qs);
    // accept is virtual, so OK reaches this class's accept and its checks before the dialog can
    // close.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_wait);
    layout->addWidget(buttons);

    connect(m_forwarding, &QComboBox::currentIndexChanged, this, [this] { UpdateEnabling(); });
    connect(m_publicSmtp, &QRadioButton::toggled, this, [this] { UpdateEnabling(); });
    // clicked does not follow setChecked, as toggled does, so filling the form does not pull the
    // focus here. The field is enabled first because a disabled widget takes no focus.
    connect(m_ownSmtp, &QRadioButton::clicked, this, [this] {
        UpdateEnabling();
        m_server->setFocus();
    });
    m_port->setText(u"25"_qs);
    // Nothing can be edited until the options are in.
    for (QWidget *w : std::initializer_list<QWidget *>{m_forwarding,
                                                       m_publicSmtp,
                                                       m_ownSmtp,
                                                       m_from,
                                                       m_to,
                                                       m_server,
                                                       m_user,
                                                       m_password,
                                                       m_port,
                                                       m_security})
        w->setEnabled(false);
    // With this as context the timer is dropped if the dialog dies first. A Load called earlier by
    // hand leaves it nothing to do.
    QTimer::singleShot(kLoadDelayMs, this, [this] {
        if (!m_loaded)
            Load();
    });
}

QWidget *CEmailForwardDlg::Control(int id) const
{
    return findChild<QWidget *>(QString::number(id));
}

void CEmailForwardDlg::Error(const QString &text)
{
    ::MessageBox(0, text, LoadString(IDS_CAPTION), MB_OK | MB_ICONERROR);
}

void CEmailForwardDlg::Load()
{
    // Set before the request, so the timer cannot start a second load, and before ShowOptions,
    // whose signals reach UpdateEnabling.
    m_loaded = true;
    // The empty check comes first since front() needs an element; having no server counts as a
    // command that could not be sent.
    const unsigned failure = m_servers.empty()
                                 ? FaxCommandIds::IDS_SEND_COMMAND_FAILED
                                 : m_options.Load(m_waiter, m_servers.front(), m_userName);
    // A failure leaves the fields empty and the dialog usable.
    if (failure)
        Error(LoadString(failure));
    ShowOptions();
    m_wait->hide();
    m_forwarding->setEnabled(true);
    // Called outright because the boxes signal only a change: options equal to what the form
    // already shows would otherwise leave the fields disabled.
    UpdateEnabling();
}

void CEmailForwardDlg::ShowOptions()
{
    const CEmailForwardOptions::Limits limits = m_options.FieldLimits();
    // The limits go in before the texts, so setText already cuts at them.
    m_from->setMaxLength(limits.emailFrom);
    m_to->setMaxLength(limits.emailTo);
    m_server->setMaxLength(limits.server);
    m_user->setMaxLength(limits.user);
    m_password->setMaxLength(limits.password);
    m_forwarding->setCurrentIndex(m_options.forwarding);
    (m_options.ownSmtp ? m_ownSmtp : m_publicSmtp)->setChecked(true);
    m_from->setText(m_options.emailFrom);
    m_to->setText(m_options.emailTo);
    m_server->setText(m_options.smtp.server);
    m_port->setText(QString::number(m_options.smtp.port));
    // A value not in the list, such as an empty one, gives -1 and is shown as entry 0, "None".
    const int security = kSecurity.indexOf(m_options.smtp.security);
    m_security->setCurrentIndex(security < 0 ? 0 : security);
    m_user->setText(m_options.smtpUser);
    m_password->setText(m_options.smtpPassword);
}

void CEmailForwardDlg::ReadFields()
{
    m_options.forwarding = m_forwarding->currentIndex();
    m_options.ownSmtp = m_ownSmtp->isChecked();
    m_options.emailFrom = m_from->text();
    m_options.emailTo = m_to->text();
    m_options.smtp.server = m_server->text();
    bool number = false;
    const int port = m_port->text().toInt(&number);
    // Text that is no number, an empty field included, becomes port 0 instead of keeping the
    // loaded port.
    m_options.smtp.port = number ? port : 0;
    m_options.smtp.security = kSecurity.value(m_security->currentIndex(), kSecurity[0]);
    m_options.smtpUser = m_user->text();
    m_options.smtpPassword = m_password->text();
}

void CEmailForwardDlg::UpdateEnabling()
{
    if (!m_loaded)
        return;
    // The state on screen, which may still be half filled while the options are shown.
    CEmailForwardOptions shown = m_options;
    // Goes into a copy because ShowOptions triggers this halfway: with ownSmtp loaded as true,
    // setting the forwarding index calls in while the public button is still checked, and writing
    // to m_options would turn ownSmtp false before ShowOptions reads it.
    shown.forwarding = m_forwarding->currentIndex();
    shown.ownSmtp = m_ownSmtp->isChecked();
    m_publicSmtp->setEnabled(shown.ChoiceEnabled());
    m_ownSmtp->setEnabled(shown.ChoiceEnabled());
    m_to->setEnabled(shown.ChoiceEnabled());
    for (QLineEdit *edit : {m_server, m_user, m_password, m_from})
        edit->setEnabled(shown.SmtpEnabled());
    m_port->setEnabled(shown.PortEnabled());
    m_security->setEnabled(shown.PortEnabled());
}

void CEmailForwardDlg::accept()
{
    ReadFields();
    const QString refused = m_options.Validate();
    // Nothing is sent until the values pass; the fields stay as typed for another try.
    if (!refused.isEmpty()) {
        Error(refused);
        return;
    }
    const QStringList failures = m_options.Save(m_waiter, m_servers, m_userName);
    for (const QString &failure : failures)
        Error(failure);
    // Any server that did not confirm keeps the dialog open with the values as typed.
    if (failures.isEmpty())
        QDialog::accept();
}
