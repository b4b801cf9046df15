// String blocks, sharing, growth, editing, limits, comparison, buffer access and numbers.
#include <quarn/core/string.hpp>
#include <quarn/core/textenc.hpp>

#include <fen/fen.hpp>

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

// The library's blocks are asked for in the sizes a 64-bit glibc allocator hands out; other
// allocators round requests to other sizes (16-byte size classes are common).  While
// gbSixteenByteSteps is set, the library's own allocations in this program are rounded up to a
// multiple of 16 as such an allocator does: the address sanitiser then watches the whole block
// that allocator would give and nothing past it.  The library's allocation calls go through the
// symbol table, so these definitions take their place.
namespace {
std::atomic<bool> gbSixteenByteSteps{false};
std::size_t AllocatorSize(std::size_t n) {
    return gbSixteenByteSteps.load(std::memory_order_relaxed) ? (n + 15) / 16 * 16 : n;
}
template <typename F>
F* LibraryFunction(const char* pName) {
    F* p = reinterpret_cast<F*>(dlsym(RTLD_NEXT, pName));
    if (!p) std::abort();
    return p;
}
}  // namespace

// The library's symbols: size_t is unsigned long ("m") or unsigned int ("j").
constexpr bool kSizeIsLong = std::is_same<std::size_t, unsigned long>::value;

void* kvt_allocateMemory(std::size_t nSize) {
    static auto* pNext = LibraryFunction<void*(std::size_t)>(
        kSizeIsLong ? "_Z18kvt_allocateMemorym" : "_Z18kvt_allocateMemoryj");
    return pNext(AllocatorSize(nSize));
}
void* kvt_reallocateMemory(void* p, std::size_t nSize) {
    static auto* pNext = LibraryFunction<void*(void*, std::size_t)>(
        kSizeIsLong ? "_Z20kvt_reallocateMemoryPvm" : "_Z20kvt_reallocateMemoryPvj");
    return pNext(p, AllocatorSize(nSize));
}

namespace {

LONG RefWord(const String& s) {
    return s.GetData()->mnRefCount;
}
bool IsStaticEmpty(const String& s) {
    return s.GetData() == String::GetEmptyData();
}
std::string Text(const String& s) {
    return std::string(s.GetBuffer(), s.Len());
}

// The characters a block has room for, from the allocator's size of it.  The sanitizers report
// the size asked for; the plain allocator may round it up.
size_t Room(const String& s) {
    return malloc_usable_size(const_cast<StringData*>(s.GetData())) - offsetof(StringData, maStr) -
           1;
}
// No block is asked for with fewer than 24 bytes, header included, so that the freed block of
// one short text can serve any other; above that, blocks are asked for in the steps a 64-bit
// allocator hands out anyway: 8 bytes short of a multiple of 16.
void ExpectRoom(size_t nRoom, size_t nWant) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    const size_t nHeader = offsetof(StringData, maStr);
    size_t nAsked = nHeader + nWant + 1;
    nAsked = nAsked <= 24 ? 24 : (nAsked + 15 + 8) / 16 * 16 - 8;
    EXPECT_EQ(nRoom, nAsked - nHeader - 1);
#else
    EXPECT_GE(nRoom, nWant);
#endif
}

// A string of n characters 'a', 'b', ... 'z', 'a', ... so that cuts show which part survived.
String Pattern(USHORT n, char cFirst = 'a') {
    String s;
    char* p = s.AllocBuffer(n);
    for (USHORT i = 0; i < n; ++i) p[i] = static_cast<char>(cFirst + i % 26);
    return s;
}

void ExpectPattern(const String& s, USHORT nFrom, USHORT nCount, USHORT nAt, char cFirst = 'a') {
    for (USHORT i = 0; i < nCount; ++i)
        ASSERT_EQ(s.GetBuffer()[nAt + i], static_cast<char>(cFirst + (nFrom + i) % 26))
            << "at " << nAt + i;
}

// ---- Empty strings and the static block ----------------------------------------------------

TEST(StringEmpty, NothingToCopyGivesTheStaticBlock) {
    const char* pNull = nullptr;
    std::vector<String> aEmpty;
    aEmpty.emplace_back();
    aEmpty.emplace_back("");
    aEmpty.emplace_back(pNull);
    aEmpty.emplace_back('\0');
    aEmpty.emplace_back(static_cast<unsigned char>(0));
    aEmpty.emplace_back("abc", static_cast<USHORT>(0));
    aEmpty.emplace_back(pNull, static_cast<USHORT>(5));
    aEmpty.emplace_back("", STRING_LEN);
    aEmpty.emplace_back(String("abc"), 3, 2);
    aEmpty.emplace_back(String("abc"), 1, 0);
    aEmpty.push_back(String("abc").Copy(3));
    aEmpty.push_back(String("abc").Copy(1, 0));
    aEmpty.push_back(String("abc").Erase(0));
    aEmpty.push_back(
        String("abc").EraseAllChars('x').EraseAllChars('a').EraseAllChars('b').EraseAllChars('c'));
    aEmpty.push_back(String("aaa").EraseLeadingChars('a'));
    String aCut("abc");
    EXPECT_EQ(Text(aCut.Cut()), "abc");
    aEmpty.push_back(aCut);
    for (size_t i = 0; i < aEmpty.size(); ++i) {
        EXPECT_TRUE(IsStaticEmpty(aEmpty[i])) << "case " << i;
        EXPECT_TRUE(aEmpty[i].IsEmpty());
        EXPECT_EQ(aEmpty[i].Len(), 0);
        EXPECT_STREQ(aEmpty[i].GetBuffer(), "");
    }
    aEmpty.clear();
    EXPECT_EQ(String::GetEmptyData()->mnRefCount, 0);
    EXPECT_EQ(String::GetEmptyData()->mnLen, 0);
    EXPECT_EQ(String::GetEmptyData()->maStr[0], 0);
}

TEST(StringEmpty, WritesNeverReachTheStaticBlock) {
    String s;
    s[0] = 'x';  // a private empty block takes the write
    EXPECT_FALSE(IsStaticEmpty(s));
    EXPECT_EQ(RefWord(s), 1);
    EXPECT_EQ(String::GetEmptyData()->maStr[0], 0);
    EXPECT_STREQ(String().GetBuffer(), "");

    String t;
    t.SetChar(0, 0);
    EXPECT_FALSE(IsStaticEmpty(t));
    EXPECT_TRUE(t.IsEmpty());

    String u;
    u.ReleaseBufferAccess(10);  // no access was given: stays the static block, unchanged
    EXPECT_TRUE(IsStaticEmpty(u));
    EXPECT_EQ(String::GetEmptyData()->mnLen, 0);
}

// ---- Sharing and copy on write --------------------------------------------------------------

TEST(StringSharing, CopiesShareAndReleaseTheBlock) {
    String a("shared text");
    EXPECT_EQ(RefWord(a), 1);
    {
        String b(a);
        String c;
        c = a;
        String d = a.Copy(0, STRING_LEN);
        String e;
        e += a;
        EXPECT_EQ(b.GetData(), a.GetData());
        EXPECT_EQ(c.GetData(), a.GetData());
        EXPECT_EQ(d.GetData(), a.GetData());
        EXPECT_EQ(e.GetData(), a.GetData());
        EXPECT_EQ(RefWord(a), 5);
        c = b;  // same block: nothing changes
        EXPECT_EQ(RefWord(a), 5);
    }
    EXPECT_EQ(RefWord(a), 1);

    String f(a, 0, STRING_LEN);  // the part constructor always copies
    EXPECT_NE(f.GetData(), a.GetData());
    EXPECT_EQ(f, a);
}

