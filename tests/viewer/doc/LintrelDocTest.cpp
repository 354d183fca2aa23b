/*
 * Takes a document from opening to saving: plain TIFFs, list files, faxes with a sidecar, page
 * moves and splits, picture and PDF export, signatures and transmission reports. The helpers draw
 * bilevel pages whose black box sits at a row of its own, so that BoxRow can tell which page
 * stands where after a move or a round trip through a file. The fixture's temporary folder is also
 * the host's program folder, and message boxes go to a spy. A multi-page TIFF opens with its first
 * page, so tests that need the rest call LoadPendingPages. Documents in one test share the host,
 * so the latest open decides its title, mode and indicator.
 */
#include "FakeDocHost.h"

#include "viewer/doc/LintrelDoc.h"

#include "viewer/core/FaxPage.h"
#include "viewer/core/ImageObject.h"
#include "viewer/core/TextObject.h"
#include "viewer/core/ViewerCommandLine.h"

#include "client/store/FaxHeader.h"
#include "common/IniFile.h"
#include "platform/text/Utf16Field.h"
#include "platform/ui/FilePickerSpy.h"
#include "platform/ui/MessageBoxSpy.h"
#include "platform/ui/StringTable.h"
#include "tests/support/GuiTest.h"
#include "tests/support/TempFolder.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <climits>

#include <cmath>
#include <ctime>
#include <utime.h>

namespace F = FaxHeaderField;

namespace {

// A bilevel page, white with an optional black box.
QImage PageImage(int w, int h, int xdpi, int ydpi, const QRect &black = QRect())
{
    QImage image(w, h, QImage::Format_Mono);
    image.setColor(0, qRgb(255, 255, 255));
    image.setColor(1, qRgb(0, 0, 0));
    image.fill(0);
    // A default QRect has top 0 and bottom -1, so the loop does not run and the page stays white.
    // For a real box bottom() and right() are the last row and column inside it, hence the <=.
    for (int y = black.top(); y <= black.bottom(); ++y)
        for (int x = black.left(); x <= black.right(); ++x)
            image.setPixel(x, y, 1);
    // QImage keeps whole dots per metre: 204 dpi is 8031.5 and becomes 8031, 196 dpi is 7716.5 and
    // becomes 7717.
    image.setDotsPerMeterX(qRound(xdpi / 0.0254));
    image.setDotsPerMeterY(qRound(ydpi / 0.0254));
    return image;
}

// A fax TIFF of `pages` pages, page i with a black box at row 100 * (i + 1), so that the
// order can be told.
bool WriteFax(const QString &path, int pages, int ydpi = 196, int height = 2200)
{
    // This list owns the pages and `raw` lends them to Encode, so both must live until the file is
    // written.
    std::vector<std::unique_ptr<CxImage>> images;
    std::vector<CxImage *> raw;
    for (int i = 0; i < pages; ++i) {
        auto image = std::make_unique<CxImage>(CXIMAGE_FORMAT_TIF);
        // The box of page i covers the rows 100 * (i + 1) to 100 * (i + 1) + 19, so the default
        // height of 2200 has room for 21 pages.
        image->CreateFromHANDLE(
            PageImage(1728, height, 204, ydpi, QRect(100, 100 * (i + 1), 50, 20)));
        // The resolution is set in whole dpi here, as the QImage holds a rounded value per metre.
        image->SetXDPI(204);
        image->SetYDPI(ydpi);
        raw.push_back(image.get());
        images.push_back(std::move(image));
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    CxImage writer(CXIMAGE_FORMAT_TIF);
    return writer.Encode(file, raw.data(), int(raw.size()), CXIMAGE_FORMAT_TIF);
}

// The row of the black box of a page (-1 when none in column 120).
int BoxRow(CFaxPage *page)
{
    // Column 120 crosses the box, which spans columns 100 to 149, so the first dark row found is
    // the box's top: page i of WriteFax gives 100 * (i + 1).
    const QImage &image = page->GetImageObject()->GetImage()->GetImage();
    for (int y = 0; y < image.height(); ++y)
        if (qGray(image.pixel(120, y)) < 128)
            return y;
    return -1;
}

// `bytes` is the size of the field in the record, not the length of the text.
void SetText(FAX_HEADER *h, size_t offset, size_t bytes, const QString &text)
{
    WriteUtf16Field(h->bytes + offset, bytes, text);
}

// Stores 16-bit little-endian words in the order of a Windows SYSTEMTIME. The word at offset 4,
// the day of the week there, is left as it is.
void SetTime(FAX_HEADER *h, size_t offset, int y, int mo, int d, int hh, int mm)
{
    unsigned char *p = h->bytes + offset;
    WriteLE16(p, uint16_t(y));
    WriteLE16(p + 2, uint16_t(mo));
    WriteLE16(p + 6, uint16_t(d));
    WriteLE16(p + 8, uint16_t(hh));
    WriteLE16(p + 10, uint16_t(mm));
}

// Ends the last path with a bar too: a.tif and b.tif become "a.tif|b.tif|" in UTF-16LE, without a
// closing zero.
QByteArray ListFile(const QStringList &paths)
{
    return ToUtf16LE(paths.join(u'|') + u'|');
}

class LintrelDocTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestApplication();
        // The tests compare titles and messages word for word, so the string table has to be
        // loaded before a document is made.
        LoadAppStrings(BuildBinFolder(), QStringLiteral("Lintrel"), 1033);
        ASSERT_TRUE(m_folder.isValid());
    }

    // A document of `pages` fine pages opened from a plain TIFF (send mode then).
    void OpenPages(CLintrelDoc &doc, int pages)
    {
        const QString path = m_folder.file(QStringLiteral("pages.tif"));
        ASSERT_TRUE(WriteFax(path, pages));
        ASSERT_TRUE(doc.OnOpenDocument(path));
        // The other pages follow as the frame asks for them.
        doc.LoadPendingPages(INT_MAX);
        ASSERT_EQ(doc.GetPageCount(), pages);
    }

