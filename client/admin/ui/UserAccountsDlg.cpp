/*
 * Builds the account window and acts as the view of a CUserAccounts object, which handles the
 * accounts. User actions go from the widgets to the logic; the logic fills the form with
 * SetFields, reads it back with GetFields and lists the accounts with ShowNames. Line edits are
 * found by control id and permission boxes by bit value, through maps that the constructor fills
 * before it makes the logic. A label laid over the whole dialog hides the form while
 * ShowSynchronizing is on.
 */
#include "UserAccountsDlg.h"

#include "client/admin/CmdConnection.h"
#include "common/ui/SelAllEdit.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The permission check boxes: bit, id, text.
const struct
{
    // The bit is the value in UserAccountFields::permission and the key in m_checks, so each row
    // needs its own power of two. The order of the rows sets the places in the grid.
    int bit;
    int id;
    const char *text;
} kPermissions[] = {
    {1, IUserAccountsView::kAdminister, QT_TR_NOOP("Administer")},
    {2, IUserAccountsView::kDistribute, QT_TR_NOOP("Distribute")},
    {4, IUserAccountsView::kSend, QT_TR_NOOP("Send")},
    {8, IUserAccountsView::kReceive, QT_TR_NOOP("Receive")},
    {16, IUserAccountsView::kRemote, QT_TR_NOOP("Remote Access")},
    {32, IUserAccountsView::kForward, QT_TR_NOOP("Fax forward to Email")},
};

} // namespace

