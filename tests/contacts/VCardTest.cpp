/*
 * Checks vCard export and import from both ends. Contacts written by ExportVCard are compared with
 * exact bytes or read back through ImportVCard, while cards in the style of other programs go as
 * text straight to CVCardReader::Parse, mostly by way of onlyCard. Export works on files in a
 * temporary folder owned by the fixture. The user language is shared state that decides the code
 * page of exported text, so the fixture sets it before and after each test. Table-driven tests
 * stream the case's text or language into most expectations, so a failure names its row.
 */
#include "contacts/ContactItem.h"
#include "contacts/ContactsModule.h"
#include "contacts/VCardReader.h"
#include "platform/text/CodePage.h"

#include "tests/support/TempFolder.h"

#include <QDir>
#include <QStringEncoder>

#include <gtest/gtest.h>

namespace {

// Each field gets a different value, so a field read into the wrong place cannot compare equal by
// chance. The display name also decides the file name: tests that export this contact unchanged
// look for "Ann Lee.vcf".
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

// The exact bytes expected for fullContact(). Our own N line puts the first name first
// ("Ann;Lee"), the reverse of the order expected from other programs' cards below. In ADR the
// street is the third part and the post code the sixth; the other parts stay empty. ADR and NOTE
// are labelled quoted-printable, yet these plain texts look the same in that encoding.
const char kGolden[] = "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=gb2312:Ann;Lee\r\n"
                       "FN;CHARSET=gb2312:Ann Lee\r\nORG;CHARSET=gb2312:Acme;R&D\r\n"
                       "TITLE;CHARSET=gb2312:Boss\r\nTEL;WORK;VOICE:111\r\nTEL;HOME;VOICE:222\r\n"
                       "TEL;CELL;VOICE:333\r\nTEL;WORK;FAX:444\r\nTEL;HOME;FAX:555\r\n"
                       "EMAIL;PREF;INTERNET:a@b.c\r\nTEL;FAX:666\r\n"
                       "ADR;CHARSET=gb2312;ENCODING=QUOTED-PRINTABLE:;;1 Road;;;12345;\r\n"
                       "NOTE;CHARSET=gb2312;ENCODING=QUOTED-PRINTABLE:note\r\nEND:VCARD\r\n";
// What earlier versions wrote: the first ten properties only.
const char kOldExport[]
    = "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=gb2312:Ann;Lee\r\n"
      "FN;CHARSET=gb2312:Ann Lee\r\nORG;CHARSET=gb2312:Acme;R&D\r\n"
      "TITLE;CHARSET=gb2312:Boss\r\nTEL;WORK;VOICE:111\r\nTEL;HOME;VOICE:222\r\n"
      "TEL;CELL;VOICE:333\r\nTEL;WORK;FAX:444\r\nTEL;HOME;FAX:555\r\n"
      "EMAIL;PREF;INTERNET:a@b.c\r\nEND:VCARD\r\n";

// The fields a vCard carries, ours and the others'.
QString CContactItem::*const kCardFields[] = {&CContactItem::sFirstName,
                                              &CContactItem::sLastName,
                                              &CContactItem::sFormatName,
                                              &CContactItem::sCompany,
                                              &CContactItem::sDepartment,
                                              &CContactItem::sTitle,
                                              &CContactItem::sPhoneNumW,
                                              &CContactItem::sPhoneNumH,
                                              &CContactItem::sMobileNum,
                                              &CContactItem::sFaxNumW,
                                              &CContactItem::sFaxNumH,
                                              &CContactItem::sEmail};

// The only card of `text`; an empty contact (and a failed expectation) when there is not
// exactly one.
CContactItem onlyCard(const QByteArray &text)
{
    CVCardReader r;
    // Parse returns the number of cards it kept in m_cards. An ASSERT cannot stand here, because
    // it leaves with a plain return and this function has to return a contact. The size is
    // therefore tested again below, so that front() is not called on an empty list.
    EXPECT_EQ(r.Parse(text), 1) << text.constData();
    return r.m_cards.size() == 1 ? r.m_cards.front() : CContactItem();
}

// GoogleTest builds a new fixture object for each test, so each one starts with its own m_folder
// and no files of another test.
class VCardTest : public ::testing::Test
{
protected:
    void SetUp() override { SetUserLanguage(1033); }
    // Some tests switch to language 2052 and may stop early at a failed ASSERT. Resetting here,
    // not at the end of those tests, keeps the language from reaching the next one.
    void TearDown() override { SetUserLanguage(1033); }
    TempFolder m_folder;
};

TEST_F(VCardTest, ExportWritesTheGoldenCardNamedAfterTheDisplayName)
{
    const CContactItem c = fullContact();
    ASSERT_EQ(c.ExportVCard(m_folder.path()), 1);
    EXPECT_EQ(m_folder.read(QStringLiteral("Ann Lee.vcf")), QByteArray(kGolden));
    // A folder without the trailing separator gets one.
    QString folder = m_folder.path();
    // path() ends with a separator, which is cut off here. If the export did not put it back, the
    // file name would be glued to the folder's name and the file would land beside the folder.
    folder.chop(1);
    // The first export has to go, or the second comparison could pass on the file left from it.
    QFile::remove(m_folder.file(QStringLiteral("Ann Lee.vcf")));
    ASSERT_EQ(c.ExportVCard(folder), 1);
    EXPECT_EQ(m_folder.read(QStringLiteral("Ann Lee.vcf")), QByteArray(kGolden));
}

TEST_F(VCardTest, OwnExportReadsBackWithEveryField)
{
    ASSERT_EQ(fullContact().ExportVCard(m_folder.path()), 1);
    CContactItem back;
    // The card carries a NOTE, so this text must be replaced by "note". The same preset survives
    // further down, where the older card has no NOTE line.
    back.sRemark = QStringLiteral("kept");
    ASSERT_EQ(back.ImportVCard(m_folder.file(QStringLiteral("Ann Lee.vcf"))), 1);
    const CContactItem c = fullContact();
    // The loop covers the fields that both the present and the older export carry, so it can serve
    // for both. The other fax, the address, the post code and the remark are compared one by one
    // because the older card has no lines for them.
    for (auto field : kCardFields)
        EXPECT_EQ(back.*field, c.*field);
    EXPECT_EQ(back.sFaxNumO, c.sFaxNumO);
    EXPECT_EQ(back.sAddress, c.sAddress);
    EXPECT_EQ(back.sPostCode, c.sPostCode);
    EXPECT_EQ(back.sRemark, c.sRemark);

    // A card of an earlier export is still read as ours (first name first); fields it does
    // not carry are left as they were.
    m_folder.write(QStringLiteral("old.vcf"), kOldExport);
    CContactItem old;
    // Marks a field the older card does not mention: an import that cleared the contact first
    // would lose it.
    old.sRemark = QStringLiteral("kept");
    ASSERT_EQ(old.ImportVCard(m_folder.file(QStringLiteral("old.vcf"))), 1);
    for (auto field : kCardFields)
        EXPECT_EQ(old.*field, c.*field);
    EXPECT_EQ(old.sRemark, QStringLiteral("kept"));
    EXPECT_TRUE(old.sFaxNumO.isEmpty());

    // A contact without a first name keeps its last name where it was; a title that holds
    // "TEL" takes no number's place; blanks around a value stay.
    CContactItem lee = fullContact();
    // `back` still holds "Ann" from the first import when this card is read into it. The
    // comparison below therefore also shows that an empty first name in the card replaces the old
    // value and does not let "Lee" slide into its place.
    lee.sFirstName.clear();
    lee.sTitle = QStringLiteral("HOTEL");
    lee.sFormatName = QStringLiteral("Lee");
    lee.sCompany = QStringLiteral(" Acme ");
    ASSERT_EQ(lee.ExportVCard(m_folder.path()), 1);
    ASSERT_EQ(back.ImportVCard(m_folder.file(QStringLiteral("Lee.vcf"))), 1);
    for (auto field : kCardFields)
        EXPECT_EQ(back.*field, lee.*field);
}

// A ';' or a line break inside a text of our own card would split it on reading: such a
// property is written quoted-printable and reads back whole, in any language's code page.
TEST_F(VCardTest, OwnExportKeepsSeparatorsAndLineBreaksInsideTheirTexts)
{
    // Runs once for each code page, since the same separators must survive whichever one the text
    // is written in.
    for (const int language : {1033, 2052}) {
        SetUserLanguage(language);
        CContactItem c = fullContact();
        // The texts put ';' and line breaks at the start, in the middle and at the end, as both
        // "\r\n" and a bare "\n". Reading back must return the same kind of break, not a
        // normalised one.
        c.sFirstName = u"A;B"_qs;
        c.sLastName = u"Lee\r\nJr;"_qs;
        // Each name uses letters that the code page of its language can hold: Chinese characters
        // for 2052, "ë" for 1033. A character outside the code page could not come back from the
        // file.
        c.sFormatName = language == 2052 ? u"张;三"_qs : u"Zoë;Lee"_qs;
        c.sCompany = u";Acme\nInc"_qs;
        c.sDepartment = u"R;D"_qs;
        // The '=' is here because quoted-printable uses it as its own escape sign. Written bare,
        // it could be taken for the start of an encoded byte on reading.
        c.sTitle = u"Boss;\r\nChief = head"_qs;
        c.sFaxNumW = u"1\n2"_qs;
        c.sEmail = u"a;b@c.d"_qs;
        ASSERT_EQ(c.ExportVCard(m_folder.path()), 1);
        // A ';' is allowed in a file name, so the display name is used for the file unchanged,
        // unlike the characters replaced in FileNameRules.
        const QString name = c.sFormatName + u".vcf"_qs;
        const QString file = m_folder.file(name);
        CContactItem back;
        ASSERT_EQ(back.ImportVCard(file), 1) << language;
        for (auto field : kCardFields)
            EXPECT_EQ(back.*field, c.*field) << language;
        EXPECT_EQ(back.sFaxNumO, c.sFaxNumO);
        EXPECT_EQ(back.sRemark, c.sRemark);
        // Each property on one line: thirteen of them, with BEGIN, VERSION and END.
        EXPECT_EQ(m_folder.read(name).count("\r\n"), 16) << language;
        // Every CRLF contains one line feed, so equal counts prove that no bare '\n' is left. The
        // fax "1\n2" written raw would raise this count to 17 while the CRLF count stayed at 16.
        EXPECT_EQ(m_folder.read(name).count('\n'), 16) << language;
        QFile::remove(file);
    }
}

// The file takes its name from the first of these that has text: the display name, first and last
// name joined without a blank, the work fax, the home fax, the other fax. So "Ann", "Lee" and fax
// "1" give "AnnLee.vcf", and faxes "444" and "555" give "444.vcf". A contact with none of them is
// not written, and the result is 0.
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
        // A new folder for each case, so that the listing below can be compared with exactly one
        // file name.
        TempFolder folder;
        CContactItem c;
        c.sFormatName = k.display;
        c.sFirstName = k.first;
        c.sLastName = k.last;
        c.sFaxNumW = k.faxW;
        c.sFaxNumH = k.faxH;
        c.sFaxNumO = k.faxO;
        const int result = c.ExportVCard(folder.path());
        // Hidden files are listed too, because a name that begins with a dot, such as ".._x.vcf",
        // counts as hidden on Unix systems and would otherwise be missed.
        const QStringList files = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden);
        if (k.file.isEmpty()) {
            EXPECT_EQ(result, 0);
            EXPECT_TRUE(files.isEmpty());
        } else {
            EXPECT_EQ(result, 1) << k.file.toStdString();
            EXPECT_EQ(files, QStringList{k.file});
        }
        // With its slash kept, the display name "../x" would create x.vcf in the parent folder.
        // The listing of the folder itself could not show that, so the parent is searched as well.
        EXPECT_TRUE(QDir(folder.path() + u".."_qs).entryList({u"x.vcf"_qs}).isEmpty());
    }
}

