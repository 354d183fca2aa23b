// The pages of a received fax as the printout reads them (TIFF through libtiff): a damaged or
// hostile file gives no frame or an invalid one, never a crash or an unbounded allocation.
#include "client/session/print/TiffPageReader.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>

#include <cstdint>

#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QString path = QDir::tempPath()
                                + QStringLiteral("/orvane-fuzz-tiff-%1.tif").arg(getpid());
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char *>(data), static_cast<qint64>(size));
    }
    const int frames = CTiffPageReader::FrameCount(path);
    for (int i = 0; i < frames && i < 4; ++i) {
        QImage image;
        double x = 0;
        double y = 0;
        if (CTiffPageReader::LoadFrame(path, i, &image, &x, &y)) {
            if (image.isNull() || qint64(image.width()) * image.height() > CTiffPageReader::kMaxPixels
                || x < 0 || y < 0)
                __builtin_trap();
        }
    }
    QFile::remove(path);
    return 0;
}
