/*
 * Paints a page from a reduced copy of its picture, with the page's other objects drawn live on
 * top. Draw remakes the copy only when its size, source image or content key no longer match, then
 * walks the page's objects in their order. Pages without a valid picture, and zooms of 1 or more,
 * drop the copy and go straight to the page's own drawing.
 */
#include "viewer/doc/PagePicture.h"

#include "viewer/core/DrawObject.h"
#include "viewer/core/FaxPage.h"
#include "viewer/core/ImageObject.h"

#include "platform/image/xImage.h"

#include <QPainter>

void CPagePicture::Draw(const CFaxPage &page,
                        QPainter *painter,
                        double zoom,
                        int xOrigin,
                        int yOrigin,
                        int width,
                        int height)
{
    m_bRemade = false;
    const CImageObject *head = page.GetImageObject();
    const CxImage *image = head ? head->GetImage() : nullptr;
    if (!image || !image->IsValid() || zoom >= 1.0) {
        Clear();
        page.Draw(painter, zoom, xOrigin, yOrigin, width, height);
        return;
    }
    int sx = 1;
    int sy = 1;
    CDrawObject::StandardScale(head->GetWidth(),
                               head->GetHeight(),
                               head->GetXDPI(),
                               head->GetYDPI(),
                               &sx,
                               &sy);
    // The copy covers the whole picture, not just the visible part, so scrolling alone never
    // remakes it.
    const QSize size(qRound(head->GetWidth() * sx * zoom), qRound(head->GetHeight() * sy * zoom));
    // The key changes whenever the picture's pixels are written (a stamp, a turn).
    const qint64 key = image->GetImage().cacheKey();
    if (m_picture.size() != size || m_pSource != image || m_sourceKey != key) {
        m_picture = QImage(size, QImage::Format_RGB32);
        // A new QImage has undefined pixels, so it is filled before anything is drawn on it.
        m_picture.fill(Qt::white);
        QPainter copy(&m_picture);
        head->Draw(&copy, zoom, 0, 0, size.width(), size.height());
        m_pSource = image;
        m_sourceKey = key;
        m_bRemade = true;
    }
    for (int i = 0; i < page.GetCount(); ++i) {
        const CDrawObject *object = page.GetAt(i);
        // The copy starts at the picture's corner; shifting it by the negative origin brings the
        // scrolled part into view.
        if (object == head)
            painter->drawImage(QPoint(-xOrigin, -yOrigin), m_picture);
        else
            object->Draw(painter, zoom, xOrigin, yOrigin, width, height);
    }
}

void CPagePicture::Clear()
{
    m_picture = QImage();
    // The source pointer is only compared, never followed, so it needs no ownership.
    m_pSource = nullptr;
    m_sourceKey = 0;
}