// The list passed as second argument holds the names already given out in one run, and each export
// adds its own. Without it a second "Sam" would have the same file name as the first.
TEST_F(VCardTest, SameNamesInOneExportRunKeepBothCards)
{
    CContactItem first;
    first.sFormatName = QStringLiteral("Sam");
    first.sFaxNumW = QStringLiteral("1");
    CContactItem second = first;
    second.sFaxNumW = QStringLiteral("2");
    CContactItem third = first;
    // Differs from the first name only in case. It must still count as the same name, because on a
    // file system that ignores case SAM.vcf would overwrite Sam.vcf.
    third.sFormatName = QStringLiteral("SAM");
    QStringList written;
    ASSERT_EQ(first.ExportVCard(m_folder.path(), &written), 1);
    ASSERT_EQ(second.ExportVCard(m_folder.path(), &written), 1);
    ASSERT_EQ(third.ExportVCard(m_folder.path(), &written), 1);
    // "Sam" is free and stays as it is, the second becomes "Sam (2)", and "SAM" finds both taken
    // and becomes "SAM (3)" with its own spelling kept. The names are listed without the
    // extension.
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
    // The folder does not exist. The export does not create it but reports 0.
    EXPECT_EQ(c.ExportVCard(m_folder.file(u"missing/folder"_qs)), 0);
}

