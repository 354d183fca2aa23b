#include "SignLibrary.h"

#include "platform/text/Utf16Field.h"

#include "platform/kernel/OwnerOnly.h"

#include <QBuffer>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <array>

namespace {

constexpr uint32_t kPolynomial = 0x04C11DB7;

constexpr std::array<uint32_t, 256> makeTable()
{
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i << 24;
        for (int bit = 0; bit < 8; ++bit)
            c = (c & 0x80000000u) ? (c << 1) ^ kPolynomial : c << 1;
        table[i] = c;
    }
    return table;
}

constexpr std::array<uint32_t, 256> kTable = makeTable();

// Whether the bytes are whole records, [int32 N > 0][N bytes] one after the other, to the end.
bool WholeRecords(const QByteArray &bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qint64 size = bytes.size();
    qint64 pos = 0;
    while (pos < size) {
        if (size - pos < 4)
            return false;
        const auto length = static_cast<int32_t>(uint32_t(p[pos]) | uint32_t(p[pos + 1]) << 8
                                                 | uint32_t(p[pos + 2]) << 16
                                                 | uint32_t(p[pos + 3]) << 24);
        if (length <= 0 || length > size - pos - 4)
            return false;
        pos += 4 + qint64(length);
    }
    return true;
}

} // namespace

uint32_t CSignLibrary::Crc32(const QByteArray &bytes)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (const char ch : bytes)
        crc = (crc << 8) ^ kTable[((crc >> 24) ^ static_cast<uint8_t>(ch)) & 0xFF];
    return crc ^ 0xFFFFFFFFu;
}

QString CSignLibrary::FileName(const QString &key)
{
    return QStringLiteral("%1.SIG").arg(Crc32(ToUtf16LE(key)), 8, 16, QLatin1Char('0')).toUpper();
}

QString CSignLibrary::AccountFolder() const
{
    return m_moduleFolder + QStringLiteral("FaxFiles/") + m_strUserName + u'/';
}

QString CSignLibrary::FilePath() const
{
    const QString folder = AccountFolder();
    const QString name = FileName(m_strKey);
    if (QFile::exists(folder + name))
        return folder + name;
    // Name filters of QDir match without regard to case unless told otherwise.
    const QStringList any = QDir(folder).entryList(QStringList{name}, QDir::Files);
    return any.isEmpty() ? folder + name : folder + any.front();
}

bool CSignLibrary::HasLibrary() const
{
    return !QDir(AccountFolder())
                .entryList(QStringList{QStringLiteral("*.sig")}, QDir::Files)
                .isEmpty();
}

int CSignLibrary::ReadRecords(QIODevice &file)
{
    int count = 0;
    for (;;) {
        auto item = std::make_unique<CSignItem>();
        if (!item->Read(file, m_strKey))
            break;
        m_signList.push_back(std::move(item));
        ++count;
    }
    return count;
}

int CSignLibrary::WriteRecords(QIODevice &file)
{
    int count = 0;
    for (const auto &item : m_signList)
        if (item->Write(file, m_strKey))
            ++count;
    return count;
}

int CSignLibrary::LoadSignList()
{
    m_bDamaged = false;
    // What a save killed before its rename left beside the library goes at the next read, by
    // whichever program reads it.
    RemoveLeftovers();
    QFile file(FilePath());
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    // The file has no check of its own: a record that does not decode to a picture, or bytes
    // that make no whole record, mean the file was altered (or the key is not the one that wrote
    // it). Such a file is refused whole, and left as it is, rather than shown without the parts
    // that no longer decode and then saved over.
    const QByteArray bytes = file.readAll();
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    const size_t before = m_signList.size();
    ReadRecords(buffer);
    const bool whole = WholeRecords(bytes)
                       && std::all_of(m_signList.begin() + qsizetype(before),
                                      m_signList.end(),
                                      [](const auto &item) { return item->m_image.IsValid(); });
    if (!whole) {
        m_signList.resize(before);
        m_bDamaged = true;
        return 0;
    }
    return 1;
}

int CSignLibrary::RemoveLeftovers() const
{
    return RemoveOwnerOnlyLeftovers(AccountFolder(), QStringLiteral(".sig"));
}

int CSignLibrary::SaveSignList()
{
    // The library is the user's alone: folders 0700, the file 0600, replaced in one step so
    // that a failed save leaves the old library whole.
    if (!MakeOwnerOnlyFolder(AccountFolder()))
        return 0;
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    WriteRecords(buffer);
    return WriteOwnerOnlyFile(FilePath(), buffer.data()) ? 1 : 0;
}

bool CSignLibrary::RemoveFile() const
{
    const QString path = FilePath();
    return !QFile::exists(path) || QFile::remove(path);
}