    // The order matters: the host's initialiser below reads this folder's path, so the folder must
    // be built first.
    TempFolder m_folder;
    CFakeDocHost m_host{m_folder.path()};
    // Catches the message boxes of a whole test. Tests that count boxes case by case put a spy of
    // their own inside the loop.
    CMessageBoxSpy m_boxes;
};

} // namespace

// A long fax opens with its first page and the count of all; the others are made as they are
// asked for, and a save before that still writes every page.
TEST_F(LintrelDocTest, AFaxOpensWithItsFirstPageAndTheOthersFollow)
{
    const QString path = m_folder.file(QStringLiteral("long.tif"));
    ASSERT_TRUE(WriteFax(path, 6));
    CLintrelDoc doc(m_host);
    CHintRecorder view;
    doc.AddObserver(&view);
    ASSERT_TRUE(doc.OnOpenDocument(path));
    // One page is read, yet the indicator already counts the six in the file.
    EXPECT_EQ(doc.GetPageCount(), 1);
    EXPECT_EQ(m_host.m_strIndicator, QStringLiteral("1/6"));
    // Drops the hints of the open, so that the list below holds just what LoadPendingPages sends:
    // one hint for the two pages it adds.
    view.m_hints.clear();
    EXPECT_TRUE(doc.LoadPendingPages(2));
    EXPECT_EQ(doc.GetPageCount(), 3);
    EXPECT_EQ(view.m_hints, std::vector<int>({CLintrelDoc::HINT_ADDED}));
    EXPECT_EQ(BoxRow(doc.PageList().GetPage(2)), 300) << "in the file's order";

    // Next and Move Down reach past the pages read so far: the next one is read at once.
    doc.OnNextPage();
    doc.OnNextPage();
    EXPECT_EQ(m_host.m_strIndicator, QStringLiteral("3/6"));
    // The third page is the last one read, but three more wait in the file, so there is still a
    // next page.
    EXPECT_TRUE(doc.CanNextPage());
    doc.OnNextPage();
    EXPECT_EQ(doc.GetPageCount(), 4);
    EXPECT_EQ(m_host.m_strIndicator, QStringLiteral("4/6"));
    // The fourth page is the last one read here, so the fifth is read first and the two then
    // change places. The current page stays the one that moved, now at 5/6, and the box at row 500
    // stands at index 3.
    doc.OnMoveDown();
    EXPECT_EQ(doc.GetPageCount(), 5);
    EXPECT_EQ(m_host.m_strIndicator, QStringLiteral("5/6"));
    EXPECT_EQ(BoxRow(doc.PageList().GetPage(3)), 500) << "the fifth page moved up";
    doc.OnNextPage();
    EXPECT_EQ(m_host.m_strIndicator, QStringLiteral("6/6"));
    EXPECT_FALSE(doc.CanNextPage());

    const QString saved = m_folder.file(QStringLiteral("saved.tif"));
    ASSERT_TRUE(doc.OnSaveDocument(saved));
    EXPECT_EQ(doc.GetPageCount(), 6);
    // False says that no page was left to read.
    EXPECT_FALSE(doc.LoadPendingPages(2));
    CLintrelDoc again(m_host);
    ASSERT_TRUE(again.OnOpenDocument(saved));
    // The host is shared, so this indicator comes from the second document and shows that all six
    // pages were saved.
    EXPECT_EQ(m_host.m_strIndicator, QStringLiteral("1/6"));
}

TEST_F(LintrelDocTest, ZoomGrowsAndShrinksInStepsUntilItsBounds)
{
    CLintrelDoc doc(m_host);
    CHintRecorder view;
    doc.AddObserver(&view);
    EXPECT_FLOAT_EQ(doc.m_fZoom, 0.5f);
    // Growing by 1.2 a step, 0.5 * 1.2^4 is 1.0368, and the fifth step gives 1.24416.
    for (int i = 0; i < 4; ++i)
        doc.OnZoomIn();
    EXPECT_NEAR(doc.m_fZoom, 1.0368, 1e-5);
    doc.OnZoomIn();
    EXPECT_NEAR(doc.m_fZoom, 1.24416, 1e-5);
    for (int i = 0; i < 20; ++i)
        doc.OnZoomIn();
    // A step is still taken while the zoom is below 2.0, so the last one may pass the bound by
    // less than a step: 1.79159 goes on to 2.14991 and stays there.
    EXPECT_GE(doc.m_fZoom, 2.0f);
    EXPECT_LT(doc.m_fZoom, 2.0f * 1.2f);
    const size_t hintsAtTop = view.m_hints.size();
    doc.OnZoomIn();
    EXPECT_EQ(view.m_hints.size(), hintsAtTop) << "no change, no hint";
    for (int i = 0; i < 40; ++i)
        doc.OnZoomOut();
    // The lower bound works alike: the zoom may end below 0.2, but by less than one step of 0.8.
    EXPECT_LE(doc.m_fZoom, 0.2f);
    EXPECT_GT(doc.m_fZoom, 0.2f * 0.8f);
    EXPECT_EQ(view.m_hints.front(), CLintrelDoc::HINT_ZOOM);
}

