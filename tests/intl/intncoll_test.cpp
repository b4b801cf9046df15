// International::Compare and CompareEqual: the default collation, the French accent rule, the
// Spanish hooks and the fixed results with the character services off; the pairs that a
// full-featured collator orders the same way are checked against ICU as well.
#include <gtest/gtest.h>

#include <cstdio>
#include <quarn/core/startup.hpp>
#include <quarn/intl/intn.hpp>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "intl/charsvc_impl.hpp"

#ifdef QUARN_TEST_WITH_ICU
#include <unicode/ucol.h>
#include <unicode/uloc.h>
#endif

namespace {

constexpr USHORT kLatin1 = TEXTENCODING_ISO_8859_1;
constexpr USHORT kIgnoreCase = INTN_COMPARE_IGNORECASE;

const char* Name(StringCompare e) {
    return e == COMPARE_LESS ? "first" : e == COMPARE_GREATER ? "second" : "equal";
}

StringCompare Mirror(StringCompare e) {
    return e == COMPARE_LESS ? COMPARE_GREATER : e == COMPARE_GREATER ? COMPARE_LESS : e;
}

class IntnCollTest : public ::testing::Test {
protected:
    void TearDown() override { DeInitQuarn(); }
};

// The language whose record is used; 1033 has no compare callback of its own.
struct CollationCase {
    LanguageId eLanguage;
    const char* pFirst;  // ISO 8859-1
    const char* pSecond;
    USHORT nFlags;
    StringCompare eExpected;
    const char* pIcuLocale;  // a locale whose ICU collator orders the pair alike, or null
};

// clang-format off
const CollationCase kCollationCases[] = {
    // Base letters, digits and length.
    {1033, "abc", "abd", 0, COMPARE_LESS, "en"},
    {1033, "ab", "abc", 0, COMPARE_LESS, "en"},
    {1033, "10", "9", 0, COMPARE_LESS, "en"},
    {1033, "1", "a", 0, COMPARE_LESS, "en"},
    {1033, "", "a", 0, COMPARE_LESS, "en"},
    {1033, "", "", 0, COMPARE_EQUAL, "en"},
    {1033, "zebra", "Apfel", 0, COMPARE_GREATER, "en"},
    // Ignorable and control characters count only when nothing else differs.
    {1033, "a-b", "ab", 0, COMPARE_GREATER, nullptr},
    {1033, "a b", "ab", 0, COMPARE_GREATER, nullptr},
    {1033, "a!b", "ab", 0, COMPARE_GREATER, nullptr},
    {1033, "a\x01" "b", "ab", 0, COMPARE_GREATER, nullptr},
    {1033, "a-b c", "ab-c", 0, COMPARE_GREATER, nullptr},   // the first difference decides
    {1033, "a-b", "a'b", 0, COMPARE_EQUAL, nullptr},
    {1033, "a-b", "ac", 0, COMPARE_LESS, "en"},             // letters before ignorables
    {1033, "ab ", "ab", 0, COMPARE_GREATER, "en"},          // trailing blank: longer text
    {1033, "a,b", "a.b", 0, COMPARE_LESS, "en"},            // same class, code points decide
    {1033, "a(b", "a,b", 0, COMPARE_GREATER, nullptr},      // punctuation classes
    // Accents, case and ligatures.
    {1033, "r\xe9sum\xe9", "resume", 0, COMPARE_GREATER, "en"},
    {1033, "a", "A", 0, COMPARE_LESS, "en"},
    {1033, "a", "A", kIgnoreCase, COMPARE_EQUAL, nullptr},
    {1033, "Ab", "ab", kIgnoreCase, COMPARE_EQUAL, nullptr},
    {1033, "\xc4pfel", "apfel", kIgnoreCase, COMPARE_GREATER, "en"},   // accent survives
    {1033, "Abc", "abd", 0, COMPARE_LESS, "en"},            // base letters before case
    {1033, "c\xf4te", "cot\xe9", 0, COMPARE_GREATER, "en"},
    {1036, "c\xf4te", "cot\xe9", 0, COMPARE_LESS, "fr-CA"},
    {1031, "c\xf4te", "cot\xe9", 0, COMPARE_GREATER, "de"},
    {1033, "Stra\xdf" "e", "Strasse", 0, COMPARE_LESS, nullptr},
    {1031, "Stra\xdf" "e", "Strasse", 0, COMPARE_LESS, nullptr},
    {1033, "Stra\xdf" "e", "Strase", 0, COMPARE_GREATER, "de"},
    {1033, "\xc6" "ble", "Aeble", 0, COMPARE_GREATER, "en"},
    {1033, "\xe6" "ble", "Aeble", 0, COMPARE_GREATER, nullptr},    // ligature before case
    {1033, "\xc6" "b", "aeb", kIgnoreCase, COMPARE_GREATER, nullptr},
    {1033, "\xf8" "l", "ol", 0, COMPARE_GREATER, nullptr},         // stroke: accent class
    {1033, "\xf0", "z", 0, COMPARE_GREATER, nullptr},              // eth after z
    {1033, "\xfe", "\xf0", 0, COMPARE_GREATER, nullptr},           // thorn after eth
    // Spanish: traditional ch and ll, ñ after n.
    {1034, "cha", "cza", 0, COMPARE_GREATER, "es@collation=traditional"},
    {1034, "llama", "luz", 0, COMPARE_GREATER, "es@collation=traditional"},
    {1034, "ni\xf1o", "nino", 0, COMPARE_GREATER, "es@collation=traditional"},
    {3082, "cha", "cza", 0, COMPARE_LESS, "es"},
    {3082, "llama", "luz", 0, COMPARE_LESS, "es"},
    {3082, "ni\xf1o", "nino", 0, COMPARE_GREATER, "es"},
    {3082, "ni\xf1o", "nio", 0, COMPARE_LESS, "es"},
    {3082, "NI\xd1O", "NIZO", 0, COMPARE_LESS, "es"},
    // The same digraph or ñ on both sides in different case: case decides, both ways.
    {1034, "cha", "cHa", 0, COMPARE_LESS, nullptr},
    {1034, "llama", "lLama", 0, COMPARE_LESS, nullptr},
    {1034, "ni\xf1o", "ni\xd1o", 0, COMPARE_LESS, "es@collation=traditional"},
    {3082, "ni\xf1o", "ni\xd1o", 0, COMPARE_LESS, "es"},
    {1034, "ch", "ll", 0, COMPARE_LESS, "es@collation=traditional"},
};
// clang-format on

TEST_F(IntnCollTest, CollationOrdersThePairsBothWays) {
    for (const CollationCase& c : kCollationCases) {
        International aIntn(c.eLanguage, c.eLanguage);
        StringCompare e = aIntn.Compare(c.pFirst, c.pSecond, c.nFlags, kLatin1);
        EXPECT_EQ(e, c.eExpected) << c.pFirst << " / " << c.pSecond << " in " << c.eLanguage << ": "
                                  << Name(e);
        EXPECT_EQ(aIntn.Compare(c.pSecond, c.pFirst, c.nFlags, kLatin1), Mirror(c.eExpected))
            << c.pSecond << " / " << c.pFirst << " in " << c.eLanguage;
    }
}

#ifdef QUARN_TEST_WITH_ICU
std::string Latin1ToUtf8(const char* p) {
    std::string s;
    for (; *p; ++p) {
        unsigned char b = static_cast<unsigned char>(*p);
        if (b < 0x80) {
            s += static_cast<char>(b);
        } else {
            s += static_cast<char>(0xC0 | (b >> 6));
            s += static_cast<char>(0x80 | (b & 0x3F));
        }
    }
    return s;
}
#endif

TEST_F(IntnCollTest, IcuCollatorAgreesOnTheSharedPairs) {
#ifndef QUARN_TEST_WITH_ICU
    GTEST_SKIP() << "built without ICU";
#else
    for (const CollationCase& c : kCollationCases) {
        if (!c.pIcuLocale) continue;
        UErrorCode nErr = U_ZERO_ERROR;
        UCollator* pColl = ucol_open(c.pIcuLocale, &nErr);
        ASSERT_TRUE(U_SUCCESS(nErr)) << c.pIcuLocale;
        if (c.eLanguage == 1036)  // the French rule: the last accent difference decides
            ucol_setAttribute(pColl, UCOL_FRENCH_COLLATION, UCOL_ON, &nErr);
        if (c.nFlags & kIgnoreCase) ucol_setStrength(pColl, UCOL_SECONDARY);
        std::string a = Latin1ToUtf8(c.pFirst), b = Latin1ToUtf8(c.pSecond);
        UCollationResult r = ucol_strcollUTF8(pColl, a.data(), int32_t(a.size()), b.data(),
                                              int32_t(b.size()), &nErr);
        ucol_close(pColl);
        ASSERT_TRUE(U_SUCCESS(nErr));
        StringCompare eIcu = r == UCOL_LESS      ? COMPARE_LESS
                             : r == UCOL_GREATER ? COMPARE_GREATER
                                                 : COMPARE_EQUAL;
        EXPECT_EQ(eIcu, c.eExpected) << c.pFirst << " / " << c.pSecond << " in " << c.pIcuLocale;
    }
#endif
}

// The collation of ISO 8859-1 text written out step by step, without the shortcuts of the
// library's walk (the per-encoding byte table, the skip over a common run of equal bytes).
// nHook: 0 none, 1 modern Spanish, 2 traditional Spanish.
StringCompare ReferenceCollate(const std::string& a, const std::string& b, USHORT nFlags, int nHook,
                               bool bFrench) {
    struct Side {
        const std::string& s;
        std::size_t i = 0;
        USHORT prev = 0, pending = 0, code = 0, value = 0;
        int ign = 0, ctl = 0;
    } s1{a}, s2{b};
    auto value = [&](USHORT u) -> USHORT {
        const CharAttr& r = GetCharAttr(u);
        return r.nLower == CHARATTR_NONE ? CHARATTR_NONE : (nFlags & 1) ? r.nLower : u;
    };
    auto next = [&](Side& d) {
        if (d.pending) {
            d.code = d.value = d.pending;
            d.pending = 0;
            return true;
        }
        for (; d.i < d.s.size(); ++d.i) {
            USHORT u = static_cast<unsigned char>(d.s[d.i]);
            BYTE p = GetCharAttr(u).nPrimary;
            if (p == 1) {
                ++d.ctl;
            } else if (p == 2 || p == 7 || p == 8 || p == 9) {
                ++d.ign;
                d.prev = value(u);
            } else {
                d.code = u;
                d.value = value(u);
                return true;
            }
        }
        return false;
    };
    auto expand = [](Side& d) {
        const char* p = nullptr;
        switch (d.value) {
            case 0xC6:
                p = "AE";
                break;
            case 0xE6:
                p = "ae";
                break;
            case 0xDF:
                p = "ss";
                break;
            case 0x132:
                p = "IJ";
                break;
            case 0x133:
                p = "ij";
                break;
            case 0x152:
                p = "OE";
                break;
            case 0x153:
                p = "oe";
                break;
        }
        if (p) d.value = USHORT(p[0]), d.pending = USHORT(p[1]);
    };
    auto more = [](const Side& d) { return d.i < d.s.size() || d.pending; };
    auto enye = [](USHORT c) { return c == 0xF1 || c == 0xD1; };
    int accent = 0, lig = 0, cas = 0, ign = 0, ctl = 0;
    for (;;) {
        s1.ign = s2.ign = s1.ctl = s2.ctl = 0;
        bool h1 = next(s1), h2 = next(s2);
        if (!ign && s1.ign != s2.ign) ign = s1.ign < s2.ign ? 1 : 2;
        if (!ctl && s1.ctl != s2.ctl) ctl = s1.ctl < s2.ctl ? 1 : 2;
        if (!h1 || !h2) break;
        if (s1.code != s2.code) {
            BYTE p1 = GetCharAttr(s1.value).nPrimary, p2 = GetCharAttr(s2.value).nPrimary;
            if (p1 < 50 || p2 < 50) {
                if (p1 != p2) return p1 < p2 ? COMPARE_LESS : COMPARE_GREATER;
                return s1.code < s2.code ? COMPARE_LESS : COMPARE_GREATER;
            }
            BYTE a1 = GetCharAttr(s1.value).nSecondary, a2 = GetCharAttr(s2.value).nSecondary;
            if (a1 != a2) {
                if (a1 == 19) {
                    if (!lig) lig = s1.value == 0xDF ? 1 : 2;
                    if (a2 != 0 && (bFrench || !accent)) accent = 1;
                    expand(s1);
                } else if (a2 == 19) {
                    if (!lig) lig = s2.value == 0xDF ? 2 : 1;
                    if (a1 != 0 && (bFrench || !accent)) accent = 2;
                    expand(s2);
                } else if (bFrench || !accent) {
                    accent = a1 < a2 ? 1 : 2;
                }
            }
            if (nHook) {
                auto isCh = [](USHORT prev, USHORT c) {
                    return (c == 'h' || c == 'H') && (prev == 'c' || prev == 'C');
                };
                auto isLl = [](USHORT prev, USHORT c) {
                    return (c == 'l' || c == 'L') && (prev == 'l' || prev == 'L');
                };
                // A digraph or ñ on one side only decides.
                if (nHook == 2) {
                    if (isCh(s1.prev, s1.value) != isCh(s2.prev, s2.value))
                        return isCh(s1.prev, s1.value) ? COMPARE_GREATER : COMPARE_LESS;
                    if (isLl(s1.prev, s1.value) != isLl(s2.prev, s2.value))
                        return isLl(s1.prev, s1.value) ? COMPARE_GREATER : COMPARE_LESS;
                }
                if (enye(s1.value) != enye(s2.value) &&
                    GetCharAttr(s1.value).nPrimary == GetCharAttr(s2.value).nPrimary)
                    return enye(s1.value) ? COMPARE_GREATER : COMPARE_LESS;
            }
            p1 = GetCharAttr(s1.value).nPrimary;
            p2 = GetCharAttr(s2.value).nPrimary;
            if (p1 != p2) return p1 < p2 ? COMPARE_LESS : COMPARE_GREATER;
            BYTE f1 = GetCharAttr(s1.value).nFlags, f2 = GetCharAttr(s2.value).nFlags;
            if (!cas && f1 != f2) cas = (f1 & 0x08) ? 1 : 2;
        }
        s1.prev = s1.value;
        s2.prev = s2.value;
        if (!s1.pending) ++s1.i;
        if (!s2.pending) ++s2.i;
        if (!more(s1) || !more(s2)) break;
    }
    if (more(s1)) return COMPARE_GREATER;
    if (more(s2)) return COMPARE_LESS;
    for (int r : {accent, lig, cas, ign, ctl})
        if (r) return StringCompare(r);
    return COMPARE_EQUAL;
}

std::string Hex(const std::string& s) {
    std::string r;
    char aBuf[4];
    for (unsigned char c : s) {
        std::snprintf(aBuf, sizeof aBuf, "%02X ", c);
        r += aBuf;
    }
    return "[" + r + "]";
}

TEST_F(IntnCollTest, WalkAgreesWithTheStepByStepCollation) {
    // Short texts over letters with accents, case and ligatures, the Spanish digraphs, and
    // ignorable and control characters; many share a run of equal bytes.
    const std::string kAlphabet =
        "aAbcCeEhHlLnNoOsSz\xe9\xc9\xe8\xea\xf1\xd1\xdf\xc6\xe6\xf4 -'\"!\x01_.,09\xad\xa0";
    struct Mode {
        LanguageId eLanguage;
        int nHook;
        bool bFrench;
    };
    const Mode kModes[] = {{1033, 0, false}, {1036, 0, true}, {3082, 1, false}, {1034, 2, false}};
    std::mt19937 aRandom(20240521);
    auto randomText = [&](std::size_t nMax) {
        std::string s(aRandom() % (nMax + 1), ' ');
        for (char& c : s) c = kAlphabet[aRandom() % kAlphabet.size()];
        return s;
    };
    for (const Mode& m : kModes) {
        International aIntn(m.eLanguage, m.eLanguage);
        for (int n = 0; n < 20000; ++n) {
            std::string aShared = randomText(4);
            std::string a = aShared + randomText(6), b = aShared + randomText(6);
            if (n % 3 == 0) {
                // The same text with a change or two: equal runs before and after them.
                b = a;
                for (int k = aRandom() % 2; k >= 0; --k) {
                    std::size_t i = b.empty() ? 0 : aRandom() % b.size();
                    std::string c = randomText(2);
                    if (aRandom() % 2 && !b.empty())
                        b.replace(i, 1, c);
                    else
                        b.insert(i, c);
                }
            }
            USHORT nFlags = n % 2;
            StringCompare eExpected = ReferenceCollate(a, b, nFlags, m.nHook, m.bFrench);
            ASSERT_EQ(aIntn.Compare(a.c_str(), b.c_str(), nFlags, kLatin1), eExpected)
                << Hex(a) << " / " << Hex(b) << " flags " << nFlags << " in " << m.eLanguage;
            // Swapping the texts swaps the result, also where a Spanish rule decides.
            ASSERT_EQ(aIntn.Compare(b.c_str(), a.c_str(), nFlags, kLatin1), Mirror(eExpected))
                << Hex(b) << " / " << Hex(a) << " flags " << nFlags << " in " << m.eLanguage;
        }
    }
}

TEST_F(IntnCollTest, BuiltInLanguagesCarryTheirComparison) {
    // French, German and Spanish records get a callback; the French one differs by its
    // accent rule, the Spanish ones by their hooks, English has none.
    for (LanguageId e : {1036, 2060, 6156, 3084, 4108, 1031, 2055, 3079, 1034, 3082})
        EXPECT_NE(International(e, e).GetCompareFunc(), nullptr) << e;
    EXPECT_EQ(International(1033, 1033).GetCompareFunc(), nullptr);
    for (LanguageId e : {2060, 3084, 4108})
        EXPECT_EQ(International(e, e).Compare("c\xf4te", "cot\xe9", 0, kLatin1), COMPARE_LESS) << e;
}

TEST_F(IntnCollTest, OtherEncodingsSortByTheirLetters) {
    International aIntn(1033, 1033);
    struct Row {
        USHORT nEncoding;
        const char* pFirst;
        const char* pSecond;
        StringCompare eExpected;
    };
    const Row kRows[] = {
        {18, "\xe1\xe2", "\xe1\xe3", COMPARE_LESS},  // αβ / αγ (ISO 8859-7)
        {18, "\xdc", "\xe1", COMPARE_GREATER},       // ά after α: accent
        {18, "\xf3", "\xf2", COMPARE_EQUAL},         // σ / ς: one letter
        {18, "\xc1", "\xe1", COMPARE_GREATER},       // Α after α: case
        {18, "\xf9", "z", COMPARE_GREATER},          // ω after the Latin letters
        {74, "\xc4\xc1", "\xc4\xcf", COMPARE_LESS},  // да / до (KOI8-R)
        {74, "\xd1", "\xc1", COMPARE_GREATER},       // я after а
        {34, "\xff", "\xdf", COMPARE_LESS},          // я / Я (windows-1251): case
        {34, "\xe0", "\xf0", COMPARE_LESS},          // а / р
        {1,
         "\x9c"
         "uvre",
         "oeuvre", COMPARE_GREATER},  // œ (windows-1252): ligature
        {1,
         "\x8c"
         "uvre",
         "oeuvre", COMPARE_GREATER},  // Œ: ligature first, then case
        {12,
         "\x8c"
         "uvre",
         "uvre", COMPARE_GREATER},  // 0x8C is a control in 8859-1
    };
    for (const Row& r : kRows) {
        EXPECT_EQ(aIntn.Compare(r.pFirst, r.pSecond, 0, r.nEncoding), r.eExpected)
            << r.pFirst << " / " << r.pSecond << " in " << r.nEncoding;
        EXPECT_EQ(aIntn.Compare(r.pSecond, r.pFirst, 0, r.nEncoding), Mirror(r.eExpected));
    }
}

// The per-encoding tables of the walk are made on first use from whichever thread compares
// first; threads that compare in an encoding at the same time must all see a whole table.  The
// Unicode tables behind them are filled beforehand, as the conversion caches ask.
TEST_F(IntnCollTest, ThreadsComparingInNewEncodingsAgree) {
    std::vector<USHORT> aEncodings;
    for (USHORT e = 1; e < 100; ++e)
        if (e != TEXTENCODING_SYSTEM && CharSvcUnicodeTable(e)) aEncodings.push_back(e);
    ASSERT_GE(aEncodings.size(), 2u);
    std::mt19937 aRandom(7);
    std::vector<String> aTexts;
    for (int i = 0; i < 24; ++i) {
        std::string s(aRandom() % 5, ' ');
        for (char& c : s) c = static_cast<char>(aRandom() % 256);
        aTexts.emplace_back(s.data(), static_cast<USHORT>(s.size()));
    }
    auto compareAll = [&](USHORT e, USHORT nFlags, const International& rIntn) {
        std::string r;
        for (const String& a : aTexts)
            for (const String& b : aTexts) r += char('0' + rIntn.Compare(a, b, nFlags, e));
        return r;
    };
    constexpr int kThreads = 4;
    // [thread][encoding]: the results of every pair, both with and without case.
    std::vector<std::vector<std::string>> aSeen(kThreads);
    // The handles are made here: the registries behind them take one thread at a time.
    International aEnglish(1033, 1033), aFrench(1036, 1033);
    std::vector<std::thread> aThreads;
    for (int t = 0; t < kThreads; ++t)
        aThreads.emplace_back([&, t] {
            const International& aIntn = t % 2 ? aFrench : aEnglish;
            for (USHORT e : aEncodings)
                aSeen[t].push_back(compareAll(e, 0, aIntn) + compareAll(e, kIgnoreCase, aIntn));
        });
    for (auto& t : aThreads) t.join();
    for (std::size_t i = 0; i < aEncodings.size(); ++i) {
        USHORT e = aEncodings[i];
        for (int t = 0; t < kThreads; ++t) {
            const International& rIntn = t % 2 ? aFrench : aEnglish;
            EXPECT_EQ(aSeen[t][i], compareAll(e, 0, rIntn) + compareAll(e, kIgnoreCase, rIntn))
                << "thread " << t << " encoding " << e;
        }
    }
}

TEST_F(IntnCollTest, EncodingsWithoutTableAndServicesOff) {
    International aIntn(1033, 1033);
    // UTF-8 has no byte table: bytes from 0x80 are unknown characters that sort among the
    // symbols by their byte value, while ASCII keeps its letter order.
    EXPECT_EQ(aIntn.Compare("a\xc3\xa9", "a\xc3\xa8", 0, TEXTENCODING_UTF8), COMPARE_GREATER);
    EXPECT_EQ(aIntn.Compare("a\xc3\xa9", "ab", 0, TEXTENCODING_UTF8), COMPARE_LESS);
    EXPECT_EQ(aIntn.Compare("a", "A", 0, TEXTENCODING_UTF8), COMPARE_LESS);
    // Off: the plain byte order, where "A" comes before "a".
    for (USHORT nOff : {0, 10}) {
        EXPECT_EQ(aIntn.Compare("a", "A", 0, nOff), COMPARE_GREATER) << nOff;
        EXPECT_EQ(aIntn.Compare("ab", "abc", 0, nOff), COMPARE_LESS) << nOff;
        EXPECT_EQ(aIntn.Compare("abc", "abc", 1, nOff), COMPARE_EQUAL) << nOff;
        // A French record's callback is not asked either.
        EXPECT_EQ(International(1036, 1036).Compare("c\xf4te", "cot\xe9", 0, nOff), COMPARE_GREATER)
            << nOff;
    }
    // 9 stands for the system character set.
    EXPECT_EQ(aIntn.Compare("a", "A", 0, TEXTENCODING_SYSTEM), COMPARE_LESS);
}

TEST_F(IntnCollTest, CompareEqualIgnoresCaseOnlyWhenAsked) {
    International aIntn(1033, 1033);
    struct Row {
        const char* pFirst;
        const char* pSecond;
        USHORT nFlags;
        USHORT nEncoding;
        BOOL bExpected;
    };
    const Row kRows[] = {
        {"\xc4pfel", "\xe4pfel", 1, kLatin1, TRUE},
        {"\xc4pfel", "\xe4pfel", 0, kLatin1, FALSE},
        {"\xc4pfel", "\xe4pfel", 1, 0, FALSE},  // services off: plain equality
        {"\xc4pfel", "\xe4pfel", 1, TEXTENCODING_UTF8, FALSE},
        {"Apfel", "apfel", 1, TEXTENCODING_UTF8, TRUE},
        {"abc", "abc", 0, 0, TRUE},
        {"abc", "ab", 1, kLatin1, FALSE},
        {"", "", 1, kLatin1, TRUE},
        {"\xe9t\xe9", "ETE", 1, kLatin1, FALSE},  // accents are not case
        {"\xff", "\xff", 1, kLatin1, TRUE},
        {"\xdd", "i", 1, 20, FALSE},  // İ (ISO 8859-9) is not i
        {"I", "\xfd", 1, 20, FALSE},  // nor is ı lower-case I
    };
    for (const Row& r : kRows)
        EXPECT_EQ(aIntn.CompareEqual(r.pFirst, r.pSecond, r.nFlags, r.nEncoding), r.bExpected)
            << r.pFirst << " / " << r.pSecond << " flags " << r.nFlags << " in " << r.nEncoding;
}

}  // namespace