// Every change leaves the other handles of a shared block untouched.
TEST(StringSharing, EveryEditCopiesASharedBlockFirst) {
    struct Case {
        const char* pName;
        void (*pEdit)(String&);
        const char* pExpected;
    };
    const Case aCases[] = {
        {"index", [](String& s) { s[1] = 'X'; }, "aXcdef"},
        {"SetChar", [](String& s) { s.SetChar(0, 'Z'); }, "Zbcdef"},
        {"Replace in place", [](String& s) { s.Replace(String("XY"), 2); }, "abXYef"},
        {"Replace same count", [](String& s) { s.Replace(1, 2, String("XY")); }, "aXYdef"},
        {"Replace other count", [](String& s) { s.Replace(1, 2, String("X")); }, "aXdef"},
        {"Insert", [](String& s) { s.Insert("--", 3); }, "abc--def"},
        {"Insert char", [](String& s) { s.Insert('-', 0); }, "-abcdef"},
        {"Erase", [](String& s) { s.Erase(1, 2); }, "adef"},
        {"Fill", [](String& s) { s.Fill(2, '*'); }, "**cdef"},
        {"Expand", [](String& s) { s.Expand(8, '.'); }, "abcdef.."},
        {"ToUpper", [](String& s) { s.ToUpper(); }, "ABCDEF"},
        {"Reverse", [](String& s) { s.Reverse(); }, "fedcba"},
        {"EraseAllChars", [](String& s) { s.EraseAllChars('c'); }, "abdef"},
        {"append char", [](String& s) { s += 'g'; }, "abcdefg"},
        {"append text", [](String& s) { s += "gh"; }, "abcdefgh"},
        {"append number", [](String& s) { s += 12; }, "abcdef12"},
        {"assign same length", [](String& s) { s = "uvwxyz"; }, "uvwxyz"},
        {"buffer access",
         [](String& s) {
             s.GetBufferAccess()[0] = 'Q';
             s.ReleaseBufferAccess(3);
         },
         "Qbc"},
        {"release shorter", [](String& s) { s.ReleaseBufferAccess(2); }, "ab"},
    };
    for (const Case& c : aCases) {
        String aOrig("abcdef");
        String aCopy(aOrig);
        c.pEdit(aCopy);
        EXPECT_EQ(Text(aCopy), c.pExpected) << c.pName;
        EXPECT_EQ(Text(aOrig), "abcdef") << c.pName;
        EXPECT_NE(aCopy.GetData(), aOrig.GetData()) << c.pName;
        EXPECT_EQ(RefWord(aOrig), 1) << c.pName;
    }
}

TEST(StringSharing, CharacterMapsCopyOnlyWhenSomethingChanges) {
    String a("already lower 123");
    String b(a);
    b.ToLower();
    b.SpaceToZero();  // changes: copies
    EXPECT_NE(b.GetData(), a.GetData());
    String c(a);
    c.ToLower();
    c.EraseAllChars('Q');
    EXPECT_EQ(c.GetData(), a.GetData());
    EXPECT_EQ(Text(b), "already0lower0123");
    EXPECT_EQ(Text(a.Upper()), "ALREADY LOWER 123");
    EXPECT_EQ(a.Lower().GetData(), a.GetData());
}

TEST(StringSharing, ShareCapGivesTheNextHandleItsOwnBlock) {
    String a("capped");
    std::vector<String> aCopies(0x7FFD, a);
    ASSERT_EQ(RefWord(a), 0x7FFE);

    String b(a);
    String c;
    c = a;
    String d = a.Copy();
    String e;
    e += a;
    for (const String* p : {&b, &c, &d, &e}) {
        EXPECT_NE(p->GetData(), a.GetData());
        EXPECT_EQ(RefWord(*p), 1);
        EXPECT_EQ(*p, a);
    }
    EXPECT_EQ(RefWord(a), 0x7FFE);

    aCopies.pop_back();
    String f(a);
    EXPECT_EQ(f.GetData(), a.GetData());
    EXPECT_EQ(RefWord(a), 0x7FFE);
    aCopies.clear();
    EXPECT_EQ(RefWord(a), 2);
}

TEST(StringSharing, CopiesAcrossThreadsKeepTheCount) {
    String a("counted on several threads");
    std::vector<std::thread> aThreads;
    for (int t = 0; t < 4; ++t)
        aThreads.emplace_back([&a] {
            for (int i = 0; i < 20000; ++i) {
                String b(a);
                String c;
                c = b;
            }
        });
    for (auto& t : aThreads) t.join();
    EXPECT_EQ(RefWord(a), 1);
}

// ---- Growth of operator+=(char) ---------------------------------------------------------------

TEST(StringGrowth, TwentyAppendsMakeBlocksOf17Then33) {
    String s;
    std::vector<int> aNewBlockAt;
    std::vector<size_t> aRoom;
    const StringData* pLast = s.GetData();
    for (int i = 0; i < 20; ++i) {
        s += static_cast<char>('a' + i);
        if (s.GetData() != pLast) {
            aNewBlockAt.push_back(i + 1);
            aRoom.push_back(Room(s));
        }
        pLast = s.GetData();
        EXPECT_EQ(RefWord(s), 0x8001);
    }
    // The first block holds lengths 1-16, the second from 17 on.
    EXPECT_EQ(aNewBlockAt, (std::vector<int>{1, 17}));
    ExpectRoom(aRoom[0], 17);
    ExpectRoom(aRoom[1], 33);
    EXPECT_EQ(Text(s), "abcdefghijklmnopqrst");
    for (int i = 20; i < 32; ++i) s += 'x';
    EXPECT_EQ(s.GetData(), pLast);
    s += 'y';
    EXPECT_NE(s.GetData(), pLast);
}

TEST(StringGrowth, SharedGrownBlockIsNotAppendedInPlace) {
    String s;
    for (int i = 0; i < 5; ++i) s += 'a';
    String t(s);
    EXPECT_EQ(RefWord(s), 0x8002);
    s += 'b';
    EXPECT_NE(s.GetData(), t.GetData());
    EXPECT_EQ(Text(t), "aaaaa");
    EXPECT_EQ(Text(s), "aaaaab");
    EXPECT_EQ(RefWord(t), 0x8001);  // sole owner again: appends in place
    const StringData* p = t.GetData();
    t += 'c';
    EXPECT_EQ(t.GetData(), p);
    EXPECT_EQ(Text(t), "aaaaac");
}

TEST(StringGrowth, NearTheLimitEveryAppendMakesANewBlock) {
    String s = Pattern(65510);
    s += 'x';  // length 65510 still grows with room
    EXPECT_EQ(RefWord(s), 0x8001);
    s = Pattern(65511);
    for (USHORT n = 65511; n < STRING_MAXLEN; ++n) {
        const StringData* p = s.GetData();
        s += 'x';
        ASSERT_NE(s.GetData(), p);
        ASSERT_EQ(RefWord(s), 1);
        ExpectRoom(Room(s), n + 1);
        ASSERT_EQ(s.Len(), n + 1);
    }
    const StringData* p = s.GetData();
    s += 'x';
    EXPECT_EQ(s.GetData(), p);
    EXPECT_EQ(s.Len(), STRING_MAXLEN);
}

// ---- Limits -----------------------------------------------------------------------------------