TEST_F(LintrelDocTest, NavigationMovesAndRemovalStayWithinThePages)
{
    CLintrelDoc doc(m_host);
    OpenPages(doc, 3);
    CHintRecorder view;
    doc.AddObserver(&view);
    EXPECT_EQ(m_host.m_strIndicator, QStringLiteral("1/3"));

    doc.OnPrevPage();
    doc.OnMoveUp();
    EXPECT_EQ(doc.m_nPageIndex, 0);
    // A move that cannot be made changes no index and sends no hint.
    EXPECT_TRUE(view.m_hints.empty()) << "nothing before the first page";

    doc.OnMoveDown(); // page A goes second
    EXPECT_EQ(doc.m_nPageIndex, 1);
    EXPECT_EQ(BoxRow(doc.PageList().GetPage(0)), 200);
    EXPECT_EQ(BoxRow(doc.PageList().GetPage(1)), 100);
    EXPECT_EQ(doc.GetCurPage(), doc.PageList().GetPage(1));
    // The current page is at index 1 of 3, so the first call reaches the last page and the second
    // call and the move have nowhere to go. That is why the hints below are one move and one page
    // change.
    doc.OnNextPage();
    doc.OnNextPage();
    doc.OnMoveDown();
    EXPECT_EQ(doc.m_nPageIndex, 2);
    EXPECT_EQ(m_host.m_strIndicator, QStringLiteral("3/3"));
    EXPECT_EQ(view.m_hints, (std::vector<int>{CLintrelDoc::HINT_MOVED, CLintrelDoc::HINT_PAGE}));

    // Removing the last page clamps the index; the last page of all stays.
    doc.OnRemovePage();
    EXPECT_EQ(doc.GetPageCount(), 2);
    // Index 2 went with the removed page, so the index falls to 1, the last of the two pages left.
    EXPECT_EQ(doc.m_nPageIndex, 1);
    EXPECT_EQ(doc.GetCurPage(), doc.PageList().GetPage(1));
    doc.OnRemovePage();
    // One page is left by now, so this call must change nothing.
    doc.OnRemovePage();
    EXPECT_EQ(doc.GetPageCount(), 1);
    EXPECT_EQ(doc.m_nPageIndex, 0);
    EXPECT_EQ(doc.GetCurPage(), doc.PageList().GetHead());
    EXPECT_EQ(view.m_hints.back(), CLintrelDoc::HINT_REMOVED);
    EXPECT_EQ(m_host.m_strIndicator, QStringLiteral("1/1"));
}

TEST_F(LintrelDocTest, SplitsNearTheEdgesAreIgnored)
{
    CLintrelDoc doc(m_host);
    OpenPages(doc, 1);
    CHintRecorder view;
    doc.AddObserver(&view);
    // The page is 2200 rows high, so the loop tries rows outside the page, on its edges and 3 rows
    // inside them.
    const int h = doc.GetCurPage()->GetHeight();
    for (int y : {-1, 0, 3, h - 3, h, h + 10})
        EXPECT_FALSE(doc.SplitCurrentPage(y)) << y;
    EXPECT_EQ(doc.GetPageCount(), 1);
    EXPECT_TRUE(view.m_hints.empty());
    // Row 1000 becomes the first row of the lower part: 2200 rows split into 1000 and 1200.
    ASSERT_TRUE(doc.SplitCurrentPage(1000));
    EXPECT_EQ(doc.GetPageCount(), 2);
    EXPECT_EQ(doc.PageList().GetPage(0)->GetHeight(), 1000);
    EXPECT_EQ(doc.PageList().GetPage(1)->GetHeight(), h - 1000);
    EXPECT_EQ(view.m_hints, std::vector<int>{CLintrelDoc::HINT_ADDED});
}

TEST_F(LintrelDocTest, AListFileOpensItsPicturesInOrderAsANewFaxToSend)
{
    QStringList images;
    for (int i = 0; i < 3; ++i) {
        images << m_folder.file(QStringLiteral("img%1.tif").arg(i));
        ASSERT_TRUE(WriteFax(images.last(), 1));
        // Each file's only page has its box at a row of its own.
        CxImage image(CXIMAGE_FORMAT_TIF);
        // Replaces the file just written, because WriteFax puts the box of a one-page fax at row
        // 100 each time and the order could not be told. Here the rows are 300, 400 and 500.
        image.CreateFromHANDLE(PageImage(1728, 2200, 204, 196, QRect(100, 300 + 100 * i, 50, 20)));
        image.SetXDPI(204);
        image.SetYDPI(196);
        ASSERT_TRUE(image.Save(images.last(), CXIMAGE_FORMAT_TIF));
    }
    ASSERT_TRUE(m_folder.write(QStringLiteral("viewfilelist7.lst"), ListFile(images)));
    const QString list = m_folder.file(QStringLiteral("viewfilelist7.lst"));
    // Starts in view mode, so that the send mode expected below can come only from the open.
    m_host.m_nMode = VIEWER_MODE_VIEW;
    {
        CLintrelDoc doc(m_host);
        ASSERT_TRUE(doc.OnOpenDocument(list));
        // No LoadPendingPages here: the one-page pictures of a list are all there after the open.
        ASSERT_EQ(doc.GetPageCount(), 3);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(BoxRow(doc.PageList().GetPage(i)), 300 + 100 * i);
        EXPECT_EQ(m_host.m_strTitle, QStringLiteral("New Fax"));
        EXPECT_EQ(m_host.m_nMode, VIEWER_MODE_SEND);
        EXPECT_TRUE(QFile::exists(list)) << "opening leaves the list";

        // Saving for the send replaces the list with a copy in FaxFiles/Temp.
        ASSERT_TRUE(doc.DoFileSave());
        EXPECT_FALSE(QFile::exists(list));
        const QString saved = doc.GetPathName();
        EXPECT_TRUE(saved.startsWith(m_folder.file(QStringLiteral("FaxFiles/Temp/FAX"))));
        // Eight characters stand between FAX and the extension; what they are is left open.
        EXPECT_EQ(QFileInfo(saved).fileName().size(), int(strlen("FAX00000000.tif")));
        FAX_HEADER header;
        ASSERT_TRUE(ReadFaxSidecar(saved + QStringLiteral(".ffd"), &header));
        EXPECT_EQ(CFaxSendParams::Int(header, F::PageTotal), 3);
        EXPECT_EQ(CFaxSendParams::Int(header, F::Status), 3);

        // A document in the working folder keeps its path.
        ASSERT_TRUE(doc.DoFileSave());
        EXPECT_EQ(doc.GetPathName(), saved);
    }
    // Checked after the block above, because the working copy lives as long as its document.
    EXPECT_TRUE(QDir(m_folder.file(QStringLiteral("FaxFiles/Temp"))).isEmpty())
        << "the plain copy and its sidecar go with the document";
}

