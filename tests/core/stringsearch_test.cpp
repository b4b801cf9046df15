// String search, replace, tokens, quoted tokens, prefix match and line ends.  The search,
// replace and token results on generated texts are checked against python3's bytes methods.
#include <quarn/core/string.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Exercises String's search, replace, token, prefix and line-end methods in two ways: small tables
// of fixed cases, and generated texts whose expected results come from a plain scan, strncmp, a
// std::string loop or a python3 script. Str and Text carry data between std::string and String by
// pointer and length, so zero bytes survive the trip both ways. In the python part, RunPython
// collects one line per case, FromHex and Pos decode its fields, and the last test picks the
// String method from the operation letter.
std::string Text(const String& s) {
    return std::string(s.GetBuffer(), s.Len());
}
// The length is narrowed to USHORT, so a longer text would lose its high bits. The longest text
// built here has 65526 characters.
String Str(const std::string& s) {
    return String(s.data(), static_cast<USHORT>(s.size()));
}

// ---- Tables of the documented behaviour ------------------------------------------------------

TEST(StringSearch, Table) {
    struct Case {
        const char* pText;
        const char* pPattern;
        // Where the search starts; the expected result still counts from the start of the text.
        // "bc" from 2 in "abcabc" gives 4, not 2.
        USHORT nIndex;
        USHORT nWant;
    };
    // The last row has near misses: "aab" fails at 0, 1 and 2 of "aaaaab" on its third character
    // and fits at 3, so a search that skips too far after a partial match would miss it.
    const Case aCases[] = {
        {"abcabc", "bc", 0, 1},
        {"abcabc", "bc", 2, 4},
        {"abcabc", "bc", 5, STRING_NOTFOUND},
        {"abcabc", "", 0, STRING_NOTFOUND},
        {"abcabc", "c", 3, 5},
        {"abcabc", "abcabc", 0, 0},
        {"abcabc", "abcabcd", 0, STRING_NOTFOUND},
        {"abcabc", "abc", 6, STRING_NOTFOUND},
        {"abcabc", "abc", STRING_LEN, STRING_NOTFOUND},
        {"", "a", 0, STRING_NOTFOUND},
        {"aaaaab", "aab", 0, 3},
    };
    for (const Case& c : aCases) {
        String s(c.pText);
        SCOPED_TRACE(testing::Message() << c.pText << " / " << c.pPattern << " @" << c.nIndex);
        EXPECT_EQ(s.Search(String(c.pPattern), c.nIndex), c.nWant);
        EXPECT_EQ(s.Search(c.pPattern, c.nIndex), c.nWant);
        // A pattern of one character must give the same answer through the overload that takes a
        // char.
        if (std::strlen(c.pPattern) == 1) {
            EXPECT_EQ(s.Search(c.pPattern[0], c.nIndex), c.nWant);
        }
    }
    // The cast selects the overload taking a character pointer; a null pattern counts as not
    // found.
    EXPECT_EQ(String("abc").Search(static_cast<const char*>(nullptr)), STRING_NOTFOUND);

    String t("abcabc");
    EXPECT_EQ(t.SearchBackward('a'), 3);
    // The start index of a backward search is exclusive: from 3 the 'a' at 3 is not looked at, so
    // the one at 0 is found, and from 0 there is nothing left to look at.
    EXPECT_EQ(t.SearchBackward('a', 3), 0);
    EXPECT_EQ(t.SearchBackward('a', 0), STRING_NOTFOUND);
    // An index past the end stands for the end of the text.
    EXPECT_EQ(t.SearchBackward('c', 99), 5);
    // The argument is a set of characters, not a sequence: 'x' does not occur, so the first 'c'
    // decides. An empty or null set finds nothing.
    EXPECT_EQ(t.SearchChar("xc"), 2);
    EXPECT_EQ(t.SearchChar("xc", 3), 5);
    EXPECT_EQ(t.SearchChar(""), STRING_NOTFOUND);
    EXPECT_EQ(t.SearchChar(nullptr), STRING_NOTFOUND);
    EXPECT_EQ(t.SearchCharBackward("ab"), 4);
    // The exclusive index 1 hides the 'b' at 1 and leaves the 'a' at 0.
    EXPECT_EQ(t.SearchCharBackward("ab", 1), 0);
    EXPECT_EQ(t.SearchCharBackward("x"), STRING_NOTFOUND);
}

