#include "SignDlgUi.h"

#include "ScanSignDlg.h"
#include "SignChangePwdDlg.h"
#include "SignPwdDlg.h"
#include "platform/image/xImage.h"
#include "platform/ui/GuiThread.h"
#include "platform/ui/MessageBox.h"

CSignDlgUi::CSignDlgUi(QWidget *parent)
    : m_parent(parent)
{}

CSignDlgUi::~CSignDlgUi() = default;

bool CSignDlgUi::AskPassword(bool showSave, QString &password, bool &savePassword)
{
    if (!m_pwdDlg)
        m_pwdDlg = std::make_unique<CSignPwdDlg>(m_parent);
    m_pwdDlg->m_bShowSave = showSave;
    if (m_pwdDlg->DoModal() != IDOK)
        return false;
    password = m_pwdDlg->m_strPassword;
    savePassword = m_pwdDlg->m_bSavePassword;
    return true;
}

bool CSignDlgUi::AskNewPassword(QString &password)
{
    CSignChangePwdDlg dlg(m_parent);
    if (dlg.DoModal() != IDOK)
        return false;
    password = dlg.m_strNewPassword;
    return true;
}

bool CSignDlgUi::Scan(CxImage &image)
{
    CScanSignDlg dlg(m_parent);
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
