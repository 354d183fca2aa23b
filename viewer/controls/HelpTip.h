#pragma once

#include <QPoint>
#include <QString>

#include <cstdint>

// A help tip as a dialog uses it: shown at a point until hidden. The send options dialog holds
// its balloon tooltip through this, so that its tests can look at what it asked for.
class IHelpTip
{
public:
    virtual ~IHelpTip() = default;
    // point in screen coordinates; icon: a handle of the icon registry, or 0 for none.
    virtual void ShowHelpTooltip(const QPoint &point, const QString &text, uint32_t icon) = 0;
    virtual void HideTooltip() = 0;
};