TEST(StringSearch, ZeroBytesInTextAndPattern) {
    // The character search sees every byte of the text.
    String s("ab\0cd\0ef", 8);
    // The positions are a 0, b 1, zero 2, c 3, d 4, zero 5, e 6, f 7. The length is passed to the
    // constructor because a bare literal would end at the first zero.
    EXPECT_EQ(s.Search('\0'), 2);
    EXPECT_EQ(s.Search('e'), 6);
    EXPECT_EQ(s.SearchBackward('\0'), 5);
    EXPECT_EQ(s.Search(String("d\0e", 3)), 4);
    // A zero byte ends the comparison of a pattern, as strncmp does; the pattern still has to
    // fit within the text.
    EXPECT_EQ(s.Search(String("b\0X", 3)), 1);
    // 'f' stands at 7, and three characters from there would need a text of 10, so the pattern
    // fails on length although its part before the zero byte agrees.
    EXPECT_EQ(s.Search(String("f\0X", 3)), STRING_NOTFOUND);
}

TEST(StringSearch, LongTextsUseEveryPath) {
    // Long needles in long texts, at and around the places they were taken from; check them
    // against a plain scan.
    std::string aText;
    // The index walks a cycle of five letters, and each 97th character is raised by one letter,
    // which breaks the cycle. Long needles thus agree with the text for a long way at wrong places
    // before they differ.
    for (int i = 0; i < 3000; ++i) aText += static_cast<char>("abcab"[i * 7 % 5] + (i % 97 == 0));
    String s = Str(aText);
    for (size_t nLen : {2u, 3u, 4u, 9u, 40u, 254u, 255u, 256u, 300u}) {
        // The last place, 2699, still leaves room for the longest needle of 300 in the 3000
        // characters, so substr never shortens one.
        for (size_t nAt : {0u, 1u, 500u, 2999u - 300u}) {
            std::string aPat = aText.substr(nAt, nLen);
            for (USHORT nFrom : {0, 1, 100, 1000, 2900}) {
                // The wanted position is the first match from nFrom on. It can lie before nAt, or
                // be missing when nFrom is already past the last copy.
                size_t nWant = aText.find(aPat, nFrom);
                EXPECT_EQ(s.Search(Str(aPat), nFrom),
                          nWant == std::string::npos ? STRING_NOTFOUND : nWant)
                    << nLen << " " << nAt << " " << nFrom;
            }
        }
    }
    // The text holds letters from 'a' to 'd' at most, so 'z' cannot occur in it.
    std::string aMiss(20, 'z');
    EXPECT_EQ(s.Search(aMiss.c_str()), STRING_NOTFOUND);
}

TEST(StringSearch, EveryStartAndLengthAgainstStrncmp) {
    // Texts of every length up to a few blocks, over few letters and the zero byte, so that
    // matches fall at every place of a block and at the very end of the text; the C library's
    // strncmp at each position is the judge (a zero byte in the pattern ends the comparison).
    unsigned nSeed = 7;
    // The seed lives outside this loop, so each length gets a different text, while the fixed
    // start value makes every run test the same ones.
    for (USHORT nLen = 1; nLen <= 90; ++nLen) {
        std::string aText;
        for (USHORT i = 0; i < nLen; ++i) {
            // A linear congruential step; unsigned arithmetic wraps without harm. The next line
            // takes the high bits because the low bits of such a generator repeat after short
            // periods.
            nSeed = nSeed * 1103515245u + 12345u;
            // The remainder 0 to 6 picks one of the seven listed characters, the zero byte among
            // them, and never reaches the literal's own terminator.
            aText += "abab\0ba"[(nSeed >> 16) % 7];
        }
        String s = Str(aText);
        // The cap at nLen keeps nLen - nPat from going below zero in the next line, which takes
        // patterns from the start, the end and the middle of the text.
        for (USHORT nPat = 1; nPat <= std::min<USHORT>(nLen, 20); ++nPat) {
            for (USHORT nAt : {USHORT(0), USHORT(nLen - nPat), USHORT((nLen - nPat) / 2)}) {
                std::string aPat = aText.substr(nAt, nPat);
                std::string aMiss = aPat;
                // No text contains 'c', so this variant can match only where a zero byte before
                // its last character ends the comparison: "a\0c" still matches at "a\0b".
                aMiss.back() = 'c';
                for (const std::string& p : {aPat, aMiss}) {
                    // The start runs up to nLen itself, where no pattern fits and the answer must
                    // be not found.
                    for (USHORT nFrom = 0; nFrom <= nLen; ++nFrom) {
                        USHORT nWant = STRING_NOTFOUND;
                        for (USHORT q = nFrom; q + nPat <= nLen; ++q) {
                            if (std::strncmp(aText.data() + q, p.data(), nPat) == 0) {
                                nWant = q;
                                break;
                            }
                        }
                        // ASSERT ends the test at the first difference, as one mistake could
                        // otherwise print thousands of failures.
                        ASSERT_EQ(s.Search(Str(p), nFrom), nWant)
                            << nLen << " " << nPat << " " << nAt << " " << nFrom;
                    }
                }
            }
        }
    }
}

