#pragma once

#include <QImage>
#include <QString>

// Pictures named by markup are read through here: a file that claims to be larger than a
// screen many times over is refused before it is decoded, only plain files are read, and
// anything unreadable is a null image.
class CMarkupImageFile
{
public:
    static constexpr int MaxSide = 4096;
    static QImage Load(const QString &path);
};
