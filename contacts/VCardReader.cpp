#include "VCardReader.h"

#include "ContactsModule.h"

#include "platform/text/CodePage.h"

#include <QFile>

namespace {

enum class Encoding { None, EightBit, QuotedPrintable, Base64 };
enum class Charset { Gb2312, ChineseGbk, Utf8, Other };

// Longest property line taken; the rest of a longer line is dropped.
constexpr qsizetype kMaxLine = 255;

Encoding encodingOf(const QByteArray &line)
{
    if (line.contains("ENCODING=8BIT"))
        return Encoding::EightBit;
    if (line.contains("ENCODING=QUOTED-PRINTABLE"))
        return Encoding::QuotedPrintable;
    if (line.contains("ENCODING=BASE64"))
        return Encoding::Base64;
    return Encoding::None;
}

Charset charsetOf(const QByteArray &line)
{
    if (line.contains("CHARSET=gb2312"))
        return Charset::Gb2312;
    if (line.contains("CHARSET=ChineseGBK"))
        return Charset::ChineseGbk;
    if (line.contains("CHARSET=utf-8"))
        return Charset::Utf8;
    return Charset::Other;
}

QByteArray valueOf(const QByteArray &line)
{
    const qsizetype colon = line.indexOf(':');
    return colon < 0 ? QByteArray() : line.mid(colon + 1);
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// "=XX" gives the byte XX; a '=' that ends the line is a soft line break and ends the value
// (continuation lines are not read).
QByteArray decodeQuotedPrintable(const QByteArray &value)
{
    QByteArray out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (c != '=') {
            out += c;
            continue;
        }
        if (i + 1 == value.size())
            break;
        if (i + 2 < value.size() && hexDigit(value[i + 1]) >= 0 && hexDigit(value[i + 2]) >= 0) {
            out += static_cast<char>(hexDigit(value[i + 1]) * 16 + hexDigit(value[i + 2]));
            i += 2;
            continue;
        }
        out += c;
    }
    return out;
}

QList<QByteArray> splitParts(const QByteArray &value)
{
    QList<QByteArray> parts;
    for (const QByteArray &part : value.split(';')) {
        if (!part.isEmpty())
            parts.append(part);
    }
    return parts;
}

bool hasWord(const QByteArray &line, const char *word)
{
    const QByteArray w(word);
    auto isWordChar = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')
               || c == '-' || c == '_';
    };
    for (qsizetype at = line.indexOf(w); at >= 0; at = line.indexOf(w, at + 1)) {
        const bool startOk = at == 0 || !isWordChar(line[at - 1]);
        const qsizetype end = at + w.size();
        const bool endOk = end == line.size() || !isWordChar(line[end]);
        if (startOk && endOk)
            return true;
    }
    return false;
}

QString text(const QByteArray &bytes)
{
    return FromAnsi(bytes, UserLanguage());
}

} // namespace

int CVCardReader::Load(QString path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const qint64 size = file.size();
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError || bytes.size() != size)
        return 0;
    return Parse(bytes);
}

int CVCardReader::Parse(const char *text)
{
    return Parse(QByteArray(text ? text : ""));
}

int CVCardReader::Parse(const QByteArray &input)
{
    *this = CVCardReader();
    // The text ends at its first NUL, as a C string does.
    m_text = input.left(input.indexOf('\0') < 0 ? input.size() : input.indexOf('\0'));

    const qsizetype version = m_text.indexOf("VERSION:2.1");
    if (version < 0)
        return 1;
    // The card's text starts after the version line's end; LF-only files are read as well as
    // CRLF ones.
    qsizetype start = version + 11;
    if (start < m_text.size() && m_text[start] == '\r')
        ++start;
    if (start < m_text.size() && m_text[start] == '\n')
        ++start;
    qsizetype end = m_text.indexOf("END:VCARD", start);
    if (end < 0)
        end = m_text.size();
    m_text = m_text.mid(start, end - start);
    m_nLength = m_text.size();
    m_nPos = 0;

    // The property that starts with `name` somewhere from the search position on, up to its
    // line end; empty when there is none (the position then stays).
    auto next = [this](const char *name) {
        const qsizetype at = m_text.indexOf(name, m_nPos);
        if (at < 0)
            return QByteArray();
        m_nPos = at + 1;
        qsizetype lineEnd = at;
        while (lineEnd < m_nLength && m_text[lineEnd] != '\r' && m_text[lineEnd] != '\n')
            ++lineEnd;
        return m_text.mid(at, std::min(lineEnd - at, kMaxLine));
    };

    const QByteArray n = next("N");
    const QByteArray fn = next("FN");
    const QByteArray org = next("ORG");
    const QByteArray title = next("TITLE");
    QByteArray tel[4];
    for (QByteArray &line : tel)
        line = next("TEL");
    const QByteArray email = next("EMAIL");

    if (!n.isEmpty()) {
        const Encoding enc = encodingOf(n);
        if (charsetOf(n) != Charset::Utf8
            && (enc == Encoding::None || enc == Encoding::QuotedPrintable)) {
            QList<QByteArray> parts = splitParts(valueOf(n));
            if (enc == Encoding::QuotedPrintable) {
                for (QByteArray &part : parts)
                    part = decodeQuotedPrintable(part);
            }
            if (!parts.isEmpty())
                m_sFirstName = text(parts[0]);
            if (parts.size() > 1)
                m_sLastName = text(parts[1]);
        }
    }
    if (!fn.isEmpty()) {
        const Encoding enc = encodingOf(fn);
        const Charset cs = charsetOf(fn);
        if (enc == Encoding::None && cs != Charset::Utf8)
            m_sFormatName = text(valueOf(fn));
        else if (enc == Encoding::QuotedPrintable && cs == Charset::ChineseGbk)
            m_sFormatName = text(decodeQuotedPrintable(valueOf(fn)));
    }
    if (!title.isEmpty()) {
        const Encoding enc = encodingOf(title);
        if (enc == Encoding::None && charsetOf(title) != Charset::Utf8)
            m_sTitle = text(valueOf(title));
        else if (enc == Encoding::QuotedPrintable)
            m_sTitle = text(decodeQuotedPrintable(valueOf(title)));
    }
    for (const QByteArray &line : tel) {
        if (line.isEmpty())
            continue;
        int kind = 0;
        if (hasWord(line, "WORK"))
            kind += 1;
        if (hasWord(line, "HOME"))
            kind += 2;
        if (hasWord(line, "CELL"))
            kind += 4;
        if (hasWord(line, "FAX"))
            kind += 8;
        if (hasWord(line, "VOICE"))
            kind += 16;
        const QString value = text(valueOf(line));
        switch (kind) {
        case 5:
        case 6:
        case 20:
            m_sMobileNum = value;
            break;
        case 9:
            m_sFaxNumW = value;
            break;
        case 17:
            m_sPhoneNumW = value;
            break;
        case 18:
            m_sPhoneNumH = value;
            break;
        default:
            break;
        }
    }
    if (!email.isEmpty())
        m_sEmail = text(valueOf(email));
    if (!org.isEmpty() && encodingOf(org) == Encoding::None && charsetOf(org) != Charset::Utf8) {
        const QList<QByteArray> parts = splitParts(valueOf(org));
        if (!parts.isEmpty())
            m_sCompany = text(parts[0]);
        if (parts.size() > 1)
            m_sDepartment = text(parts[1]);
    }
    return 1;
}
