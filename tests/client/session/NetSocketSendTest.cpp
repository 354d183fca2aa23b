// The send side of CNetSocket against a peer that stops reading.
#include "client/session/NetSocket.h"

#include "platform/net/WsaError.h"
#include "tests/support/LoopbackListener.h"

#include <gtest/gtest.h>

#include <future>

namespace {

// More than loopback's socket buffers can take while nobody reads.
const QByteArray kBig(64 * 1024 * 1024, 'x');

} // namespace

TEST(NetSocketSend, PeerThatStopsReadingEndsTheSendAtItsLimit)
{
    LoopbackListener l;
    CNetSocket s;
    ASSERT_TRUE(s.Create());
    ASSERT_TRUE(s.Connect(u"127.0.0.1"_qs, l.port()));
    ASSERT_GE(l.accept(), 0);
    s.SetSendTimeout(300);
    EXPECT_EQ(s.Send(kBig.constData(), int(kBig.size())), -1);
    EXPECT_EQ(s.GetLastError(), int(WSAETIMEDOUT));
}

TEST(NetSocketSend, AbortWakesASendBlockedOnAnotherThread)
{
    LoopbackListener l;
    CNetSocket s;
    ASSERT_TRUE(s.Create());
    ASSERT_TRUE(s.Connect(u"127.0.0.1"_qs, l.port()));
    ASSERT_GE(l.accept(), 0);
    s.SetSendTimeout(120000);
    auto sending = std::async(std::launch::async,
                              [&] { return s.Send(kBig.constData(), int(kBig.size())); });
    // Still sending after a while: the peer reads nothing.
    ASSERT_EQ(sending.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
    s.Abort();
    ASSERT_EQ(sending.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(sending.get(), -1);
    s.Close();
}