TEST(StringLimits, OperationsCutAtTheMaximum) {
    std::string aLong(70000, 'q');
    EXPECT_EQ(String(aLong.c_str()).Len(), STRING_MAXLEN);
    EXPECT_EQ(String(aLong.c_str(), STRING_LEN).Len(), STRING_MAXLEN);
    EXPECT_EQ(String(aLong.c_str(), 65530).Len(), STRING_MAXLEN);
    String a;
    a = aLong.c_str();
    EXPECT_EQ(a.Len(), STRING_MAXLEN);

    String b = Pattern(65520);
    b += "0123456789";
    EXPECT_EQ(b.Len(), STRING_MAXLEN);
    EXPECT_EQ(Text(b).substr(65520), "0123456");
    b += String("more");
    b += 12345;
    b += "more";
    EXPECT_EQ(b.Len(), STRING_MAXLEN);

    String c = Pattern(65525);
    c += 123456;
    EXPECT_EQ(Text(c).substr(65525), "12");

    EXPECT_EQ(String().Fill(STRING_LEN, '*').Len(), STRING_MAXLEN);
    EXPECT_EQ(String("ab").Expand(STRING_LEN, '*').Len(), STRING_MAXLEN);
    String d;
    d.AllocBuffer(STRING_LEN);
    EXPECT_EQ(d.Len(), STRING_MAXLEN);
}

TEST(StringLimits, InsertAtTheMaximum) {
    struct Case {
        USHORT nLen;     // old text: Pattern(nLen)
        USHORT nInsert;  // inserted text: Pattern(nInsert, 'A')
        USHORT nPos;
        USHORT nWantIns;   // characters of the inserted text kept
        USHORT nWantTail;  // characters of the old text behind the position kept
    };
    const Case aCases[] = {
        {65520, 10, 0, 10, 65517},  {65520, 10, 65520, 7, 0},    {65520, 10, 65515, 10, 2},
        {65527, 1, 0, 1, 65526},    {65527, 1, 65527, 0, 0},     {65527, 5, 65525, 2, 0},
        {100, 65527, 50, 65477, 0}, {65000, 600, 64990, 537, 0}, {65000, 500, 64990, 500, 10},
    };
    for (const Case& c : aCases) {
        for (int nForm = 0; nForm < 3; ++nForm) {
            if (nForm == 2 && c.nInsert != 1) continue;
            String s = Pattern(c.nLen);
            String aIns = Pattern(c.nInsert, 'A');
            if (nForm == 0) s.Insert(aIns, 0, STRING_LEN, c.nPos);
            if (nForm == 1) s.Insert(aIns.GetBuffer(), c.nPos);
            if (nForm == 2) s.Insert('A', c.nPos);
            SCOPED_TRACE(testing::Message()
                         << c.nLen << "+" << c.nInsert << "@" << c.nPos << " form " << nForm);
            ASSERT_EQ(s.Len(), c.nPos + c.nWantIns + c.nWantTail);
            ExpectPattern(s, 0, c.nPos, 0);
            ExpectPattern(s, 0, c.nWantIns, c.nPos, 'A');
            ExpectPattern(s, c.nPos, c.nWantTail, c.nPos + c.nWantIns);
            EXPECT_EQ(s.GetBuffer()[s.Len()], 0);
        }
    }
}

TEST(StringLimits, ReplaceCutsTheNewText) {
    String s = Pattern(65520);
    s.Replace(10, 2, Pattern(20, 'A'));  // 65518 old characters leave room for 9
    EXPECT_EQ(s.Len(), STRING_MAXLEN);
    ExpectPattern(s, 0, 10, 0);
    ExpectPattern(s, 0, 9, 10, 'A');
    ExpectPattern(s, 12, 65508, 19);

    String t = Pattern(STRING_MAXLEN);
    const StringData* p = t.GetData();
    t.Replace(5, 0, String("X"));  // nothing of it fits
    EXPECT_EQ(t.GetData(), p);
    EXPECT_EQ(t.Len(), STRING_MAXLEN);
    t.Replace(STRING_MAXLEN, 1, String("X"));  // at the end: appends, which is full
    EXPECT_EQ(t.Len(), STRING_MAXLEN);
}

// ---- Editing ---------------------------------------------------------------------------------

TEST(StringEdit, InsertReplaceEraseTable) {
    struct Case {
        const char* pStart;
        void (*pEdit)(String&);
        const char* pExpected;
    };
    const Case aCases[] = {
        {"abc", [](String& s) { s.Insert(String("xyz"), 1, 1, 1); }, "aybc"},
        {"abc", [](String& s) { s.Insert(String("xyz"), 1, STRING_LEN, 9); }, "abcyz"},
        {"abc", [](String& s) { s.Insert(String("xyz"), 3, 2, 0); }, "abc"},
        {"abc", [](String& s) { s.Insert(String("xyz"), 0, 0, 0); }, "abc"},
        {"abc", [](String& s) { s.Insert("", 1); }, "abc"},
        {"abc", [](String& s) { s.Insert(static_cast<const char*>(nullptr), 1); }, "abc"},
        {"abc", [](String& s) { s.Insert('\0', 1); }, "abc"},
        {"abc", [](String& s) { s.Insert('-', 99); }, "abc-"},
        {"abc", [](String& s) { s.Insert("12", 0); }, "12abc"},
        {"", [](String& s) { s.Insert("12", 5); }, "12"},
        {"abc", [](String& s) { s.Replace(String("XYZW"), 1); }, "aXY"},
        {"abc", [](String& s) { s.Replace(String("X"), 3); }, "abc"},
        {"abc", [](String& s) { s.Replace(String(), 0); }, "abc"},
        {"abc", [](String& s) { s.Replace(2, 3, String("xyz")); }, "abxyz"},
        {"abc", [](String& s) { s.Replace(1, 1, String("Q")); }, "aQc"},
        {"abc", [](String& s) { s.Replace(3, 5, String("de")); }, "abcde"},
        {"abc", [](String& s) { s.Replace(9, 0, String("de")); }, "abcde"},
        {"abc", [](String& s) { s.Replace(0, 3, String("new")); }, "new"},
        {"abc", [](String& s) { s.Replace(0, STRING_LEN, String()); }, ""},
        {"abc", [](String& s) { s.Replace(1, 0, String("--")); }, "a--bc"},
        {"abc", [](String& s) { s.Replace(1, 9, String()); }, "a"},
        {"abc", [](String& s) { s.Replace(1, 0, String()); }, "abc"},
        {"abcdef", [](String& s) { s.Replace(1, 4, String("Z")); }, "aZf"},
        {"abcdef", [](String& s) { s.Erase(3, STRING_LEN); }, "abc"},
        {"abcdef", [](String& s) { s.Erase(2, 2); }, "abef"},
        {"abcdef", [](String& s) { s.Erase(6, 2); }, "abcdef"},
        {"abcdef", [](String& s) { s.Erase(2, 0); }, "abcdef"},
        {"abcd", [](String& s) { s.Fill(2, '*'); }, "**cd"},
        {"ab", [](String& s) { s.Fill(6, '*'); }, "******"},
        {"ab", [](String& s) { s.Fill(0, '*'); }, "ab"},
        {"ab", [](String& s) { s.Expand(6, '*'); }, "ab****"},
        {"abcdef", [](String& s) { s.Expand(3, '*'); }, "abcdef"},
        {"xxabxx", [](String& s) { s.EraseLeadingChars('x'); }, "abxx"},
        {"xxabxx", [](String& s) { s.EraseTrailingChars('x'); }, "xxab"},
        {"xxxx", [](String& s) { s.EraseTrailingChars('x'); }, ""},
        {"  a b ", [](String& s) { s.EraseLeadingChars(); }, "a b "},
        {"xaxbxx", [](String& s) { s.EraseAllChars('x'); }, "ab"},
        {"abc", [](String& s) { s.Reverse(); }, "cba"},
        {"a", [](String& s) { s.Reverse(); }, "a"},
        {" 1 2 ", [](String& s) { s.SpaceToZero(); }, "01020"},
    };
    for (const Case& c : aCases) {
        String s(c.pStart);
        c.pEdit(s);
        EXPECT_EQ(Text(s), c.pExpected) << c.pStart << " -> " << c.pExpected;
        EXPECT_EQ(std::strlen(s.GetBuffer()), s.Len()) << c.pExpected;
    }
}

