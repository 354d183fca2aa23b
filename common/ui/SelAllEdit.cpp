/*
 * Carries one flag from focus through press to release, so a click that brings the focus ends with
 * the whole text selected.
 */
#include "common/ui/SelAllEdit.h"

#include <QFocusEvent>
#include <QMouseEvent>

void CSelAllEdit::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    m_selectOnClick = event->reason() == Qt::MouseFocusReason;
}

void CSelAllEdit::mousePressEvent(QMouseEvent *event)
{
    QLineEdit::mousePressEvent(event);
    // Another button clears the mark, so the release leaves the selection alone.
    if (m_selectOnClick && event->button() == Qt::LeftButton)
        selectAll();
    else
        m_selectOnClick = false;
}

void CSelAllEdit::mouseReleaseEvent(QMouseEvent *event)
{
    QLineEdit::mouseReleaseEvent(event);
    if (m_selectOnClick) {
        m_selectOnClick = false;
        selectAll();
    }
}
