/*
 * Lists the document's pages as small pictures and keeps the selected row and the current page in
 * step. Drawing is put off: m_missing queues row numbers, and a timer draws a few at a time into
 * m_icons, keyed by page address. Outdated pictures wait in m_stale, so that a row can show its
 * old picture until the new one is ready. A change of the document arrives in OnUpdate, which
 * rebuilds the rows, appends to them or lets annotation changes settle first; a click goes the
 * other way, through onCurrentRowChanged.
 */
#include "viewer/doc/ui/ThumbView.h"

#include "viewer/doc/ui/LintrelView.h"

#include "viewer/doc/LintrelDoc.h"
#include "viewer/doc/PageGeometry.h"

#include "viewer/core/FaxPage.h"

#include "platform/text/WFormat.h"
#include "platform/ui/StringTable.h"

#include <QPainter>

#include <QPixmap>
#include <algorithm>
#include <climits>

CThumbView::CThumbView(CLintrelDoc &doc, QWidget *parent)
    : QListWidget(parent)
    , m_doc(doc)
{
    setObjectName(QStringLiteral("ThumbView"));
    setViewMode(QListView::IconMode);
    setIconSize(QSize(CPageGeometry::kThumbSize, CPageGeometry::kThumbSize));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setResizeMode(QListView::Adjust);
    setMovement(QListView::Static);
    setWrapping(true);
    QPixmap blank(CPageGeometry::kThumbSize, CPageGeometry::kThumbSize);
    blank.fill(QColor::fromRgb(kBackground));
    m_blank = QIcon(blank);
    m_doc.AddObserver(this);
    // An interval of 0 fires once the waiting events are handled, so pictures are drawn in small
    // steps between user input.
    m_fill.setInterval(0);
    connect(&m_fill, &QTimer::timeout, this, [this] { fillSome(kPicturesPerStep); });
    m_settle.setSingleShot(true);
    m_settle.setInterval(kAnnotationSettleMs);
    connect(&m_settle, &QTimer::timeout, this, [this] { redrawStale(); });
    connect(this, &QListWidget::currentRowChanged, this, [this](int row) {
        onCurrentRowChanged(row);
    });
}

CThumbView::~CThumbView()
{
    m_doc.RemoveObserver(this);
}