TEST(StringReplace, Table) {
    struct Case {
        const char* pText;
        const char* pPattern;
        const char* pRep;
        const char* pAll;  // after SearchAndReplaceAll
        USHORT nFirst;     // SearchAndReplace from 1
        const char* pFirst;
    };
    // The first row shows that inserted text is not searched again: each 'a' of "aaa" becomes "aa"
    // once, giving six characters. An empty pattern matches nothing and leaves the text as it is.
    const Case aCases[] = {
        {"aaa", "a", "aa", "aaaaaa", 1, "aaaa"},
        {"abcabc", "bc", "", "aa", 1, "aabc"},
        {"abcabc", "abcabc", "x", "x", STRING_NOTFOUND, "abcabc"},
        {"abcabc", "", "x", "abcabc", STRING_NOTFOUND, "abcabc"},
        {"abab", "ab", "ab", "abab", 2, "abab"},
        {"xaxax", "x", "yy", "yyayyayy", 2, "xayyax"},
        {"abc", "d", "e", "abc", STRING_NOTFOUND, "abc"},
        {"a.b.c", ".", "::", "a::b::c", 1, "a::b.c"},
    };
    for (const Case& c : aCases) {
        SCOPED_TRACE(testing::Message() << c.pText << " " << c.pPattern << "->" << c.pRep);
        // The calls change the string they work on, so each of the four starts from its own copy:
        // a and d take the pattern as a String, b and e as a character pointer.
        String a(c.pText), b(c.pText), d(c.pText), e(c.pText);
        a.SearchAndReplaceAll(String(c.pPattern), String(c.pRep));
        b.SearchAndReplaceAll(c.pPattern, String(c.pRep));
        EXPECT_EQ(Text(a), c.pAll);
        EXPECT_EQ(Text(b), c.pAll);
        EXPECT_EQ(d.SearchAndReplace(String(c.pPattern), String(c.pRep), 1), c.nFirst);
        EXPECT_EQ(e.SearchAndReplace(c.pPattern, String(c.pRep), 1), c.nFirst);
        EXPECT_EQ(Text(d), c.pFirst);
        EXPECT_EQ(Text(e), c.pFirst);
    }

    String s("banana");
    // The result is the position of the replaced character: from 2, the next 'a' of "banana" is at
    // 3.
    EXPECT_EQ(s.SearchAndReplace('a', 'o', 2), 3);
    EXPECT_EQ(Text(s), "banona");
    EXPECT_EQ(s.SearchAndReplace('x', 'o'), STRING_NOTFOUND);
    s.SearchAndReplaceAll('a', 'u');
    EXPECT_EQ(Text(s), "bunonu");

    // The whole text as pattern shares the replacement's block.
    String aRep("replacement");
    String t("whole");
    t.SearchAndReplaceAll(String("whole"), aRep);
    // Equal addresses show that the text was taken over by sharing and not by copying characters.
    EXPECT_EQ(t.GetData(), aRep.GetData());
}

TEST(StringReplace, ManyMatchesAgainstAStdStringLoop) {
    // Hundreds of matches, also back to back, replaced by shorter, equal and longer texts.
    std::string aText;
    // The text repeats "aaaaabababa", so each round of 11 holds "ab" three times back to back,
    // more than 500 matches in all.
    for (int i = 0; i < 2000; ++i) aText += "aab"[i * 7 % 11 % 3];
    for (const char* pPat : {"a", "ab", "aab", "ba"}) {
        for (const char* pRep : {"", "x", "xy", "xyzw"}) {
            std::string aWant = aText;
            const std::string aPat(pPat), aRep(pRep);
            // The search goes on behind the inserted text. With an empty replacement it goes on at
            // the join, so a match formed across the join stays: removing "ab" from "aabb" leaves
            // "ab".
            for (size_t n = 0; (n = aWant.find(aPat, n)) != std::string::npos; n += aRep.size())
                aWant.replace(n, aPat.size(), aRep);
            String s = Str(aText);
            s.SearchAndReplaceAll(String(pPat), String(pRep));
            EXPECT_EQ(Text(s), aWant) << pPat << "->" << pRep;
        }
    }
}

