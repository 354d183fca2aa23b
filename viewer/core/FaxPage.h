#pragma once

#include "platform/base/WinTypes.h"

#include <QRect>
#include <QString>

#include <memory>
#include <vector>

class CDrawObject;
class CImageObject;
struct CFileQuestions;
class CxImage;
class IPageHost;
class QImage;
class QIODevice;
class QPainter;

// One page of a fax: its drawing objects, in drawing order, owned. The first is the page image;
// the others are annotations on it. The page's geometry is that of its image.
class CFaxPage
{
public:
    static constexpr int kFaxWidth = 1728;
    static constexpr int kFaxXDpi = 204;
    static constexpr int kStandardDpi = 98;
    static constexpr int kFineDpi = 196;
    static constexpr int RES_STANDARD = 1;
    static constexpr int RES_FINE = 2;
    // PrintFit draws at this share of the true size, so that a full page stays clear of the
    // printer's margins.
    static constexpr double kPrintFitScale = 0.976;

    explicit CFaxPage(IPageHost *host);
    // A page around an image that is a page already (no conversion).
    CFaxPage(IPageHost *host, std::unique_ptr<CxImage> image);
    ~CFaxPage();
    CFaxPage(const CFaxPage &) = delete;
    CFaxPage &operator=(const CFaxPage &) = delete;

    // Loads a frame as the page image, made into a fax page. The file's frame count (at least
    // 1), or 0 when the picture is refused (nothing is added then; the reason goes to `error`).
    // The frames of one file share `asked` (see CImageObject::AskOncePerFile).
    int AddImg(const QString &path,
               int frame,
               DWORD format,
               QString *error = nullptr,
               CFileQuestions *asked = nullptr);
    int AddImg(const BYTE *buffer,
               DWORD length,
               int frame,
               DWORD format,
               QString *error = nullptr,
               CFileQuestions *asked = nullptr);
    // A scanner frame: 1 or 0.
    int AddImg(const QImage &scanned);

    // Appends an annotation (the page owns it); RemoveObject hands one back.
    void AddObject(std::unique_ptr<CDrawObject> object);
    std::unique_ptr<CDrawObject> RemoveObject(CDrawObject *object);
    int GetCount() const { return int(m_objects.size()); }
    CDrawObject *GetAt(int index) const;
    // The head when it is the page image, else null.
    CImageObject *GetImageObject() const;
    // The topmost object that the page point picks, or null.
    CDrawObject *HitTest(int x, int y) const;

    // Every object turns; FALSE on an empty page. The page remembers the user's turns.
    BOOL RotateRight();
    BOOL RotateLeft();
    // A copy of this page's image lying on its side (1728 high) is turned upright for printing
    // and saving: back the way the user turned the page, or right when it came on its side.
    void TurnUpright(CxImage &image) const;
    void Draw(QPainter *painter, double zoom, int xOrigin, int yOrigin, int width, int height) const;

    int GetWidth() const;
    int GetHeight() const;
    int GetXDPI() const;
    int GetYDPI() const;
    // RES_STANDARD for a page 1728 wide at 98 dpi vertically or 1728 high at 98 dpi
    // horizontally (lying on its side); RES_FINE for anything else.
    int GetFaxResolution() const;

    // Draws the annotations into the image and makes it black and white again: afterwards the
    // page holds one object. Only a page with annotations changes. FALSE without an image.
    BOOL Flatten();
    // The page as one picture with square pixels (a standard page is doubled along its short
    // resolution); JPEG is grey at quality 10.
    BOOL SaveAs(QIODevice &out, DWORD format);
    // Flattens, keeps rows [0, y) and returns a new page of rows [y, height); null when y does
    // not fall inside the page.
    std::unique_ptr<CFaxPage> Split(int y);

    // Flattens and draws the page at kPrintFitScale of its true size, centred on the printable
    // width, at its top; smaller still where that would not fit the printable area (a 1728-pixel
    // page is as wide as A4 paper, wider than what a printer's margins leave of it).
    void PrintFit(QPainter *painter);
    // Where PrintFit draws a page of these pixels and resolutions on a device of these
    // resolutions and printable size.
    static QRect PrintFitRect(int width,
                              int height,
                              int xdpi,
                              int ydpi,
                              int deviceXDpi,
                              int deviceYDpi,
                              const QSize &printable);

    IPageHost *Host() const { return m_pHost; }

private:
    IPageHost *m_pHost;
    std::vector<std::unique_ptr<CDrawObject>> m_objects;
    // Quarter turns to the right that the user gave the page, 0-3.
    int m_nTurns = 0;
};
