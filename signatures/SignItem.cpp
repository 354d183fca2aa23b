#include "SignItem.h"

#include "SignCrypt.h"

#include <QByteArray>
#include <QIODevice>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

// The most pixels a byte of a record may stand for. Each 12-bit code of a GIF's data stands
// for at most 4,096 pixels, so no GIF whose pixels are all in its data comes near this; other
// kinds the library may hold (PNG, BMP) stay below it but for vast blank pictures.
constexpr int64_t kMaxPixelsPerByte = 4096;

} // namespace

bool CSignItem::Read(QIODevice &file, const QString &key)
{
    unsigned char head[4];
    if (file.read(reinterpret_cast<char *>(head), 4) != 4)
        return false;
    const uint32_t raw = uint32_t(head[0]) | uint32_t(head[1]) << 8 | uint32_t(head[2]) << 16
                         | uint32_t(head[3]) << 24;
    const auto length = static_cast<int32_t>(raw);
    // The length comes from the file: never trust it beyond what the file still holds.
    if (length <= 0 || length > file.bytesAvailable())
        return false;
    QByteArray data = file.read(length);
    if (data.size() != length)
        return false;
    DWORD size = DWORD(length);
    CSignCrypt().Decrypt(reinterpret_cast<BYTE *>(data.data()), size, key);
    // A picture that claims more pixels than its bytes could hold is refused before it is
    // made: a few bytes could otherwise ask for a canvas of tens of megapixels, which would
    // then be made, converted and written again at every save. A lower bound the picture was
    // given holds for the record too.
    const int64_t maxPixels = m_image.GetMaxPixels();
    m_image.SetMaxPixels(std::min(maxPixels, int64_t(length) * kMaxPixelsPerByte));
    // A record that does not decode still counts as read: its entry keeps an empty picture and
    // the next save leaves it out.
    const bool decoded
        = m_image.Decode(reinterpret_cast<const BYTE *>(data.constData()), size, m_nFormat);
    // The bound is this record's alone: the picture keeps the one it had for what is read
    // into it next.
    m_image.SetMaxPixels(maxPixels);
    if (!decoded)
        m_image.Destroy();
    return true;
}

bool CSignItem::Write(QIODevice &file, const QString &key)
{
    if (!m_image.IsValid())
        return false;
    BYTE *raw = nullptr;
    int32_t size = 0;
    if (!m_image.Encode(raw, size, m_nFormat) || !raw || size <= 0) {
        std::free(raw);
        return false;
    }
    std::unique_ptr<BYTE, decltype(&std::free)> buffer(raw, &std::free);
    const unsigned char head[4] = {static_cast<unsigned char>(size & 0xFF),
                                   static_cast<unsigned char>((size >> 8) & 0xFF),
                                   static_cast<unsigned char>((size >> 16) & 0xFF),
                                   static_cast<unsigned char>((size >> 24) & 0xFF)};
    DWORD length = DWORD(size);
    CSignCrypt().Encrypt(buffer.get(), length, key);
    file.write(reinterpret_cast<const char *>(head), 4);
    file.write(reinterpret_cast<const char *>(buffer.get()), size);
    return true;
}

bool CSignItem::LoadFromFile(const QString &path)
{
    return m_image.Load(path, CXIMAGE_FORMAT_UNKNOWN);
}
