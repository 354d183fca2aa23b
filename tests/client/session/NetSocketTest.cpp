/*
 * Checks how CNetSocket cuts a byte stream into messages, which error codes it leaves and how it
 * reports closes. The framing tests push chunks straight into the queue through
 * RecordingSocket::deliver, without a network; the others talk to a peer over loopback. A message
 * is UTF-16 text closed by a zero unit, unless a line mode is set. Receive and close notices can
 * come from another thread, so RecordingSocket counts them under a lock and lets the test wait for
 * them.
 */
#include "client/session/NetSocket.h"

#include "platform/net/WsaError.h"
#include "tests/support/LoopbackListener.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Gives the bytes as they travel: "hi" is 2 units, so 4 bytes, plus 2 for the zero unit when
// terminated.
QByteArray utf16(const QString &text, bool terminated = true)
{
    QByteArray b(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    if (terminated)
        b.append(2, '\0');
    return b;
}

// Records what the socket reports.
class RecordingSocket : public CNetSocket
{
public:
    // Closes before the lock and the vector below are destroyed, since OnReceive and OnClose use
    // them.
    ~RecordingSocket() override { CloseSilently(); }

    bool deliver(const QByteArray &chunk) { return DeliverChunk(chunk); }
    int receives()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_receives;
    }
    // Returns a copy made under the lock, so the caller can compare it while more closes come in.
    std::vector<int> closes()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_closes;
    }
    // The predicate is checked before sleeping, so closes that came before the call count too.
    // False means that fewer than n arrived within 5 s.
    bool waitForCloses(size_t n)
    {
        std::unique_lock<std::mutex> guard(m_lock);
        return m_cv.wait_for(guard, std::chrono::seconds(5), [&] { return m_closes.size() >= n; });
    }
    // m_queued grows by one with each OnReceive call, so waitForData(1) returns after the first
    // notice. That does not promise a complete message, which is why callers go on polling.
    bool waitForData(int bytes)
    {
        std::unique_lock<std::mutex> guard(m_lock);
        return m_cv.wait_for(guard, std::chrono::seconds(5), [&] { return m_queued >= bytes; });
    }

protected:
    // Must not ask the socket for its queue size: the queue lock is already held during this call.
    void OnReceive() override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        ++m_receives;
        m_queued = queuedHint();
        m_cv.notify_all();
    }
    void OnClose(int event) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_closes.push_back(event);
        m_cv.notify_all();
    }

private:
    // OnReceive runs under the queue lock, so the size is counted here from the deliveries.
    int queuedHint() { return m_queued + 1; }

    std::mutex m_lock;
    std::condition_variable m_cv;
    int m_receives = 0;
    int m_queued = 0;
    std::vector<int> m_closes;
};

} // namespace

// The 22 characters make 44 bytes plus 2 for the terminator, 46 in all. They arrive as 5, 20, 20
// and 1, so the third chunk ends between the terminator's two bytes.
TEST(NetSocketFraming, MessageSplitOverChunksWaitsForItsTerminator)
{
    RecordingSocket s;
    const QByteArray msg = utf16(u"<ACTION>LOGIN</ACTION>"_qs);
    s.deliver(msg.left(5));
    s.deliver(msg.mid(5, 20));
    QString text;
    EXPECT_FALSE(s.ReadString(text));
    // A failed read takes nothing: 5 + 20 bytes are still queued.
    EXPECT_EQ(s.GetDataSize(), 25);
    // The terminator's two bytes arrive in two chunks.
    s.deliver(msg.mid(25, msg.size() - 26));
    EXPECT_FALSE(s.ReadString(text));
    s.deliver(msg.right(1));
    EXPECT_TRUE(s.ReadString(text));
    EXPECT_EQ(text, u"<ACTION>LOGIN</ACTION>"_qs);
    // The terminator leaves the queue together with its message.
    EXPECT_EQ(s.GetDataSize(), 0);
}

