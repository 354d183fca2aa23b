#include "contacts/ContactItem.h"
#include "contacts/ContactsModule.h"
#include "contacts/VCardReader.h"
#include "platform/text/CodePage.h"

#include "tests/support/TempFolder.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

CContactItem fullContact()
{
    CContactItem c;
    c.sFirstName = QStringLiteral("Ann");
    c.sLastName = QStringLiteral("Lee");
    c.sFormatName = QStringLiteral("Ann Lee");
    c.sCompany = QStringLiteral("Acme");
    c.sDepartment = QStringLiteral("R&D");
    c.sTitle = QStringLiteral("Boss");
    c.sPhoneNumW = QStringLiteral("111");
    c.sPhoneNumH = QStringLiteral("222");
    c.sMobileNum = QStringLiteral("333");
    c.sFaxNumW = QStringLiteral("444");
    c.sFaxNumH = QStringLiteral("555");
    c.sEmail = QStringLiteral("a@b.c");
    c.sFaxNumO = QStringLiteral("666");
    c.sAddress = QStringLiteral("1 Road");
    c.sPostCode = QStringLiteral("12345");
    c.sRemark = QStringLiteral("note");
    return c;
}

const char kGolden[] = "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=gb2312:Ann;Lee\r\n"
                       "FN;CHARSET=gb2312:Ann Lee\r\nORG;CHARSET=gb2312:Acme;R&D\r\n"
                       "TITLE;CHARSET=gb2312:Boss\r\nTEL;WORK;VOICE:111\r\nTEL;HOME;VOICE:222\r\n"
                       "TEL;CELL;VOICE:333\r\nTEL;WORK;FAX:444\r\nTEL;HOME;FAX:555\r\n"
                       "EMAIL;PREF;INTERNET:a@b.c\r\nEND:VCARD\r\n";

class VCardTest : public ::testing::Test
{
protected:
    void SetUp() override { SetUserLanguage(1033); }
    void TearDown() override { SetUserLanguage(1033); }
    TempFolder m_folder;
};

TEST_F(VCardTest, ExportWritesTheGoldenCardNamedAfterTheDisplayName)
{
    const CContactItem c = fullContact();
    ASSERT_EQ(c.ExportVCard(m_folder.path()), 1);
    // The other fax, the address, the postal code and the remark are not written.
    EXPECT_EQ(m_folder.read(QStringLiteral("Ann Lee.vcf")), QByteArray(kGolden));
    // A folder without the trailing separator gets one.
    QString folder = m_folder.path();
    folder.chop(1);
    QFile::remove(m_folder.file(QStringLiteral("Ann Lee.vcf")));
    ASSERT_EQ(c.ExportVCard(folder), 1);
    EXPECT_EQ(m_folder.read(QStringLiteral("Ann Lee.vcf")), QByteArray(kGolden));
}

TEST_F(VCardTest, ReadsBackWhatWasWrittenExceptTheHomeFax)
{
    ASSERT_EQ(fullContact().ExportVCard(m_folder.path()), 1);
    CContactItem back;
    back.sRemark = QStringLiteral("kept");
    ASSERT_EQ(back.ImportVCard(m_folder.file(QStringLiteral("Ann Lee.vcf"))), 1);
    const CContactItem c = fullContact();
    EXPECT_EQ(back.sFirstName, c.sFirstName);
    EXPECT_EQ(back.sLastName, c.sLastName);
    EXPECT_EQ(back.sFormatName, c.sFormatName);
    EXPECT_EQ(back.sCompany, c.sCompany);
    EXPECT_EQ(back.sDepartment, c.sDepartment);
    EXPECT_EQ(back.sTitle, c.sTitle);
    EXPECT_EQ(back.sPhoneNumW, c.sPhoneNumW);
    EXPECT_EQ(back.sPhoneNumH, c.sPhoneNumH);
    EXPECT_EQ(back.sMobileNum, c.sMobileNum);
    EXPECT_EQ(back.sFaxNumW, c.sFaxNumW);
    EXPECT_EQ(back.sEmail, c.sEmail);
    // No TEL kind fills the home fax, and fields not in a card are left as they were.
    EXPECT_TRUE(back.sFaxNumH.isEmpty());
    EXPECT_EQ(back.sRemark, QStringLiteral("kept"));
}

