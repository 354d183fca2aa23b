#include "ScanPictureFrame.h"

#include "platform/image/xImage.h"
#include "signatures/ScanSignDlgController.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

CScanPictureFrame::CScanPictureFrame(CScanSignDlgController &ctl, QWidget *parent)
    : QWidget(parent)
    , m_ctl(ctl)
{
    setObjectName(QStringLiteral("6009"));
    setMouseTracking(true);
}

void CScanPictureFrame::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_ctl.SetFrameSize(size());
}

void CScanPictureFrame::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(156, 156, 156));
    p.setPen(Qt::black);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    if (!m_ctl.HasImage())
        return;
    m_ctl.Image()->Draw(&p, m_ctl.DrawnRect().ToQRect(), nullptr, true);

    // The crop frame: a solid line, a hatched border and the handles inside it.
    if (m_drag == CCropTracker::HitNothing)
        m_tracker.m_rect = m_ctl.CropFrameRect();
    const SignRect &r = m_tracker.m_rect;
    if (r.IsEmpty())
        return;
    const QRect outer = r.ToQRect();
    const int border = CCropTracker::kHandleSize;
    QPainterPath hatch;
    hatch.addRect(outer);
    hatch.addRect(outer.adjusted(border, border, -border, -border));
    p.fillPath(hatch, QBrush(QColor(0, 0, 0, 110), Qt::BDiagPattern));
    p.setPen(QPen(Qt::black, 1, Qt::SolidLine));
    p.drawRect(outer.adjusted(0, 0, -1, -1));
    for (int h = CCropTracker::HitTopLeft; h <= CCropTracker::HitLeft; ++h)
        p.fillRect(m_tracker.HandleRect(CCropTracker::Hit(h)).ToQRect(), Qt::black);
}

void CScanPictureFrame::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_ctl.HasImage())
        return;
    m_tracker.m_rect = m_ctl.CropFrameRect();
    m_drag = m_tracker.HitTest(event->position().toPoint());
    m_start = event->position().toPoint();
    m_startRect = m_tracker.m_rect;
}

void CScanPictureFrame::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    if (m_drag == CCropTracker::HitNothing) {
        if (m_ctl.HasImage()) {
            m_tracker.m_rect = m_ctl.CropFrameRect();
            setCursor(CCropTracker::Cursor(m_tracker.HitTest(pos)));
        }
        return;
    }
    CCropTracker start;
    start.m_rect = m_startRect;
    m_tracker.m_rect = start.Track(m_drag, m_start, pos, m_ctl.DrawnRect());
    update();
}

void CScanPictureFrame::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || m_drag == CCropTracker::HitNothing)
        return;
    m_drag = CCropTracker::HitNothing;
    if (!(m_tracker.m_rect == m_startRect))
        m_ctl.SetCropFrameRect(m_tracker.m_rect);
    update();
}