TEST(NetSocketFraming, SeveralMessagesAndOddOffsets)
{
    RecordingSocket s;
    s.deliver(utf16(u"one"_qs) + utf16(u"two"_qs));
    QString text;
    EXPECT_TRUE(s.ReadString(text));
    EXPECT_EQ(text, u"one"_qs);
    EXPECT_TRUE(s.ReadString(text));
    EXPECT_EQ(text, u"two"_qs);
    EXPECT_FALSE(s.ReadString(text));
    // A failed read also clears the caller's string, so the previous message cannot be mistaken
    // for a new one.
    EXPECT_TRUE(text.isEmpty());

    // U+0041 U+0100 holds "00 01" with a zero pair at an odd offset: not a terminator.
    s.deliver(QByteArray("\x41\x00\x00\x01", 4));
    EXPECT_FALSE(s.ReadString(text));
    // These two bytes sit at offset 4, which is even, and so they end the message.
    s.deliver(QByteArray("\x00\x00", 2));
    EXPECT_TRUE(s.ReadString(text));
    EXPECT_EQ(text, QString::fromUtf16(u"A\u0100"));
}

TEST(NetSocketFraming, LineModesKeepTheLineEnd)
{
    RecordingSocket s;
    // Mode 1 ends a line at CR LF, mode 2 at LF alone.
    s.SetLineMode(1);
    s.deliver(utf16(u"ab\r\ncd"_qs, false));
    QString text;
    EXPECT_TRUE(s.ReadString(text));
    EXPECT_EQ(text, u"ab\r\n"_qs);
    // The new mode applies to what is already queued: "cd" was left over from mode 1 and is
    // completed by the LF below.
    s.SetLineMode(2);
    s.deliver(utf16(u"\n"_qs, false));
    EXPECT_TRUE(s.ReadString(text));
    EXPECT_EQ(text, u"cd\n"_qs);
    // A line holding a NUL unit reads up to it; the rest of its line goes with it.
    s.deliver(utf16(u"a"_qs) + utf16(u"b\nnext\n"_qs, false));
    EXPECT_TRUE(s.ReadString(text));
    EXPECT_EQ(text, u"a"_qs);
    EXPECT_TRUE(s.ReadString(text));
    EXPECT_EQ(text, u"next\n"_qs);
}

TEST(NetSocketFraming, ReadDataTakesRawBytesAcrossChunks)
{
    RecordingSocket s;
    // The text message takes 6 bytes; the two raw bytes behind it in the same chunk must stay
    // queued for ReadData.
    s.deliver(utf16(u"OK"_qs) + QByteArray("\x01\x02", 2));
    s.deliver(QByteArray("\x03\x04\x05", 3));
    QString text;
    ASSERT_TRUE(s.ReadString(text));
    char buf[16] = {};
    // A null buffer or a zero length gives 0 and leaves the queue as it was, as the next full read
    // shows.
    EXPECT_EQ(s.ReadData(nullptr, 4), 0);
    EXPECT_EQ(s.ReadData(buf, 0), 0);
    // Two bytes come from the first chunk and one from the second.
    EXPECT_EQ(s.ReadData(buf, 3), 3);
    EXPECT_EQ(QByteArray(buf, 3), QByteArray("\x01\x02\x03", 3));
    // Asking for more than is queued returns what there is, here 2 bytes, instead of waiting for
    // 16.
    EXPECT_EQ(s.ReadData(buf, 16), 2);
    EXPECT_EQ(s.GetDataSize(), 0);
    EXPECT_EQ(s.ReadData(buf, 16), 0);
}

TEST(NetSocketFraming, QueueIsBounded)
{
    RecordingSocket s;
    // Filling the queue exactly to the bound is allowed; the first chunk beyond it is refused.
    EXPECT_TRUE(s.deliver(QByteArray(CNetSocket::kMaxQueuedBytes, 'x')));
    EXPECT_FALSE(s.deliver(QByteArray(2, 'x')));
}

