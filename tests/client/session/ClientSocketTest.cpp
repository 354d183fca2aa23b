#include "client/session/ClientSocket.h"

#include "platform/messages/Messages.h"
#include "tests/support/LoopbackListener.h"

#include <gtest/gtest.h>

#include <QString>

#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

QByteArray utf16(const QString &text)
{
    QByteArray b(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    b.append(2, '\0');
    return b;
}

uint32_t g_now = 0;
uint32_t fakeTick()
{
    return g_now;
}

class TestSocket : public CClientSocket
{
public:
    TestSocket() { SetNotifyThread(GetCurrentThreadId()); }
    ~TestSocket() override { SetTickSource(nullptr); }
    bool deliver(const QByteArray &chunk) { return DeliverChunk(chunk); }
    static void useFakeClock() { SetTickSource(&fakeTick); }
};

// The notifications that reached this thread's queue so far.
std::vector<UINT> drain()
{
    std::vector<UINT> out;
    MSG msg;
    while (PeekMessage(msg))
        out.push_back(msg.message);
    return out;
}

} // namespace

TEST(ClientSocket, KeepAlivesAreStrippedAtTheEdgesOfAChunk)
{
    const QByteArray ping = CClientSocket::PingBytes();
    const QByteArray msg = utf16(u"<A>1</A>"_qs);
    struct Case
    {
        const char *name;
        QByteArray chunk;
        QByteArray queued;
        std::vector<UINT> posted;
    };
    const Case cases[] = {
        {"ping alone", ping, QByteArray(), {WM_NET_ON_PING}},
        {"ping first", ping + msg, msg, {WM_NET_ON_PING, WM_NET_ON_RECEIVE}},
        {"ping last", msg + ping, msg, {WM_NET_ON_PING, WM_NET_ON_RECEIVE}},
        {"ping inside", msg + ping + msg, msg + ping + msg, {WM_NET_ON_RECEIVE}},
        {"short chunk", msg.left(6), msg.left(6), {WM_NET_ON_RECEIVE}},
    };
    drain();
    for (const Case &c : cases) {
        TestSocket s;
        s.deliver(c.chunk);
        EXPECT_EQ(s.GetDataSize(), c.queued.size()) << c.name;
        QByteArray got(s.GetDataSize(), '\0');
        s.ReadData(got.data(), int(got.size()));
        EXPECT_EQ(got, c.queued) << c.name;
        EXPECT_EQ(drain(), c.posted) << c.name;
    }
}

TEST(ClientSocket, RawModeAndSplitKeepAlivesReachTheReader)
{
    const QByteArray ping = CClientSocket::PingBytes();
    drain();
    TestSocket s;
    s.SendLine(u"R"_qs); // not connected: nothing goes out, but the mode is set
    EXPECT_TRUE(s.IsRawMode());
    s.deliver(ping + QByteArray("\x01\x02", 2));
    EXPECT_EQ(s.GetDataSize(), 16);
    char buf[32];
    s.ReadData(buf, sizeof buf);
    s.SendLine(u"<ACTION>X</ACTION>"_qs);
    EXPECT_FALSE(s.IsRawMode());

    // A keep-alive split over two chunks is a message of its own for the reader to skip.
    s.deliver(ping.left(7));
    s.deliver(ping.mid(7) + utf16(u"ok"_qs));
    QString text;
    EXPECT_TRUE(s.ReadString(text));
    EXPECT_EQ(text, u"<PING>"_qs);
    EXPECT_TRUE(s.ReadString(text));
    EXPECT_EQ(text, u"ok"_qs);
}

TEST(ClientSocket, OneDataNotificationUntilAReaderReads)
{
    drain();
    TestSocket s;
    s.deliver(utf16(u"a"_qs));
    s.deliver(utf16(u"b"_qs));
    EXPECT_EQ(drain(), std::vector<UINT>{WM_NET_ON_RECEIVE});
    QString text;
    ASSERT_TRUE(s.ReadString(text));
    // The reader left "b" queued: no new notice until another chunk arrives.
    EXPECT_TRUE(drain().empty());
    s.deliver(utf16(u"c"_qs));
    EXPECT_EQ(drain(), std::vector<UINT>{WM_NET_ON_RECEIVE});
}

TEST(ClientSocket, OwnKeepAliveIsThrottled)
{
    LoopbackListener listener;
    drain();
    TestSocket::useFakeClock();
    TestSocket s;
    ASSERT_TRUE(s.Create());
    ASSERT_TRUE(s.Connect(u"127.0.0.1"_qs, listener.port()));
    const int peer = listener.accept();

    g_now = 1000;
    EXPECT_EQ(s.SendLine(u"hello"_qs), 12);
    EXPECT_EQ(drain(), std::vector<UINT>{WM_NET_ON_SEND});
    g_now = 1150;
    EXPECT_EQ(s.SendLine(u"<PING>"_qs), 0);
    g_now = 1250;
    EXPECT_EQ(s.SendLine(u"<PING>"_qs), 14);
    EXPECT_TRUE(drain().empty()); // a keep-alive is never announced
    EXPECT_EQ(s.SendLine(u"R"_qs), 4);
    g_now = 100000;
    EXPECT_EQ(s.SendLine(u"<PING>"_qs), 0);
    EXPECT_EQ(s.SendLine(u"x"_qs), 4);
    EXPECT_FALSE(s.IsRawMode());

    char in[64];
    EXPECT_EQ(::recv(peer, in, 12 + 14 + 4 + 4, MSG_WAITALL), 12 + 14 + 4 + 4);
    s.Close();
    drain();
}

TEST(ClientSocket, ANoticeLeftPendingByALostConnectionDoesNotSilenceTheNext)
{
    drain();
    TestSocket s;
    s.deliver(utf16(u"unread"_qs));
    EXPECT_EQ(drain(), std::vector<UINT>{WM_NET_ON_RECEIVE});
    // Nobody read before the socket was made anew for the next connection.
    ASSERT_TRUE(s.Create(CNetSocket::TYPE_TCP));
    EXPECT_EQ(s.GetDataSize(), 0);
    s.deliver(utf16(u"greeting"_qs));
    EXPECT_EQ(drain(), std::vector<UINT>{WM_NET_ON_RECEIVE});
    s.Close();
    drain();
}
