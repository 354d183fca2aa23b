/*
 * Shows the document's current page in a scrolled pane and turns mouse input into edits according
 * to the document's tool mode. Page, zoom, tool and picked stamp live in the document; the view
 * keeps the scroll area, the drag state and the cursors. A press converts the pointer to page
 * pixels and acts there, and edits then go out through the document's UpdateAllViews, which
 * returns here as OnUpdate with a hint that decides how much is recomputed. Scroll sizes have to
 * be refreshed whenever page or zoom changes, because painting and hit testing both build on them.
 */
#include "viewer/doc/ui/LintrelView.h"

#include "viewer/doc/ui/AnnotTextDlg.h"

#include "viewer/doc/DocHost.h"
#include "viewer/doc/LintrelDoc.h"
#include "viewer/doc/PageGeometry.h"

#include "viewer/core/BitmapCursor.h"
#include "viewer/core/DateTimeObject.h"
#include "viewer/core/FaxPage.h"
#include "viewer/core/FaxPageList.h"
#include "viewer/core/LintrelApp.h"
#include "viewer/core/TextObject.h"

#include "platform/image/xImage.h"
#include "platform/text/WFormat.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StringTable.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// The small cursors of the tools, drawn on white (the colour that shows through), hot spot at
// their centre.
enum class ToolCursor { Split, Text, StampOffPage, StampNoFit };

QCursor MakeToolCursor(ToolCursor kind)
{
    // An odd side gives a true middle pixel: 8 has eight pixels on either side.
    QImage image(17, 17, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // The inner scope ends the painter before the image is handed on, so the drawing is
        // complete by then.
        QPainter p(&image);
        p.setPen(QPen(Qt::black, 1));
        switch (kind) {
        case ToolCursor::Split:
            p.drawLine(0, 8, 16, 8);
            p.drawLine(8, 2, 8, 6);
            p.drawLine(6, 4, 10, 4);
            p.drawLine(8, 10, 8, 14);
            p.drawLine(6, 12, 10, 12);
            break;
        case ToolCursor::Text:
            p.drawLine(8, 2, 8, 14);
            p.drawLine(5, 2, 11, 2);
            p.drawLine(5, 14, 11, 14);
            break;
        case ToolCursor::StampOffPage:
            p.drawEllipse(2, 2, 12, 12);
            p.drawLine(4, 12, 12, 4);
            break;
        case ToolCursor::StampNoFit:
            p.drawRect(2, 2, 12, 12);
            p.drawLine(2, 2, 14, 14);
            p.drawLine(2, 14, 14, 2);
            break;
        }
    }
    return CBitmapCursor::Create(image, 0xFFFFFF, 8, 8).value_or(QCursor(Qt::ArrowCursor));
}

} // namespace

CLintrelView::CLintrelView(CLintrelDoc &doc, QWidget *parent)
    : QAbstractScrollArea(parent)
    , m_doc(doc)
{
    setObjectName(QStringLiteral("LintrelView"));
    // Without tracking, moves would arrive only while a button is held, and neither the tool
    // cursors nor the split line would follow a free pointer.
    viewport()->setMouseTracking(true);
    // paintEvent covers the whole viewport itself, so a fill by Qt beforehand would be wasted.
    viewport()->setAutoFillBackground(false);
    // The document holds a plain pointer to this view from here on; the destructor has to take it
    // back.
    m_doc.AddObserver(this);
    setRanges();
}

CLintrelView::~CLintrelView()
{
    m_doc.RemoveObserver(this);
}

