#include "UpdateReply.h"

namespace {

QString withoutLineBreaks(QString text)
{
    text.remove(u'\r');
    text.remove(u'\n');
    return text;
}

// The text between the first open tag and the first close tag after it; null when either is
// missing.
QString element(const QString &text, QStringView open, QStringView close)
{
    const qsizetype start = text.indexOf(open);
    if (start < 0)
        return QString();
    const qsizetype from = start + open.size();
    const qsizetype end = text.indexOf(close, from);
    if (end < 0)
        return QString();
    return text.mid(from, end - from);
}

} // namespace

UpdateReply UpdateReply::Parse(const QString &reply)
{
    UpdateReply r;
    r.hasNewVersion = reply.indexOf(u"</newversion>") > 0;
    if (!r.hasNewVersion)
        return r;
    r.newVersion = withoutLineBreaks(element(reply, u"<newversion>", u"</newversion>"));
    r.run = withoutLineBreaks(element(reply, u"<run>", u"</run>"));

    const QString list
        = withoutLineBreaks(element(reply, u"<downloadfilelist>", u"</downloadfilelist>"));
    qsizetype pos = 0;
    for (;;) {
        const qsizetype crcAt = list.indexOf(u"[CRC:", pos);
        if (crcAt < 0)
            break;
        const qsizetype endAt = list.indexOf(u"];", crcAt + 5);
        if (endAt < 0)
            break;
        UpdateFile file;
        file.url = list.mid(pos, crcAt - pos).trimmed();
        file.crc = list.mid(crcAt + 5, endAt - crcAt - 5);
        if (IsHttpUrl(file.url))
            r.files.append(file);
        pos = endAt + 2;
    }
    return r;
}

bool IsHttpUrl(const QString &url)
{
    static const QString scheme = QStringLiteral("http://");
    if (!url.startsWith(scheme, Qt::CaseInsensitive))
        return false;
    const QStringView rest = QStringView(url).mid(scheme.size());
    const qsizetype hostEnd = rest.indexOf(u'/');
    const QStringView host = hostEnd < 0 ? rest : rest.left(hostEnd);
    return !host.isEmpty() && !host.startsWith(u':') && !host.contains(u' ');
}

QString UpdateFileName(const QString &url)
{
    const QString name = url.mid(url.lastIndexOf(u'/') + 1);
    if (name.isEmpty() || name == u"." || name == u".." || name.contains(u'\\'))
        return QString();
    return name;
}

QString ClientVersionFromQuery(const QString &query)
{
    const qsizetype at = query.indexOf(u"clnver=");
    if (at < 0)
        return QString();
    const qsizetype from = at + 7;
    const qsizetype end = query.indexOf(u'&', from);
    return end < 0 ? query.mid(from) : query.mid(from, end - from);
}
