// FixedMemPool: element sizes, block growth, reuse and robustness under many orders.
#include <quarn/core/mempool.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <set>
#include <vector>

namespace {

// Sizes up to 2 give 2 and larger ones go up to a multiple of 4, so 5 gives 8. 0xFFFF would need
// 0x10000, which no USHORT holds, so it ends at 0xFFFC.
TEST(FixedMemPool, ElementSizeRounding) {
    struct Row { USHORT in, out; };
    for (Row r : {Row{0, 2}, {1, 2}, {2, 2}, {3, 4}, {4, 4}, {5, 8}, {8, 8}, {9, 12}, {10, 12},
                  {1000, 1000}, {1001, 1004}, {0xFFFF, 0xFFFC}})
        EXPECT_EQ(FixedMemPool(r.in, 1, 0).GetElementSize(), r.out) << r.in;
}

TEST(FixedMemPool, FixedPoolRunsOutAndReusesFreedElement) {
    // One block of four elements and a growth of 0: the fifth Alloc has to return null.
    FixedMemPool pool(1, 4, 0);
    std::vector<void*> got;
    for (int i = 0; i < 4; ++i) got.push_back(pool.Alloc());
    EXPECT_EQ(std::set<void*>(got.begin(), got.end()).size(), 4u);
    EXPECT_EQ(pool.Alloc(), nullptr);
    pool.Free(got[2]);
    // Only one element is free here, so Alloc must hand out exactly the address just given back.
    EXPECT_EQ(pool.Alloc(), got[2]);
    EXPECT_EQ(pool.Alloc(), nullptr);
}

TEST(FixedMemPool, ThirdAllocMakesAGrowthBlock) {
    FixedMemPool pool(10, 2, 3);
    char* a = static_cast<char*>(pool.Alloc());
    char* b = static_cast<char*>(pool.Alloc());
    EXPECT_EQ(b - a, 12) << "element size 12, one block";
    char* c = static_cast<char*>(pool.Alloc());
    ASSERT_NE(c, nullptr);
    // The first block's elements fill a to b + 11, so an address outside that span proves a new
    // block. It holds three elements: c and the two below.
    EXPECT_TRUE(c < a || c > b + 12) << "from a second block";
    EXPECT_NE(pool.Alloc(), nullptr);
    EXPECT_NE(pool.Alloc(), nullptr);
}

TEST(FixedMemPool, ZeroFirstBlockAndForeignPointers) {
    // The growth size of 4 does not help when the first block has no elements.
    FixedMemPool empty(8, 0, 4);
    EXPECT_EQ(empty.Alloc(), nullptr);

    FixedMemPool pool(8, 4, 0);
    void* p = pool.Alloc();
    int local;
    char inside[16];
    pool.Free(nullptr);
    pool.Free(&local);  // not from the pool: ignored
    pool.Free(static_cast<char*>(p) + 1);  // not the start of an element: ignored
    pool.Free(inside);
    // One of four elements is taken, so exactly three remain. A wrongly accepted Free would let a
    // fifth Alloc succeed.
    for (int i = 0; i < 3; ++i) EXPECT_NE(pool.Alloc(), nullptr);
    EXPECT_EQ(pool.Alloc(), nullptr) << "the ignored frees released nothing";
}

TEST(FixedMemPool, LargeElementsUseTheirWholeSize) {
    // 1000-byte elements, 100 per block: the element area no longer fits in 16 bits.
    FixedMemPool pool(1000, 100, 100);
    std::vector<char*> got;
    for (int i = 0; i < 250; ++i) {
        char* p = static_cast<char*>(pool.Alloc());
        ASSERT_NE(p, nullptr);
        // 250 elements need three blocks. Each gets its own byte value, 0 to 249, so an overlap
        // between any two shows.
        std::memset(p, i & 0xFF, 1000);
        got.push_back(p);
    }
    // Checked only after the last write, so damage done by later elements is seen too.
    for (int i = 0; i < 250; ++i)
        ASSERT_TRUE(std::all_of(got[i], got[i] + 1000, [&](char c) { return c == char(i & 0xFF); }));
}

TEST(FixedMemPool, RandomOrdersKeepElementsDisjoint) {
    std::mt19937 rng(7);
    for (USHORT size : {1, 6, 24, 1000}) {
        FixedMemPool pool(size, 5, 3);
        const USHORT step = pool.GetElementSize();
        std::vector<unsigned char*> live;
        unsigned tag = 0;
        for (int op = 0; op < 5000; ++op) {
            // About two of three steps allocate, so the pool keeps growing while freed elements
            // are reused.
            if (live.empty() || rng() % 3 != 0) {
                auto* p = static_cast<unsigned char*>(pool.Alloc());
                ASSERT_NE(p, nullptr);
                // Fills the rounded size, not the requested one: for size 6 all 8 bytes must
                // belong to the caller.
                std::memset(p, ++tag & 0xFF, step);
                live.push_back(p);
            } else {
                std::size_t i = rng() % live.size();
                unsigned char v = live[i][0];
                ASSERT_TRUE(std::all_of(live[i], live[i] + step, [&](unsigned char c) { return c == v; }))
                    << "an element was overwritten";
                pool.Free(live[i]);
                live.erase(live.begin() + i);
            }
        }
        std::sort(live.begin(), live.end());
        // In address order, neighbours at least one element size apart cannot overlap.
        for (std::size_t i = 1; i < live.size(); ++i) ASSERT_GE(live[i] - live[i - 1], step);
    }
}

}  // namespace
