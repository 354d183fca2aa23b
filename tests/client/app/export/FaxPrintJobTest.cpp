// Printing the selected faxes: which fax page each job page is, the size and place on paper,
// pages on their side, and the print marks after a real print.
#include "ExportFakes.h"

#include "client/app/export/FaxPrintJob.h"
#include "platform/ui/StringTable.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <QPainter>

namespace {

// Checks the print job by its page arithmetic, by the pixels it paints into an image instead of a
// printer, and by the records it changes. A job takes record pointers and a flag that is true for
// received faxes. PageCount and Locate map its pages onto the faxes, PrintPage paints them, and
// EndPrinting writes the marks. The fake document supplies the pages and logs each opening, while
// FakeMarks logs what EndPrinting reports and supplies the count of new faxes.
struct FakeMarks : IFaxPrintMarks
{
    QStringList updated, reported;
    // Set by a test to steer EndPrinting: with 1 the tray icon is left alone, with 0 it is reset.
    int newFaxes = 0;
    int trayResets = 0;
    void UpdateRecord(CFaxRecord *r) override { updated << r->m_FileName; }
    void ReportFaxState(const CFaxRecord &r, const QString &state) override
    {
        reported << r.m_FileName + u':' + state;
    }
    int GetNewFaxCount() const override { return newFaxes; }
    void ResetTrayIcon() override { ++trayResets; }
};

} // namespace

TEST(FaxPrintJobTest, JobPagesMapOntoTheFaxes)
{
    FakeExportDoc doc;
    // The counts come from m_PageTotal here, since the fake document knows none of these faxes and
    // would give 0 pages.
    CFaxRecord a = MakeRecord(u"a.fax"_qs, 3);
    CFaxRecord b = MakeRecord(u"b.fax"_qs, 2);
    CFaxPrintJob job(doc, {&a, &b}, true);
    EXPECT_EQ(job.PageCount(), 5);
    const struct
    {
        // Job pages and fax pages count from 1, faxes from 0. Job page 4 is past a's 3 pages, so
        // it is page 4 - 3 = 1 of fax 1. Page 6 is past the end and gives fax -1 and page 0.
        int p, fax, page;
    } cases[] = {{1, 0, 1}, {3, 0, 3}, {4, 1, 1}, {5, 1, 2}, {6, -1, 0}};
    for (const auto &c : cases) {
        const CFaxPrintJob::PagePlace place = job.Locate(c.p);
        EXPECT_EQ(place.fax, c.fax) << c.p;
        EXPECT_EQ(place.page, c.page) << c.p;
    }
    CFaxRecord empty = MakeRecord(u"e.fax"_qs, 0);
    EXPECT_EQ(CFaxPrintJob(doc, {&empty}, true).PageCount(), 0);
    EXPECT_EQ(CFaxPrintJob(doc, {}, true).PageCount(), 0);
}

TEST(FaxPrintJobTest, AFaxTheServerGaveNoPageCountPrintsThePagesOfItsFile)
{
    FakeExportDoc doc;
    // The record says 0 pages but the document holds 2, so the job has 2 + 1 = 3 pages.
    CFaxRecord a = MakeRecord(u"a.fax"_qs, 0);
    CFaxRecord b = MakeRecord(u"b.fax"_qs, 1);
    doc.faxes[&a].pages = 2;
    doc.faxes[&b].pages = 1;
    CFaxPrintJob job(doc, {&a, &b}, true);
    EXPECT_EQ(job.PageCount(), 3);
    EXPECT_EQ(job.Locate(3).fax, 1);
    QImage sheet(2000, 3000, QImage::Format_RGB32);
    QPainter painter(&sheet);
    job.BeginPrinting();
    for (int p = 1; p <= 3; ++p)
        EXPECT_TRUE(job.PrintPage(painter, p, 2000, 200, 200)) << p;
    painter.end();
    // Counted once (a is opened to count it), then each fax opened for its pages.
    EXPECT_EQ(doc.opened, (QStringList{u"a.fax"_qs, u"a.fax"_qs, u"b.fax"_qs}));
}

TEST(FaxPrintJobTest, SizeAndPlaceOnPaper)
{
    // 1728 x 1000 at 204 x 98 dpi on 600 ppi: 5082 x 6122 before the factor 0.976.
    const QSize printed = CFaxPrintJob::PrintedSize(QSize(1728, 1000), 204, 98, 600, 600);
    // 5082 x 0.976 = 4960.03 and 6122 x 0.976 = 5975.07.
    EXPECT_EQ(printed, QSize(4960, 5975));
    // Centred across only: (5000 - 4960) / 2 = 20, while the top stays at 0.
    EXPECT_EQ(CFaxPrintJob::PrintedRect(printed, 5000), QRect(20, 0, 4960, 5975));
    // A resolution of 0 draws nothing rather than dividing by it.
    EXPECT_TRUE(CFaxPrintJob::PrintedSize(QSize(1728, 1000), 0, 98, 600, 600).isEmpty());
}

TEST(FaxPrintJobTest, PageOnItsSideIsTurnedUpright)
{
    QImage side(2000, 1728, QImage::Format_ARGB32);
    side.fill(Qt::transparent);
    double dpiX = 204, dpiY = 98;
    // Turning the page swaps its sides, so PreparePage must swap the two resolutions as well,
    // through the pointers. Otherwise the printed page would be stretched.
    const QImage upright = CFaxPrintJob::PreparePage(side, &dpiX, &dpiY);
    EXPECT_EQ(upright.size(), QSize(1728, 2000));
    EXPECT_EQ(dpiX, 98);
    EXPECT_EQ(dpiY, 204);
    // Transparency prints white.
    EXPECT_FALSE(upright.hasAlphaChannel());
    EXPECT_EQ(upright.pixel(5, 5), qRgb(255, 255, 255));

    // Already higher than wide, so neither the size nor the resolution may change.
    QImage normal(1728, 2200, QImage::Format_RGB32);
    dpiX = 204;
    dpiY = 196;
    EXPECT_EQ(CFaxPrintJob::PreparePage(normal, &dpiX, &dpiY).size(), QSize(1728, 2200));
    EXPECT_EQ(dpiX, 204);
}

