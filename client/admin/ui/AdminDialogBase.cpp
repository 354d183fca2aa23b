#include "AdminDialogBase.h"

#include "common/ui/ReportCtrl.h"
#include "platform/messages/Messages.h"
#include "platform/ui/MessageBox.h"

#include <QResizeEvent>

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

// Window timers only: with the handle gone (the dialog closing) there is nothing to time.
void CAdminDialogBase::StartTimer(UINT_PTR id, UINT ms)
{
    if (GetSafeHwnd())
        ::SetTimer(GetSafeHwnd(), id, ms);
}

void CAdminDialogBase::KillTimer(UINT_PTR id)
{
    if (GetSafeHwnd())
        ::KillTimer(GetSafeHwnd(), id);
}

void CAdminDialogBase::AnchorControls(
    std::initializer_list<std::pair<int, CAnchorLayout::Anchor>> controls)
{
    for (const auto &[id, kind] : controls) {
        if (const QWidget *control = Control(id))
            m_anchors.Record(id, kind, control->geometry(), size());
    }
    // Never smaller than as built, whichever edge is dragged (the window manager keeps the
    // other edges where they are).
    setMinimumSize(size());
}

void CAdminDialogBase::PlaceAnchored()
{
    for (const CAnchorLayout::Placed &p : m_anchors.Layout(size())) {
        if (QWidget *control = Control(p.id)) {
            control->setGeometry(p.rect);
            // A report list spreads its columns over its new width. A hidden one learns that
            // width only when it is shown: its columns stay as they were made until then.
            auto *list = qobject_cast<CReportCtrl *>(control);
            if (list && list->isVisible())
                list->ResizeColumns();
        }
    }
    update();
}

void CAdminDialogBase::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    if (m_anchors.Recorded())
        PlaceAnchored();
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
