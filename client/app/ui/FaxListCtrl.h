#pragma once

#include "common/ui/ReportCtrl.h"

// A fax list: the report list over a row model of the fax-list controller. The Delete key asks
// for the Delete command; a left-button drag of selected rows is reported with the screen
// points under the mouse, and the list keeps the mouse until the button is released.
class CFaxListCtrl : public CReportCtrl
{
    Q_OBJECT

public:
    CFaxListCtrl(int listId, CReportModel *model, QWidget *parent = nullptr);

    int ListId() const { return m_listId; }
    bool IsDragging() const { return m_dragging; }

signals:
    void deletePressed();
    void dragStarted();
    void dragMoved(const QPoint &globalPos);
    void dragDropped(const QPoint &globalPos);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    const int m_listId;
    QPoint m_pressPos;
    bool m_pressedOnRow = false;
    bool m_dragging = false;
};