TEST_F(LintrelDocTest, AListFileThatCannotBeReadOrNamesNothingFailsTheOpen)
{
    CLintrelDoc doc(m_host);
    EXPECT_FALSE(doc.OnOpenDocument(m_folder.file(QStringLiteral("missing.lst"))));
    // The list can be read, but its one path does not exist, so no page comes of it.
    ASSERT_TRUE(
        m_folder.write(QStringLiteral("empty.lst"), ListFile({QStringLiteral("/no/such.tif")})));
    EXPECT_FALSE(doc.OnOpenDocument(m_folder.file(QStringLiteral("empty.lst"))));
    EXPECT_FALSE(doc.OnOpenDocument(m_folder.file(QStringLiteral("noextension"))));
    EXPECT_EQ(doc.GetPageCount(), 0);
    EXPECT_EQ(doc.GetCurPage(), nullptr);

    QStringList files;
    // Two oddities in one list: an empty entry between two bars, and a single zero byte at the end
    // that leaves an odd number of bytes, 27. Neither may become a file name. The byte is given
    // with its length, as a plain C string would end before it.
    ASSERT_TRUE(m_folder.write(QStringLiteral("odd.lst"),
                               ToUtf16LE(QStringLiteral("a.tif||b.tif|")) + QByteArray("\0", 1)));
    ASSERT_TRUE(CLintrelDoc::ReadListFile(m_folder.file(QStringLiteral("odd.lst")), &files));
    EXPECT_EQ(files, (QStringList{QStringLiteral("a.tif"), QStringLiteral("b.tif")}));
}

TEST_F(LintrelDocTest, AFaxWithItsSidecarShowsItsSenderAndTakesTheInstallationsDefaults)
{
    const QString path = m_folder.file(QStringLiteral("FaxFiles/Inbox/fax1.tif"));
    QDir().mkpath(QFileInfo(path).path());
    ASSERT_TRUE(WriteFax(path, 2, 98, 1100)); // standard resolution
    FAX_HEADER h;
    SetText(&h, F::Sender, F::ShortText, QStringLiteral("Anna"));
    SetText(&h, F::Cid, F::ShortText, QStringLiteral("5551234"));
    SetText(&h, F::Receiver, F::ShortText, QStringLiteral("Bert"));
    SetTime(&h, F::DateTime, 2026, 3, 14, 9, 26);
    // The sidecar's values differ on purpose from what is expected after the open, so that a value
    // left over from the sidecar shows up.
    CFaxSendParams::SetInt(&h, F::TaskId, 77);
    CFaxSendParams::SetInt(&h, F::ServerId, 0x00ABCDEF);
    CFaxSendParams::SetInt(&h, F::DialTotal, 9);
    CFaxSendParams::SetInt(&h, F::Priority, 5);
    CFaxSendParams::SetInt(&h, F::FaxQuality, 2);
    ASSERT_TRUE(WriteFaxSidecar(path + QStringLiteral(".ffd"), h, QStringLiteral("Old <1>;")));
    CIniFile ini;
    ini.SetPathName(m_host.m_pageHost.m_strOptions);
    // Only this key is stored; the other options checked below come from their built-in defaults.
    ini.WriteInt(u"SendFaxOptions", u"DialTotal", 4);
    // What a sidecar write killed half-way left beside the fax goes when it is opened next.
    const QString leftover = m_folder.file(QStringLiteral("FaxFiles/Inbox/.fax1.tif.ffd.9c.tmp"));
    ASSERT_TRUE(m_folder.write(QStringLiteral("FaxFiles/Inbox/.fax1.tif.ffd.9c.tmp"), "part"));
    // Sets the leftover's time back ten minutes, so that it looks abandoned and not like a write
    // still under way.
    const time_t then = ::time(nullptr) - 600;
    const utimbuf times{then, then};
    ASSERT_EQ(::utime(QFile::encodeName(leftover).constData(), &times), 0);

    m_host.m_nMode = VIEWER_MODE_VIEW;
    CLintrelDoc doc(m_host);
    ASSERT_TRUE(doc.OnOpenDocument(path));
    EXPECT_FALSE(QFile::exists(leftover));
    EXPECT_TRUE(doc.m_strInfoText.startsWith(QStringLiteral("from Anna to Bert ")))
        << doc.m_strInfoText.toStdString();
    // The text goes on after the names; its form is not checked, only that something follows.
    EXPECT_GT(doc.m_strInfoText.size(), QStringLiteral("from Anna to Bert ").size());
    EXPECT_EQ(doc.m_strReplyAddress, QStringLiteral("Anna <5551234>;"));
    EXPECT_EQ(doc.m_nTaskId, 77);
    EXPECT_EQ(doc.m_dwServerId, 0x00ABCDEFu);
    EXPECT_EQ(m_host.m_panes[1], QStringLiteral("Task:77"));
    // The id is shown as eight hex digits with leading zeros.
    EXPECT_EQ(m_host.m_panes[2], QStringLiteral("Server:00ABCDEF"));
    EXPECT_TRUE(m_host.m_panes[4].endsWith(QStringLiteral("KB")));
    EXPECT_EQ(m_host.m_strTitle, QStringLiteral("View Fax"));
    EXPECT_EQ(m_host.m_nMode, VIEWER_MODE_VIEW);
    EXPECT_EQ(m_host.m_modeTexts.last(), QStringLiteral("Old <1>;")) << "not a reply";
    // The box is named after the folder the fax lies in.
    EXPECT_EQ(doc.m_strBoxName, QStringLiteral("Inbox"));
    // The six defaults replace the sidecar's; the quality falls to the pages' resolution.
    const FAX_HEADER &d = doc.m_params.m_header;
    EXPECT_EQ(CFaxSendParams::Int(d, F::DialTotal), 4);
    EXPECT_EQ(CFaxSendParams::Int(d, F::Priority), 2);
    EXPECT_EQ(CFaxSendParams::Int(d, F::DialRetryTime), 1);
    // The sidecar asked for 2, but the pages have 98 dpi, half of the fine 196, so the quality
    // drops to 1.
    EXPECT_EQ(CFaxSendParams::Int(d, F::FaxQuality), 1);

    // The same file without its sidecar is a new fax to send.
    QFile::remove(path + QStringLiteral(".ffd"));
    m_host.m_nMode = VIEWER_MODE_VIEW;
    // The host still holds the panes of the first document; without this the check for pane 1
    // would find the old task.
    m_host.m_panes.clear();
    CLintrelDoc plain(m_host);
    ASSERT_TRUE(plain.OnOpenDocument(path));
    EXPECT_EQ(m_host.m_strTitle, QStringLiteral("New Fax"));
    EXPECT_EQ(m_host.m_nMode, VIEWER_MODE_SEND);
    EXPECT_EQ(plain.m_nTaskId, 0);
    EXPECT_FALSE(m_host.m_panes.contains(1));
}

