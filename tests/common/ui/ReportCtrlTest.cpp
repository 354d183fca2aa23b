/*
 * Drives the report list as a user would, with real mouse and key events, and checks the cells,
 * the states and the notices it sends. The fixture shows a list of three rows and collects notices
 * through a callback; a separate test leaves the callback out and lets them travel to a parent
 * window. Clicks are aimed with rectangles the control reports itself, so the list must be laid
 * out and exposed first. The later tests watch paint events on the viewport to check how quickly
 * changes appear, how often they paint and how much of the list they touch.
 */
#include "common/ui/ReportCtrl.h"

#include "NoticeWindow.h"
#include "tests/support/GuiTest.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QHeaderView>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPixmap>
#include <QSignalSpy>
#include <QTest>

namespace {

class ReportCtrlTest : public ::testing::Test
{
protected:
    // Qt needs the application object before the first widget is constructed, and SetUp makes one.
    static void SetUpTestSuite() { TestApplication(); }

    void SetUp() override
    {
        m_list = std::make_unique<CReportCtrl>();
        m_list->resize(400, 200);
        // The number after each name is the column's width and also the least width ResizeColumns
        // leaves it.
        m_list->SetColumnHeader(QStringLiteral("Name,120;Number,100,2;Date,120,1"));
        m_list->InsertItem(0, {"Alice", "123456789", "2024-01-02"});
        m_list->InsertItem(1, {"Bob", "987654321", "2023-12-31"});
        m_list->InsertItem(2, {"Carol", "5551234", "2024-03-01"});
        // With a callback set, notices end up in m_notices in the order they were sent.
        m_list->SetNotify([this](UINT m, WPARAM w, LPARAM l) {
            m_notices.push_back({m, w, l});
            return LRESULT(0);
        });
        m_list->show();
        // A failed ASSERT in SetUp keeps the test body from running, so no test clicks on a list
        // that never appeared.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_list.get()));
    }

    QPoint CellCenter(int row, int column) const
    {
        // The rectangle is in viewport coordinates, which is why the clicks below go to the
        // viewport and not to the list.
        return m_list->visualRect(m_list->Model()->index(row, column)).center();
    }
    void Click(int row, int column)
    {
        QTest::mouseClick(m_list->viewport(), Qt::LeftButton, {}, CellCenter(row, column));
    }
    void ClickCheck(int row)
    {
        const QRect r = m_list->CheckRect(m_list->Model()->index(row, 0));
        // The rectangle is empty while check boxes are off, and its centre would then be no place
        // to click. The ASSERT leaves only this helper; the calling test goes on, marked as
        // failed.
        ASSERT_FALSE(r.isEmpty());
        QTest::mouseClick(m_list->viewport(), Qt::LeftButton, {}, r.center());
    }
    int NoticeCount(UINT message) const
    {
        return int(std::count_if(m_notices.begin(), m_notices.end(), [&](const auto &n) {
            return std::get<0>(n) == message;
        }));
    }

