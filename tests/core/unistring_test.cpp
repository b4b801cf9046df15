// UniString: blocks shared with the platform's Unicode strings, the counted empty block, the
// 32759-unit limit, 32-bit and 8-bit construction, editing, search, tokens and comparison.
#include <gtest/gtest.h>

#include <fen/fen.hpp>
#include <quarn/core/unistring.hpp>
#include <string>
#include <thread>
#include <vector>

namespace {

typedef std::u16string U16;

// The tests write their texts as char16_t literals and pass them on as USHORT. Both are taken as
// the same 16-bit units, so no conversion takes place.
const USHORT* U(const char16_t* p) {
    return reinterpret_cast<const USHORT*>(p);
}
// The length comes from Len and not from a terminator, so zero units inside a string take part in
// the comparisons.
U16 Units(const UniString& s) {
    return U16(reinterpret_cast<const char16_t*>(s.GetBuffer()), s.Len());
}
// The empty block is shared by the whole process, so its count depends on what else is alive.
// Tests compare it with a value read beforehand and not with a fixed number.
LONG EmptyCount() {
    return UniString::GetEmptyData()->refCount;
}

// ---- Blocks and sharing ----

TEST(UniStringBlocks, SharedWithThePlatformStringAndFreedOnce) {
    // the two handle types agree on the block's layout
    static_assert(sizeof(UniStringData) == sizeof(kvt_uString), "one block type");
    {
        UniString a(U(u"shared"));
        const UniStringData* p = a.GetData();
        EXPECT_EQ(p->refCount, 1);
        {
            // The conversion hands over the block itself: the pointer stays the same and only the
            // count rises. When o and b go out of scope, it falls from 3 back to 1.
            kvt::OUString o = a;
            EXPECT_EQ(o.pData(), p);
            EXPECT_EQ(p->refCount, 2);
            UniString b(o);
            EXPECT_EQ(b.GetData(), p);
            EXPECT_EQ(p->refCount, 3);
        }
        EXPECT_EQ(p->refCount, 1);
    }
    // made by the platform, outlived by the UniString
    UniString* pKeep;
    {
        kvt::OUString o(U(u"platform"));
        // The string is on the heap so that it outlives o. After the inner scope it holds the last
        // reference to a block that the platform allocated, and the delete below has to free it.
        pKeep = new UniString(o);
        EXPECT_EQ(o.pData()->refCount, 2);
    }
    EXPECT_EQ(Units(*pKeep), u"platform");
    EXPECT_EQ(pKeep->GetData()->refCount, 1);
    delete pKeep;  // the sanitizer build reports a second free or a leak
}

TEST(UniStringBlocks, EmptyBlockIsCountedAndNeverFreed) {
    LONG n = EmptyCount();
    {
        std::vector<UniString> a(1000);
        EXPECT_EQ(EmptyCount(), n + 1000);
        for (auto& s : a) EXPECT_EQ(s.GetData(), UniString::GetEmptyData());
    }
    EXPECT_EQ(EmptyCount(), n);
    {
        UniString e;
        kvt::OUString o = e;  // the platform releases it too
    }
    EXPECT_EQ(EmptyCount(), n);
    UniString s(U(u"x"));
    s.Erase();
    EXPECT_EQ(s.GetData(), UniString::GetEmptyData());
    s = U(u"");
    EXPECT_EQ(s.GetData(), UniString::GetEmptyData());
    UniString z(USHORT(0));
    EXPECT_EQ(z.GetData(), UniString::GetEmptyData());
    // The two extra references belong to s and z, which are still alive here.
    EXPECT_EQ(EmptyCount(), n + 2);
}

TEST(UniStringBlocks, AllocBufferZeroIsPrivateAndAppendSharesTheOther) {
    UniString a;
    // A request for zero units still gives a block of its own, because the caller may write to the
    // buffer. The append then has to go by length and not by the empty block's address to see that
    // it can share b's block.
    a.AllocBuffer(0);
    EXPECT_NE(a.GetData(), UniString::GetEmptyData());
    EXPECT_EQ(a.Len(), 0);
    UniString b(U(u"other"));
    a += b;
    EXPECT_EQ(a.GetData(), b.GetData());
}

TEST(UniStringBlocks, CopyOnWrite) {
    UniString a(U(u"abc"));
    UniString b(a);
    EXPECT_EQ(a.GetData(), b.GetData());
    // Indexing a string that is not const separates it from a first, since the returned reference
    // can be written through.
    b[1] = 'X';
    EXPECT_EQ(Units(a), u"abc");
    EXPECT_EQ(Units(b), u"aXc");
    const UniStringData* p = b.GetData();
    b = U(u"xyz");  // alone and of the same length: in place
    EXPECT_EQ(b.GetData(), p);
    UniString c(b);
    // The length fits here too, but b also refers to the block, so writing in place would change
    // b.
    c = U(u"qrs");  // shared: a new block
    EXPECT_NE(c.GetData(), p);
    EXPECT_EQ(Units(b), u"xyz");
    UniString e;
    e[0];  // the shared empty block is never handed out for writing
    EXPECT_NE(e.GetData(), UniString::GetEmptyData());
}

TEST(UniStringBlocks, CopiesOnManyThreads) {
    UniString a(U(u"threads"));
    kvt::OUString o = a;
    std::vector<std::thread> aThreads;
    // Each round takes three references to the one block and drops them again, so only those of a
    // and o may be left. A count that is not updated atomically would drift over the 80000 rounds.
    for (int t = 0; t < 4; ++t)
        aThreads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                UniString b(a);
                kvt::OUString p = b;
                UniString c(o);
            }
        });
    for (auto& t : aThreads) t.join();
    EXPECT_EQ(a.GetData()->refCount, 2);
}