// A null connection is replaced by a CCmdConnection and a null login by the dialog's own
// m_clientLogin. A login passed in is not owned and has to outlive the dialog.
CUserAccountsDlg::CUserAccountsDlg(std::function<QStringList()> further,
                                   QWidget *parent,
                                   std::unique_ptr<ICommandConnection> connection,
                                   ICurrentLogin *login,
                                   CServerLoop::Factory factory,
                                   AdminTimings timings)
    : CAdminDialogBase(parent)
    , m_connection(connection ? std::move(connection) : std::make_unique<CCmdConnection>())
{
    setObjectName(QStringLiteral("1023"));
    setWindowTitle(tr("Orvane User Accounts"));
    // Every line edit is made here so that it lands in m_edits; Edit() returns null for one that
    // does not, and SetFields and GetFields use its result unchecked.
    const auto newEdit = [this](int id, bool password) {
        QLineEdit *edit = password ? new CSelAllEdit(this) : new QLineEdit(this);
        edit->setObjectName(QString::number(id));
        if (password)
            edit->setEchoMode(QLineEdit::Password);
        m_edits[id] = edit;
        return edit;
    };
    m_list = new QListWidget(this);
    m_list->setObjectName(QString::number(kList));
    m_list->setMinimumWidth(140);
    m_list->setMaximumWidth(200);

    auto *account = new QFormLayout;
    account->addRow(tr("User Name:"), newEdit(kName, false));
    account->addRow(tr("Password:"), newEdit(kPassword, true));
    account->addRow(tr("Ext No.:"), newEdit(kExtension, false));
    // These three limits are fixed: SetLimits keeps no entry for them, so ApplyLimit leaves them
    // alone.
    Edit(kName)->setMaxLength(30);
    Edit(kPassword)->setMaxLength(30);
    Edit(kExtension)->setMaxLength(7);

    auto *permissions = new QGroupBox(tr("Permission"), this);
    auto *grid = new QGridLayout(permissions);
    int n = 0;
    for (const auto &p : kPermissions) {
        auto *check = new QCheckBox(tr(p.text), permissions);
        check->setObjectName(QString::number(p.id));
        m_checks[p.bit] = check;
        // Two boxes to a row: the fourth one, with n = 3, goes to row 1, column 1, and the sixth,
        // with n = 5, to row 2, column 1.
        grid->addWidget(check, n / 2, n % 2);
        ++n;
    }
    // The Receive box cannot be changed by the user, but SetFields still sets it and GetFields
    // still reads it, so the bit of a loaded account is kept.
    m_checks[8]->setEnabled(false);

    auto *mail = new QGroupBox(tr("Fax forward to Email"), this);
    auto *mailForm = new QFormLayout(mail);
    m_forward = new QComboBox(mail);
    m_forward->setObjectName(QString::number(kForwardMode));
    // The position in this list is the forwardIndex of the account fields: 0 is Never, 1 When user
    // offline, 2 Always. Reordering the texts would change their meaning.
    m_forward->addItems({tr("Never"), tr("When user offline"), tr("Always")});
    mailForm->addRow(tr("Forward to email:"), m_forward);
    mailForm->addRow(tr("Email to receive:"), newEdit(kEmailTo, false));
    m_public = new QRadioButton(tr("Public SMTP"), mail);
    m_public->setObjectName(QString::number(kPublicSmtp));
    m_private = new QRadioButton(tr("Private"), mail);
    m_private->setObjectName(QString::number(kPrivateSmtp));
    auto *group = new QButtonGroup(this);
    // The group ids are the smtpChoice values, 0 for public and 1 for private, and idClicked hands
    // them to the logic as they are.
    group->addButton(m_public, 0);
    group->addButton(m_private, 1);
    auto *radios = new QHBoxLayout;
    radios->addWidget(m_public);
    radios->addWidget(m_private);
    radios->addStretch();
    mailForm->addRow(radios);
    mailForm->addRow(tr("SMTP Server:"), newEdit(kSmtpServer, false));
    mailForm->addRow(tr("SMTP Account:"), newEdit(kSmtpAccount, false));
    mailForm->addRow(tr("SMTP Password:"), newEdit(kSmtpPassword, true));
    mailForm->addRow(tr("Email for Sending:"), newEdit(kEmailFrom, false));

    auto *right = new QVBoxLayout;
    right->addLayout(account);
    right->addWidget(permissions);
    right->addWidget(mail);
    auto *top = new QHBoxLayout;
    top->addWidget(m_list);
    top->addLayout(right, 1);

    auto *buttons = new QHBoxLayout;
    QPushButton *add = nullptr, *remove = nullptr, *apply = nullptr;
    // Each id is paired with the address of a local pointer, so that the loop fills add, remove
    // and apply for the connections below. The buttons get no text here; SetControlText can set
    // it. With autoDefault off on every button, Enter in an edit does not press one of them.
    for (auto [id, slot] : {std::pair{kAdd, &add}, {kDelete, &remove}, {kApply, &apply}}) {
        *slot = new QPushButton(this);
        (*slot)->setObjectName(QString::number(id));
        (*slot)->setAutoDefault(false);
        buttons->addWidget(*slot);
    }
    buttons->addStretch();
    auto *close = new QPushButton(tr("Close"), this);
    close->setObjectName(QStringLiteral("2"));
    close->setAutoDefault(false);
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);

    // Covers the dialog until the account list has arrived.
    m_sync = new QLabel(tr("Synchronizing, Please wait ......"), this);
    // The label is in no layout; ShowSynchronizing and resizeEvent set its geometry by hand.
    m_sync->setObjectName(QString::number(kSynchronizing));
    m_sync->setAlignment(Qt::AlignCenter);
    m_sync->setAutoFillBackground(true);
    m_sync->hide();
    resize(600, 460);

    // The logic is made after all widgets and maps, because its calls to the view use them.
    m_logic = std::make_unique<CUserAccounts>(*this,
                                              *m_connection,
                                              *this,
                                              login ? *login : m_clientLogin,
                                              std::move(further),
                                              std::move(factory),
                                              timings);
    // currentRowChanged is also emitted when the program changes the list, so rows set by
    // ShowNames are held back by m_filling.
    connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!m_filling)
            m_logic->OnSelChange(row);
    });
    // activated and idClicked come from user actions alone, so SetFields can set the combo box and
    // the radio buttons without a guard.
    connect(m_forward, &QComboBox::activated, this, [this](int index) {
        m_logic->OnForwardModeChange(index);
    });
    connect(group, &QButtonGroup::idClicked, this, [this](int id) { m_logic->OnSmtpChoice(id); });
    connect(add, &QPushButton::clicked, this, [this] { m_logic->OnAdd(); });
    connect(remove, &QPushButton::clicked, this, [this] { m_logic->OnDelete(); });
    connect(apply, &QPushButton::clicked, this, [this] { m_logic->OnApply(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    m_logic->OnInitDialog();
}

CUserAccountsDlg::~CUserAccountsDlg()
{
    // Nothing may reach WindowProc once the logic starts to go.
    DestroyHandle();
    // Needed for a dialog destroyed without done(). The widgets are still there, as the Qt base
    // class deletes them after this destructor.
    m_logic->OnDestroy();
}

QLineEdit *CUserAccountsDlg::Edit(int id) const
{
    const auto it = m_edits.find(id);
    return it == m_edits.end() ? nullptr : it->second;
}

// Shows one account. The setters used here do not trigger the logic's handlers, so filling the
// form is not taken for an edit by the user.
void CUserAccountsDlg::SetFields(const UserAccountFields &f)
{
    Edit(kName)->setText(f.name);
    Edit(kPassword)->setText(f.password);
    Edit(kExtension)->setText(f.extension);
    // Each box shows its own bit: a permission of 5 ticks Administer (1) and Send (4) and clears
    // the other four.
    for (const auto &[bit, check] : m_checks)
        check->setChecked((f.permission & bit) != 0);
    m_forward->setCurrentIndex(f.forwardIndex);
    m_public->setChecked(f.smtpChoice == 0);
    m_private->setChecked(f.smtpChoice == 1);
    // These are the five edits whose limits come from SetLimits.
    const std::pair<int, const QString *> limited[] = {{kEmailTo, &f.emailTo},
                                                       {kSmtpServer, &f.smtpServer},
                                                       {kSmtpAccount, &f.smtpAccount},
                                                       {kSmtpPassword, &f.smtpPassword},
                                                       {kEmailFrom, &f.emailFrom}};
    for (const auto &[id, text] : limited) {
        // setText cuts at the edit's limit: lift it (to the most an edit holds) for the text.
        Edit(id)->setMaxLength(32767);
        Edit(id)->setText(*text);
        // Must follow setText, because ApplyLimit takes the length of the new text into account.
        ApplyLimit(id);
    }
}

UserAccountFields CUserAccountsDlg::GetFields() const
{
    UserAccountFields f;
    f.name = Edit(kName)->text();
    f.password = Edit(kPassword)->text();
    f.extension = Edit(kExtension)->text();
    // The ticked boxes are joined bit by bit: Administer and Receive together add 1 | 8 = 9.
    for (const auto &[bit, check] : m_checks) {
        if (check->isChecked())
            f.permission |= bit;
    }
    f.forwardIndex = m_forward->currentIndex();
    // -1 stands for neither button being checked.
    f.smtpChoice = m_private->isChecked() ? 1 : m_public->isChecked() ? 0 : -1;
    f.emailTo = Edit(kEmailTo)->text();
    f.smtpServer = Edit(kSmtpServer)->text();
    f.smtpAccount = Edit(kSmtpAccount)->text();
    f.smtpPassword = Edit(kSmtpPassword)->text();
    f.emailFrom = Edit(kEmailFrom)->text();
    return f;
}

void CUserAccountsDlg::ShowNames(const QStringList &names, int selected)
{
    // Clearing, filling and selecting can each emit currentRowChanged. Without the flag the logic
    // would be told of selections that it is making itself.
    m_filling = true;
    m_list->clear();
    m_list->addItems(names);
    // A row of -1 leaves the list without a selection.
    m_list->setCurrentRow(selected);
    m_filling = false;
}

// Replaces all earlier limits and applies the new ones at once to the texts already shown. The
// sending address shares limitB with the server name, and the SMTP account shares limitC with its
// password.
void CUserAccountsDlg::SetLimits(int limitA, int limitB, int limitC)
{
    m_limits = {{kEmailTo, limitA},
                {kEmailFrom, limitB},
                {kSmtpServer, limitB},
                {kSmtpAccount, limitC},
                {kSmtpPassword, limitC}};
    for (const auto &[id, limit] : m_limits)
        ApplyLimit(id);
}

void CUserAccountsDlg::ApplyLimit(int id)
{
    const auto limit = m_limits.find(id);
    // The larger of limit and present length wins: with a limit of 50, a text of 60 characters
    // gives 60, so nothing is cut, but the user cannot make it longer. The next SetFields with a
    // short text brings the limit back to 50.
    if (limit != m_limits.end())
        Edit(id)->setMaxLength(std::max(limit->second, int(Edit(id)->text().size())));
}

void CUserAccountsDlg::SetReadOnly(int id, bool readOnly)
{
    // The id comes from the caller, so one without a line edit is ignored.
    if (QLineEdit *edit = Edit(id))
        edit->setReadOnly(readOnly);
}

void CUserAccountsDlg::SetControlText(int id, const QString &text)
{
    // Affects push buttons alone; an id of another kind of control changes nothing.
    if (auto *button = qobject_cast<QPushButton *>(Control(id)))
        button->setText(text);
}

void CUserAccountsDlg::FocusControl(int id)
{
    if (QWidget *control = Control(id))
        control->setFocus();
}

// The size is taken afresh before the label is shown, and raise() puts it above its sibling
// widgets, so that it covers all of them.
void CUserAccountsDlg::ShowSynchronizing(bool show)
{
    m_sync->setGeometry(rect());
    m_sync->setVisible(show);
    if (show)
        m_sync->raise();
}

void CUserAccountsDlg::resizeEvent(QResizeEvent *event)
{
    CAdminDialogBase::resizeEvent(event);
    // Keeps the whole form covered when the size changes while the label is visible. m_sync must
    // exist before the first resize event.
    m_sync->setGeometry(rect());
}

bool CUserAccountsDlg::OnPosted(MSG &msg)
{
    return m_logic->OnMessage(msg);
}

void CUserAccountsDlg::done(int result)
{
    // Stops the logic before the base class closes the dialog, whichever way it was ended.
    m_logic->OnDestroy();
    CAdminDialogBase::done(result);
}
