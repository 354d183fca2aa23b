/*
 * Shows the document's current page and turns mouse and scroll input into panning, zooming and
 * colour picking. The document reports changes through OnUpdate, which drops the cached drawing,
 * passes on the page label and asks for a repaint. Painting, picking and the readout all take the
 * page's place from ImageRect, so they agree on scroll position, zoom and fit-to-window. The first
 * show sets the starting zoom, as the window has no useful width before that.
 */
#include "client/app/doc/ui/FaxView.h"

#include "client/app/doc/FaxViewGeometry.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>

using namespace FaxViewGeometry;

namespace {
const QColor kBackground(0x9C, 0x9C, 0x9C);
// Zoomed pages up to this many pixels are kept drawn (4 bytes each).
constexpr qint64 kCachePixels = 8LL * 1024 * 1024;
} // namespace

CFaxView::CFaxView(const QString &programFolder, QWidget *parent)
    : QAbstractScrollArea(parent)
    , m_doc(programFolder)
{
    setObjectName(QStringLiteral("59648"));
    // Moves must arrive without a pressed button too, for the pixel readout.
    viewport()->setMouseTracking(true);
    m_doc.SetUpdateHandler([this](int hint) { OnUpdate(hint); });
}

CFaxView::~CFaxView()
{
    // m_doc is destroyed after the other members of this class, so a late update from it would
    // reach a view that is already partly gone.
    m_doc.SetUpdateHandler({});
}

void CFaxView::OnInitialUpdate()
{
    // The width inside the frame as if no scroll bar were shown; one bar's width stays free,
    // so that a page higher than the window does not need a horizontal bar as well.
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // InitialZoom takes the bar off again: a viewport of 1728 beside a visible bar of 17 gives
    // 1745, and so zoom 1.
    const int client = viewport()->width() + (verticalScrollBar()->isVisible() ? bar : 0);
    m_doc.SetZoom(InitialZoom(client, bar));
    // Showing the pane again later then keeps the zoom the user has chosen.
    m_initialised = true;
    UpdateScrollSizes();
}

void CFaxView::OnUpdate(int hint)
{
    // Dropped for every hint, because the page can change its content while its address and size
    // stay the same.
    m_cache = QImage();
    m_cachePage = nullptr;
    if (hint == CFaxDoc::HINT_PAGE) {
        // The new range comes first; it keeps the relative position, which the next two lines then
        // reset to the top left corner for a new page.
        UpdateScrollSizes();
        horizontalScrollBar()->setValue(0);
        verticalScrollBar()->setValue(0);
    }
    if (m_onPageLabel)
        m_onPageLabel(m_doc.PageLabel());
    viewport()->update();
}

QSize CFaxView::ScrollSize() const
{
    return FaxViewGeometry::ScrollSize(m_doc.GetCurrentPage(), m_doc.GetZoom());
}

QPoint CFaxView::ScrollPos() const
{
    return QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

QRect CFaxView::ImageRect() const
{
    return FaxViewGeometry::ImageRect(viewport()->size(),
                                      ScrollSize(),
                                      ScrollPos(),
                                      m_doc.m_bFitWindow);
}

void CFaxView::UpdateScrollSizes()
{
    // With fit-to-window the extent equals the viewport, so both ranges become zero.
    const QSize size = m_doc.m_bFitWindow ? viewport()->size() : ScrollSize();
    const QSize client = viewport()->size();
    // The position keeps its share of the range when the range changes.
    auto apply = [](QScrollBar *bar, int extent, int page) {
        // Read before setRange, which may clamp the value. At 100 of 400 the share is 0.25; an
        // extent of 1400 with a page of 600 gives a new maximum of 800 and the position 200.
        const int oldMax = bar->maximum();
        const double share = oldMax > 0 ? double(bar->value()) / oldMax : 0.0;
        const int max = std::max(0, extent - page);
        bar->setRange(0, max);
        bar->setPageStep(page);
        bar->setSingleStep(std::max(1, page / 10));
        bar->setValue(int(share * max));
    };
    apply(horizontalScrollBar(), size.width(), client.width());
    apply(verticalScrollBar(), size.height(), client.height());
}

void CFaxView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollSizes();
}

