/*
 * Turns markup text into tokens, attribute pairs, sections and tables. PreprocessText decodes
 * entities and line breaks, writing a literal "<" as "<<", the escape that the scanning methods
 * understand. NextToken walks a range piece by piece, ParseAttributes splits the attribute text of
 * a tag, and Attribute looks a name up in that list. For tables, SplitSections cuts a range into
 * plain and table stretches, and ParseTable breaks a table stretch into rows and cells. Sections
 * and cells are offsets, so they hold only for the same unchanged string.
 */
#include "viewer/controls/MarkupParser.h"

namespace {

// In the order of the map's keys: "&amp;" first, so "&amp;lt;" decodes twice to "<<".
const struct
{
    const char16_t *entity;
    // "&lt;" becomes the escape "<<" and not a bare "<", so "&lt;b" reaches NextToken as "<<b" and
    // comes out as the text "<b".
    const char16_t *replacement;
} kEntities[] = {
    {u"&amp;", u"&"},
    {u"&bull;", u"\u2022"},
    {u"&copy;", u"\u00A9"},
    {u"&euro;", u"\u20AC"},
    {u"&gt;", u">"},
    {u"&iquest;", u"\u00BF"},
    {u"&lt;", u"<<"},
    {u"&nbsp;", u" "},
    {u"&para;", u"\u00B6"},
    {u"&pound;", u"\u00A3"},
    {u"&quot;", u"\""},
    {u"&reg;", u"\u00AE"},
    {u"&trade;", u"\u2122"},
};

bool IsNameStart(QChar c)
{
    return c.isLetterOrNumber() || c == u'.';
}

// An opening of a tag at i: "<x" not written as "<<x".
bool IsOpeningAt(const QString &text, qsizetype i)
{
    return i == 0 || text[i - 1] != u'<';
}

} // namespace

QString CMarkupParser::PreprocessText(const QString &text, bool lineBreaks)
{
    QString out = text;
    for (const auto &e : kEntities)
        out.replace(QString::fromUtf16(e.entity), QString::fromUtf16(e.replacement));
    // Dropping carriage returns first lets "\r\n" give a single "<br>".
    out.remove(u'\r');
    // This must follow the entity loop, since the inserted tags are real markup. Without
    // lineBreaks nothing takes the newline's place: "a\nb" becomes "ab".
    out.replace(QStringLiteral("\n"), lineBreaks ? QStringLiteral("<br>") : QString());
    out.replace(QStringLiteral("\t"), lineBreaks ? QStringLiteral("<t>") : QString());
    return out;
}

// Reads one token at pos and moves pos past it; false means the range is used up. Each call that
// returns true advances pos, so a loop over it ends.
bool CMarkupParser::NextToken(const QString &text, qsizetype &pos, qsizetype end, Token &token)
{
    end = std::min(end, text.size());
    if (pos >= end)
        return false;
    token = Token();
    if (text[pos] != u'<' || (pos + 1 < end && text[pos + 1] == u'<')) {
        token.kind = Token::Text;
        // A text run goes on through escaped "<<" and stops before a single "<": "a<<b<i>" gives
        // the text "a<b" and leaves pos on "<i>".
        while (pos < end) {
            if (text[pos] == u'<') {
                if (pos + 1 < end && text[pos + 1] == u'<') {
                    token.text += u'<';
                    pos += 2;
                    continue;
                }
                break;
            }
            token.text += text[pos++];
        }
        return true;
    }
    token.kind = Token::Tag;
    // The first ">" ends the tag, even inside quotes. A tag without one takes the rest of the
    // range.
    qsizetype close = text.indexOf(u'>', pos + 1);
    if (close < 0 || close >= end)
        close = end;
    const QString body = text.mid(pos + 1, close - pos - 1);
    pos = std::min(close + 1, end);
    // The name ends at a space or "=", so "<font color=red>" gives the name "font" and the
    // attributes "color=red".
    qsizetype split = 0;
    while (split < body.size() && body[split] != u' ' && body[split] != u'=')
        ++split;
    token.name = body.left(split);
    qsizetype attr = split;
    while (attr < body.size() && body[attr] == u' ')
        ++attr;
    token.attributes = body.mid(attr);
    if (token.name.startsWith(u'/')) {
        token.closing = true;
        token.name.remove(0, 1);
    }
    return true;
}

