/*
 * Cuts the server's plain-text reply into version, file list and run name by searching for fixed
 * tags, and judges the addresses and names found there. Parse keeps a list entry when IsHttpUrl
 * accepts it, which rests on UrlHost and schemeLength. The functions keep no state, and the string
 * helpers answer with an empty string when the input does not fit.
 */
#include "UpdateReply.h"

#include <algorithm>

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
    // Without the closing version tag the list is not read, so files and run stay empty.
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
        // A refused entry still moves pos on, so the entries after it are read.
        if (IsHttpUrl(file.url))
            r.files.append(file);
        pos = endAt + 2;
    }
    return r;
}

namespace {

qsizetype schemeLength(const QString &url)
{
    if (url.startsWith(u"http://", Qt::CaseInsensitive))
        return 7;
    if (url.startsWith(u"https://", Qt::CaseInsensitive))
        return 8;
    return 0;
}

} // namespace

bool IsHttpUrl(const QString &url)
{
    const QString host = UrlHost(url);
    return !host.isEmpty() && !host.startsWith(u':') && !host.contains(u' ');
}

QString UrlHost(const QString &url)
{
    const qsizetype scheme = schemeLength(url);
    if (scheme == 0)
        return QString();
    const QStringView rest = QStringView(url).mid(scheme);
    qsizetype hostEnd = rest.size();
    for (const QChar end : {u'/', u'?', u'#'}) {
        const qsizetype at = rest.indexOf(end);
        if (at >= 0)
            hostEnd = std::min(hostEnd, at);
    }
    return rest.left(hostEnd).toString();
}

QString HttpsForm(const QString &url)
{
    if (!url.startsWith(u"http://", Qt::CaseInsensitive) || !IsHttpUrl(url))
        return QString();
    const QString host = UrlHost(url);
    // An IPv6 literal ends with ']'; a port follows the last ':' after it.
    const qsizetype colon = host.lastIndexOf(u':');
    // In "host:80" the colon stands after the missing bracket (4 > -1), so a port is named; in
    // "[::1]" the last colon (2) stands before the bracket (4), so none is.
    if (colon >= 0 && colon > host.lastIndexOf(u']'))
        return QString();
    return QStringLiteral("https://") + url.mid(7);
}

QString UpdateFileName(const QString &url)
{
    const QString name = url.mid(url.lastIndexOf(u'/') + 1);
    if (name.isEmpty() || name == u"." || name == u".." || name.contains(u'\\'))
        return QString();
    if (name.compare(u"DownList.dat", Qt::CaseInsensitive) == 0)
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