TEST(StringEdit, ReplaceWholeSharesAndCutReturnsThePart) {
    String a("abc");
    String b("new text");
    a.Replace(0, 3, b);
    EXPECT_EQ(a.GetData(), b.GetData());

    String c("head:tail");
    String aCut = c.Cut(0, 5);
    EXPECT_EQ(Text(aCut), "head:");
    EXPECT_EQ(Text(c), "tail");

    String d("abc");
    EXPECT_EQ(Text(d.Copy(1)), "bc");
    EXPECT_EQ(Text(d.Copy(1, 1)), "b");
    EXPECT_EQ(Text(String(d, 1, 99)), "bc");
}

TEST(StringEdit, AssignmentReusesASoleExactBlockOfTheSameLength) {
    String s("abcd");
    const StringData* p = s.GetData();
    s = "wxyz";
    EXPECT_EQ(s.GetData(), p);
    EXPECT_EQ(Text(s), "wxyz");
    s = "longer";
    EXPECT_EQ(Text(s), "longer");
    s = "";
    EXPECT_TRUE(IsStaticEmpty(s));
    s = static_cast<const char*>(nullptr);
    EXPECT_TRUE(IsStaticEmpty(s));
}

// Arguments that point into the string's own block, with one handle and with two.
TEST(StringEdit, ArgumentsInsideTheOwnBlock) {
    for (int nShared = 0; nShared < 2; ++nShared) {
        SCOPED_TRACE(nShared ? "shared block" : "sole block");
        auto Make = [&](const char* p) { return String(p); };
        String aKeep;
        auto Check = [&](String& s, void (*pEdit)(String&), const char* pWant) {
            std::string aBefore = Text(s);
            if (nShared) aKeep = s;
            pEdit(s);
            EXPECT_EQ(Text(s), pWant);
            if (nShared) {
                EXPECT_EQ(Text(aKeep), aBefore);
            }
        };
        String s1 = Make("abc");
        Check(
            s1, [](String& s) { s += s; }, "abcabc");
        String s2 = Make("abc");
        Check(
            s2, [](String& s) { s += s.GetBuffer() + 1; }, "abcbc");
        String s3 = Make("abcdef");
        Check(
            s3, [](String& s) { s = s.GetBuffer() + 2; }, "cdef");
        String s4 = Make("abcdef");
        Check(
            s4, [](String& s) { s = s.GetBuffer() + 3 - 3; }, "abcdef");
        String s5 = Make("abc");
        Check(
            s5, [](String& s) { s.Insert(s, 0, STRING_LEN, 1); }, "aabcbc");
        String s6 = Make("abc");
        Check(
            s6, [](String& s) { s.Insert(s.GetBuffer(), 3); }, "abcabc");
        String s7 = Make("abc");
        Check(
            s7, [](String& s) { s.Replace(1, 1, s); }, "aabcc");
        String s8 = Make("abcd");
        Check(
            s8, [](String& s) { s.Replace(s, 2); }, "abab");
        String s9 = Make("abcd");
        Check(
            s9, [](String& s) { s.Replace(0, 4, s); }, "abcd");
        String s10 = Make("abc");
        Check(
            s10, [](String& s) { s = s + s; }, "abcabc");
        String s11 = Make("abcdefgh");
        Check(
            s11, [](String& s) { s.Insert(s.GetBuffer() + 4, 2); }, "abefghcdefgh");
        String s12 = Make("abc");
        Check(
            s12, [](String& s) { s = s; }, "abc");
        String s13 = Make("xyz");
        Check(
            s13, [](String& s) { s += String(s.GetBuffer(), 2); }, "xyzxy");
    }
}

// ---- Case and character classes --------------------------------------------------------------

TEST(StringClasses, AsciiOnly) {
    struct Case {
        const char* p;
        BOOL bLower, bAlpha, bNumeric, bAlNum;
        const char* pLower;
        const char* pUpper;
    };
    const Case aCases[] = {
        {"", TRUE, TRUE, TRUE, TRUE, "", ""},
        {"abc", TRUE, TRUE, FALSE, TRUE, "abc", "ABC"},
        {"aBc", FALSE, TRUE, FALSE, TRUE, "abc", "ABC"},
        {"123", TRUE, FALSE, TRUE, TRUE, "123", "123"},
        {"a1Z", FALSE, FALSE, FALSE, TRUE, "a1z", "A1Z"},
        {"a b", TRUE, FALSE, FALSE, FALSE, "a b", "A B"},
        {"\xC4\xE4@[`{", TRUE, FALSE, FALSE, FALSE, "\xC4\xE4@[`{", "\xC4\xE4@[`{"},
        {"AZ", FALSE, TRUE, FALSE, TRUE, "az", "AZ"},
    };
    for (const Case& c : aCases) {
        String s(c.p);
        EXPECT_EQ(s.IsLower(), c.bLower) << c.p;
        EXPECT_EQ(s.IsAlpha(), c.bAlpha) << c.p;
        EXPECT_EQ(s.IsNumeric(), c.bNumeric) << c.p;
        EXPECT_EQ(s.IsAlphaNumeric(), c.bAlNum) << c.p;
        EXPECT_EQ(Text(s.Lower()), c.pLower);
        EXPECT_EQ(Text(s.Upper()), c.pUpper);
    }
    // Classes stop at the first zero byte.
    String z("12\0ab", 5);
    EXPECT_TRUE(z.IsNumeric());
    z.ToUpper();
    EXPECT_EQ(Text(z), std::string("12\0ab", 5));
}

TEST(StringClasses, IsPrintable) {
    for (int n = 0; n < 256; ++n) {
        char c = static_cast<char>(n);
        bool bBase = n >= 32 && n != 127;
        EXPECT_EQ(String::IsPrintable(c, 1), bBase) << n;
        EXPECT_EQ(String::IsPrintable(c, TEXTENCODING_ISO_8859_1), bBase) << n;
        EXPECT_EQ(String::IsPrintable(c, 2), bBase || (n >= 17 && n <= 20)) << n;
        for (TextEncoding e = 3; e <= 8; ++e)
            EXPECT_EQ(String::IsPrintable(c, e), bBase || n == 20 || n == 21) << n;
    }
}

// The system character set is found once per process: this test names it first (each test runs
// in a process of its own under ctest) and skips itself when another test came first.
TEST(StringClasses, IsPrintableInTheSystemCharacterSet) {
    setenv("LC_CHARSET", "macroman", 1);
    if (GetSystemCharSet() != 2) GTEST_SKIP() << "system character set found earlier";
    for (int n = 0; n < 256; ++n) {
        char c = static_cast<char>(n);
        EXPECT_EQ(String::IsPrintable(c, TEXTENCODING_SYSTEM), String::IsPrintable(c, 2)) << n;
    }
    EXPECT_TRUE(String::IsPrintable(18, TEXTENCODING_SYSTEM));
}

