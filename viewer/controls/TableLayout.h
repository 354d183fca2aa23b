#pragma once

#include <QSize>

#include <vector>

// The arithmetic of a markup table: cells placed on a grid, column widths and row heights
// settled span by span, the table's size, and the sharing of free width. The renderer keeps
// one per table, made while measuring and read back while drawing.
class CTableLayout
{
public:
    struct Cell
    {
        int row = 0;
        int col = 0;
        int rowSpan = 1;
        int colSpan = 1;
        int width = 0; // content and insets, or the width attribute when larger
        int height = 0;
        bool fixedWidth = false; // a width attribute was given
        int contentHeight = 0;
        int source = 0; // the cell's place among all the table's cells in text order
    };
    // A size that covers span sizes from start.
    struct Span
    {
        int start = 0;
        int span = 1;
        int size = 0;
    };

    // Widest column count a cell may span; a larger colspan is cut to it.
    static constexpr int MaxColumns = 256;

    // Places each row's cells (their spans in rows[r]) left to right past the columns that
    // rowspans from above occupy. Spans are clamped to at least 1, rowspans to the rows left and
    // colspans to MaxColumns. Returns the cells in order; columns gets the grid's width.
    static std::vector<Cell> PlaceCells(const std::vector<std::vector<std::pair<int, int>>> &rows,
                                        int *columns);

    // Sizes of count tracks: spans of 1 raise their track; a wider span whose tracks sum to
    // less adds the deficit, deficit / k to each and the remainder to the last track
    // (remainderToFirst: to the first).
    static std::vector<int> SettleSizes(int count,
                                        const std::vector<Span> &spans,
                                        bool remainderToFirst);

    // (s - 1) + n + sum(size + s), s the spacing; never below 0.
    static int Extent(const std::vector<int> &sizes, int spacing);
    // The room a border takes on each side: three lines' worth for a double border.
    static int BorderInset(int style, int width);

    // Shares free pixels over the tracks that are not fixed, in order: each gets
    // free / (tracks left), the rest going on to the later ones.
    static void ShareFreeWidth(std::vector<int> &sizes, const std::vector<bool> &fixed, int free);

    // Offset of track i from the inner edge, and the extent of a span of tracks.
    static int TrackOffset(const std::vector<int> &sizes, int spacing, int index);
    static int SpanExtent(const std::vector<int> &sizes, int spacing, int start, int span);

    std::vector<Cell> m_cells;
    std::vector<int> m_columns;
    std::vector<int> m_rows;
    std::vector<bool> m_fixed;
    int m_spacing = 2;
    int m_inset = 0; // border room on each side
    QSize m_size;
};
