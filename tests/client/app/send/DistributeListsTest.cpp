/*
 * Checks that a name is either available or chosen, never both, while lists are refilled and names
 * are moved by index.
 */
#include "client/app/send/DistributeLists.h"

#include <gtest/gtest.h>

TEST(DistributeLists, NamesAreNeverListedTwice)
{
    CDistributeLists l;
    l.Fill({u"ann"_qs, u"bob"_qs, u"cy"_qs, u"bob"_qs, QString(), u"dee"_qs});
    EXPECT_EQ(l.Available(), (QStringList{u"ann"_qs, u"bob"_qs, u"cy"_qs, u"dee"_qs}));
    EXPECT_EQ(l.Result(), QString());

    // Indexes refer to the list as it was before the call: 0 is ann and 2 is cy, moved in list
    // order. The second 2 and the out-of-range 9 and -1 are ignored.
    l.Choose({2, 0, 2, 9, -1});
    EXPECT_EQ(l.Chosen(), (QStringList{u"ann"_qs, u"cy"_qs}));
    EXPECT_EQ(l.Available(), (QStringList{u"bob"_qs, u"dee"_qs}));
    EXPECT_EQ(l.Result(), u"ann,cy"_qs);

    // A newer list leaves out the chosen names.
    l.Fill({u"cy"_qs, u"eve"_qs, u"ann"_qs, u"bob"_qs});
    EXPECT_EQ(l.Available(), (QStringList{u"eve"_qs, u"bob"_qs}));

    // Index 0 of the chosen names is ann, who goes to the end of the available ones.
    l.Unchoose({0});
    EXPECT_EQ(l.Available(), (QStringList{u"eve"_qs, u"bob"_qs, u"ann"_qs}));
    l.ChooseAll();
    EXPECT_TRUE(l.Available().isEmpty());
    EXPECT_EQ(l.Result(), u"cy,eve,bob,ann"_qs);
    l.ChooseAll();
    EXPECT_EQ(l.Chosen().size(), 4);
    l.UnchooseAll();
    EXPECT_TRUE(l.Chosen().isEmpty());
    EXPECT_EQ(l.Available().size(), 4);
}
