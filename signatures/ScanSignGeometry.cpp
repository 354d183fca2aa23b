/*
 * Stateless arithmetic on edge rectangles, with no order of calls to keep. DrawnRect is the base
 * of the frame mapping: both point conversions take the drawn area from it, and the rectangle
 * overloads send two opposite corners through them. Truncation means a round trip need not return
 * the exact starting point.
 */
#include "ScanSignGeometry.h"

#include <algorithm>

SignRect CScanSignGeometry::MarginRect(int width, int height)
{
    return {width / 20, height / 20, width - width / 20, height - height / 20};
}

SignRect CScanSignGeometry::WidenTrim(const SignRect &trim, int width, int height)
{
    // A blank page has no content to frame: the whole picture, never an empty rectangle that
    // would crop the picture away.
    if (trim.IsEmpty())
        return {0, 0, width, height};
    // Content narrower than 20 pixels gets no widening here, since 19 / 20 is 0; a width of 200
    // gains 10 on each side.
    const int dx = trim.Width() / 20;
    const int dy = trim.Height() / 20;
    return {std::max(trim.left - dx, 0),
            std::max(trim.top - dy, 0),
            std::min(trim.right + dx, width),
            std::min(trim.bottom + dy, height)};
}

SignRect CScanSignGeometry::RotateLeft(const SignRect &r, int width, int height)
{
    Q_UNUSED(height);
    // With width 100, {10, 20, 30, 50} becomes {20, 70, 50, 90}.
    return {r.top, width - r.right, r.bottom, width - r.left};
}

SignRect CScanSignGeometry::RotateRight(const SignRect &r, int width, int height)
{
    Q_UNUSED(width);
    // Undoes RotateLeft when given the turned picture's size, whose height is the old width.
    return {height - r.bottom, r.left, height - r.top, r.right};
}

SignRect CScanSignGeometry::DrawnRect(QSize frame, QSize image)
{
    const int cw = frame.width();
    const int ch = frame.height();
    if (cw <= 0 || ch <= 0 || image.isEmpty())
        return {};
    const double r = double(image.height()) / double(image.width());
    // Proportionally taller than the frame, so the height fills it: 100 x 200 in 300 x 300 gives
    // {75, 0, 225, 300}.
    if (r > double(ch) / double(cw)) {
        const int w = int(ch / r);
        const int x = (cw - w) / 2;
        return {x, 0, x + w, ch};
    }
    const int h = int(cw * r);
    const int y = (ch - h) / 2;
    return {0, y, cw, y + h};
}

QPoint CScanSignGeometry::ImageToFrame(QPoint p, QSize frame, QSize image)
{
    const SignRect d = DrawnRect(frame, image);
    if (d.IsEmpty())
        return {};
    return {int(qint64(p.x()) * d.Width() / image.width()) + d.left,
            int(qint64(p.y()) * d.Height() / image.height()) + d.top};
}

QPoint CScanSignGeometry::FrameToImage(QPoint p, QSize frame, QSize image)
{
    const SignRect d = DrawnRect(frame, image);
    // Also catches a picture so thin that its drawn side truncates to 0, which would be a zero
    // divisor below.
    if (d.IsEmpty())
        return {};
    return {int(qint64(p.x() - d.left) * image.width() / d.Width()),
            int(qint64(p.y() - d.top) * image.height() / d.Height())};
}

SignRect CScanSignGeometry::ImageToFrame(const SignRect &r, QSize frame, QSize image)
{
    const QPoint a = ImageToFrame(QPoint(r.left, r.top), frame, image);
    const QPoint b = ImageToFrame(QPoint(r.right, r.bottom), frame, image);
    return {a.x(), a.y(), b.x(), b.y()};
}

SignRect CScanSignGeometry::FrameToImage(const SignRect &r, QSize frame, QSize image)
{
    const QPoint a = FrameToImage(QPoint(r.left, r.top), frame, image);
    const QPoint b = FrameToImage(QPoint(r.right, r.bottom), frame, image);
    return {a.x(), a.y(), b.x(), b.y()};
}