    std::unique_ptr<CReportCtrl> m_list;
    std::vector<std::tuple<UINT, WPARAM, LPARAM>> m_notices;
};

TEST_F(ReportCtrlTest, HeaderClickSortsAscendingThenDescending)
{
    QSignalSpy spy(m_list->Model(), &CReportModel::sorted);
    // Ten pixels into the section keeps the click away from its left edge, where a drag would
    // resize a column.
    const int x = m_list->header()->sectionViewportPosition(1) + 10;
    QTest::mouseClick(m_list->header()->viewport(), Qt::LeftButton, {}, QPoint(x, 5));
    // Compared as numbers, 5551234 is the smallest, so Carol leads. As text, Alice's 123456789
    // would come first.
    EXPECT_EQ(m_list->GetItemText(0, 0), QStringLiteral("Carol"));
    EXPECT_EQ(m_list->GetItemText(2, 0), QStringLiteral("Bob"));
    QTest::mouseClick(m_list->header()->viewport(), Qt::LeftButton, {}, QPoint(x, 5));
    EXPECT_EQ(m_list->GetItemText(0, 0), QStringLiteral("Bob"));
    // Each click gives one signal from the model and one notice, not one for each row moved.
    EXPECT_EQ(spy.size(), 2);
    EXPECT_EQ(NoticeCount(WM_REPORT_SORTED), 2);

    // A list whose header cannot be clicked is not sortable.
    m_list->header()->setSectionsClickable(false);
    // The call is refused as well, not just the click, so the count stays at 2.
    m_list->SortItems(0, TRUE);
    EXPECT_EQ(NoticeCount(WM_REPORT_SORTED), 2);
}

TEST_F(ReportCtrlTest, CheckBoxClicksFollowTheStyle)
{
    // No check boxes until the owner turns them on, whatever the style.
    EXPECT_EQ(m_list->GetCheckStyle(), 1);
    EXPECT_TRUE(m_list->CheckRect(m_list->Model()->index(0, 0)).isEmpty());
    m_list->SetCheckBoxes(TRUE);

    // Free check boxes: any number, each change told to the parent with the mouse message.
    m_list->SetCheckStyle(1);
    ClickCheck(0);
    ClickCheck(1);
    EXPECT_EQ(m_list->GetItemCountByState(RC_ITEM_CHECKED), 2);
    ASSERT_EQ(NoticeCount(WM_REPORT_CHECKCHANGED), 2);
    EXPECT_EQ(m_notices.back(),
              std::make_tuple(WM_REPORT_CHECKCHANGED, WPARAM(1), LPARAM(WM_LBUTTONDOWN)));
    // A click on the box also selects the row and gives it the focus, as a click elsewhere in the
    // row would.
    EXPECT_EQ(m_list->GetItemStates(1) & (RC_ITEM_SELECTED | RC_ITEM_FOCUSED),
              RC_ITEM_SELECTED | RC_ITEM_FOCUSED);

    // Single check: the click leaves exactly this row checked.
    m_list->SetCheckStyle(2);
    ClickCheck(2);
    EXPECT_EQ(m_list->GetItemCountByState(RC_ITEM_CHECKED), 1);
    EXPECT_EQ(m_list->GetNextItemByState(RC_ITEM_CHECKED), 2);
    // Rows 0 and 1 lost their checks too, yet only one notice is added, for the clicked row.
    EXPECT_EQ(NoticeCount(WM_REPORT_CHECKCHANGED), 3);

    // Read-only: the box stays and nothing is sent.
    m_list->SetCheckStyle(3);
    // One click on a checked row and one on an unchecked row: neither may change.
    ClickCheck(2);
    ClickCheck(0);
    EXPECT_EQ(m_list->GetNextItemByState(RC_ITEM_CHECKED), 2);
    EXPECT_EQ(m_list->GetItemCountByState(RC_ITEM_CHECKED), 1);
    EXPECT_EQ(NoticeCount(WM_REPORT_CHECKCHANGED), 3);

    // Space never toggles a check box.
    m_list->SetCheckStyle(1);
    m_list->setFocus();
    // Row 0 is made the current, unchecked row, so a toggle by the key would show up there.
    m_list->SetItemStates(0, RC_ITEM_FOCUSED | RC_ITEM_SELECTED);
    QTest::keyClick(m_list.get(), Qt::Key_Space);
    EXPECT_EQ(m_list->GetItemStates(0) & RC_ITEM_CHECKED, 0);
}

TEST_F(ReportCtrlTest, SecondClickOnSelectedRowEditsTheCell)
{
    m_list->SetEditable(TRUE);
    // The first click only selects the row. The second may fall on another column, and that column
    // is the one edited.
    Click(1, 0);
    EXPECT_FALSE(m_list->Model()->IsEditing());
    Click(1, 2);
    ASSERT_TRUE(m_list->Model()->IsEditing());
    EXPECT_EQ(m_list->Model()->GetEditColumn(), 2);
    // The pointer is taken once and used for the edits below, so the control has to keep one
    // editor and reuse it.
    QLineEdit *editor = m_list->Editor();
    EXPECT_TRUE(editor->isVisible());
    // The whole text is selected at the start, so typed keys replace it instead of adding to it.
    EXPECT_EQ(editor->selectedText(), QStringLiteral("2023-12-31"));

    // Enter with the same text: nothing is told.
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_FALSE(m_list->Model()->IsEditing());
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(NoticeCount(WM_REPORT_EDITED), 0);

    // Escape discards.
    m_list->StartEdit(1, 0);
    QTest::keyClicks(editor, QStringLiteral("Robert"));
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_EQ(m_list->GetItemText(1, 0), QStringLiteral("Bob"));
    EXPECT_EQ(NoticeCount(WM_REPORT_EDITED), 0);

    // Tab commits and moves on; after the last column comes column 0.
    m_list->StartEdit(1, 2);
    QTest::keyClicks(editor, QStringLiteral("2025-05-05"));
    QTest::keyClick(editor, Qt::Key_Tab);
    EXPECT_EQ(m_list->GetItemText(1, 2), QStringLiteral("2025-05-05"));
    // The notice carries the row first, then the column.
    EXPECT_EQ(m_notices.back(), std::make_tuple(WM_REPORT_EDITED, WPARAM(1), LPARAM(2)));
    // Tab stays in the row: from column 2, the last, it wraps to column 0 of row 1.
    EXPECT_EQ(m_list->Model()->GetEditRow(), 1);
    EXPECT_EQ(m_list->Model()->GetEditColumn(), 0);

    // Up and Down move the edit between rows; Up in the first row is not the editor's.
    QTest::keyClick(editor, Qt::Key_Up);
    EXPECT_EQ(m_list->Model()->GetEditRow(), 0);
    QTest::keyClick(editor, Qt::Key_Up);
    EXPECT_EQ(m_list->Model()->GetEditRow(), 0);
    QTest::keyClick(editor, Qt::Key_Down);
    // The first Down leaves row 0 and the second reaches row 2; the next one finds no row below
    // and the edit stays.
    QTest::keyClick(editor, Qt::Key_Down);
    EXPECT_EQ(m_list->Model()->GetEditRow(), 2);
    QTest::keyClick(editor, Qt::Key_Down);
    EXPECT_EQ(m_list->Model()->GetEditRow(), 2);
}

// Without a notify callback the notices go to the parent window through the message layer.
TEST(ReportCtrlParent, NoticesReachTheParentWindow)
{
    // This test has no fixture, so it makes sure of the application itself.
    TestApplication();
    NoticeWindow parent;
    // Qt's parent ownership deletes the holder and the list along with the window, so neither is
    // freed here.
    auto *holder = new QWidget(&parent); // the nearest ancestor with a handle receives them
    auto *list = new CReportCtrl(holder);
    list->SetColumnHeader(QStringLiteral("A;B"));
    list->InsertItem(0, {"2", "x"});
    list->InsertItem(1, {"1", "y"});
    // Sorting turns the rows round: "1" is now row 0 and "2" row 1, so the edit below changes the
    // "x" that was inserted first.
    list->SortItems(0, TRUE);
    list->SetEditable(TRUE);
    list->StartEdit(1, 1);
    list->Editor()->setText(QStringLiteral("z"));
    list->EndEdit(TRUE);
    list->Model()->UserSetCheck(0, TRUE, WM_LBUTTONDOWN);
    EXPECT_NE(list->GetParentHandle(), 0);
    const std::vector<std::tuple<UINT, WPARAM, LPARAM>> expected{
        {WM_REPORT_SORTED, 0, 1},
        {WM_REPORT_EDITED, 1, 1},
        {WM_REPORT_CHECKCHANGED, 0, WM_LBUTTONDOWN},
    };
    // No event loop runs between the calls and this check, so the notices must arrive during the
    // calls themselves. The sort notice holds column 0 and 1 for ascending.
    EXPECT_EQ(parent.received, expected);
}

TEST_F(ReportCtrlTest, ResizeColumnsKeepsMinimums)
{
    // The columns add up to 340. Half of that would make them 60, 50 and 60, so the minimums hold
    // and the total stays wider than asked.
    m_list->ResizeColumns(170);
    EXPECT_EQ(m_list->header()->sectionSize(0), 120);
    EXPECT_EQ(m_list->header()->sectionSize(1), 100);
    // Twice 340, so each width doubles.
    m_list->ResizeColumns(680);
    EXPECT_EQ(m_list->header()->sectionSize(0), 240);
    EXPECT_EQ(m_list->header()->sectionSize(1), 200);
}

TEST_F(ReportCtrlTest, HeaderImageOnEitherSideOfTheTitle)
{
    QPixmap red(16, 16);
    red.fill(Qt::red);
    m_list->SetImageList({QIcon(red)});
    // A wide section keeps the two possible places of the image far apart.
    m_list->header()->resizeSection(0, 200);
    m_list->SetHeaderImage(0, 0);
    const QImage right = m_list->header()->grab().toImage();
    m_list->SetHeaderImage(0, 0, TRUE);
    const QImage left = m_list->header()->grab().toImage();
    // Where in the first section the red image is drawn.
    auto redColumn = [](const QImage &image) {
        // Scans the middle line of the header and gives the first red column, or -1 if there is
        // none.
        for (int x = 0; x < 200; ++x) {
            if (image.pixelColor(x, image.height() / 2) == QColor(Qt::red))
                return x;
        }
        return -1;
    };
    // Checked first because -1 would pass the "less than 40" test below without an image.
    ASSERT_GE(redColumn(left), 0);
    ASSERT_GE(redColumn(right), 0);
    EXPECT_LT(redColumn(left), 40);
    EXPECT_GT(redColumn(right), 150);
}

// Counts the paints of a widget.
class PaintCounter : public QObject
{
public:
    // Has to be given the viewport for a list, because a scroll area draws its contents there and
    // not on itself.
    explicit PaintCounter(QWidget *widget) { widget->installEventFilter(this); }
    int Count() const { return m_count; }
    const QList<QRegion> &Regions() const { return m_regions; }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            ++m_count;
            // The cast holds because the event type was checked just above.
            m_regions.append(static_cast<QPaintEvent *>(event)->region());
        }
        // False passes the event on, so the widget still paints and counting does not alter what
        // is measured.
        return false;
    }

