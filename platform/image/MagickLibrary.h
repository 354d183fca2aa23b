#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <cstddef>

// What libOrvaneMagick (ImageMagick's decoders) gives the image layer, which loads it at the
// first picture in one of ImageMagick's formats (platform/kernel/LibraryLoader.h):
// MagickDecode (MagickCodec.h) reaches its implementation here.
// A frame decoded by ImageMagick: frameCount the number of frames read; xdpi and ydpi the
// resolution the file states, 0 when it states none; error the reason a decode failed.
struct MagickPicture
{
    QImage image;
    int frameCount = 0;
    int xdpi = 0;
    int ydpi = 0;
    QString error;
};

class IMagickLibrary
{
public:
    virtual ~IMagickLibrary() = default;
    virtual bool Decode(const QByteArray &coder,
                        const unsigned char *data,
                        size_t size,
                        int frame,
                        MagickPicture &picture)
        = 0;
};

// The library's one export: its interface, which lives as long as the process.
extern "C" IMagickLibrary *OrvaneMagickLibrary();

// The decoders as this binary reaches them: loaded from libOrvaneMagick at the first call in the
// programs (MagickLoader.cpp); linked into the self-contained renderer (MagickLinked.cpp), which
// loads nothing from the program folder. Null, with the reason in *error, when the library
// cannot be loaded.
IMagickLibrary *MagickLibrary(QString *error);
