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

    // Loads a page file; the format follows the extension (text after the last '.'; none, an
    // empty one or one of 260 characters or more fails). False when no picture came of it.
    bool Load(const QString &path, const ImageConvertOptions &options);
    // The same from memory, the format recognised from the content.
    bool LoadFromBuf(const unsigned char *buffer,
                     unsigned length,
                     const ImageConvertOptions &options);

    CxImage &Image() { return m_image; }

    // The rows of the page kept: [first, last], before clipping to the picture. `content` is
    // the bounding box of what is printed, `height` the picture's height.
    static void VerticalWindow(const QRect &content, int height, long long *first, long long *last);
    // Crops to the content, fits the page to the fax width, makes it black and white and sets
    // the fax resolutions.
    static void Normalise(CxImage &image, const ImageConvertOptions &options);

private:
    CxImage m_image;
};
