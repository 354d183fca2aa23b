/*
 * Turns a picture into a complete single-frame GIF in memory. EncodeGif first brings the picture
 * to palette indexes with toIndexed, writes the header and colour table, then runs LZW over the
 * pixels row by row. CodeTable remembers which index strings already have a code, and CodeWriter
 * packs the codes into bytes and sub-blocks. Both must follow the same code width and the same
 * resets as a decoder, which rebuilds the table from the codes alone.
 */
#include "GifEncoder.h"

#include <QPainter>

#include <array>
#include <vector>

namespace {

void put16(QByteArray &out, int value)
{
    out.append(static_cast<char>(value & 0xFF));
    out.append(static_cast<char>((value >> 8) & 0xFF));
}

// LZW codes packed least significant bit first, cut into sub-blocks of at most 255 bytes.
class CodeWriter
{
public:
    explicit CodeWriter(QByteArray &out)
        : m_out(out)
    {}
    void write(int code, int bits)
    {
        // At most 7 bits wait here between calls and a code has at most 12, so 32 bits are enough.
        // Codes 4, 1 and 6 of 3 bits each give 4 + (1 << 3) + (6 << 6) = 0x18C: byte 0x8C goes out
        // and one bit, 1, stays.
        m_bits |= static_cast<uint32_t>(code) << m_count;
        m_count += bits;
        while (m_count >= 8) {
            pushByte(static_cast<char>(m_bits & 0xFF));
            m_bits >>= 8;
            m_count -= 8;
        }
    }
    void finish()
    {
        // The last partial byte is padded with zero bits at its high end.
        if (m_count > 0)
            pushByte(static_cast<char>(m_bits & 0xFF));
        flushBlock();
        m_out.append('\0'); // block terminator
    }

private:
    void pushByte(char byte)
    {
        m_block[m_blockSize++] = byte;
        if (m_blockSize == 255)
            flushBlock();
    }
    void flushBlock()
    {
        // A block of length 0 would end the image data, so an empty one is not written. This
        // happens in finish when the last byte has just filled a block of 255.
        if (m_blockSize == 0)
            return;
        m_out.append(static_cast<char>(m_blockSize));
        m_out.append(m_block.data(), m_blockSize);
        m_blockSize = 0;
    }

    QByteArray &m_out;
    uint32_t m_bits = 0;
    int m_count = 0;
    std::array<char, 255> m_block{};
    int m_blockSize = 0;
};

// The string table as an open-addressed hash of (prefix code, next index) -> code.
class CodeTable
{
public:
    CodeTable()
        : m_keys(kSize)
        , m_codes(kSize)
    {
        clear();
    }
    // Real keys are never negative, so -1 marks a free slot.
    void clear() { std::fill(m_keys.begin(), m_keys.end(), -1); }
    int find(int prefix, int index) const
    {
        const int key = (prefix << 8) | index;
        // Linear probing ends at the key or at a free slot. There is always a free one, because
        // the encoder clears the table before the codes pass 4095.
        for (int slot = hash(key);; slot = (slot + 1) & (kSize - 1)) {
            if (m_keys[slot] == key)
                return m_codes[slot];
            if (m_keys[slot] < 0)
                return -1;
        }
    }
    void insert(int prefix, int index, int code)
    {
        const int key = (prefix << 8) | index;
        int slot = hash(key);
        while (m_keys[slot] >= 0)
            slot = (slot + 1) & (kSize - 1);
        m_keys[slot] = key;
        m_codes[slot] = code;
    }

private:
    // At most 4096 entries: a table of twice that keeps the probes short.
    static constexpr int kSize = 8192;
    static int hash(int key)
    {
        // Multiplicative hashing: the shift by 19 keeps the top 13 of 32 bits, which is exactly
        // the range 0 to 8191 of the slots. Changing kSize means changing the shift too.
        return static_cast<int>((static_cast<uint32_t>(key) * 2654435761u) >> 19);
    }
    std::vector<int> m_keys;
    std::vector<int> m_codes;
};

QImage toIndexed(const QImage &image)
{
    switch (image.format()) {
    case QImage::Format_Mono:
        return image;
    case QImage::Format_MonoLSB:
        return image.convertToFormat(QImage::Format_Mono);
    case QImage::Format_Indexed8:
        return image;
    case QImage::Format_Grayscale8: {
        // Entry i of this ramp is grey level i, so each level has an exact match in the palette.
        QList<QRgb> grey(256);
        for (int i = 0; i < 256; ++i)
            grey[i] = qRgb(i, i, i);
        QImage indexed = image.convertToFormat(QImage::Format_Indexed8, grey);
        return indexed;
    }
    default:
        break;
    }
    QImage flat = image;
    if (image.hasAlphaChannel()) {
        flat = QImage(image.size(), QImage::Format_RGB32);
        flat.fill(Qt::white);
        QPainter painter(&flat);
        painter.drawImage(0, 0, image);
    }
    return flat.convertToFormat(QImage::Format_Indexed8, Qt::DiffuseDither);
}

} // namespace