TEST_F(LintrelDocTest, AReplyStartsWithTheSenderAsRecipient)
{
    struct Case
    {
        // The brackets come with a number and the semicolon with either part. A number without a
        // name keeps the space before its bracket, and with neither the recipient is empty.
        QString sender, cid, expected;
    } cases[] = {
        {QStringLiteral("Anna"), QStringLiteral("555"), QStringLiteral("Anna <555>;")},
        {QStringLiteral("Anna"), QString(), QStringLiteral("Anna;")},
        {QString(), QStringLiteral("555"), QStringLiteral(" <555>;")},
        {QString(), QString(), QString()},
    };
    const QString path = m_folder.file(QStringLiteral("reply.tif"));
    ASSERT_TRUE(WriteFax(path, 1));
    for (const Case &c : cases) {
        FAX_HEADER h;
        SetText(&h, F::Sender, F::ShortText, c.sender);
        SetText(&h, F::Cid, F::ShortText, c.cid);
        // The note "x;" must give way to the sender, even in the last case, where there is none
        // and the result is empty.
        ASSERT_TRUE(WriteFaxSidecar(path + QStringLiteral(".ffd"), h, QStringLiteral("x;")));
        // Set anew for each case, because opening a document can change the host's mode.
        m_host.m_nMode = VIEWER_MODE_REPLY;
        CLintrelDoc doc(m_host);
        ASSERT_TRUE(doc.OnOpenDocument(path));
        EXPECT_EQ(doc.m_params.m_strNote, c.expected) << c.sender.toStdString();
        EXPECT_EQ(m_host.m_modeTexts.last(), c.expected);
        EXPECT_EQ(m_host.m_strTitle, QStringLiteral("Reply Fax"));
    }
}

TEST_F(LintrelDocTest, AnnotationsWrittenOnAFaxSurviveSavingAndOpeningAgain)
{
    const QString path = m_folder.file(QStringLiteral("draft.tif"));
    {
        CLintrelDoc doc(m_host);
        OpenPages(doc, 2);
        auto text = std::make_unique<CTextObject>(doc.GetCurPage());
        text->m_strText = QStringLiteral("WWWWWWWW");
        text->m_nSize = 24;
        text->PlaceAt(800, 1500);
        // Taken now, because the page owns the text after the move below and `text` is null.
        const QRect where = text->GetRect();
        doc.GetCurPage()->AddObject(std::move(text));
        // Lets the host hand over recipients during the save. They come back as the note when the
        // file is opened again.
        m_host.m_bCollect = true;
        m_host.m_strRecipients = QStringLiteral("Carl <42>;");
        ASSERT_TRUE(doc.OnSaveDocument(path));
        EXPECT_EQ(doc.GetPathName(), m_folder.file(QStringLiteral("pages.tif")))
            << "saving under a path does not move the document";

        CLintrelDoc again(m_host);
        ASSERT_TRUE(again.OnOpenDocument(path));
        again.LoadPendingPages(INT_MAX);
        ASSERT_EQ(again.GetPageCount(), 2);
        // The one object left is the page's image; the text is no longer an object of its own.
        EXPECT_EQ(again.GetCurPage()->GetCount(), 1) << "flattened into the image";
        const QImage &image = again.GetCurPage()->GetImageObject()->GetImage()->GetImage();
        int black = 0;
        for (int y = where.top(); y <= where.bottom(); ++y)
            for (int x = where.left(); x <= where.right(); ++x)
                black += qGray(image.pixel(x, y)) < 128;
        // Far more than stray dots: eight wide letters at size 24 leave plenty of ink in their
        // rectangle.
        EXPECT_GT(black, 200) << "the text is part of the page";
        EXPECT_EQ(BoxRow(again.PageList().GetPage(1)), 200);
        EXPECT_EQ(again.m_params.m_strNote, QStringLiteral("Carl <42>;"));
    }
    EXPECT_TRUE(QFile::exists(path)) << "a file outside the working folder stays";
}

TEST_F(LintrelDocTest, SaveAsWritesPicturesForPictureNamesAndRefusesFaxNames)
{
    CLintrelDoc doc(m_host);
    OpenPages(doc, 2);
    const QString png = m_folder.file(QStringLiteral("out.png"));
    ASSERT_TRUE(doc.SaveFaxAs(png));
    // A PNG file holds one picture, so the second page goes to a file with _2 before the
    // extension.
    for (const QString &name : {png, m_folder.file(QStringLiteral("out_2.png"))}) {
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        EXPECT_TRUE(file.read(8).startsWith("\x89PNG"));
    }
    EXPECT_FALSE(QFile::exists(png + QStringLiteral(".ffd")));
    const QString jpg = m_folder.file(QStringLiteral("out.jpg"));
    ASSERT_TRUE(doc.SaveFaxAs(jpg));
    QFile jpeg(jpg);
    ASSERT_TRUE(jpeg.open(QIODevice::ReadOnly));
    // These three bytes begin a JPEG file, so the format followed the name and not the document's
    // TIFF.
    EXPECT_TRUE(jpeg.read(3).startsWith("\xFF\xD8\xFF"));

    const QString fax = m_folder.file(QStringLiteral("out.fax"));
    EXPECT_FALSE(doc.SaveFaxAs(fax));
    EXPECT_FALSE(QFile::exists(fax));
    // The one box is for the refused name; the PNG and JPEG saves before it were silent.
    ASSERT_EQ(m_boxes.Count(), 1u);
    EXPECT_TRUE(m_boxes.Calls()[0].text.contains(QStringLiteral(".fax")));

    // The page command writes the current page only.
    CFilePickerSpy picker;
    // The answer is queued before the command, which asks for the name as it runs.
    picker.QueueFiles({m_folder.file(QStringLiteral("page.bmp"))});
    doc.OnPageSaveAs();
    ASSERT_EQ(picker.FileRequests().size(), 1u);
    // The suggested name has no extension and counts pages from 1.
    EXPECT_EQ(picker.FileRequests()[0].fileName, QStringLiteral("Fax Page 1"));
    EXPECT_TRUE(picker.FileRequests()[0].overwritePrompt);
    QFile bmp(m_folder.file(QStringLiteral("page.bmp")));
    ASSERT_TRUE(bmp.open(QIODevice::ReadOnly));
    EXPECT_TRUE(bmp.read(2).startsWith("BM"));
}