// The order of the calls matters, as each one relies on the state the earlier ones left: no
// socket, then a created one that is not connected.
TEST(NetSocket, ErrorTable)
{
    RecordingSocket s;
    EXPECT_FALSE(s.Connect(u"127.0.0.1"_qs, 1));
    EXPECT_EQ(s.GetLastError(), WSAENOTSOCK);
    EXPECT_FALSE(s.Create(3));
    EXPECT_EQ(s.GetLastError(), WSAEINVAL);
    ASSERT_TRUE(s.Create(CNetSocket::TYPE_TCP));
    // A second Create on a live socket is refused, and the first socket stays in use below.
    EXPECT_FALSE(s.Create(CNetSocket::TYPE_TCP));
    EXPECT_EQ(s.GetLastError(), WSAEACCES);
    EXPECT_EQ(s.Send("x", 1), -1);
    EXPECT_EQ(s.GetLastError(), WSAENOTCONN);
    EXPECT_EQ(s.SendLine(u"x"_qs), -1);
    // 70000 is above 65535, the highest port.
    EXPECT_FALSE(s.Connect(u"127.0.0.1"_qs, 70000));
    EXPECT_EQ(s.GetLastError(), WSAEINVAL);
    const int before = s.GetLastError();
    // An empty address and port 0 are refused too, with the last error still reading as before.
    EXPECT_FALSE(s.Connect(QString(), 3001));
    EXPECT_FALSE(s.Connect(u"127.0.0.1"_qs, 0));
    EXPECT_EQ(s.GetLastError(), before);
    s.SetLineMode(3);
    // Mode 3 gives 0 even on this unconnected socket, where the call above in the default mode
    // gave -1.
    EXPECT_EQ(s.SendLine(u"x"_qs), 0);
}

TEST(NetSocket, ConnectRefusedAndUnresolvable)
{
    int port = 0;
    {
        // Leaving this scope closes the listener and frees a port on which nobody listens.
        LoopbackListener gone;
        port = gone.port();
    }
    RecordingSocket s;
    ASSERT_TRUE(s.Create());
    EXPECT_FALSE(s.Connect(u"127.0.0.1"_qs, port));
    EXPECT_EQ(s.GetLastError(), WSAECONNREFUSED);
    EXPECT_FALSE(s.Connect(u"no-such-host.invalid"_qs, 3001));
    // Names under .invalid are reserved and do not resolve. The code may depend on the resolver,
    // so the test asks just for an error.
    EXPECT_NE(s.GetLastError(), 0);
    // The same socket connects again after a failure, and nothing was reported meanwhile.
    LoopbackListener l;
    EXPECT_TRUE(s.Connect(u"127.0.0.1"_qs, l.port()));
    EXPECT_TRUE(s.closes().empty());
}

TEST(NetSocket, LoopbackSendReceiveAndCloses)
{
    LoopbackListener l;
    RecordingSocket s;
    ASSERT_TRUE(s.Create());
    ASSERT_TRUE(s.Connect(u"127.0.0.1"_qs, l.port()));
    EXPECT_EQ(s.GetState(), CNetSocket::STATE_CONNECTED);
    const int peer = l.accept();
    ASSERT_GE(peer, 0);

    EXPECT_EQ(s.SendLine(u"hi"_qs), 6);
    char in[6];
    // MSG_WAITALL, because TCP may hand over the 6 bytes in parts.
    EXPECT_EQ(::recv(peer, in, 6, MSG_WAITALL), 6);
    EXPECT_EQ(QByteArray(in, 6), utf16(u"hi"_qs));

    const QByteArray reply = utf16(u"<A>1</A>"_qs);
    ::send(peer, reply.constData(), size_t(reply.size()), 0);
    ASSERT_TRUE(s.waitForData(1));
    QString text;
    // The first notice may come before the whole reply is there, so the read is tried for up to
    // 100 * 10 ms = 1 s.
    for (int i = 0; i < 100 && !s.ReadString(text); ++i)
        ::usleep(10000);
    EXPECT_EQ(text, u"<A>1</A>"_qs);

    // A peer that closes is reported twice, as the owners expect.
    l.closePeer();
    ASSERT_TRUE(s.waitForCloses(2));
    EXPECT_EQ(s.closes(), (std::vector<int>{0, 0}));
    // Back to STATE_NONE, which is what lets Create succeed on the same object below.
    EXPECT_EQ(s.GetState(), CNetSocket::STATE_NONE);

    // The same object connects again; a local close is reported once.
    ASSERT_TRUE(s.Create());
    ASSERT_TRUE(s.Connect(u"127.0.0.1"_qs, l.port()));
    l.accept();
    s.Close();
    // Checked without waiting: Close has made its report by the time it returns.
    EXPECT_EQ(s.closes(), (std::vector<int>{0, 0, 0}));
}

