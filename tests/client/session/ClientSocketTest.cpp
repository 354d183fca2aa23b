#include "client/session/ClientSocket.h"

#include "platform/crypto/Rc4.h"
#include "platform/messages/Messages.h"
#include "tests/support/LoopbackListener.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <algorithm>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

QByteArray utf16Bytes(const QString &text)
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
    bool deliver(const QByteArray &chunk) { return DeliverChunk(chunk); }
    void useFakeClock() { SetTickSource(&fakeTick); }
};

// The notifications that reached this thread's queue so far.
std::vector<UINT> drainPosted()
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
    const QByteArray ping = CClientSocket::PingBytes().toByteArray();
    const QByteArray msg = utf16Bytes(u"<A>1</A>"_qs);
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
    drainPosted();
    for (const Case &c : cases) {
        TestSocket s;
        s.deliver(c.chunk);
        EXPECT_EQ(s.GetDataSize(), c.queued.size()) << c.name;
        QByteArray got(s.GetDataSize(), '\0');
        s.ReadData(got.data(), int(got.size()));
        EXPECT_EQ(got, c.queued) << c.name;
        EXPECT_EQ(drainPosted(), c.posted) << c.name;
    }
}

TEST(ClientSocket, RawModeAndSplitKeepAlivesReachTheReader)
{
    const QByteArray ping = CClientSocket::PingBytes().toByteArray();
    drainPosted();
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
    s.deliver(ping.mid(7) + utf16Bytes(u"ok"_qs));
    QString text;
    EXPECT_TRUE(s.ReadString(text));
    EXPECT_EQ(text, u"<PING>"_qs);
    EXPECT_TRUE(s.ReadString(text));
    EXPECT_EQ(text, u"ok"_qs);
}

TEST(ClientSocket, OneDataNotificationUntilAReaderReads)
{
    drainPosted();
    TestSocket s;
    s.deliver(utf16Bytes(u"a"_qs));
    s.deliver(utf16Bytes(u"b"_qs));
    EXPECT_EQ(drainPosted(), std::vector<UINT>{WM_NET_ON_RECEIVE});
    QString text;
    ASSERT_TRUE(s.ReadString(text));
    // The reader left "b" queued: no new notice until another chunk arrives.
    EXPECT_TRUE(drainPosted().empty());
    s.deliver(utf16Bytes(u"c"_qs));
    EXPECT_EQ(drainPosted(), std::vector<UINT>{WM_NET_ON_RECEIVE});
}

TEST(ClientSocket, OwnKeepAliveIsThrottled)
{
    LoopbackListener listener;
    drainPosted();
    TestSocket s;
    s.useFakeClock();
    ASSERT_TRUE(s.Create());
    ASSERT_TRUE(s.Connect(u"127.0.0.1"_qs, listener.port()));
    const int peer = listener.accept();

    g_now = 1000;
    EXPECT_EQ(s.SendLine(u"hello"_qs), 12);
    EXPECT_EQ(drainPosted(), std::vector<UINT>{WM_NET_ON_SEND});
    g_now = 1150;
    EXPECT_EQ(s.SendLine(u"<PING>"_qs), 0);
    g_now = 1250;
    EXPECT_EQ(s.SendLine(u"<PING>"_qs), 14);
    EXPECT_TRUE(drainPosted().empty()); // a keep-alive is never announced
    EXPECT_EQ(s.SendLine(u"R"_qs), 4);
    g_now = 100000;
    EXPECT_EQ(s.SendLine(u"<PING>"_qs), 0);
    EXPECT_EQ(s.SendLine(u"x"_qs), 4);
    EXPECT_FALSE(s.IsRawMode());

    char in[64];
    EXPECT_EQ(::recv(peer, in, 12 + 14 + 4 + 4, MSG_WAITALL), 12 + 14 + 4 + 4);
    s.Close();
    drainPosted();
}

