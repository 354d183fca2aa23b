#include "VCardReader.h"

#include "platform/text/CodePage.h"

#include <QFile>
#include <QStringDecoder>

#include <array>
#include <initializer_list>

namespace {

// A file larger than this is no address book (an export of thousands of contacts with their
// photos stays well below it); it is refused rather than read into memory.
constexpr qint64 kMaxFileBytes = 256LL * 1024 * 1024;

// One property line, unfolded.
struct Property
{
    QByteArray head;         // name and parameters as written, for the shape of our own cards
    QByteArray name;         // upper case, without its group ("item1.TEL" is "TEL")
    QList<QByteArray> types; // upper case: the TYPE values and the bare types of 2.1
    QByteArray encoding;     // upper case
    QByteArray charset;
    QByteArray value; // as written, still encoded
};

// What decoding a card's values depends on.
struct CardContext
{
    QByteArray version;
    bool ownExport = false;   // written by our export: ANSI bytes, first name first in N
    bool unicodeFile = false; // the file came with a byte-order mark: its text is Unicode
    int language = 1033;
};

// The properties our export writes, in its order: a card of exactly this shape is ours.
const std::array<const char *, 10> kOwnExportHeads = {"N;CHARSET=gb2312",
                                                      "FN;CHARSET=gb2312",
                                                      "ORG;CHARSET=gb2312",
                                                      "TITLE;CHARSET=gb2312",
                                                      "TEL;WORK;VOICE",
                                                      "TEL;HOME;VOICE",
                                                      "TEL;CELL;VOICE",
                                                      "TEL;WORK;FAX",
                                                      "TEL;HOME;FAX",
                                                      "EMAIL;PREF;INTERNET"};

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

// "=XX" gives the byte XX; any other byte, a lone '=' among them, is taken as it stands. Soft
// line breaks were joined when the lines were unfolded.
QByteArray decodeQuotedPrintable(const QByteArray &value)
{
    QByteArray out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (c == '=' && i + 2 < value.size() && hexDigit(value[i + 1]) >= 0
            && hexDigit(value[i + 2]) >= 0) {
            out += static_cast<char>(hexDigit(value[i + 1]) * 16 + hexDigit(value[i + 2]));
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

bool isQuotedPrintableHead(const QByteArray &line)
{
    const qsizetype colon = line.indexOf(':');
    return colon > 0 && line.left(colon).toUpper().contains("QUOTED-PRINTABLE");
}

// The text as logical lines: CR LF, LF and CR all end a line; a line that begins with a blank
// or a tab continues the one before (the blank is dropped); a quoted-printable value that
// ends in '=' (a soft line break) continues on the next line, whatever that begins with.
QList<QByteArray> logicalLines(const QByteArray &text)
{
    QList<QByteArray> lines;
    QByteArray current;
    bool haveCurrent = false;
    qsizetype pos = 0;
    const qsizetype n = text.size();
    while (pos <= n) {
        qsizetype end = pos;
        while (end < n && text[end] != '\r' && text[end] != '\n')
            ++end;
        const QByteArray line = text.mid(pos, end - pos);
        if (end < n && text[end] == '\r' && end + 1 < n && text[end + 1] == '\n')
            ++end;
        pos = end + 1;

        if (haveCurrent && current.endsWith('=') && isQuotedPrintableHead(current)) {
            current.chop(1);
            current += line;
            continue;
        }
        if (haveCurrent && !line.isEmpty() && (line[0] == ' ' || line[0] == '\t')) {
            current += line.mid(1);
            continue;
        }
        if (haveCurrent)
            lines.append(current);
        current = line;
        haveCurrent = true;
    }
    if (haveCurrent)
        lines.append(current);
    return lines;
}

// Splits at `separator` outside double quotes.
QList<QByteArray> splitOutsideQuotes(const QByteArray &text, char separator)
{
    QList<QByteArray> parts;
    QByteArray part;
    bool quoted = false;
    for (const char c : text) {
        if (c == '"')
            quoted = !quoted;
        if (c == separator && !quoted) {
            parts.append(part);
            part.clear();
        } else {
            part += c;
        }
    }
    parts.append(part);
    return parts;
}

QByteArray unquoted(QByteArray value)
{
    value = value.trimmed();
    if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
        value = value.mid(1, value.size() - 2);
    return value;
}

bool parseProperty(const QByteArray &line, Property &p)
{
    qsizetype colon = -1;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size() && colon < 0; ++i) {
        if (line[i] == '"')
            quoted = !quoted;
        else if (line[i] == ':' && !quoted)
            colon = i;
    }
    if (colon <= 0)
        return false;
    p = Property();
    p.head = line.left(colon);
    p.value = line.mid(colon + 1);
    const QList<QByteArray> parts = splitOutsideQuotes(p.head, ';');
    p.name = parts[0].trimmed().toUpper();
    const qsizetype dot = p.name.lastIndexOf('.');
    if (dot >= 0)
        p.name = p.name.mid(dot + 1);
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QByteArray param = parts[i].trimmed();
        const qsizetype eq = param.indexOf('=');
        if (eq < 0) {
            // 2.1 writes bare values: "TEL;WORK;FAX", "N;QUOTED-PRINTABLE".
            const QByteArray bare = param.toUpper();
            if (bare == "QUOTED-PRINTABLE" || bare == "BASE64" || bare == "8BIT" || bare == "7BIT")
                p.encoding = bare;
            else if (!bare.isEmpty())
                p.types.append(bare);
            continue;
        }
        const QByteArray key = param.left(eq).trimmed().toUpper();
        const QByteArray value = unquoted(param.mid(eq + 1));
        if (key == "TYPE") {
            for (const QByteArray &type : value.split(','))
                p.types.append(unquoted(type).toUpper());
        } else if (key == "ENCODING") {
            p.encoding = value.toUpper();
        } else if (key == "CHARSET") {
            p.charset = value;
        }
    }
    return true;
}

bool isUtf8Charset(const QByteArray &upper)
{
    return upper == "UTF-8" || upper == "UTF8";
}

// A CHARSET value handed to iconv: plain names only (no "//TRANSLIT" or other suffixes).
bool saneCharsetName(const QByteArray &name)
{
    if (name.isEmpty() || name.size() > 40)
        return false;
    for (const char c : name) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')
                        || c == '-' || c == '_' || c == '.' || c == ':';
        if (!ok)
            return false;
    }
    return true;
}

