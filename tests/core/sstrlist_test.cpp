// SStringList: sorted, unique insertion and lookup, checked against std::set.
#include <quarn/core/sstrlist.hpp>

#include <quarn/core/string.hpp>

#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <set>
#include <string>

namespace {

// Positions are indexes in sorted order at the time of the call, so a later insertion can shift
// them.
TEST(SStringList, InsertOrderAndNotFound) {
    String b("b"), a("a"), c("c"), a2("a"), d("d");
    SStringList l;
    EXPECT_EQ(l.IsString(&a), SSTRLIST_NOTFOUND);
    EXPECT_EQ(l.PutString(&b), 0u);
    // "a" sorts before "b", so it also lands at 0 and moves b to 1, which the GetString(1) check
    // relies on.
    EXPECT_EQ(l.PutString(&a), 0u);
    EXPECT_EQ(l.PutString(&c), 2u);
    // a2 is a separate object with the text of a, so duplicates are judged by text and not by
    // address.
    EXPECT_EQ(l.PutString(&a2), SSTRLIST_NOTFOUND);
    EXPECT_EQ(l.Count(), 3u);
    EXPECT_EQ(l.IsString(&d), SSTRLIST_NOTFOUND);
    EXPECT_EQ(l.IsString(&a2), 0u);
    EXPECT_EQ(l.IsString(&c), 2u);
    EXPECT_EQ(l.GetString(1), &b);
}

TEST(SStringList, RandomTextsStaySortedAndUniqueAgainstStdSet) {
    std::mt19937 rng(3);
    std::deque<String> store;  // stable addresses
    SStringList l;
    std::set<std::string> model;
    // At most 1560 different texts can arise (5 + 25 + 125 + 625, doubled by the optional last
    // byte), so 3000 rounds must produce duplicates.
    for (int i = 0; i < 3000; ++i) {
        std::string t;
        for (int n = 1 + rng() % 4; n > 0; --n) t += char('a' + rng() % 5);
        if (rng() % 7 == 0) t += '\xE9';  // bytes above 127 order as unsigned
        store.emplace_back(t.c_str());
        String* p = &store.back();
        const bool fresh = model.insert(t).second;
        const ULONG pos = l.PutString(p);
        if (!fresh) {
            ASSERT_EQ(pos, SSTRLIST_NOTFOUND) << t;
            continue;
        }
        // The model already holds t here, so its distance from begin() is the index after
        // insertion.
        ASSERT_EQ(pos, ULONG(std::distance(model.begin(), model.find(t)))) << t;
        ASSERT_EQ(l.IsString(p), pos);
    }
    ASSERT_EQ(l.Count(), model.size());
    ULONG n = 0;
    for (const std::string& t : model)
        ASSERT_EQ(std::string(l.GetString(n++)->GetBuffer()), t);
}

}  // namespace
