/*
 * Checks the remote address query and the HTTP text helper beneath it against a local fixture that
 * plays back canned replies. The update server set by SetUpdateServer outlives a single call, so
 * each test points it at its own fixture first and resets it at the end.
 */
#include "client/session/RemoteIp.h"

#include "platform/net/HttpClient.h"
#include "tests/support/HttpFixture.h"

#include <gtest/gtest.h>

TEST(RemoteIp, AnswersAreAddressesOnly)
{
    HttpFixture http;
    SetUpdateServer(http.hostAndPort());
    struct Case
    {
        int status;
        QByteArray body;
        QString expected;
    };
    const Case cases[] = {
        {200, "10.1.2.3:4001", u"10.1.2.3:4001"_qs},
        {200, "192.168.100.200", u"192.168.100.200"_qs},
        {200, "null", QString()},
        {200, "1.2.3.", QString()},                    // 6 characters
        {200, "1111111111111111111111111", QString()}, // 25 characters
        {200, "Not Found", QString()},                 // a length that fits is not enough
        {200, "10.1.2.300", QString()},
        {404, "10.1.2.3", QString()},
        {200, "", QString()},
    };
    for (const Case &c : cases) {
        http.setReply(c.status, c.body);
        EXPECT_EQ(QueryRemoteIP(u"abc123"_qs), c.expected) << c.body.constData();
    }
    // The identifier travels upper-cased.
    EXPECT_EQ(http.lastRequestLine(), u"GET /?act=getremoteip2&svrid=ABC123 HTTP/1.1"_qs);
    SetUpdateServer(QString());
}

TEST(RemoteIp, LongBodiesAndUnreachableServer)
{
    HttpFixture http;
    const QByteArray big(5000, 'x');
    http.setReply(200, big);
    QString text = u"pre"_qs;
    EXPECT_EQ(HttpGetText(u"http://"_qs + http.hostAndPort() + u"/"_qs, text), 0);
    // The body is appended, not assigned: 3 + 5000 characters.
    EXPECT_EQ(text, u"pre"_qs + QString::fromLatin1(big));

    int port = 0;
    {
        // The inner scope destroys this fixture before its port is used, so the requests below
        // should find no listener.
        HttpFixture gone;
        port = gone.port();
    }
    SetUpdateServer(QStringLiteral("127.0.0.1:%1").arg(port));
    QString none;
    EXPECT_EQ(HttpGetText(QStringLiteral("http://127.0.0.1:%1/").arg(port), none), -1);
    EXPECT_EQ(QueryRemoteIP(u"X"_qs), QString());
    SetUpdateServer(QString());
}
