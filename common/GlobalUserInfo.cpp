/*
 * Lays an account name out as a fixed-size record, publishes it in a named shared block and reads
 * it back. The writing side passes MakeRecord's result to Save, whose member block stays open
 * afterwards; the reading side calls Read, which opens a block of its own for the call only, and
 * gives the copy to UserName.
 */
#include "GlobalUserInfo.h"

#include "platform/text/Utf16Field.h"

#include <algorithm>
#include <cstring>

QByteArray CGlobalUserInfo::MakeRecord(const QString &userName)
{
    QByteArray record(BlockSize, '\0');
    const QString name = userName.left(MaxNameLength);
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t unit = name[i].unicode();
        // Low byte first; the last possible unit, index 1020, fills bytes 2044 and 2045, so 2046
        // and 2047 stay zero.
        record[4 + 2 * i] = char(unit & 0xFF);
        record[5 + 2 * i] = char(unit >> 8);
    }
    return record;
}

bool CGlobalUserInfo::Save(const QByteArray &record)
{
    if (!m_block.IsOpen() && !m_block.Open(QString::fromLatin1(BlockName), BlockSize))
        return false;
    if (m_block.Size() < BlockSize) {
        // Someone else made a block of this name with another size: not ours to fill.
        m_block.Close();
        return false;
    }
    std::memset(m_block.Data(), 0, BlockSize);
    std::memcpy(m_block.Data(), record.constData(), std::min<size_t>(record.size(), BlockSize));
    return true;
}

bool CGlobalUserInfo::Read(QByteArray *record)
{
    SharedBlock block;
    if (!block.Open(QString::fromLatin1(BlockName), BlockSize, SharedBlock::OpenExisting))
        return false;
    QByteArray copy(BlockSize, '\0');
    std::memcpy(copy.data(), block.Data(), std::min<size_t>(block.Size(), BlockSize));
    *record = copy;
    return true;
}

QString CGlobalUserInfo::UserName(const QByteArray &record)
{
    // A size below 4 would turn into a huge size_t in the subtraction below.
    if (record.size() <= 4)
        return QString();
    return ReadUtf16Field(reinterpret_cast<const unsigned char *>(record.constData()) + 4,
                          size_t(record.size() - 4));
}
