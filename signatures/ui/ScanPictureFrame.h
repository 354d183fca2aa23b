#pragma once

#include "signatures/CropTracker.h"

#include <QWidget>

class CScanSignDlgController;

// The picture frame of the scanning dialog (6009): grey with a black outline, the picture
// drawn into it with smoothing and the crop frame over it, which the user drags and resizes.
class CScanPictureFrame : public QWidget
{
public:
    CScanPictureFrame(CScanSignDlgController &ctl, QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    CScanSignDlgController &m_ctl;
    CCropTracker m_tracker;
    CCropTracker::Hit m_drag = CCropTracker::HitNothing;
    QPoint m_start;
    SignRect m_startRect;
};
