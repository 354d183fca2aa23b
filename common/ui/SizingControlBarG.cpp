/*
 * Puts the gripper strip in while the bar is docked and takes it out while it floats, paints the
 * gripper and hides the bar when its close button is used. The strip is made once and kept as a
 * child of the bar, so a docking change just installs or removes it.
 */
#include "common/ui/SizingControlBarG.h"

#include "common/ui/SizingBarTitle.h"

#include <QPainter>

CSizingControlBarG::CSizingControlBarG(QWidget *parent)
    : CSizingControlBar(parent)
    , m_title(new CSizingBarTitle(this))
{
    setTitleBarWidget(m_title);
}

void CSizingControlBarG::OnDockingChanged()
{
    CSizingControlBar::OnDockingChanged();
    if (HasGripper()) {
        // Docked at the top or bottom, the strip lies along the left side.
        QDockWidget::DockWidgetFeatures f = features();
        f.setFlag(QDockWidget::DockWidgetVerticalTitleBar, IsHorzDocked());
        setFeatures(f);
        if (titleBarWidget() != m_title)
            setTitleBarWidget(m_title);
        m_title->show();
    } else if (titleBarWidget() == m_title) {
        // A null title bar widget brings back Qt's own caption; the removed strip is still a child
        // of the bar and has to be hidden separately.
        setTitleBarWidget(nullptr);
        m_title->hide();
    }
}

void CSizingControlBarG::OnCloseButton()
{
    // Hidden, not closed, because closeEvent ignores close requests. Directly connected listeners
    // run while the bar is still shown.
    emit closeClicked();
    hide();
}

// Two raised lines, each 3 pixels thick and 3 pixels apart, along the strip.
void CSizingControlBarG::NcPaintGripper(QPainter &painter, const QRect &rect, bool vertical)
{
    const QPalette pal = palette();
    auto raised = [&](const QRect &r) {
        painter.fillRect(r, pal.color(QPalette::Button));
        painter.setPen(pal.color(QPalette::Light));
        painter.drawLine(r.topLeft(), r.topRight());
        painter.drawLine(r.topLeft(), r.bottomLeft());
        painter.setPen(pal.color(QPalette::Dark));
        painter.drawLine(r.bottomLeft(), r.bottomRight());
        painter.drawLine(r.topRight(), r.bottomRight());
    };
    if (vertical) {
        // Line, gap and line make 9 pixels: a strip 16 wide gives x = 3, with lines at 3 to 5 and
        // 9 to 11.
        const int x = rect.left() + (rect.width() - 9) / 2;
        raised(QRect(x, rect.top(), 3, rect.height() - 1));
        raised(QRect(x + 6, rect.top(), 3, rect.height() - 1));
    } else {
        const int y = rect.top() + (rect.height() - 9) / 2;
        raised(QRect(rect.left() + 1, y, rect.width() - 1, 3));
        raised(QRect(rect.left() + 1, y + 6, rect.width() - 1, 3));
    }
}
