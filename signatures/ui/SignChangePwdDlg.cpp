#include "SignChangePwdDlg.h"

#include "PwdDlgParts.h"
#include "platform/ui/MessageBox.h"
#include "signatures/SignPwdCheck.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

CSignChangePwdDlg::CSignChangePwdDlg(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("6013"));
    setWindowTitle(tr("Change password"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Type a new password:"), this));
    m_new = CPwdDlgParts::PasswordEdit(this, CSignPwdCheck::IDC_EDIT_PASSWORD);
    layout->addWidget(m_new);
    layout->addWidget(new QLabel(tr("Type the new password again:"), this));
    m_confirm = CPwdDlgParts::PasswordEdit(this, CSignPwdCheck::IDC_EDIT_CONFIRM);
    layout->addWidget(m_confirm);
    layout->addWidget(CPwdDlgParts::Buttons(this, [this] { OnOK(); }));
    setMinimumWidth(240);
    m_new->setFocus();
}

int CSignChangePwdDlg::DoModal()
{
    m_new->setText(m_strNewPassword);
    m_confirm->setText(m_strConfirmPassword);
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void CSignChangePwdDlg::OnOK()
{
    m_strNewPassword = m_new->text();
    m_strConfirmPassword = m_confirm->text();
    const SignPwdVerdict verdict = CSignPwdCheck::ChangePassword(m_strNewPassword,
                                                                 m_strConfirmPassword);
    if (verdict.Accepted()) {
        accept();
        return;
    }
    CPwdDlgParts::Warn(this, verdict.message);
    if (verdict.focus == CSignPwdCheck::IDC_EDIT_PASSWORD)
        m_new->setFocus();
    else if (verdict.focus == CSignPwdCheck::IDC_EDIT_CONFIRM)
        m_confirm->setFocus();
}
