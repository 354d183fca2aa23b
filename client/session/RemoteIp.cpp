#include "RemoteIp.h"

#include "platform/net/HttpClient.h"

#include <QRegularExpression>

int HttpGetText(const QString &url, QString &text, int *status)
{
    HttpReply reply;
    // The replies are a few bytes; anything near this size is not one.
    const bool ok = HttpGet(url, &reply, 10000, 64 * 1024);
    if (status)
        *status = reply.status;
    if (!ok || reply.status == 0)
        return -1;
    text += QString::fromLatin1(reply.body);
    return 0;
}

QString QueryRemoteIP(const QString &identifier)
{
    const QString url = QStringLiteral("http://%1/?act=getremoteip2&svrid=%2")
                            .arg(UpdateServer(), identifier.toUpper());
    QString body;
    int status = 0;
    if (HttpGetText(url, body, &status) != 0 || status != 200)
        return QString();
    if (body == QLatin1String("null") || body.size() < 7 || body.size() > 24)
        return QString();
    // Only an address is an answer: an error page of the right length must not become the
    // server the client connects to. Never destroyed: a look-up left to end alone may come
    // here after main returned.
    static const auto *address = new QRegularExpression(QStringLiteral(
        "^(25[0-5]|2[0-4]\\d|1?\\d?\\d)(\\.(25[0-5]|2[0-4]\\d|1?\\d?\\d)){3}(:\\d{1,5})?$"));
    return address->match(body).hasMatch() ? body : QString();
}