QImage CThumbView::Thumbnail(const CFaxPage &page)
{
    QImage image(CPageGeometry::kThumbSize, CPageGeometry::kThumbSize, QImage::Format_RGB32);
    image.fill(QColor::fromRgb(kBackground));
    const QRect rect = CPageGeometry::ThumbRect(page.GetWidth(),
                                                page.GetHeight(),
                                                page.GetXDPI(),
                                                page.GetYDPI());
    // A page without a size would make the division below meaningless; it gets the plain
    // background.
    if (rect.isEmpty() || page.GetWidth() <= 0)
        return image;
    QPainter painter(&image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.fillRect(rect, Qt::white);
    painter.setClipRect(rect);
    // Scale = picture width over the page's pixel width; the page doubles its short rows.
    const double zoom = double(rect.width()) / CPageGeometry::SquarePixelSize(page).width();
    page.Draw(&painter, zoom, -rect.left(), -rect.top(), rect.width(), rect.height());
    painter.setClipping(false);
    painter.setPen(QColor::fromRgb(kFrame));
    painter.setBrush(Qt::NoBrush);
    // With a one pixel pen drawRect covers one column and row more than the rectangle's size, so
    // it is shrunk by 1 to keep the frame inside the picture.
    painter.drawRect(rect.adjusted(0, 0, -1, -1));
    return image;
}

void CThumbView::BuildThumbnails()
{
    // Clearing and refilling the list changes its current row; the flag keeps onCurrentRowChanged
    // from passing that on as a page change.
    m_bBuilding = true;
    setUpdatesEnabled(false);
    clear();
    m_missing.clear();
    m_rowPages.clear();
    const int count = m_doc.GetPageCount();
    // Pictures of pages that left the document go with them.
    std::unordered_map<const CFaxPage *, QIcon> kept;
    for (int i = 0; i < count; ++i) {
        auto *item = new QListWidgetItem(wformat(LoadString(IDS_PAGE_LABEL), i + 1), this);
        const CFaxPage *page = m_doc.PageList().GetPage(i);
        m_rowPages.push_back(page);
        const auto it = page ? m_icons.find(page) : m_icons.end();
        if (it != m_icons.end()) {
            item->setIcon(it->second);
            kept.insert(*it);
        } else if (page) {
            // A page being redrawn keeps its old picture meanwhile, rather than flashing grey.
            const auto old = m_stale.find(page);
            item->setIcon(old != m_stale.end() ? old->second : m_blank);
            m_missing.push_back(i);
        }
    }
    m_icons = std::move(kept);
    // Must run before m_stale is cleared, because a page waiting for its redraw still needs the
    // entry.
    std::erase_if(m_drawnSizes, [this](const auto &drawn) {
        return !m_icons.count(drawn.first) && !m_stale.count(drawn.first);
    });
    m_stale.clear();
    setUpdatesEnabled(true);
    m_bBuilding = false;
    if (!m_missing.empty() && !m_bHeld)
        m_fill.start();
}

// With rows A, B a document of A, B, C passes, while A, C, B fails and forces a full rebuild.
bool CThumbView::rowsArePrefix() const
{
    if (int(m_rowPages.size()) != count() || int(m_rowPages.size()) > m_doc.GetPageCount())
        return false;
    for (size_t i = 0; i < m_rowPages.size(); ++i)
        if (m_doc.PageList().GetPage(int(i)) != m_rowPages[i])
            return false;
    return true;
}

void CThumbView::appendThumbnails()
{
    // A split of the last page adds a page after it and makes it shorter.
    if (const CFaxPage *current = m_doc.GetCurPage()) {
        // The size at which the page was last drawn shows whether it has been cut since: drawn at
        // 2200 rows and now at 1000, its picture is outdated. It is then queued ahead of the
        // others.
        const auto drawn = m_drawnSizes.find(current);
        const int row = m_doc.m_nPageIndex;
        if (drawn != m_drawnSizes.end() && m_icons.count(current)
            && drawn->second != QSize(current->GetWidth(), current->GetHeight()) && row < count()) {
            m_stale.insert(m_icons.extract(current));
            m_missing.push_front(row);
        }
    }
    m_bBuilding = true;
    const int count = m_doc.GetPageCount();
    for (int i = int(m_rowPages.size()); i < count; ++i) {
        auto *item = new QListWidgetItem(wformat(LoadString(IDS_PAGE_LABEL), i + 1), this);
        const CFaxPage *page = m_doc.PageList().GetPage(i);
        m_rowPages.push_back(page);
        item->setIcon(m_blank);
        if (page)
            m_missing.push_back(i);
    }
    m_bBuilding = false;
    if (!m_missing.empty() && !m_bHeld)
        m_fill.start();
}

void CThumbView::ReleasePictures()
{
    m_bHeld = false;
    if (!m_missing.empty())
        m_fill.start();
}

// Draws everything at once, even while pictures are held back. A running settle timer has to be
// cut short first, as the outdated rows are not in m_missing until redrawStale puts them there.
void CThumbView::FillThumbnails()
{
    if (m_settle.isActive()) {
        m_settle.stop();
        redrawStale();
    }
    fillSome(INT_MAX);
}

// While the changes settle, the outdated pictures are counted from m_stale, since their rows are
// not queued yet.
int CThumbView::PendingThumbnails() const
{
    return int(m_missing.size()) + (m_settle.isActive() ? int(m_stale.size()) : 0);
}

// Queues the rows that have no valid picture and aren't waiting already, the current page first:
// with five rows and page 3 current the order is 3, 0, 1, 2, 4.
void CThumbView::redrawStale()
{
    const int rows = std::min(count(), m_doc.GetPageCount());
    const int current = m_doc.m_nPageIndex;
    std::deque<int> stale;
    for (int i = 0; i < rows; ++i) {
        const CFaxPage *page = m_doc.PageList().GetPage(i);
        if (!page || m_icons.count(page)
            || std::find(m_missing.begin(), m_missing.end(), i) != m_missing.end())
            continue;
        if (i == current)
            stale.push_front(i);
        else
            stale.push_back(i);
    }
    m_missing.insert(m_missing.begin(), stale.begin(), stale.end());
    if (!m_missing.empty() && !m_bHeld)
        m_fill.start();
}

void CThumbView::fillSome(int count)
{
    for (int done = 0; done < count && !m_missing.empty(); ++done) {
        const int row = m_missing.front();
        m_missing.pop_front();
        const CFaxPage *page = m_doc.PageList().GetPage(row);
        // The row number may have outlived its page or list item; it is then dropped.
        if (!page || row >= this->count())
            continue;
        const QIcon icon(QPixmap::fromImage(Thumbnail(*page)));
        m_icons[page] = icon;
        m_drawnSizes[page] = QSize(page->GetWidth(), page->GetHeight());
        m_stale.erase(page);
        item(row)->setIcon(icon);
    }
    if (m_missing.empty())
        m_fill.stop();
}

void CThumbView::OnInitialUpdate()
{
    // Pictures are found by page address, and a new document's page may lie where an old one did,
    // so nothing may be carried over.
    m_icons.clear();
    m_drawnSizes.clear();
    BuildThumbnails();
    if (count() > 0) {
        setCurrentRow(0);
        setFocus();
    }
}

void CThumbView::OnUpdate(CLintrelDoc *, int hint)
{
    if (m_doc.GetPageCount() < 1)
        return;
    switch (hint) {
    case CLintrelDoc::HINT_ANNOTATION:
        // A seal reaches every page. The old pictures stay up, and are drawn again once the
        // changes pause: a key typed into a text does not wait for every page to be drawn.
        m_stale.merge(m_icons);
        // The merge leaves behind entries whose page is already in m_stale; they are outdated as
        // well.
        m_icons.clear();
        m_fill.stop();
        m_missing.clear();
        // Starting a running timer begins its wait again, so the redraw comes only after the last
        // of a series of changes.
        m_settle.start();
        break;
    case CLintrelDoc::HINT_ADDED:
        // Pages that came after the others (the rest of a long fax, another file) only add
        // their rows: the pictures drawn stay.
        if (rowsArePrefix()) {
            appendThumbnails();
            break;
        }
        [[fallthrough]];
    case CLintrelDoc::HINT_PAGE:
        // The current page may have turned or been split.
        m_stale.insert(m_icons.extract(m_doc.GetCurPage()));
        // With its picture moved to m_stale, the current page is queued for drawing and shows the
        // old one meanwhile.
        BuildThumbnails();
        break;
    case CLintrelDoc::HINT_REMOVED:
    case CLintrelDoc::HINT_MOVED:
        // The pages themselves are unchanged, so their pictures are found again by address and
        // only the rows are laid out anew.
        BuildThumbnails();
        break;
    default:
        break;
    }
    if (hint != 0 && m_doc.m_nPageIndex < count()) {
        // This raises onCurrentRowChanged, but the row then equals the document's page, so
        // SetCurrentPage isn't called again.
        setCurrentRow(m_doc.m_nPageIndex);
        scrollToItem(item(m_doc.m_nPageIndex));
    }
}

void CThumbView::onCurrentRowChanged(int row)
{
    // An emptied list reports row -1, which is no page.
    if (m_bBuilding || row < 0)
        return;
    if (row != m_doc.m_nPageIndex && m_doc.GetPageCount() > 0)
        m_doc.SetCurrentPage(row, this);
    m_doc.UpdatePageIndicator();
}

// Printing is left to the page view; without one the command counts as not handled. Direct
// printing is passed on as the ordinary print command, so it shows the print dialog too.
bool CThumbView::OnCommand(UINT id)
{
    switch (id) {
    case CLintrelView::ID_FILE_PRINT:
    case CLintrelView::ID_FILE_PRINT_DIRECT:
        return m_pPageView && m_pPageView->OnCommand(CLintrelView::ID_FILE_PRINT);
    case CLintrelView::ID_FILE_PRINT_PREVIEW:
        return m_pPageView && m_pPageView->OnCommand(CLintrelView::ID_FILE_PRINT_PREVIEW);
    default:
        return false;
    }
}
