/*
 * Draws themed button backgrounds with the Qt widget style. OpenThemeData gives a small object
 * holding the class name, ButtonState turns a button's flags into one state number, and
 * DrawThemeBackground translates that number into style flags. The helper keeps no state of its
 * own; the caller owns the theme and passes it to each drawing call.
 */
#include "ThemeHelper.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QWidget>

bool CThemeHelper::IsAppThemed() const
{
    return qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr;
}

CThemeHelper::HTHEME CThemeHelper::OpenThemeData(QWidget *widget, const QString &classList) const
{
    Q_UNUSED(widget);
    if (!IsAppThemed())
        return nullptr;
    auto theme = std::make_unique<Theme>();
    // Only the first class of the list counts: " toolbar ; button" becomes "TOOLBAR", the spelling
    // DrawThemeBackground compares with.
    theme->className = classList.section(QLatin1Char(';'), 0, 0).trimmed().toUpper();
    return theme;
}

// The theme is taken by value, so it is freed when the call ends.
bool CThemeHelper::CloseThemeData(HTHEME theme) const
{
    return theme != nullptr;
}

bool CThemeHelper::DrawThemeBackground(const Theme *theme,
                                       QWidget *widget,
                                       QPainter &painter,
                                       int part,
                                       int state,
                                       const QRect &rect) const
{
    if (!theme || part != BP_PUSHBUTTON || !IsAppThemed())
        return false;
    QStyle *style = widget ? widget->style() : QApplication::style();
    QStyleOptionButton option;
    if (widget)
        option.initFrom(widget);
    // This must follow initFrom, which sets the rectangle to that of the whole widget.
    option.rect = rect;
    // initFrom also copies the widget's own enabled and hover flags. They are cleared so that the
    // state argument alone decides them.
    option.state &= ~(QStyle::State_MouseOver | QStyle::State_Sunken | QStyle::State_Enabled);
    option.state |= QStyle::State_Raised;
    switch (state) {
    case PBS_DISABLED:
        break;
    case PBS_PRESSED:
        option.state |= QStyle::State_Enabled | QStyle::State_Sunken;
        break;
    case PBS_HOT:
        option.state |= QStyle::State_Enabled | QStyle::State_MouseOver;
        break;
    case PBS_DEFAULTED:
        option.state |= QStyle::State_Enabled;
        option.features |= QStyleOptionButton::DefaultButton;
        break;
    default:
        option.state |= QStyle::State_Enabled;
        break;
    }
    const bool toolbar = theme->className == QLatin1String("TOOLBAR");
    if (toolbar && state == PBS_NORMAL)
        return true; // a toolbar button at rest has no panel
    style->drawPrimitive(toolbar ? QStyle::PE_PanelButtonTool : QStyle::PE_PanelButtonCommand,
                         &option,
                         &painter,
                         widget);
    return true;
}

int CThemeHelper::ButtonState(
    bool disabled, bool pressed, bool hover, bool isDefault, bool toolbar, bool drawBorder)
{
    if (disabled)
        return PBS_DISABLED;
    if (pressed)
        return PBS_PRESSED;
    if (hover)
        return PBS_HOT;
    // A default toolbar button without a border falls through to PBS_NORMAL, for which
    // DrawThemeBackground draws no panel.
    if (isDefault && (!toolbar || drawBorder))
        return PBS_DEFAULTED;
    return PBS_NORMAL;
}
