/*
 * Checks the time-bounded IPv4 look-up with resolvers passed in as functions, so no real name
 * service takes part. One resolver outlasts the bound, one answers at once and one reports a
 * failure if it is called at all.
 */
#include "platform/net/SocketOps.h"
#include "platform/net/WsaError.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <chrono>
#include <memory>
#include <thread>

TEST(SocketOpsResolve, LookUpThatHangsIsGivenUpAndFinishesOnItsOwn)
{
    // The look-up outlives the caller's wait; it must not write into the caller's address.
    auto finished = std::make_shared<std::atomic<bool>>(false);
    const NetResolver slow = [finished](const QByteArray &, in_addr *out) {
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        out->s_addr = htonl(0x0A000001);
        *finished = true;
        return 0;
    };
    in_addr addr{};
    addr.s_addr = htonl(0x7F000001);
    EXPECT_EQ(NetResolveIPv4With(u"fax.example"_qs, &addr, 100, slow), int(WSATRY_AGAIN));
    EXPECT_EQ(ntohl(addr.s_addr), 0x7F000001u);
    // Polls for up to 100 x 20 ms = 2 s; the resolver has about 500 ms left when the caller gives
    // up after 100.
    for (int i = 0; i < 100 && !*finished; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(*finished);
    EXPECT_EQ(ntohl(addr.s_addr), 0x7F000001u);
}

TEST(SocketOpsResolve, AnswersWithinTheBoundAndDottedAddressesNeedNoLookUp)
{
    const NetResolver fast = [](const QByteArray &name, in_addr *out) {
        if (name != "fax.example")
            return int(WSAHOST_NOT_FOUND);
        out->s_addr = htonl(0x0A000002);
        return 0;
    };
    const NetResolver never = [](const QByteArray &, in_addr *) {
        ADD_FAILURE() << "a dotted address was looked up";
        return int(WSAHOST_NOT_FOUND);
    };
    in_addr addr{};
    EXPECT_EQ(NetResolveIPv4With(u"fax.example"_qs, &addr, 5000, fast), 0);
    EXPECT_EQ(ntohl(addr.s_addr), 0x0A000002u);
    EXPECT_EQ(NetResolveIPv4With(u"other.example"_qs, &addr, 5000, fast), int(WSAHOST_NOT_FOUND));
    // With a bound of 0 the address must come from parsing the text alone.
    EXPECT_EQ(NetResolveIPv4With(u"10.1.2.3"_qs, &addr, 0, never), 0);
    EXPECT_EQ(ntohl(addr.s_addr), 0x0A010203u);
    // An empty name fails before any resolver is called.
    EXPECT_EQ(NetResolveIPv4With(QString(), &addr, 5000, never), int(WSAHOST_NOT_FOUND));
}
