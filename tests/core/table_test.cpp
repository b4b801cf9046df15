// Table: key order, the search and insert positions, the current pair, and random operation
// sequences checked against a std::map.
#include <quarn/core/table.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <map>
#include <random>
#include <vector>

namespace {

// Runs the table through fixed cases, then through seeded random operations mirrored in a
// std::map. Objects are integers cast to pointers: the tests only compare them and never
// dereference them, so expected values can be written as numbers. The table keeps a current pair
// that First, Last, Next, Prev, Seek, Remove and the first insertion can move, so most checks
// depend on the calls before them. The random test repeats these rules in its own variables and
// compares both sides after each step.
void* P(std::uintptr_t n) {
    return reinterpret_cast<void*>(n);
}

TEST(Table, WalksInKeyOrder) {
    Table t;
    EXPECT_TRUE(t.Insert(5, P(50)));
    EXPECT_TRUE(t.Insert(1, P(10)));
    EXPECT_TRUE(t.Insert(3, P(30)));
    EXPECT_EQ(t.Count(), 3u);
    EXPECT_EQ(t.First(), P(10));
    EXPECT_EQ(t.Next(), P(30));
    EXPECT_EQ(t.Next(), P(50));
    // Next at the end returns null but leaves the current pair on key 5, so the following Prev
    // gives 30 and not 50.
    EXPECT_EQ(t.Next(), nullptr);
    EXPECT_EQ(t.GetCurKey(), 5u);
    EXPECT_EQ(t.Prev(), P(30));
    EXPECT_EQ(t.Prev(), P(10));
    EXPECT_EQ(t.Prev(), nullptr);
    EXPECT_EQ(t.GetCurObject(), P(10));
    EXPECT_EQ(t.Last(), P(50));
}

TEST(Table, DuplicateKeysAndAbsentKeys) {
    Table t(4, 4);
    ASSERT_TRUE(t.Insert(7, P(1)));
    // A refused duplicate leaves the stored pointer and the count as they were.
    EXPECT_FALSE(t.Insert(7, P(2)));
    EXPECT_EQ(t.Get(7), P(1));
    EXPECT_EQ(t.Count(), 1u);
    // Replace only exchanges the pointer of a key that is present. For an absent key it returns
    // null and adds no pair.
    EXPECT_EQ(t.Replace(8, P(3)), nullptr);
    EXPECT_FALSE(t.IsKeyValid(8));
    EXPECT_EQ(t.Count(), 1u);
    EXPECT_EQ(t.Replace(7, P(4)), P(1));
    EXPECT_EQ(t.Get(7), P(4));
    EXPECT_EQ(t.Remove(8), nullptr);
    // A failed Seek does not move the current pair, which is still key 7 from the insertion.
    EXPECT_EQ(t.Seek(ULONG(8)), nullptr);
    EXPECT_EQ(t.GetCurKey(), 7u);
    // Remove hands back the stored pointer, here the one set by Replace. With the last pair gone
    // there is no current pair, so the calls below give null or the not-found value.
    EXPECT_EQ(t.Remove(7), P(4));
    EXPECT_EQ(t.Count(), 0u);
    EXPECT_EQ(t.GetCurObject(), nullptr);
    EXPECT_EQ(t.GetCurKey(), TABLE_ENTRY_NOTFOUND);
    EXPECT_EQ(t.First(), nullptr);
    EXPECT_EQ(t.Next(), nullptr);
    EXPECT_EQ(t.Seek(ULONG(7)), nullptr);
}

TEST(Table, SearchKeyGivesInsertPosition) {
    Table t;
    // 99 matches none of the expected positions, so a search that failed to write its output would
    // show.
    ULONG nPos = 99;
    EXPECT_EQ(t.SearchKey(4, &nPos), TABLE_ENTRY_NOTFOUND);
    EXPECT_EQ(nPos, 0u);
    for (ULONG n : {1u, 3u, 5u}) t.Insert(n, P(n));
    struct Row {
        // nResult is the index of a found key. nPos is the number of smaller keys, whether or not
        // the key is present: for 4 among 1, 3 and 5 the search fails with position 2, and for 5
        // both are 2.
        ULONG nKey, nResult, nPos;
    } const aRows[] = {
        {0, TABLE_ENTRY_NOTFOUND, 0}, {1, 0, 0}, {2, TABLE_ENTRY_NOTFOUND, 1},
        {3, 1, 1}, {4, TABLE_ENTRY_NOTFOUND, 2}, {5, 2, 2},
        {6, TABLE_ENTRY_NOTFOUND, 3}, {0xFFFFFFFF, TABLE_ENTRY_NOTFOUND, 3},
    };
    for (const Row& r : aRows) {
        nPos = 99;
        EXPECT_EQ(t.SearchKey(r.nKey, &nPos), r.nResult) << r.nKey;
        EXPECT_EQ(nPos, r.nPos) << r.nKey;
    }
    // The position argument may be left out.
    EXPECT_EQ(t.SearchKey(3), 1u);
}

TEST(Table, KeysCompareUnsignedAndExtremeKeysWork) {
    // Enough pairs for the binary search on insertion, and keys 0 (stored as a null word) and
    // 0xFFFFFFFF at the ends.
    Table t;
    std::vector<ULONG> aKeys = {0x80000000, 0x7FFFFFFF, 0xFFFFFFFF, 0, 1};
    for (ULONG n = 0; n < 30; ++n) aKeys.push_back(1000 + 7 * n);
    // Adding 1 keeps the object of key 0 from being null, which would look like a failed lookup.
    // Key 0xFFFFFFFF gets 0x100000000, so uintptr_t must be wider than 32 bits.
    for (ULONG n : aKeys) ASSERT_TRUE(t.Insert(n, P(std::uintptr_t(n) + 1)));
    for (ULONG n : aKeys) {
        EXPECT_TRUE(t.IsKeyValid(n)) << n;
        EXPECT_EQ(t.Get(n), P(std::uintptr_t(n) + 1)) << n;
    }
    EXPECT_EQ(t.First(), P(1));
    EXPECT_EQ(t.GetCurKey(), 0u);
    EXPECT_EQ(t.Last(), P(0x100000000ull));
    EXPECT_EQ(t.GetCurKey(), 0xFFFFFFFFu);
    // The two steps back cross the sign boundary, from 0x80000000 to 0x7FFFFFFF. Signed comparison
    // would place 0x80000000 before 0 instead.
    EXPECT_EQ(t.Prev(), P(0x80000001u));
    EXPECT_EQ(t.Prev(), P(0x80000000u));

    // GetKey's not-found value is also a key: Seek by pointer still finds that pair.
    EXPECT_EQ(t.GetKey(P(0x100000000ull)), 0xFFFFFFFFu);
    EXPECT_EQ(t.GetKey(P(12345)), TABLE_ENTRY_NOTFOUND);
    // Puts the current pair on key 0, so the Seek below has to move it to pass.
    t.First();
    EXPECT_EQ(t.Seek(P(0x100000000ull)), P(0x100000000ull));
    EXPECT_EQ(t.GetCurKey(), 0xFFFFFFFFu);
    EXPECT_EQ(t.Seek(P(12345)), nullptr);
    EXPECT_EQ(t.GetCurKey(), 0xFFFFFFFFu);
    // As a 32-bit key, -1 is 0xFFFFFFFF.
    EXPECT_EQ(t.Seek(-1), P(0x100000000ull));
    EXPECT_EQ(t.Seek(0), P(1));
    // Cut to 32 bits this value would be key 0, which exists, so a truncating Seek would return
    // P(1) instead of null.
    EXPECT_EQ(t.Seek(1UL << 32), nullptr);  // no key has 33 bits
    EXPECT_EQ(t.GetCurKey(), 0u);
}

TEST(Table, GetKeyFindsFirstPairInKeyOrder) {
    Table t;
    t.Insert(9, P(1));
    t.Insert(4, P(1));
    t.Insert(6, P(2));
    // The search by pointer goes in key order, not insertion order: key 9 was inserted first, but
    // 4 is found.
    EXPECT_EQ(t.GetKey(P(1)), 4u);
    EXPECT_EQ(t.Seek(P(1)), P(1));
    EXPECT_EQ(t.GetCurKey(), 4u);
}

// The current pair after a step: the current key, or none.  Removing the current pair makes
// the following pair current, or the preceding one when it was the last.
TEST(TableModel, RandomOperationsMatchMap) {
    for (unsigned nSeed = 1; nSeed <= 6; ++nSeed) {
        SCOPED_TRACE(nSeed);
        std::mt19937 rng(nSeed);
        // Small key ranges make duplicates and hits common; a wide one spreads the keys.
        const ULONG nRange = nSeed % 3 == 0 ? 0xFFFFFFFF : 40 + 60 * nSeed;
        // The constructor arguments vary with the seed, and the second one is 0 for seed 4.
        Table t(USHORT(nSeed), USHORT(nSeed % 4));
        std::map<ULONG, void*> m;
        // bHasCur is true exactly while the map has entries, and nCur is then one of its keys.
        // Branches that only move the current pair rely on this and set nCur alone.
        bool bHasCur = false;
        ULONG nCur = 0;
        // A fresh number for each pointer keeps the stored objects distinct and non-null, so a
        // search by pointer has one right answer.
        std::uintptr_t nNext = 1;
        auto key = [&] { return nRange == 0xFFFFFFFF ? ULONG(rng()) : ULONG(rng() % nRange); };
        // Picks a key that is present, so the wide range gets hits too. With an empty map it falls
        // back to a random key, since the modulo would divide by zero.
        auto existing = [&]() -> ULONG {
            if (m.empty()) return key();
            auto it = m.begin();
            std::advance(it, rng() % m.size());
            return it->first;
        };
        for (int nStep = 0; nStep < 3000; ++nStep) {
            const unsigned nOp = rng() % 100;
            const ULONG k = rng() % 3 ? key() : existing();
            if (nOp < 35) {
                void* p = P(nNext++);
                // emplace leaves an existing entry alone, as Insert must.
                bool bNew = m.emplace(k, p).second;
                ASSERT_EQ(bool(t.Insert(k, p)), bNew);
                // The first pair becomes current. A refused duplicate in a one-entry map also
                // comes here, but k is then already the current key.
                if (m.size() == 1) {
                    bHasCur = true;
                    nCur = k;
                }
            } else if (nOp < 55) {
                auto it = m.find(k);
                void* pWant = it == m.end() ? nullptr : it->second;
                if (it != m.end()) {
                    if (bHasCur && nCur == k) {
                        // The neighbours must be read before the erase invalidates the iterator.
                        // With keys 1, 3 and 5, removing a current 3 selects 5, and removing a
                        // current 5 selects 3.
                        auto itNext = std::next(it);
                        if (itNext != m.end())
                            nCur = itNext->first;
                        else if (it != m.begin())
                            nCur = std::prev(it)->first;
                        else
                            bHasCur = false;
                    }
                    m.erase(it);
                }
                ASSERT_EQ(t.Remove(k), pWant);
            } else if (nOp < 62) {
                auto it = m.find(k);
                void* p = P(nNext++);
                void* pWant = it == m.end() ? nullptr : it->second;
                // Assigning through the iterator avoids m[k], which would add an absent key.
                if (it != m.end()) it->second = p;
                ASSERT_EQ(t.Replace(k, p), pWant);
            } else if (nOp < 72) {
                auto it = m.lower_bound(k);
                // The distance to the lower bound counts the smaller keys, which is the insert
                // position.
                ULONG nWantPos = ULONG(std::distance(m.begin(), it));
                bool bFound = it != m.end() && it->first == k;
                ULONG nPos = 0;
                ASSERT_EQ(t.SearchKey(k, &nPos), bFound ? nWantPos : TABLE_ENTRY_NOTFOUND);
                ASSERT_EQ(nPos, nWantPos);
                ASSERT_EQ(t.Get(k), bFound ? it->second : nullptr);
                ASSERT_EQ(bool(t.IsKeyValid(k)), bFound);
            } else if (nOp < 80) {
                auto it = m.find(k);
                if (it != m.end()) nCur = k;
                ASSERT_EQ(t.Seek(k), it == m.end() ? nullptr : it->second);
            } else if (nOp < 84 && !m.empty()) {
                auto it = m.find(existing());
                nCur = it->first;
                ASSERT_EQ(t.Seek(it->second), it->second);
                ASSERT_EQ(t.GetKey(it->second), it->first);
            } else if (nOp < 92) {
                // With an empty map, the numbers 80 to 83 also land here, and a null result is
                // expected.
                bool bForward = nOp % 2 == 0;
                void* pWant = nullptr;
                if (bHasCur) {
                    auto it = m.find(nCur);
                    if (bForward && std::next(it) != m.end()) {
                        ++it;
                        nCur = it->first;
                        pWant = it->second;
                    } else if (!bForward && it != m.begin()) {
                        --it;
                        nCur = it->first;
                        pWant = it->second;
                    }
                }
                ASSERT_EQ(bForward ? t.Next() : t.Prev(), pWant);
            } else {
                bool bFirst = nOp % 2 == 0;
                void* pWant = nullptr;
                if (!m.empty()) {
                    auto it = bFirst ? m.begin() : std::prev(m.end());
                    nCur = it->first;
                    pWant = it->second;
                }
                ASSERT_EQ(bFirst ? t.First() : t.Last(), pWant);
            }

            ASSERT_EQ(t.Count(), m.size()) << "step " << nStep;
            ASSERT_EQ(t.GetCurKey(), bHasCur ? nCur : TABLE_ENTRY_NOTFOUND) << "step " << nStep;
            // m[nCur] cannot add an entry, because it is evaluated only while nCur is a key of the
            // map.
            ASSERT_EQ(t.GetCurObject(), bHasCur ? m[nCur] : nullptr) << "step " << nStep;
        }
        // A full walk in key order, on a copy so the table's own position stays.
        Table aCopy(t);
        std::vector<void*> aWalk, aWant;
        // The count ends the loop, not a null pointer, so a walk that stops early puts nulls into
        // aWalk and fails the comparison.
        for (void* p = aCopy.First(); aWalk.size() < aCopy.Count(); p = aCopy.Next())
            aWalk.push_back(p);
        for (const auto& r : m) aWant.push_back(r.second);
        EXPECT_EQ(aWalk, aWant);
        // Walking the copy must not have moved the current pair of the original.
        EXPECT_EQ(t.GetCurKey(), bHasCur ? nCur : TABLE_ENTRY_NOTFOUND);
    }
}

}  // namespace
