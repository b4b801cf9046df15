// MultiSelection: the selection rules, iteration, Insert/Remove shifting and the text parser,
// checked against a std::set model.
#include <quarn/core/multisel.hpp>

#include <quarn/core/string.hpp>

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

std::vector<Range> Ranges(const MultiSelection& s) {
    std::vector<Range> v;
    for (ULONG n = 0; n < s.GetRangeCount(); ++n) v.push_back(s.GetRange(n));
    return v;
}

// Writes the ranges in stored order with nothing between them, so "(3,3)(5,5)" also proves that 3
// and 5 are two ranges. An empty selection gives an empty string.
std::string Show(const MultiSelection& s) {
    std::string out;
    for (const Range& r : Ranges(s))
        out += "(" + std::to_string(r.nMin) + "," + std::to_string(r.nMax) + ")";
    return out;
}

MultiSelection Parse(const char* text, char cRange = '-', char cSep = ';') {
    return MultiSelection(text, ULONG(std::strlen(text)), cRange, cSep);
}

TEST(MultiSelection, SelectMergesAndDeselectSplits) {
    MultiSelection s(Range(0, 9));
    EXPECT_TRUE(s.Select(3));
    EXPECT_TRUE(s.Select(5));
    // 4 closes the gap between 3 and 5, so the three ranges must become one.
    EXPECT_TRUE(s.Select(4));
    EXPECT_EQ(Show(s), "(3,5)");
    EXPECT_EQ(s.GetSelectCount(), 3);
    EXPECT_FALSE(s.Select(4)) << "already selected";
    EXPECT_FALSE(s.Select(10)) << "outside the total range";
    // Taking 4 out of the middle of (3,5) must leave two ranges, not shorten one.
    EXPECT_TRUE(s.Select(4, FALSE));
    EXPECT_EQ(Show(s), "(3,3)(5,5)");
    EXPECT_FALSE(s.Select(4, FALSE));
    EXPECT_EQ(s.GetSelectCount(), 2);
    EXPECT_TRUE(s.IsSelected(5));
    EXPECT_FALSE(s.IsSelected(4));
}

TEST(MultiSelection, IterationOverSelectedAndUnselected) {
    MultiSelection s(Range(0, 9));
    s.Select(Range(2, 4));
    s.Select(7);
    std::vector<LONG> sel, unsel, back;
    // NextSelected and PrevSelected take no position: the selection itself remembers where the
    // walk is and whether it visits selected or unselected indices. Each walk therefore starts
    // with its own FirstSelected or LastSelected, and two walks over one object cannot be nested.
    for (LONG n = s.FirstSelected(); n != SFX_ENDOFSELECTION; n = s.NextSelected()) sel.push_back(n);
    for (LONG n = s.FirstSelected(TRUE); n != SFX_ENDOFSELECTION; n = s.NextSelected()) unsel.push_back(n);
    for (LONG n = s.LastSelected(); n != SFX_ENDOFSELECTION; n = s.PrevSelected()) back.push_back(n);
    EXPECT_EQ(sel, (std::vector<LONG>{2, 3, 4, 7}));
    EXPECT_EQ(unsel, (std::vector<LONG>{0, 1, 5, 6, 8, 9}));
    EXPECT_EQ(back, (std::vector<LONG>{7, 4, 3, 2}));

    std::vector<LONG> unselBack;
    for (LONG n = s.LastSelected(TRUE); n != SFX_ENDOFSELECTION; n = s.PrevSelected())
        unselBack.push_back(n);
    EXPECT_EQ(unselBack, (std::vector<LONG>{9, 8, 6, 5, 1, 0}));
}

TEST(MultiSelection, UnselectedIterationStaysInsideTheTotalRange) {
    // The total range starts at 5, so a walk that began at 0 or ran past 12 would show up.
    MultiSelection s(Range(5, 12));
    s.Select(Range(6, 7));
    std::vector<LONG> unsel;
    for (LONG n = s.FirstSelected(TRUE); n != SFX_ENDOFSELECTION; n = s.NextSelected()) unsel.push_back(n);
    EXPECT_EQ(unsel, (std::vector<LONG>{5, 8, 9, 10, 11, 12}));
    s.SelectAll(TRUE);
    EXPECT_EQ(s.FirstSelected(TRUE), SFX_ENDOFSELECTION) << "nothing left unselected";
}