QPoint CLintrelView::ScrollPosition() const
{
    return QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

void CLintrelView::ScrollTo(const QPoint &position)
{
    horizontalScrollBar()->setValue(position.x());
    verticalScrollBar()->setValue(position.y());
}

// The scroll position is not part of the result. Callers subtract it to get window coordinates: a
// page at left 0 with the bar at 120 starts at -120 in the window.
QRect CLintrelView::PageRect() const
{
    const CFaxPage *page = m_doc.GetCurPage();
    if (!page)
        return QRect();
    return CPageGeometry::PageRect(CPageGeometry::DisplaySize(*page, m_doc.m_fZoom),
                                   viewport()->size(),
                                   m_doc.m_bFitToWindow);
}

// Off the page, or without one, x is negative; the mouse handlers test only x >= 0 before they use
// the point.
QPoint CLintrelView::ClientToPage(const QPoint &client) const
{
    const CFaxPage *page = m_doc.GetCurPage();
    if (!page)
        return QPoint(-1, -1);
    return CPageGeometry::ClientToPage(client,
                                       PageRect(),
                                       ScrollPosition(),
                                       m_doc.m_fZoom,
                                       m_doc.m_bFitToWindow,
                                       *page);
}

// A bar runs from 0 to the part that doesn't fit: 1200 pixels of page in an 800 pixel window give
// 0 to 400, and a page that fits gives 0 to 0. Steps are kept at 1 or more so that a tiny window
// still scrolls.
void CLintrelView::setRanges()
{
    const QSize client = viewport()->size();
    horizontalScrollBar()->setRange(0, std::max(0, m_totalSize.width() - client.width()));
    verticalScrollBar()->setRange(0, std::max(0, m_totalSize.height() - client.height()));
    horizontalScrollBar()->setPageStep(std::max(1, client.width()));
    verticalScrollBar()->setPageStep(std::max(1, client.height()));
    horizontalScrollBar()->setSingleStep(std::max(1, client.width() / 10));
    verticalScrollBar()->setSingleStep(std::max(1, client.height() / 10));
}

void CLintrelView::UpdateScrollSizes()
{
    const CFaxPage *page = m_doc.GetCurPage();
    if (!page) {
        m_totalSize = QSize(kEmptyScrollSize, kEmptyScrollSize);
        setRanges();
        return;
    }
    // Position and old size are read before setRanges, since a shrinking range makes the bars
    // clamp their values and the place the user was looking at would be lost.
    const QPoint position = ScrollPosition();
    const QSize old = m_totalSize;
    m_totalSize = CPageGeometry::DisplaySize(*page, m_doc.m_fZoom);
    setRanges();
    // The new position is worked out from old and new size together, so that a zoom stays near the
    // same part of the page. An old size of zero gives no proportion to keep.
    if (old.width() > 0 && old.height() > 0) {
        const QSize client = viewport()->size();
        ScrollTo(QPoint(CPageGeometry::KeepRelative(position.x(),
                                                    old.width(),
                                                    m_totalSize.width(),
                                                    client.width()),
                        CPageGeometry::KeepRelative(position.y(),
                                                    old.height(),
                                                    m_totalSize.height(),
                                                    client.height())));
    }
    viewport()->update();
}

void CLintrelView::OnInitialUpdate()
{
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // The width inside the frame, scroll bars included: the page then fits beside the
    // vertical bar without a horizontal one.
    m_doc.m_fZoom = CPageGeometry::InitialZoom(contentsRect().width(), scrollBar);
    // The total size is derived from the zoom, so this has to follow the assignment above.
    UpdateScrollSizes();
    if (const CFaxPage *page = m_doc.GetCurPage())
        m_doc.Host().SetStatusText(3, wformat(u"%d x %d", page->GetWidth(), page->GetHeight()));
    viewport()->update();
    if (m_doc.HasPages())
        m_doc.Host().EndPrintedContent();
}

// The viewport is repainted for every hint; the cases add only what that hint needs. An annotation
// changes neither size nor position, so the repaint is enough for it.
void CLintrelView::OnUpdate(CLintrelDoc *, int hint)
{
    viewport()->update();
    if (const CFaxPage *page = m_doc.GetCurPage())
        m_doc.Host().SetStatusText(3, wformat(u"%d x %d", page->GetWidth(), page->GetHeight()));
    switch (hint) {
    case CLintrelDoc::HINT_PAGE:
        // The scroll goes to the origin first, so that UpdateScrollSizes carries the origin over
        // to the new page and not the place reached on the old one.
        ScrollTo(QPoint(0, 0));
        hideEditor();
        UpdateScrollSizes();
        break;
    case CLintrelDoc::HINT_ADDED:
        UpdateScrollSizes();
        // Printed pages merged into this fax are shown now.
        m_doc.Host().EndPrintedContent();
        break;
    case CLintrelDoc::HINT_ZOOM:
        UpdateScrollSizes();
        break;
    case CLintrelDoc::HINT_ANNOTATION:
        break;
    default:
        // A removed page takes a selected annotation with it.
        m_pSelected = nullptr;
        // m_pLastDrawn is only compared and never dereferenced, because the page it points to may
        // be gone by now. If the current page is still the one last painted, the user keeps the
        // scroll position.
        if (m_doc.GetCurPage() != m_pLastDrawn) {
            ScrollTo(QPoint(0, 0));
            UpdateScrollSizes();
        }
        break;
    }
}

void CLintrelView::paintEvent(QPaintEvent *)
{
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), QColor::fromRgb(kBackground));
    const CFaxPage *page = m_doc.GetCurPage();
    if (!page)
        return;
    m_pLastDrawn = page;
    const QRect rect = PageRect();
    const QPoint scroll = ScrollPosition();
    // This is the viewport's top left corner as seen from the page, so its sign is the reverse of
    // the page's place in the window: a page 20 pixels in from the left, unscrolled, gives -20.
    const QPoint origin = scroll - rect.topLeft();
    painter.fillRect(QRect(rect.topLeft() - scroll, rect.size()), Qt::white);
    // The page's picture is kept at the zoom: typing into a text repaints the page at each key.
    m_picture
        .Draw(*page, &painter, m_doc.m_fZoom, origin.x(), origin.y(), rect.width(), rect.height());
    if (m_nSplitY >= 0) {
        // The split line: inverted pixels across the page's width.
        painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        // White XORed onto white gives black and onto black gives white, so the line stays visible
        // over paper and print alike.
        painter.setPen(QPen(Qt::white, 1));
        const int left = rect.left() - scroll.x();
        painter.drawLine(left, m_nSplitY, left + rect.width() - 1, m_nSplitY);
    }
}

