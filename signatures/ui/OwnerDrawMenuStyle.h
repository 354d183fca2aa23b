#pragma once

#include "signatures/VessikExport.h"

#include <QProxyStyle>

// How the library's owner-drawn menus (COwnerDrawPopup) draw and measure their items, in the
// plain look (this platform's version class never gets the XP-like one): an image column on
// a shaded background, check and radio marks drawn by hand in the text colour, the selected
// item on the lightened selection colour, and faded images on disabled items. Everything else
// is the application's style.
class VESSIK_EXPORT COwnerDrawMenuStyle : public QProxyStyle
{
public:
    // The style all owner-drawn menus share (made on first use, owned by the application).
    static COwnerDrawMenuStyle *Instance();

    // The box of an item's image or mark: the image size, 2 pixels in from the left, centred
    // vertically.
    static QRect MarkBox(const QRect &item, const QSize &imageSize);
    // The hand-drawn check mark in a mark box: seven vertical strokes of three pixels, the
    // first 5 pixels from the left and 4 from the top of the box. Each rectangle is 1 x 3.
    static QList<QRect> TickStrokes(const QRect &box);
    // The radio mark: a filled circle of 6 x 6 pixels in the middle of the box.
    static QRect RadioDot(const QRect &box);

    // Colours of the look, from the menu's palette.
    static QColor SelectionColor(const QPalette &palette);   // highlight lightened by 0.7
    static QColor ImageColumnColor(const QPalette &palette); // button face lightened by 0.49
    static QColor CheckedBoxColor(const QPalette &palette);  // highlight lightened by 0.85
    // A disabled item's image: each pixel lightened by 0.3.
    static QImage FadedImage(const QImage &image);

    void drawControl(ControlElement element,
                     const QStyleOption *option,
                     QPainter *painter,
                     const QWidget *widget) const override;
    QSize sizeFromContents(ContentsType type,
                           const QStyleOption *option,
                           const QSize &size,
                           const QWidget *widget) const override;

private:
    COwnerDrawMenuStyle();
};