TEST_F(VCardTest, PhoneCardOfVersionTwoOne)
{
    // Lower-case names and parameters, a quoted-printable name that begins with a soft line
    // break, e-mail before the numbers, typed numbers without VOICE and a second mobile.
    const CContactItem c = onlyCard(
        "BEGIN:VCARD\r\n"
        "version:2.1\r\n"
        "n;charset=utf-8;encoding=quoted-printable:=\r\n"
        "=E5=BC=A0;=E4=B8=89;;;\r\n"
        "FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=E5=BC=A0=E4=B8=89\r\n"
        "EMAIL;HOME:zs@example.com\r\n"
        "TEL;CELL:+86 138 0000 0001\r\n"
        "TEL;CELL:+86 138 0000 0002\r\n"
        "TEL;WORK:010 1111\r\n"
        "TEL;HOME;FAX:010 2222\r\n"
        "TEL;WORK;FAX:010 3333\r\n"
        "ORG;CHARSET=UTF-8:Acme;Sales\r\n"
        "END:VCARD\r\n");
    // Other programs write the last name first. The soft line break after the colon is dropped,
    // then the bytes are decoded as UTF-8, so the part before the first ';' is the last name and
    // the next one the first name.
    EXPECT_EQ(c.sLastName, u"张"_qs);
    EXPECT_EQ(c.sFirstName, u"三"_qs);
    EXPECT_EQ(c.sFormatName, u"张三"_qs);
    EXPECT_EQ(c.sEmail, u"zs@example.com"_qs);
    EXPECT_EQ(c.sMobileNum, u"+86 138 0000 0001"_qs);
    EXPECT_EQ(c.sPhoneNumW, u"010 1111"_qs);
    // The second mobile number must be dropped, not moved to the phone field that is still free. A
    // plain further number does move there, as TelKinds shows.
    EXPECT_TRUE(c.sPhoneNumH.isEmpty());
    // The home fax stands before the work fax in the card, so the TYPE words decide the field
    // here, not the order of the lines.
    EXPECT_EQ(c.sFaxNumH, u"010 2222"_qs);
    EXPECT_EQ(c.sFaxNumW, u"010 3333"_qs);
    EXPECT_EQ(c.sCompany, u"Acme"_qs);
    EXPECT_EQ(c.sDepartment, u"Sales"_qs);
}

