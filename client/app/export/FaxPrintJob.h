#pragma once

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

#include <vector>

class CFaxRecord;
class IExportDocument;
class QPainter;

// What printing asks of the fax lists once a real print is done.
class IFaxPrintMarks
{
public:
    virtual ~IFaxPrintMarks() = default;
    // Writes the record (FaxList::UpdateFax) and refreshes its row.
    virtual void UpdateRecord(CFaxRecord *record) = 0;
    // Reports the new state ("printed") to the server.
    virtual void ReportFaxState(const CFaxRecord &record, const QString &state) = 0;
    // Unread faxes of the lists; the tray stops blinking when none is left.
    virtual int GetNewFaxCount() const = 0;
    virtual void ResetTrayIcon() = 0;
};

// Printing the selected faxes: the job is every page of every selected fax in order, one fax
// page per printed page, drawn upright and centred across the printable width at the fax's
// own size (slightly reduced so that a full page fits the printable area). After a real
// print the received faxes are marked printed.
class CFaxPrintJob
{
public:
    // One job page: the fax (index into the selection) and its page (from 1).
    struct PagePlace
    {
        int fax = -1;
        int page = 0;
    };

    CFaxPrintJob(IExportDocument &doc, std::vector<CFaxRecord *> selected, bool receivedList);

    // The pages of the selection; below 1 nothing is printed. A fax counts with its PAGE_TOTAL,
    // or, when the server gave none (0), with the pages of its file (it is opened to count).
    int PageCount() const;
    // The page the print dialog starts on (from 1).
    int StartPage() const;
    // Where job page p (from 1) comes from; fax -1 beyond the job.
    PagePlace Locate(int p) const;

    // Size of a page of `pixels` at the image's resolutions on a device of `devicePpi`:
    // trunc(trunc(w / dpiX x ppiX) x 0.976), the same for the height.
    static QSize PrintedSize(QSize pixels, double dpiX, double dpiY, double ppiX, double ppiY);
    // The rectangle in the printable area: centred horizontally, from the top.
    static QRect PrintedRect(QSize printed, int printableWidth);
    // The page made ready for the printer: turned right when it lies on its side (width not
    // 1728, height 1728; the resolutions then swap) and any transparency made white.
    static QImage PreparePage(const QImage &page, double *dpiX, double *dpiY);

    // A new run over the pages (a preview paints them again): each fax is opened afresh.
    void BeginPrinting() { m_openFax = -1; }
    // Draws job page p; false when there is nothing to draw (no document, no such page).
    bool PrintPage(QPainter &painter, int p, int printableWidth, double ppiX, double ppiY);
    // After the job: a preview marks nothing; a real print marks the faxes.
    void EndPrinting(bool preview, IFaxPrintMarks &marks, const QString &userName);

private:
    int FaxPages(size_t index) const;

    IExportDocument &m_doc;
    std::vector<CFaxRecord *> m_selected;
    bool m_receivedList;
    mutable int m_openFax = -1;
    mutable std::vector<int> m_pages; // of each fax once known; -1 before
};
