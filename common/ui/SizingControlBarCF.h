#pragma once

#include "common/ui/SizingControlBarG.h"

#include <QStringList>

// A sizing bar with a caption strip in place of the gripper: the bar's title on a 64-step
// gradient, in the active colours while the keyboard focus is inside the bar. Along the left
// side (bar docked at the top or bottom) the title is written upwards.
class CSizingControlBarCF : public CSizingControlBarG
{
    Q_OBJECT

public:
    explicit CSizingControlBarCF(QWidget *parent = nullptr);
    ~CSizingControlBarCF() override;

    BOOL IsActive() const { return m_active; }
    QString CaptionFontFace() const { return m_fontFace; }
    // The installed font families (taken from the system at construction).
    void SetFontFamilies(const QStringList &families);

    void NcPaintGripper(QPainter &painter, const QRect &rect, bool vertical) override;

protected:
    void changeEvent(QEvent *event) override;

private:
    void FocusChanged(QWidget *now);

    QMetaObject::Connection m_focusConnection;
    BOOL m_active = FALSE;
    QString m_fontFace;
};
