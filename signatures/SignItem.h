#pragma once

#include "VessikExport.h"

#include "platform/image/xImage.h"

#include <QString>

class QIODevice;

// One signature or stamp of the library: its picture and the format number it is stored with.
//
// A record of the signature file is [N, 4 bytes little-endian][N bytes: the picture encoded
// with format m_nFormat, RC4-encrypted with the library key]. A length of zero, or one with the
// top bit set (read as a signed value), ends the file.
class VESSIK_EXPORT CSignItem
{
public:
    CxImage m_image;
    // Stored format: GIF, lossless for the two-colour pictures the library keeps. Pictures from
    // files written elsewhere are decoded by their content whatever their number.
    DWORD m_nFormat = CXIMAGE_FORMAT_GIF;

    // Reads the next record. False (the item unchanged) when no whole record is left: the
    // length is missing, zero, negative or longer than what remains of the device, or the data
    // is cut short. A whole record whose picture does not decode gives true and an empty image.
    bool Read(QIODevice &file, const QString &key);
    // Writes the record of the picture; false, writing nothing, when it cannot be encoded
    // (an empty picture). A device error shows in the device, not in the result.
    bool Write(QIODevice &file, const QString &key);
    // Loads a picture file, recognising its kind from its content.
    bool LoadFromFile(const QString &path);
};