TEST_F(VCardTest, MailProgramCardOfVersionThree)
{
    // UTF-8 without a CHARSET, grouped properties, TYPE lists, escapes, folded lines and a
    // folded photo that is no field of a contact.
    const CContactItem c = onlyCard("BEGIN:VCARD\r\n"
                                    "VERSION:3.0\r\n"
                                    "PRODID:-//Example//Phone 17.0//EN\r\n"
                                    "N:Müller;Jürgen;;Dr.;\r\n"
                                    "FN:Dr. Jürgen Müller\r\n"
                                    "ORG:Müller & Söhne\\, GmbH;Einkauf\r\n"
                                    "TITLE:Leiter\\nEinkauf\r\n"
                                    "item1.EMAIL;type=INTERNET;type=pref:jm@example.de\r\n"
                                    "TEL;type=CELL;type=VOICE;type=pref:+49 170 1234567\r\n"
                                    "TEL;type=WORK;type=VOICE:+49 30 123\r\n"
                                    "TEL;type=WORK;type=FAX:+49 30 124\r\n"
                                    "item2.ADR;type=WORK:;;Hauptstr. 1;Berlin;;10115;Germany\r\n"
                                    "NOTE:a note fol\r\n"
                                    " ded over two lines\r\n"
                                    "PHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQ\r\n"
                                    " SkZJRg==\r\n"
                                    "END:VCARD\r\n");
    // The fourth part of N, "Dr.", goes into neither the last nor the first name. It shows only in
    // the display name, which comes from FN.
    EXPECT_EQ(c.sLastName, u"Müller"_qs);
    EXPECT_EQ(c.sFirstName, u"Jürgen"_qs);
    EXPECT_EQ(c.sFormatName, u"Dr. Jürgen Müller"_qs);
    // The card holds a backslash before the comma; the escape is removed and the comma kept. Only
    // the bare ';' after "GmbH" separates the company from the department.
    EXPECT_EQ(c.sCompany, u"Müller & Söhne, GmbH"_qs);
    EXPECT_EQ(c.sDepartment, u"Einkauf"_qs);
    // In the card this is a backslash and the letter n, which the reader turns into a real line
    // feed.
    EXPECT_EQ(c.sTitle, u"Leiter\nEinkauf"_qs);
    EXPECT_EQ(c.sEmail, u"jm@example.de"_qs);
    EXPECT_EQ(c.sMobileNum, u"+49 170 1234567"_qs);
    EXPECT_EQ(c.sPhoneNumW, u"+49 30 123"_qs);
    EXPECT_EQ(c.sFaxNumW, u"+49 30 124"_qs);
    // The parts of ADR that have text are joined with ", " and empty ones leave no extra comma.
    // The post code is taken out of the row: "Hauptstr. 1", "Berlin" and "Germany" form the
    // address, "10115" goes to its own field.
    EXPECT_EQ(c.sAddress, u"Hauptstr. 1, Berlin, Germany"_qs);
    EXPECT_EQ(c.sPostCode, u"10115"_qs);
    // A line that begins with a blank continues the one before, and that one blank is removed:
    // "fol" and "ded" become "folded". The second line of the photo is joined in the same way, so
    // its data is not taken for a property.
    EXPECT_EQ(c.sRemark, u"a note folded over two lines"_qs);
}

