#include "AdminDialogBase.h"

#include "platform/messages/Messages.h"
#include "platform/ui/MessageBox.h"

CAdminDialogBase::CAdminDialogBase(QWidget *parent)
    : QDialog(parent)
{
    CreateHandle(false, this);
    m_platformBoxes.SetOwner(GetSafeHwnd());
}

CAdminDialogBase::~CAdminDialogBase()
{
    DestroyHandle();
}

void CAdminDialogBase::StartTimer(UINT_PTR id, UINT ms)
{
    ::SetTimer(GetSafeHwnd(), id, ms);
}

void CAdminDialogBase::KillTimer(UINT_PTR id)
{
    ::KillTimer(GetSafeHwnd(), id);
}

QWidget *CAdminDialogBase::Control(int id) const
{
    return findChild<QWidget *>(QString::number(id));
}

void CAdminDialogBase::EnableById(int id, bool enable)
{
    if (QWidget *control = Control(id))
        control->setEnabled(enable);
}

void CAdminDialogBase::EndWith(int result)
{
    if (result == IDOK)
        accept();
    else
        reject();
}

LRESULT CAdminDialogBase::WindowProc(MSG &msg)
{
    if (msg.message == WM_TIMER) {
        OnTimerTick(UINT_PTR(msg.wParam));
        return 0;
    }
    OnPosted(msg);
    return 0;
}
