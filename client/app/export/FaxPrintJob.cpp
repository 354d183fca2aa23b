/*
 * Prints several faxes as one run of pages numbered from 1. PageCount and Locate build on the
 * cached counts of FaxPages, and PrintPage uses Locate to find the fax and page to draw. The
 * document holds one fax at a time, so m_openFax records which one this job opened last.
 * EndPrinting then marks the received faxes.
 */
#include "FaxPrintJob.h"

#include "client/app/export/ExportDocument.h"
#include "client/store/FaxRecord.h"
#include "platform/ui/StringTable.h"

#include <QPainter>

#include <cmath>

namespace {
constexpr int kFaxWidth = 1728;
// "Printed": the print mark in the user's language.
constexpr UINT IDS_PRINTED = 53446;
}

CFaxPrintJob::CFaxPrintJob(IExportDocument &doc,
                           std::vector<CFaxRecord *> selected,
                           bool receivedList)
    : m_doc(doc)
    , m_selected(std::move(selected))
    , m_receivedList(receivedList)
{}

int CFaxPrintJob::FaxPages(size_t index) const
{
    // -1 stands for a count not yet known; 0 is a real result, so a fax without pages is not
    // opened again.
    if (m_pages.size() != m_selected.size())
        m_pages.assign(m_selected.size(), -1);
    if (m_pages[index] < 0) {
        if (m_selected[index]->m_PageTotal > 0) {
            m_pages[index] = m_selected[index]->m_PageTotal;
        } else {
            m_doc.OpenFax(m_selected[index]);
            // Has to follow each OpenFax, or PrintPage would take pages from the wrong fax.
            m_openFax = int(index);
            m_pages[index] = qMax(0, m_doc.PageCount());
        }
    }
    return m_pages[index];
}

int CFaxPrintJob::PageCount() const
{
    // Summed in 64 bits, so the limit to INT_MAX is applied before the value is narrowed.
    qint64 sum = 0;
    for (size_t i = 0; i < m_selected.size(); ++i)
        sum += FaxPages(i);
    return int(qMin<qint64>(sum, INT_MAX));
}

int CFaxPrintJob::StartPage() const
{
    return m_doc.PageCount() > 0 ? m_doc.CurrentPage() + 1 : 1;
}

CFaxPrintJob::PagePlace CFaxPrintJob::Locate(int p) const
{
    qint64 sum = 0;
    for (size_t i = 0; i < m_selected.size(); ++i) {
        const int total = FaxPages(i);
        sum += total;
        // With faxes of 3 and 2 pages, p = 4 passes the first (sum 3) and stops at the second (sum
        // 5): page 2 + 4 - 5 = 1. A p below 1 stops at the first fax with a page below 1, which
        // PrintPage rejects.
        if (sum >= p)
            return {int(i), int(total + p - sum)};
    }
    return {};
}

QSize CFaxPrintJob::PrintedSize(QSize pixels, double dpiX, double dpiY, double ppiX, double ppiY)
{
    if (dpiX <= 0 || dpiY <= 0)
        return QSize();
    // Each axis uses its own resolution. For 1728 pixels at 204 dpi on a 300 ppi printer, 2541.18
    // is cut to 2541, and 0.976 of that to 2480.
    const double w = std::trunc(std::trunc(pixels.width() / dpiX * ppiX) * 0.976);
    const double h = std::trunc(std::trunc(pixels.height() / dpiY * ppiY) * 0.976);
    return QSize(int(w), int(h));
}

QRect CFaxPrintJob::PrintedRect(QSize printed, int printableWidth)
{
    // An image wider than the printable area gets a negative left edge and overhangs both sides
    // equally: 2480 in 2400 starts at -40.
    return QRect((printableWidth - printed.width()) / 2, 0, printed.width(), printed.height());
}

QImage CFaxPrintJob::PreparePage(const QImage &page, double *dpiX, double *dpiY)
{
    QImage image = page;
    // A page lying on its side, such as 2200 x 1728, is turned to 1728 x 2200. The resolutions
    // change places with the axes, or PrintedSize would distort the page.
    if (image.width() != kFaxWidth && image.height() == kFaxWidth) {
        image = image.transformed(QTransform().rotate(90));
        std::swap(*dpiX, *dpiY);
    }
    if (image.hasAlphaChannel()) {
        QImage white(image.size(), QImage::Format_RGB32);
        white.fill(Qt::white);
        QPainter p(&white);
        p.drawImage(0, 0, image);
        p.end();
        image = white;
    }
    return image;
}

bool CFaxPrintJob::PrintPage(QPainter &painter, int p, int printableWidth, double ppiX, double ppiY)
{
    const PagePlace place = Locate(p);
    if (place.fax < 0)
        return false;
    if (place.fax != m_openFax) {
        m_doc.OpenFax(m_selected[size_t(place.fax)]);
        m_openFax = place.fax;
    }
    // Checked against the opened document, since Locate may have relied on the record's own page
    // total.
    if (m_doc.PageCount() < 1 || place.page < 1 || place.page > m_doc.PageCount())
        return false;
    QImage image;
    double dpiX = 0, dpiY = 0;
    if (!m_doc.PageImage(place.page - 1, &image, &dpiX, &dpiY) || image.isNull())
        return false;
    image = PreparePage(image, &dpiX, &dpiY);
    const QSize printed = PrintedSize(image.size(), dpiX, dpiY, ppiX, ppiY);
    if (printed.isEmpty())
        return false;
    painter.drawImage(PrintedRect(printed, printableWidth), image);
    return true;
}

void CFaxPrintJob::EndPrinting(bool preview, IFaxPrintMarks &marks, const QString &userName)
{
    if (preview)
        return;
    // Only received faxes take the print mark: an outbox fax marked printed would leave the
    // status poll (and, after a restart, the outbox), and the server would hear "printed" for
    // a fax it is sending.
    if (m_receivedList) {
        for (CFaxRecord *r : m_selected) {
            // Remark and status are set before UpdateRecord, which is handed the record to write.
            // The remark is appended to, so each printing adds another mark.
            r->m_Remark += userName + u' ' + LoadString(IDS_PRINTED) + u' ';
            r->m_Status = FAX_STATUS_PRINTED;
            marks.UpdateRecord(r);
            marks.ReportFaxState(*r, QStringLiteral("printed"));
        }
    }
    if (marks.GetNewFaxCount() <= 0)
        marks.ResetTrayIcon();
}
