#pragma once

#include "common/ui/SizingControlBar.h"

class CSizingBarTitle;
class QPainter;

// A sizing bar that shows, while docked, a gripper strip with a small close button that
// hides the bar. Floating, it has neither (the floating window has its own caption).
class CSizingControlBarG : public CSizingControlBar
{
    Q_OBJECT

public:
    static constexpr int GripperSize = 12;
    static constexpr int StripSize = 16;
    static constexpr int CloseButtonSize = 11;

    explicit CSizingControlBarG(QWidget *parent = nullptr);

    virtual BOOL HasGripper() const { return !isFloating(); }
    CSizingBarTitle *TitleStrip() const { return m_title; }

    // Paints the strip; rect is the strip less the close button, along its length.
    virtual void NcPaintGripper(QPainter &painter, const QRect &rect, bool vertical);
    // The close button was released over itself: the bar hides.
    void OnCloseButton();

signals:
    void closeClicked();

protected:
    void OnDockingChanged() override;

private:
    CSizingBarTitle *m_title;
};
