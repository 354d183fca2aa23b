/*
 * Exercises a pool of fixed-size objects: alignment, distinct addresses, reuse, and two threads
 * sharing one pool. Objects are filled with a known byte after Take and checked before Give, so
 * overlapping or doubly issued memory shows as a wrong value.
 */
#include "client/store/RecordPool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

namespace {

TEST(RecordPool, ObjectsAreAlignedDistinctAcrossBlocksAndReused)
{
    static auto *pool = new CRecordPool(400); // never destroyed, as in the program
    EXPECT_EQ(pool->ObjectSize() % alignof(std::max_align_t), 0u);
    EXPECT_GE(pool->ObjectSize(), 400u);
    // More than one block's worth, each object filled whole.
    std::vector<void *> objects;
    std::set<uintptr_t> starts;
    for (int i = 0; i < 20000; ++i) {
        void *p = pool->Take();
        ASSERT_EQ(reinterpret_cast<uintptr_t>(p) % alignof(std::max_align_t), 0u);
        // The low byte of the index marks the object, and its last byte is checked once all 20000
        // are filled.
        std::memset(p, i & 0xFF, 400);
        objects.push_back(p);
        starts.insert(reinterpret_cast<uintptr_t>(p));
    }
    EXPECT_EQ(starts.size(), objects.size());
    // The set is sorted, so comparing neighbours is enough to rule out an overlap between any two.
    for (size_t i = 1; i < starts.size(); ++i) {
        const auto prev = *std::next(starts.begin(), long(i - 1));
        const auto next = *std::next(starts.begin(), long(i));
        ASSERT_GE(next - prev, pool->ObjectSize()); // no two overlap
    }
    for (int i = 0; i < 20000; ++i)
        ASSERT_EQ(static_cast<unsigned char *>(objects[size_t(i)])[399], i & 0xFF);
    // What is given back is taken again before new memory.
    pool->Give(objects[7]);
    // Reuse is last in, first out: 9 was given back last and comes out first.
    pool->Give(objects[9]);
    EXPECT_EQ(pool->Take(), objects[9]);
    EXPECT_EQ(pool->Take(), objects[7]);
    // Giving back null must do nothing.
    pool->Give(nullptr);
    for (void *p : objects)
        pool->Give(p);
}

TEST(RecordPool, ThreadsTakeAndGiveAtOnce)
{
    static auto *pool = new CRecordPool(64);
    auto work = [](unsigned char mark) {
        std::vector<void *> mine;
        for (int round = 0; round < 200; ++round) {
            for (int i = 0; i < 50; ++i) {
                auto *p = static_cast<unsigned char *>(pool->Take());
                std::memset(p, mark, 64);
                mine.push_back(p);
            }
            for (void *p : mine) {
                // Nobody else wrote into an object while this thread held it.
                ASSERT_EQ(static_cast<unsigned char *>(p)[63], mark);
                // From here the other thread may take this object, so its mark must be checked
                // before.
                pool->Give(p);
            }
            mine.clear();
        }
    };
    std::thread a(work, 0xA1), b(work, 0xB2);
    a.join();
    b.join();
}

} // namespace