TEST_F(LintrelDocTest, SaveFailureIsReported)
{
    CLintrelDoc doc(m_host);
    OpenPages(doc, 1);
    // The parent folder does not exist, so the file cannot be created.
    EXPECT_FALSE(doc.OnSaveDocument(m_folder.file(QStringLiteral("no/such/folder/x.tif"))));
    ASSERT_EQ(m_boxes.Count(), 1u);
    EXPECT_EQ(m_boxes.Calls()[0].text, QStringLiteral("Save file failed"));
    EXPECT_EQ(m_boxes.Calls()[0].caption, QStringLiteral("Orvane Message"));
    EXPECT_EQ(m_boxes.Calls()[0].flags & MB_ICONERROR, MB_ICONERROR);
}

// Adds what the PDF tests share: a shell script in place of the converter, and a list of the
// temporary TIFFs in the folder. The tests expect that list to be empty afterwards, whether the
// conversion worked or not.
class Tiff2PdfTest : public LintrelDocTest
{
protected:
    // A stand-in converter in the install folder: a shell script with the body given.
    void FakeConverter(const QByteArray &body)
    {
        const QString path = m_folder.file(QStringLiteral("tools/tiff2pdf"));
        // The document passes -o, the PDF and the TIFF in this order, so in a body "$2" is the PDF
        // to write.
        ASSERT_TRUE(m_folder.write(QStringLiteral("tools/tiff2pdf"), "#!/bin/sh\n" + body + "\n"));
        // A file just written is not executable, and the converter would then fail to start
        // instead of failing the way the test wants.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The script is found only while the install folder is still the temporary one.
        ASSERT_EQ(m_host.InstallFolder(), m_folder.path());
    }
    QStringList CvrtTemps() const
    {
        return QDir(m_folder.path()).entryList({QStringLiteral("*_CvrtTemp*")}, QDir::Files);
    }
};

TEST_F(Tiff2PdfTest, TheSystemsConverterMakesThePdfAndTheTemporaryTiffGoes)
{
    // The install folder's tools/tiff2pdf, as the build lays it out.
    m_host.m_strInstallFolder = BuildBinFolder();
    CLintrelDoc doc(m_host);
    OpenPages(doc, 2);
    const QString pdf = m_folder.file(QStringLiteral("fax out.pdf"));
    // Both paths are quoted; the space in "fax out.pdf" would otherwise split the argument.
    EXPECT_EQ(doc.Tiff2PdfCommandLine(pdf, QStringLiteral("/t/a.tif")),
              QStringLiteral("\"%1tools/tiff2pdf\" -o \"%2\" \"/t/a.tif\"")
                  .arg(BuildBinFolder(), pdf));
    ASSERT_TRUE(doc.SaveFaxAs(pdf));
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    // The character after the word matters: it keeps the /Pages node of the page tree out of the
    // count.
    EXPECT_EQ(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r")
                  + bytes.count("/Type /Page "),
              2);
    EXPECT_TRUE(CvrtTemps().isEmpty());
    EXPECT_EQ(m_boxes.Count(), 0u);
}

TEST_F(Tiff2PdfTest, AFailedConversionIsAFailureAndLeavesNoPdf)
{
    // The first two bodies leave a file behind that must be removed, and the last two exit with
    // zero, so the exit code alone does not decide success.
    struct Case
    {
        const char *name;
        QByteArray body;
    } cases[] = {
        // tiff2pdf writes some of the PDF and then exits non-zero.
        {"exit code", "echo '%PDF-1.1 broken' > \"$2\"; exit 1"},
        {"empty pdf", ": > \"$2\"; exit 0"},
        {"no pdf", "exit 0"},
    };
    for (const Case &c : cases) {
        // A new spy for each case, so that the count below starts from zero.
        CMessageBoxSpy boxes;
        CLintrelDoc doc(m_host);
        OpenPages(doc, 1);
        FakeConverter(c.body);
        const QString pdf = m_folder.file(QStringLiteral("out.pdf"));
        EXPECT_FALSE(doc.SaveFaxAs(pdf)) << c.name;
        EXPECT_FALSE(QFile::exists(pdf)) << c.name;
        EXPECT_TRUE(CvrtTemps().isEmpty()) << c.name;
        ASSERT_EQ(boxes.Count(), 1u) << c.name;
        EXPECT_EQ(boxes.Calls()[0].text, QStringLiteral("CvrtTiff2Pdf Error"));
    }
}

TEST_F(Tiff2PdfTest, AConverterThatOutlivesItsLimitIsKilled)
{
    CLintrelDoc doc(m_host);
    OpenPages(doc, 1);
    // The converter writes its PID and then hangs.
    FakeConverter("echo $$ > \"$(dirname \"$2\")/pid\"; exec sleep 60");
    // Far shorter than the script's 60 seconds, so the limit ends the conversion and the test
    // stays quick.
    doc.m_dwConvertTimeoutMs = 300;
    const QString pdf = m_folder.file(QStringLiteral("slow.pdf"));
    EXPECT_FALSE(doc.SaveFaxAs(pdf));
    EXPECT_TRUE(CvrtTemps().isEmpty());
    // The script puts this file beside the PDF, which is the test's folder.
    const QByteArray pid = m_folder.read(QStringLiteral("pid")).trimmed();
    ASSERT_FALSE(pid.isEmpty());
    // `exec` makes sleep take over the shell's PID, so the number read is that of the hanging
    // process. A killed child that was not waited for would still have its /proc entry, so this
    // checks that too.
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/proc/") + QString::fromLatin1(pid)))
        << "the converter is gone";
}

