/*
 * Draws the title strip of a docking bar and runs its close button. Mouse events set two flags,
 * pushed and raised, and ask for a repaint, which picks the button's edges from them. Painting and
 * hit tests take the button's place from the same computation, so they agree. The bar draws the
 * gripper and is told when the button has been clicked.
 */
#include "common/ui/SizingBarTitle.h"

#include "common/ui/SizingControlBarG.h"

#include <QMouseEvent>
#include <QPainter>

CSizingBarTitle::CSizingBarTitle(CSizingControlBarG *bar)
    : QWidget(bar)
    , m_bar(bar)
{
    // Without tracking, moves arrive only while a button is down, and the close button would not
    // rise under the pointer.
    setMouseTracking(true);
}

QSize CSizingBarTitle::sizeHint() const
{
    // The dock layout takes the height of a horizontal strip and the width of a vertical one.
    return QSize(CSizingControlBarG::StripSize, CSizingControlBarG::StripSize);
}

// Centred across the strip and 2 pixels from its top or right end. On a horizontal strip 100 wide,
// a button of 10 starts at 100 - 10 - 2 = 88.
QRect CSizingBarTitle::CloseButtonRect() const
{
    const int s = CSizingControlBarG::CloseButtonSize;
    const int across = (IsVerticalStrip() ? width() : height()) - s;
    if (IsVerticalStrip())
        return QRect(across / 2, 2, s, s);
    return QRect(width() - s - 2, across / 2, s, s);
}

void CSizingBarTitle::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect button = CloseButtonRect();
    // A QRect's bottom is its last pixel, hence 4 below and 3 beside: with the bottom at 11 the
    // vertical gripper starts at 15, leaving 12 to 14 free.
    const bool vertical = IsVerticalStrip();
    // The gripper or caption runs along the strip and stops 3 pixels short of the button.
    const QRect strip = vertical
                            ? QRect(0, button.bottom() + 4, width(), height() - button.bottom() - 4)
                            : QRect(0, 0, button.left() - 3, height());
    m_bar->NcPaintGripper(painter, strip, vertical);

    const QPalette pal = palette();
    // Pushed wins over raised, and swaps the light and dark edges so the button looks sunken.
    if (m_pushed || m_raised) {
        const QColor topLeft = m_pushed ? pal.color(QPalette::Dark) : pal.color(QPalette::Light);
        const QColor bottomRight = m_pushed ? pal.color(QPalette::Light)
                                            : pal.color(QPalette::Dark);
        painter.setPen(topLeft);
        painter.drawLine(button.topLeft(), button.topRight());
        painter.drawLine(button.topLeft(), button.bottomLeft());
        painter.setPen(bottomRight);
        painter.drawLine(button.bottomLeft(), button.bottomRight());
        painter.drawLine(button.topRight(), button.bottomRight());
    }
    // The close glyph: an "x" of two strokes.
    QPen pen(pal.color(QPalette::ButtonText), 1.5);
    painter.setPen(pen);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF glyph
        = QRectF(button).adjusted(3, 3, -3, -3).translated(m_pushed ? 0.5 : 0, m_pushed ? 0.5 : 0);
    painter.drawLine(glyph.topLeft(), glyph.bottomRight());
    painter.drawLine(glyph.topRight(), glyph.bottomLeft());
}

void CSizingBarTitle::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton
        && CloseButtonRect().contains(event->position().toPoint())) {
        m_pushed = true;
        update();
        return;
    }
    // Elsewhere on the strip the dock widget starts dragging the bar.
    event->ignore();
}

void CSizingBarTitle::mouseMoveEvent(QMouseEvent *event)
{
    const bool over = CloseButtonRect().contains(event->position().toPoint());
    if (over != m_raised) {
        m_raised = over;
        update();
    }
    event->ignore();
}

// A click counts only if it began and ends on the button; releasing elsewhere cancels it. The flag
// is cleared before the bar is called.
void CSizingBarTitle::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_pushed) {
        event->ignore();
        return;
    }
    m_pushed = false;
    update();
    if (CloseButtonRect().contains(event->position().toPoint()))
        m_bar->OnCloseButton();
}

void CSizingBarTitle::leaveEvent(QEvent *)
{
    if (m_raised) {
        m_raised = false;
        update();
    }
}
