/*
 * Measures, hit-tests, drags and paints a text annotation. Measuring uses zoom 1 and painting the
 * view's zoom, both through ScaledFont, so the stored rectangle and the painted text stay in
 * proportion. A drag needs HitTest before MoveTo, since the hit leaves the grab offset in m_grab.
 */
#include "viewer/core/TextObject.h"

#include "platform/ui/StringTable.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>

#include <cmath>

CTextObject::CTextObject(CFaxPage *page)
    : CDrawObject(page)
    , m_strText(LoadString(IDS_TEXT_DEFAULT))
    , m_font(QFontDatabase::systemFont(QFontDatabase::GeneralFont))
{
    // The rectangle starts empty, at the origin.
    m_rect = QRect(0, 0, 0, 0);
}

QFont CTextObject::ScaledFont(double zoom) const
{
    QFont font = m_font;
    // 12 points at zoom 1 give 12 * 200 / 72 = 33.3, so 33 pixels. The floor of 1 is there because
    // Qt accepts only pixel sizes above zero.
    font.setPixelSize(std::max(1, int(std::lround(m_nSize * zoom * kMeasureDpi / 72.0))));
    return font;
}

void CTextObject::CalcRect()
{
    const QFontMetrics metrics(ScaledFont(1.0));
    const QRect measured = metrics.boundingRect(QRect(), Qt::AlignLeft | Qt::AlignTop, m_strText);
    m_rect.setSize(measured.size());
}

void CTextObject::PlaceAt(int x, int y)
{
    // The height has to match the present text before it is halved below.
    CalcRect();
    m_rect.moveTo(x, y - m_rect.height() / 2);
}

void CTextObject::MoveTo(int x, int y)
{
    // Grabbed at x 110 with the left edge at 100, the offset is 10; a move to 150 puts the edge at
    // 140.
    m_rect.moveTo(x - m_grab.x(), y - m_grab.y());
}

CDrawObject *CTextObject::HitTest(int x, int y)
{
    if (!m_rect.contains(x, y))
        return nullptr;
    m_grab = QPoint(x - m_rect.left(), y - m_rect.top());
    return this;
}

void CTextObject::Draw(
    QPainter *painter, double zoom, int xOrigin, int yOrigin, int /*width*/, int /*height*/) const
{
    if (!painter)
        return;
    int sx = 1;
    int sy = 1;
    PageScale(&sx, &sy);
    // Only the position takes the factors from PageScale; the size follows the zoom alone. The
    // extra pixel leaves room for rounding.
    const QRect target(int(std::lround(m_rect.left() * sx * zoom)) - xOrigin,
                       int(std::lround(m_rect.top() * sy * zoom)) - yOrigin,
                       int(std::lround(m_rect.width() * zoom)) + 1,
                       int(std::lround(m_rect.height() * zoom)) + 1);
    painter->save();
    painter->setFont(ScaledFont(zoom));
    painter->setPen(Qt::black);
    painter->drawText(target, Qt::AlignLeft | Qt::AlignTop, m_strText);
    painter->restore();
}
