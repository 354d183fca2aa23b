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
    if (found)
        *found = false;
    const QString lowerTag = FoldCase(tag);
    const QString open = QLatin1Char('<') + lowerTag + QLatin1Char('>');
    const QString close = QStringLiteral("</") + lowerTag + QLatin1Char('>');
    // Offsets found in the folded copy are valid in the message: folding keeps lengths.
    const QString lower = FoldCase(message);
    const qsizetype a = lower.indexOf(open);
    const qsizetype b = lower.indexOf(close);
    if (a < 0 || b < 0 || b < a + open.size())
        return QString();
    if (found)
        *found = true;
    return message.mid(a + open.size(), b - a - open.size());
}