private:
    int m_count = 0;
    QList<QRegion> m_regions;
};

TEST_F(ReportCtrlTest, RowChangesInEveryTurnPaintOnceAFrame)
{
    PaintCounter paints(m_list->viewport());
    // Lets the paints from showing the list finish and the last frame run out, so that the next
    // change meets a quiet list.
    QTest::qWait(500);
    const int before = paints.Count();
    QElapsedTimer clock;
    clock.start();
    constexpr int Turns = 60;
    for (int i = 0; i < Turns; ++i) {
        // Changes rows 0, 1 and 2 in turn; every tenth turn also inserts a row, so both kinds of
        // change are paced.
        m_list->SetItemText(i % 3, 0, QString::number(i));
        if (i % 10 == 0)
            m_list->InsertItem(0, {QString::number(i)});
        QCoreApplication::processEvents();
    }
    const qint64 elapsed = clock.elapsed();
    // One paint at once, then at most one a frame (a frame stretched by a slow paint is longer).
    EXPECT_LE(paints.Count() - before, 2 + elapsed / CRepaintPacer::FrameMs) << elapsed << " ms";
    // The held changes are shown when the frame is over.
    const int held = paints.Count();
    // Waits on a condition with a limit of 2000 ms, not for a fixed time, so a slow machine does
    // not fail the test.
    EXPECT_TRUE(ProcessEventsUntil([&] { return paints.Count() > held; }, 2000));
    // Updates must be on again once the frame is over, or the viewport would stop showing changes.
    EXPECT_TRUE(m_list->viewport()->updatesEnabled());
}