QString decodeText(const QByteArray &bytes, const QByteArray &charset, const CardContext &ctx)
{
    if (ctx.ownExport)
        return FromAnsi(bytes, ctx.language);
    const QByteArray upper = charset.trimmed().toUpper();
    if (!upper.isEmpty() && !ctx.unicodeFile && !isUtf8Charset(upper) && saneCharsetName(upper)) {
        // "gb2312" on cards is GBK in practice (our own export among the writers).
        const QByteArray name = upper == "GB2312" || upper == "GBK" || upper == "CHINESEGBK"
                                    ? QByteArray("CP936")
                                    : upper;
        const QString text = DecodeCodePage(bytes, name.constData());
        // An unknown character set gives nothing: fall back to the rule below.
        if (!text.isEmpty() || bytes.isEmpty())
            return text;
    }
    // Valid UTF-8 is UTF-8 (the default of 3.0 and 4.0, and what phones write); anything else
    // is in the ANSI code page.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return FromAnsi(bytes, ctx.language);
}

// The bytes of a value without its transfer encoding.
QByteArray decodeTransfer(const QByteArray &raw, const QByteArray &encoding)
{
    if (encoding == "QUOTED-PRINTABLE")
        return decodeQuotedPrintable(raw);
    if (encoding == "BASE64" || encoding == "B")
        return QByteArray::fromBase64(raw);
    return raw;
}

// Backslash escapes of the text: 3.0 and 4.0 escape "\n", ",", ";" and "\"; 2.1 only ";".
QString unescape(const QString &text, const CardContext &ctx)
{
    if (ctx.ownExport || !text.contains(u'\\'))
        return text;
    const bool modern = ctx.version != "2.1";
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != u'\\' || i + 1 == text.size()) {
            out += c;
            continue;
        }
        const QChar next = text[i + 1];
        if (next == u';') {
            out += next;
            ++i;
        } else if (modern && (next == u',' || next == u'\\')) {
            out += next;
            ++i;
        } else if (modern && (next == u'n' || next == u'N')) {
            out += u'\n';
            ++i;
        } else {
            out += c;
        }
    }
    return out;
}

// Blanks around a value are the writer's layout; our own export writes the fields as they
// are, so its values come back unchanged.
QString trimmedUnlessOwn(const QString &text, const CardContext &ctx)
{
    return ctx.ownExport ? text : text.trimmed();
}