TEST_F(Tiff2PdfTest, AConverterThatCannotStartIsNamed)
{
    CLintrelDoc doc(m_host);
    OpenPages(doc, 1);
    // The install folder has no tools/tiff2pdf.
    EXPECT_FALSE(doc.SaveFaxAs(m_folder.file(QStringLiteral("x.pdf"))));
    // Two boxes here, against one for a converter that runs and fails: first why it could not
    // start, then the general failure.
    ASSERT_EQ(m_boxes.Count(), 2u);
    EXPECT_TRUE(m_boxes.Calls()[0].text.startsWith(QStringLiteral("Can't run \"")));
    EXPECT_TRUE(m_boxes.Calls()[0].text.contains(QStringLiteral(", err:")));
    EXPECT_EQ(m_boxes.Calls()[1].text, QStringLiteral("CvrtTiff2Pdf Error"));
    EXPECT_TRUE(CvrtTemps().isEmpty());
}

TEST_F(LintrelDocTest, InsertSignatureFollowsTheClientsUserBlock)
{
    CxImage stamp;
    QImage colour(60, 40, QImage::Format_RGB32);
    colour.fill(qRgb(200, 30, 30));
    ASSERT_TRUE(stamp.CreateFromHANDLE(colour));

    // Logged in: the pick dialog for the account; the stamp tool waits with the picture.
    {
        CLintrelDoc doc(m_host);
        m_host.m_userBlock = IDocHost::UserBlockNamed;
        m_host.m_strUser = QStringLiteral("anna");
        m_host.m_pick = &stamp;
        // A tool other than the two expected below, so that both changes can be seen.
        doc.m_nToolMode = CLintrelDoc::TOOL_SPLIT;
        doc.OnAddSign();
        EXPECT_EQ(m_host.m_picks, QStringList{QStringLiteral("anna")});
        ASSERT_TRUE(doc.m_pStampImage);
        EXPECT_EQ(doc.m_pStampImage->GetBpp(), 1) << "dithered to black and white";
        EXPECT_EQ(doc.m_nToolMode, CLintrelDoc::TOOL_STAMP);
        // Cancelled: the select tool.
        m_host.m_pick = nullptr;
        // Cancelling leads to the select tool and not back to the tool used before.
        doc.OnAddSign();
        EXPECT_EQ(doc.m_nToolMode, CLintrelDoc::TOOL_SELECT);
    }
    // The client runs but nobody is logged in: asked, and the client started plainly.
    {
        CLintrelDoc doc(m_host);
        m_host.m_userBlock = IDocHost::UserBlockEmptyName;
        m_boxes.QueueAnswer(IDYES);
        doc.OnAddSign();
        ASSERT_EQ(m_host.m_clientStarts.size(), 1u);
        EXPECT_EQ(m_host.m_clientStarts[0].parameters, QString());
        EXPECT_TRUE(m_host.m_strPending.isEmpty());
        const auto call = m_boxes.Calls().back();
        EXPECT_EQ(call.text, QStringLiteral("To use this function, you need to login. Login now?"));
        // The second button, No, is the default, so a stray Enter does not start the client.
        EXPECT_EQ(call.flags, MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2);
    }
    // No client: started minimised with the frame's handle; the action waits for its login.
    {
        CLintrelDoc doc(m_host);
        m_host.m_userBlock = IDocHost::UserBlockAbsent;
        m_boxes.QueueAnswer(IDNO);
        doc.OnAddSign();
        // The one start still counted is that of the block before, as the host keeps its records.
        EXPECT_EQ(m_host.m_clientStarts.size(), 1u) << "No starts nothing";
        m_boxes.QueueAnswer(IDYES);
        doc.OnAddSign();
        ASSERT_EQ(m_host.m_clientStarts.size(), 2u);
        // The frame's handle as decimal text; the block before, with a client already running,
        // passed nothing.
        EXPECT_EQ(m_host.m_clientStarts[1].parameters, QStringLiteral("4242"));
        EXPECT_EQ(m_host.m_clientStarts[1].showCommand, SW_SHOWMINIMIZED);
        EXPECT_EQ(m_host.m_strPending, QStringLiteral("OnAddSign"));
        EXPECT_EQ(m_boxes.Calls().back().flags, MB_YESNO | MB_ICONQUESTION);
    }
}

