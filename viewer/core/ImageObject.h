#pragma once

#include "viewer/core/DrawObject.h"

#include "platform/image/xImage.h"

#include <memory>

class IPageHost;

// The questions that the frames of one file share (CImageObject::AskOncePerFile).
struct CFileQuestions
{
    bool convert = false;
    bool rotate = false;
};

// The page image: the picture a page shows, made into a fax page as it is loaded (black and
// white, 1728 pixels wide at 204 dpi, 98 or 196 dpi vertically). It is never picked by the
// mouse.
class CImageObject : public CDrawObject
{
public:
    // host may be null: no dialogs, no options file, no printed content.
    explicit CImageObject(IPageHost *host, CFaxPage *page = nullptr);
    ~CImageObject() override;

    int GetType() const override { return TYPE_IMAGE; }
    void Draw(QPainter *painter, double zoom, int xOrigin, int yOrigin, int width, int height)
        const override;
    BOOL RotateLeft() override;
    BOOL RotateRight() override;
    int GetHeight() const override { return m_pImage ? m_pImage->GetHeight() : 0; }
    int GetWidth() const override { return m_pImage ? m_pImage->GetWidth() : 0; }

    // Each load frees the previous picture first. A picture the image layer refuses leaves the
    // object without one, and the layer's reason goes to `error` (to a message box when it is
    // null); an accepted one is made into a fax page (AdustPageSize).
    BOOL Load(const QString &path, int frame, DWORD format, QString *error = nullptr);
    BOOL Load(const BYTE *buffer, DWORD length, int frame, DWORD format, QString *error = nullptr);
    // A scanner frame.
    BOOL Load(const QImage &scanned);
    // Shares among the frames of one file whether the format-conversion question and the
    // rotation question were asked: once one was, its stored answer serves the other frames.
    // Null (the default): asked for the picture unless the options say not to. Set only
    // around a load.
    void AskOncePerFile(CFileQuestions *asked) { m_pAsked = asked; }
    // Takes a picture that is already a page (flattening, splitting); no conversion.
    void SetImage(std::unique_ptr<CxImage> image);

    // The frame count of the file the picture came from, as decoded: making the picture a page
    // redraws it as a single frame.
    int GetNumFrames() const { return m_pImage ? m_nFrames : 0; }
    int GetXDPI() const { return m_pImage ? m_pImage->GetXDPI() : 0; }
    int GetYDPI() const { return m_pImage ? m_pImage->GetYDPI() : 0; }
    CxImage *GetImage() const { return m_pImage.get(); }
    bool HasSelection() const { return m_pImage && m_pImage->SelectionIsValid(); }

    // Turns any picture into a fax page, in place (see the .cpp for the steps).
    BOOL AdustPageSize(CxImage *image, BOOL scanned);
    // Lays the picture in grey levels onto a white 1728 x 2200 page, 50 pixels from the edges:
    // unscaled when it fits, else scaled down to fit (each pixel the mean of what it covers),
    // and centred.
    static BOOL FitToPage(CxImage *image);
    // Crops a picture printed to the fax printer to its content, keeping the full width.
    static void CropPrintedContent(CxImage *image);
    // Crops a large scan to its content, at least 1728 x 2200 of it.
    static void CropLargeScan(CxImage *image);
    // Reduces to black and white by threshold at the mean grey level of the lightened picture.
    static void ThresholdAtMean(CxImage *image);

    static constexpr int kPageHeight = 2200;
    static constexpr int kMargin = 50;

private:
    BOOL Accept(bool loaded, BOOL scanned, QString *error = nullptr);
    void ScanToBW(CxImage *image) const;
    void ConvertToBW(CxImage *image) const;

    IPageHost *m_pHost;
    std::unique_ptr<CxImage> m_pImage;
    int m_nFrames = 1;
    CFileQuestions *m_pAsked = nullptr;
};