TEST(FaxPrintJobTest, RealPrintMarksReceivedFaxesOnly)
{
    FakeExportDoc doc;
    CFaxRecord a = MakeRecord(u"a.fax"_qs, 1);
    a.m_Status = FAX_STATUS_READ;
    // The text already there must survive: the print mark is added behind it.
    a.m_Remark = u"OCR:x "_qs;
    FakeMarks marks;
    // The word in the mark comes from the loaded strings, so the language is set before
    // EndPrinting runs.
    ASSERT_TRUE(LoadAppStrings(BuildBinFolder(), u"Dunmere"_qs, 1033));

    // The first argument says whether this was a preview.
    CFaxPrintJob(doc, {&a}, true).EndPrinting(true, marks, u"carol"_qs);
    EXPECT_EQ(a.m_Status, FAX_STATUS_READ); // a preview marks nothing
    EXPECT_TRUE(marks.updated.isEmpty());
    EXPECT_EQ(marks.trayResets, 0);

    marks.newFaxes = 1;
    CFaxPrintJob(doc, {&a}, true).EndPrinting(false, marks, u"carol"_qs);
    EXPECT_EQ(a.m_Status, FAX_STATUS_PRINTED);
    EXPECT_EQ(a.m_Remark, u"OCR:x carol Printed "_qs);
    // The mark is written in the user's language.
    ASSERT_TRUE(LoadAppStrings(BuildBinFolder(), u"Dunmere"_qs, 3082));
    CFaxRecord b = MakeRecord(u"b.fax"_qs, 1);
    CFaxPrintJob(doc, {&b}, true).EndPrinting(false, marks, u"carol"_qs);
    // b's mark is already written and stays Spanish; English is loaded again for whatever runs
    // next.
    ASSERT_TRUE(LoadAppStrings(BuildBinFolder(), u"Dunmere"_qs, 1033));
    EXPECT_EQ(b.m_Remark, u"carol Impreso "_qs);
    EXPECT_EQ(marks.updated, (QStringList{u"a.fax"_qs, u"b.fax"_qs}));
    EXPECT_EQ(marks.reported, (QStringList{u"a.fax:printed"_qs, u"b.fax:printed"_qs}));
    EXPECT_EQ(marks.trayResets, 0); // unread faxes remain

    // An outbox fax keeps its state: the poll still follows it and the server hears nothing.
    CFaxRecord sent = MakeRecord(u"s.fax"_qs, 1, u"5550100"_qs);
    sent.m_Status = FAX_STATUS_WAITING;
    // Fresh marks drop the earlier log and put newFaxes back to 0, which is why the tray icon is
    // reset below even for an outbox fax.
    marks = FakeMarks();
    CFaxPrintJob(doc, {&sent}, false).EndPrinting(false, marks, u"carol"_qs);
    EXPECT_EQ(sent.m_Status, FAX_STATUS_WAITING);
    EXPECT_TRUE(sent.m_Remark.isEmpty());
    EXPECT_TRUE(marks.reported.isEmpty());
    EXPECT_EQ(marks.trayResets, 1);
}

TEST(FaxPrintJobTest, PrintPageOpensEachFaxOnceAndDrawsCentred)
{
    FakeExportDoc doc;
    CFaxRecord a = MakeRecord(u"a.fax"_qs, 2);
    CFaxRecord b = MakeRecord(u"b.fax"_qs, 1);
    doc.faxes[&a].pages = 2;
    doc.faxes[&b] = {1, QSize(1728, 1000), 204, 98};
    CFaxPrintJob job(doc, {&a, &b}, true);
    QImage sheet(2000, 3000, QImage::Format_RGB32);
    // Black paper makes the edges of the white page visible.
    sheet.fill(Qt::black);
    QPainter painter(&sheet);
    // The three pages have the same size and are painted over one another on one sheet, so the
    // edge checks fit each of them.
    EXPECT_TRUE(job.PrintPage(painter, 1, 2000, 200, 200));
    EXPECT_TRUE(job.PrintPage(painter, 2, 2000, 200, 200));
    EXPECT_TRUE(job.PrintPage(painter, 3, 2000, 200, 200));
    // The job has 3 pages; a page past the end is refused.
    EXPECT_FALSE(job.PrintPage(painter, 4, 2000, 200, 200));
    painter.end();
    EXPECT_EQ(doc.opened, (QStringList{u"a.fax"_qs, u"b.fax"_qs}));
    // 1728 / 204 x 200 = 1694, x 0.976 = 1653 wide; centred: x from 173.
    EXPECT_EQ(sheet.pixel(172, 10), qRgb(0, 0, 0));
    // (2000 - 1653) / 2 = 173.5, cut to 173. The last white column is 173 + 1652 = 1825, and 1826
    // is paper again.
    EXPECT_EQ(sheet.pixel(173, 10), qRgb(255, 255, 255));
    EXPECT_EQ(sheet.pixel(173 + 1652, 10), qRgb(255, 255, 255));
    EXPECT_EQ(sheet.pixel(173 + 1653, 10), qRgb(0, 0, 0));
}