TEST_F(LintrelDocTest, TheTransmissionReportLaysOutItsTable)
{
    CLintrelDoc doc(m_host);
    OpenPages(doc, 1);
    CFaxPage page(nullptr);
    FAX_HEADER h;
    CFaxSendParams::SetInt(&h, F::ServerId, 0x1F);
    CFaxSendParams::SetInt(&h, F::TaskId, 12);
    CFaxSendParams::SetInt(&h, F::SpendTime, 95);
    CFaxSendParams::SetInt(&h, F::PageSended, 1);
    CFaxSendParams::SetInt(&h, F::PageTotal, 3);
    CFaxSendParams::SetInt(&h, F::Status, 4);
    SetText(&h, F::Issue, F::IssueText, QStringLiteral("Line busy"));
    SetText(&h, F::Receiver, F::ShortText, QStringLiteral("Bert"));
    SetText(&h, F::Phone, F::ShortText, QStringLiteral("0301"));
    doc.PlaceReportTexts(&page, h, true);

    // Nine labels, the title, then the values (no SENT TIME: the record has no date).
    ASSERT_EQ(page.GetCount(), 9 + 1 + 8);
    int widest = 0;
    for (int i = 0; i < 9; ++i) {
        auto *label = static_cast<CTextObject *>(page.GetAt(i));
        EXPECT_EQ(label->GetRect().left(), 150);
        // The rows are 45 apart and centred from 200 on, so label 2 sits at 290. One pixel is
        // allowed for rounding.
        EXPECT_LE(std::abs(label->GetRect().center().y() - (200 + 45 * i)), 1) << i;
        EXPECT_EQ(label->m_nSize, 12);
        widest = std::max(widest, label->GetRect().width());
    }
    EXPECT_EQ(static_cast<CTextObject *>(page.GetAt(0))->m_strText, QStringLiteral("REPORT TIME :"));
    auto *title = static_cast<CTextObject *>(page.GetAt(9));
    EXPECT_EQ(title->m_strText, QStringLiteral("FAX TRANSMISSION REPORT"));
    EXPECT_EQ(title->m_nSize, 16);
    EXPECT_EQ(title->m_font.weight(), QFont::Bold);
    // 864 is the middle of the page's 1728 columns.
    EXPECT_LE(std::abs(title->GetRect().left() + title->GetRect().width() / 2 - 864), 1);
    QStringList values;
    for (int i = 10; i < page.GetCount(); ++i) {
        auto *value = static_cast<CTextObject *>(page.GetAt(i));
        // The values share one column set by the widest label: its left edge of 150, its width,
        // and a gap of 50.
        EXPECT_EQ(value->GetRect().left(), widest + 200);
        values << value->m_strText;
    }
    // The first value belongs to REPORT TIME, which depends on when the test runs, so it is left
    // out.
    EXPECT_EQ(values.mid(1),
              (QStringList{QStringLiteral("Orvane [0000001F]"),
                           QStringLiteral("12"),
                           QStringLiteral("Bert"),
                           QStringLiteral("0301"),
                           QStringLiteral("95 sec"),
                           QStringLiteral("1 of 3"),
                           QStringLiteral("Line busy")}));

    CFaxPage success(nullptr);
    // The record still says "Line busy", but with status 2 the last row reads SUCCESS in its
    // place.
    CFaxSendParams::SetInt(&h, F::Status, 2);
    doc.PlaceReportTexts(&success, h, true);
    EXPECT_EQ(static_cast<CTextObject *>(success.GetAt(success.GetCount() - 1))->m_strText,
              QStringLiteral("SUCCESS"));
}

TEST_F(LintrelDocTest, ATransmissionReportOpensAsOneFlattenedPageWithTheFaxBelow)
{
    const QString path = m_folder.file(QStringLiteral("sent.tif"));
    ASSERT_TRUE(WriteFax(path, 2));
    FAX_HEADER h;
    CFaxSendParams::SetInt(&h, F::Status, 2);
    ASSERT_TRUE(WriteFaxSidecar(path + QStringLiteral(".ffd"), h));
    m_host.m_nMode = VIEWER_MODE_TRANSREPORT;
    CLintrelDoc doc(m_host);
    ASSERT_TRUE(doc.OnOpenDocument(path));
    // The fax has two pages, but the report is one page of its own and none of them is added as a
    // page.
    ASSERT_EQ(doc.GetPageCount(), 1);
    CFaxPage *report = doc.GetCurPage();
    EXPECT_EQ(report->GetCount(), 1);
    EXPECT_EQ(report->GetWidth(), 1728);
    EXPECT_EQ(m_host.m_strTitle, QStringLiteral("FAX TRANSMISSION REPORT"));
    // Ink in the table and in the reduced page, nothing between them and the page's edge.
    const QImage &image = report->GetImageObject()->GetImage()->GetImage();
    // Looks at every second pixel of every second row, so a count is about a quarter of the real
    // ink.
    auto inkIn = [&](int top, int bottom) {
        int ink = 0;
        for (int y = top; y < bottom; y += 2)
            for (int x = 0; x < image.width(); x += 2)
                ink += qGray(image.pixel(x, y)) < 128;
        return ink;
    };
    // The label rows are centred from 200 to 560, so this band holds the title and the whole
    // table.
    EXPECT_GT(inkIn(80, 580), 100);
    EXPECT_GT(inkIn(864, image.height()), 0) << "the fax's first page (its frame)";
    EXPECT_EQ(inkIn(600, 860), 0);
}

TEST_F(LintrelDocTest, TheReportTemplateIsABlankFinePage)
{
    // The installation's template; a report without one is drawn on the same blank page.
    CFaxPageList list(nullptr);
    ASSERT_GT(list.LoadImgFile(BuildBinFolder() + QStringLiteral("Templates/TransReport.tif")), 0);
    ASSERT_EQ(list.GetCount(), 1);
    CFaxPage *page = list.GetHead();
    EXPECT_EQ(page->GetWidth(), 1728);
    EXPECT_EQ(page->GetHeight(), 2200);
    EXPECT_EQ(page->GetYDPI(), 196);
    // Minus one means that BoxRow met no dark pixel on its way down the page.
    EXPECT_EQ(BoxRow(page), -1);
}

TEST_F(LintrelDocTest, DamagedPicturesOpenAsAMessageNeverACrash)
{
    // The image layer's fuzz corpus: hostile and broken files of every kind.
    const QString corpus = TestDataFolder() + QStringLiteral("../../fuzz/corpus/");
    int files = 0;
    for (const char *target : {"image_load", "fax_page"}) {
        QDirIterator it(corpus + QString::fromLatin1(target), QDir::Files);
        while (it.hasNext()) {
            const QString source = it.next();
            // Under a picture's extension, so that the loader takes it as one.
            const QString path = m_folder.file(QStringLiteral("c%1.tif").arg(files++));
            ASSERT_TRUE(QFile::copy(source, path));
            CMessageBoxSpy boxes;
            CLintrelDoc doc(m_host);
            // Either outcome is accepted, but it must be complete: pages with a current one, or no
            // pages and at least one message.
            if (doc.OnOpenDocument(path)) {
                EXPECT_GT(doc.GetPageCount(), 0);
                EXPECT_NE(doc.GetCurPage(), nullptr);
            } else {
                EXPECT_EQ(doc.GetPageCount(), 0) << source.toStdString();
                EXPECT_GE(boxes.Count(), 1u) << source.toStdString() << ": refused silently";
            }
        }
    }
    // Without the corpus the loops would run over nothing and the test would pass, so a minimum
    // number of files is required.
    EXPECT_GT(files, 10);
}
