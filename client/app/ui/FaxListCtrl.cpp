/*
 * Turns the key and mouse events of a report list into signals. A press notes where the button
 * went down, a move far enough from there starts a drag, and until the release the moves are
 * reported as signals and kept from the base list, which would otherwise act on them too.
 */
#include "client/app/ui/FaxListCtrl.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

CFaxListCtrl::CFaxListCtrl(int listId, CReportModel *model, QWidget *parent)
    : CReportCtrl(parent, model)
    , m_listId(listId)
{
    setObjectName(QString::number(listId));
    // Makes Qt emit customContextMenuRequested, from which the list view builds the menu.
    setContextMenuPolicy(Qt::CustomContextMenu);
    SetGridLines(TRUE);
}

void CFaxListCtrl::keyPressEvent(QKeyEvent *event)
{
    // Whatever is held with it (the keypad's Del comes with its own modifier): Delete is the
    // list's Delete command.
    if (event->key() == Qt::Key_Delete) {
        emit deletePressed();
        event->accept();
        return;
    }
    CReportCtrl::keyPressEvent(event);
}

void CFaxListCtrl::mousePressEvent(QMouseEvent *event)
{
    m_pressPos = event->position().toPoint();
    // A press beside the rows or with another button clears the flag, so moving on from it starts
    // no drag.
    m_pressedOnRow = event->button() == Qt::LeftButton && indexAt(m_pressPos).isValid();
    CReportCtrl::mousePressEvent(event);
}

void CFaxListCtrl::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragging) {
        emit dragMoved(event->globalPosition().toPoint());
        return;
    }
    // The distance is the sum of both axes: with a start distance of 10, 6 across and 4 down are
    // enough.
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