TEST(StringReplace, ArgumentsThatAreTheStringItself) {
    String a("abab");
    // Here the pattern is the object being changed, and it must keep its old value until the work
    // is done.
    a.SearchAndReplaceAll(a, String("x"));
    EXPECT_EQ(Text(a), "x");
    String b("ab");
    // The replacement is the string's own old text: the 'a' of "ab" becomes "ab" and the old 'b'
    // follows, giving "abb".
    b.SearchAndReplaceAll(String("a"), b);
    EXPECT_EQ(Text(b), "abb");
    String c("abcd");
    c.SearchAndReplace(c.GetBuffer() + 2, String("X"));
    EXPECT_EQ(Text(c), "abX");
    String d("xyxy");
    // Pattern and replacement both lie in the string being changed. The pointer reads "xy", and
    // both matches must receive the old "xyxy", not a text that has already grown.
    d.SearchAndReplaceAll(d.GetBuffer() + 2, d);
    EXPECT_EQ(Text(d), "xyxyxyxy");
}

TEST(StringReplace, AtTheLimitEachReplacementIsCut) {
    // 65520 characters with 4 matches of "ab" growing by 3 each would pass the limit: the
    // replacements are made one by one and cut as Replace cuts them.
    std::string aText(65520, 'x');
    // Two characters are overwritten at each place, so the length stays 65520; four full
    // replacements would bring it to 65532.
    for (size_t p : {0u, 100u, 65000u, 65518u}) aText.replace(p, 2, "ab");
    String s = Str(aText);
    s.SearchAndReplaceAll(String("ab"), String("ABCDE"));
    EXPECT_EQ(s.Len(), STRING_MAXLEN);
    std::string aGot = Text(s);
    EXPECT_EQ(aGot.substr(0, 5), "ABCDE");
    // The first replacement moved this match from 100 to 103.
    EXPECT_EQ(aGot.substr(103, 5), "ABCDE");
    // The third replacement gets the three characters of room left, the fourth (searched from
    // behind the uncut replacement) the two that its own match frees.
    EXPECT_EQ(aGot.substr(65006, 4), "ABCx");
    // The fourth match began at 65518 and moved by 3, 3 and 1 to 65525, which makes it the last
    // two characters of the full text.
    EXPECT_EQ(aGot.substr(STRING_MAXLEN - 2), "AB");
}

// Match gives the first position where this string departs from the other, and STRING_NOTFOUND
// when all of this string is a prefix of the other. Not found is therefore the answer for a full
// match, an empty string included.
TEST(StringMatch, PrefixTest) {
    struct Case {
        const char* pThis;
        const char* pOther;
        USHORT nWant;
    };
    const Case aCases[] = {
        {"abc", "abcd", STRING_NOTFOUND},
        {"abd", "abcd", 2},
        {"abcd", "abc", 3},
        {"", "abc", STRING_NOTFOUND},
        {"", "", STRING_NOTFOUND},
        {"abc", "abc", STRING_NOTFOUND},
        {"a", "", 0},
        {"xbc", "abc", 0},
    };
    for (const Case& c : aCases) {
        String s(c.pThis);
        EXPECT_EQ(s.Match(String(c.pOther)), c.nWant) << c.pThis << " " << c.pOther;
        EXPECT_EQ(s.Match(c.pOther), c.nWant) << c.pThis << " " << c.pOther;
    }
    // A zero byte inside this string meets the other text's end; behind it nothing matches.
    String z("ab\0c", 4);
    // Position 2 compares the zero byte with the end of "ab" and counts as equal, so the
    // difference is reported at 3.
    EXPECT_EQ(z.Match(String("ab")), 3);
    EXPECT_EQ(z.Match("ab"), 3);
    EXPECT_EQ(String("ab\0", 3).Match("ab"), STRING_NOTFOUND);
}

