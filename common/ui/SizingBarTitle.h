#pragma once

#include "platform/base/WinTypes.h"

#include <QWidget>

class CSizingControlBarG;

// The strip of a docked sizing bar: gripper or caption, drawn by the bar, with the 11 × 11
// close button. It lies along the top of a bar docked left or right and along the left side
// of a bar docked at the top or bottom. The bar hides only when the button is released over
// the button that was pressed.
class CSizingBarTitle : public QWidget
{
    Q_OBJECT

public:
    explicit CSizingBarTitle(CSizingControlBarG *bar);

    BOOL IsVerticalStrip() const { return height() > width(); }
    QRect CloseButtonRect() const;
    bool IsPushed() const { return m_pushed; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    CSizingControlBarG *m_bar;
    bool m_pushed = false;
    bool m_raised = false;
};
