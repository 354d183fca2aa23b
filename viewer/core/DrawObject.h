#pragma once

#include "platform/base/WinTypes.h"

#include <QRect>

class CFaxPage;
class QPainter;

// Anything on a fax page: the page image and the annotations placed on it. The rectangle is in
// page pixels (left, top, right, bottom, inclusive as the page's rows and columns are counted).
//
// Draw maps page pixels into a view: a page pixel p lands at p * zoom - origin. On a page of
// standard resolution the view shows square pixels, so the coordinate along the 1728-pixel
// side's other direction counts double (see CFaxPage::StandardScale).
class CDrawObject
{
public:
    static constexpr int TYPE_BASE = 0;
    static constexpr int TYPE_TEXT = 1;
    static constexpr int TYPE_IMAGE = 2;
    static constexpr int TYPE_DATETIME = 4;

    explicit CDrawObject(CFaxPage *page = nullptr)
        : m_pPage(page)
    {}
    virtual ~CDrawObject() = default;
    CDrawObject(const CDrawObject &) = delete;
    CDrawObject &operator=(const CDrawObject &) = delete;

    virtual int GetType() const { return TYPE_BASE; }
    virtual void MoveTo(int x, int y) { m_rect.moveTo(x, y); }
    // The object when the page point picks it, else null.
    virtual CDrawObject *HitTest(int /*x*/, int /*y*/) { return nullptr; }
    virtual void Draw(QPainter * /*painter*/,
                      double /*zoom*/,
                      int /*xOrigin*/,
                      int /*yOrigin*/,
                      int /*width*/,
                      int /*height*/) const
    {}
    virtual BOOL RotateLeft() { return FALSE; }
    virtual BOOL RotateRight() { return FALSE; }
    virtual int GetHeight() const { return 0; }
    virtual int GetWidth() const { return 0; }

    QRect GetRect() const { return m_rect; }
    void SetRect(const QRect &rect) { m_rect = rect; }
    CFaxPage *GetPage() const { return m_pPage; }
    // How much a page pixel counts along x and y when the page is shown with square pixels:
    // 2 along y for a standard page standing upright (1728 wide, 98 dpi or less vertically),
    // 2 along x for one lying on its side (1728 high, 98 dpi or less horizontally), else 1.
    static void StandardScale(int width, int height, int xdpi, int ydpi, int *sx, int *sy);
    void SetPage(CFaxPage *page) { m_pPage = page; }

protected:
    // StandardScale of the owning page (1, 1 without one).
    void PageScale(int *sx, int *sy) const;

    QRect m_rect;
    CFaxPage *m_pPage;
};
