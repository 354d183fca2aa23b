/*
 * Turns counts, strings and object tags into archive bytes and back, with the writer appending to
 * a byte array and the reader moving a position through one. Both sides build multi-byte numbers
 * from 16-bit words, low byte first. They also keep the same class list and running map index,
 * which advance only as tags are written or read, so the reader has to ask for items in exactly
 * the order they were written. The reader takes its bytes through one bounds-checked method.
 */
#include "ObjectArchive.h"

#include "platform/text/Utf16Field.h"

#include <cstring>

namespace {

constexpr uint16_t kNewClassTag = 0xFFFF;
constexpr uint16_t kClassTagFlag = 0x8000;
constexpr uint16_t kBigObjectTag = 0x7FFF;
// In UTF-16 units or single bytes: 1,048,576 at most, so a UTF-16 string takes at most 2 MB of the
// data.
constexpr uint32_t kMaxStringUnits = 1 << 20;

} // namespace

void CObjectArchiveWriter::Word(uint16_t v)
{
    m_data.append(char(v & 0xFF));
    m_data.append(char(v >> 8));
}

void CObjectArchiveWriter::DWord(uint32_t v)
{
    Word(uint16_t(v & 0xFFFF));
    Word(uint16_t(v >> 16));
}

// 0xFFFF itself takes the long form, since as a plain word it would read as the escape: 65534
// gives FE FF, 65535 gives FF FF FF FF 00 00.
void CObjectArchiveWriter::WriteCount(uint32_t count)
{
    if (count < 0xFFFF) {
        Word(uint16_t(count));
    } else {
        Word(0xFFFF);
        DWord(count);
    }
}

void CObjectArchiveWriter::WriteString(const QString &text)
{
    m_data.append(char(0xFF));
    // Low byte first this is FE FF, which completes the marker FF FE FF.
    Word(0xFFFE);
    const uint32_t n = uint32_t(text.size());
    if (n < 0xFF) {
        m_data.append(char(n));
    } else if (n < 0xFFFE) {
        // A length of 300 becomes FF 2C 01. The word form stops below 0xFFFE because that word
        // after FF would be taken for the marker.
        m_data.append(char(0xFF));
        Word(uint16_t(n));
    } else {
        m_data.append(char(0xFF));
        Word(0xFFFF);
        DWord(n);
    }
    for (QChar c : text)
        Word(c.unicode());
}

// The first object of a class uses two map indexes, a later one uses one. With a single class, the
// class is 1 and its first object 2; the second object is written as 0x8001 and takes 3. A new
// class after that gets 4.
void CObjectArchiveWriter::WriteObjectTag(const char *className, uint16_t schema)
{
    const QByteArray name(className);
    for (const Known &k : m_classes) {
        if (k.name == name) {
            Word(uint16_t(kClassTagFlag | k.index));
            ++m_nextIndex;
            return;
        }
    }
    Word(kNewClassTag);
    Word(schema);
    Word(uint16_t(name.size()));
    m_data.append(name);
    m_classes.append({name, m_nextIndex++});
    ++m_nextIndex; // the object itself
}

bool CObjectArchiveReader::Fail()
{
    m_ok = false;
    return false;
}

// Hands out a pointer into m_data, not a copy. The length is compared with what is left rather
// than added to m_pos, so a huge n cannot overflow, and a refused read leaves the position where
// it was.
bool CObjectArchiveReader::Bytes(qsizetype n, const char **p)
{
    if (!m_ok || n < 0 || n > m_data.size() - m_pos)
        return Fail();
    *p = m_data.constData() + m_pos;
    m_pos += n;
    return true;
}

bool CObjectArchiveReader::Byte(uint8_t *v)
{
    const char *p;
    if (!Bytes(1, &p))
        return false;
    *v = uint8_t(*p);
    return true;
}

bool CObjectArchiveReader::Word(uint16_t *v)
{
    const char *p;
    if (!Bytes(2, &p))
        return false;
    *v = uint16_t(uint8_t(p[0]) | (uint8_t(p[1]) << 8));
    return true;
}

bool CObjectArchiveReader::DWord(uint32_t *v)
{
    uint16_t lo, hi;
    if (!Word(&lo) || !Word(&hi))
        return false;
    *v = uint32_t(lo) | (uint32_t(hi) << 16);
    return true;
}

bool CObjectArchiveReader::ReadCount(uint32_t *count)
{
    uint16_t w;
    if (!Word(&w))
        return false;
    if (w != 0xFFFF) {
        *count = w;
        return true;
    }
    return DWord(count);
}

bool CObjectArchiveReader::ReadString(QString *text)
{
    bool unicode = false;
    uint32_t length = 0;
    // FF FE FF 02 41 00 42 00 takes two passes: the first finds the marker, the second the length
    // 2, and the text is "AB". Without the marker the first pass already ends with a length.
    for (int marker = 0;; ++marker) {
        uint8_t b;
        if (!Byte(&b))
            return false;
        if (b < 0xFF) {
            length = b;
            break;
        }
        uint16_t w;
        if (!Word(&w))
            return false;
        if (w == 0xFFFE) {
            // The UTF-16 marker, once; the length follows.
            if (marker > 0 || unicode)
                return Fail();
            unicode = true;
            continue;
        }
        if (w < 0xFFFF) {
            length = w;
            break;
        }
        if (!DWord(&length))
            return false;
        break;
    }
    // Checked before the length is doubled and before any text is built from it.
    if (length > kMaxStringUnits)
        return Fail();
    const char *p;
    if (!Bytes(qsizetype(length) * (unicode ? 2 : 1), &p))
        return false;
    *text = unicode ? FromUtf16LE(p, qsizetype(length) * 2)
                    : QString::fromLatin1(p, qsizetype(length));
    return true;
}

bool CObjectArchiveReader::ReadObjectTag(const char *className, uint16_t schema)
{
    uint16_t tag;
    if (!Word(&tag))
        return false;
    uint32_t classIndex = 0;
    // Must come before the flag test, because 0xFFFF also has the 0x8000 bit set.
    if (tag == kNewClassTag) {
        uint16_t fileSchema, nameLength;
        const char *name;
        if (!Word(&fileSchema) || !Word(&nameLength) || nameLength > 64 || !Bytes(nameLength, &name))
            return false;
        const QByteArray n(name, nameLength);
        if (n != className || fileSchema != schema)
            return Fail();
        // Counts as the writer does, one index for the class and one for its object; otherwise
        // later class tags would point to the wrong entry.
        m_classes.append({n, fileSchema, m_nextIndex++});
        ++m_nextIndex;
        return true;
    }
    // The long form carries the class index in a DWORD with the top bit as its class flag:
    // 0x80000001 is class 1.
    if (tag == kBigObjectTag) {
        uint32_t big;
        if (!DWord(&big) || !(big & 0x80000000u))
            return Fail();
        classIndex = big & 0x7FFFFFFFu;
    } else if (tag & kClassTagFlag) {
        classIndex = tag & 0x7FFFu;
    } else {
        // Null, or a reference to an object read before: neither belongs in our lists.
        return Fail();
    }
    for (const Known &k : m_classes) {
        if (k.index == classIndex && k.name == className) {
            ++m_nextIndex;
            return true;
        }
    }
    return Fail();
}
