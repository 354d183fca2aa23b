#include "ContactItem.h"

#include "ContactsModule.h"
#include "VCardReader.h"

#include "platform/text/CodePage.h"

#include <QFile>

#include <algorithm>
#include <initializer_list>

namespace {

// Characters that cannot stand in a file name here or on the systems the files go to; a name
// made of dots only would name the folder itself or its parent.
QString safeFileName(const QString &name)
{
    QString out = name;
    for (QChar &c : out) {
        if (c.unicode() < 0x20 || QStringView(u"/\\:*?\"<>|").contains(c))
            c = u'_';
    }
    bool onlyDots = true;
    for (QChar c : out)
        onlyDots = onlyDots && c == u'.';
    if (onlyDots)
        out.fill(u'_');
    return out;
}

// The text in the ANSI code page, quoted-printable: every byte that is not a printable
// character, and '=' and ';', as "=XX".
QByteArray quotedPrintable(const QString &text)
{
    const QByteArray bytes = ToAnsi(text, UserLanguage());
    QByteArray out;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b > 0x7E || b == '=' || b == ';') {
            static const char kHex[] = "0123456789ABCDEF";
            out += '=';
            out += kHex[b >> 4];
            out += kHex[b & 15];
        } else {
            out += c;
        }
    }
    return out;
}

// One property line of a card: the texts in the ANSI code page, separated by ';'. When one of
// them holds a ';' or a line break, which would split it on reading, all are quoted-printable
// instead.
QByteArray cardProperty(const char *head, std::initializer_list<QString> texts)
{
    const bool encode = std::any_of(texts.begin(), texts.end(), [](const QString &text) {
        return text.contains(u';') || text.contains(u'\r') || text.contains(u'\n');
    });
    QByteArray line = head;
    if (encode)
        line += ";ENCODING=QUOTED-PRINTABLE";
    line += ':';
    bool first = true;
    for (const QString &text : texts) {
        if (!first)
            line += ';';
        first = false;
        line += encode ? quotedPrintable(text) : ToAnsi(text, UserLanguage());
    }
    return line + "\r\n";
}

void appendCsvField(QString &row, const QString &value)
{
    if (!row.isEmpty())
        row += u',';
    row += u'"';
    // An empty field is written as a single blank (spreadsheets of the other side expect it);
    // quotes inside a value are doubled, so that commas, quotes and line breaks stay inside it.
    if (value.isEmpty()) {
        row += u' ';
    } else {
        QString escaped = value;
        escaped.replace(u'"', QStringLiteral("\"\""));
        row += escaped;
    }
    row += u'"';
}

} // namespace

int CContactItem::ExportVCard(QString folder, QStringList *written) const
{
    QString name;
    if (!sFormatName.isEmpty())
        name = sFormatName;
    else if (!sFirstName.isEmpty() || !sLastName.isEmpty())
        name = sFirstName + sLastName;
    else if (!sFaxNumW.isEmpty())
        name = sFaxNumW;
    else if (!sFaxNumH.isEmpty())
        name = sFaxNumH;
    else if (!sFaxNumO.isEmpty())
        name = sFaxNumO;
    else
        return 0;
    name = safeFileName(name);
    if (written) {
        const QString base = name;
        for (int n = 2; written->contains(name, Qt::CaseInsensitive); ++n)
            name = QStringLiteral("%1 (%2)").arg(base).arg(n);
    }

    if (!folder.endsWith(u'/'))
        folder += u'/';
    const QString path = folder + name + QStringLiteral(".vcf");

    QByteArray bytes = "BEGIN:VCARD\r\nVERSION:2.1\r\n";
    bytes += cardProperty("N;CHARSET=gb2312", {sFirstName, sLastName});
    bytes += cardProperty("FN;CHARSET=gb2312", {sFormatName});
    bytes += cardProperty("ORG;CHARSET=gb2312", {sCompany, sDepartment});
    bytes += cardProperty("TITLE;CHARSET=gb2312", {sTitle});
    bytes += cardProperty("TEL;WORK;VOICE", {sPhoneNumW});
    bytes += cardProperty("TEL;HOME;VOICE", {sPhoneNumH});
    bytes += cardProperty("TEL;CELL;VOICE", {sMobileNum});
    bytes += cardProperty("TEL;WORK;FAX", {sFaxNumW});
    bytes += cardProperty("TEL;HOME;FAX", {sFaxNumH});
    bytes += cardProperty("EMAIL;PREF;INTERNET", {sEmail});
    bytes += cardProperty("TEL;FAX", {sFaxNumO});
    // The texts that may hold line breaks and ';': quoted-printable, the address as the
    // street of ADR and the postal code in its place.
    bytes += "ADR;CHARSET=gb2312;ENCODING=QUOTED-PRINTABLE:;;" + quotedPrintable(sAddress) + ";;;"
             + quotedPrintable(sPostCode) + ";\r\n";
    bytes += "NOTE;CHARSET=gb2312;ENCODING=QUOTED-PRINTABLE:" + quotedPrintable(sRemark) + "\r\n";
    bytes += "END:VCARD\r\n";

    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    const bool ok = file.write(bytes) == bytes.size();
    file.close();
    if (!ok || file.error() != QFileDevice::NoError)
        return 0;
    if (written)
        written->append(name);
    return 1;
}

int CContactItem::ImportVCard(QString path)
{
    CVCardReader reader;
    if (!reader.Load(path))
        return 0;
    const CContactItem &card = reader.m_cards.front();
    sFirstName = card.sFirstName;
    sLastName = card.sLastName;
    sFormatName = card.sFormatName;
    sFaxNumH = card.sFaxNumH;
    sFaxNumW = card.sFaxNumW;
    sPhoneNumH = card.sPhoneNumH;
    sPhoneNumW = card.sPhoneNumW;
    sMobileNum = card.sMobileNum;
    sEmail = card.sEmail;
    sCompany = card.sCompany;
    sTitle = card.sTitle;
    sDepartment = card.sDepartment;
    // Fields our own cards do not carry keep what the contact holds unless the card gives them.
    for (auto field : {&CContactItem::sFaxNumO,
                       &CContactItem::sAddress,
                       &CContactItem::sPostCode,
                       &CContactItem::sRemark}) {
        if (!(card.*field).isEmpty())
            this->*field = card.*field;
    }
    return 1;
}

int CContactItem::ExportCSV(FILE *file) const
{
    if (!file)
        return 0;
    // The order of the export's header line.
    const QString *const fields[] = {&sFirstName,
                                     &sLastName,
                                     &sFormatName,
                                     &sCompany,
                                     &sDepartment,
                                     &sTitle,
                                     &sAddress,
                                     &sPostCode,
                                     &sFaxNumH,
                                     &sFaxNumW,
                                     &sFaxNumO,
                                     &sPhoneNumH,
                                     &sPhoneNumW,
                                     &sMobileNum,
                                     &sEmail,
                                     &sRemark};
    QString row;
    for (const QString *field : fields)
        appendCsvField(row, *field);
    row += QStringLiteral("\r\n");
    const QByteArray bytes = ToAnsi(row, UserLanguage());
    return std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), file)
                   == static_cast<size_t>(bytes.size())
               ? 1
               : 0;
}
