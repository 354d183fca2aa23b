#include "fuzz/replay/InputMemory.h"

#include <gtest/gtest.h>

#include <cstring>

#include <sys/mman.h>

namespace {

constexpr size_t kBlock = 64u << 20;
// Where the kernel keeps its high-water mark, an input cannot be measured on its own.
constexpr char kNoReset[] = "the kernel does not set its resident-memory peak back here";

// What an input costs: a block made resident, then given back to the system (as a reader's
// large buffers are), so that the process's resident memory falls again.
void UseBlock()
{
    void *block
        = ::mmap(nullptr, kBlock, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(block, MAP_FAILED);
    std::memset(block, 1, kBlock);
    ::munmap(block, kBlock);
}

} // namespace

// Each input is measured by what it takes itself: one as costly as an earlier one shows its
// cost again, not nothing for staying under the peak the earlier one left; one that takes
// little shows little after a costly one.
TEST(InputMemory, EachInputIsMeasuredByItsOwnUse)
{
    const long blockKB = long(kBlock / 1024);
    for (int input = 0; input < 3; ++input) {
        SCOPED_TRACE(input);
        InputMemory memory;
        if (!memory.Start())
            GTEST_SKIP() << kNoReset;
        UseBlock();
        EXPECT_GE(memory.GrowthKB(), blockKB * 9 / 10);
        EXPECT_LT(memory.GrowthKB(), blockKB * 3 / 2);
    }
    InputMemory memory;
    if (!memory.Start())
        GTEST_SKIP() << kNoReset;
    EXPECT_LT(memory.GrowthKB(), blockKB / 4);
}