void CLintrelView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    setRanges();
}

// Nothing is shifted here: paintEvent reads the bars and places the page from them, so a repaint
// is all that a scroll needs.
void CLintrelView::scrollContentsBy(int, int)
{
    viewport()->update();
}

// Whether the editor exists also matters to insertText, which takes the last chosen face and size
// from it.
void CLintrelView::ensureEditor()
{
    if (!m_pEditor)
        m_pEditor = std::make_unique<CAnnotTextDlg>(m_doc, this);
}

void CLintrelView::hideEditor()
{
    if (m_pEditor)
        m_pEditor->hide();
}

void CLintrelView::mousePressEvent(QMouseEvent *event)
{
    CFaxPage *page = m_doc.GetCurPage();
    if (!page || event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    // Both are kept for panning: mouseMoveEvent measures the drag from this point and this scroll
    // position.
    m_pressPoint = event->position().toPoint();
    m_pressScroll = ScrollPosition();
    const QPoint pagePoint = ClientToPage(m_pressPoint);
    const QPoint screenPoint = viewport()->mapToGlobal(m_pressPoint);
    const bool onPage = pagePoint.x() >= 0;
    switch (m_doc.m_nToolMode) {
    case CLintrelDoc::TOOL_SELECT:
        selectAt(pagePoint, screenPoint);
        break;
    case CLintrelDoc::TOOL_STAMP:
        if (m_doc.m_pStampImage && onPage)
            placeStamp(pagePoint);
        break;
    case CLintrelDoc::TOOL_SPLIT:
        // The row has to lie within the page's own height, as the split is made at that pixel row.
        if (onPage && pagePoint.y() < page->GetHeight())
            m_doc.SplitCurrentPage(pagePoint.y());
        // The split tool lasts for one click, even one that misses the page. The stamp and text
        // tools differ: they stay active until a click lands on the page.
        m_doc.m_nToolMode = CLintrelDoc::TOOL_SELECT;
        setSplitLine(-1);
        viewport()->unsetCursor();
        break;
    case CLintrelDoc::TOOL_TEXT:
        if (onPage)
            insertText(std::make_unique<CTextObject>(page), pagePoint, screenPoint);
        break;
    case CLintrelDoc::TOOL_DATETIME:
        if (onPage)
            insertText(std::make_unique<CDateTimeObject>(page), pagePoint, screenPoint);
        break;
    default:
        break;
    }
    event->accept();
}

// Relies on mousePressEvent having checked that there is a current page. A hit on another kind of
// object counts as a miss: it clears the selection and hides the editor.
void CLintrelView::selectAt(const QPoint &pagePoint, const QPoint &screenPoint)
{
    CFaxPage *page = m_doc.GetCurPage();
    CDrawObject *hit = pagePoint.x() >= 0 ? page->HitTest(pagePoint.x(), pagePoint.y()) : nullptr;
    if (hit
        && (hit->GetType() == CDrawObject::TYPE_TEXT
            || hit->GetType() == CDrawObject::TYPE_DATETIME)) {
        // Date stamps are bound as texts too; CDateTimeObject is a CTextObject, which the cast
        // depends on.
        m_pSelected = static_cast<CTextObject *>(hit);
        ensureEditor();
        m_pEditor->Bind(m_pSelected);
        m_pEditor->MoveNextTo(screenPoint, m_doc.m_fZoom);
        m_pEditor->show();
    } else {
        m_pSelected = nullptr;
        hideEditor();
    }
}

void CLintrelView::placeStamp(const QPoint &pagePoint)
{
    CFaxPageList &list = m_doc.PageList();
    // The first call passes the trial flag, and its result only decides whether to ask. With 2 or
    // more, any answer but Yes returns early and leaves stamp and tool as they were, so the user
    // can click elsewhere.
    const int trial = list.StampImage(m_doc.m_nPageIndex,
                                      pagePoint.x(),
                                      pagePoint.y(),
                                      *m_doc.m_pStampImage,
                                      CFaxPageList::STAMP_TRIAL);
    if (trial >= 2
        && MessageBox(m_doc.Host().MainWindow(),
                      LoadString(IDS_SEAL_ON_PERFORATION),
                      LoadString(IDS_MESSAGE_CAPTION),
                      MB_YESNO | MB_ICONWARNING)
               != IDYES)
        return;
    list.StampImage(m_doc.m_nPageIndex, pagePoint.x(), pagePoint.y(), *m_doc.m_pStampImage, 0);
    // The picture is released only after the call above has used it. The cursor made from it goes
    // too, or the next stamp picked at the same zoom would show this one's picture.
    m_doc.m_pStampImage.reset();
    m_stampCursor.reset();
    viewport()->unsetCursor();
    m_doc.m_nToolMode = CLintrelDoc::TOOL_SELECT;
    m_doc.SetModifiedFlag();
    m_doc.UpdateAllViews(nullptr, CLintrelDoc::HINT_ANNOTATION);
}

void CLintrelView::insertText(std::unique_ptr<CTextObject> text,
                              const QPoint &pagePoint,
                              const QPoint &screenPoint)
{
    CFaxPage *page = m_doc.GetCurPage();
    // Before the first editor exists there is no earlier choice, so the text keeps the font it was
    // created with.
    if (m_pEditor) {
        // A new text takes the face and size last chosen.
        text->m_font.setFamily(m_pEditor->FaceName().left(CAnnotTextDlg::kMaxFaceUnits));
        text->m_nSize = CAnnotTextDlg::SizeOfText(m_pEditor->SizeText());
    } else {
        ensureEditor();
    }
    // Face and size are settled by now, so the rectangle is calculated for the font that will be
    // shown.
    text->CalcRect();
    text->MoveTo(pagePoint.x(), pagePoint.y());
    // The move below empties the pointer and gives the object to the page, so the plain address is
    // taken first for the editor to bind to.
    CTextObject *annotation = text.get();
    page->AddObject(std::move(text));
    m_pEditor->Bind(annotation);
    m_pEditor->MoveNextTo(screenPoint, m_doc.m_fZoom);
    m_pEditor->show();
    m_doc.m_nToolMode = CLintrelDoc::TOOL_SELECT;
    viewport()->unsetCursor();
    m_doc.SetModifiedFlag();
    m_doc.UpdateAllViews(nullptr, CLintrelDoc::HINT_ANNOTATION);
}

// A selection lasts from press to release, while the editor stays open on the text. The drag
// itself repaints only this pane; the update sent here is what tells the document's other
// observers about the new place.
void CLintrelView::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_pSelected) {
        m_pSelected = nullptr;
        m_doc.UpdateAllViews(nullptr, CLintrelDoc::HINT_ANNOTATION);
    }
    QAbstractScrollArea::mouseReleaseEvent(event);
}

