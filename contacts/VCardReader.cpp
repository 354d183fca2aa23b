#include "VCardReader.h"

#include "ContactsModule.h"

#include "common/LogFile.h"
#include "platform/text/CodePage.h"

#include <QFile>
#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <initializer_list>
#include <optional>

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
    // What a value without CHARSET that is not UTF-8 is read as: the code page guessed for
    // the card (see guessCodePage).
    QByteArray codePage;
};

// The properties our export writes, in its order: a card of exactly this shape is ours. Earlier
// versions wrote the first ten only; the last three carry the other fax, the address and the
// notes (quoted-printable, so that line breaks and ';' stay inside their values; the others are
// quoted-printable only when their values hold those).
const std::array<const char *, 13> kOwnExportHeads
    = {"N;CHARSET=gb2312",
       "FN;CHARSET=gb2312",
       "ORG;CHARSET=gb2312",
       "TITLE;CHARSET=gb2312",
       "TEL;WORK;VOICE",
       "TEL;HOME;VOICE",
       "TEL;CELL;VOICE",
       "TEL;WORK;FAX",
       "TEL;HOME;FAX",
       "EMAIL;PREF;INTERNET",
       "TEL;FAX",
       "ADR;CHARSET=gb2312;ENCODING=QUOTED-PRINTABLE",
       "NOTE;CHARSET=gb2312;ENCODING=QUOTED-PRINTABLE"};
constexpr qsizetype kOldOwnExportProperties = 10;
// The properties before the address, and what they carry when written quoted-printable.
constexpr qsizetype kOwnPlainHeads = 11;
constexpr char kQuotedPrintableParameter[] = ";ENCODING=QUOTED-PRINTABLE";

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
            // Some writers list them with commas: "TEL;FAX,WORK".
            for (const QByteArray &item : param.toUpper().split(',')) {
                const QByteArray bare = item.trimmed();
                if (bare == "QUOTED-PRINTABLE" || bare == "BASE64" || bare == "8BIT"
                    || bare == "7BIT")
                    p.encoding = bare;
                else if (!bare.isEmpty())
                    p.types.append(bare);
            }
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
        } else if (key == "PREF") {
            // 4.0 ranks with PREF=1..100; any rank counts as preferred over none.
            p.types.append("PREF");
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
    if (!ctx.codePage.isEmpty())
        return DecodeCodePage(bytes, ctx.codePage.constData());
    return FromAnsi(bytes, ctx.language);
}

bool isUtf8(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes); // decoding happens on the conversion
    return !utf8.hasError();
}

bool isVowel(QChar c)
{
    const QChar base = c.decomposition().isEmpty() ? c.toLower() : c.decomposition()[0].toLower();
    return QStringView(u"aeiouy").contains(base);
}

// How plausible `text` is as names, addresses and notes: letters count for it; bytes the code
// page does not define, control characters, signs among letters and letters of another script
// inside a Latin word count against it. A Latin-2 "ń" before a vowel and a Latin-1 "ñ" before
// anything else are what the other code page's letter would be (Polish writes "ni" before a
// vowel, Spanish has "ñ" only before one).
int plausibility(const QString &text)
{
    int score = 0;
    const qsizetype n = text.size();
    auto isLatin = [](QChar c) {
        return c.isLetter()
               && (c.unicode() < 0x250 || (c.unicode() >= 0x1E00 && c.unicode() < 0x1F00));
    };
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        const char16_t u = c.unicode();
        if (u < 0x80)
            continue;
        if (u == 0xFFFD || (u >= 0x80 && u < 0xA0)) {
            score -= 10;
            continue;
        }
        if (u >= 0x2010 && u <= 0x2027) // dashes, quotes, ellipsis: common in any text
            continue;
        if (!c.isLetter()) {
            score -= 3;
            continue;
        }
        score += 2;
        const QChar before = i > 0 ? text[i - 1] : QChar();
        const QChar after = i + 1 < n ? text[i + 1] : QChar();
        if (!isLatin(c)
            && ((before.unicode() < 0x80 && before.isLetter())
                || (after.unicode() < 0x80 && after.isLetter())))
            score -= 4;
        if (c.isUpper() && before.isLetter() && before.isLower())
            score -= 2;
        if (u == 0x0144 && isVowel(after)) // ń
            score -= 2;
        if (u == 0x00F1 && !isVowel(after)) // ñ
            score -= 2;
    }
    // A Latin word of five letters or more without one plain ASCII letter is what Cyrillic or
    // Greek bytes look like in a Latin code page.
    qsizetype start = 0;
    while (start < n) {
        qsizetype end = start;
        bool latin = true, ascii = false;
        while (end < n && text[end].isLetter()) {
            latin = latin && isLatin(text[end]);
            ascii = ascii || text[end].unicode() < 0x80;
            ++end;
        }
        if (end - start >= 5 && latin && !ascii)
            score -= 2 * static_cast<int>(end - start);
        start = end + 1;
    }
    return score;
}

