/*
 * Computes colours, the choice of look and text alignment for a drawn menu. The functions store
 * nothing, and PadAccelerators measures texts through the caller's function. VersionClass yields
 * the number that XpLook tests, and 7 is the one class that can get the XP look.
 */
#include "OwnerDrawMenu.h"

#include <algorithm>

QColor COwnerDrawMenu::Lighten(const QColor &color, double factor)
{
    // The negated form turns NaN away too. Channel 100 with factor 0.5 becomes 100 + int(77.5) =
    // 177.
    if (!(factor > 0 && factor <= 1))
        return color;
    auto channel = [factor](int c) { return c + int(factor * (255 - c)); };
    return QColor(channel(color.red()), channel(color.green()), channel(color.blue()));
}

int COwnerDrawMenu::VersionClass(bool ntFamily, int major, int minor)
{
    if (!ntFamily) {
        if (major < 4)
            return 0;
        if (major == 4 && minor == 10)
            return 3;
        if (major == 4 && minor == 90)
            return 4;
        return 2;
    }
    if (major == 4)
        return 5;
    if (major == 5 && minor == 0)
        return 6;
    if (major == 5 && minor == 1)
        return 7;
    return 1;
}

bool COwnerDrawMenu::XpLook(int versionClass, bool classicTheme, int xpStyle, bool paletteDisplay)
{
    return versionClass == 7 && !classicTheme && xpStyle == 1 && !paletteDisplay;
}

QStringList COwnerDrawMenu::PadAccelerators(const QStringList &texts,
                                            const std::function<int(const QString &)> &width)
{
    int widest = 0;
    // section() gives the whole text when there is no tab, so plain items widen the column too. At
    // one unit per character, an 8-character plain item makes the target 9.
    for (const QString &text : texts)
        widest = std::max(widest, width(text.section(QLatin1Char('\t'), 0, 0)));
    const int target = widest + width(QStringLiteral(" "));
    QStringList padded;
    for (const QString &text : texts) {
        const int tab = text.indexOf(QLatin1Char('\t'));
        if (tab < 0) {
            padded << text;
            continue;
        }
        QString head = text.left(tab);
        // A space that adds no width (a measure of zero) must not loop for ever.
        while (width(head) < target) {
            const int before = width(head);
            head += QLatin1Char(' ');
            if (width(head) <= before)
                break;
        }
        padded << head + text.mid(tab);
    }
    return padded;
}
