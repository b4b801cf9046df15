// UniqueIndex: the free-slot search and its reuse order, growth, numbered access and walking;
// UniqueIdContainer: the counted identifiers and their collection.
#include <quarn/core/uniqueindex.hpp>

#include "core/uniqueindex_impl.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <vector>

namespace {

// The tests store and compare these pointer values but never dereference them, so no objects have
// to exist. Numbers start at 1 because a null pointer is refused by Insert.
void* P(std::uintptr_t n) {
    return reinterpret_cast<void*>(n);
}

TEST(UniqueIndex, ReusesFreedSlotsCyclically) {
    UniqueIndex x(100, 2, 4);
    EXPECT_EQ(x.Insert(P(1)), 100u);
    EXPECT_EQ(x.Insert(P(2)), 101u);
    EXPECT_EQ(x.Insert(P(3)), 102u);  // both slots used: 4 more
    // Freeing slot 100 does not pull the search back. The index now has 2 + 4 slots, 100 to 105,
    // and the search goes on behind 102, so 103, 104 and 105 are handed out before 100 comes round
    // again.
    EXPECT_EQ(x.Remove(100), P(1));
    EXPECT_EQ(x.Insert(P(4)), 103u);
    EXPECT_EQ(x.Insert(P(5)), 104u);
    EXPECT_EQ(x.Insert(P(6)), 105u);
    EXPECT_EQ(x.Insert(P(7)), 100u);  // the search wraps round
    EXPECT_EQ(x.Count(), 6u);
    EXPECT_EQ(x.Insert(P(8)), 106u);  // full again: grows
    EXPECT_EQ(x.Get(99), nullptr);
    EXPECT_EQ(x.Get(100), P(7));
    // Two growths give 2 + 4 + 4 = 10 slots, 100 to 109, so 110 is the first number past the end.
    EXPECT_EQ(x.Get(110), nullptr);
    EXPECT_EQ(x.Get(0xFFFFFFFF), nullptr);
}

TEST(UniqueIndex, RefusalsAndOutOfRange) {
    UniqueIndex x(10, 4, 4);
    EXPECT_EQ(x.Insert(nullptr), UNIQUEINDEX_ENTRY_NOTFOUND);
    EXPECT_EQ(x.InsertAt(12, nullptr), UNIQUEINDEX_ENTRY_NOTFOUND);
    // Number 9 lies below the start index 10. Taken as an unsigned slot offset it would wrap to a
    // huge value, so it has to be refused before any growth is worked out.
    EXPECT_EQ(x.InsertAt(9, P(1)), UNIQUEINDEX_ENTRY_NOTFOUND);
    EXPECT_EQ(x.InsertAt(0xFFFFFFFF, P(1)), UNIQUEINDEX_ENTRY_NOTFOUND);
    EXPECT_EQ(x.Count(), 0u);
    EXPECT_EQ(x.Remove(9), nullptr);
    EXPECT_EQ(x.Remove(10), nullptr);  // in range but empty
    // The four slots are 10 to 13, so 14 is just past the end. Like an empty slot, it gives null.
    EXPECT_EQ(x.Remove(14), nullptr);
    EXPECT_FALSE(x.IsIndexValid(10));
    EXPECT_EQ(x.GetIndex(nullptr), UNIQUEINDEX_ENTRY_NOTFOUND);
    EXPECT_EQ(x.GetIndex(P(1)), UNIQUEINDEX_ENTRY_NOTFOUND);
    EXPECT_EQ(x.GetCurIndex(), UNIQUEINDEX_ENTRY_NOTFOUND);  // slot 10 is empty
    EXPECT_EQ(x.SeekIndex(10), nullptr);
    EXPECT_EQ(x.Seek(nullptr), nullptr);
    EXPECT_EQ(x.First(), nullptr);
    EXPECT_EQ(x.Last(), nullptr);
    EXPECT_EQ(x.Next(), nullptr);
    EXPECT_EQ(x.Prev(), nullptr);
}

TEST(UniqueIndex, ZeroSlotsAndZeroStepGrowByOne) {
    UniqueIndex x(0, 0, 0);
    EXPECT_EQ(x.Insert(P(1)), 0u);
    EXPECT_EQ(x.Insert(P(2)), 1u);
    EXPECT_EQ(x.Insert(P(3)), 2u);
    EXPECT_EQ(x.Count(), 3u);

    // InsertAt reaches the slot itself even with a step of 0.
    UniqueIndex y(5, 0, 0);
    // Number 9 is slot 4 when counting from 5. The zero step counts as one, so the index grows to
    // 4 + 1 slots and 9 is the last of them.
    EXPECT_EQ(y.InsertAt(9, P(4)), 9u);
    EXPECT_EQ(y.Get(9), P(4));
    EXPECT_EQ(y.Count(), 1u);
    EXPECT_EQ(y.InsertAt(12, P(5)), 12u);
    EXPECT_EQ(y.Insert(P(6)), 5u);  // the free slots before are found
    // Last goes by slot order and not by time of insertion: P(6) came later, but 12 is the highest
    // held number.
    EXPECT_EQ(y.Last(), P(5));
}

TEST(UniqueIndex, InsertAtGrowsByStepAndReplacesInPlace) {
    UniqueIndex x(10, 2, 4);
    EXPECT_EQ(x.InsertAt(15, P(1)), 15u);  // slot 5: the index grows to 5 + 4 slots
    EXPECT_EQ(x.Count(), 1u);
    EXPECT_EQ(x.InsertAt(15, P(2)), 15u);  // a held slot takes the new pointer
    EXPECT_EQ(x.Count(), 1u);
    EXPECT_EQ(x.Get(15), P(2));
    EXPECT_EQ(x.InsertAt(18, P(3)), 18u);  // the last slot, no growth
    EXPECT_EQ(x.Count(), 2u);
    // Filling the remaining free slots gives 10..14, 16, 17 and then a grown slot 19.
    std::vector<ULONG> aGot;
    // Nine slots hold two pointers, so seven inserts fit and the eighth has to grow the index. The
    // numbers 15 and 18 are missing from the list because InsertAt already took them.
    for (std::uintptr_t n = 0; n < 8; ++n) aGot.push_back(x.Insert(P(100 + n)));
    EXPECT_EQ(aGot, (std::vector<ULONG>{10, 11, 12, 13, 14, 16, 17, 19}));
}

TEST(UniqueIndex, WalkSkipsEmptySlots) {
    UniqueIndex x(1, 8, 8);
    for (std::uintptr_t n = 1; n <= 6; ++n) x.Insert(P(n));
    // Only 2 and 5 stay held. The gaps cover an empty first slot, a run of two empty slots and
    // empty slots at the end.
    x.Remove(1);
    x.Remove(3);
    x.Remove(4);
    x.Remove(6);
    EXPECT_EQ(x.First(), P(2));
    EXPECT_EQ(x.GetCurIndex(), 2u);
    EXPECT_EQ(x.Next(), P(5));
    // A step that finds nothing returns null but leaves the position alone. The current index is
    // therefore still 5, and Prev can turn back from there to 2.
    EXPECT_EQ(x.Next(), nullptr);
    EXPECT_EQ(x.GetCurIndex(), 5u);
    EXPECT_EQ(x.Prev(), P(2));
    EXPECT_EQ(x.Prev(), nullptr);
    EXPECT_EQ(x.Last(), P(5));
    EXPECT_EQ(x.SeekIndex(2), P(2));
    // A failed seek does not move the position either, so the index from the seek before it is
    // still current.
    EXPECT_EQ(x.SeekIndex(3), nullptr);
    EXPECT_EQ(x.GetCurIndex(), 2u);
    EXPECT_EQ(x.Seek(P(5)), P(5));
    EXPECT_EQ(x.GetCurIndex(), 5u);
    EXPECT_EQ(x.GetIndex(P(5)), 5u);
    // The slot of a removed current pointer is empty.
    x.Remove(5);
    EXPECT_EQ(x.GetCurIndex(), UNIQUEINDEX_ENTRY_NOTFOUND);
    // The position still stands on slot 5 although that slot is now empty, so a walk can go on
    // after its current entry has been removed.
    EXPECT_EQ(x.Prev(), P(2));

    // A copy takes over the position and has slots of its own. Removing 2 from the copy leaves the
    // original's entry in place.
    UniqueIndex aCopy(x);
    EXPECT_EQ(aCopy.GetCurIndex(), 2u);
    aCopy.Remove(2);
    EXPECT_EQ(x.Get(2), P(2));
    EXPECT_EQ(aCopy.Count(), 0u);
    EXPECT_EQ(x.Count(), 1u);
}

TEST(UniqueIndex, NumbersNearTheTopAreRefused) {
    UniqueIndex x(0xFFFFFFFC, 1, 16);
    EXPECT_EQ(x.Insert(P(1)), 0xFFFFFFFCu);
    EXPECT_EQ(x.Insert(P(2)), 0xFFFFFFFDu);
    EXPECT_EQ(x.Insert(P(3)), 0xFFFFFFFEu);
    // A full step of 16 would run past the 32-bit range. Growth here yields only the numbers up to
    // 0xFFFFFFFE, and once these three are held Insert refuses and leaves the count as it was.
    EXPECT_EQ(x.Insert(P(4)), UNIQUEINDEX_ENTRY_NOTFOUND);
    EXPECT_EQ(x.Count(), 3u);
    // The refusal is not final: a freed number can be handed out again without growth.
    EXPECT_EQ(x.Remove(0xFFFFFFFD), P(2));
    EXPECT_EQ(x.Insert(P(5)), 0xFFFFFFFDu);
}

// Random inserts, numbered inserts and removals against a std::map of number to pointer: the
// numbers handed out are free, the walk gives the map's order, and numbers stay small.
TEST(UniqueIndexModel, RandomOperationsMatchMap) {
    for (unsigned nSeed = 1; nSeed <= 4; ++nSeed) {
        SCOPED_TRACE(nSeed);
        std::mt19937 rng(nSeed);
        // Each seed gives another shape. Seed 1 has base 1000, 3 slots and step 0, which grows by
        // one; seed 4 has base 4000, 12 slots and step 3.
        const ULONG nBase = nSeed * 1000, nStep = nSeed - 1;
        UniqueIndex x(nBase, nSeed * 3, nStep);
        std::map<ULONG, void*> m;
        ULONG nTop = nBase + nSeed * 3;  // one past the highest slot there can be
        // Every stored pointer is different. GetIndex searches by pointer, so a duplicate could be
        // found under another number and break the comparison below.
        std::uintptr_t nNext = 1;
        for (int nStep2 = 0; nStep2 < 3000; ++nStep2) {
            const unsigned nOp = rng() % 10;
            if (nOp < 4) {
                void* p = P(nNext++);
                // This must be worked out before the insert, which changes the state that decides
                // between reuse and growth.
                const bool bFull = m.size() == nTop - nBase;
                ULONG n = x.Insert(p);
                ASSERT_GE(n, nBase);
                ASSERT_EQ(m.count(n), 0u);
                if (bFull) {
                    ASSERT_EQ(n, nTop);  // the first of the added slots
                    nTop += nStep ? nStep : 1;
                } else {
                    ASSERT_LT(n, nTop);  // a free slot, no growth
                }
                m[n] = p;
            } else if (nOp < 5) {
                // The range runs from the base to four past the top, so both held or free slots
                // and forced growth occur.
                ULONG n = nBase + rng() % (nTop - nBase + 5);
                void* p = P(nNext++);
                ASSERT_EQ(x.InsertAt(n, p), n);
                // Growth is counted from the slot asked for and not from the old end. With nTop
                // 4012 and step 3, number 4014 moves the top to 4017.
                if (n >= nTop) nTop = n + (nStep ? nStep : 1);
                m[n] = p;
            } else if (nOp < 8) {
                // The range reaches from two below the base to one past the top, so refusals on
                // both sides are drawn as well.
                ULONG n = nBase - 2 + rng() % (nTop - nBase + 4);
                auto it = m.find(n);
                // The expected pointer is read first, because erasing the map entry invalidates
                // the iterator.
                void* pWant = it == m.end() ? nullptr : it->second;
                if (it != m.end()) m.erase(it);
                ASSERT_EQ(x.Remove(n), pWant);
            } else {
                ULONG n = nBase - 2 + rng() % (nTop - nBase + 4);
                auto it = m.find(n);
                ASSERT_EQ(x.Get(n), it == m.end() ? nullptr : it->second);
                ASSERT_EQ(bool(x.IsIndexValid(n)), it != m.end());
                if (it != m.end()) {
                    ASSERT_EQ(x.GetIndex(it->second), n);
                }
            }
            ASSERT_EQ(x.Count(), m.size());
        }
        std::vector<ULONG> aWalk, aWant;
        for (void* p = x.First(); p; p = x.Next()) aWalk.push_back(x.GetCurIndex());
        for (const auto& r : m) aWant.push_back(r.first);
        EXPECT_EQ(aWalk, aWant);
        aWalk.clear();
        // Putting each number in front turns the backward walk into ascending order, so it can be
        // compared with the same list.
        for (void* p = x.Last(); p; p = x.Prev()) aWalk.insert(aWalk.begin(), x.GetCurIndex());
        EXPECT_EQ(aWalk, aWant);
    }
}

ULONG Refs(const UniqueItemId& r) {
    return UniqueIdInspector::RefCount(r);
}

TEST(UniqueIdContainer, HandlesCountTheirRecord) {
    UniqueIdContainer c(1);
    UniqueItemId a = c.CreateId();
    EXPECT_EQ(a.GetId(), 1u);
    EXPECT_EQ(Refs(a), 2u);  // the handle's and the container's
    {
        UniqueItemId b(a);
        EXPECT_EQ(Refs(a), 3u);
        UniqueItemId d;
        EXPECT_EQ(d.GetId(), UNIQUEINDEX_ENTRY_NOTFOUND);
        // The four references are the container's and those of a, b and d. Assigning d to itself
        // must leave that number unchanged.
        d = b;
        const UniqueItemId& rSame = d;
        d = rSame;
        EXPECT_EQ(Refs(a), 4u);
        d = UniqueItemId();
        EXPECT_EQ(Refs(a), 3u);
    }
    EXPECT_EQ(Refs(a), 2u);
    // The temporary handle is gone after this statement, but the container's own reference keeps
    // the record, so it still counts below.
    EXPECT_EQ(c.CreateId().GetId(), 2u);
    EXPECT_EQ(c.Count(), 2u);

    // A free identifier belongs to no container, so the handle holds the only reference and the
    // number is not valid in c.
    UniqueItemId f = UniqueIdContainer::CreateFreeId(77);
    EXPECT_EQ(f.GetId(), 77u);
    EXPECT_EQ(Refs(f), 1u);
    EXPECT_FALSE(c.IsIndexValid(77));
}

TEST(UniqueIdContainer, CollectsOnThe52ndCreationAndEvery51After) {
    UniqueIdContainer c(1);
    for (int i = 0; i < 51; ++i) c.CreateId();
    EXPECT_EQ(c.Count(), 51u);
    // The collection runs before the new record is added. It drops the 51 records without handles,
    // and only the new one remains.
    UniqueItemId a = c.CreateId();
    EXPECT_EQ(c.Count(), 1u);
    EXPECT_EQ(Refs(a), 2u);

    // Keep every 10th handle; collections fall on calls 52, 103, 154 and 205.
    UniqueIdContainer d(0, 4, 4);
    std::vector<UniqueItemId> aKept;
    ULONG nUncollected = 0;
    for (int nCall = 1; nCall <= 220; ++nCall) {
        const bool bCollects = nCall >= 52 && (nCall - 52) % 51 == 0;
        // The record made by the collecting call is counted afterwards. On call 52 the handles of
        // calls 10 to 50 keep five records, and the new one makes six.
        if (bCollects) nUncollected = 0;
        UniqueItemId x = d.CreateId();
        ASSERT_NE(x.GetId(), UNIQUEINDEX_ENTRY_NOTFOUND);
        if (nCall % 10 == 0)
            aKept.push_back(x);
        else
            ++nUncollected;
        ASSERT_EQ(d.Count(), aKept.size() + nUncollected) << "call " << nCall;
    }
    for (const UniqueItemId& r : aKept) {
        EXPECT_TRUE(d.IsIndexValid(r.GetId()));
        EXPECT_EQ(Refs(r), 2u);
    }
}

TEST(UniqueIdContainer, ClearKeepsRecordsHeldByHandles) {
    UniqueIdContainer c(5, 4, 4);
    UniqueItemId a = c.CreateId(), b = c.CreateId();
    c.CreateId();
    c.CreateId();
    // With FALSE only records that no handle refers to are dropped. With TRUE the container gives
    // up all its references, and the remaining handles keep their records and numbers alive.
    c.Clear(FALSE);
    EXPECT_EQ(c.Count(), 2u);
    EXPECT_TRUE(c.IsIndexValid(a.GetId()));
    EXPECT_TRUE(c.IsIndexValid(b.GetId()));
    c.Clear(TRUE);
    EXPECT_EQ(c.Count(), 0u);
    EXPECT_EQ(Refs(a), 1u);
    EXPECT_EQ(Refs(b), 1u);
    EXPECT_EQ(a.GetId(), 5u);
    EXPECT_EQ(b.GetId(), 6u);
}

TEST(UniqueIdContainer, CreateIdProtMakesIdentifiersOnTheWay) {
    UniqueIdContainer c(1, 2, 2);
    UniqueItemId a = c.CreateIdProt(5);
    EXPECT_EQ(a.GetId(), 5u);
    EXPECT_EQ(Refs(a), 2u);
    EXPECT_EQ(c.Count(), 5u);
    for (ULONG n = 1; n < 5; ++n) EXPECT_EQ(UniqueIdInspector::RefCountOf(c, n), 1u) << n;
    // Identifier 5 exists already, so its record is shared and nothing is made: the container, a
    // and b hold the three references.
    UniqueItemId b = c.CreateIdProt(5);
    EXPECT_EQ(Refs(a), 3u);
    EXPECT_EQ(c.Count(), 5u);
    c.Clear(FALSE);
    EXPECT_EQ(c.Count(), 1u);
    // An identifier below the start index is refused, with nothing made.
    UniqueItemId d = c.CreateIdProt(0);
    EXPECT_EQ(d.GetId(), UNIQUEINDEX_ENTRY_NOTFOUND);
    EXPECT_EQ(c.Count(), 1u);
    // The search goes on from behind identifier 5 and wraps: 6, then the freed 1, then 2.
    UniqueItemId e = c.CreateIdProt(2);
    EXPECT_EQ(e.GetId(), 2u);
    // The four are 5, 6, 1 and 2. The search stops as soon as it reaches 2, so 3 stays empty and
    // its count reads 0.
    EXPECT_EQ(c.Count(), 4u);
    EXPECT_EQ(UniqueIdInspector::RefCountOf(c, 6), 1u);
    EXPECT_EQ(UniqueIdInspector::RefCountOf(c, 1), 1u);
    EXPECT_EQ(UniqueIdInspector::RefCountOf(c, 3), 0u);
}

TEST(UniqueIdContainer, CountDoesNotWrapAt65536Handles) {
    UniqueIdContainer c(1);
    UniqueItemId a = c.CreateId();
    // With the container's reference, 65537 in all: a 16-bit count would read 1 and let the
    // collection free a record in use.
    std::vector<UniqueItemId> aCopies(65535, a);
    EXPECT_EQ(Refs(a), 65537u);
    c.Clear(FALSE);
    EXPECT_TRUE(c.IsIndexValid(a.GetId()));
    aCopies.clear();
    EXPECT_EQ(Refs(a), 2u);
    EXPECT_EQ(a.GetId(), 1u);
}

TEST(UniqueIdContainer, CopiesShareRecords) {
    UniqueIdContainer c(1);
    UniqueItemId a = c.CreateId();
    UniqueItemId b = c.CreateId();
    {
        UniqueIdContainer d(c);
        // Copying a container adds one reference to each record but keeps separate slots, which is
        // why identifier 3, made in d, is unknown to c.
        EXPECT_EQ(Refs(a), 3u);
        EXPECT_EQ(d.Count(), 2u);
        UniqueItemId x = d.CreateId();
        EXPECT_EQ(x.GetId(), 3u);
        EXPECT_FALSE(c.IsIndexValid(3));

        // Assignment drops d's own references before it shares c's.
        d = c;
        EXPECT_EQ(Refs(x), 1u);
        EXPECT_EQ(Refs(a), 3u);
        EXPECT_FALSE(d.IsIndexValid(3));
        const UniqueIdContainer& rSame = d;
        // Self-assignment must not lose references: if d let go of its records first, it would
        // have nothing left to share.
        d = rSame;
        EXPECT_EQ(Refs(a), 3u);
        EXPECT_EQ(d.Count(), 2u);
    }
    EXPECT_EQ(Refs(a), 2u);
    EXPECT_EQ(Refs(b), 2u);
}

TEST(UniqueIdContainer, HandlesOutliveTheirContainer) {
    UniqueItemId a;
    {
        UniqueIdContainer c(1);
        // The second record has no handle after its statement, so it ends with the container,
        // while a's record lives on with a single reference.
        a = c.CreateId();
        c.CreateId();
    }
    EXPECT_EQ(Refs(a), 1u);
    EXPECT_EQ(a.GetId(), 1u);
}

}  // namespace