TEST_F(VCardTest, CardOfVersionFour)
{
    // The lines end in a bare line feed here, which must separate properties just as CRLF does.
    const CContactItem c = onlyCard("BEGIN:VCARD\n"
                                    "VERSION:4.0\n"
                                    "FN:Ann Lee\n"
                                    "N:Lee;Ann;;;\n"
                                    "TEL;VALUE=uri;TYPE=\"work,voice\";PREF=1:tel:+1-555-0100\n"
                                    "TEL;VALUE=uri;TYPE=\"home,fax\":tel:+1-555-0101\n"
                                    "TEL;TYPE=cell:+1-555-0102\n"
                                    "EMAIL;TYPE=work:ann@example.com\n"
                                    "END:VCARD\n");
    EXPECT_EQ(c.sFirstName, u"Ann"_qs);
    EXPECT_EQ(c.sLastName, u"Lee"_qs);
    EXPECT_EQ(c.sFormatName, u"Ann Lee"_qs);
    // The quoted list "work,voice" is split into two types, and the "tel:" in front of the number
    // is removed because the value is a URI.
    EXPECT_EQ(c.sPhoneNumW, u"+1-555-0100"_qs);
    EXPECT_EQ(c.sFaxNumH, u"+1-555-0101"_qs);
    EXPECT_EQ(c.sMobileNum, u"+1-555-0102"_qs);
    EXPECT_EQ(c.sEmail, u"ann@example.com"_qs);
}