TEST(ClientSocket, ANoticeLeftPendingByALostConnectionDoesNotSilenceTheNext)
{
    drainPosted();
    TestSocket s;
    s.deliver(utf16Bytes(u"unread"_qs));
    EXPECT_EQ(drainPosted(), std::vector<UINT>{WM_NET_ON_RECEIVE});
    // Nobody read before the socket was made anew for the next connection.
    ASSERT_TRUE(s.Create(CNetSocket::TYPE_TCP));
    EXPECT_EQ(s.GetDataSize(), 0);
    s.deliver(utf16Bytes(u"greeting"_qs));
    EXPECT_EQ(drainPosted(), std::vector<UINT>{WM_NET_ON_RECEIVE});
    s.Close();
    drainPosted();
}

TEST(ClientSocketHostilePeer, AStrayByteIsAFramingErrorThatEndsTheConnection)
{
    // One byte too many before a message, or half a character inside one: the stream reads a
    // byte late from then on. The first message that shows it ends the connection as lost.
    const QByteArray next = utf16Bytes(u"<NEWFAX_AMOUNT>1</NEWFAX_AMOUNT>"_qs);
    struct Case
    {
        const char *name;
        QByteArray bytes;
        QStringList before; // what is read before the error shows
    };
    const Case cases[] = {
        {"stray byte", QByteArray("X", 1) + next, {}},
        {"half a character",
         utf16Bytes(u"<A>1"_qs).chopped(2) + QByteArray("X", 1) + utf16Bytes(u"</A>"_qs) + next,
         {QString::fromUtf16(u"<A>1\u3c58\u2f00\u4100\u3e00")}},
    };
    for (const Case &c : cases) {
        drainPosted();
        LoopbackListener l;
        TestSocket s;
        ASSERT_TRUE(s.Create());
        ASSERT_TRUE(s.Connect(u"127.0.0.1"_qs, l.port()));
        const int peer = l.accept();
        ASSERT_GE(peer, 0);
        ASSERT_EQ(::send(peer, c.bytes.constData(), size_t(c.bytes.size()), 0), c.bytes.size());
        QStringList read;
        QString text;
        std::vector<UINT> posted;
        for (int i = 0; i < 500; ++i) {
            while (s.ReadString(text))
                read << text;
            for (UINT m : drainPosted())
                posted.push_back(m);
            if (std::count(posted.begin(), posted.end(), WM_NET_ON_CLOSE) == 2)
                break;
            ::usleep(10000);
        }
        EXPECT_EQ(read, c.before) << c.name;
        EXPECT_EQ(std::count(posted.begin(), posted.end(), WM_NET_ON_CLOSE), 2) << c.name;
        EXPECT_EQ(s.GetState(), CNetSocket::STATE_NONE) << c.name;
        // Pings that still arrive keep nothing alive: nothing more is read.
        EXPECT_FALSE(s.ReadString(text)) << c.name;
    }
    // A message that merely begins with a character of another script is no error.
    TestSocket s;
    s.deliver(utf16Bytes(QString::fromUtf16(u"\u4e00<A>")));
    QString text;
    EXPECT_TRUE(s.ReadString(text));
}

