#include "viewer/controls/MarkupImageFile.h"

#include <QImageReader>

QImage CMarkupImageFile::Load(const QString &path)
{
    if (path.isEmpty())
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