// In each row "9" is the number under test and must end up in the named field and in no other. "8"
// only occupies a place. For example, with two work faxes 8 and 9, the 8 takes the work fax and
// the 9 moves on to the home fax. CELL wins over WORK, and a number without a type counts as a
// work phone.
TEST_F(VCardTest, TelKinds)
{
    struct Case
    {
        const char *lines;
        QString CContactItem::*field; // null: no number taken
    } cases[] = {
        {"TEL;CELL:9", &CContactItem::sMobileNum},
        {"TEL;CELL;VOICE:9", &CContactItem::sMobileNum},
        {"TEL;WORK;CELL:9", &CContactItem::sMobileNum},
        {"TEL;WORK:9", &CContactItem::sPhoneNumW},
        {"TEL;HOME:9", &CContactItem::sPhoneNumH},
        {"TEL;PREF;WORK;VOICE:9", &CContactItem::sPhoneNumW},
        {"tel;type=HOME;type=voice:9", &CContactItem::sPhoneNumH},
        {"TEL;VOICE:9", &CContactItem::sPhoneNumW},
        {"TEL:9", &CContactItem::sPhoneNumW},
        {"TEL;WORK;FAX:9", &CContactItem::sFaxNumW},
        {"TEL;HOME;FAX:9", &CContactItem::sFaxNumH},
        {"TEL;TYPE=work,fax:9", &CContactItem::sFaxNumW},
        {"TEL;FAX:9", &CContactItem::sFaxNumO},
        {"TEL;PAGER:9", nullptr},
        {"TEL;CELL:", nullptr},
        // The first number of a kind wins; further faxes take the fax fields still free,
        // further plain numbers the home phone.
        {"TEL;WORK;FAX:9\r\nTEL;WORK;FAX:8", &CContactItem::sFaxNumW},
        {"TEL;WORK;FAX:8\r\nTEL;WORK;FAX:9", &CContactItem::sFaxNumH},
        {"TEL;CELL:9\r\nTEL;CELL:8", &CContactItem::sMobileNum},
        {"TEL;WORK:8\r\nTEL:9", &CContactItem::sPhoneNumH},
    };
    QString CContactItem::*const numbers[] = {&CContactItem::sMobileNum,
                                              &CContactItem::sFaxNumW,
                                              &CContactItem::sFaxNumH,
                                              &CContactItem::sFaxNumO,
                                              &CContactItem::sPhoneNumW,
                                              &CContactItem::sPhoneNumH};
    for (const Case &k : cases) {
        // FN:x gives the card something to keep. Rows such as the pager or the empty mobile fill
        // no field, and a card without any field is not counted, which would make onlyCard fail.
        const CContactItem c = onlyCard(QByteArray("BEGIN:VCARD\r\nVERSION:2.1\r\nFN:x\r\n")
                                        + k.lines + "\r\nEND:VCARD\r\n");
        for (auto field : numbers) {
            // A row with a null field matches none of the six, so all of them are checked for the
            // absence of "9".
            if (field == k.field)
                EXPECT_EQ(c.*field, u"9"_qs) << k.lines;
            else
                EXPECT_NE(c.*field, u"9"_qs) << k.lines;
        }
    }
}

