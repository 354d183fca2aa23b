#pragma once

#include "viewer/core/DrawObject.h"

#include <QFont>
#include <QPoint>
#include <QString>

// A text annotation. Its size is in points at the fax page's 200 dots per inch, so a text
// keeps its size on paper whatever the zoom.
class CTextObject : public CDrawObject
{
public:
    static constexpr UINT IDS_TEXT_DEFAULT = 52447;
    static constexpr int kMeasureDpi = 200;
    static constexpr int kDefaultSize = 12;

    explicit CTextObject(CFaxPage *page = nullptr);

    int GetType() const override { return TYPE_TEXT; }
    // Keeps the grab offset of the last hit under the point; the size stays.
    void MoveTo(int x, int y) override;
    // The object when the point lies inside the rectangle; the offset from its top left is
    // kept for MoveTo.
    CDrawObject *HitTest(int x, int y) override;
    void Draw(QPainter *painter, double zoom, int xOrigin, int yOrigin, int width, int height)
        const override;

    // Measures the text at 200 dpi and keeps the result as the rectangle's size.
    void CalcRect();
    // Measures, then puts the left edge at x and centres the rectangle vertically on y.
    void PlaceAt(int x, int y);

    QString m_strText;
    QFont m_font;
    int m_nSize = kDefaultSize;
    QPoint m_grab;

protected:
    // The font at the pixel height of a size in points at zoom × 200 dpi.
    QFont ScaledFont(double zoom) const;
};