// y is a window row, not a page row, and -1 means no line. The repaint is skipped when the row
// hasn't changed, as on a purely sideways move.
void CLintrelView::setSplitLine(int y)
{
    if (y != m_nSplitY) {
        m_nSplitY = y;
        viewport()->update();
    }
}

// Needs a picked stamp. The cursor is rebuilt only when there is none or the zoom has changed,
// since scaling at each mouse move would be costly.
void CLintrelView::updateStampCursor()
{
    if (!m_stampCursor || m_fStampZoom != m_doc.m_fZoom) {
        CxImage scaled;
        // The scaling works on a copy, because placeStamp needs the picked picture at its full
        // resolution.
        scaled.Copy(*m_doc.m_pStampImage);
        // At zoom 0.5 a stamp 200 pixels wide gives a cursor of 100 with its hot spot at 50. A
        // side that would round down to 0 is raised to 1.
        const int w = std::max(1, int(scaled.GetWidth() * m_doc.m_fZoom));
        const int h = std::max(1, int(scaled.GetHeight() * m_doc.m_fZoom));
        scaled.Resample(w, h, 1);
        m_stampCursor
            = CBitmapCursor::Create(scaled.GetImage().convertToFormat(QImage::Format_RGB32),
                                    0xFFFFFF,
                                    w / 2,
                                    h / 2);
        m_fStampZoom = m_doc.m_fZoom;
    }
}

