#include "AddressBookIcon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

QPixmap drawBook(int side)
{
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(side / 32.0, side / 32.0);
    // Pages showing at the right edge, then the cover with its darker spine.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(245, 245, 240));
    p.drawRoundedRect(QRectF(7, 3, 22, 27), 2, 2);
    p.setBrush(QColor(38, 92, 160));
    p.drawRoundedRect(QRectF(4, 2, 22, 28), 2, 2);
    p.setBrush(QColor(24, 62, 112));
    p.drawRect(QRectF(4, 2, 4, 28));
    // The person: head and shoulders in white.
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(17, 12), 4, 4);
    QPainterPath shoulders;
    shoulders.moveTo(10, 25);
    shoulders.cubicTo(10, 17, 24, 17, 24, 25);
    shoulders.closeSubpath();
    p.drawPath(shoulders);
    return pixmap;
}

} // namespace

QIcon AddressBookIcon()
{
    QIcon icon;
    for (int side : {16, 24, 32, 48})
        icon.addPixmap(drawBook(side));
    return icon;
}