// N is read as last name, then first name, while the columns of this table are first, last,
// display. An escaped ';' stays inside its part. Malformed quoted-printable is kept as it stands,
// so "A=4;=zz" comes back unchanged, and a soft line break between two encoded letters joins them
// to "éé".
TEST_F(VCardTest, NamesAndCharacterSets)
{
    struct Case
    {
        const char *lines;
        const char16_t *first, *last, *display;
    } cases[] = {
        {"N:Lee;Ann", u"Ann", u"Lee", u""},
        {"N:;Ann", u"Ann", u"", u""},
        {"N:Lee", u"", u"Lee", u""},
        {"N:O\\;Brien;Pat", u"Pat", u"O;Brien", u""},
        // "N" is a property's name, not a piece of text inside another one.
        {"FN:Ann Lee", u"", u"", u"Ann Lee"},
        {"NICKNAME:Nick\r\nN:Lee;Ann", u"Ann", u"Lee", u""},
        {"FN;CHARSET=ISO-8859-1:Ren\xE9", u"", u"", u"René"},
        {"FN:Ren\xC3\xA9", u"", u"", u"René"},
        {"FN:Ren\xE9", u"", u"", u"René"},
        {"FN;CHARSET=gb2312:\xD5\xC5\xC8\xFD", u"", u"", u"张三"},
        {"FN;CHARSET=x-unknown:Ren\xE9", u"", u"", u"René"},
        {"FN;CHARSET=UTF-8//TRANSLIT:Ren\xC3\xA9", u"", u"", u"René"},
        {"FN;ENCODING=BASE64:QW5u", u"", u"", u"Ann"},
        {"FN;ENCODING=QUOTED-PRINTABLE:A=4;=zz", u"", u"", u"A=4;=zz"},
        {"fn;encoding=quoted-printable;charset=utf-8:=C3=A9=\r\n=C3=A9", u"", u"", u"éé"},
        {"N;ENCODING=QUOTED-PRINTABLE;CHARSET=gb2312:=41=42;C", u"C", u"AB", u""},
    };
    for (const Case &k : cases) {
        // Without a CHARSET, bytes that form valid UTF-8 are read as UTF-8: C3 A9 gives one "é",
        // not two letters. A lone E9 is not valid UTF-8 and is read as the single-byte "é". An
        // unknown charset name ends the same way instead of losing the text.
        const CContactItem c = onlyCard(QByteArray("BEGIN:VCARD\r\nVERSION:2.1\r\n") + k.lines
                                        + "\r\nEND:VCARD\r\n");
        EXPECT_EQ(c.sFirstName, QString::fromUtf16(k.first)) << k.lines;
        EXPECT_EQ(c.sLastName, QString::fromUtf16(k.last)) << k.lines;
        EXPECT_EQ(c.sFormatName, QString::fromUtf16(k.display)) << k.lines;
    }
}

// Four cards begin but three are kept: the second holds only its version and is skipped. "Bob" is
// closed by the next BEGIN, and "Cy" by the end of the text, although its last line has no line
// break.
TEST_F(VCardTest, EveryCardOfAFileIsAContact)
{
    CVCardReader r;
    // An empty card between two, and a last card cut short; a card whose END was lost ends
    // where the next begins.
    EXPECT_EQ(r.Parse("BEGIN:VCARD\r\nVERSION:2.1\r\nN:Lee;Ann\r\nEND:VCARD\r\n"
                      "BEGIN:VCARD\r\nVERSION:3.0\r\nEND:VCARD\r\n"
                      "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Bob\r\n"
                      "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Cy\r\nTEL;TYPE=fax:1"),
              3);
    // Must stop the test on a mismatch, since the lines below index up to 2.
    ASSERT_EQ(r.m_cards.size(), 3u);
    EXPECT_EQ(r.m_cards[0].sFirstName, u"Ann"_qs);
    EXPECT_EQ(r.m_cards[1].sFormatName, u"Bob"_qs);
    // The fax belongs to the card after Bob's. It would show up here if the lost END let the two
    // cards run together.
    EXPECT_TRUE(r.m_cards[1].sFaxNumO.isEmpty());
    EXPECT_EQ(r.m_cards[2].sFormatName, u"Cy"_qs);
    EXPECT_EQ(r.m_cards[2].sFaxNumO, u"1"_qs);
}