void CLintrelView::mouseMoveEvent(QMouseEvent *event)
{
    CFaxPage *page = m_doc.GetCurPage();
    if (!page)
        return;
    const QPoint point = event->position().toPoint();
    const int tool = m_doc.m_nToolMode;
    // Moves from outside the pane arrive while a button is held. The split line is taken away, and
    // returning here also stops a drag or pan at the pane's edge.
    if (!viewport()->rect().contains(point)) {
        if (tool == CLintrelDoc::TOOL_SPLIT)
            setSplitLine(-1);
        if (tool == CLintrelDoc::TOOL_TEXT || tool == CLintrelDoc::TOOL_DATETIME)
            viewport()->setCursor(Qt::ArrowCursor);
        return;
    }
    // The stamp and split tools have no use for the text editor, so it is hidden as soon as the
    // pointer moves with one of them.
    if (tool != CLintrelDoc::TOOL_SELECT && tool != CLintrelDoc::TOOL_TEXT
        && tool != CLintrelDoc::TOOL_DATETIME)
        hideEditor();
    const QPoint pagePoint = ClientToPage(point);
    const bool onPage = pagePoint.x() >= 0;
    if (tool == CLintrelDoc::TOOL_SPLIT) {
        if (!onPage) {
            setSplitLine(-1);
            viewport()->setCursor(Qt::ForbiddenCursor);
        } else {
            viewport()->setCursor(MakeToolCursor(ToolCursor::Split));
            setSplitLine(point.y());
        }
    } else if (tool == CLintrelDoc::TOOL_TEXT || tool == CLintrelDoc::TOOL_DATETIME) {
        viewport()->setCursor(onPage ? MakeToolCursor(ToolCursor::Text)
                                     : QCursor(Qt::ForbiddenCursor));
    }
    if (tool == CLintrelDoc::TOOL_STAMP && m_doc.m_pStampImage) {
        updateStampCursor();
        const int w = int(m_doc.m_pStampImage->GetWidth() * m_doc.m_fZoom);
        const int h = int(m_doc.m_pStampImage->GetHeight() * m_doc.m_fZoom);
        // The stamp's outline is centred on the pointer, as it is under the cursor. A stamp 100
        // wide with the pointer at x 40 starts at -10, outside the pane, and so gets the cursor
        // for no fit.
        const QRect stamp(point.x() - w / 2, point.y() - h / 2, w, h);
        const QRect pageOnScreen(PageRect().topLeft() - ScrollPosition(), PageRect().size());
        if (m_stampCursor && viewport()->rect().contains(stamp) && pageOnScreen.contains(stamp))
            viewport()->setCursor(*m_stampCursor);
        else
            viewport()->setCursor(
                MakeToolCursor(onPage ? ToolCursor::StampNoFit : ToolCursor::StampOffPage));
    } else if (m_stampCursor) {
        // Leaving the stamp tool drops the cached cursor, so a stamp picked later is scaled
        // afresh.
        m_stampCursor.reset();
        viewport()->unsetCursor();
    }
    if (onPage && (event->buttons() & Qt::LeftButton) && tool == CLintrelDoc::TOOL_SELECT) {
        viewport()->setCursor(Qt::SizeAllCursor);
        if (m_pSelected) {
            m_pSelected->MoveTo(pagePoint.x(), pagePoint.y());
            if (m_pEditor)
                m_pEditor->MoveNextTo(viewport()->mapToGlobal(point), m_doc.m_fZoom);
            viewport()->update();
        } else {
            // Pan along an axis where the page is larger than the window.
            const QSize client = viewport()->size();
            // The target is measured from the press and not from the previous move, so rounding or
            // clamping can't add up. Pressed at y 200 with the bar at 300 and dragged up to 150,
            // the bar goes to 350. An axis on which the page fits is held at 0.
            const QPoint target = m_pressScroll + m_pressPoint - point;
            ScrollTo(QPoint(m_totalSize.width() > client.width() ? target.x() : 0,
                            m_totalSize.height() > client.height() ? target.y() : 0));
        }
    }
}

