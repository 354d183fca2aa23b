/*
 * Messages are built by appending elements to one string and read by position, without a parse
 * tree. On the way out the constructor writes the ACTION element, chained Add() calls append after
 * it, and one refused text value makes Text() return nothing for good. On the way in
 * FindElements() records where the tags start and ValueOf() turns a pair of positions into a view;
 * GetValue() runs both for a single tag. Positions and views hold only for the message text they
 * were taken from.
 */
#include "TagMessage.h"

#include "platform/text/CaseFold.h"

namespace {

void AppendElement(QString &out, QStringView tag, QStringView value)
{
    out += QLatin1Char('<');
    out += tag;
    out += QLatin1Char('>');
    out += value;
    out += QLatin1String("</");
    out += tag;
    out += QLatin1Char('>');
}

} // namespace

CTagMessage::CTagMessage(QStringView action)
{
    AppendElement(m_text, u"ACTION", action);
}

CTagMessage &CTagMessage::Add(QStringView tag, const QString &value)
{
    if (!IsSafeValue(value))
        m_bSafe = false;
    // The element is appended even after a refusal; only m_bSafe, which nothing sets back to true,
    // makes Text() withhold the message.
    AppendElement(m_text, tag, value);
    return *this;
}

CTagMessage &CTagMessage::Add(QStringView tag, int value)
{
    AppendElement(m_text, tag, QString::number(value));
    return *this;
}

std::optional<QString> CTagMessage::Text() const
{
    if (!m_bSafe)
        return std::nullopt;
    return m_text;
}

CTagMessage CTagMessage::Login(const QString &user, const QString &answer, const QString &service)
{
    CTagMessage m(u"LOGIN");
    m.Add(u"USERNAME", user).Add(u"PASSWORD", answer);
    // An empty service leaves the whole element out rather than sending an empty one.
    if (!service.isEmpty())
        m.Add(u"SERVICE", service);
    return m;
}

bool CTagMessage::IsSafeValue(QStringView value)
{
    return !value.contains(QLatin1Char('<')) && !value.contains(QLatin1Char('>'));
}

bool CTagMessage::AreSafeValues(std::initializer_list<QString> values)
{
    for (const QString &v : values) {
        if (!IsSafeValue(v))
            return false;
    }
    return true;
}

QString CTagMessage::GetValue(const QString &message, QStringView tag, bool *found)
{
    Element element;
    FindElements(message, {&tag, 1}, {&element, 1});
    // toString() copies, so the result does not depend on the message staying alive.
    return ValueOf(message, tag, element, found).toString();
}

void CTagMessage::FindElements(QStringView message,
                               std::span<const QStringView> tags,
                               std::span<Element> found)
{
    Q_ASSERT(found.size() >= tags.size());
    for (size_t t = 0; t < tags.size(); ++t)
        found[t] = Element();
    // Both forms of an element start at a "<", and case folding makes no other unit one: each
    // "<" is looked at once, and only as far as a tag still missing matches.
    size_t missing = 2 * tags.size();
    const qsizetype size = message.size();
    for (qsizetype at = message.indexOf(u'<'); at >= 0 && missing > 0;
         at = message.indexOf(u'<', at + 1)) {
        const bool slash = at + 1 < size && message[at + 1] == u'/';
        for (size_t t = 0; t < tags.size(); ++t) {
            const QStringView tag = tags[t];
            const auto closedAt = [&](qsizetype name) {
                // The ">" is tested first: it is cheap, and its bound also proves that the whole
                // name lies inside the message.
                return name + tag.size() < size && message[name + tag.size()] == u'>'
                       && MatchesNoCaseAt(message, name, tag);
            };
            // Only a position still at -1 is filled, so the first match wins over later
            // duplicates.
            if (found[t].open < 0 && closedAt(at + 1)) {
                found[t].open = at;
                --missing;
            }
            if (slash && found[t].close < 0 && closedAt(at + 2)) {
                found[t].close = at;
                --missing;
            }
        }
    }
}

QStringView CTagMessage::ValueOf(QStringView message, QStringView tag, Element element, bool *found)
{
    if (found)
        *found = false;
    // Skips "<", the name and ">". In "<A>hi</A>" open is 0, start 3 and close 5, which gives two
    // characters; in "<A></A>" start equals close, an empty value that still counts as found.
    const qsizetype start = element.open + tag.size() + 2;
    if (element.open < 0 || element.close < 0 || element.close < start)
        return QStringView();
    if (found)
        *found = true;
    return message.sliced(start, element.close - start);
}