// ---- Comparison --------------------------------------------------------------------------------

TEST(StringCompare, ResultSaysWhereTheArgumentLies) {
    struct Case {
        const char* pThis;
        const char* pArg;
        USHORT nLen;
        StringCompare eCompare;
        StringCompare eICompare;
    };
    const Case aCases[] = {
        {"abc", "abd", STRING_LEN, COMPARE_GREATER, COMPARE_GREATER},
        {"abd", "abc", STRING_LEN, COMPARE_LESS, COMPARE_LESS},
        {"abc", "ABC", STRING_LEN, COMPARE_LESS, COMPARE_EQUAL},
        {"abY", "abX", 2, COMPARE_EQUAL, COMPARE_EQUAL},
        {"abY", "abX", 3, COMPARE_LESS, COMPARE_LESS},
        {"ab", "abc", STRING_LEN, COMPARE_GREATER, COMPARE_GREATER},
        {"ab", "abc", 2, COMPARE_EQUAL, COMPARE_EQUAL},
        {"abc", "", STRING_LEN, COMPARE_LESS, COMPARE_LESS},
        {"", "", STRING_LEN, COMPARE_EQUAL, COMPARE_EQUAL},
        {"x", "Y", 0, COMPARE_EQUAL, COMPARE_EQUAL},
        {"aBcD", "AbCe", STRING_LEN, COMPARE_LESS, COMPARE_GREATER},
        {"aBcD", "AbCe", 3, COMPARE_LESS, COMPARE_EQUAL},
        // Compare orders bytes as unsigned, ICompare as signed.
        {"\x80", "a", STRING_LEN, COMPARE_LESS, COMPARE_GREATER},
        {"[", "a", STRING_LEN, COMPARE_GREATER, COMPARE_GREATER},
        {"[", "A", STRING_LEN, COMPARE_LESS, COMPARE_GREATER},
    };
    for (const Case& c : aCases) {
        String s(c.pThis);
        SCOPED_TRACE(testing::Message() << c.pThis << " vs " << c.pArg << " n " << c.nLen);
        EXPECT_EQ(s.Compare(c.pArg, c.nLen), c.eCompare);
        EXPECT_EQ(s.Compare(String(c.pArg), c.nLen), c.eCompare);
        EXPECT_EQ(s.ICompare(c.pArg, c.nLen), c.eICompare);
        EXPECT_EQ(s.ICompare(String(c.pArg), c.nLen), c.eICompare);
    }
}

TEST(StringCompare, RkstricmpAgainstCLibrary) {
    // Against strcmp on lower-cased signed bytes.
    const char* aTexts[] = {"", "a", "A", "abc", "ABD", "ab", "\x80", "\xFF", "zZ", "Zz", "[", "_"};
    for (const char* a : aTexts)
        for (const char* b : aTexts) {
            int n = rkstricmp(a, b);
            std::string x(a), y(b);
            for (auto& ch : x) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            for (auto& ch : y) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            size_t i = 0;
            while (i < x.size() && i < y.size() && x[i] == y[i]) ++i;
            int nWant = static_cast<signed char>(i < x.size() ? x[i] : 0) -
                        static_cast<signed char>(i < y.size() ? y[i] : 0);
            EXPECT_EQ(n, nWant) << a << " " << b;
        }
}

// Long texts are compared in blocks: a difference (or a pair that only looks like a case
// difference) at any place around the block edges, in texts of many lengths, must give what
// the byte-by-byte rule gives.
TEST(StringCompare, CaseBlindOverLongTexts) {
    auto Want = [](const std::string& x, const std::string& y, size_t nMax) {
        for (size_t i = 0; i < nMax; ++i) {
            int a = static_cast<signed char>(i < x.size() ? x[i] : 0);
            int b = static_cast<signed char>(i < y.size() ? y[i] : 0);
            if (a >= 'A' && a <= 'Z') a += 32;
            if (b >= 'A' && b <= 'Z') b += 32;
            if (a != b) return a - b;
            if (!a) break;
        }
        return 0;
    };
    auto Sign = [](int n) {
        return n < 0 ? COMPARE_GREATER : (n > 0 ? COMPARE_LESS : COMPARE_EQUAL);
    };
    // Pairs at the differing place: real differences, case twins, and pairs that differ in
    // the case bit but are no letters.
    const char aPairs[][2] = {{'a', 'b'}, {'q', 'Q'}, {'Z', 'z'}, {'@', '`'}, {'[', '{'},
                              {'^', '~'}, {'\xC1', '\xE1'}, {'\x80', 'a'}, {'a', '\0'}};
    const size_t aLens[] = {1, 15, 16, 17, 31, 32, 33, 63, 64, 127, 128, 129, 200, 1300, 4200};
    for (size_t nLen : aLens) {
        std::string x, y;
        for (size_t i = 0; i < nLen; ++i) {
            char c = static_cast<char>("aBcDeFgHiJkLmNoPqRsTuVwXyZ -_!"[i % 30]);
            x += c;
            y += static_cast<char>(std::isalpha(static_cast<unsigned char>(c)) ? c ^ 0x20 : c);
        }
        const size_t aPlaces[] = {0,   1,   15,  16,  31,   32,   33,   95,   127,
                                  128, 129, 255, 256, 1279, 1280, 4095, 4096, nLen - 1};
        for (size_t nAt : aPlaces) {
            if (nAt >= nLen) continue;
            for (const auto& pair : aPairs) {
                std::string a = x, b = y;
                a[nAt] = pair[0];
                b[nAt] = pair[1];
                if (!pair[1]) b.resize(nAt);
                SCOPED_TRACE(testing::Message() << "length " << nLen << " at " << nAt << " pair "
                                                << int(pair[0]) << "/" << int(pair[1]));
                EXPECT_EQ(rkstricmp(a.c_str(), b.c_str()), Want(a, b, SIZE_MAX));
                EXPECT_EQ(rkstricmp(b.c_str(), a.c_str()), Want(b, a, SIZE_MAX));
                String sa(a.c_str()), sb(b.c_str());
                EXPECT_EQ(sa.ICompare(sb), Sign(Want(a, b, SIZE_MAX)));
                EXPECT_EQ(sb.ICompare(sa), Sign(Want(b, a, SIZE_MAX)));
                EXPECT_EQ(sa.ICompare(b.c_str()), Sign(Want(a, b, SIZE_MAX)));
                for (USHORT nMax : {USHORT(nAt), USHORT(nAt + 1)}) {
                    EXPECT_EQ(sa.ICompare(sb, nMax), Sign(Want(a, b, nMax)));
                    EXPECT_EQ(sa.ICompare(b.c_str(), nMax), Sign(Want(a, b, nMax)));
                }
            }
        }
    }
    // A zero byte inside a counted text ends the comparison there.
    String aZero("abc\0xyz", 7), aOther("ABC\0QRS", 7);
    EXPECT_EQ(aZero.ICompare(aOther), COMPARE_EQUAL);
}