// ---- Construction ----

TEST(UniStringConstruction, FromUnitsWithTheLimit) {
    // The source is longer than the limit of 32759 units and ends in a zero, so the cut is tested
    // both with the length searched for and with it given.
    std::vector<USHORT> aLong(40000, 'x');
    aLong.push_back(0);
    EXPECT_EQ(UniString(aLong.data()).Len(), UNISTRING_MAXLEN);
    EXPECT_EQ(UniString(aLong.data(), STRING_LEN).Len(), UNISTRING_MAXLEN);
    EXPECT_EQ(UniString(aLong.data(), 40000).Len(), UNISTRING_MAXLEN);
    const char16_t aZero[] = u"a\0b";
    // A given length is taken as it is, so the zero in the middle is kept as one of three units. A
    // null pointer gives an empty string even with a length of 5.
    EXPECT_EQ(Units(UniString(U(aZero), 3)), U16(aZero, 3));
    EXPECT_EQ(UniString(U(aZero), 0).GetData(), UniString::GetEmptyData());
    EXPECT_EQ(UniString(static_cast<const USHORT*>(nullptr)).Len(), 0);
    EXPECT_EQ(UniString(static_cast<const USHORT*>(nullptr), 5).Len(), 0);
    EXPECT_EQ(Units(UniString(USHORT(0x20AC))), u"\u20ac");
}

TEST(UniStringConstruction, WideCharactersBecomeUtf16) {
    struct Row {
        std::u32string aIn;
        U16 aOut;
    };
    // Characters above U+FFFF become a surrogate pair. A lone surrogate or a value above U+10FFFF
    // becomes a single U+FFFD, and the text after it is still converted.
    const Row aRows[] = {
        {U"abc", u"abc"},
        {U"\u00e9\u20ac", u"\u00e9\u20ac"},
        {U"\U0001F600x", u"\U0001F600x"},
        {U"\U0010FFFF", u"\U0010FFFF"},
        {std::u32string(1, 0xD800) + U"a", u"\ufffda"},
        {std::u32string(1, 0xDFFF), u"\ufffd"},
        {std::u32string(1, 0x110000), u"\ufffd"},
        {std::u32string(1, 0xFFFFFFFF), u"\ufffd"},
    };
    for (const auto& r : aRows) {
        // Each element is copied to one wchar_t, which needs the 32-bit wchar_t of the platform: a
        // 16-bit type would cut off the high values.
        std::wstring w(r.aIn.begin(), r.aIn.end());
        EXPECT_EQ(Units(UniString(w.c_str())), r.aOut);
    }
    EXPECT_EQ(UniString(static_cast<const wchar_t*>(nullptr)).GetData(), UniString::GetEmptyData());
    // a pair is never split at the limit
    std::wstring aFull(UNISTRING_MAXLEN - 2, L'a');
    aFull += static_cast<wchar_t>(0x1F600);
    EXPECT_EQ(UniString(aFull.c_str()).Len(), UNISTRING_MAXLEN);
    // One more character in front leaves room for only one half of the pair. The pair is dropped
    // whole, so the string ends one unit short of the limit and its last unit is 'a'.
    aFull.insert(aFull.begin(), L'b');
    UniString aCut(aFull.c_str());
    EXPECT_EQ(aCut.Len(), UNISTRING_MAXLEN - 1);
    EXPECT_EQ(aCut.GetBuffer()[aCut.Len() - 1], 'a');
}

