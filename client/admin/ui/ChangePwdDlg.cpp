/*
 * Lays out three masked password fields over OK and Cancel and leaves the work of OK to a
 * CChangePwd object. The logic reads and writes the three fields together, as one ChangePwdFields
 * value.
 */
#include "ChangePwdDlg.h"

#include "common/ui/SelAllEdit.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLineEdit *NewPassword(QWidget *parent, int id)
{
    auto *edit = new CSelAllEdit(parent);
    edit->setObjectName(QString::number(id));
    // Only the display is masked; text() still returns what was typed.
    edit->setEchoMode(QLineEdit::Password);
    return edit;
}

} // namespace

CChangePwdDlg::CChangePwdDlg(std::function<QStringList()> further,
                             QWidget *parent,
                             ICurrentLogin *login,
                             CServerLoop::Factory factory,
                             AdminTimings timings)
    : CAdminDialogBase(parent)
{
    setObjectName(QStringLiteral("1122"));
    setWindowTitle(tr("Change your password"));
    m_current = NewPassword(this, kCurrent);
    m_new = NewPassword(this, kNew);
    m_repeat = NewPassword(this, kRepeat);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Type your current password:"), this));
    layout->addWidget(m_current);
    layout->addWidget(new QLabel(tr("Type a new password:"), this));
    layout->addWidget(m_new);
    layout->addWidget(new QLabel(tr("Type the new password again:"), this));
    layout->addWidget(m_repeat);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("1"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("2"));
    layout->addSpacing(8);
    layout->addWidget(buttons);
    setMinimumWidth(320);
    // Without a login from the caller the logic works on m_clientLogin. That member is declared
    // before m_logic, so it is destroyed after it and stays valid for the logic's whole life.
    m_logic = std::make_unique<CChangePwd>(*this,
                                           *this,
                                           login ? *login : m_clientLogin,
                                           std::move(further),
                                           std::move(factory),
                                           timings);
    // OK is not tied to accept(), so the click alone does not close the dialog; that takes a call
    // to EndDialog. Cancel goes straight to reject() and skips OnOK.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { m_logic->OnOK(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

ChangePwdFields CChangePwdDlg::GetFields() const
{
    // The values go in by position, so their order must match the fields of ChangePwdFields. They
    // are passed as typed, without trimming.
    return {m_current->text(), m_new->text(), m_repeat->text()};
}

void CChangePwdDlg::SetFields(const ChangePwdFields &f)
{
    m_current->setText(f.current);
    m_new->setText(f.newPassword);
    m_repeat->setText(f.repeat);
}