TEST(StringTokens, Table) {
    String s("a;b;;c");
    EXPECT_EQ(s.GetTokenCount(';'), 4);
    const char* aWant[] = {"a", "b", "", "c"};
    // The position left behind is the first character after the separator that ended the token, or
    // STRING_NOTFOUND after the last token. In "a;b;;c" the separators at 1, 3 and 4 give 2, 4 and
    // 5.
    const USHORT aNext[] = {2, 4, 5, STRING_NOTFOUND};
    for (USHORT n = 0; n < 4; ++n) {
        USHORT nIdx = 0;
        EXPECT_EQ(Text(s.GetToken(n, ';', nIdx)), aWant[n]);
        EXPECT_EQ(nIdx, aNext[n]);
    }
    USHORT nIdx = 0;
    // A token number past the end also gives an empty string; the position tells it from the real
    // empty token 2, which leaves 5.
    EXPECT_TRUE(s.GetToken(4, ';', nIdx).IsEmpty());
    EXPECT_EQ(nIdx, STRING_NOTFOUND);

    // Walking with one position variable.
    nIdx = 0;
    std::vector<std::string> aWalk;
    std::vector<USHORT> aPos;
    while (nIdx != STRING_NOTFOUND) {
        // The token number counts from nIdx, so asking for token 0 each time steps through the
        // text, and the last token ends the loop by setting STRING_NOTFOUND.
        aWalk.push_back(Text(s.GetToken(0, ';', nIdx)));
        aPos.push_back(nIdx);
    }
    EXPECT_EQ(aWalk, (std::vector<std::string>{"a", "b", "", "c"}));
    EXPECT_EQ(aPos, (std::vector<USHORT>{2, 4, 5, STRING_NOTFOUND}));

    // An empty text has no tokens, while a lone separator has an empty token on each side.
    EXPECT_EQ(String().GetTokenCount(';'), 0);
    EXPECT_EQ(String("abc").GetTokenCount(';'), 1);
    EXPECT_EQ(String(";").GetTokenCount(';'), 2);
    // Counting stops at the zero byte, so the second separator is not seen.
    EXPECT_EQ(String("a;b\0;c", 6).GetTokenCount(';'), 2);
    nIdx = STRING_NOTFOUND;
    // A position that is already STRING_NOTFOUND stays so and gives an empty token, instead of
    // starting again at the front.
    EXPECT_TRUE(s.GetToken(0, ';', nIdx).IsEmpty());
    EXPECT_EQ(nIdx, STRING_NOTFOUND);

    struct SetCase {
        const char* pText;
        USHORT nToken;
        const char* pNew;
        USHORT nIndex;
        const char* pWant;
    };
    // Token numbers count from nIndex: token 0 from 2 in "a;b;c" is "b". A number past the last
    // token changes nothing, yet token 0 of an empty text can be set although the count there is
    // 0.
    const SetCase aSet[] = {
        {"a;b;;c", 2, "X", 0, "a;b;X;c"},
        {"a;b;;c", 0, "", 0, ";b;;c"},
        {"a;b;;c", 3, "long", 0, "a;b;;long"},
        {"a;b;;c", 4, "X", 0, "a;b;;c"},
        {"a;", 1, "x", 0, "a;x"},
        {"a;b;c", 0, "X", 2, "a;X;c"},
        {"", 0, "x", 0, "x"},
    };
    for (const SetCase& c : aSet) {
        String t(c.pText);
        t.SetToken(c.nToken, ';', String(c.pNew), c.nIndex);
        EXPECT_EQ(Text(t), c.pWant) << c.pText << " " << c.nToken;
    }
}