TEST(MultiSelection, InsertRemoveAndTotalRange) {
    MultiSelection s(Range(0, 20));
    s.Select(Range(2, 6));
    // Inserting inside (2,6) splits it: 2 and 3 stay, 4 to 6 move to 6 to 8, and the new indices 4
    // and 5 are unselected.
    s.Insert(4, 2);
    EXPECT_EQ(Show(s), "(2,3)(6,8)");
    EXPECT_EQ(s.GetTotalRange().nMax, 22);
    // 3 was selected, so the first range shrinks to (2,2) and (6,8) moves down to (5,7).
    s.Remove(3);
    EXPECT_EQ(Show(s), "(2,2)(5,7)");
    s.Remove(3);  // an unselected index between two ranges: they must not end up touching
    // The second removal gives (2,2)(4,6). This one would give (2,2)(3,5), which touch and so must
    // be joined to (2,5).
    s.Remove(3);
    EXPECT_EQ(Show(s), "(2,5)");
    EXPECT_EQ(s.GetSelectCount(), 4);

    MultiSelection t(Range(0, 20));
    t.Select(Range(2, 8));
    // Shrinking the total range cuts the selection at both ends: of 2 to 8 only 4 to 6 remain.
    t.SetTotalRange(Range(4, 6));
    EXPECT_EQ(Show(t), "(4,6)");
    EXPECT_EQ(t.GetSelectCount(), 3);
}

TEST(MultiSelection, ParserTable) {
    struct Row { const char* text; char range, sep; const char* ranges; LONG count; };
    // An open end runs to the largest LONG: "5-" selects 2147483647 - 5 + 1 = 0x7FFFFFFB indices.
    // Reversed bounds are swapped, and empty text still selects index 0. In "1;3;2-" the last item
    // swallows 3 and touches 1, so a single range is left.
    const Row rows[] = {
        {"1-3;7", '-', ';', "(1,3)(7,7)", 4},
        {"5-", '-', ';', "(5,2147483647)", 0x7FFFFFFB},
        {"9-2", '-', ';', "(2,9)", 8},
        {"", '-', ';', "(0,0)", 1},
        {"1 2,3", '-', ';', "(1,3)", 3},
        {"4 - 6", '-', ';', "(4,6)", 3},  // a blank behind a range mark does not separate
        {"1/3;5:6", '-', ';', "(1,3)(5,6)", 5},  // '/' and ':' are range marks too
        {"1-3-5", '-', ';', "(1,3)", 3},           // a second mark ends the item's numbers
        {"1-3", 'x', '-', "(1,1)(3,3)", 2},   // '-' as the separator is no range mark
        {"2x4", 'x', ';', "(2,4)", 3},
        {"99999999999", '-', ';', "(2147483647,2147483647)", 1},  // digits saturate
        {"1;3;2-", '-', ';', "(1,2147483647)", 0x7FFFFFFF},       // no index-by-index walk
    };
    for (const Row& r : rows) {
        MultiSelection s = Parse(r.text, r.range, r.sep);
        EXPECT_EQ(Show(s), r.ranges) << '"' << r.text << '"';
        EXPECT_EQ(s.GetSelectCount(), r.count) << '"' << r.text << '"';
    }
}

TEST(MultiSelection, ParsesAString) {
    MultiSelection s(String("2-4;9"), '-', ';');
    EXPECT_EQ(Show(s), "(2,4)(9,9)");
}

TEST(MultiSelection, CopyAndAssignment) {
    MultiSelection a(Range(0, 9));
    a.Select(Range(1, 2));
    a.Select(5);
    a.SetSelectNew(TRUE);
    MultiSelection b(a);
    EXPECT_EQ(Show(b), Show(a));
    // The copy takes over the ranges but not the flag set on the source.
    EXPECT_FALSE(b.IsSelectNew());
    a.Select(Range(1, 2), FALSE);
    EXPECT_EQ(Show(b), "(1,2)(5,5)") << "the copy owns its ranges";
    b = a;
    EXPECT_EQ(Show(b), "(5,5)");
    // Self-assignment must not clear the ranges before they are read.
    b = *&b;
    EXPECT_EQ(b.GetSelectCount(), 1);
}

// The model: a set of selected indices and the total range, with the library's rules for
// Select(range) (the cases that extend or insert do not clip to the total range).
struct Model {
    std::set<INT64> sel;
    // The same total range as the selection under test starts with. Only Insert and Remove change
    // totMax.
    INT64 totMin = 0, totMax = 199;