TEST_F(VCardTest, FileNameRules)
{
    struct Case
    {
        QString display, first, last, faxW, faxH, faxO;
        QString file; // empty: nothing written
    } cases[] = {
        {u"Boss"_qs, u"Ann"_qs, u"Lee"_qs, {}, {}, {}, u"Boss.vcf"_qs},
        {{}, u"Ann"_qs, u"Lee"_qs, u"1"_qs, {}, {}, u"AnnLee.vcf"_qs},
        {{}, {}, u"Lee"_qs, {}, {}, {}, u"Lee.vcf"_qs},
        {{}, {}, {}, u"444"_qs, u"555"_qs, {}, u"444.vcf"_qs},
        {{}, {}, {}, {}, u"555"_qs, u"666"_qs, u"555.vcf"_qs},
        {{}, {}, {}, {}, {}, u"666"_qs, u"666.vcf"_qs},
        {{}, {}, {}, {}, {}, {}, {}},
        // Names that are no valid file names stay inside the folder.
        {u"a/b\\c:d"_qs, {}, {}, {}, {}, {}, u"a_b_c_d.vcf"_qs},
        {u"../x"_qs, {}, {}, {}, {}, {}, u".._x.vcf"_qs},
        {u".."_qs, {}, {}, {}, {}, {}, u"__.vcf"_qs},
    };
    for (const Case &k : cases) {
        TempFolder folder;
        CContactItem c;
        c.sFormatName = k.display;
        c.sFirstName = k.first;
        c.sLastName = k.last;
        c.sFaxNumW = k.faxW;
        c.sFaxNumH = k.faxH;
        c.sFaxNumO = k.faxO;
        const int result = c.ExportVCard(folder.path());
        const QStringList files = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden);
        if (k.file.isEmpty()) {
            EXPECT_EQ(result, 0);
            EXPECT_TRUE(files.isEmpty());
        } else {
            EXPECT_EQ(result, 1) << k.file.toStdString();
            EXPECT_EQ(files, QStringList{k.file});
        }
        EXPECT_TRUE(QDir(folder.path() + u".."_qs).entryList({u"x.vcf"_qs}).isEmpty());
    }
}

TEST_F(VCardTest, SameNamesInOneExportRunKeepBothCards)
{
    CContactItem first;
    first.sFormatName = QStringLiteral("Sam");
    first.sFaxNumW = QStringLiteral("1");
    CContactItem second = first;
    second.sFaxNumW = QStringLiteral("2");
    CContactItem third = first;
    third.sFormatName = QStringLiteral("SAM");
    QStringList written;
    ASSERT_EQ(first.ExportVCard(m_folder.path(), &written), 1);
    ASSERT_EQ(second.ExportVCard(m_folder.path(), &written), 1);
    ASSERT_EQ(third.ExportVCard(m_folder.path(), &written), 1);
    EXPECT_EQ(written, (QStringList{u"Sam"_qs, u"Sam (2)"_qs, u"SAM (3)"_qs}));
    CContactItem a, b;
    ASSERT_EQ(a.ImportVCard(m_folder.file(u"Sam.vcf"_qs)), 1);
    ASSERT_EQ(b.ImportVCard(m_folder.file(u"Sam (2).vcf"_qs)), 1);
    EXPECT_EQ(a.sFaxNumW, u"1"_qs);
    EXPECT_EQ(b.sFaxNumW, u"2"_qs);
}

TEST_F(VCardTest, ExportFailsWhenTheFileCannotBeCreated)
{
    CContactItem c = fullContact();
    EXPECT_EQ(c.ExportVCard(m_folder.file(u"missing/folder"_qs)), 0);
}

TEST_F(VCardTest, TelKinds)
{
    struct Case
    {
        const char *line;
        QString CVCardReader::*field; // null: ignored
    } cases[] = {
        {"TEL;CELL:9", nullptr},
        {"TEL;CELL;VOICE:9", &CVCardReader::m_sMobileNum},
        {"TEL;WORK;CELL:9", &CVCardReader::m_sMobileNum},
        {"TEL;HOME;CELL:9", &CVCardReader::m_sMobileNum},
        {"TEL;WORK;FAX:9", &CVCardReader::m_sFaxNumW},
        {"TEL;WORK;VOICE:9", &CVCardReader::m_sPhoneNumW},
        {"TEL;HOME;VOICE:9", &CVCardReader::m_sPhoneNumH},
        {"TEL;HOME;FAX:9", nullptr},
        {"TEL;VOICE:9", nullptr},
        {"TEL;PREF;WORK;VOICE:9", &CVCardReader::m_sPhoneNumW},
    };
    QString CVCardReader::*const all[] = {&CVCardReader::m_sMobileNum,
                                          &CVCardReader::m_sFaxNumW,
                                          &CVCardReader::m_sFaxNumH,
                                          &CVCardReader::m_sPhoneNumW,
                                          &CVCardReader::m_sPhoneNumH};
    for (const Case &k : cases) {
        CVCardReader r;
        r.Parse(QByteArray("BEGIN:VCARD\r\nVERSION:2.1\r\n") + k.line + "\r\nEND:VCARD\r\n");
        for (auto field : all)
            EXPECT_EQ(r.*field, field == k.field ? u"9"_qs : QString()) << k.line;
    }
}

TEST_F(VCardTest, OnlyFourTelLinesAreRead)
{
    CVCardReader r;
    r.Parse("BEGIN:VCARD\r\nVERSION:2.1\r\nTEL;CELL:1\r\nTEL;HOME;FAX:2\r\nTEL;VOICE:3\r\n"
            "TEL;HOME;VOICE:4\r\nTEL;WORK;FAX:5\r\nEND:VCARD\r\n");
    EXPECT_EQ(r.m_sPhoneNumH, u"4"_qs);
    EXPECT_TRUE(r.m_sFaxNumW.isEmpty());
}