// C strings that end right before a page that may not be read: the comparison must not touch
// it, whatever the two texts' places within their pages, and must still give the byte rule.
TEST(StringCompare, RkstricmpStopsAtTheLastReadablePage) {
    const size_t nPage = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    // Two texts of two readable pages each, every one followed by a page that may not be read.
    char* aMap[2];
    for (char*& p : aMap) {
        void* pMap = mmap(nullptr, 3 * nPage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                          -1, 0);
        ASSERT_NE(pMap, MAP_FAILED);
        p = static_cast<char*>(pMap);
        ASSERT_EQ(mprotect(p + 2 * nPage, nPage, PROT_NONE), 0);
    }
    auto Want = [](const char* x, const char* y) {
        for (size_t i = 0;; ++i) {
            int a = static_cast<signed char>(x[i]), b = static_cast<signed char>(y[i]);
            if (a >= 'A' && a <= 'Z') a += 32;
            if (b >= 'A' && b <= 'Z') b += 32;
            if (a != b || !a) return a - b;
        }
    };
    // Places a text of nLen bytes (and its terminator) so that it ends nGap bytes before the
    // page that may not be read; letters alternate in case between the two texts.
    auto Place = [&](int nText, size_t nLen, size_t nGap, char cLast) {
        char* pEnd = aMap[nText] + 2 * nPage - nGap;
        char* p = pEnd - nLen - 1;
        for (size_t i = 0; i < nLen; ++i)
            p[i] = static_cast<char>((nText ? 'A' : 'a') + static_cast<char>(i % 26));
        if (nLen) p[nLen - 1] = cLast;
        p[nLen] = 0;
        return p;
    };
    // Also texts that start a few bytes before a page boundary and go on past it.
    const size_t aLens[] = {0,   1,   15,  16,  31,          32,          33,
                            100, 127, 128, 129, nPage + 5, nPage + 20, nPage + 300};
    for (size_t nLen1 : aLens) {
        for (size_t nLen2 : {nLen1, nLen1 + 1, nLen1 + 40}) {
            for (size_t nGap1 : {0u, 1u, 17u}) {
                for (size_t nGap2 : {0u, 5u, 31u}) {
                    for (char cLast : {'q', 'Q', '~'}) {
                        const char* a = Place(0, nLen1, nGap1, 'q');
                        char* b = Place(1, nLen2, nGap2, cLast);
                        SCOPED_TRACE(testing::Message() << nLen1 << " " << nLen2 << " " << nGap1
                                                        << " " << nGap2 << " " << cLast);
                        EXPECT_EQ(rkstricmp(a, b), Want(a, b));
                        EXPECT_EQ(rkstricmp(b, a), Want(b, a));
                        // A difference around the place where the second text enters its
                        // last page, or in the middle.
                        const size_t nEnter = static_cast<size_t>(aMap[1] + nPage - b);
                        for (size_t nAt : {nEnter - 17, nEnter - 1, nEnter, nLen2 / 2}) {
                            if (nAt >= std::min(nLen1, nLen2)) continue;
                            char cOld = b[nAt];
                            b[nAt] = '#';
                            EXPECT_EQ(rkstricmp(a, b), Want(a, b)) << nAt;
                            EXPECT_EQ(rkstricmp(b, a), Want(b, a)) << nAt;
                            b[nAt] = cOld;
                        }
                    }
                }
            }
        }
    }
    for (char* p : aMap) munmap(p, 3 * nPage);
}

TEST(StringCompare, Operators) {
    String a("abc"), b("abc"), c("abd"), d(a);
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a != b);
    EXPECT_TRUE(a == d);
    EXPECT_TRUE(a != c);
    EXPECT_TRUE(a == "abc");
    EXPECT_TRUE("abc" == a);
    EXPECT_TRUE(a != "ab");
    EXPECT_TRUE(a < c);
    EXPECT_TRUE(c > a);
    EXPECT_FALSE(a < d);
    EXPECT_FALSE(a > d);
    EXPECT_FALSE(a < b);
    EXPECT_TRUE(a < "b");
    EXPECT_FALSE(a < "abc");
    EXPECT_TRUE(String("\x80") > String("a"));
    EXPECT_TRUE(String() == "");
    EXPECT_TRUE(String() == static_cast<const char*>(nullptr));
    // Equal lengths compare up to the first zero byte; different lengths never equal.
    EXPECT_TRUE(String("ab\0x", 4) == String("ab\0y", 4));
    EXPECT_FALSE(String("ab\0x", 4) == String("ab"));
    EXPECT_TRUE(String("ab\0x", 4) == "ab");

    String s("mixed");
    std::string aConcat = Text(s + "-" + String("a") + String('b') + String(5));
    EXPECT_EQ(aConcat, "mixed-ab5");
    EXPECT_EQ(Text("pre" + s), "premixed");
}

// ---- Buffer access ---------------------------------------------------------------------------

TEST(StringBuffer, AllocWriteRelease) {
    String s("old");
    char* p = s.AllocBuffer(20);
    EXPECT_EQ(s.Len(), 20);
    EXPECT_EQ(p[20], 0);
    std::memcpy(p, "hello", 6);
    const StringData* pBig = s.GetData();
    s.ReleaseBufferAccess(STRING_LEN);
    EXPECT_EQ(Text(s), "hello");
    EXPECT_NE(s.GetData(), pBig);  // shrunk by more than 8: new exact block
    EXPECT_EQ(RefWord(s), 1);
    ExpectRoom(Room(s), 5);
    ExpectRoom(Room(String("abc")), 3);
    ExpectRoom(Room(String(-2147483647 - 1)), 11);

    EXPECT_EQ(String().AllocBuffer(0), String::GetEmptyData()->maStr);
}

TEST(StringBuffer, ReleaseAlwaysTerminates) {
    struct Case {
        USHORT nAlloc;
        const char* pWrite;  // written without a zero byte
        USHORT nRelease;
        const char* pWant;
        bool bSameBlock;
    };
    const Case aCases[] = {
        {10, "abcdefghij", 4, "abcd", true},        {10, "abcdefghij", 1, "a", false},
        {10, "abcdefghij", 10, "abcdefghij", true}, {10, "abc", 0, "", false},
        {10, "abcdefghij", 2, "ab", true},          {12, "abcdefghijkl", 3, "abc", false},
    };
    for (const Case& c : aCases) {
        String s;
        char* p = s.AllocBuffer(c.nAlloc);
        std::memset(p, '#', c.nAlloc);
        std::memcpy(p, c.pWrite, std::strlen(c.pWrite));
        const StringData* pBlock = s.GetData();
        s.ReleaseBufferAccess(c.nRelease);
        EXPECT_EQ(Text(s), c.pWant);
        EXPECT_EQ(std::strlen(s.GetBuffer()), s.Len()) << c.pWant;
        EXPECT_EQ(s.GetData() == pBlock, c.bSameBlock) << c.pWant;
        if (!*c.pWant) {
            EXPECT_TRUE(IsStaticEmpty(s));
        }
        EXPECT_EQ(String(c.pWant) == s, TRUE);
    }
}

TEST(StringBuffer, AccessGivesAPrivateBlock) {
    String a("shared");
    String b(a);
    char* p = b.GetBufferAccess();
    p[0] = 'S';
    b.ReleaseBufferAccess();
    EXPECT_EQ(Text(a), "shared");
    EXPECT_EQ(Text(b), "Shared");
    EXPECT_EQ(String().GetBufferAccess(), String::GetEmptyData()->maStr);

    // A length set without access still leaves the other handles alone.
    String c(a);
    c.ReleaseBufferAccess(3);
    EXPECT_EQ(Text(a), "shared");
    EXPECT_EQ(Text(c), "sha");
}