bool EncodeGif(const QImage &source, int transparentIndex, QByteArray &out)
{
    // Cleared before the checks, so a refused picture leaves no old bytes in the output.
    out.clear();
    if (source.isNull() || source.width() > 65535 || source.height() > 65535)
        return false;
    const QImage image = toIndexed(source);
    if (image.isNull())
        return false;
    const bool mono = image.format() == QImage::Format_Mono;
    QList<QRgb> table = image.colorTable();
    if (table.isEmpty() || table.size() > 256)
        return false;
    // The colour table length must be a power of two. 5 colours give tableBits 3 and 8 entries,
    // the last three filled with black; the header stores the size as tableBits - 1.
    int tableBits = 1;
    while ((1 << tableBits) < table.size())
        ++tableBits;
    // GIF does not allow a minimum code size below 2, even for two colours. There the clear code
    // is 4, the end code 5, and codes start 3 bits wide.
    const int minCodeSize = std::max(2, tableBits);

    out.append("GIF89a", 6);
    put16(out, image.width());
    put16(out, image.height());
    out.append(static_cast<char>(0x80 | (7 << 4) | (tableBits - 1)));
    out.append('\0'); // background colour index
    out.append('\0'); // pixel aspect ratio
    for (int i = 0; i < (1 << tableBits); ++i) {
        const QRgb c = i < table.size() ? table[i] : qRgb(0, 0, 0);
        out.append(static_cast<char>(qRed(c)));
        out.append(static_cast<char>(qGreen(c)));
        out.append(static_cast<char>(qBlue(c)));
    }
    // An index outside the palette, -1 included, writes no extension. When present it has to
    // precede the image it applies to.
    if (transparentIndex >= 0 && transparentIndex < table.size()) {
        const char gce[]
            = {'\x21', '\xF9', '\x04', '\x01', '\0', '\0', static_cast<char>(transparentIndex), '\0'};
        out.append(gce, sizeof gce);
    }
    out.append('\x2C');
    put16(out, 0);
    put16(out, 0);
    put16(out, image.width());
    put16(out, image.height());
    out.append('\0');
    out.append(static_cast<char>(minCodeSize));

    const int clearCode = 1 << minCodeSize;
    const int endCode = clearCode + 1;
    CodeWriter writer(out);
    CodeTable codes;
    int codeSize = minCodeSize + 1;
    int maxCode = endCode;
    writer.write(clearCode, codeSize);
    int prefix = -1;
    for (int y = 0; y < image.height(); ++y) {
        const uchar *line = image.constScanLine(y);
        for (int x = 0; x < image.width(); ++x) {
            // Bilevel rows hold the leftmost pixel in the highest bit: x = 10 is bit 5 of byte 1.
            int index = mono ? (line[x >> 3] >> (7 - (x & 7))) & 1 : line[x];
            if (index >= table.size())
                index = 0; // a pixel beyond its palette: never a code of its own
            if (prefix < 0) {
                prefix = index;
                continue;
            }
            const int found = codes.find(prefix, index);
            if (found >= 0) {
                prefix = found;
                continue;
            }
            // The string of prefix plus index is new: its known part is written, the longer string
            // gets the next code, and matching restarts from this pixel.
            writer.write(prefix, codeSize);
            codes.insert(prefix, index, ++maxCode);
            // The width grows when the newest code no longer fits. With 3-bit codes, adding 7
            // changes nothing and adding 8 moves to 4 bits.
            if (maxCode >= (1 << codeSize))
                ++codeSize;
            // Codes cannot exceed 12 bits. The clear code still goes out at the old width, and
            // only then do table, width and numbering start again.
            if (maxCode == 4095) {
                writer.write(clearCode, codeSize);
                codes.clear();
                codeSize = minCodeSize + 1;
                maxCode = endCode;
            }
            prefix = index;
        }
    }
    // The loop writes a string only when the next pixel breaks it, so the last one is still
    // pending here.
    writer.write(prefix, codeSize);
    writer.write(endCode, codeSize);
    writer.finish();
    out.append('\x3B');
    return true;
}
