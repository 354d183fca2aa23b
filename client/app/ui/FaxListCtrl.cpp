#include "client/app/ui/FaxListCtrl.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

CFaxListCtrl::CFaxListCtrl(int listId, CReportModel *model, QWidget *parent)
    : CReportCtrl(parent, model)
    , m_listId(listId)
{
    setObjectName(QString::number(listId));
    setContextMenuPolicy(Qt::CustomContextMenu);
    SetGridLines(TRUE);
}

void CFaxListCtrl::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier) {
        emit deletePressed();
        event->accept();
        return;
    }
    CReportCtrl::keyPressEvent(event);
}

void CFaxListCtrl::mousePressEvent(QMouseEvent *event)
{
    m_pressPos = event->position().toPoint();
    m_pressedOnRow = event->button() == Qt::LeftButton && indexAt(m_pressPos).isValid();
    CReportCtrl::mousePressEvent(event);
}

void CFaxListCtrl::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragging) {
        emit dragMoved(event->globalPosition().toPoint());
        return;
    }
    if (m_pressedOnRow && (event->buttons() & Qt::LeftButton)
        && (event->position().toPoint() - m_pressPos).manhattanLength()
               >= QApplication::startDragDistance()
        && Model()->GetItemCountByState(RC_ITEM_SELECTED) > 0) {
        m_pressedOnRow = false;
        m_dragging = true;
        emit dragStarted();
        return;
    }
    CReportCtrl::mouseMoveEvent(event);
}

void CFaxListCtrl::mouseReleaseEvent(QMouseEvent *event)
{
    m_pressedOnRow = false;
    if (m_dragging) {
        m_dragging = false;
        emit dragDropped(event->globalPosition().toPoint());
        return;
    }
    CReportCtrl::mouseReleaseEvent(event);
}