// A String read into again and again (as from a stream) keeps its block while the text fits
// the room the block surely has; a shared block is never written.
TEST(StringBuffer, AllocReusesASoleBlockThatHasTheRoom) {
    struct Case {
        const char* pOld;
        USHORT nAlloc;
        bool bSameBlock;
    };
    const Case aCases[] = {
        {"a twenty-byte text..", 20, true},  // a block of 40 bytes: room for 33
        {"a twenty-byte text..", 9, true},
        {"a twenty-byte text..", 33, true},
        {"a twenty-byte text..", 34, false},
        {"ab", 17, true},  // the least block holds 17 characters
    };
    for (const Case& c : aCases) {
        String s(c.pOld);
        const StringData* pBlock = s.GetData();
        char* p = s.AllocBuffer(c.nAlloc);
        std::memset(p, 'x', c.nAlloc);
        EXPECT_EQ(s.GetData() == pBlock, c.bSameBlock) << c.pOld << " " << c.nAlloc;
        EXPECT_EQ(Text(s), std::string(c.nAlloc, 'x'));
        EXPECT_EQ(RefWord(s), 1);
    }

    // Past its least room a short text's block is taken when the allocator says it is larger:
    // the freed block of a longer text may have come to serve a short one.  It must hold the
    // room that 18 characters promise to the next text (a block of 40 bytes), not just 18.
    String t("ab");
    const StringData* pShort = t.GetData();
    const bool bRoom = Room(t) >= 33;
    std::memset(t.AllocBuffer(18), 't', 18);
    EXPECT_EQ(t.GetData() == pShort, bRoom);
    EXPECT_EQ(Text(t), std::string(18, 't'));

    // A block that held a longer text takes that length again, its own text being shorter now.
    String r("a text of thirty characters...");
    const StringData* pLong = r.GetData();
    std::memset(r.AllocBuffer(4), 'r', 4);
    std::memset(r.AllocBuffer(30), 's', 30);
    EXPECT_EQ(r.GetData(), pLong);
    EXPECT_EQ(Text(r), std::string(30, 's'));

    String a("shared text");
    String b(a);
    std::memset(b.AllocBuffer(5), 'y', 5);
    EXPECT_EQ(Text(a), "shared text");
    EXPECT_EQ(Text(b), "yyyyy");

    // A block grown for appending loses the room its old length promised: appending to the
    // new text must not write past the block (ASan watches).
    String g;
    for (char ch : std::string("abc")) g += ch;
    std::memset(g.AllocBuffer(17), 'z', 17);
    g += 'q';
    g += 'r';
    EXPECT_EQ(Text(g), std::string(17, 'z') + "qr");
}

// Under an allocator whose sizes are not the ones the blocks are asked for in, a block taken for
// a longer text because the allocator says it has the room must still hold what its new length
// promises to the next text read into it (the address sanitiser watches every write).
TEST(StringBuffer, AllocUnderAnAllocatorOfOtherSizes) {
    gbSixteenByteSteps = true;
    {
        String s = Pattern(20);  // asked for 40 bytes, given 48
        ASSERT_EQ(Room(s), 41u) << "the library's allocations do not reach this program's";
    }
    for (USHORT nOld = 1; nOld <= 72; ++nOld)
        for (USHORT nFirst = 1; nFirst <= 80; ++nFirst)
            for (USHORT nNext = nFirst; nNext <= nFirst + 16; ++nNext) {
                String s = Pattern(nOld);
                std::memset(s.AllocBuffer(nFirst), 'x', nFirst);
                std::memset(s.AllocBuffer(nNext), 'y', nNext);
                if (Text(s) != std::string(nNext, 'y')) {
                    ADD_FAILURE() << nOld << " " << nFirst << " " << nNext;
                    break;
                }
            }
    gbSixteenByteSteps = false;
}

// ---- Numbers ----------------------------------------------------------------------------------

// Every digit count and both signs: the powers of ten and their neighbours, and a sweep of
// values of every bit length; the text and its terminator must be what printf writes.
TEST(StringNumbers, EveryDigitCountAgainstPrintf) {
    std::vector<long long> aValues;
    for (long long nPow = 1; nPow <= 10000000000LL; nPow *= 10)
        for (long long d : {-1LL, 0LL, 1LL}) aValues.push_back(nPow + d);
    unsigned x = 99;
    for (int i = 0; i < 2000; ++i) {
        x = x * 1103515245u + 12345u;
        aValues.push_back(static_cast<long long>(x >> (x % 32)));
    }
    for (long long v : aValues) {
        char aWant[32];
        if (v <= 4294967295LL) {
            std::snprintf(aWant, sizeof aWant, "%u", static_cast<unsigned>(v));
            String s(static_cast<ULONG>(v));
            EXPECT_EQ(Text(s), aWant);
            EXPECT_STREQ(s.GetBuffer(), aWant);
        }
        for (long long w : {v, -v}) {
            if (w < INT32_MIN || w > INT32_MAX) continue;
            std::snprintf(aWant, sizeof aWant, "%d", static_cast<int>(w));
            String s(static_cast<LONG>(w));
            EXPECT_EQ(Text(s), aWant);
            EXPECT_STREQ(s.GetBuffer(), aWant);
        }
    }
}

TEST(StringNumbers, DecimalTextAgainstPrintf) {
    const long long aSigned[] = {0,
                                 -1,
                                 1,
                                 9,
                                 10,
                                 -10,
                                 99,
                                 100,
                                 32767,
                                 -32768,
                                 65535,
                                 2147483647LL,
                                 -2147483647LL - 1,
                                 123456789,
                                 -987654321};
    for (long long v : aSigned) {
        char aWant[32];
        if (v >= INT32_MIN && v <= INT32_MAX) {
            std::snprintf(aWant, sizeof aWant, "%d", static_cast<int>(v));
            EXPECT_EQ(Text(String(static_cast<LONG>(v))), aWant);
            EXPECT_EQ(Text(String(static_cast<long>(v))), aWant);
            String t("x");
            t += static_cast<LONG>(v);
            EXPECT_EQ(Text(t), std::string("x") + aWant);
        }
        if (v >= SHRT_MIN && v <= SHRT_MAX) {
            std::snprintf(aWant, sizeof aWant, "%d", static_cast<int>(v));
            EXPECT_EQ(Text(String(static_cast<short>(v))), aWant);
            String t;
            t += static_cast<short>(v);
            EXPECT_EQ(Text(t), aWant);
        }
    }
    const unsigned long long aUnsigned[] = {
        0, 1, 9, 10, 65535, 65536, 2147483648ULL, 4294967295ULL, 1000000000};
    for (unsigned long long v : aUnsigned) {
        char aWant[32];
        std::snprintf(aWant, sizeof aWant, "%u", static_cast<unsigned>(v));
        EXPECT_EQ(Text(String(static_cast<ULONG>(v))), aWant);
        EXPECT_EQ(Text(String(static_cast<unsigned long>(v))), aWant);
        String t;
        t += static_cast<ULONG>(v);
        EXPECT_EQ(Text(t), aWant);
        if (v <= 65535) {
            EXPECT_EQ(Text(String(static_cast<USHORT>(v))), aWant);
            String u;
            u += static_cast<USHORT>(v);
            EXPECT_EQ(Text(u), aWant);
        }
    }
    // Characters stay characters; native long arguments narrow to 32 bits.
    EXPECT_EQ(Text(String('7')), "7");
    EXPECT_EQ(Text(String(static_cast<unsigned char>('A'))), "A");
    EXPECT_EQ(Text(String(static_cast<USHORT>(65))), "65");
    EXPECT_EQ(Text(String(0x100000005L)), "5");
    EXPECT_EQ(Text(String(0x1FFFFFFFFUL)), "4294967295");
}

