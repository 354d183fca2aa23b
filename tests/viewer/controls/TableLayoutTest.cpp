#include "viewer/controls/TableLayout.h"

#include "viewer/controls/DrawEffects.h"

#include <gtest/gtest.h>

using Sizes = std::vector<int>;

TEST(TableLayout, SpanDeficits)
{
    // Columns 30 and 40 under a cell of 100 (deficit 30) or 101 (deficit 31, the odd pixel
    // to the last column); rows take the odd pixel in their first row.
    EXPECT_EQ(CTableLayout::SettleSizes(2, {{0, 1, 30}, {1, 1, 40}, {0, 2, 100}}, false),
              Sizes({45, 55}));
    EXPECT_EQ(CTableLayout::SettleSizes(2, {{0, 1, 30}, {1, 1, 40}, {0, 2, 101}}, false),
              Sizes({45, 56}));
    EXPECT_EQ(CTableLayout::SettleSizes(2, {{0, 1, 30}, {1, 1, 40}, {0, 2, 101}}, true),
              Sizes({46, 55}));
    // Wide spans come after narrow ones whatever their order; a sum that is enough adds nothing.
    EXPECT_EQ(CTableLayout::SettleSizes(3, {{0, 3, 30}, {0, 1, 50}, {1, 2, 10}}, false),
              Sizes({50, 5, 5}));
    // A span past the tracks is ignored.
    EXPECT_EQ(CTableLayout::SettleSizes(1, {{0, 2, 30}, {-1, 1, 9}}, false), Sizes({0}));
}

TEST(TableLayout, ExtentBorderAndFreeWidth)
{
    EXPECT_EQ(CTableLayout::Extent({50, 30}, 2), 87);
    EXPECT_EQ(CTableLayout::Extent({50, 30}, 2)
                  + 2 * CTableLayout::BorderInset(CDrawEffects::LineSolid, 1),
              89);
    EXPECT_EQ(2 * CTableLayout::BorderInset(CDrawEffects::LineDouble, 2), 12);
    EXPECT_EQ(CTableLayout::BorderInset(CDrawEffects::LineNone, 3), 0);
    EXPECT_EQ(CTableLayout::Extent({}, 2), 1);
    EXPECT_EQ(CTableLayout::Extent({}, 0), 0); // not -1

    Sizes widths{50, 30};
    CTableLayout::ShareFreeWidth(widths, {false, false}, 200 - 87);
    EXPECT_EQ(widths, Sizes({106, 87})); // 56, then 57
    Sizes fixed{50, 30, 10};
    CTableLayout::ShareFreeWidth(fixed, {false, true, false}, 11);
    EXPECT_EQ(fixed, Sizes({55, 30, 16}));
    Sizes allFixed{5};
    CTableLayout::ShareFreeWidth(allFixed, {true}, 11);
    EXPECT_EQ(allFixed, Sizes({5}));

    // Cells sit s in from the edges and s + 1 apart, filling the extent exactly.
    const Sizes cols{10, 20};
    EXPECT_EQ(CTableLayout::TrackOffset(cols, 2, 0), 2);
    EXPECT_EQ(CTableLayout::TrackOffset(cols, 2, 1), 15);
    EXPECT_EQ(CTableLayout::TrackOffset(cols, 2, 1) + cols[1] + 2, CTableLayout::Extent(cols, 2));
    EXPECT_EQ(CTableLayout::SpanExtent(cols, 2, 0, 2), 33);
}

TEST(TableLayout, PlacesCellsAroundRowSpans)
{
    int columns = 0;
    // Row 0: a (rowspan 2), b; row 1: c goes right of a; row 2: d, e (colspan 0 -> 1).
    const auto cells = CTableLayout::PlaceCells({{{2, 1}, {1, 1}}, {{1, 1}}, {{1, 1}, {1, 0}}},
                                                &columns);
    ASSERT_EQ(cells.size(), 5u);
    EXPECT_EQ(columns, 2);
    EXPECT_EQ(std::make_pair(cells[2].row, cells[2].col), std::make_pair(1, 1));
    EXPECT_EQ(cells[4].colSpan, 1);
    EXPECT_EQ(cells[4].col, 1);

    // Spans are clamped to the rows left and to the widest grid.
    const auto clamped = CTableLayout::PlaceCells({{{-5, 1}, {99, 1}}, {{1, 1 << 30}}}, &columns);
    ASSERT_EQ(clamped.size(), 3u);
    EXPECT_EQ(clamped[0].rowSpan, 1);
    EXPECT_EQ(clamped[1].rowSpan, 2);
    EXPECT_EQ(clamped[2].colSpan, CTableLayout::MaxColumns);
    EXPECT_EQ(clamped[2].source, 2);
    EXPECT_EQ(columns, CTableLayout::MaxColumns);
}
