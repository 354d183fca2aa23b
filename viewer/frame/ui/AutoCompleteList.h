#pragma once

#include <QTimer>
#include <QWidget>

class CAutoCompleteCore;
class QScrollBar;

// The floating list of the autocomplete: a frameless tool window under the control that never
// takes the focus. It draws the core's matches, follows the pointer, reports a click on a row,
// scrolls with its bar, and can be resized by its bottom-right corner (the size is kept for
// later showings). It hides itself when the owner's window moves (checked every 200 ms).
class CAutoCompleteList : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kCheckMs = 200;
    static constexpr int kHideAfterClickMs = 500;
    // Scrolling to a row chosen by the keys goes row by row, a step this often, in lists
    // shorter than kStepwiseBelow.
    static constexpr int kScrollStepMs = 10;
    static constexpr int kStepwiseBelow = 51;

    CAutoCompleteList(CAutoCompleteCore &core, QWidget *owner);

    // Places the list under the owner with the height of the matches, and shows it.
    void ShowUnder();
    void HideList();
    // The row at a point of the list; -1 outside the rows.
    int RowAt(const QPoint &point) const;
    int RowHeight() const;
    QScrollBar *ScrollBar() const { return m_scroll; }
    void Sync();
    // The keys moved the first row shown from `from` to `to`: shown in steps, or at once in a
    // long list.
    void ScrollStepwise(int from, int to);

signals:
    // A row was clicked.
    void rowTaken(int row);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void CheckOwner();
    QRect GripRect() const;

    CAutoCompleteCore &m_core;
    QWidget *m_owner;
    QScrollBar *m_scroll;
    QTimer m_check;
    QTimer m_step;
    int m_stepTarget = 0;
    QRect m_ownerRect;
    bool m_ownerActive = false;
    QSize m_userSize;
    bool m_sizing = false;
    QPoint m_sizeFrom;
    QSize m_sizeStart;
};
