#pragma once

#include "signatures/VessikExport.h"

#include <QString>

#include <memory>

class QPainter;
class QRect;
class QWidget;

// The visual styles behind the themed icon buttons. The platform's widget style stands in for
// the visual-styles library: the application counts as themed when it runs a QApplication,
// and a theme's background is drawn as that style's button panel. Without one every call falls
// back as it would without the library: no theme, nothing drawn.
class VESSIK_EXPORT CThemeHelper
{
public:
    // Parts and states of a themed button background.
    static constexpr int BP_PUSHBUTTON = 1;
    static constexpr int PBS_NORMAL = 1;
    static constexpr int PBS_HOT = 2;
    static constexpr int PBS_PRESSED = 3;
    static constexpr int PBS_DISABLED = 4;
    static constexpr int PBS_DEFAULTED = 5;

    // What OpenThemeData gives: the class it was opened for ("BUTTON" or "TOOLBAR").
    struct Theme
    {
        QString className;
    };
    using HTHEME = std::unique_ptr<Theme>;

    bool IsAppThemed() const;
    // Null when the application is not themed.
    HTHEME OpenThemeData(QWidget *widget, const QString &classList) const;
    bool CloseThemeData(HTHEME theme) const;
    // False (nothing drawn) without a theme.
    bool DrawThemeBackground(const Theme *theme,
                             QWidget *widget,
                             QPainter &painter,
                             int part,
                             int state,
                             const QRect &rect) const;

    // The state of a themed button: disabled before pressed before hovered before default
    // (a toolbar-style button counts as default only when it draws a border), else normal.
    static int ButtonState(
        bool disabled, bool pressed, bool hover, bool isDefault, bool toolbar, bool drawBorder);
};
