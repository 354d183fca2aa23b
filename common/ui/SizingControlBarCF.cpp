/*
 * Paints a dock bar's strip as a caption and keeps it current. Focus moves, title changes and a
 * new font list each end in a repaint request to the strip; the drawing happens later in
 * NcPaintGripper, which reads m_active, m_fontFace and windowTitle(). All of this relies on the
 * strip that the base constructor has already made.
 */
#include "common/ui/SizingControlBarCF.h"

#include "common/CaptionStyle.h"
#include "common/ui/SizingBarTitle.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPainter>

CSizingControlBarCF::CSizingControlBarCF(QWidget *parent)
    : CSizingControlBarG(parent)
{
    SetFontFamilies(QFontDatabase::families());
    m_focusConnection
        = connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
              FocusChanged(now);
          });
}

CSizingControlBarCF::~CSizingControlBarCF()
{
    // The children go after this part of the bar; the focus moving off them must not reach it.
    disconnect(m_focusConnection);
}

void CSizingControlBarCF::SetFontFamilies(const QStringList &families)
{
    m_fontFace = ::CaptionFontFace(families);
    TitleStrip()->update();
}

// now is null when the focus leaves the application, which also makes the bar inactive. The strip
// is repainted when the state flips, not for each move between children.
void CSizingControlBarCF::FocusChanged(QWidget *now)
{
    const BOOL active = now && isAncestorOf(now);
    if (active != m_active) {
        m_active = active;
        TitleStrip()->update();
    }
}

void CSizingControlBarCF::changeEvent(QEvent *event)
{
    CSizingControlBarG::changeEvent(event);
    if (event->type() == QEvent::WindowTitleChange)
        TitleStrip()->update();
}

void CSizingControlBarCF::NcPaintGripper(QPainter &painter, const QRect &rect, bool vertical)
{
    const QPalette pal = palette();
    const QColor first = m_active ? pal.color(QPalette::Highlight) : pal.color(QPalette::Mid);
    const QColor second = m_active ? pal.color(QPalette::Highlight).lighter(160)
                                   : pal.color(QPalette::Midlight);
    const QColor text = m_active ? pal.color(QPalette::HighlightedText)
                                 : pal.color(QPalette::WindowText);

    // 64 steps from the first colour to the second: left to right, or bottom to top along
    // a vertical strip. Steps of no size are skipped.
    const int length = vertical ? rect.height() : rect.width();
    // Each step starts where the one before ended, so rounding leaves no gap: a length of 100
    // gives 0 to 1, 1 to 3, 3 to 4, and the last step ends at 100. At length 32 every other step
    // is empty.
    for (int i = 0; i < 64; ++i) {
        const int from = length * i / 64;
        const int to = length * (i + 1) / 64;
        if (to <= from)
            continue;
        const QRect step = vertical
                               ? QRect(rect.left(), rect.bottom() + 1 - to, rect.width(), to - from)
                               : QRect(rect.left() + from, rect.top(), to - from, rect.height());
        painter.fillRect(step, GradientStepColor(first, second, i));
    }

    QFont font(m_fontFace);
    font.setPixelSize(11);
    painter.save();
    painter.setFont(font);
    painter.setPen(text);
    painter.setClipRect(rect);
    if (vertical) {
        // After the turn x runs up the strip and y to the right, hence the swapped width and
        // height; the 3 pixels match the horizontal indent.
        painter.translate(rect.left(), rect.bottom() - 3);
        painter.rotate(-90);
        painter.drawText(QRect(0, 0, rect.height(), rect.width()),
                         Qt::AlignLeft | Qt::AlignVCenter,
                         windowTitle());
    } else {
        painter.drawText(rect.adjusted(3, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, windowTitle());
    }
    painter.restore();
}