TEST(StringTokens, QuotedSections) {
    // The set lists pairs of an opening and a closing character; here both are the double quote.
    // The quotes stay part of the token that is returned.
    String aQuotes("\"\"");
    String s("a;\"b;c\";d");
    EXPECT_EQ(s.GetQuotedTokenCount(aQuotes, ';'), 3);
    const char* aWant[] = {"a", "\"b;c\"", "d"};
    for (USHORT n = 0; n < 3; ++n) {
        USHORT nIdx = 0;
        EXPECT_EQ(Text(s.GetQuotedToken(n, aQuotes, ';', nIdx)), aWant[n]);
    }
    USHORT nIdx = 0;
    std::vector<std::string> aWalk;
    while (nIdx != STRING_NOTFOUND) aWalk.push_back(Text(s.GetQuotedToken(0, aQuotes, ';', nIdx)));
    EXPECT_EQ(aWalk, (std::vector<std::string>{"a", "\"b;c\"", "d"}));
    nIdx = 0;
    EXPECT_TRUE(s.GetQuotedToken(3, aQuotes, ';', nIdx).IsEmpty());
    EXPECT_EQ(nIdx, STRING_NOTFOUND);

    struct Case {
        const char* pText;
        const char* pQuotes;
        char cTok;
        USHORT nCount;
    };
    // Separators count outside sections only: in ";(;);" the first and last do and the middle one
    // does not, which makes three tokens. With an empty set each separator counts.
    const Case aCases[] = {
        {"", "\"\"", ';', 0},         {"(a;b);[c;d];e", "()[]", ';', 3},
        {"(a;[b);c", "()[]", ';', 2},  // inside a section only its closing character counts
        {"a;(b;c", "()", ';', 2},      // an unclosed section runs to the end
        {"a,b", "", ',', 2},          {"'a,b',c", "''", ',', 2},
        {"a(b;c)d;e", "()", ';', 2},  {";(;);", "()", ';', 3},
        {"x(;", "(", ';', 1},  // a set of odd length: the section never closes
    };
    for (const Case& c : aCases)
        EXPECT_EQ(String(c.pText).GetQuotedTokenCount(String(c.pQuotes), c.cTok), c.nCount)
            << c.pText;
    // An opening character that is also the separator opens a section and counts.
    EXPECT_EQ(String("a|b|c|d").GetQuotedTokenCount(String("||"), '|'), 3);
}

TEST(StringLineEnd, Conversions) {
    struct Case {
        const char* pText;
        LineEnd eKind;
        const char* pWant;
    };
    // Text is read from the left, and "\r\n" or "\n\r" is one line end while a doubled character
    // is two. So "\n\r\n" is the pair "\n\r" and a single "\n", and becomes two line ends.
    const Case aCases[] = {
        {"a\nb\n", LINEEND_CRLF, "a\r\nb\r\n"},
        {"a\r\nb\r\n", LINEEND_CRLF, "a\r\nb\r\n"},
        {"a\n\rb", LINEEND_CRLF, "a\r\nb"},
        {"a\r\rb", LINEEND_LF, "a\n\nb"},
        {"a\n\nb", LINEEND_CR, "a\r\rb"},
        {"a\r\n\n\rb\rc", LINEEND_LF, "a\n\nb\nc"},
        {"a\r\n\n\rb\rc", LINEEND_CR, "a\r\rb\rc"},
        {"\n\r\n", LINEEND_CRLF, "\r\n\r\n"},
        {"plain", LINEEND_CRLF, "plain"},
        {"", LINEEND_CR, ""},
        {"\r", LINEEND_CRLF, "\r\n"},
    };
    for (const Case& c : aCases) {
        String s(c.pText);
        s.ConvertLineEnd(c.eKind);
        EXPECT_EQ(Text(s), c.pWant) << c.pText << " kind " << c.eKind;
    }
    String a("x\r\ny\r\n");
    String b(a);
    b.ConvertLineEnd(LINEEND_CRLF);
    // Text that already has the wanted line ends is not rebuilt, so b still shares its block with
    // a.
    EXPECT_EQ(b.GetData(), a.GetData());
    b.ConvertLineEnd();
    EXPECT_EQ(Text(b), "x\ny\n");
    // Changing b must not reach the string it shared its text with.
    EXPECT_EQ(Text(a), "x\r\ny\r\n");
    EXPECT_EQ(GetSystemLineEnd(), LINEEND_LF);

    // A result that would reach the maximum leaves the text alone.
    std::string aBig(65526 - 2, 'x');
    // The text is now 65526 long, and each of the two line ends would grow by one.
    aBig += "\n\n";
    String t = Str(aBig);
    t.ConvertLineEnd(LINEEND_CRLF);  // would be 65528
    EXPECT_EQ(Text(t), aBig);
    std::string aFits(65522, 'x');
    aFits += "\n\n";
    String u = Str(aFits);
    u.ConvertLineEnd(LINEEND_CRLF);  // 65526: converted
    EXPECT_EQ(u.Len(), 65526);
    std::string aReach(65523, 'x');
    aReach += "\n\n";
    String v = Str(aReach);
    v.ConvertLineEnd(LINEEND_CRLF);  // exactly 65527: left alone
    EXPECT_EQ(Text(v), aReach);
}