    void Select(INT64 i, bool on) {
        // An index outside the total range is ignored for deselecting too, so one that a range
        // call put there stays selected.
        if (i < totMin || i > totMax) return;
        if (on) sel.insert(i); else sel.erase(i);
    }
    void SelectRange(INT64 a, INT64 b, bool on) {
        // With nothing selected, both ends become 0xFFFFFFFF, so a range counts as lying in front:
        // selecting inserts it, deselecting does nothing.
        ULONG first = sel.empty() ? 0xFFFFFFFF : ULONG(*sel.begin());
        ULONG last = sel.empty() ? 0xFFFFFFFF : ULONG(*sel.rbegin());
        bool inFrontOrBehind = ULONG(b) < first || ULONG(a) > last;
        // A range that covers the whole selection replaces it, without clipping.
        if (ULONG(a) <= first && ULONG(b) >= last) {
            sel.clear();
            if (on) for (INT64 i = a; i <= b; ++i) sel.insert(i);
        } else if (inFrontOrBehind) {
            if (on) for (INT64 i = a; i <= b; ++i) sel.insert(i);
        } else {
            // A partial overlap goes index by index and is clipped. With 190 to 195 selected and a
            // maximum of 199, Range(193, 205) selects up to 199, while Range(196, 205) lies behind
            // and is inserted up to 205.
            for (INT64 i = a; i <= b; ++i) Select(i, on);
        }
    }
    void Insert(INT64 at, INT64 n) {
        std::set<INT64> out;
        // Indices from the insert position on move up and the gap stays unselected. The result is
        // built in a second set because the keys of a std::set cannot be changed in place.
        for (INT64 i : sel) out.insert(i >= at ? i + n : i);
        sel.swap(out);
        totMax += n;
    }
    void Remove(INT64 at) {
        std::set<INT64> out;
        for (INT64 i : sel) if (i != at) out.insert(i > at ? i - 1 : i);
        sel.swap(out);
        // The total range shrinks even when the removed index was not selected.
        totMax -= 1;
    }
};

TEST(MultiSelection, RandomOperationsMatchTheModel) {
    // The fixed seed repeats the same operations in every run, so the round and op in a failure
    // message lead back to the step.
    std::mt19937 rng(12345);
    for (int round = 0; round < 20; ++round) {
        MultiSelection s(Range(0, 199));
        Model m;
        for (int op = 0; op < 400; ++op) {
            // Indices stay at 0 or above: -1 is the end mark of the iteration.
            LONG a = LONG(rng() % 215), b = a + LONG(rng() % 30);
            bool on = rng() % 3 != 0;
            switch (rng() % 5) {
                case 0: s.Select(a, on); m.Select(a, on); break;
                // b can reach 243, beyond the initial maximum of 199, so the unclipped cases of
                // SelectRange are met as well.
                case 1: s.Select(Range(a, b), on); m.SelectRange(a, b, on); break;
                case 2: { LONG n = 1 + LONG(rng() % 4); s.Insert(a, n); m.Insert(a, n); } break;
                case 3: { s.Remove(a); m.Remove(a); } break;
                case 4: { LONG n = 0; for (LONG i = s.FirstSelected(); i != SFX_ENDOFSELECTION; i = s.NextSelected()) ++n; ASSERT_EQ(n, LONG(m.sel.size())) << Show(s); } break;
            }
            std::set<INT64> got;
            const std::vector<Range> rs = Ranges(s);
            for (std::size_t k = 0; k < rs.size(); ++k) {
                ASSERT_LE(rs[k].nMin, rs[k].nMax);
                if (k) {
                    // At least one unselected index must lie between two ranges, otherwise they
                    // should be one. The std::set comparison below could not notice this, as it
                    // sees only indices.
                    ASSERT_GT(INT64(rs[k].nMin), INT64(rs[k - 1].nMax) + 1) << "ranges touch";
                }
                for (INT64 i = rs[k].nMin; i <= rs[k].nMax; ++i) got.insert(i);
            }
            ASSERT_EQ(got, m.sel) << "round " << round << " op " << op << " " << Show(s);
            ASSERT_EQ(s.GetSelectCount(), LONG(m.sel.size()));
            ASSERT_EQ(s.GetTotalRange().nMax, m.totMax);
        }
    }
}

}  // namespace