void CFaxView::showEvent(QShowEvent *event)
{
    QAbstractScrollArea::showEvent(event);
    if (!m_initialised)
        OnInitialUpdate();
}

void CFaxView::scrollContentsBy(int, int)
{
    // ImageRect reads the scroll bars at paint time, so a full repaint is all that scrolling
    // needs.
    viewport()->update();
}

void CFaxView::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    painter.setBrushOrigin(0, 0);
    painter.fillRect(event->rect(), kBackground);
    const CxImage *page = m_doc.GetCurrentPage();
    if (!page)
        return;
    const QRect clip = event->rect();
    const QRect target = ImageRect();
    // Widened to 64 bits, since the product of two large sides can overflow an int. Above the
    // limit the page is drawn directly, restricted to the exposed part.
    if (qint64(target.width()) * target.height() > kCachePixels) {
        page->Draw(&painter, target, &clip, m_doc.m_bSmooth);
        return;
    }
    // The size test catches a new zoom or a resized window in fit mode; other changes have emptied
    // the cache through OnUpdate.
    if (m_cachePage != page || m_cache.size() != target.size()) {
        m_cache = QImage(target.size(), QImage::Format_RGB32);
        m_cache.fill(kBackground);
        QPainter cache(&m_cache);
        page->Draw(&cache, m_cache.rect(), nullptr, m_doc.m_bSmooth);
        m_cachePage = page;
    }
    painter.drawImage(target.topLeft(), m_cache);
}

void CFaxView::mousePressEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    // Recorded for any button and tool, as mouseMoveEvent measures a drag from this point.
    m_dragScroll = ScrollPos();
    m_dragPoint = at;
    CxImage *page = m_doc.GetCurrentPage();
    if (m_doc.m_nTool == 2 && event->button() == Qt::LeftButton) {
        m_doc.ZoomIn();
        return;
    }
    if (m_doc.m_bPickColor && page) {
        const QPoint pixel = PointToPixel(at,
                                          ImageRect(),
                                          m_doc.GetZoom(),
                                          *page,
                                          viewport()->size(),
                                          m_doc.m_bFitWindow);
        // A click beside the page keeps the mode.
        if (pixel.x() >= 0 && page->GetImage().valid(pixel)) {
            page->SetTransColor(page->GetImage().pixel(pixel));
            m_doc.m_bPickColor = false;
            // Drops the cached drawing, which still shows the page with the former transparent
            // colour.
            OnUpdate(0);
        }
    }
}

void CFaxView::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    const CxImage *page = m_doc.GetCurrentPage();
    if (!page)
        return;
    if (event->buttons() & Qt::LeftButton && (m_doc.m_nTool == 0 || m_doc.m_nTool == 1)) {
        viewport()->setCursor(m_doc.m_nTool == 0 ? Qt::SizeAllCursor : Qt::CrossCursor);
        if (m_doc.m_nTool == 0) {
            // Measured from the press, not from the last move, so rounding or clamping cannot add
            // up. Dragging from x 300 to 250 moves a scroll value of 100 to 150.
            const QPoint moved = m_dragPoint - at;
            horizontalScrollBar()->setValue(m_dragScroll.x() + moved.x());
            verticalScrollBar()->setValue(m_dragScroll.y() + moved.y());
        }
    } else {
        viewport()->unsetCursor();
    }
    const QPoint pixel = PointToPixel(at,
                                      ImageRect(),
                                      m_doc.GetZoom(),
                                      *page,
                                      viewport()->size(),
                                      m_doc.m_bFitWindow);
    const QImage &image = page->GetImage();
    // Beside the page the last readout stays.
    if (pixel.x() >= 0 && image.valid(pixel)) {
        // Only images with a colour table have an index; others report 0.
        const int index = image.colorCount() > 0 ? image.pixelIndex(pixel) : 0;
        m_readout = FaxViewGeometry::Readout(pixel, index, image.pixel(pixel));
    }
}