void CLintrelView::wheelEvent(QWheelEvent *event)
{
    QScrollBar *bar = verticalScrollBar();
    // A positive delta means turning away from the user and scrolls up, one pixel per unit. From
    // 350 with a maximum of 400, a delta of -120 would give 470 and stops at 400.
    bar->setValue(std::clamp(bar->value() - event->angleDelta().y(), 0, bar->maximum()));
    event->accept();
}

bool CLintrelView::PrintPages(QPrinter &printer, int from, int to, bool preview)
{
    const int count = m_doc.GetPageCount();
    // With five pages, 0 to 99 becomes 1 to 5, while 7 to 9 becomes 7 to 5 and is refused before
    // the printer is started.
    from = std::max(1, from);
    to = std::min(count, to);
    if (from > to)
        return false;
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    for (int number = from; number <= to; ++number) {
        // The break comes before each page but the first, so no empty sheet follows the last one.
        if (number > from)
            printer.newPage();
        if (CFaxPage *page = m_doc.PageList().GetPage(number - 1))
            page->PrintFit(&painter);
    }
    painter.end();
    // The client is told only after the painter has finished the job.
    OnEndPrinting(preview);
    return true;
}

void CLintrelView::OnEndPrinting(bool preview)
{
    // An id of 0 means that the fax has no such number to report.
    if (preview || m_doc.m_nTaskId == 0 || m_doc.m_dwServerId == 0)
        return;
    m_doc.Host().PostToClient(CLintrelApp::WM_VIEWER_PRINT_FAX,
                              WPARAM(m_doc.m_nTaskId),
                              LPARAM(m_doc.m_dwServerId));
}

// True means that the id belongs here, not that something was printed: an empty document or a
// cancelled dialog also returns true.
bool CLintrelView::OnCommand(UINT id)
{
    if (id != ID_FILE_PRINT && id != ID_FILE_PRINT_DIRECT && id != ID_FILE_PRINT_PREVIEW)
        return false;
    if (!m_doc.HasPages())
        return true;
    // Has to come before the page count is read below, as pages still pending would otherwise be
    // missing from the range and the printout.
    m_doc.LoadPendingPages(INT_MAX);
    QPrinter printer(QPrinter::HighResolution);
    if (id == ID_FILE_PRINT_PREVIEW) {
        QPrintPreviewDialog preview(&printer, this);
        // The signal is raised for drawing on screen as well as for printing, so the pages are
        // drawn as a preview in both cases and the client isn't told from here.
        connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter *p) {
            PrintPages(*p, 1, m_doc.GetPageCount(), true);
        });
        // The preview's own Print button prints through the same signal and then accepts the
        // dialog: only then did the fax reach paper.
        if (preview.exec() == QDialog::Accepted)
            OnEndPrinting(false);
        return true;
    }
    QPrintDialog dialog(&printer, this);
    dialog.setMinMax(1, m_doc.GetPageCount());
    dialog.setOption(QAbstractPrintDialog::PrintPageRange);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage);
    if (dialog.exec() != QDialog::Accepted)
        return true;
    int from = 1;
    int to = m_doc.GetPageCount();
    if (printer.printRange() == QPrinter::PageRange) {
        from = printer.fromPage();
        to = printer.toPage();
    } else if (printer.printRange() == QPrinter::CurrentPage) {
        // The document counts pages from 0, PrintPages from 1.
        from = to = m_doc.m_nPageIndex + 1;
    }
    PrintPages(printer, from, to, false);
    return true;
}
