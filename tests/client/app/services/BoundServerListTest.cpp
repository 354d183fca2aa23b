/*
 * Checks how the logged-in server and the bound servers are combined into one list, and how an
 * address is found by numeric or text id.
 */
#include "client/app/services/BoundServerList.h"

#include <gtest/gtest.h>

namespace {

TEST(BoundServerListTest, LookupsOverTheLoggedInAndTheBoundServers)
{
    // The third value is the state: entries with 1 or 0 are listed as disconnected, those with 2
    // are not. Two ids repeat on purpose, and the first address must win, the logged-in server's
    // before all.
    const CBoundServerList servers(0x0001ABCD,
                                   u"10.0.0.1"_qs,
                                   {{0x22, u"10.0.0.2"_qs, 2},
                                    {0x33, u"10.0.0.3"_qs, 1},
                                    {0x0001ABCD, u"10.0.0.9"_qs, 0},
                                    {0x33, u"10.0.0.4"_qs, 2}});
    EXPECT_EQ(servers.DisconnectedServers(), u"10.0.0.3\r\n10.0.0.9"_qs);
    EXPECT_EQ(servers.AllServerAddresses(),
              (QStringList{u"10.0.0.1"_qs,
                           u"10.0.0.2"_qs,
                           u"10.0.0.3"_qs,
                           u"10.0.0.9"_qs,
                           u"10.0.0.4"_qs}));
    EXPECT_EQ(servers.ServerAddressById(0x0001ABCD), u"10.0.0.1"_qs);
    EXPECT_EQ(servers.ServerAddressById(0x33), u"10.0.0.3"_qs);
    EXPECT_EQ(servers.ServerAddressById(0x44), QString());
    EXPECT_EQ(servers.ServerAddressById(u"0001ABCD"_qs), u"10.0.0.1"_qs);
    // A text id matches only as eight upper-case hex digits, so 0x22 is "00000022".
    EXPECT_EQ(servers.ServerAddressById(u"0001abcd"_qs), QString());
    EXPECT_EQ(servers.ServerAddressById(u"1ABCD"_qs), QString());
    EXPECT_EQ(servers.ServerAddressById(u"00000022"_qs), u"10.0.0.2"_qs);

    const CBoundServerList alone(1, u"h"_qs, {});
    EXPECT_EQ(alone.DisconnectedServers(), QString());
    EXPECT_EQ(alone.AllServerAddresses(), QStringList{u"h"_qs});
}

} // namespace