TEST_F(ReportCtrlTest, AChangeAfterAQuietSpellPaintsAtOnce)
{
    PaintCounter paints(m_list->viewport());
    QTest::qWait(500);
    const int before = paints.Count();
    m_list->SetItemText(1, 1, QStringLiteral("555"));
    // No timer in between: the paint comes in the same pass over the posted events.
    QCoreApplication::processEvents();
    // Exactly one more: none would mean the change was held, two that it was painted twice.
    EXPECT_EQ(paints.Count(), before + 1);
}

TEST_F(ReportCtrlTest, HeldTextChangesRepaintOnlyTheirCells)
{
    PaintCounter paints(m_list->viewport());
    QTest::qWait(500);
    // Regions recorded up to here belong to the set-up and are skipped by index below.
    const qsizetype before = paints.Regions().size();
    // The first shows at once, the second is held to the end of the frame.
    m_list->SetItemText(0, 0, QStringLiteral("Ann"));
    m_list->SetItemText(2, 2, QStringLiteral("2024-03-02"));
    const QRect changed = m_list->visualRect(m_list->Model()->index(2, 2));
    // This cell lies between the two changed ones in both directions, so joining them into one
    // enclosing rectangle would paint it and fail the test.
    const QRect unchanged = m_list->visualRect(m_list->Model()->index(1, 1));
    auto paintedSince = [&](const QRect &cell) {
        for (qsizetype i = before; i < paints.Regions().size(); ++i) {
            if (paints.Regions()[i].intersects(cell))
                return true;
        }
        return false;
    };
    // The wait must succeed first: without any paint, the check that the middle cell was left
    // alone would prove nothing.
    ASSERT_TRUE(ProcessEventsUntil([&] { return paintedSince(changed); }, 2000));
    EXPECT_FALSE(paintedSince(unchanged));
    EXPECT_TRUE(m_list->viewport()->updatesEnabled());
}

TEST_F(ReportCtrlTest, Screenshot)
{
    m_list->SetCheckBoxes(TRUE);
    m_list->SetCheckStyle(1);
    m_list->SetGridLines(TRUE);
    m_list->SetItemStates(1, RC_ITEM_CHECKED | RC_ITEM_SELECTED);
    m_list->SetItemBkColor(2, -1, 0xC0FFC0);
    m_list->SetItemTextColor(0, 1, 0x0000C0);
    // Only the saving is checked. The picture is compared with nothing and is there to be looked
    // at.
    EXPECT_TRUE(SaveScreenshot(m_list.get(), QStringLiteral("ReportCtrl")));
}

} // namespace