TEST_F(VCardTest, UnicodeFilesWithAByteOrderMark)
{
    // The CHARSET label contradicts the real encoding on purpose. The byte order mark has to win:
    // a UTF-8 "ü" read as Windows-1252 would turn into two characters.
    const QString card = u"BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=Windows-1252:Müller;Jürgen\r\n"
                         "FN:Jürgen Müller 张\r\nEND:VCARD\r\n"_qs;
    QStringEncoder le(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    QStringEncoder be(QStringEncoder::Utf16BE, QStringEncoder::Flag::WriteBom);
    QStringEncoder utf8(QStringEncoder::Utf8, QStringEncoder::Flag::WriteBom);
    for (const QByteArray &bytes :
         {QByteArray(le.encode(card)), QByteArray(be.encode(card)), QByteArray(utf8.encode(card))}) {
        const CContactItem c = onlyCard(bytes);
        EXPECT_EQ(c.sLastName, u"Müller"_qs);
        EXPECT_EQ(c.sFirstName, u"Jürgen"_qs);
        EXPECT_EQ(c.sFormatName, u"Jürgen Müller 张"_qs);
    }
    // Without the mark, as some programs and iconv write it, and with a CJK character that
    // has a zero byte ("一" is 4E00) early on.
    const QString plain = u"\r\nBEGIN:VCARD\r\nVERSION:3.0\r\nFN:一 Ann Lee\r\nEND:VCARD\r\n"_qs;
    // Without the flag the encoder writes no mark, so the byte order can only be found from the
    // bytes. "B" is 42 00 in little-endian order but "一" is 00 4E, with its zero on the other
    // side, so a single zero byte must not decide the order. The text also begins with an empty
    // line, so BEGIN is not its first character.
    QStringEncoder bareLe(QStringEncoder::Utf16LE);
    QStringEncoder bareBe(QStringEncoder::Utf16BE);
    for (const QByteArray &bytes :
         {QByteArray(bareLe.encode(plain)), QByteArray(bareBe.encode(plain))}) {
        ASSERT_TRUE(m_folder.write(u"u.vcf"_qs, bytes));
        CContactItem c;
        ASSERT_EQ(c.ImportVCard(m_folder.file(u"u.vcf"_qs)), 1);
        EXPECT_EQ(c.sFormatName, u"一 Ann Lee"_qs);
    }
}

TEST_F(VCardTest, FilesWithoutAReadableCardAreNoContact)
{
    const char *texts[] = {
        "",
        "garbage\r\n\r\n",
        "N:Lee;Ann\r\nFN:Ann Lee\r\n",
        "BEGIN:VCARD\r\nVERSION:3.0\r\nEND:VCARD\r\n",
        "BEGIN:VCARD\r\nVERSION:4.0\r\nN:;;;;\r\nTEL;TYPE=pager:1\r\nX-FOO:bar\r\nEND:VCARD\r\n",
    };
    // Each text is tried both ways, as a string for Parse and as a file for ImportVCard. The third
    // has good N and FN lines but no BEGIN. The last is a complete card whose N holds only
    // separators and whose other lines fill no field.
    for (const char *text : texts) {
        CVCardReader r;
        EXPECT_EQ(r.Parse(text), 0) << text;
        ASSERT_TRUE(m_folder.write(u"none.vcf"_qs, text));
        CContactItem c;
        // An import that returns 0 must leave the contact as it was, so this name has to survive.
        c.sFirstName = u"kept"_qs;
        EXPECT_EQ(c.ImportVCard(m_folder.file(u"none.vcf"_qs)), 0) << text;
        EXPECT_EQ(c.sFirstName, u"kept"_qs);
    }
    CContactItem c;
    EXPECT_EQ(c.ImportVCard(m_folder.file(u"missing.vcf"_qs)), 0);
}

TEST_F(VCardTest, TextIsInTheCodePageOfTheLanguage)
{
    SetUserLanguage(2052);
    CContactItem c;
    c.sFormatName = QStringLiteral("张三");
    ASSERT_EQ(c.ExportVCard(m_folder.path()), 1);
    const QByteArray bytes = m_folder.read(u"张三.vcf"_qs);
    // The name is written as raw GB2312 bytes, two for each character. Quoted-printable is not
    // used for FN here, since the name holds neither a ';' nor a line break.
    EXPECT_TRUE(bytes.contains("FN;CHARSET=gb2312:\xD5\xC5\xC8\xFD\r\n"));
    CContactItem back;
    ASSERT_EQ(back.ImportVCard(m_folder.file(u"张三.vcf"_qs)), 1);
    EXPECT_EQ(back.sFormatName, u"张三"_qs);
}

} // namespace