// ---- Generated cases judged by python3 -------------------------------------------------------

// Runs a python3 script and returns its standard output.
std::string RunPython(const char* pScript) {
    // The shell takes the script between single quotes, so the script itself must not contain one;
    // its strings use double quotes for that reason. Backslashes and line breaks reach python3
    // unchanged.
    std::string aCmd = std::string("python3 -c '") + pScript + "'";
    FILE* f = popen(aCmd.c_str(), "r");
    // A failed start gives an empty string, which the caller's check for missing cases reports.
    if (!f) return std::string();
    std::string aOut;
    char aBuf[4096];
    size_t n;
    while ((n = fread(aBuf, 1, sizeof aBuf, f)) > 0) aOut.append(aBuf, n);
    pclose(f);
    return aOut;
}

std::string FromHex(const std::string& s) {
    // An empty field would vanish when read with >>, which skips white space, so the script writes
    // "-" for it. Other fields have two hex digits per byte: "613b" becomes "a;".
    if (s == "-") return std::string();
    std::string r;
    for (size_t i = 0; i + 1 < s.size(); i += 2)
        r += static_cast<char>(std::stoi(s.substr(i, 2), nullptr, 16));
    return r;
}

USHORT Pos(long n) {
    // Python's find and rfind, and the script's own scans, report a miss as -1.
    return n < 0 ? STRING_NOTFOUND : static_cast<USHORT>(n);
}

// Each line: an operation letter and its hex-coded arguments and result ("-" is empty).
//   F text pattern start find     R text char index rfind      C/B text set index position
//   P text pattern repl result    S text sep token,token,...   T text sep n new result
//   L text kind result (line ends rewritten by a regular expression)
const char* const PYTHON_CASES = R"(
import random, re
r = random.Random(20261221)
h = lambda b: b.hex() if b else "-"
def text():
    return bytes(r.choice(b"ab;c") for _ in range(r.choice([0, 1, 2, 5, 17, 80, 300])))
for _ in range(1500):
    t = text()
    if len(t) > 3 and r.random() < 0.6:
        a = r.randrange(len(t)); p = t[a:a + r.choice([1, 2, 3, 4, 8, 30])]
    else:
        p = bytes(r.choice(b"abc;") for _ in range(r.randint(1, 4)))
    s = r.randint(0, len(t) + 2)
    print("F", h(t), h(p), s, t.find(p, s))
    c = p[:1]
    print("R", h(t), h(c), s, t.rfind(c, 0, s))
    cs = bytes(set(p))
    fw = [i for i in range(s, len(t)) if t[i] in cs]
    bw = [i for i in range(min(s, len(t))) if t[i] in cs]
    print("C", h(t), h(cs), s, fw[0] if fw else -1)
    print("B", h(t), h(cs), s, bw[-1] if bw else -1)
    rep = bytes(r.choice(b"xab") for _ in range(r.randint(0, 4)))
    print("P", h(t), h(p), h(rep), h(t.replace(p, rep)))
    sep = r.choice(b";ab")
    toks = t.split(bytes([sep]))
    print("S", h(t), "%02x" % sep, ",".join(h(x) for x in toks))
    n = r.randrange(len(toks) + 1)
    new = bytes(r.choice(b"xy;") for _ in range(r.randint(0, 3)))
    res = bytes([sep]).join(toks[:n] + [new] + toks[n + 1:]) if n < len(toks) else t
    print("T", h(t), "%02x" % sep, n, h(new), h(res))
    lt = bytes(r.choice(b"\r\nx") for _ in range(r.choice([0, 1, 2, 3, 8, 40])))
    k = r.randrange(3)
    print("L", h(lt), "%02x" % k, h(re.sub(rb"\r\n|\n\r|\r|\n", [b"\r", b"\n", b"\r\n"][k], lt)))
)";

