/*
 * Parses INI bytes into a flat list of lines and turns that list back into bytes. fromBytes()
 * classifies each line once; lookups then walk the list through findKey(), and setValue() rewrites
 * or inserts lines marked dirty. toBytes() copies the original bytes of clean UTF-8 lines and
 * encodes the rest from their text. A line does not store its section: that follows from the
 * nearest header above it, so the order of m_lines carries meaning.
 */
#include "IniDocument.h"

#include "platform/text/Utf16Field.h"

namespace {

bool SameName(QStringView a, QStringView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool HasLineBreak(QStringView text)
{
    return text.contains(u'\n') || text.contains(u'\r');
}

} // namespace

IniDocument IniDocument::fromBytes(const QByteArray &bytes)
{
    IniDocument doc;
    QByteArray body = bytes;
    QString text;
    if (bytes.startsWith("\xFF\xFE")) {
        doc.m_utf16 = true;
        text = FromUtf16LE(bytes.constData() + 2, bytes.size() - 2);
    } else if (bytes.startsWith("\xEF\xBB\xBF")) {
        doc.m_utf8Bom = true;
        body = bytes.mid(3);
    }

    // Split into lines; each keeps its own line end so that an untouched line is written back
    // exactly. The first line end seen is the one new lines get.
    bool eolSeen = false;
    // Classifies one line and appends it. The tests run on the trimmed text, so indented headers
    // and keys count, while line.text keeps its blanks. A line that fits no case stays Other.
    auto addLine = [&](Line line, bool crlf, bool hasEol) {
        line.eolKind = hasEol ? (crlf ? 2 : 1) : 0;
        if (hasEol && !eolSeen) {
            doc.m_eol = crlf ? 2 : 1;
            eolSeen = true;
        }
        const QString t = line.text.trimmed();
        if (t.startsWith(u';')) {
            line.kind = Comment;
        } else if (t.startsWith(u'[')) {
            line.kind = Section;
            // The last ']' closes the name, so "[a]b]" names "a]b". Without one the rest of the
            // line is the name: "[abc" has size 4 and mid(1, 3) gives "abc".
            qsizetype close = t.lastIndexOf(u']');
            if (close < 1)
                close = t.size();
            line.name = t.mid(1, close - 1).trimmed();
        } else if (const qsizetype eq = t.indexOf(u'='); eq >= 0) {
            // Only the first '=' splits: "a=b=c" is key "a" with value "b=c".
            line.kind = Key;
            line.name = t.left(eq).trimmed();
            line.value = t.mid(eq + 1).trimmed();
        }
        doc.m_lines.append(std::move(line));
    };

    if (doc.m_utf16) {
        qsizetype start = 0;
        // Text that ends in a line feed yields no extra empty line, because start then equals the
        // size. In "a\nb" the last line gets eolKind 0.
        while (start < text.size()) {
            qsizetype nl = text.indexOf(u'\n', start);
            const bool hasEol = nl >= 0;
            if (!hasEol)
                nl = text.size();
            qsizetype end = nl;
            // A carriage return belongs to the line end only directly before a line feed; anywhere
            // else it stays part of the text.
            const bool crlf = hasEol && end > start && text[end - 1] == u'\r';
            if (crlf)
                --end;
            Line line;
            line.text = text.mid(start, end - start);
            addLine(std::move(line), crlf, hasEol);
            start = nl + 1;
        }
    } else {
        qsizetype start = 0;
        while (start < body.size()) {
            qsizetype nl = body.indexOf('\n', start);
            const bool hasEol = nl >= 0;
            if (!hasEol)
                nl = body.size();
            qsizetype end = nl;
            const bool crlf = hasEol && end > start && body[end - 1] == '\r';
            if (crlf)
                --end;
            Line line;
            // The bytes are kept beside the decoded text because decoding replaces invalid UTF-8
            // and could not be reversed.
            line.raw = body.mid(start, end - start);
            line.text = QString::fromUtf8(line.raw);
            addLine(std::move(line), crlf, hasEol);
            start = nl + 1;
        }
    }
    return doc;
}

QByteArray IniDocument::encode(const QString &text) const
{
    // Line ends go through here as well as text, so in a UTF-16 file they too take two bytes per
    // character.
    if (!m_utf16)
        return text.toUtf8();
    return ToUtf16LE(text);
}

QByteArray IniDocument::toBytes() const
{
    QByteArray out;
    if (m_utf16)
        out = "\xFF\xFE";
    else if (m_utf8Bom)
        out = "\xEF\xBB\xBF";
    for (const Line &line : m_lines) {
        // Lines of a UTF-16 file have no raw bytes, so they are encoded from text even when clean.
        if (m_utf16 || line.dirty)
            out += encode(line.text);
        else
            out += line.raw;
        if (line.eolKind)
            out += encode(line.eolKind == 2 ? QStringLiteral("\r\n") : QStringLiteral("\n"));
    }
    return out;
}

qsizetype IniDocument::findKey(QStringView section, QStringView key) const
{
    // Keys above the first header never match. A later section of the same name is searched too
    // when the earlier one lacks the key.
    bool inSection = false;
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        const Line &line = m_lines[i];
        if (line.kind == Section)
            inSection = SameName(line.name, section);
        else if (inSection && line.kind == Key && SameName(line.name, key))
            return i;
    }
    return -1;
}

