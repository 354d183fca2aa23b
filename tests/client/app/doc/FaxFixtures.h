/*
 * Builds fax pages in memory, encodes them to TIFF bytes, optionally encrypts them, and moves them
 * to and from disk for the document tests. A test usually chains the steps, page to TIFF to file,
 * and later reads back what the code under test wrote. Failures come back as an empty array or
 * false, so callers assert on the result.
 */
#pragma once

#include "common/FileCipher.h"
#include "platform/image/TiffCodec.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <vector>

// Fax pages made in the test: white bilevel pages with a black block in the top-left corner,
// so that a rotation shows where the block went.
inline TiffPage FaxPage(int width, int height, int xdpi, int ydpi)
{
    QImage image(width, height, QImage::Format_Mono);
    // Index 0 is white and 1 is black, so fill(0) below gives a blank page.
    image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    image.fill(0);
    for (int y = 0; y < std::min(height, 40); ++y)
        for (int x = 0; x < std::min(width, 100); ++x)
            image.setPixel(x, y, 1);
    TiffPage page;
    page.image = image;
    page.xdpi = xdpi;
    page.ydpi = ydpi;
    page.compression = 4; // CCITT Group 4
    return page;
}

inline QByteArray G4Tiff(const std::vector<TiffPage> &pages)
{
    QByteArray out;
    QString error;
    if (!TiffEncode(pages, out, error))
        return QByteArray();
    return out;
}

// Encrypts in place on the by-value copy, so the caller's array keeps its plain bytes.
inline QByteArray Crypted(QByteArray bytes, const QString &passPhrase)
{
    CFileCipher cipher;
    DWORD length = DWORD(bytes.size());
    cipher.Encrypt(reinterpret_cast<unsigned char *>(bytes.data()), &length, passPhrase);
    return bytes;
}

inline bool WriteFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

inline QByteArray ReadFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