TEST(UniStringConstruction, FromEightBitText) {
    struct Row {
        std::string aIn;
        TextEncoding e;
        U16 aOut;
    };
    // Some literals are split before the "e" because a hex escape takes in every hex digit that
    // follows, so "\xDFe" would be read as one escape.
    const Row aRows[] = {
        {"Gr\xFC\xDF"
         "e",
         12, u"Gr\u00fc\u00dfe"},
        {"Gr\xC3\xBC\xC3\x9F"
         "e",
         76, u"Gr\u00fc\u00dfe"},
        {"\x80 \x81", 1, u"\u20ac \ufffd"},
        {"\x82\xA0\x82\xA2", 64, u"\u3042\u3044"},
        {"Hi +AKM-", 75, u"Hi \u00a3"},
        {"\xC1\xD2", 74, u"\u0430\u0440"},
    };
    for (const auto& r : aRows) {
        EXPECT_EQ(Units(UniString(r.aIn.c_str(), r.e, 0x333)), r.aOut) << r.e;
        EXPECT_EQ(Units(UniString(String(r.aIn.c_str()), r.e, 0x333)), r.aOut) << r.e;
    }
    UniString aRes;
    // The length counts bytes and not characters: three for the euro sign and one for the
    // exclamation mark, which gives two units.
    aRes.InitFromUtf8("\xE2\x82\xAC!", 4);
    EXPECT_EQ(Units(aRes), u"\u20ac!");
}

// ---- Editing ----

TEST(UniStringEditing, AppendingAndReplacingAtTheLimit) {
    UniString aFull;
    aFull.Fill(UNISTRING_MAXLEN + 5, 'x');
    ASSERT_EQ(aFull.Len(), UNISTRING_MAXLEN);
    const UniStringData* p = aFull.GetData();
    aFull += USHORT('y');
    EXPECT_EQ(aFull.GetData(), p) << "no change at the limit";
    aFull += UniString(U(u"more"));
    EXPECT_EQ(aFull.Len(), UNISTRING_MAXLEN);

    UniString aHundred;
    aHundred.Fill(100, 'h');
    UniString aRep(aFull);
    // Removing one unit at the limit makes room for just one, so only the first of the hundred 'h'
    // units goes in and the rest of the text stays.
    aRep.Replace(0, 1, aHundred);
    EXPECT_EQ(aRep.Len(), UNISTRING_MAXLEN);
    EXPECT_EQ(aRep.GetBuffer()[0], 'h');
    EXPECT_EQ(aRep.GetBuffer()[1], 'x');

    UniString a(U(u"ab"));
    // A zero unit is not appended and the length stays 2.
    a += USHORT(0);
    EXPECT_EQ(Units(a), u"ab");
    a += USHORT('c');
    a += U(u"de");
    EXPECT_EQ(Units(a), u"abcde");
    UniString aSelf(U(u"xy"));
    // Source and target are the same block here, so the text has to be read before that block is
    // replaced or released.
    aSelf += aSelf;
    EXPECT_EQ(Units(aSelf), u"xyxy");
}