// The components of a structured value (N, ORG, ADR): split at ';' that no backslash escapes.
// Our own export escapes nothing, and a double-byte code page may hold a backslash byte
// inside a character, so its values are split at every ';'.
QStringList components(const Property &p, const CardContext &ctx)
{
    QByteArray raw = p.value;
    const bool base64 = p.encoding == "BASE64" || p.encoding == "B";
    if (base64)
        raw = QByteArray::fromBase64(raw);
    QList<QByteArray> parts;
    QByteArray part;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        if (c == '\\' && !ctx.ownExport && i + 1 < raw.size()) {
            part += c;
            part += raw[++i];
        } else if (c == ';') {
            parts.append(part);
            part.clear();
        } else {
            part += c;
        }
    }
    parts.append(part);
    QStringList out;
    for (const QByteArray &bytes : parts) {
        const QByteArray decoded = base64 ? bytes : decodeTransfer(bytes, p.encoding);
        out.append(trimmedUnlessOwn(unescape(decodeText(decoded, p.charset, ctx), ctx), ctx));
    }
    return out;
}

QString component(const QStringList &parts, qsizetype index)
{
    return index < parts.size() ? parts[index] : QString();
}

QString textValue(const Property &p, const CardContext &ctx)
{
    return trimmedUnlessOwn(unescape(decodeText(decodeTransfer(p.value, p.encoding), p.charset, ctx),
                                     ctx),
                            ctx);
}

bool hasType(const Property &p, const char *type)
{
    return p.types.contains(QByteArray(type));
}

// The first of `fields` that is still empty gets the value; a number that finds no slot free
// is dropped (the first of each kind wins).
void putInFirstFree(std::initializer_list<QString *> fields, const QString &value)
{
    for (QString *slot : fields) {
        if (slot->isEmpty()) {
            *slot = value;
            return;
        }
    }
}

void mapTel(const Property &p, const CardContext &ctx, CContactItem &c)
{
    QString number = textValue(p, ctx);
    // 4.0 may give the number as a URI: "tel:+1-555-0100".
    if (number.startsWith(u"tel:", Qt::CaseInsensitive))
        number = number.mid(4).trimmed();
    if (number.isEmpty())
        return;
    const bool work = hasType(p, "WORK");
    const bool home = hasType(p, "HOME");
    if (hasType(p, "FAX")) {
        if (work)
            putInFirstFree({&c.sFaxNumW, &c.sFaxNumH, &c.sFaxNumO}, number);
        else if (home)
            putInFirstFree({&c.sFaxNumH, &c.sFaxNumW, &c.sFaxNumO}, number);
        else
            putInFirstFree({&c.sFaxNumO, &c.sFaxNumW, &c.sFaxNumH}, number);
        return;
    }
    if (hasType(p, "CELL") || hasType(p, "IPHONE")) {
        putInFirstFree({&c.sMobileNum}, number);
        return;
    }
    // Numbers that are no telephone to call: pagers, modems, mailboxes, video lines.
    if (!hasType(p, "VOICE")
        && (hasType(p, "PAGER") || hasType(p, "MODEM") || hasType(p, "BBS") || hasType(p, "VIDEO")
            || hasType(p, "MSG")))
        return;
    if (work)
        putInFirstFree({&c.sPhoneNumW}, number);
    else if (home)
        putInFirstFree({&c.sPhoneNumH}, number);
    else
        putInFirstFree({&c.sPhoneNumW, &c.sPhoneNumH}, number);
}

bool isOwnExport(const QList<Property> &props, const QByteArray &version)
{
    if (version != "2.1")
        return false;
    qsizetype next = 0;
    for (const Property &p : props) {
        if (p.name == "VERSION")
            continue;
        if (next == static_cast<qsizetype>(kOwnExportHeads.size())
            || p.head != kOwnExportHeads[next])
            return false;
        ++next;
    }
    return next == static_cast<qsizetype>(kOwnExportHeads.size());
}

