/*
 * Checks the C interface of the renderer: handles it does not know return 0, and a named string
 * block can be read until its creator closes it.
 */
#include "printing/renderer/Brantis.h"

#include "tests/platform/PrivateRuntimeFolder.h"

#include <gtest/gtest.h>

using BrantisTest = PrivateRuntimeFolder;

TEST_F(BrantisTest, UnknownHandlesAreRefused)
{
    EXPECT_EQ(CloseDocument(0, nullptr), 0);
    EXPECT_EQ(CloseDocument(-1, nullptr), 0);
    EXPECT_EQ(CloseDocument(0x7fff1234, nullptr), 0);
    EXPECT_EQ(AddPage(0x7fff1234, "/nonexistent.png"), 0);
    EXPECT_EQ(AddPageFromBuf(0, nullptr, 0), 0);
}

TEST_F(BrantisTest, StringBlockThroughTheCInterface)
{
    const intptr_t block = CreateGlobalMemString("ORVPRINT_STRING_SDKCVRT_test",
                                                 u"/home/test/fax.tif");
    ASSERT_NE(block, 0);
    char16_t buffer[4] = {};
    unsigned size = 4;
    // The path has 18 characters, 19 with the terminator. A buffer of 4 is refused and size is set
    // to 19, which the next call passes back in.
    EXPECT_EQ(LoadGlobalMemString("ORVPRINT_STRING_SDKCVRT_test", buffer, &size), 0);
    EXPECT_EQ(size, 19u);
    char16_t text[19] = {};
    EXPECT_EQ(LoadGlobalMemString("ORVPRINT_STRING_SDKCVRT_test", text, &size), 1);
    EXPECT_EQ(std::u16string(text), u"/home/test/fax.tif");
    CloseGlobalMemString(block);
    size = 19;
    EXPECT_EQ(LoadGlobalMemString("ORVPRINT_STRING_SDKCVRT_test", text, &size), 0);
}