TEST(ClientSocket, PacedUploadAnswersALoneRequestItself)
{
    LoopbackListener listener;
    drainPosted();
    g_now = 5000;
    TestSocket s;
    s.useFakeClock();
    ASSERT_TRUE(s.Create());
    ASSERT_TRUE(s.Connect(u"127.0.0.1"_qs, listener.port()));
    const int peer = listener.accept();
    QByteArray data(3700, '\0');
    for (int i = 0; i < data.size(); ++i)
        data[i] = char(i * 7);
    s.SetPacedUpload(data, 1200);
    const QByteArray r = utf16Bytes(u"R"_qs);
    auto receive = [&](int count) {
        QByteArray in(count, '\0');
        EXPECT_EQ(::recv(peer, in.data(), size_t(count), MSG_WAITALL), count);
        return in;
    };

    // A lone "R" is answered by the socket: nothing for the owner to read or to be told.
    s.deliver(r);
    EXPECT_EQ(receive(1200), data.left(1200));
    EXPECT_EQ(s.GetDataSize(), 0);
    EXPECT_TRUE(drainPosted().empty());
    EXPECT_EQ(s.GetPacedSent(), 1200);

    // An "R" with more behind it goes to the owner, whose send continues the same upload;
    // the owner hears of the sends again once 100 ms have passed.
    s.deliver(r + utf16Bytes(u"<X>1</X>"_qs));
    EXPECT_EQ(drainPosted(), std::vector<UINT>{WM_NET_ON_RECEIVE});
    QString text;
    ASSERT_TRUE(s.ReadString(text));
    EXPECT_EQ(text, u"R"_qs);
    EXPECT_TRUE(s.SendPacedBlock());
    EXPECT_EQ(receive(1200), data.mid(1200, 1200));
    EXPECT_EQ(drainPosted(), std::vector<UINT>{WM_NET_ON_SEND});
    ASSERT_TRUE(s.ReadString(text));
    g_now = 5050;
    s.deliver(r);
    EXPECT_EQ(receive(1200), data.mid(2400, 1200));
    EXPECT_TRUE(drainPosted().empty());
    g_now = 5200;
    s.deliver(r);
    EXPECT_EQ(receive(100), data.mid(3600));
    EXPECT_EQ(drainPosted(), std::vector<UINT>{WM_NET_ON_SEND});

    // Past the end, or once stopped, an "R" is the owner's again.
    EXPECT_FALSE(s.SendPacedBlock());
    s.deliver(r);
    EXPECT_EQ(s.GetDataSize(), 4);
    ASSERT_TRUE(s.ReadString(text));
    s.SetPacedUpload(data, 1200);
    s.StopPacedUpload();
    s.deliver(r);
    EXPECT_EQ(s.GetDataSize(), 4);
    s.Close();
    drainPosted();
}

TEST(ClientSocket, PacedUploadDecodesTheEncodedPartInOrderAsItGoes)
{
    // 50 plain bytes, then 2600 bytes encoded with a stream cipher that is decoded piece by
    // piece: a byte decoded twice, skipped or out of order would arrive wrong.
    const unsigned char key[] = {1, 2, 3, 4, 5};
    QByteArray plain(2650, '\0');
    for (int i = 0; i < plain.size(); ++i)
        plain[i] = char(i * 13 + 1);
    QByteArray stored = plain;
    Rc4(key, sizeof key).Process(reinterpret_cast<unsigned char *>(stored.data()) + 50, 2600);
    ASSERT_NE(stored.mid(50), plain.mid(50));

    LoopbackListener listener;
    drainPosted();
    TestSocket s;
    ASSERT_TRUE(s.Create());
    ASSERT_TRUE(s.Connect(u"127.0.0.1"_qs, listener.port()));
    const int peer = listener.accept();
    qint64 decoded = 0;
    const QByteArray kept = stored; // the caller's copy is left as it was
    s.SetPacedUpload(stored, 1200, 50, [&, rc4 = Rc4(key, sizeof key)](char *p, qsizetype n) mutable {
        rc4.Process(reinterpret_cast<unsigned char *>(p), size_t(n));
        decoded += n;
    });
    QByteArray in(plain.size(), '\0');
    for (int sent = 0; sent < plain.size(); sent += 1200) {
        s.deliver(utf16Bytes(u"R"_qs));
        const int n = std::min(1200, int(plain.size()) - sent);
        ASSERT_EQ(::recv(peer, in.data() + sent, size_t(n), MSG_WAITALL), n);
        // The block is out, and its successor decoded in the wait for the next "R".
        EXPECT_EQ(decoded, std::min<qint64>(sent + 2 * 1200, plain.size()) - 50);
    }
    EXPECT_EQ(in, plain);
    EXPECT_EQ(stored, kept);

    // Without a decoder, or with nothing encoded, the bytes go as given.
    for (const qint64 from : {qint64(-1), qint64(plain.size())}) {
        s.SetPacedUpload(
            plain, 1200, from, from < 0 ? CClientSocket::BlockDecoder() : [](char *, qsizetype) {
                ADD_FAILURE();
            });
        for (int sent = 0; sent < plain.size(); sent += 1200) {
            s.deliver(utf16Bytes(u"R"_qs));
            const int n = std::min(1200, int(plain.size()) - sent);
            ASSERT_EQ(::recv(peer, in.data() + sent, size_t(n), MSG_WAITALL), n);
        }
        EXPECT_EQ(in, plain);
    }
    s.Close();
    drainPosted();
}
