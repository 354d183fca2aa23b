#pragma once

#include <QIcon>
#include <QPixmap>
#include <QSize>

class QToolBar;

// A toolbar picture: the button images side by side in one row, one cell per button in the
// bar's order; separators and controls in button slots take no cell. A missing or unreadable
// picture leaves the bar showing its buttons' words; with a picture the words stay as tool tips.
class CToolBarStrip
{
public:
    // The size of a button image in the strips.
    static constexpr QSize ButtonSize{16, 15};

    explicit CToolBarStrip(const QString &path, const QSize &cell = ButtonSize);

    bool IsNull() const { return m_picture.isNull(); }
    // Whole cells in the picture; a narrower rest is no cell.
    int Count() const;
    // The image of cell index; a null icon beyond the picture, so that its button shows words.
    QIcon Icon(int index) const;
    // Gives the bar's buttons their cells, in order, and the bar icons or words to match.
    // False when there is no picture.
    bool Apply(QToolBar *bar) const;

private:
    QPixmap m_picture;
    QSize m_cell;
};
