/*
 * Asks for one password and can be run again on the same object. DoModal fills the fields from the
 * public members and runs the dialog; OnOK copies the fields back and accepts only if
 * CSignPwdCheck does.
 */
#include "SignPwdDlg.h"

#include "PwdDlgParts.h"
#include "platform/ui/MessageBox.h"
#include "signatures/SignPwdCheck.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

CSignPwdDlg::CSignPwdDlg(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("6012"));
    setWindowTitle(tr("Need Password"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Please type the password:"), this));
    m_edit = CPwdDlgParts::PasswordEdit(this, CSignPwdCheck::IDC_EDIT_PASSWORD);
    layout->addWidget(m_edit);
    m_save = new QCheckBox(tr("Save password until logoff"), this);
    m_save->setObjectName(QStringLiteral("1002"));
    m_save->setVisible(false);
    layout->addWidget(m_save);
    layout->addWidget(CPwdDlgParts::Buttons(this, [this] { OnOK(); }));
    setMinimumWidth(280);
}

// The fields are refilled from the members, so text typed before a Cancel is gone on the next run,
// while text confirmed with OK comes back.
void CSignPwdDlg::OnInitDialog()
{
    m_edit->setText(m_strPassword);
    m_save->setChecked(m_bSavePassword);
    m_save->setVisible(m_bShowSave);
    m_edit->setFocus();
}

int CSignPwdDlg::DoModal()
{
    OnInitDialog();
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void CSignPwdDlg::OnOK()
{
    m_strPassword = m_edit->text();
    // While the box is hidden this gives back the value OnInitDialog put in.
    m_bSavePassword = m_save->isChecked();
    const SignPwdVerdict verdict = CSignPwdCheck::Password(m_strPassword);
    if (verdict.Accepted()) {
        accept();
        return;
    }
    CPwdDlgParts::Warn(this, verdict.message);
    m_edit->setFocus();
}