// Short blocks are reused from text to text: a number's block may last have held letters up to
// its end.  Each value is made right after such texts are dropped; the values sit where the
// digits above the low eight appear, grow and vanish.
TEST(StringNumbers, TextInReusedBlocksAgainstPrintf) {
    std::vector<unsigned long long> aValues = {0, 1, 9, 10, 99999999, 100000000, 100000001,
                                               999999999, 1000000000, 1000000001,
                                               2147483647, 2147483648ULL, 4294967295ULL};
    for (unsigned long long k = 1; k <= 42; ++k)
        for (long long d : {-1LL, 0LL, 1LL, 9999999LL, 10000000LL})
            aValues.push_back(k * 100000000 + d);
    auto Stale = [] {
        std::vector<String> a(4, String("ABCDEFGHIJKLMNOPQ"));
        for (String& s : a) s.SetChar(0, 'Z');  // each its own block, all dropped together
    };
    for (unsigned long long v : aValues) {
        if (v > 4294967295ULL) continue;
        SCOPED_TRACE(v);
        char aWant[32];
        std::snprintf(aWant, sizeof aWant, "%u", static_cast<unsigned>(v));
        Stale();
        String u(static_cast<ULONG>(v));
        EXPECT_STREQ(u.GetBuffer(), aWant);
        EXPECT_EQ(u.Len(), std::strlen(aWant));
        for (long long w : {static_cast<long long>(v), -static_cast<long long>(v)}) {
            if (w < INT32_MIN || w > INT32_MAX) continue;
            std::snprintf(aWant, sizeof aWant, "%d", static_cast<int>(w));
            Stale();
            String s(static_cast<LONG>(w));
            EXPECT_STREQ(s.GetBuffer(), aWant);
            EXPECT_EQ(s.Len(), std::strlen(aWant));
            String t("=");
            t += static_cast<LONG>(w);
            EXPECT_EQ(Text(t), std::string("=") + aWant);
        }
    }
}

// A thread that drops more short texts than it keeps for reuse, builds numbers in the blocks it
// kept and in new ones, and ends with blocks kept: every block reaches the allocator once (the
// address sanitiser reports a leak or a double release).
TEST(StringNumbers, ThreadDroppingManyShortTexts) {
    std::vector<std::string> aGot;
    std::thread([&aGot] {
        String aFirst(LONG(-7));  // a thread's first block: nothing to reuse yet
        aGot.push_back(Text(aFirst));
        {
            std::vector<String> a;
            for (int i = 0; i < 40; ++i) a.emplace_back(Pattern(static_cast<USHORT>(i % 18)));
        }
        std::vector<String> aNumbers;
        for (LONG i = 0; i < 40; ++i) aNumbers.emplace_back(i * 50000001);
        for (const String& s : aNumbers) aGot.push_back(Text(s));
        aNumbers.resize(3);
    }).join();
    ASSERT_EQ(aGot.size(), 41u);
    EXPECT_EQ(aGot[0], "-7");
    for (LONG i = 0; i < 40; ++i) EXPECT_EQ(aGot[1 + i], std::to_string(i * 50000001));
}

// A thread-local String made before the thread first drops a text outlives the cache's closer:
// its short block, given back while the thread ends, must reach the allocator (the address
// sanitiser reports it lost otherwise).
String& LateThreadText() {
    thread_local String aText(LONG(123456));
    return aText;
}
TEST(StringNumbers, ShortBlockDroppedAfterTheThreadsCacheClosed) {
    std::string aGot;
    std::thread([&aGot] {
        aGot = Text(LateThreadText());
        String(LONG(-5));  // the first block given back sets up the closer
        LateThreadText() = String(LONG(42));
    }).join();
    EXPECT_EQ(aGot, "123456");
}

TEST(StringNumbers, TextToNumberAtTheLimits) {
    struct Case {
        const char* p;
        int nInt;  // operator int and operator long
        short nShort;
        USHORT nUShort;
        ULONG nULong;
    };
    const Case aCases[] = {
        {"0", 0, 0, 0, 0},
        {"", 0, 0, 0, 0},
        {"abc", 0, 0, 0, 0},
        {" -12", -12, -12, 0, 0},
        {"+7", 7, 7, 0, 0},
        {"-1", -1, -1, 0, 0},
        {"12ab", 12, 12, 12, 12},
        {"70000", 70000, 4464, 4464, 70000},
        {"65535", 65535, -1, 65535, 65535},
        {"65536", 65536, 0, 0, 65536},
        {"32768", 32768, -32768, 32768, 32768},
        {"2147483647", 2147483647, -1, 65535, 2147483647u},
        {"2147483648", 2147483647, -1, 0, 2147483648u},
        {"-2147483648", INT32_MIN, 0, 0, 0},
        {"-2147483649", INT32_MIN, 0, 0, 0},
        {"4294967295", 2147483647, -1, 65535, 4294967295u},
        {"4294967296", 2147483647, -1, 0, 0},
        // Digit forms wrap: 10^23 - 1 modulo 2^16 and 2^32 (python3).
        {"99999999999999999999999", 2147483647, -1, 65535, 4135583743u},
        {"\t\n 42", 42, 42, 0, 0},
        {"\v\f\r-8", -8, -8, 0, 0},
        {"+-3", 0, 0, 0, 0},
        {"- 3", 0, 0, 0, 0},
        {"00000000000000000000012", 12, 12, 12, 12},
        // Texts of 19 bytes hold too few digits to overflow 64 bits and are read without
        // holding the value at each step; one byte more and they are (python3 for the wraps).
        {"9999999999999999999", 2147483647, -1, 65535, 2313682943u},
        {"1844674407370955161", 2147483647, -1, 39321, 2576980377u},
        {"18446744073709551615", 2147483647, -1, 65535, 4294967295u},
        {"-999999999999999999", INT32_MIN, 0, 0, 0},
        {"0000000000000000042", 42, 42, 42, 42},
        {"00000000000000000042", 42, 42, 42, 42},
        {" \t-2147483648", INT32_MIN, 0, 0, 0},
        {"-000000002147483648", INT32_MIN, 0, 0, 0},
        {"-000000002147483649", INT32_MIN, 0, 0, 0},
        {"+000000004294967296", 2147483647, -1, 0, 0},
        {"-0000000000000002147483647", -2147483647, 1, 0, 0},
    };
    for (const Case& c : aCases) {
        String s(c.p);
        SCOPED_TRACE(c.p);
        EXPECT_EQ(static_cast<int>(s), c.nInt);
        EXPECT_EQ(static_cast<long>(s), c.nInt);
        EXPECT_EQ(static_cast<short>(s), c.nShort);
        EXPECT_EQ(static_cast<unsigned short>(s), c.nUShort);
        EXPECT_EQ(static_cast<unsigned long>(s), c.nULong);
    }
    // The text up to the first zero byte only.
    EXPECT_EQ(static_cast<int>(String("12\0"
                                      "34",
                                      5)),
              12);
}

TEST(StringNumbers, ConversionsOnSeveralThreads) {
    std::vector<std::thread> aThreads;
    std::vector<int> aBad(4, 0);
    for (int t = 0; t < 4; ++t)
        aThreads.emplace_back([t, &aBad] {
            for (LONG i = 0; i < 20000; ++i) {
                LONG n = (t + 1) * 100000 + i;
                String s(n);
                String u("=");
                u += n;
                if (static_cast<int>(s) != n || static_cast<int>(String(u.GetBuffer() + 1)) != n)
                    ++aBad[t];
            }
        });
    for (auto& t : aThreads) t.join();
    EXPECT_EQ(aBad, std::vector<int>(4, 0));
}

}  // namespace
