// Container: block figures, the current position and random operation sequences checked against
// a std::vector model.
#include <quarn/core/container.hpp>

#include "core/container_impl.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <utility>
#include <vector>

namespace {

using Blocks = std::vector<std::pair<USHORT, USHORT>>;  // (count, capacity) per block

// Turns a number into an entry, so that tests can tell entries apart by value. The pointers lead
// to no object and must not be dereferenced.
void* P(std::uintptr_t n) {
    return reinterpret_cast<void*>(n);
}

// The range is half open: Append(c, 1, 6) adds the five entries 1 to 5.
void Append(Container& c, std::uintptr_t nFrom, std::uintptr_t nTo) {
    for (std::uintptr_t n = nFrom; n < nTo; ++n) c.Insert(P(n), CONTAINER_APPEND);
}

// Reads by index through a const reference, so the current position stays where it is and can
// still be checked afterwards.
std::vector<void*> Entries(const Container& c) {
    std::vector<void*> a;
    for (ULONG i = 0; i < c.Count(); ++i) a.push_back(c.GetObject(i));
    return a;
}

// The block size is held between 4 and 16368 and is a multiple of the step. For 65535/100/7 it is
// cut to 16368 and then rounded down to 2338 * 7 = 16366, and 100 becomes 98. For 4/9/3 rounding
// down would give 3, below the minimum, so it goes up to 6, which also limits the initial size. An
// initial size below the step is raised to it.
TEST(ContainerSizes, ConstructorAdjustsSizes) {
    struct Row {
        USHORT nBlock, nInit, nStep;
        USHORT nWantBlock, nWantInit, nWantStep;
    } const aRows[] = {
        {0, 0, 0, 4, 2, 2},
        {1024, 16, 16, 1024, 16, 16},
        {1024, 1, 1, 1024, 2, 2},
        // Sizes that are no multiple of the step are rounded down to one.
        {100, 16, 16, 96, 16, 16},
        {100, 40, 16, 96, 32, 16},
        {65535, 100, 7, 16366, 98, 7},
        {16368, 16, 16, 16368, 16, 16},
        {20000, 2, 3, 16368, 3, 3},
        // Rounding down would go below the smallest block size.
        {4, 9, 3, 6, 6, 3},
        {5, 0, 3, 6, 3, 3},
        // A step at or above the block size becomes the block size.
        {10, 5, 20, 10, 10, 10},
        {8, 100, 8, 8, 8, 8},
    };
    for (const Row& r : aRows) {
        Container c(r.nBlock, r.nInit, r.nStep);
        SCOPED_TRACE(testing::Message() << r.nBlock << "/" << r.nInit << "/" << r.nStep);
        EXPECT_EQ(ContainerInspector::BlockSize(c), r.nWantBlock);
        EXPECT_EQ(ContainerInspector::InitSize(c), r.nWantInit);
        EXPECT_EQ(ContainerInspector::ReSize(c), r.nWantStep);
        // With this rule a block that grows by whole steps can reach the block size exactly.
        EXPECT_EQ(ContainerInspector::BlockSize(c) % ContainerInspector::ReSize(c), 0);
        EXPECT_TRUE(ContainerInspector::Blocks(c).empty());
        EXPECT_EQ(c.Count(), 0u);
    }
}

// The first block starts with 2 slots and grows by 2 for the third entry. At 4 it may not grow
// further, so the fifth entry opens a new block; appending does not split the full one. The first
// entry became current on insertion and the later ones go behind it, so the position stays 0.
TEST(ContainerBlocks, FiveAppendsWithBlockSizeFour) {
    Container c(4, 2, 2);
    Append(c, 1, 6);
    EXPECT_EQ(ContainerInspector::Blocks(c), (Blocks{{4, 4}, {1, 2}}));
    EXPECT_EQ(Entries(c), (std::vector<void*>{P(1), P(2), P(3), P(4), P(5)}));
    EXPECT_EQ(c.GetCurPos(), 0u);
}

TEST(ContainerBlocks, FullBlockSplitInTheMiddle) {
    // Both halves get capacity 528, the smallest multiple of 16 above 512.
    for (ULONG nAt : {512u, 700u}) {
        Container c(1024, 16, 16);
        Append(c, 0, 1024);
        ASSERT_EQ(ContainerInspector::Blocks(c), (Blocks{{1024, 1024}}));
        // The current entry lies in the upper half, so the split moves it to another block and the
        // container has to follow it there. Inserting at 512 also shifts its index to 601, while
        // inserting at 700 leaves it at 600.
        c.Seek(600);
        c.Insert(P(5000), nAt);
        SCOPED_TRACE(nAt);
        // Index 512 is the end of the lower half, and the new entry goes there and not to the
        // start of the upper half.
        if (nAt <= 512)
            EXPECT_EQ(ContainerInspector::Blocks(c), (Blocks{{513, 528}, {512, 528}}));
        else
            EXPECT_EQ(ContainerInspector::Blocks(c), (Blocks{{512, 528}, {513, 528}}));
        EXPECT_EQ(c.GetObject(nAt), P(5000));
        EXPECT_EQ(c.GetCurObject(), P(600));
        EXPECT_EQ(c.GetCurPos(), nAt <= 600 ? 601u : 600u);
        EXPECT_EQ(ContainerInspector::Check(c), "");
    }
}

TEST(ContainerBlocks, SplitAtEitherEndLeavesFullBlock) {
    Container c(4, 4, 2);
    Append(c, 1, 5);
    // Splitting at index 0 would leave nothing on one side, so the full block stays whole and the
    // entry gets a block of its own. That block has one step of capacity, 2, and not the initial
    // size 4.
    c.Insert(P(9), ULONG(0));
    EXPECT_EQ(ContainerInspector::Blocks(c), (Blocks{{1, 2}, {4, 4}}));
    // Index 1 lies at the end of the first block, which has room.
    c.Insert(P(8), 1);
    EXPECT_EQ(ContainerInspector::Blocks(c), (Blocks{{2, 2}, {4, 4}}));
    EXPECT_EQ(Entries(c), (std::vector<void*>{P(9), P(8), P(1), P(2), P(3), P(4)}));
    EXPECT_EQ(c.GetCurObject(), P(1));
}

TEST(ContainerBlocks, BlockShrinksAtStepPlusFourFreeSlots) {
    Container c(64, 32, 16);
    Append(c, 1, 33);
    ASSERT_EQ(ContainerInspector::Blocks(c), (Blocks{{32, 32}}));
    std::vector<USHORT> aCapacities;
    // The loop stops at one entry because taking out the last one follows another rule, tested
    // below. It records the 31 counts from 31 down to 1.
    while (c.Count() > 1) {
        c.Remove(ULONG(0));
        aCapacities.push_back(ContainerInspector::Blocks(c)[0].second);
    }
    // 20 free slots at 12 entries: 32 -> 16; 20 free again only at -4 entries, never.
    std::vector<USHORT> aWant;
    for (ULONG n = 31; n >= 1; --n) aWant.push_back(n > 12 ? 32 : 16);
    EXPECT_EQ(aCapacities, aWant);
}

TEST(ContainerBlocks, RemovingLastEntryKeepsOneBlockForReuse) {
    Container c(16, 8, 4);
    Append(c, 1, 4);
    while (c.Count()) c.Remove();
    // With no entries all 8 slots are free, which equals the step 4 plus four, yet the capacity
    // stays 8: removing the last entry does not shrink the block.
    EXPECT_EQ(ContainerInspector::Blocks(c), (Blocks{{0, 8}}));
    EXPECT_EQ(c.GetCurPos(), CONTAINER_ENTRY_NOTFOUND);
    EXPECT_EQ(c.GetCurObject(), nullptr);
    EXPECT_EQ(c.First(), nullptr);
    EXPECT_EQ(c.Remove(), nullptr);
    c.Insert(P(7));
    EXPECT_EQ(ContainerInspector::Blocks(c), (Blocks{{1, 8}}));
    EXPECT_EQ(c.GetCurObject(), P(7));
    EXPECT_EQ(ContainerInspector::Check(c), "");
    // Unlike removing the entries one by one, Clear gives up the block too.
    c.Clear();
    EXPECT_TRUE(ContainerInspector::Blocks(c).empty());
}

TEST(ContainerBlocks, CountConstructorMakesFullBlocksOfNulls) {
    Container c(ULONG(40000));
    // 40000 = 2 * 16368 + 7264, and the last block is exactly as large as its share, with no spare
    // slots.
    EXPECT_EQ(ContainerInspector::Blocks(c), (Blocks{{16368, 16368}, {16368, 16368}, {7264, 7264}}));
    EXPECT_EQ(ContainerInspector::BlockSize(c), 16368);
    EXPECT_EQ(ContainerInspector::InitSize(c), 1);
    EXPECT_EQ(ContainerInspector::ReSize(c), 1);
    EXPECT_EQ(c.Count(), 40000u);
    EXPECT_EQ(c.GetCurPos(), 0u);
    EXPECT_EQ(c.GetPos(P(1)), CONTAINER_ENTRY_NOTFOUND);
    // Null is an ordinary entry that can be searched for, and the first match counts.
    EXPECT_EQ(c.GetPos(nullptr), 0u);
    // Replace returns the old entry, here null, which is also its answer for an index out of
    // range. The search that follows proves that the entry was stored.
    EXPECT_EQ(c.Replace(P(1), 39999), nullptr);
    EXPECT_EQ(c.GetPos(P(1)), 39999u);

    Container aNone(ULONG(0));
    EXPECT_TRUE(ContainerInspector::Blocks(aNone).empty());
    EXPECT_EQ(aNone.GetCurPos(), CONTAINER_ENTRY_NOTFOUND);
}

TEST(ContainerSetSize, GrowsAndTruncatesBlocks) {
    Container c(4, 2, 2);
    c.Insert(P(1));
    // The existing block is filled up to 4 first, then a full block and one of 3 follow. New
    // blocks get exactly the capacity they need, so 3 is not rounded up to a multiple of the step.
    c.SetSize(11);
    EXPECT_EQ(ContainerInspector::Blocks(c), (Blocks{{4, 4}, {4, 4}, {3, 3}}));
    EXPECT_EQ(Entries(c), (std::vector<void*>{P(1), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(c.GetCurPos(), 0u);
    c.SetSize(12);
    EXPECT_EQ(ContainerInspector::Blocks(c), (Blocks{{4, 4}, {4, 4}, {4, 4}}));
    // Going from 12 to 6 drops the third block and cuts the second to 2 entries, reducing its
    // capacity as well.
    c.SetSize(6);
    EXPECT_EQ(ContainerInspector::Blocks(c), (Blocks{{4, 4}, {2, 2}}));
    // Size 0 leaves no block behind, whereas removing the last entry keeps one.
    c.SetSize(0);
    EXPECT_TRUE(ContainerInspector::Blocks(c).empty());

    Container aEmpty(4, 2, 2);
    aEmpty.SetSize(9);
    EXPECT_EQ(ContainerInspector::Blocks(aEmpty), (Blocks{{4, 4}, {4, 4}, {1, 1}}));
    EXPECT_EQ(aEmpty.GetCurPos(), 0u);
}

TEST(ContainerSetSize, TruncationMovesCurrentToNewLast) {
    struct Row {
        // A position that still exists after the change is kept, as in the row 2, 3, 2. One beyond
        // the new end goes to the last entry, so 7 with size 3 becomes 2. Growing does not move
        // it.
        ULONG nCur, nNewSize, nWantCur;
    } const aRows[] = {{7, 3, 2}, {2, 3, 2}, {1, 3, 1}, {9, 9, 8}, {0, 1, 0}, {3, 10, 3}, {3, 15, 3}};
    for (const Row& r : aRows) {
        Container c(4, 2, 2);
        Append(c, 100, 110);
        c.Seek(r.nCur);
        c.SetSize(r.nNewSize);
        SCOPED_TRACE(testing::Message() << r.nCur << " -> " << r.nNewSize);
        EXPECT_EQ(c.GetCurPos(), r.nWantCur);
        EXPECT_EQ(c.Count(), r.nNewSize);
        EXPECT_EQ(ContainerInspector::Check(c), "");
    }
}

TEST(ContainerPosition, InsertKeepsCurrentEntry) {
    Container c(1024, 16, 16);
    Append(c, 0, 10);
    EXPECT_EQ(c.Seek(5), P(5));
    c.Insert(P(99), 2);
    EXPECT_EQ(c.GetCurPos(), 6u);
    EXPECT_EQ(c.GetCurObject(), P(5));
    // Without an index the entry goes in before the current one: it takes index 6 and the current
    // entry moves on to 7.
    c.Insert(P(98));
    EXPECT_EQ(c.GetCurPos(), 7u);
    EXPECT_EQ(c.GetObject(6), P(98));
    // The second pointer names an entry to insert before. P(99) stands at index 2, so P(97) takes
    // that index and the current position goes up once more.
    c.Insert(P(97), P(99));
    EXPECT_EQ(c.GetObject(2), P(97));
    EXPECT_EQ(c.GetCurPos(), 8u);
    c.Insert(P(96), P(12345));  // no such entry: nothing happens
    EXPECT_EQ(c.Count(), 13u);
}

TEST(ContainerPosition, SeekingAndEnds) {
    Container c(4, 2, 2);
    EXPECT_EQ(c.GetCurPos(), CONTAINER_ENTRY_NOTFOUND);
    EXPECT_EQ(c.Next(), nullptr);
    EXPECT_EQ(c.Last(), nullptr);
    Append(c, 1, 10);
    EXPECT_EQ(c.Last(), P(9));
    EXPECT_EQ(c.Next(), nullptr);
    EXPECT_EQ(c.GetCurPos(), 8u);
    EXPECT_EQ(c.First(), P(1));
    EXPECT_EQ(c.Prev(), nullptr);
    EXPECT_EQ(c.GetCurPos(), 0u);
    // The walk crosses from block to block after the fourth and the eighth entry.
    for (ULONG i = 1; i < 9; ++i) EXPECT_EQ(c.Next(), P(i + 1));
    // A seek past the end returns null and leaves the position at the last entry; it does not make
    // the container lose its current entry.
    EXPECT_EQ(c.Seek(9), nullptr);
    EXPECT_EQ(c.GetCurPos(), 8u);
    EXPECT_EQ(c.Seek(4), P(5));
    EXPECT_EQ(c.Prev(), P(4));
    EXPECT_EQ(c.GetObject(9), nullptr);
    EXPECT_EQ(c.Remove(9), nullptr);
    EXPECT_EQ(c.Replace(P(1), 9), nullptr);
    EXPECT_EQ(c.Count(), 9u);
}

TEST(ContainerPosition, RemovingCurrentEntry) {
    Container c(4, 4, 2);
    Append(c, 1, 9);  // blocks [1 2 3 4] [5 6 7 8]
    ASSERT_EQ(ContainerInspector::Blocks(c), (Blocks{{4, 4}, {4, 4}}));
    c.Seek(1);
    EXPECT_EQ(c.Remove(), P(2));
    EXPECT_EQ(c.GetCurObject(), P(3));  // the next of its block
    // After the first removal the blocks are [1 3 4] [5 6 7 8], and index 2 is the last entry of
    // its block. The position then steps back to 3 and not forward to 5 in the next block.
    c.Seek(2);
    EXPECT_EQ(c.Remove(), P(4));
    EXPECT_EQ(c.GetCurObject(), P(3));  // last of its block: the previous one
    // [1 3] [5 6 7 8]: removing before the current entry of the same block keeps it current.
    c.Seek(5);
    EXPECT_EQ(c.Remove(2), P(5));
    EXPECT_EQ(c.GetCurObject(), P(8));
    EXPECT_EQ(c.GetCurPos(), 4u);
    EXPECT_EQ(ContainerInspector::Check(c), "");
}

TEST(ContainerPosition, EmptiedBlockGivesWayToNeighbour) {
    Container c(4, 4, 2);
    Append(c, 1, 6);  // [1 2 3 4] [5]
    // Removing 5 empties its block. No block follows, so the current entry becomes the last one of
    // the block before.
    c.Last();
    EXPECT_EQ(c.Remove(), P(5));
    EXPECT_EQ(c.GetCurObject(), P(4));
    c.Insert(P(0), ULONG(0));  // [0] [1 2 3 4]
    ASSERT_EQ(ContainerInspector::Blocks(c), (Blocks{{1, 2}, {4, 4}}));
    // Here the emptied block has a successor, so the position goes forward to its first entry,
    // although 0 was also the last entry of its block.
    c.First();
    EXPECT_EQ(c.Remove(), P(0));
    EXPECT_EQ(c.GetCurObject(), P(1));
    EXPECT_EQ(c.GetCurPos(), 0u);
}

TEST(ContainerIndex, NativeWidthIndices) {
    Container c(16, 4, 4);
    Append(c, 1, 4);
    c.Insert(P(10), 0);  // a literal 0 is an index, not a pointer
    // Negative and too large indices count as past the end, so both entries are appended. The
    // shift by 32 needs an unsigned long of 64 bits.
    c.Insert(P(11), -1);
    c.Insert(P(12), 1UL << 32);
    c.Insert(P(13), 1L);
    EXPECT_EQ(Entries(c), (std::vector<void*>{P(10), P(13), P(1), P(2), P(3), P(11), P(12)}));

    // Beyond 32 bits nothing wraps round to a small index.
    const unsigned long nHuge = (1UL << 32) + 1;
    EXPECT_EQ(c.GetObject(nHuge), nullptr);
    EXPECT_EQ(c.GetObject(-1), nullptr);
    EXPECT_EQ(c.GetObject(1L), P(13));
    EXPECT_EQ(c.Seek(0), P(10));
    EXPECT_EQ(c.Seek(nHuge), nullptr);
    EXPECT_EQ(c.Seek(-2L), nullptr);
    EXPECT_EQ(c.Replace(P(20), nHuge), nullptr);
    EXPECT_EQ(c.Remove(nHuge), nullptr);
    EXPECT_EQ(c.Remove(-1), nullptr);
    EXPECT_EQ(c.Count(), 7u);
    EXPECT_EQ(c.GetCurPos(), 0u);
    EXPECT_EQ(c.Replace(P(20), 1UL), P(13));
    EXPECT_EQ(c.Remove(0), P(10));
}

TEST(ContainerCopy, DeepCopyAndComparison) {
    Container a(4, 2, 2);
    Append(a, 1, 12);
    a.Seek(6);
    // The copy takes over the block layout and the current position together with the entries, and
    // changing an entry in it leaves the source alone.
    Container b(a);
    EXPECT_TRUE(a == b);
    EXPECT_EQ(ContainerInspector::Blocks(a), ContainerInspector::Blocks(b));
    EXPECT_EQ(b.GetCurPos(), 6u);
    b.Replace(P(100), 3);
    EXPECT_FALSE(a == b);
    EXPECT_EQ(a.GetObject(3), P(4));

    // Equal entries in differently cut blocks compare equal.
    Container c(1024, 16, 16);
    Append(c, 1, 12);
    // The current positions differ as well, 6 against 0, so the comparison looks at neither blocks
    // nor position.
    EXPECT_TRUE(a == c);
    EXPECT_NE(ContainerInspector::Blocks(a), ContainerInspector::Blocks(c));
    c.Remove();
    EXPECT_TRUE(a != c);

    // Assignment replaces the size settings too: the block size goes from 1024 to 4.
    c = a;
    EXPECT_TRUE(c == a);
    EXPECT_EQ(ContainerInspector::BlockSize(c), 4);
    EXPECT_EQ(c.GetCurPos(), 6u);
    const Container& rSame = c;
    // Assigning a container to itself must not drop its entries before they are copied.
    c = rSame;
    EXPECT_EQ(c.Count(), 11u);

    Container aEmpty(4, 2, 2), aEmptied(8, 2, 2);
    aEmptied.Insert(P(1));
    aEmptied.Remove();
    // One container never had a block and the other keeps an empty one; both count as empty and
    // equal.
    EXPECT_TRUE(aEmpty == aEmptied);
    Container aCopyOfEmptied(aEmptied);
    EXPECT_EQ(ContainerInspector::Blocks(aCopyOfEmptied), (Blocks{{0, 2}}));
    aCopyOfEmptied.Insert(P(3));
    EXPECT_EQ(aCopyOfEmptied.GetCurObject(), P(3));
}

// The model: entries and the current index (-1 when empty).  Which neighbour becomes current
// after removing the current entry depends on where the entry stood in its block, which the
// model asks the container before the step.
struct Model {
    std::vector<void*> a;
    long nCur = -1;

    // To be called after the entry is in the vector. The first entry becomes current; otherwise an
    // entry put in at or before the current index pushes the current one up by one.
    void Inserted(size_t nAt) {
        if (a.size() == 1)
            nCur = 0;
        else if (long(nAt) <= nCur)
            ++nCur;
    }
    // Must run before the container removes the entry, since it asks where that entry stands in
    // its block. The pair holds the index within the block and the block's entry count: (2, 3) is
    // the last of three, so the position goes back. A lone entry with a block behind it goes
    // forward, and then nCur stays as it is because the successor slides into that index.
    void RemovedCurrent(const Container& c) {
        auto aIn = ContainerInspector::CurInBlock(c);
        bool bLastOfBlock = aIn.first + 1 == aIn.second;
        bool bGoesBack = bLastOfBlock && !(aIn.second == 1 && ContainerInspector::CurBlockHasNext(c));
        a.erase(a.begin() + nCur);
        if (a.empty())
            nCur = -1;
        else if (bGoesBack)
            --nCur;
    }
};

// The container and the model must agree on entry. Each round applies one operation to both,
// compares the returned value and then the whole state. The ASSERT macros leave just this
// function, so a caller has to look for a fatal failure itself.
void RunRandom(Container& c, Model& m, std::mt19937& rng, int nSteps, size_t nMax) {
    std::uintptr_t nNext = 1;
    // About one entry in sixteen is null, so null values and duplicates take part in searches and
    // removals; the other entries are unique.
    auto fresh = [&]() -> void* { return rng() % 16 == 0 ? nullptr : P(nNext++); };
    // The range includes its upper end: pick(3) gives 0 to 3. For a valid index the callers pass
    // the size minus 1, which needs a vector that is not empty.
    auto pick = [&](size_t nRange) -> ULONG { return ULONG(rng() % (nRange + 1)); };
    for (int nStep = 0; nStep < nSteps; ++nStep) {
        const unsigned nOp = rng() % 100;
        // At the size limit the three insert branches are passed over and their draws fall through
        // to the removal of the current entry, which brings the size down again.
        const bool bGrow = m.a.size() < nMax;
        if (nOp < 22 && bGrow) {
            void* p = fresh();
            size_t nAt = m.nCur < 0 ? 0 : size_t(m.nCur);
            c.Insert(p);
            m.a.insert(m.a.begin() + nAt, p);
            m.Inserted(nAt);
        } else if (nOp < 44 && bGrow) {
            void* p = fresh();
            // The range goes past the size on purpose: with 5 entries it reaches 7, and each index
            // from 5 up has to append.
            ULONG n = rng() % 4 == 0 ? CONTAINER_APPEND : pick(m.a.size() + 2);
            size_t nAt = n >= m.a.size() ? m.a.size() : n;
            c.Insert(p, n);
            m.a.insert(m.a.begin() + nAt, p);
            m.Inserted(nAt);
        } else if (nOp < 48 && bGrow && !m.a.empty()) {
            void* pOld = m.a[pick(m.a.size() - 1)];
            void* p = fresh();
            // The entry searched for may occur more than once, so the model looks for its first
            // occurrence, the one the container inserts before. The loop ends because the value
            // was taken from the vector.
            size_t nAt = 0;
            while (m.a[nAt] != pOld) ++nAt;
            c.Insert(p, pOld);
            m.a.insert(m.a.begin() + nAt, p);
            m.Inserted(nAt);
        } else if (nOp < 62) {
            // The expected entry is read before the model erases it.
            void* pWant = m.nCur < 0 ? nullptr : m.a[m.nCur];
            if (m.nCur >= 0) m.RemovedCurrent(c);
            ASSERT_EQ(c.Remove(), pWant);
        } else if (nOp < 76) {
            ULONG n = pick(m.a.size() + 1);
            void* pWant = n < m.a.size() ? m.a[n] : nullptr;
            // Removing the current entry through its index follows the same neighbour rule as
            // Remove without an index.
            if (long(n) == m.nCur) {
                m.RemovedCurrent(c);
            } else if (n < m.a.size()) {
                m.a.erase(m.a.begin() + n);
                if (long(n) < m.nCur) --m.nCur;
            }
            ASSERT_EQ(c.Remove(n), pWant);
        } else if (nOp < 80) {
            ULONG n = pick(m.a.size());
            void* p = fresh();
            void* pWant = n < m.a.size() ? m.a[n] : nullptr;
            if (n < m.a.size()) m.a[n] = p;
            ASSERT_EQ(c.Replace(p, n), pWant);
        } else if (nOp < 82) {
            void* p = fresh();
            void* pWant = m.nCur < 0 ? nullptr : m.a[m.nCur];
            if (m.nCur >= 0) m.a[m.nCur] = p;
            ASSERT_EQ(c.Replace(p), pWant);
        } else if (nOp < 84) {
            // Sizes range from 0 to about one and a half times the present one; 10 entries give 0
            // to 17. Both shrinking and growing occur.
            ULONG n = pick(m.a.size() * 3 / 2 + 2);
            if (n > nMax) n = ULONG(nMax);
            // Noted before the resize, because growing from empty makes index 0 current while
            // other growth keeps the position.
            bool bWasEmpty = m.a.empty();
            m.a.resize(n, nullptr);
            if (n == 0)
                m.nCur = -1;
            else if (bWasEmpty)
                m.nCur = 0;
            else if (m.nCur >= long(n))
                m.nCur = long(n) - 1;
            c.SetSize(n);
        } else if (nOp < 85) {
            c.Clear();
            m.a.clear();
            m.nCur = -1;
        } else if (nOp < 90) {
            ULONG n = pick(m.a.size());
            void* pWant = n < m.a.size() ? m.a[n] : nullptr;
            if (n < m.a.size()) m.nCur = long(n);
            ASSERT_EQ(c.Seek(n), pWant);
        } else if (nOp < 95) {
            bool bForward = nOp < 93;
            void* pWant = nullptr;
            if (m.nCur >= 0 && bForward && size_t(m.nCur) + 1 < m.a.size())
                pWant = m.a[++m.nCur];
            else if (m.nCur > 0 && !bForward)
                pWant = m.a[--m.nCur];
            ASSERT_EQ(bForward ? c.Next() : c.Prev(), pWant);
        } else if (nOp < 97) {
            bool bFirst = nOp == 95;
            void* pWant = nullptr;
            if (!m.a.empty()) {
                m.nCur = bFirst ? 0 : long(m.a.size()) - 1;
                pWant = m.a[m.nCur];
            }
            ASSERT_EQ(bFirst ? c.First() : c.Last(), pWant);
        } else if (nOp < 98) {
            // The run goes on with the assigned copy, so a fault in copied blocks can also show in
            // later steps.
            Container aCopy(c);
            ASSERT_TRUE(aCopy == c);
            c = aCopy;
        } else {
            // nNext + 7 has not been handed out yet, so that search has to fail; the other choice
            // is an entry that exists.
            void* p = m.a.empty() || rng() % 2 ? P(nNext + 7) : m.a[pick(m.a.size() - 1)];
            ULONG nWant = CONTAINER_ENTRY_NOTFOUND;
            for (size_t i = 0; i < m.a.size(); ++i)
                if (m.a[i] == p) {
                    nWant = ULONG(i);
                    break;
                }
            ASSERT_EQ(c.GetPos(p), nWant);
        }

        ASSERT_EQ(ContainerInspector::Check(c), "") << "step " << nStep;
        ASSERT_EQ(c.Count(), m.a.size()) << "step " << nStep;
        ASSERT_EQ(c.GetCurPos(), m.nCur < 0 ? CONTAINER_ENTRY_NOTFOUND : ULONG(m.nCur))
            << "step " << nStep;
        // The position is compared separately above, since null here can mean an empty container
        // or a null entry.
        ASSERT_EQ(c.GetCurObject(), m.nCur < 0 ? nullptr : m.a[m.nCur]) << "step " << nStep;
        // Walk a copy, so the walk leaves this container's position alone and the copy's
        // blocks are checked too.
        Container aCopy(c);
        std::vector<void*> aWalk;
        // The walk goes by position and not until Next returns null, because null entries would
        // end it too early.
        if (aCopy.Count()) {
            aWalk.push_back(aCopy.First());
            while (aCopy.GetCurPos() + 1 < aCopy.Count()) aWalk.push_back(aCopy.Next());
        }
        ASSERT_EQ(aWalk, m.a) << "step " << nStep;
        if (!m.a.empty()) {
            ULONG n = pick(m.a.size() - 1);
            ASSERT_EQ(c.GetObject(n), m.a[n]);
        }
    }
}

TEST(ContainerModel, RandomOperationsMatchVector) {
    struct Config {
        USHORT nBlock, nInit, nStep;
        size_t nMax;
    } const aConfigs[] = {
        {0, 0, 0, 60},      {4, 2, 2, 300},      {5, 3, 3, 200},   {16, 1, 1, 400},
        {100, 16, 16, 600}, {1024, 16, 16, 300}, {32, 64, 8, 500}, {12, 4, 12, 250},
    };
    unsigned nSeed = 1;
    for (const Config& r : aConfigs) {
        // The seed goes up with each run, giving 24 runs with seeds 1 to 24. A reported seed
        // repeats its sequence, as mt19937 is fixed by the standard.
        for (int nRun = 0; nRun < 3; ++nRun, ++nSeed) {
            SCOPED_TRACE(testing::Message() << r.nBlock << "/" << r.nInit << "/" << r.nStep
                                            << " seed " << nSeed);
            std::mt19937 rng(nSeed);
            Container c(r.nBlock, r.nInit, r.nStep);
            Model m;
            RunRandom(c, m, rng, 4000, r.nMax);
            // A fatal failure leaves only RunRandom, so without this line the remaining seeds
            // would still run.
            if (HasFatalFailure()) return;
        }
    }
}

TEST(ContainerModel, RandomOperationsOnCountConstructedContainer) {
    std::mt19937 rng(99);
    Container c(ULONG(20000));
    Model m;
    // The model has to start as the count constructor leaves the container: 20000 nulls with the
    // first one current. The limit of 20100 leaves room for inserts into its full blocks, which
    // then split.
    m.a.assign(20000, nullptr);
    m.nCur = 0;
    RunRandom(c, m, rng, 1500, 20100);
}

}  // namespace
