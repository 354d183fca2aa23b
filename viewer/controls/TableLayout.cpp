/*
 * Works out a table's grid, track sizes and offsets as plain integer arithmetic, keeping nothing
 * between calls. PlaceCells gives cells their row, column and spans, SettleSizes turns spans into
 * column or row sizes, and the remaining functions widen those sizes or read lengths from them.
 * Extent, TrackOffset and SpanExtent must count gaps alike, or cells would miss the table's edge.
 */
#include "viewer/controls/TableLayout.h"

#include "viewer/controls/DrawEffects.h"

#include <algorithm>

std::vector<CTableLayout::Cell> CTableLayout::PlaceCells(
    const std::vector<std::vector<std::pair<int, int>>> &rows, int *columns)
{
    std::vector<Cell> cells;
    const int rowCount = int(rows.size());
    // taken[r][c]: a cell of an earlier row reaches down into (r, c).
    std::vector<std::vector<bool>> taken(static_cast<size_t>(rowCount));
    int width = 0;
    int source = 0;
    for (int r = 0; r < rowCount; ++r) {
        int c = 0;
        for (const auto &[rowSpanIn, colSpanIn] : rows[size_t(r)]) {
            auto &line = taken[size_t(r)];
            // A cell at (0, 0) with a rowspan of 2 has marked (1, 0), so the first cell of row 1
            // moves to column 1.
            while (c < int(line.size()) && line[size_t(c)])
                ++c;
            Cell cell;
            // Counted before a cell can be dropped for lack of room, so the numbers still match
            // the text order.
            cell.source = source++;
            cell.row = r;
            cell.col = c;
            cell.rowSpan = std::clamp(rowSpanIn, 1, rowCount - r);
            cell.colSpan = std::clamp(colSpanIn, 1, MaxColumns);
            if (c + cell.colSpan > MaxColumns) {
                if (c >= MaxColumns)
                    continue; // no room left on this row
                cell.colSpan = MaxColumns - c;
            }
            for (int rr = r; rr < r + cell.rowSpan; ++rr) {
                auto &occupied = taken[size_t(rr)];
                if (int(occupied.size()) < c + cell.colSpan)
                    occupied.resize(size_t(c + cell.colSpan), false);
                for (int cc = c; cc < c + cell.colSpan; ++cc)
                    occupied[size_t(cc)] = true;
            }
            c += cell.colSpan;
            width = std::max(width, c);
            cells.push_back(cell);
        }
    }
    for (const auto &line : taken)
        width = std::max(width, int(line.size()));
    *columns = width;
    return cells;
}

std::vector<int> CTableLayout::SettleSizes(int count,
                                           const std::vector<Span> &spans,
                                           bool remainderToFirst)
{
    std::vector<int> sizes(size_t(std::max(0, count)), 0);
    int widest = 1;
    for (const Span &s : spans)
        widest = std::max(widest, s.span);
    // Narrow spans go first, so wider ones add only what is still missing. With tracks of 10 and
    // 10, a span of 2 needing 25 lacks 5: each gets 2 and the last one more, giving 12 and 13.
    for (int k = 1; k <= widest; ++k) {
        for (const Span &s : spans) {
            // Spans that reach outside the tracks are ignored.
            if (s.span != k || s.start < 0 || s.start + k > count)
                continue;
            long long sum = 0;
            for (int i = s.start; i < s.start + k; ++i)
                sum += sizes[size_t(i)];
            if (sum >= s.size)
                continue;
            const int deficit = int(s.size - sum);
            for (int i = s.start; i < s.start + k; ++i)
                sizes[size_t(i)] += deficit / k;
            sizes[size_t(remainderToFirst ? s.start : s.start + k - 1)] += deficit % k;
        }
    }
    return sizes;
}

int CTableLayout::Extent(const std::vector<int> &sizes, int spacing)
{
    // Sizes 10 and 20 with spacing 2 give 1 + 2 + 12 + 22 = 37.
    long long total = spacing - 1 + (long long) sizes.size();
    for (int s : sizes)
        total += s + spacing;
    // No tracks and no spacing would give -1: a table of nothing takes no room.
    return int(std::clamp<long long>(total, 0, 1 << 24));
}

int CTableLayout::BorderInset(int style, int width)
{
    if (width <= 0 || style == CDrawEffects::LineNone)
        return 0;
    return style == CDrawEffects::LineDouble ? 3 * width : width;
}

void CTableLayout::ShareFreeWidth(std::vector<int> &sizes, const std::vector<bool> &fixed, int free)
{
    if (free <= 0)
        return;
    int left = 0;
    // Tracks beyond the end of fixed count as not fixed.
    for (size_t i = 0; i < sizes.size(); ++i)
        if (i >= fixed.size() || !fixed[i])
            ++left;
    for (size_t i = 0; i < sizes.size() && left > 0; ++i) {
        if (i < fixed.size() && fixed[i])
            continue;
        // Dividing anew by the tracks left uses up every pixel: 10 over three tracks gives 3, 3
        // and 4.
        const int share = free / left;
        sizes[i] += share;
        free -= share;
        --left;
    }
}

int CTableLayout::TrackOffset(const std::vector<int> &sizes, int spacing, int index)
{
    // s before the first track, s + 1 between tracks, s after the last: the size of Extent.
    int offset = spacing;
    for (int i = 0; i < index && i < int(sizes.size()); ++i)
        offset += sizes[size_t(i)] + spacing + 1;
    return offset;
}

int CTableLayout::SpanExtent(const std::vector<int> &sizes, int spacing, int start, int span)
{
    // Gaps inside the span count, those at its ends do not: 10 and 20 with spacing 2 give 33.
    int extent = 0;
    for (int i = start; i < start + span && i < int(sizes.size()); ++i)
        extent += sizes[size_t(i)] + (i > start ? spacing + 1 : 0);
    return extent;
}