struct CodePageGuess
{
    QByteArray name;
    bool sure = false;
};

// The code page of the bytes of a card that declare none and are not UTF-8: the language's
// "ANSI" code page and the other Windows code pages of Europe are tried, and the one whose
// text reads most like names wins (Greek is left out: its letters fill the same bytes as
// Cyrillic ones and read as plausibly). When two read equally well the guess is not sure: the
// language's own code page is taken among them (it was the only one read before).
CodePageGuess guessCodePage(const QByteArray &sample, int language)
{
    QList<QByteArray> candidates{AnsiCodePageName(language)};
    for (const char *name : {"CP1252", "CP1250", "CP1251", "CP1257", "CP1254"}) {
        if (!candidates.contains(name))
            candidates.append(name);
    }
    std::vector<int> scores;
    QStringList texts;
    for (const QByteArray &name : candidates) {
        texts.append(DecodeCodePage(sample, name.constData()));
        scores.push_back(plausibility(texts.back()));
    }
    // Ties keep the earlier candidate, the language's own code page first.
    size_t best = 0;
    for (size_t i = 1; i < scores.size(); ++i) {
        if (scores[i] > scores[best])
            best = i;
    }
    bool sure = scores[best] > 0;
    for (size_t i = 0; i < scores.size(); ++i) {
        // A code page that reads these bytes as the same text is no other guess.
        const qsizetype at = static_cast<qsizetype>(i);
        if (i != best && scores[i] >= scores[best] && texts[at] != texts[qsizetype(best)])
            sure = false;
    }
    CodePageGuess guess{candidates[static_cast<qsizetype>(best)], sure};
    return guess;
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

// Puts a card's numbers and addresses into the contact's fields. The record has one field for
// most kinds: the first value of a kind takes it, unless a later one is marked preferred; a value
// that finds no field is kept in the notes under its field's label, never dropped.
class Placer
{
public:
    Placer(CContactItem &c, bool skipRepeats)
        : m_c(c)
        , m_skipRepeats(skipRepeats)
    {}

    // The first of `fields` that is still empty gets the value; when none is, a preferred
    // value takes the first that holds no preferred one, and what it held goes to the notes.
    void put(std::initializer_list<QString *> fields, const QString &value, bool pref)
    {
        if (value.isEmpty() || (m_skipRepeats && known(fields, value)))
            return;
        for (QString *slot : fields) {
            if (slot->isEmpty()) {
                *slot = value;
                if (pref)
                    m_preferred.append(slot);
                return;
            }
        }
        QString *const first = *fields.begin();
        if (pref) {
            for (QString *slot : fields) {
                if (m_preferred.contains(slot))
                    continue;
                m_extras.append(line(slot, *slot));
                *slot = value;
                m_preferred.append(slot);
                return;
            }
        }
        m_extras.append(line(first, value));
    }

    // The notes: the card's own, then the values that found no field, one a line.
    QString notes(const QString &note) const
    {
        QStringList lines;
        if (!note.isEmpty())
            lines.append(note);
        lines.append(m_extras);
        return lines.join(u'\n');
    }

private:
    // Whether a value of the same kind was given already (a number written twice); the same
    // number as a phone and as a fax is two values.
    bool known(std::initializer_list<QString *> fields, const QString &value) const
    {
        for (const QString *field : fields) {
            if (*field == value)
                return true;
        }
        for (const QString &extra : m_extras) {
            if (extra == line(*fields.begin(), value))
                return true;
        }
        return false;
    }

    // "Mobile Phone: 555 0100", with the label of the field the value would have gone to.
    QString line(const QString *field, const QString &value) const
    {
        const std::pair<const QString *, unsigned> labels[] = {
            {&m_c.sFaxNumW, 50056},
            {&m_c.sFaxNumH, 50069},
            {&m_c.sFaxNumO, 50079},
            {&m_c.sPhoneNumW, 50075},
            {&m_c.sPhoneNumH, 50070},
            {&m_c.sMobileNum, 50072},
            {&m_c.sEmail, 50054},
        };
        unsigned id = 0;
        for (const auto &[f, label] : labels) {
            if (f == field)
                id = label;
        }
        return LoadContactString(id) + QStringLiteral(": ") + value;
    }

    CContactItem &m_c;
    bool m_skipRepeats;
    QList<const QString *> m_preferred;
    QStringList m_extras;
};

void mapTel(const Property &p, const CardContext &ctx, CContactItem &c, Placer &placer)
{
    QString number = textValue(p, ctx);
    // 4.0 may give the number as a URI: "tel:+1-555-0100".
    if (number.startsWith(u"tel:", Qt::CaseInsensitive))
        number = number.mid(4).trimmed();
    if (number.isEmpty())
        return;
    const bool work = hasType(p, "WORK");
    const bool home = hasType(p, "HOME");
    const bool pref = hasType(p, "PREF");
    if (hasType(p, "FAX")) {
        if (work)
            placer.put({&c.sFaxNumW, &c.sFaxNumH, &c.sFaxNumO}, number, pref);
        else if (home)
            placer.put({&c.sFaxNumH, &c.sFaxNumW, &c.sFaxNumO}, number, pref);
        else
            placer.put({&c.sFaxNumO, &c.sFaxNumW, &c.sFaxNumH}, number, pref);
        return;
    }
    if (hasType(p, "CELL") || hasType(p, "IPHONE")) {
        placer.put({&c.sMobileNum}, number, pref);
        return;
    }
    // Numbers that are no telephone to call: pagers, modems, mailboxes, video lines.
    if (!hasType(p, "VOICE")
        && (hasType(p, "PAGER") || hasType(p, "MODEM") || hasType(p, "BBS") || hasType(p, "VIDEO")
            || hasType(p, "MSG")))
        return;
    if (work)
        placer.put({&c.sPhoneNumW}, number, pref);
    else if (home)
        placer.put({&c.sPhoneNumH}, number, pref);
    else
        placer.put({&c.sPhoneNumW, &c.sPhoneNumH}, number, pref);
}

bool isOwnExport(const QList<Property> &props, const QByteArray &version)
{
    if (version != "2.1")
        return false;
    qsizetype next = 0;
    for (const Property &p : props) {
        if (p.name == "VERSION")
            continue;
        if (next == static_cast<qsizetype>(kOwnExportHeads.size()))
            return false;
        // A value that holds a ';' or a line break is written quoted-printable.
        QByteArray head = p.head;
        if (next < kOwnPlainHeads && head.endsWith(kQuotedPrintableParameter))
            head.chop(qsizetype(sizeof kQuotedPrintableParameter) - 1);
        if (head != kOwnExportHeads[next])
            return false;
        ++next;
    }
    return next == kOldOwnExportProperties
           || next == static_cast<qsizetype>(kOwnExportHeads.size());
}

// The bytes of the card's texts that name no character set and are not UTF-8, one a line:
// what the card's code page is guessed from.
QByteArray undeclaredBytes(const QList<Property> &props)
{
    QByteArray sample;
    for (const Property &p : props) {
        if (!p.charset.isEmpty()
            || !QList<QByteArray>{"N", "FN", "ORG", "TITLE", "ADR", "NOTE", "EMAIL", "TEL"}.contains(
                p.name))
            continue;
        const QByteArray bytes = decodeTransfer(p.value, p.encoding);
        if (!isUtf8(bytes))
            sample += bytes + '\n';
    }
    return sample;
}

// The contact of one card's properties; false when the card gives no field of a contact.
// `codePage` is set when texts of the card had to be read by a guessed code page.
bool makeContact(const QList<Property> &props,
                 bool unicodeFile,
                 int language,
                 CContactItem &c,
                 CodePageGuess &codePage)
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
    if (!ctx.ownExport && !ctx.unicodeFile) {
        const QByteArray sample = undeclaredBytes(props);
        if (!sample.isEmpty()) {
            codePage = guessCodePage(sample, language);
            ctx.codePage = codePage.name;
        }
    }

    bool haveName = false, haveFn = false, haveOrg = false, haveTitle = false;
    bool haveAdr = false, haveNote = false;
    // Our own export writes each field once, the same number in two fields among them.
    Placer placer(c, !ctx.ownExport);
    QString note;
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
            mapTel(p, ctx, c, placer);
        } else if (p.name == "EMAIL") {
            placer.put({&c.sEmail}, textValue(p, ctx), hasType(p, "PREF"));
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
            note = textValue(p, ctx);
        }
    }
    c.sRemark = placer.notes(note);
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