// The contact of one card's properties; false when the card gives no field of a contact.
bool makeContact(const QList<Property> &props, bool unicodeFile, int language, CContactItem &c)
{
    CardContext ctx;
    ctx.unicodeFile = unicodeFile;
    ctx.language = language;
    for (const Property &p : props) {
        if (p.name == "VERSION") {
            ctx.version = p.value.trimmed();
            break;
        }
    }
    ctx.ownExport = isOwnExport(props, ctx.version);

    bool haveName = false, haveFn = false, haveOrg = false, haveTitle = false;
    bool haveAdr = false, haveNote = false;
    for (const Property &p : props) {
        if (p.name == "N" && !haveName) {
            haveName = true;
            const QStringList parts = components(p, ctx);
            // N is family name; given name; ... Our own export writes the first name first.
            c.sFirstName = component(parts, ctx.ownExport ? 0 : 1);
            c.sLastName = component(parts, ctx.ownExport ? 1 : 0);
        } else if (p.name == "FN" && !haveFn) {
            haveFn = true;
            c.sFormatName = textValue(p, ctx);
        } else if (p.name == "ORG" && !haveOrg) {
            haveOrg = true;
            const QStringList parts = components(p, ctx);
            c.sCompany = component(parts, 0);
            c.sDepartment = component(parts, 1);
        } else if (p.name == "TITLE" && !haveTitle) {
            haveTitle = true;
            c.sTitle = textValue(p, ctx);
        } else if (p.name == "TEL") {
            mapTel(p, ctx, c);
        } else if (p.name == "EMAIL") {
            putInFirstFree({&c.sEmail}, textValue(p, ctx));
        } else if (p.name == "ADR" && !haveAdr) {
            haveAdr = true;
            // post office box; extended address; street; locality; region; postal code;
            // country
            const QStringList parts = components(p, ctx);
            QStringList lines;
            for (const qsizetype i : {0, 1, 2, 3, 4, 6}) {
                if (!component(parts, i).isEmpty())
                    lines.append(component(parts, i));
            }
            c.sAddress = lines.join(QStringLiteral(", "));
            c.sPostCode = component(parts, 5);
        } else if (p.name == "NOTE" && !haveNote) {
            haveNote = true;
            c.sRemark = textValue(p, ctx);
        }
    }
    for (const QString *field : {&c.sFirstName,
                                 &c.sLastName,
                                 &c.sFormatName,
                                 &c.sFaxNumH,
                                 &c.sFaxNumW,
                                 &c.sFaxNumO,
                                 &c.sPhoneNumH,
                                 &c.sPhoneNumW,
                                 &c.sMobileNum,
                                 &c.sEmail,
                                 &c.sCompany,
                                 &c.sTitle,
                                 &c.sDepartment,
                                 &c.sAddress,
                                 &c.sPostCode,
                                 &c.sRemark}) {
        if (!field->isEmpty())
            return true;
    }
    return false;
}

} // namespace

int CVCardReader::Load(QString path)
{
    m_cards.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const qint64 size = file.size();
    if (size > kMaxFileBytes)
        return 0;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError || bytes.size() != size)
        return 0;
    return Parse(bytes) > 0 ? 1 : 0;
}

int CVCardReader::Parse(const char *text)
{
    return Parse(QByteArray(text ? text : ""));
}

int CVCardReader::Parse(const QByteArray &input)
{
    m_cards.clear();
    QByteArray text = input;
    bool unicodeFile = false;
    // Some mail programs write UTF-16 with a byte-order mark; its text becomes UTF-8 here,
    // which every value then reads as.
    if (text.startsWith("\xFF\xFE") || text.startsWith("\xFE\xFF")) {
        QStringDecoder utf16(text.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE
                                                         : QStringDecoder::Utf16BE);
        text = QString(utf16.decode(QByteArrayView(text).sliced(2))).toUtf8();
        unicodeFile = true;
    } else if (text.startsWith("\xEF\xBB\xBF")) {
        text = text.mid(3);
        unicodeFile = true;
    }
    const int language = UserLanguage();

    QList<Property> props;
    bool inCard = false;
    auto finishCard = [&]() {
        CContactItem contact;
        if (makeContact(props, unicodeFile, language, contact))
            m_cards.push_back(contact);
        props.clear();
        inCard = false;
    };
    for (const QByteArray &line : logicalLines(text)) {
        Property p;
        if (!parseProperty(line, p))
            continue;
        const bool vcard = p.value.trimmed().toUpper() == "VCARD";
        if (p.name == "BEGIN" && vcard) {
            // A card that never ended (a lost END line, or one swallowed by a value cut off
            // after a soft line break) ends where the next one begins.
            if (inCard)
                finishCard();
            inCard = true;
        } else if (p.name == "END" && vcard) {
            if (inCard)
                finishCard();
        } else if (inCard) {
            props.append(p);
        }
    }
    // A card cut short (no END line) still gives what it holds.
    if (inCard)
        finishCard();
    return static_cast<int>(m_cards.size());
}
