/*
 * Checks that a double becomes a 16.16 fixed-point number, packs into one 32-bit item and comes
 * back within one unit.
 */
#include "platform/scan/TwainTypes.h"

#include <gtest/gtest.h>

TEST(Fix32, ValueRoundsHalfAwayFromZeroAndPacksWholeLow)
{
    struct Case
    {
        double value;
        TW_INT16 whole;
        TW_UINT16 frac;
        TW_UINT32 item;
    };
    // The fraction counts upwards from Whole, so -1.5 is -2 plus 0x8000/65536. Frac fills the
    // item's high half and Whole its low half, giving 0x8000FFFE.
    const Case cases[] = {
        {200, 200, 0, 0x000000C8},
        {0.5, 0, 0x8000, 0x80000000},
        {72.3, 72, 0x4CCD, 0x4CCD0048},
        {-1.5, -2, 0x8000, 0x8000FFFE},
        // Half of the last unit: away from zero on both sides.
        {1.5 / 65536, 0, 2, 0x00020000},
        {-1.5 / 65536, -1, 0xFFFE, 0xFFFEFFFF},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        const TW_FIX32 fix = FloatToFix32(c.value);
        EXPECT_EQ(fix.Whole, c.whole);
        EXPECT_EQ(fix.Frac, c.frac);
        EXPECT_EQ(Fix32ToItem(fix), c.item);
        const TW_FIX32 back = ItemToFix32(c.item);
        EXPECT_EQ(back.Whole, c.whole);
        EXPECT_EQ(back.Frac, c.frac);
        EXPECT_NEAR(Fix32ToFloat(back), c.value, 1.0 / 65536);
    }
}