TEST(UniStringEditing, EditsAsTheirByteTwins) {
    struct Row {
        const char* pName;
        U16 aResult;
        U16 aExpect;
    };
    // Each edit runs on a new string while the table is being built, so no row depends on another.
    // The loop afterwards only compares, and the name shows which row failed.
    auto Edit = [](const char16_t* p, auto f) {
        UniString s(U(p));
        f(s);
        return Units(s);
    };
    // Erase past the end changes nothing, while Replace there appends. A count beyond the end is
    // cut, so 9 units from position 4 of six means two. Fill keeps the text behind it, unless it
    // is longer than the string. Replacing all goes on behind the inserted text: "aaa" becomes six
    // units and the search ends, although the new text contains the pattern.
    const Row aRows[] = {
        {"Erase", Edit(u"abcdef", [](UniString& s) { s.Erase(1, 2); }), u"adef"},
        {"EraseToEnd", Edit(u"abcdef", [](UniString& s) { s.Erase(4); }), u"abcd"},
        {"ErasePast", Edit(u"abc", [](UniString& s) { s.Erase(5, 1); }), u"abc"},
        {"Replace", Edit(u"abcdef", [](UniString& s) { s.Replace(1, 2, UniString(U(u"XYZ"))); }),
         u"aXYZdef"},
        {"ReplaceSame", Edit(u"abcdef", [](UniString& s) { s.Replace(4, 9, UniString(U(u"XY"))); }),
         u"abcdXY"},
        {"ReplacePast", Edit(u"abc", [](UniString& s) { s.Replace(7, 1, UniString(U(u"Z"))); }),
         u"abcZ"},
        {"FillWithin", Edit(u"abcdef", [](UniString& s) { s.Fill(3, '-'); }), u"---def"},
        {"FillBeyond", Edit(u"ab", [](UniString& s) { s.Fill(4, '-'); }), u"----"},
        {"Leading", Edit(u"  a b ", [](UniString& s) { s.EraseLeadingChars(); }), u"a b "},
        {"Trailing", Edit(u"  a b  ", [](UniString& s) { s.EraseTrailingChars(); }), u"  a b"},
        {"All", Edit(u" a b ", [](UniString& s) { s.EraseAllChars(); }), u"ab"},
        {"AllGone", Edit(u"   ", [](UniString& s) { s.EraseAllChars(); }), u""},
        {"ReplaceAll",
         Edit(u"aaa",
              [](UniString& s) { s.SearchAndReplaceAll(UniString(U(u"a")), UniString(U(u"aa"))); }),
         u"aaaaaa"},
        {"ReplaceAllShrinks",
         Edit(u"a--b--c",
              [](UniString& s) { s.SearchAndReplaceAll(UniString(U(u"--")), UniString(U(u"-"))); }),
         u"a-b-c"},
        {"ReplaceUnit", Edit(u"abab", [](UniString& s) { s.SearchAndReplace('b', 'c', 2); }),
         u"abac"},
        {"ReplaceText",
         Edit(u"one two",
              [](UniString& s) { s.SearchAndReplace(UniString(U(u"two")), UniString(U(u"2"))); }),
         u"one 2"},
    };
    for (const auto& r : aRows) EXPECT_EQ(r.aResult, r.aExpect) << r.pName;

    UniString a(U(u"abcdef"));
    EXPECT_EQ(Units(a.Copy(2, 3)), u"cde");
    // A copy of the whole string only shares the block, and a start past the end gives the shared
    // empty block.
    EXPECT_EQ(a.Copy().GetData(), a.GetData());
    EXPECT_EQ(a.Copy(9).GetData(), UniString::GetEmptyData());
    UniString aCut = a.Cut(0, 2);
    EXPECT_EQ(Units(aCut), u"ab");
    EXPECT_EQ(Units(a), u"cdef");
    // The old text is given up. The caller fills exactly three units, and the terminator behind
    // them is already set.
    USHORT* pBuf = a.AllocBuffer(3);
    pBuf[0] = 'x';
    pBuf[1] = 'y';
    pBuf[2] = 'z';
    EXPECT_EQ(Units(a), u"xyz");
    EXPECT_EQ(a.GetBuffer()[3], 0);
}

// ---- Search, tokens, match and comparison ----

