/*
 * Recognises picture formats from their bytes and hands a picture to the ImageMagick library under
 * a named decoder. The recognisers only inspect the bytes; MagickDecode takes the name as given
 * and does not compare it with the data. Each recogniser checks the length before it reads, so
 * short input is simply not recognised.
 */
#include "MagickCodec.h"

#include "MagickLibrary.h"

#include <cstring>

namespace {

// The length is passed separately because a signature may contain zero bytes, where strlen would
// stop early.
bool startsWith(const unsigned char *data, size_t size, const char *magic, size_t length)
{
    return size >= length && std::memcmp(data, magic, length) == 0;
}

unsigned word16(const unsigned char *p)
{
    return unsigned(p[0]) | (unsigned(p[1]) << 8);
}

} // namespace

QByteArray MagickCoderOf(const unsigned char *data, size_t size)
{
    if (startsWith(data, size, "\x00\x00\x00\x0cjP  \r\n\x87\n", 12))
        return "JP2";
    if (startsWith(data, size, "\xff\x4f\xff\x51", 4))
        return "J2K";
    if (startsWith(data, size, "\x59\xa6\x6a\x95", 4))
        return "SUN";
    if (startsWith(data, size, "PG ML ", 6) || startsWith(data, size, "PG LM ", 6))
        return "PGX";
    // Placeable metafile, or a plain one: type 1 (memory) or 2 (disk), header of 9 words,
    // version 1.0 or 3.0.
    if (startsWith(data, size, "\xd7\xcd\xc6\x9a", 4))
        return "WMF";
    // The 18 bytes are the 9 header words. An enhanced metafile starting 01 00 00 00 is not taken
    // for this kind, since its second word is 0 and not 9.
    if (size >= 18 && (word16(data) == 1 || word16(data) == 2) && word16(data + 2) == 9
        && (word16(data + 4) == 0x0300 || word16(data + 4) == 0x0100))
        return "WMF";
    // ZSoft PCX: manufacturer 10, version 0 to 5, run-length encoding, 1 to 8 bits a plane.
    if (size >= 128 && data[0] == 0x0a && data[1] <= 5 && data[1] != 1 && data[2] == 1
        && (data[3] == 1 || data[3] == 2 || data[3] == 4 || data[3] == 8))
        return "PCX";
    return {};
}

bool IsTarga(const unsigned char *data, size_t size)
{
    constexpr size_t kHeader = 18;
    if (size < kHeader)
        return false;
    const unsigned idLength = data[0];
    const unsigned mapType = data[1];
    const unsigned imageType = data[2];
    const unsigned mapLength = word16(data + 5);
    const unsigned mapDepth = data[7];
    const unsigned depth = data[16];
    const unsigned descriptor = data[17];
    const bool mapped = imageType == 1 || imageType == 9;
    const bool grey = imageType == 3 || imageType == 11;
    const bool trueColour = imageType == 2 || imageType == 10;
    if (!mapped && !grey && !trueColour)
        return false;
    // A colour-mapped type must come with a map, and the other types must declare none.
    if (mapped != (mapType == 1) || mapType > 1)
        return false;
    if (mapped
        && (mapLength == 0
            || (mapDepth != 15 && mapDepth != 16 && mapDepth != 24 && mapDepth != 32)))
        return false;
    if (word16(data + 12) == 0 || word16(data + 14) == 0)
        return false;
    if (mapped ? (depth != 8 && depth != 16)
        : grey ? (depth != 8 && depth != 16)
               : (depth != 15 && depth != 16 && depth != 24 && depth != 32))
        return false;
    // Interleaving (the top two bits) was never used; at most 8 attribute bits.
    if ((descriptor & 0xc0) != 0 || (descriptor & 0x0f) > 8)
        return false;
    // Map entries take whole bytes: 15 bits round up to 2, and 256 entries of 24 bits make 768
    // bytes.
    const size_t mapBytes = mapped ? size_t(mapLength) * ((mapDepth + 7) / 8) : 0;
    // At least one byte must follow the header, the identification field and the map. With no
    // identification and a 768-byte map, 786 bytes are refused and 787 pass.
    return size > kHeader + idLength + mapBytes;
}

bool IsEnhancedMetafile(const unsigned char *data, size_t size)
{
    // 44 bytes cover both reads, the record type at the start and the signature at offset 40.
    return size >= 44 && startsWith(data, size, "\x01\x00\x00\x00", 4)
           && std::memcmp(data + 40, " EMF", 4) == 0;
}

bool MagickDecode(const QByteArray &coder,
                  const unsigned char *data,
                  size_t size,
                  int frame,
                  MagickPicture &picture)
{
    // The reset comes first, so a failure cannot leave the image or frame count of an earlier
    // call.
    picture = MagickPicture();
    // An empty name, as MagickCoderOf gives for unknown bytes, is refused before the library is
    // requested.
    if (coder.isEmpty() || !data || size == 0) {
        picture.error = QStringLiteral("Unknown or unsupported picture format");
        return false;
    }
    IMagickLibrary *const library = MagickLibrary(&picture.error);
    return library && library->Decode(coder, data, size, frame, picture);
}
