#include "SignDlgUi.h"

#include "ScanSignDlg.h"
#include "SignChangePwdDlg.h"
#include "SignPwdDlg.h"
#include "platform/image/xImage.h"
#include "platform/ui/GuiThread.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/widgets/WidgetUi.h"

#include <QMessageBox>

#include <memory>

CSignDlgUi::CSignDlgUi(QWidget *parent)
    : m_parent(parent)
{}

CSignDlgUi::~CSignDlgUi() = default;

bool CSignDlgUi::AskPassword(bool showSave, QString &password, bool &savePassword)
{
    if (!m_pwdDlg)
        m_pwdDlg = std::make_unique<CSignPwdDlg>(m_parent);
    m_pwdDlg->m_bShowSave = showSave;
    holdOnlyTheLibrary(*m_pwdDlg);
    if (m_pwdDlg->DoModal() != IDOK)
        return false;
    password = m_pwdDlg->m_strPassword;
    savePassword = m_pwdDlg->m_bSavePassword;
    return true;
}

bool CSignDlgUi::AskNewPassword(QString &password)
{
    CSignChangePwdDlg dlg(m_parent);
    holdOnlyTheLibrary(dlg);
    if (dlg.DoModal() != IDOK)
        return false;
    password = dlg.m_strNewPassword;
    return true;
}

bool CSignDlgUi::Scan(CxImage &image)
{
    CScanSignDlg dlg(m_parent);
    holdOnlyTheLibrary(dlg);
    if (dlg.DoModal() != IDOK)
        return false;
    const std::unique_ptr<CxImage> scanned = dlg.TakeImage();
    return scanned && image.Copy(*scanned);
}

void CSignDlgUi::Sleep(int milliseconds)
{
    // The pause after the last wrong password holds the dialog, not the program's windows.
    PauseKeepingWindowsAlive(DWORD(milliseconds));
}

void CSignDlgUi::holdOnlyTheLibrary(QDialog &dialog) const
{
    // exec() makes a dialog without a modality of its own modal to the whole program; it
    // keeps one set before (and drops it again when it returns).
    if (m_parent && m_parent->isVisible())
        dialog.setWindowModality(Qt::WindowModal);
}

int CSignDlgUi::Ask(const QString &text, const QString &caption, UINT flags)
{
    if (!m_parent || !m_parent->isVisible())
        return ISignDlgUi::Ask(text, caption, flags);
    // The program's box, over the library window alone.
    const std::unique_ptr<QMessageBox> box(CreateMessageBoxWidget(0, text, caption, flags));
    box->setParent(m_parent, Qt::Dialog);
    box->setWindowModality(Qt::WindowModal);
    box->exec();
    return MessageBoxAnswer(*box);
}