// The script's generator has a fixed seed, so a failing case comes back on the next run. Its texts
// and patterns hold no zero byte, so the c_str() forms pass them on whole.
TEST(StringOracle, SearchReplaceAndTokensAgreeWithPython) {
    std::string aCases = RunPython(PYTHON_CASES);
    ASSERT_FALSE(aCases.empty()) << "python3 gave no cases";
    std::istringstream aIn(aCases);
    std::string aOp;
    while (aIn >> aOp) {
        std::string a, b;
        // Each operation has the text and one hex-coded argument first, so these are read before
        // the branches; a branch must read the rest of its fields or the next line starts out of
        // step.
        aIn >> a >> b;
        String t = Str(FromHex(a));
        std::string aArg = FromHex(b);
        SCOPED_TRACE(testing::Message() << aOp << " " << a << " " << b);
        if (aOp == "F" || aOp == "R" || aOp == "C" || aOp == "B") {
            long nStart, nWant;
            aIn >> nStart >> nWant;
            // The start may lie up to two past the end of the text, so starts out of range are
            // tested as well.
            USHORT nIdx = static_cast<USHORT>(nStart);
            if (aOp == "F") {
                EXPECT_EQ(t.Search(Str(aArg), nIdx), Pos(nWant));
                EXPECT_EQ(t.Search(aArg.c_str(), nIdx), Pos(nWant));
                if (aArg.size() == 1) {
                    EXPECT_EQ(t.Search(aArg[0], nIdx), Pos(nWant));
                }
            } else if (aOp == "R") {
                // The script's rfind stops before the start value, which fits the exclusive index
                // of SearchBackward.
                EXPECT_EQ(t.SearchBackward(aArg[0], nIdx), Pos(nWant));
            } else if (aOp == "C") {
                EXPECT_EQ(t.SearchChar(aArg.c_str(), nIdx), Pos(nWant));
            } else {
                EXPECT_EQ(t.SearchCharBackward(aArg.c_str(), nIdx), Pos(nWant));
            }
        } else if (aOp == "P") {
            std::string c, d;
            aIn >> c >> d;
            // Both overloads work on a fresh copy, so the second does not see the first one's
            // result.
            String u(t);
            u.SearchAndReplaceAll(Str(aArg), Str(FromHex(c)));
            EXPECT_EQ(Text(u), FromHex(d));
            String v(t);
            v.SearchAndReplaceAll(aArg.c_str(), Str(FromHex(c)));
            EXPECT_EQ(Text(v), FromHex(d));
        } else if (aOp == "S") {
            std::string c;
            aIn >> c;
            std::vector<std::string> aWant;
            // With the added comma each token ends at one, and getline gives no extra empty token
            // after it: "61,-,62" yields "a", an empty token and "b".
            std::stringstream aToks(c + ",");
            std::string aTok;
            while (std::getline(aToks, aTok, ',')) aWant.push_back(FromHex(aTok));
            char cSep = aArg[0];
            // Python splits an empty text into one empty token, but GetTokenCount gives 0 for it,
            // so this case is checked apart and the rest is skipped.
            if (t.IsEmpty()) {
                EXPECT_EQ(t.GetTokenCount(cSep), 0);
                continue;
            }
            EXPECT_EQ(t.GetTokenCount(cSep), aWant.size());
            std::vector<std::string> aWalk;
            USHORT nIdx = 0;
            while (nIdx != STRING_NOTFOUND) aWalk.push_back(Text(t.GetToken(0, cSep, nIdx)));
            EXPECT_EQ(aWalk, aWant);
            // Each token is also fetched by its number from the front, which must agree with the
            // walk above.
            for (USHORT n = 0; n < aWant.size(); ++n) {
                USHORT nFrom = 0;
                EXPECT_EQ(Text(t.GetToken(n, cSep, nFrom)), aWant[n]);
                // No quote characters: the quoted forms split alike.
                nFrom = 0;
                EXPECT_EQ(Text(t.GetQuotedToken(n, String("()"), cSep, nFrom)), aWant[n]);
            }
            EXPECT_EQ(t.GetQuotedTokenCount(String("()"), cSep), aWant.size());
        } else if (aOp == "L") {
            std::string c;
            aIn >> c;
            String u(t);
            // The decoded byte is the number 0, 1 or 2, not a digit. The cast relies on LineEnd
            // having the order of the script's list: "\r", "\n", "\r\n".
            u.ConvertLineEnd(static_cast<LineEnd>(aArg[0]));
            EXPECT_EQ(Text(u), FromHex(c));
        } else if (aOp == "T") {
            long n;
            std::string c, d;
            aIn >> n >> c >> d;
            String u(t);
            // The number may be one past the last token, where the script expects the text
            // unchanged. The new token may itself contain the separator and is put in as it is.
            u.SetToken(static_cast<USHORT>(n), aArg[0], Str(FromHex(c)));
            EXPECT_EQ(Text(u), FromHex(d));
        }
    }
}

}  // namespace
