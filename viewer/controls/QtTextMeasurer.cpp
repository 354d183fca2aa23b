/*
 * Answers every measurement from a QFont that Font() builds for the style, shrinks until its line
 * height fits the style's font size, and caches.
 */
#include "viewer/controls/QtTextMeasurer.h"

#include "viewer/controls/StyleRecord.h"

#include <algorithm>

QFont CQtTextMeasurer::Font(const StyleRecord &style)
{
    // The key must name each style field the font is built from. A field used below but left out
    // here would make different styles share one font.
    const QString key = QStringLiteral("%1|%2|%3|%4|%5|%6|%7")
                            .arg(style.m_face)
                            .arg(style.m_fontSize)
                            .arg(style.m_weight)
                            .arg(style.m_italic)
                            .arg(style.m_underline)
                            .arg(style.m_strikeOut)
                            .arg(style.m_overline);
    const auto found = m_fonts.constFind(key);
    if (found != m_fonts.constEnd())
        return *found;
    QFont font(style.m_face);
    font.setWeight(QFont::Weight(std::clamp(style.m_weight, 100, 900)));
    font.setItalic(style.m_italic != 0);
    font.setUnderline(style.m_underline != 0);
    font.setStrikeOut(style.m_strikeOut != 0);
    font.setOverline(style.m_overline != 0);
    // Keeps the pixel size above zero, which setPixelSize requires. Shrinking starts at the cell
    // height itself and goes down one pixel at a time.
    const int cell = std::clamp(style.m_fontSize, 1, 1000);
    int pixels = cell;
    font.setPixelSize(pixels);
    // Bounded: a few steps settle any ordinary font.
    for (int step = 0; step < 64 && pixels > 1 && QFontMetrics(font).height() > cell; ++step)
        font.setPixelSize(--pixels);
    if (m_fonts.size() >= 256) // markup with ever new sizes and faces must not grow it for good
        m_fonts.clear();
    // Stored after the possible clearing, so the newest font stays in the cache.
    m_fonts.insert(key, font);
    return font;
}

int CQtTextMeasurer::TextWidth(const QString &text, const StyleRecord &style)
{
    return QFontMetrics(Font(style)).horizontalAdvance(text);
}

int CQtTextMeasurer::Height(const StyleRecord &style)
{
    return QFontMetrics(Font(style)).height();
}

int CQtTextMeasurer::Descent(const StyleRecord &style)
{
    return QFontMetrics(Font(style)).descent();
}

int CQtTextMeasurer::XHeight(const StyleRecord &style)
{
    return QFontMetrics(Font(style)).xHeight();
}