TEST(NetSocket, UdpDatagramsAreChunksAndEmptyOnesEndNothing)
{
    RecordingSocket s;
    ASSERT_TRUE(s.Create(CNetSocket::TYPE_UDP));
    // Port 0 lets the system choose one; the next line reads it back for the sender.
    ASSERT_TRUE(s.Listen(0));
    const int port = ntohs(s.GetLocalAddress().sin_port);
    const int out = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(uint16_t(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::sendto(out, "", 0, 0, reinterpret_cast<sockaddr *>(&to), sizeof to);
    ::sendto(out, "abcd", 4, 0, reinterpret_cast<sockaddr *>(&to), sizeof to);
    ASSERT_TRUE(s.waitForData(1));
    for (int i = 0; i < 100 && s.GetDataSize() < 4; ++i)
        ::usleep(10000);
    EXPECT_EQ(s.GetDataSize(), 4);
    // On TCP a read of 0 bytes means that the peer has closed. The empty datagram also reads as 0
    // bytes but must leave the socket connected.
    EXPECT_EQ(s.GetState(), CNetSocket::STATE_CONNECTED);
    EXPECT_TRUE(s.closes().empty());
    // A reply goes back to whoever spoke last.
    EXPECT_EQ(s.Send("xy", 2), 2);
    char buf[4];
    EXPECT_EQ(::recv(out, buf, sizeof buf, 0), 2);
    ::close(out);
    s.Close();
    EXPECT_EQ(s.closes(), std::vector<int>{0});
}

TEST(NetSocketFraming, ScanningInPiecesFindsWhatOneScanFinds)
{
    // The scan goes on where it stopped: every way of cutting the stream into chunks, read
    // after each chunk, gives the same messages, and raw bytes taken in between move the even
    // offsets with them.
    const QByteArray stream = utf16(u"one"_qs) + QByteArray("\x41\x00\x00\x01\x00\x00", 6)
                              + utf16(QString()) + utf16(u"<B>two</B>"_qs);
    // The third entry is an empty message, made by a terminator that follows another one directly.
    const QStringList expected{u"one"_qs,
                               QString::fromUtf16(u"A\u0100"),
                               QString(),
                               u"<B>two</B>"_qs};
    for (int piece = 1; piece <= 7; ++piece) {
        RecordingSocket s;
        QStringList got;
        for (qsizetype at = 0; at < stream.size(); at += piece) {
            s.deliver(stream.mid(at, piece));
            QString text;
            // One chunk can complete two messages: with pieces of 7, the second chunk holds bytes
            // 7 to 13, which end both "one" (8 bytes) and the next message (6 bytes).
            while (s.ReadString(text))
                got << text;
        }
        EXPECT_EQ(got, expected) << "pieces of " << piece;
        EXPECT_EQ(s.GetDataSize(), 0);
    }
    // One raw byte taken after a partial scan: "x" then a message now at an even offset.
    RecordingSocket s;
    // Four bytes are queued: the raw one and three of the six that make up "ok" with its
    // terminator.
    s.deliver(QByteArray("x", 1) + utf16(u"ok"_qs).left(3));
    QString text;
    EXPECT_FALSE(s.ReadString(text));
    char raw;
    // Taking one byte shifts all later offsets by one. A remembered scan position has to move
    // along, or the search would compare the wrong byte pairs.
    ASSERT_EQ(s.ReadData(&raw, 1), 1);
    s.deliver(utf16(u"ok"_qs).mid(3));
    EXPECT_TRUE(s.ReadString(text));
    EXPECT_EQ(text, u"ok"_qs);
}

namespace {

// A peer on the other end of a loopback connection that sends what the test gives it.
struct HostilePeer
{
    LoopbackListener listener;
    int fd = -1;
    std::thread sender;

    // Set fd first, and call it once for each peer: assigning to a std::thread that still has to
    // be joined ends the program.
    void sendInPieces(QByteArray bytes)
    {
        // The thread owns the bytes, so the caller may drop its own array at once.
        sender = std::thread([this, bytes = std::move(bytes)] {
            for (qsizetype at = 0; at < bytes.size(); at += 65536) {
                const qsizetype n = qMin<qsizetype>(65536, bytes.size() - at);
                // MSG_NOSIGNAL turns a connection closed by the client into an error return; a
                // SIGPIPE would end the test program.
                if (::send(fd, bytes.constData() + at, size_t(n), MSG_NOSIGNAL) != n)
                    return; // the client gave up on us
            }
        });
    }
    // Waits for the sender, which uses fd, before the listener goes away.
    ~HostilePeer()
    {
        if (sender.joinable())
            sender.join();
    }
};

// Reads as an owner does on each notice, until a message comes, the connection ends or the
// bound passes.
bool ReadUntil(RecordingSocket &s, QString &text, size_t closes, int seconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
        // Reading comes before the check for closes, so a message that arrived just before the end
        // is still returned.
        if (s.ReadString(text))
            return true;
        if (s.closes().size() >= closes)
            return false;
        ::usleep(1000);
    }
    return false;
}

} // namespace

TEST(NetSocketHostilePeer, AMessageThatNeverEndsIsCutOffAtTheBound)
{
    HostilePeer peer;
    // Declared after the peer and so destroyed before it: closing this socket releases a sender
    // still blocked in send, and the peer's join can finish.
    RecordingSocket s;
    ASSERT_TRUE(s.Create());
    ASSERT_TRUE(s.Connect(u"127.0.0.1"_qs, peer.listener.port()));
    peer.fd = peer.listener.accept();
    ASSERT_GE(peer.fd, 0);
    // Four pieces more than the queue may hold, and without a zero byte, so no terminator can turn
    // up.
    peer.sendInPieces(QByteArray(CNetSocket::kMaxQueuedBytes + 4 * 65536, 'x'));
    QString text;
    EXPECT_FALSE(ReadUntil(s, text, 2, 120));
    // Going over the bound ends like a close by the peer: two reports, both with 0.
    EXPECT_EQ(s.closes(), (std::vector<int>{0, 0}));
    EXPECT_EQ(s.GetState(), CNetSocket::STATE_NONE);
}

TEST(NetSocketHostilePeer, AHugeMessageWithItsEndIsTakenWhole)
{
    constexpr qsizetype kUnits = 30 * 1024 * 1024; // 60 MB on the wire
    HostilePeer peer;
    RecordingSocket s;
    ASSERT_TRUE(s.Create());
    ASSERT_TRUE(s.Connect(u"127.0.0.1"_qs, peer.listener.port()));
    peer.fd = peer.listener.accept();
    ASSERT_GE(peer.fd, 0);
    QByteArray message(kUnits * 2, '\0');
    // Sets the low byte of each unit and leaves the high byte 0, which makes every unit the letter
    // a. The zeros at odd offsets must not pass for an end.
    for (qsizetype i = 0; i < message.size(); i += 2)
        message[i] = 'a';
    message.append(2, '\0');
    peer.sendInPieces(message);
    message.clear();
    QString text;
    // One close is enough to give up here, since the connection should stay open.
    ASSERT_TRUE(ReadUntil(s, text, 1, 120));
    EXPECT_EQ(text.size(), kUnits);
    EXPECT_EQ(text.count(u'a'), kUnits);
    EXPECT_EQ(s.GetDataSize(), 0);
    EXPECT_TRUE(s.closes().empty());
}
