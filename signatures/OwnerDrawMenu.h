#pragma once

#include "VessikExport.h"

#include <QColor>
#include <QStringList>

#include <functional>

// The measures of the owner-drawn menu that a button of the library may carry: its colours,
// its choice between the XP-like and the plain look, and the alignment of accelerator texts.
// No dialog of the library attaches a menu; COwnerDrawPopup and COwnerDrawMenuStyle (ui/)
// build and draw one with these measures.
class VESSIK_EXPORT COwnerDrawMenu
{
public:
    // Each channel c becomes c + factor x (255 - c), truncated, for 0 < factor <= 1; any
    // other factor leaves the colour as it is.
    static QColor Lighten(const QColor &color, double factor);

    // The Windows version class of a system family and version: 9x 0 (major < 4), 3 (4.10),
    // 4 (4.90), else 2; NT 5 (major 4), 6 (5.0), 7 (5.1), else 1. This platform is class 1.
    static int VersionClass(bool ntFamily, int major, int minor);
    static constexpr int kPlatformVersionClass = 1;
    // The XP-like look: version class 7 without the classic theme, its drawing style 1, not a
    // palette display.
    static bool XpLook(int versionClass, bool classicTheme, int xpStyle, bool paletteDisplay);

    // Texts with a tab: the part before the tab padded with spaces until it is as wide as the
    // widest item text plus one space (width measures a text in the menu font).
    static QStringList PadAccelerators(const QStringList &texts,
                                       const std::function<int(const QString &)> &width);
};
