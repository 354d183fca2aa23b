#pragma once

#include <QImage>

class CFaxPage;
class QPainter;

// The page view's copy of a page's picture reduced to the zoom: reducing a whole fax page with
// averaging takes long, and the view paints the same picture again each time an annotation
// changes (every key typed into a text). The copy is made again when the picture's contents,
// the page or the size change. Pictures shown at their size or larger are drawn directly
// (only the part on the screen is scaled) and not kept.
class CPagePicture
{
public:
    // Draws the page as CFaxPage::Draw does, its picture from the copy.
    void Draw(const CFaxPage &page,
              QPainter *painter,
              double zoom,
              int xOrigin,
              int yOrigin,
              int width,
              int height);
    // Lets go of the copy.
    void Clear();
    // Whether the last Draw made the copy anew (false: it drew the kept one).
    bool Remade() const { return m_bRemade; }

private:
    QImage m_picture;
    const void *m_pSource = nullptr;
    qint64 m_sourceKey = 0;
    bool m_bRemade = false;
};