std::optional<QString> IniDocument::rawValue(QStringView section, QStringView key) const
{
    const qsizetype i = findKey(section.trimmed(), key.trimmed());
    if (i < 0)
        return std::nullopt;
    return m_lines[i].value;
}

std::optional<QString> IniDocument::value(QStringView section, QStringView key) const
{
    std::optional<QString> v = rawValue(section, key);
    // The size check keeps a lone quote from counting as both ends of a pair. Mixed quotes stay,
    // and "k=" gives an empty string rather than nothing.
    if (v && v->size() >= 2) {
        const QChar first = v->front();
        if ((first == u'"' || first == u'\'') && v->back() == first)
            *v = v->mid(1, v->size() - 2);
    }
    return v;
}

bool IniDocument::validName(QStringView section, QStringView key)
{
    section = section.trimmed();
    key = key.trimmed();
    // A name must read back as the same name: key "a=b" would come back as key "a", and ";a" as a
    // comment. An empty section name passes.
    if (HasLineBreak(section) || section.contains(u']'))
        return false;
    if (key.isEmpty() || HasLineBreak(key) || key.contains(u'=') || key.startsWith(u'[')
        || key.startsWith(u';'))
        return false;
    return true;
}

bool IniDocument::setValue(QStringView section, QStringView key, QStringView value)
{
    if (!validName(section, key) || HasLineBreak(value))
        return false;
    section = section.trimmed();
    key = key.trimmed();

    const qsizetype found = findKey(section, key);
    if (found >= 0) {
        Line &line = m_lines[found];
        // The name keeps the file's spelling, not the caller's. The text takes the value with its
        // blanks, while line.value is trimmed as a fresh parse would do it.
        line.text = line.name + u'=' + value.toString();
        line.value = value.trimmed().toString();
        line.dirty = true;
        return true;
    }

    Line keyLine;
    keyLine.kind = Key;
    keyLine.name = key.toString();
    keyLine.value = value.trimmed().toString();
    keyLine.text = keyLine.name + u'=' + value.toString();
    keyLine.dirty = true;
    keyLine.eolKind = m_eol;

    // A new key goes after the last key of the first section of that name.
    qsizetype insertAt = -1;
    bool inSection = false;
    bool sectionSeen = false;
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        const Line &line = m_lines[i];
        if (line.kind == Section) {
            // Stops at the next header after the first match, so a repeated section of the same
            // name gets no new key.
            if (sectionSeen)
                break;
            inSection = SameName(line.name, section);
            if (inSection) {
                sectionSeen = true;
                insertAt = i + 1;
            }
        } else if (inSection && line.kind == Key) {
            // Blank lines and comments after the last key stay below the new one: with "[a]",
            // "x=1", "" and "[b]" insertAt ends at 2, just before the blank line.
            insertAt = i + 1;
        }
    }

    // A last line without a line end would otherwise run together with the line put after it.
    auto terminatePrevious = [this](qsizetype at) {
        if (at > 0 && m_lines[at - 1].eolKind == 0)
            m_lines[at - 1].eolKind = m_eol;
    };
    if (insertAt >= 0) {
        terminatePrevious(insertAt);
        m_lines.insert(insertAt, std::move(keyLine));
        return true;
    }

    terminatePrevious(m_lines.size());
    // A new section is set off by one blank line, unless the file is empty or already ends in a
    // blank line.
    if (!m_lines.isEmpty() && !m_lines.back().text.trimmed().isEmpty()) {
        Line blank;
        blank.dirty = true;
        blank.eolKind = m_eol;
        m_lines.append(std::move(blank));
    }
    Line header;
    header.kind = Section;
    header.name = section.toString();
    header.text = u'[' + header.name + u']';
    header.dirty = true;
    header.eolKind = m_eol;
    m_lines.append(std::move(header));
    m_lines.append(std::move(keyLine));
    return true;
}

bool IniDocument::removeKey(QStringView section, QStringView key)
{
    const qsizetype found = findKey(section.trimmed(), key.trimmed());
    if (found < 0)
        return false;
    m_lines.removeAt(found);
    return true;
}