// Collects name and value pairs in the order written, duplicates included. For "a = 'x y' b" the
// result is (a, "x y") and (b, "").
QList<QPair<QString, QString>> CMarkupParser::ParseAttributes(const QString &text)
{
    QList<QPair<QString, QString>> result;
    const qsizetype n = text.size();
    qsizetype pos = 0;
    while (pos < n) {
        while (pos < n && !IsNameStart(text[pos]))
            ++pos;
        if (pos >= n)
            break;
        const qsizetype nameBegin = pos;
        while (pos < n && text[pos] != u' ' && text[pos] != u'=')
            ++pos;
        const QString name = text.mid(nameBegin, pos - nameBegin);
        // Looks past spaces for "=" without moving pos, so a name that has no value leaves the
        // next name to be read in the next round.
        qsizetype look = pos;
        while (look < n && text[look] == u' ')
            ++look;
        QString value;
        if (look < n && text[look] == u'=') {
            pos = look + 1;
            while (pos < n && text[pos] == u' ')
                ++pos;
            if (pos < n && (text[pos] == u'\'' || text[pos] == u'"')) {
                const QChar quote = text[pos];
                qsizetype close = text.indexOf(quote, pos + 1);
                // An unclosed quote takes all the remaining text; pos then lands beyond n, which
                // ends the outer loop.
                if (close < 0)
                    close = n;
                value = text.mid(pos + 1, close - pos - 1);
                pos = close + 1;
            } else {
                const qsizetype valueBegin = pos;
                while (pos < n && text[pos] != u' ')
                    ++pos;
                value = text.mid(valueBegin, pos - valueBegin);
            }
        }
        result.append({name, value});
    }
    return result;
}

// The first match wins and case counts. found tells a missing attribute from one with an empty
// value, as both return an empty string.
QString CMarkupParser::Attribute(const QList<QPair<QString, QString>> &attributes,
                                 const QString &name,
                                 bool *found)
{
    for (const auto &a : attributes) {
        if (a.first == name) {
            if (found)
                *found = true;
            return a.second;
        }
    }
    if (found)
        *found = false;
    return QString();
}

// Finds the first unescaped open that lies wholly before end, or -1. open has no ">", so tags with
// attributes match too.
qsizetype CMarkupParser::FindOpening(const QString &text,
                                     qsizetype from,
                                     qsizetype end,
                                     QStringView open)
{
    while (from < end) {
        const qsizetype i = text.indexOf(open, from);
        if (i < 0 || i + open.size() > end)
            return -1;
        if (IsOpeningAt(text, i))
            return i;
        from = i + 1;
    }
    return -1;
}

// The sections cover the range in order without gaps: "ab<table></table>cd" gives plain 0 to 2,
// table 2 to 17 and plain 17 to 19.
QList<CMarkupParser::Section> CMarkupParser::SplitSections(const QString &text,
                                                           qsizetype begin,
                                                           qsizetype end)
{
    QList<Section> sections;
    end = std::min(end, text.size());
    qsizetype pos = begin;
    while (pos < end) {
        const qsizetype table = FindOpening(text, pos, end, u"<table");
        if (table < 0) {
            sections.append({false, pos, end});
            break;
        }
        if (table > pos)
            sections.append({false, pos, table});
        const qsizetype tableEnd = FindElementEnd(text, table, end, u"<table", u"</table");
        sections.append({true, table, tableEnd});
        pos = tableEnd;
    }
    return sections;
}

// Returns the offset just past the close tag that matches the opening at pos, or end when there is
// none. Depth starts at 1 for that opening; in "<table><table></table></table>" it goes to 2, back
// to 1 at offset 22, and reaches 0 at 30.
qsizetype CMarkupParser::FindElementEnd(
    const QString &text, qsizetype pos, qsizetype end, QStringView open, QStringView close)
{
    end = std::min(end, text.size());
    int depth = 1;
    qsizetype from = pos + open.size();
    while (from < end) {
        const qsizetype nextOpen = FindOpening(text, from, end, open);
        qsizetype nextClose = text.indexOf(close, from);
        if (nextClose < 0 || nextClose + close.size() > end)
            return end;
        if (nextOpen >= 0 && nextOpen < nextClose) {
            ++depth;
            from = nextOpen + open.size();
            continue;
        }
        const qsizetype gt = text.indexOf(u'>', nextClose);
        const qsizetype after = (gt < 0 || gt >= end) ? end : gt + 1;
        if (--depth == 0)
            return after;
        from = after;
    }
    return end;
}

