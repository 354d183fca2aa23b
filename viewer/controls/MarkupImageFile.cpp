#include "viewer/controls/MarkupImageFile.h"

#include <QFileInfo>
#include <QImageReader>

QImage CMarkupImageFile::Load(const QString &path)
{
    // Only plain files: a device or a pipe named in a text could block the reader for good.
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return QImage();
    QImageReader reader(path);
    const QSize size = reader.size();
    if (size.isValid() && (size.width() > MaxSide || size.height() > MaxSide))
        return QImage();
    QImage image;
    if (!reader.read(&image) || image.width() > MaxSide || image.height() > MaxSide)
        return QImage();
    return image;
}
