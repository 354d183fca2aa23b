/*
 * Checks how CIniFile turns INI text into strings, numbers and booleans and back. Some tests write
 * raw text into the file and read it through the class; others write through the class and compare
 * the stored string or the file's bytes. SetUp has to set the path first, since without one reads
 * give the default and writes fail.
 */
#include "common/IniFile.h"

#include "tests/support/TempFolder.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

class IniFileTest : public ::testing::Test
{
protected:
    void SetUp() override { m_ini.SetPathName(m_dir.file(QStringLiteral("UserSetting.ini"))); }
    QByteArray file() const { return m_dir.read(QStringLiteral("UserSetting.ini")); }

    TempFolder m_dir;
    CIniFile m_ini;
};

TEST_F(IniFileTest, LongValueIsReadWhole)
{
    // The names are written and read in different letter case on purpose: lookup ignores it.
    const QString value(2000, QLatin1Char('v'));
    ASSERT_TRUE(m_ini.WriteString(u"ProgramOptions", u"Long", value));
    EXPECT_EQ(m_ini.GetString(u"programoptions", u"LONG"), value);
}

TEST_F(IniFileTest, GetUInt)
{
    ASSERT_TRUE(m_dir.write(QStringLiteral("UserSetting.ini"),
                            "[N]\nhex=0x1F\ntwelve=12\nminus=-1\nhuge=99999999999\nempty=\n"
                            "bin=101\nlong="
                                + QByteArray(64, '0') + "5\n"));
    struct Case
    {
        const char16_t *key;
        int base;
        UINT expected;
    };
    // -1 wraps to 2^32 - 1, and a number too large stops at the same value. Read in base 3, twelve
    // would be 5. The value of long is 64 zeros and then a 5, which falls outside the part that
    // counts.
    const Case cases[] = {
        {u"missing", 10, 77},
        {u"empty", 10, 77},
        {u"hex", 16, 31},
        {u"twelve", 3, 12}, // any base but 2, 8 and 16 reads as 10
        {u"bin", 2, 5},
        {u"minus", 10, 4294967295u},
        {u"huge", 10, 4294967295u},
        {u"long", 10, 0}, // only the first 64 characters count
    };
    for (const Case &c : cases)
        EXPECT_EQ(m_ini.GetUInt(u"N", c.key, 77, c.base), c.expected)
            << QString::fromUtf16(c.key).toStdString();
}

TEST_F(IniFileTest, GetBool)
{
    ASSERT_TRUE(m_dir.write(QStringLiteral("UserSetting.ini"),
                            "[B]\nyes=YES\ntrue=True\ntwo=2\nminus=-1\nfalse=false\nno=no\n"
                            "abc=abc\nzero=0\nempty=\n"));
    struct Case
    {
        const char16_t *key;
        BOOL expected;
    };
    // The default 5 differs from both normal results, so it shows that empty and missing keys use
    // it, while abc, neither a known word nor a number, reads as 0.
    const Case cases[] = {
        {u"yes", 1},
        {u"true", 1},
        {u"two", 1},
        {u"minus", 1},
        {u"false", 0},
        {u"no", 0},
        {u"abc", 0},
        {u"zero", 0},
        {u"empty", 5},
        {u"missing", 5},
    };
    for (const Case &c : cases)
        EXPECT_EQ(m_ini.GetBool(u"B", c.key, 5), c.expected)
            << QString::fromUtf16(c.key).toStdString();
}

TEST_F(IniFileTest, WriteIntAndBool)
{
    struct Case
    {
        int value;
        int base;
        const char *expected;
    };
    // Bases 2, 8 and 16 write the 32-bit pattern, so -1 becomes eight F digits, while 10 and 7
    // keep the minus sign.
    const Case cases[] = {
        {-1, 16, "FFFFFFFF"},
        {255, 16, "FF"},
        {-5, 10, "-5"},
        {-5, 7, "-5"},
        {5, 2, "101"},
        {0, 2, "0"},
        {-1, 2, "11111111111111111111111111111111"},
        {8, 8, "10"},
        {-1, 8, "37777777777"},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(m_ini.WriteInt(u"W", u"v", c.value, c.base));
        EXPECT_EQ(m_ini.GetString(u"W", u"v"), QLatin1String(c.expected))
            << c.value << "/" << c.base;
    }
    ASSERT_TRUE(m_ini.WriteBool(u"W", u"b", 7));
    EXPECT_EQ(m_ini.GetString(u"W", u"b"), QLatin1String("1"));
    ASSERT_TRUE(m_ini.WriteBool(u"W", u"b", 0));
    EXPECT_EQ(m_ini.GetString(u"W", u"b"), QLatin1String("0"));
    // The second argument is the number of digits: 0 gives an empty text, and -1 in 4 digits keeps
    // the low bits 1111.
    EXPECT_EQ(CIniFile::ToBinary(5, 0), QString());
    EXPECT_EQ(CIniFile::ToBinary(-1, 4), QLatin1String("1111"));
}

TEST_F(IniFileTest, NullArguments)
{
    ASSERT_TRUE(m_ini.WriteString(u"S", u"k", u"v"));
    // A null value empties the key but keeps it.
    ASSERT_TRUE(m_ini.WriteString(u"S", u"k", QStringView()));
    EXPECT_EQ(file(), QByteArray("[S]\nk=\n"));
    // A key that exists without a value gives an empty text here, not the default.
    EXPECT_EQ(m_ini.GetString(u"S", u"k", u"default"), QString());

    EXPECT_EQ(m_ini.GetString(QStringView(), u"k", u"default"), QLatin1String("default"));
    EXPECT_EQ(m_ini.GetString(u"S", QStringView()), QString());
    EXPECT_FALSE(m_ini.WriteString(QStringView(), u"k", u"v"));
    EXPECT_FALSE(m_ini.WriteString(u"S", QStringView(), u"v"));
    EXPECT_EQ(file(), QByteArray("[S]\nk=\n"));
}

TEST_F(IniFileTest, NullPathReadsDefaultsAndWritesNothing)
{
    ASSERT_TRUE(m_ini.WriteString(u"S", u"k", u"v"));
    m_ini.SetPathName(QStringView());
    // The file still holds k=v, so getting d proves that the old path is no longer used.
    EXPECT_EQ(m_ini.GetString(u"S", u"k", u"d"), QLatin1String("d"));
    EXPECT_EQ(m_ini.GetUInt(u"S", u"k", 9), 9u);
    EXPECT_FALSE(m_ini.WriteString(u"S", u"k", u"w"));
    EXPECT_FALSE(m_ini.WriteInt(u"S", u"k", 1));
    // The listing catches a stray file written to this folder under some other name.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("UserSetting.ini")});
    EXPECT_EQ(file(), QByteArray("[S]\nk=v\n"));
}

} // namespace