TEST_F(VCardTest, PropertiesAreFoundInOrderAsPlainText)
{
    // Kept as the format's readers have always done: a TITLE that contains "TEL" uses up a
    // TEL slot, so the fourth TEL line (the business fax) is not read.
    CContactItem c = fullContact();
    c.sTitle = QStringLiteral("HOTEL");
    ASSERT_EQ(c.ExportVCard(m_folder.path()), 1);
    CContactItem back;
    ASSERT_EQ(back.ImportVCard(m_folder.file(u"Ann Lee.vcf"_qs)), 1);
    EXPECT_EQ(back.sTitle, u"HOTEL"_qs);
    EXPECT_EQ(back.sMobileNum, u"333"_qs);
    EXPECT_TRUE(back.sFaxNumW.isEmpty());
}

TEST_F(VCardTest, NameLine)
{
    struct Case
    {
        const char *line;
        const char16_t *first, *last;
    } cases[] = {
        {"N;CHARSET=gb2312;ENCODING=QUOTED-PRINTABLE:=41=42;C", u"AB", u"C"},
        {"N;CHARSET=utf-8;ENCODING=QUOTED-PRINTABLE:=41=42;C", u"", u""},
        {"N;CHARSET=utf-8:Ann;Lee", u"", u""},
        {"N:;Lee", u"Lee", u""},
        {"N:Ann;Lee;Extra", u"Ann", u"Lee"},
        // A soft line break ends the value; its continuation is not read.
        {"N;ENCODING=QUOTED-PRINTABLE:=41=\r\n=42;C", u"A", u""},
        {"N;ENCODING=QUOTED-PRINTABLE:A=4;=zz", u"A=4", u"=zz"},
        {"N;ENCODING=8BIT:Ann;Lee", u"", u""},
    };
    for (const Case &k : cases) {
        CVCardReader r;
        r.Parse(QByteArray("BEGIN:VCARD\r\nVERSION:2.1\r\n") + k.line + "\r\nEND:VCARD\r\n");
        EXPECT_EQ(r.m_sFirstName, QString::fromUtf16(k.first)) << k.line;
        EXPECT_EQ(r.m_sLastName, QString::fromUtf16(k.last)) << k.line;
    }
}

TEST_F(VCardTest, CardsWithoutVersionTwoOneReadEmpty)
{
    ASSERT_TRUE(
        m_folder.write(u"v3.vcf"_qs, "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Ann;Lee\r\nEND:VCARD\r\n"));
    CContactItem c;
    EXPECT_EQ(c.ImportVCard(m_folder.file(u"v3.vcf"_qs)), 1);
    EXPECT_TRUE(c.sFirstName.isEmpty());
    EXPECT_EQ(c.ImportVCard(m_folder.file(u"missing.vcf"_qs)), 0);
}

TEST_F(VCardTest, OnlyTheFirstCardIsRead)
{
    CVCardReader r;
    r.Parse("BEGIN:VCARD\r\nVERSION:2.1\r\nN:Ann\r\nEND:VCARD\r\n"
            "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Bob\r\nFN:Bob\r\nEND:VCARD\r\n");
    EXPECT_EQ(r.m_sFirstName, u"Ann"_qs);
    EXPECT_TRUE(r.m_sFormatName.isEmpty());
}

TEST_F(VCardTest, LineFeedOnlyCardsReadWhole)
{
    CVCardReader r;
    r.Parse("BEGIN:VCARD\nVERSION:2.1\nN:Ann;Lee\nFN:Ann Lee\nTEL;WORK;FAX:444\nEND:VCARD\n");
    EXPECT_EQ(r.m_sFirstName, u"Ann"_qs);
    EXPECT_EQ(r.m_sLastName, u"Lee"_qs);
    EXPECT_EQ(r.m_sFormatName, u"Ann Lee"_qs);
    EXPECT_EQ(r.m_sFaxNumW, u"444"_qs);
}

TEST_F(VCardTest, LongLinesAreCutAt255Bytes)
{
    CVCardReader r;
    const QByteArray title(400, 'x');
    r.Parse("BEGIN:VCARD\r\nVERSION:2.1\r\nTITLE:" + title + "\r\nEMAIL:a@b.c\r\nEND:VCARD");
    EXPECT_EQ(r.m_sTitle, QString(255 - 6, u'x'));
    EXPECT_EQ(r.m_sEmail, u"a@b.c"_qs);
}

TEST_F(VCardTest, TextIsInTheCodePageOfTheLanguage)
{
    SetUserLanguage(2052);
    CContactItem c;
    c.sFormatName = QStringLiteral("张三");
    ASSERT_EQ(c.ExportVCard(m_folder.path()), 1);
    const QByteArray bytes = m_folder.read(u"张三.vcf"_qs);
    EXPECT_TRUE(bytes.contains("FN;CHARSET=gb2312:\xD5\xC5\xC8\xFD\r\n"));
    CContactItem back;
    ASSERT_EQ(back.ImportVCard(m_folder.file(u"张三.vcf"_qs)), 1);
    EXPECT_EQ(back.sFormatName, u"张三"_qs);
}

} // namespace
