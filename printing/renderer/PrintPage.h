#pragma once

#include "platform/image/xImage.h"

#include <QRect>
#include <QString>

// [ImageConvertOptions] of the client's UserSetting.ini as the renderer reads them. The
// renderer's defaults (all 1) differ from the viewer's: a missing file gives a light threshold.
struct ImageConvertOptions
{
    int DefaultBWMethod = 1; // 0 dither, 1 threshold, anything else: no conversion
    int DitherBrightness = 1;
    int DitherContrast = 1;
    int ThresholdBrightness = 1;
    int ThresholdContrast = 1;

    // From `iniPath`; missing keys keep the defaults.
    static ImageConvertOptions Read(const QString &iniPath);
};

// One page of a print job: its picture, normalised to a fax page as it is loaded.
class CPrintPage
{
public:
    static constexpr int FaxWidth = 1728;
    // The most rows a fax page may have: about two metres at 196 dpi.
    static constexpr int MaxFaxRows = 16000;

    // Loads a page file; the format follows the extension (text after the last '.'; none, an
    // empty one or one of 260 characters or more fails). False when no fax page came of it.
    bool Load(const QString &path, const ImageConvertOptions &options);
    // The same from memory, the format recognised from the content.
    bool LoadFromBuf(const unsigned char *buffer,
                     unsigned length,
                     const ImageConvertOptions &options);

    CxImage &Image() { return m_image; }

    // The rows of the page kept: [first, last], before clipping to the picture. `content` is
    // the bounding box of what is printed, `height` the picture's height.
    static void VerticalWindow(const QRect &content, int height, long long *first, long long *last);
    // Makes a printed page a fax page: a landscape page wider than the fax is turned upright,
    // the rows around the content are cut (never the columns), the whole width is fitted to
    // the fax width (a narrower page centred on white, a wider one scaled down, none enlarged),
    // it is made black and white and given the fax resolutions. A page held turned (as tall as
    // the fax is wide) keeps its size. False when no fax page can be made of it (over
    // MaxFaxRows rows, or a picture that cannot be fitted).
    static bool Normalise(CxImage &image, const ImageConvertOptions &options);

private:
    static bool ThresholdOntoFaxWidth(CxImage &image, const ImageConvertOptions &options);

    CxImage m_image;
};