// begin must be on the "<table" itself, and the range should stop where this table does, as a
// table section from SplitSections does. A tag without ">" gives an empty table.
CMarkupParser::Table CMarkupParser::ParseTable(const QString &text, qsizetype begin, qsizetype end)
{
    Table table;
    end = std::min(end, text.size());
    const qsizetype tagEnd = text.indexOf(u'>', begin);
    if (tagEnd < 0 || tagEnd >= end)
        return table;
    table.attributes = text.mid(begin + 6, tagEnd - begin - 6).trimmed();
    // The body ends at this table's own "</table".
    qsizetype bodyEnd = end;
    // Closes of nested tables come before the outer one, so the search runs from the back.
    const qsizetype last = text.lastIndexOf(u"</table", end - 1);
    if (last > tagEnd)
        bodyEnd = last;

    // Walks [from, to) for openings of tag, skipping nested tables whole.
    const auto children
        = [&text](qsizetype from, qsizetype to, QStringView tag, QStringView closeTag) {
              QList<QPair<qsizetype, qsizetype>> found; // opening, element end
              qsizetype pos = from;
              while (pos < to) {
                  // A nested table that starts before the next child is jumped over, otherwise its
                  // rows or cells would be taken for this table's.
                  const qsizetype nested = FindOpening(text, pos, to, u"<table");
                  const qsizetype child = FindOpening(text, pos, to, tag);
                  if (child < 0)
                      break;
                  if (nested >= 0 && nested < child) {
                      pos = FindElementEnd(text, nested, to, u"<table", u"</table");
                      continue;
                  }
                  // The child ends at its own close tag, at the next sibling, or at the end.
                  qsizetype stop = to;
                  qsizetype scan = child + tag.size();
                  while (scan < to) {
                      const qsizetype n = FindOpening(text, scan, to, u"<table");
                      const qsizetype c = text.indexOf(closeTag, scan);
                      const qsizetype s = FindOpening(text, scan, to, tag);
                      qsizetype first = to;
                      // The nearest of the three decides. In "<tr><td>a<td>b</tr>" the first cell
                      // has no close tag and ends at offset 9, where the second begins.
                      for (qsizetype v : {n, c, s})
                          if (v >= 0 && v < first)
                              first = v;
                      if (first >= to)
                          break;
                      if (first == n) {
                          // The scan resumes behind the nested table, so its "</tr" or "</td"
                          // can't end the outer child.
                          scan = FindElementEnd(text, n, to, u"<table", u"</table");
                          continue;
                      }
                      stop = first;
                      break;
                  }
                  found.append({child, stop});
                  pos = stop > child ? stop : child + tag.size();
              }
              return found;
          };

    for (const auto &[rowBegin, rowEnd] : children(tagEnd + 1, bodyEnd, u"<tr", u"</tr")) {
        Row row;
        const qsizetype rowTagEnd = text.indexOf(u'>', rowBegin);
        if (rowTagEnd < 0 || rowTagEnd >= rowEnd) {
            // A row whose tag is unfinished is still added, without cells, so the rows after it
            // keep their index.
            table.rows.append(row);
            continue;
        }
        row.attributes = text.mid(rowBegin + 3, rowTagEnd - rowBegin - 3).trimmed();
        for (const auto &[cellBegin, cellEnd] : children(rowTagEnd + 1, rowEnd, u"<td", u"</td")) {
            Cell cell;
            const qsizetype cellTagEnd = text.indexOf(u'>', cellBegin);
            if (cellTagEnd < 0 || cellTagEnd >= cellEnd) {
                // An unfinished cell tag gives an empty range, which keeps the later cells in
                // their columns.
                cell.begin = cell.end = cellEnd;
            } else {
                cell.attributes = text.mid(cellBegin + 3, cellTagEnd - cellBegin - 3).trimmed();
                // The range holds the raw content between the tags, including any nested table,
                // which SplitSections can separate in turn.
                cell.begin = cellTagEnd + 1;
                cell.end = cellEnd;
            }
            row.cells.append(cell);
        }
        table.rows.append(row);
    }
    return table;
}
