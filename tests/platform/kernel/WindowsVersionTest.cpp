/*
 * Checks the code that WindowsVersionCode gives for a platform, major and minor number against a
 * fixed table, where 0 is the result for combinations without a code.
 */
#include "platform/kernel/WindowsVersion.h"

#include <gtest/gtest.h>

namespace {

TEST(WindowsVersion, CodesOfTheTable)
{
    // Unlisted minors differ by major: platform 1 with 4.50 still gets 4, but platform 2 with 5.3
    // gets 0.
    const struct
    {
        int platform, major, minor, code;
    } cases[] = {
        {1, 4, 0, 1},
        {1, 4, 10, 2},
        {1, 4, 90, 3},
        {1, 4, 3, 4},
        {1, 4, 50, 4},
        {1, 3, 7, 4},
        {2, 3, 51, 4},
        {2, 4, 0, 4},
        {2, 5, 0, 5},
        {2, 5, 1, 6},
        {2, 5, 2, 7},
        {2, 5, 3, 0},
        {2, 6, 0, 8},
        {2, 6, 1, 9},
        {2, 6, 2, 0},
        {2, 10, 0, 0},
        {1, 5, 0, 0},
        {0, 0, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.platform << " " << c.major << "." << c.minor);
        EXPECT_EQ(WindowsVersionCode(c.platform, c.major, c.minor), c.code);
    }
}

} // namespace