// A file of UTF-16 without a byte-order mark: its first characters (the "BEGIN:VCARD" of a
// card, blank lines) are ASCII, so most pairs of bytes at its start have one zero, on the same
// side. Text of 8-bit characters holds no zero bytes.
std::optional<QStringDecoder::Encoding> utf16WithoutMark(const QByteArray &text)
{
    const qsizetype pairs = std::min<qsizetype>(text.size(), 64) / 2;
    int highZero = 0, lowZero = 0;
    for (qsizetype i = 0; i < pairs; ++i) {
        const char first = text[2 * i], second = text[2 * i + 1];
        if (first != 0 && second == 0)
            ++highZero;
        else if (first == 0 && second != 0)
            ++lowZero;
    }
    if (pairs < 4)
        return std::nullopt;
    if (2 * highZero > pairs)
        return QStringDecoder::Utf16LE;
    if (2 * lowZero > pairs)
        return QStringDecoder::Utf16BE;
    return std::nullopt;
}

} // namespace

int CVCardReader::Load(QString path)
{
    m_cards.clear();
    m_codePages.clear();
    m_failure = kCannotRead;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const qint64 size = file.size();
    if (size > kMaxFileBytes) {
        m_failure = kTooLarge;
        return 0;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError || bytes.size() != size)
        return 0;
    Parse(bytes);
    for (const CardCodePage &card : m_codePages) {
        CLogFile::WriteLine(QStringLiteral("vCard %1: card %2 read with code page %3%4\r\n")
                                .arg(path)
                                .arg(card.card)
                                .arg(QString::fromLatin1(card.codePage),
                                     card.sure ? QString() : QStringLiteral(" (not sure)")));
    }
    return m_failure == kNone ? 1 : 0;
}

int CVCardReader::Parse(const char *text)
{
    return Parse(QByteArray(text ? text : ""));
}

int CVCardReader::Parse(const QByteArray &input)
{
    m_cards.clear();
    m_codePages.clear();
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
    } else if (const auto order = utf16WithoutMark(text)) {
        QStringDecoder utf16(*order);
        text = QString(utf16.decode(text)).toUtf8();
        unicodeFile = true;
    }
    const int language = UserLanguage();

    QList<Property> props;
    bool inCard = false;
    int card = 0;
    auto finishCard = [&]() {
        CContactItem contact;
        CodePageGuess codePage;
        ++card;
        if (makeContact(props, unicodeFile, language, contact, codePage))
            m_cards.push_back(contact);
        if (!codePage.name.isEmpty())
            m_codePages.push_back({card, codePage.name, codePage.sure});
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
    m_failure = m_cards.empty() ? kNoCard : kNone;
    return static_cast<int>(m_cards.size());
}