TEST(UniStringSearch, SearchTokensAndMatch) {
    UniString a(U(u"abcabc"));
    EXPECT_EQ(a.Search('c'), 2);
    EXPECT_EQ(a.Search('c', 3), 5);
    EXPECT_EQ(a.Search('z'), STRING_NOTFOUND);
    EXPECT_EQ(a.Search(UniString(U(u"bc")), 2), 4);
    EXPECT_EQ(a.Search(UniString(U(u"abcabcd"))), STRING_NOTFOUND);
    // An empty pattern counts as not found and not as a match at position 0.
    EXPECT_EQ(a.Search(UniString()), STRING_NOTFOUND);
    // a zero unit where both have one ends the comparison
    const char16_t aText[] = u"xa\0qy";
    const char16_t aPat[] = u"a\0z";
    // At position 1 the 'a' matches and then both sides have a zero, so this counts as a hit
    // although 'q' and 'z' differ behind it.
    EXPECT_EQ(UniString(U(aText), 5).Search(UniString(U(aPat), 3)), 1);

    UniString t(U(u"a;b;;c"));
    EXPECT_EQ(t.GetTokenCount(';'), 4);
    EXPECT_EQ(UniString().GetTokenCount(';'), 0);
    USHORT n = 0;
    // The last argument is both the start position and the result. Token 1 counted from 0 is "b"
    // at position 2, and n is set to 4, behind its separator.
    EXPECT_EQ(Units(t.GetToken(1, ';', n)), u"b");
    EXPECT_EQ(n, 4);
    // Counting starts again at position 4, which is itself a separator. Token 0 is therefore empty
    // and token 1 is "c". No separator follows, so n becomes STRING_NOTFOUND and has to be reset
    // before the next call.
    EXPECT_EQ(Units(t.GetToken(1, ';', n)), u"c");
    EXPECT_EQ(n, STRING_NOTFOUND);
    n = 0;
    EXPECT_EQ(Units(t.GetToken(4, ';', n)), u"");
    EXPECT_EQ(n, STRING_NOTFOUND);

    // STRING_NOTFOUND means here that the whole string matched. Otherwise the result is the first
    // position that differs, or the argument's length if it ends first.
    EXPECT_EQ(UniString(U(u"abc")).Match(UniString(U(u"abcdef"))), STRING_NOTFOUND);
    EXPECT_EQ(UniString(U(u"abd")).Match(UniString(U(u"abc"))), 2);
    EXPECT_EQ(UniString(U(u"abcd")).Match(UniString(U(u"ab"))), 2);
}

TEST(UniStringSearch, CompareAndEquality) {
    UniString a(U(u"abc")), b(U(u"abd")), h(U(u"\uff21"));
    // The result describes the argument as seen from the string: "abc" is less than "abd", so
    // b.Compare(a) gives COMPARE_LESS.
    EXPECT_EQ(b.Compare(a), COMPARE_LESS);
    EXPECT_EQ(a.Compare(b), COMPARE_GREATER);
    EXPECT_EQ(a.Compare(b, 2), COMPARE_EQUAL);
    EXPECT_EQ(a.Compare(a), COMPARE_EQUAL);
    // Read as a signed 16-bit number, 0xFF21 would be negative and sort before 'a', which would
    // turn the result round.
    EXPECT_EQ(h.Compare(a), COMPARE_LESS) << "units compare unsigned";
    EXPECT_EQ(UniString(U(u"ab")).Compare(a), COMPARE_GREATER);
    const char16_t aZero1[] = u"a\0x";
    const char16_t aZero2[] = u"a\0y";
    EXPECT_EQ(UniString(U(aZero1), 3).Compare(UniString(U(aZero2), 3)), COMPARE_EQUAL);

    EXPECT_TRUE(a == UniString(U(u"abc")));
    EXPECT_FALSE(a == b);
    // Compare stops at a zero that both strings have, but equality looks at the full length. Two
    // strings can therefore compare as equal and still be different under the operators.
    EXPECT_TRUE(UniString(U(aZero1), 3) != UniString(U(aZero2), 3)) << "all units count";
    EXPECT_TRUE(a == U(u"abc"));
    EXPECT_FALSE(a == U(u"ab"));
    EXPECT_TRUE(UniString() == static_cast<const USHORT*>(nullptr));
}

}  // namespace
