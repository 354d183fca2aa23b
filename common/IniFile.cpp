/*
 * Reads and writes typed values of one INI file, with text as the common form. The number and
 * boolean readers fetch their text through GetString and parse it, while WriteBool goes through
 * WriteInt, which formats the number and hands it to WriteString. The path is the only state, so
 * SetPathName has to come before reads and writes.
 */
#include "IniFile.h"

#include "platform/settings/PrivateProfile.h"
#include "platform/text/CrtInt.h"
#include "platform/text/WFormat.h"

#include <algorithm>

namespace {

// The number readers take at most this many characters of a value.
constexpr qsizetype kNumberChars = 64;

} // namespace

void CIniFile::SetPathName(QStringView path)
{
    m_strPath = path.isNull() ? QString() : path.toString();
}

QString CIniFile::GetString(QStringView section, QStringView key, QStringView def) const
{
    if (section.isNull() || key.isNull())
        return def.toString();
    return GetProfileString(m_strPath, section, key, def);
}

BOOL CIniFile::WriteString(QStringView section, QStringView key, QStringView value)
{
    if (section.isNull() || key.isNull())
        return 0;
    return WriteProfileString(m_strPath, section, key, value.isNull() ? QStringView(u"") : value)
               ? 1
               : 0;
}

UINT CIniFile::GetUInt(QStringView section, QStringView key, UINT def, int base) const
{
    const QString text = GetString(section, key).left(kNumberChars);
    // Only empty text gives `def`: a value without digits, such as "abc", is parsed and gives 0.
    if (text.isEmpty())
        return def;
    return CrtStrToUL(text, NormalizeBase(base));
}

BOOL CIniFile::GetBool(QStringView section, QStringView key, BOOL def) const
{
    return ParseBool(GetString(section, key), def);
}

BOOL CIniFile::WriteInt(QStringView section, QStringView key, int value, int base)
{
    return WriteString(section, key, FormatInt(value, base));
}

BOOL CIniFile::WriteBool(QStringView section, QStringView key, BOOL value)
{
    return WriteInt(section, key, value != 0 ? 1 : 0, 10);
}

int CIniFile::NormalizeBase(int base)
{
    return (base == 2 || base == 8 || base == 16) ? base : 10;
}

BOOL CIniFile::ParseBool(QStringView value, BOOL def)
{
    const QStringView text = value.left(kNumberChars);
    if (text.isEmpty())
        return def;
    if (text.compare(u"true", Qt::CaseInsensitive) == 0
        || text.compare(u"yes", Qt::CaseInsensitive) == 0)
        return 1;
    // Text without a leading number, such as "on", gives 0 and not `def`; "2" and "-1" both give
    // 1.
    return CrtStrToL(text, 10) != 0 ? 1 : 0;
}

QString CIniFile::FormatInt(int value, int base)
{
    // Bases 8 and 16 print the bits without a sign, so -1 in base 16 is "FFFFFFFF".
    const auto pattern = static_cast<unsigned>(value);
    switch (base) {
    case 2:
        return ToBinary(value);
    case 8:
        return wformat(u"%o", pattern);
    case 16:
        return wformat(u"%X", pattern);
    default:
        return wformat(u"%d", value);
    }
}

QString CIniFile::ToBinary(int value, int limit)
{
    // The unsigned pattern: a signed value shifted right never reaches 0 when negative.
    auto rest = static_cast<uint32_t>(value);
    QString digits;
    while (digits.size() < limit) {
        // Digits are gathered lowest bit first and reversed at the end: 6 collects "011" and
        // returns "110". The test for the last bit comes after the append, which is why 0 still
        // yields one digit.
        digits += QLatin1Char((rest & 1) ? '1' : '0');
        if (rest < 2)
            break;
        rest >>= 1;
    }
    std::reverse(digits.begin(), digits.end());
    return digits;
}
