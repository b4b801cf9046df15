// International's character services: the attribute table and the classification and case
// mapping of every byte of several encodings, checked against python3's unicodedata and
// codecs; text mapping in place, the index letter, the quotation characters with their
// fall-backs and the language callbacks.
#include <gtest/gtest.h>

#include <cstdio>
#include <quarn/core/startup.hpp>
#include <quarn/intl/intn.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "intl/charsvc_impl.hpp"

namespace {

constexpr USHORT kLatin1 = TEXTENCODING_ISO_8859_1;

std::string Text(const String& r) {
    return std::string(r.GetBuffer(), r.Len());
}

// Runs a python3 program and gives its output; false when python3 cannot be run.
bool RunPython(const std::string& rProgram, std::string& rOut) {
    std::string aCmd = "python3 -c '" + rProgram + "' 2>/dev/null";
    FILE* p = popen(aCmd.c_str(), "r");
    if (!p) return false;
    char aBuf[4096];
    std::size_t n;
    rOut.clear();
    while ((n = fread(aBuf, 1, sizeof aBuf, p)) > 0) rOut.append(aBuf, n);
    return pclose(p) == 0 && !rOut.empty();
}

// The attributes the table must hold, restated from unicodedata: letters of the three ranges
// (not the signs of 161 to 191 that Unicode calls letters) with their single-character case
// partners, the digits, and everything else "other" without case; outside the ranges the
// default entry.  Printed as "code lower upper flags".
const char kAttrOracle[] = R"PY(
import unicodedata as u
def attrs(c):
    if not (c <= 382 or 902 <= c <= 974 or 1040 <= c <= 1103):
        return (384, 384, 4)
    ch = chr(c)
    cat = u.category(ch)
    if "0" <= ch <= "9":
        return (c, c, 2)
    if cat not in ("Lu", "Ll") or 161 <= c <= 191:
        return (c, c, 4)
    lo, up = ch.lower(), ch.upper()
    return (ord(lo) if len(lo) == 1 else c, ord(up) if len(up) == 1 else c,
            0x11 if cat == "Lu" else 0x09)
)PY";

TEST(IntnCharTable, CasePartnersAndFlagsAgreeWithUnicodedata) {
    std::string aOut;
    std::string aProgram = std::string(kAttrOracle) + R"PY(
for c in range(0, 1200):
    print(c, *attrs(c))
)PY";
    if (!RunPython(aProgram, aOut)) GTEST_SKIP() << "python3 not available";
    std::istringstream aIn(aOut);
    ULONG c, nLower, nUpper, nFlags;
    int nRows = 0;
    while (aIn >> c >> nLower >> nUpper >> nFlags) {
        const CharAttr& r = GetCharAttr(c);
        EXPECT_EQ(r.nLower, nLower) << "lower of U+" << std::hex << c;
        EXPECT_EQ(r.nUpper, nUpper) << "upper of U+" << std::hex << c;
        EXPECT_EQ(r.nFlags, nFlags) << "flags of U+" << std::hex << c;
        ++nRows;
    }
    EXPECT_EQ(nRows, 1200);  // the whole oracle output was read
    EXPECT_EQ(GetCharAttr(0xF1C3).nLower, CHARATTR_NONE);
    EXPECT_EQ(GetCharAttr(0xFFFFFFFFu).nLower, CHARATTR_NONE);
}

TEST(IntnCharTable, SortClassesFollowBaseLettersAndAccents) {
    // Letters with a canonical decomposition sort with their base letter (Latin a = 50,
    // Greek alpha = 126, Cyrillic a = 94) and carry the accent class of their mark.
    std::string aOut;
    const char kProgram[] = R"PY(
import unicodedata as u
marks = {0x301: 1, 0x300: 2, 0x302: 3, 0x308: 4, 0x327: 5, 0x30A: 6, 0x303: 7, 0x304: 8,
         0x306: 9, 0x307: 10, 0x328: 13, 0x30C: 14, 0x30B: 18}
greek = "αβγδεζηθικλμνξοπρστυφχψω"
for c in list(range(65, 91)) + list(range(97, 123)) + list(range(192, 383)):
    d = u.normalize("NFD", chr(c))
    if c in (215, 247) or not d[0].isascii() or len(d) > 2:
        continue
    print(c, 50 + ord(d[0].lower()) - 97, marks[ord(d[1])] if len(d) == 2 else 0)
for c in range(902, 975):
    d = u.normalize("NFD", chr(c))
    if u.category(chr(c)) in ("Lu", "Ll") and d[0].lower() in greek:
        acc = 4 if "\u0308" in d else 20 if "\u0301" in d else 0
        print(c, 126 + greek.index(d[0].lower()), acc)
for c in range(1040, 1104):
    print(c, 94 + ord(chr(c).lower()) - 0x430, 0)
)PY";
    if (!RunPython(kProgram, aOut)) GTEST_SKIP() << "python3 not available";
    std::istringstream aIn(aOut);
    ULONG c, nPrimary, nSecondary;
    int nRows = 0;
    while (aIn >> c >> nPrimary >> nSecondary) {
        EXPECT_EQ(GetCharAttr(c).nPrimary, nPrimary) << "primary of U+" << std::hex << c;
        EXPECT_EQ(GetCharAttr(c).nSecondary, nSecondary) << "secondary of U+" << std::hex << c;
        ++nRows;
    }
    EXPECT_GT(nRows, 300);
}

TEST(IntnCharTable, ClassesWithoutADecomposition) {
    struct Row {
        USHORT c;
        BYTE nPrimary;
        BYTE nSecondary;
    };
    const Row kRows[] = {
        {0, 1, 0},       {31, 1, 0},      {127, 1, 0},     {159, 1, 0},     {'!', 1, 0},
        {173, 1, 0},     {' ', 2, 0},     {160, 2, 0},     {'_', 3, 0},     {'#', 4, 0},
        {'~', 4, 0},     {161, 4, 0},     {181, 4, 0},     {191, 4, 0},     {215, 4, 0},
        {247, 4, 0},     {',', 5, 0},     {'?', 5, 0},     {'/', 5, 0},     {'(', 6, 0},
        {'}', 6, 0},     {'"', 7, 0},     {'-', 8, 0},     {'\'', 9, 0},    {'0', 30, 0},
        {'9', 39, 0},    {0xD0, 90, 0},   {0xF0, 90, 0},   {0xDE, 91, 0},   {0xFE, 91, 0},
        {0x14A, 92, 0},  {0x14B, 92, 0},  {0x138, 93, 0},  {0x131, 58, 11}, {0x13F, 61, 12},
        {0x140, 61, 12}, {0xD8, 64, 15},  {0xF8, 64, 15},  {0x141, 61, 15}, {0x142, 61, 15},
        {0x110, 53, 16}, {0x111, 53, 16}, {0x126, 57, 16}, {0x127, 57, 16}, {0x166, 69, 16},
        {0x167, 69, 16}, {0x149, 63, 17}, {0xC6, 50, 19},  {0xE6, 50, 19},  {0xDF, 68, 19},
        {0x132, 58, 19}, {0x133, 58, 19}, {0x152, 64, 19}, {0x153, 64, 19}, {903, 1, 0},
        {907, 1, 0},     {909, 1, 0},     {930, 1, 0},     {962, 143, 0},   {383, 4, 0},
    };
    for (const Row& r : kRows) {
        EXPECT_EQ(GetCharAttr(r.c).nPrimary, r.nPrimary) << "U+" << std::hex << r.c;
        EXPECT_EQ(GetCharAttr(r.c).nSecondary, r.nSecondary) << "U+" << std::hex << r.c;
    }
    // The special case partners: ÿ and Ÿ, the dotted and dotless i, kra, final sigma.
    EXPECT_EQ(GetCharAttr(0xFF).nUpper, 376);
    EXPECT_EQ(GetCharAttr(376).nLower, 0xFF);
    EXPECT_EQ(GetCharAttr(304).nLower, 304);
    EXPECT_EQ(GetCharAttr(304).nUpper, 304);  // a capital stays a capital
    EXPECT_EQ(GetCharAttr(305).nLower, 305);
    EXPECT_EQ(GetCharAttr(305).nUpper, 73);
    EXPECT_EQ(GetCharAttr(312).nUpper, 312);
    EXPECT_EQ(GetCharAttr(962).nUpper, 931);
}

TEST(IntnCharTable, GeneratorReproducesTheCheckedInData) {
    std::string aCmd = std::string("python3 ") + QUARN_SOURCE_DIR + "/intl/chartab.py --check " +
                       QUARN_SOURCE_DIR + "/intl/chartabdata.cpp";
    std::string aProbe;
    if (!RunPython("print(1)", aProbe)) GTEST_SKIP() << "python3 not available";
    EXPECT_EQ(std::system(aCmd.c_str()), 0) << aCmd;
}

class IntnCharTest : public ::testing::Test {
protected:
    void TearDown() override { DeInitQuarn(); }
};

// Every byte of several encodings: its type and its case partners, as python3's codecs and
// the attribute rules above say.  "none" stands for an encoding without a byte table, where
// only the ASCII half is known.
TEST_F(IntnCharTest, EveryByteOfSeveralEncodings) {
    struct Encoding {
        USHORT nNumber;
        const char* pCodec;
    };
    const Encoding kEncodings[] = {{12, "latin_1"},   {1, "cp1252"},     {13, "iso8859_2"},
                                   {18, "iso8859_7"}, {20, "iso8859_9"}, {74, "koi8_r"},
                                   {34, "cp1251"},    {76, "none"}};
    std::string aProgram = std::string(kAttrOracle) + R"PY(
import sys
codec = sys.argv[1]
for b in range(256):
    if codec == "none":
        c = b if b < 128 else 0xF100 + b
    else:
        c = ord(bytes([b]).decode(codec, errors="replace"))
    lo, up, flags = attrs(c)
    def back(p):
        if codec == "none":
            return p if b < 128 else b
        if p in (384, c):
            return b
        try:
            e = chr(p).encode(codec)
        except UnicodeEncodeError:
            return b
        return e[0] if len(e) == 1 and e[0] != 0 else b
    print(b, flags, back(lo), back(up))
)PY";
    International aIntn(1033, 1033);
    for (const Encoding& e : kEncodings) {
        std::string aOut;
        if (!RunPython(aProgram + "' '" + e.pCodec, aOut)) GTEST_SKIP() << "python3 not available";
        std::istringstream aIn(aOut);
        int b, nFlags, nLower, nUpper, nRows = 0;
        while (aIn >> b >> nFlags >> nLower >> nUpper) {
            char c = static_cast<char>(b);
            EXPECT_EQ(aIntn.GetCharType(c, e.nNumber), nFlags) << e.pCodec << " byte " << b;
            EXPECT_EQ(static_cast<unsigned char>(aIntn.Lower(c, e.nNumber)), nLower)
                << e.pCodec << " lower of byte " << b;
            EXPECT_EQ(static_cast<unsigned char>(aIntn.Upper(c, e.nNumber)), nUpper)
                << e.pCodec << " upper of byte " << b;
            ++nRows;
        }
        EXPECT_EQ(nRows, 256) << e.pCodec;
    }
}

TEST_F(IntnCharTest, ClassificationEdges) {
    International aIntn(1033, 1033);
    EXPECT_EQ(aIntn.GetCharType('a', kLatin1), CHARTYPE_LETTER | CHARTYPE_LOWER);
    EXPECT_EQ(aIntn.GetCharType('A', kLatin1), CHARTYPE_LETTER | CHARTYPE_UPPER);
    EXPECT_EQ(aIntn.GetCharType('5', kLatin1), CHARTYPE_DIGIT);
    EXPECT_EQ(aIntn.GetCharType('#', kLatin1), CHARTYPE_OTHER);
    EXPECT_EQ(aIntn.GetCharType('a', TEXTENCODING_SYSTEM), CHARTYPE_LETTER | CHARTYPE_LOWER);
    for (USHORT nOff : {0, 10}) {
        EXPECT_EQ(aIntn.GetCharType('a', nOff), 0) << nOff;
        EXPECT_EQ(aIntn.Lower('A', nOff), 'A') << nOff;
        EXPECT_EQ(aIntn.Upper('a', nOff), 'a') << nOff;
        EXPECT_FALSE(aIntn.IsStringType("", CHARTYPE_LETTER, nOff)) << nOff;
    }

    struct Row {
        const char* pText;
        BYTE nMask;
        BOOL bExpected;
    };
    const Row kRows[] = {
        {"abc", CHARTYPE_LETTER, TRUE},
        {"ab1", CHARTYPE_LETTER, FALSE},
        {"ab1", CHARTYPE_LETTER | CHARTYPE_DIGIT, TRUE},
        {"\xc4pfel", CHARTYPE_LETTER, TRUE},
        {"\xc4pfel", CHARTYPE_UPPER, FALSE},
        {"ABC", CHARTYPE_UPPER, TRUE},
        {"a b", CHARTYPE_LETTER, FALSE},
        {"", CHARTYPE_DIGIT, TRUE},
        {"12", 0, FALSE},
        {"\xb5", CHARTYPE_OTHER, TRUE},  // the micro sign is a sign here
    };
    for (const Row& r : kRows)
        EXPECT_EQ(aIntn.IsStringType(r.pText, r.nMask, kLatin1), r.bExpected)
            << r.pText << " mask " << int(r.nMask);
}

TEST_F(IntnCharTest, TurkishDottedCapitalStaysCapital) {
    International aIntn(1055, 1055);
    constexpr USHORT kLatin5 = 20;  // ISO 8859-9: 0xDD İ, 0xFD ı
    EXPECT_EQ(aIntn.Upper('\xdd', kLatin5), '\xdd');
    EXPECT_EQ(aIntn.Lower('\xdd', kLatin5), '\xdd');
    EXPECT_EQ(aIntn.Upper('\xfd', kLatin5), 'I');
    EXPECT_EQ(aIntn.Lower('\xfd', kLatin5), '\xfd');
    EXPECT_EQ(Text(aIntn.Upper(String("\xdd"
                                      "stanbul"),
                               kLatin5)),
              "\xdd"
              "STANBUL");
}

TEST_F(IntnCharTest, MappingTextsInPlace) {
    International aIntn(1033, 1033);
    struct Row {
        const char* pText;
        USHORT nEncoding;
        const char* pLower;
        const char* pUpper;
    };
    const Row kRows[] = {
        {"Stra\xdf"
         "e",
         kLatin1,
         "stra\xdf"
         "e",
         "STRA\xdf"
         "E"},                                                         // ß has no capital
        {"\xc4pfel \xff", kLatin1, "\xe4pfel \xff", "\xc4PFEL \xff"},  // no Ÿ in 8859-1
        {"\xff", 1, "\xff", "\x9f"},                                   // windows-1252 has Ÿ
        {"\xc3\xa9t\xc3\xa9", TEXTENCODING_UTF8, "\xc3\xa9t\xc3\xa9", "\xc3\xa9T\xc3\xa9"},
        {"\xe1\xdc\xf2", 18, "\xe1\xdc\xf2", "\xc1\xb6\xd3"},  // αάς -> ΑΆΣ
        {"Mixed 12!", 0, "Mixed 12!", "Mixed 12!"},            // services off
        {"Mixed 12!", 10, "Mixed 12!", "Mixed 12!"},
        {"", kLatin1, "", ""},
    };
    for (const Row& r : kRows) {
        EXPECT_EQ(Text(aIntn.Lower(String(r.pText), r.nEncoding)), r.pLower) << r.pText;
        EXPECT_EQ(Text(aIntn.Upper(String(r.pText), r.nEncoding)), r.pUpper) << r.pText;
    }

    // A text that does not change keeps its shared block; the first change copies it and
    // leaves the other handle alone.
    String aOriginal("abc 123");
    String aCopy(aOriginal);
    aIntn.ToLower(aCopy, kLatin1);
    EXPECT_EQ(aCopy.GetData(), aOriginal.GetData());
    aIntn.ToUpper(aCopy, kLatin1);
    EXPECT_NE(aCopy.GetData(), aOriginal.GetData());
    EXPECT_EQ(Text(aCopy), "ABC 123");
    EXPECT_EQ(Text(aOriginal), "abc 123");
    String aFixed("ABC");
    const StringData* pBefore = aFixed.GetData();
    aIntn.ToUpper(aFixed, kLatin1);
    EXPECT_EQ(aFixed.GetData(), pBefore);
}

TEST_F(IntnCharTest, IndexCharacter) {
    International aIntn(1033, 1033);
    struct Row {
        const char* pText;
        USHORT nEncoding;
        char cExpected;
    };
    const Row kRows[] = {
        {"  \xc9"
         "clair",
         kLatin1, 'E'},
        {"9 lives", kLatin1, 1},
        {"", kLatin1, 0},
        {"   ", kLatin1, 1},              // only skippable characters
        {"\"-'\x01zebra", kLatin1, 'Z'},  // quotes, hyphen, apostrophe, control skipped
        {"_a", kLatin1, 1},               // the underscore is not skipped
        {"\xf1u", kLatin1, 'N'},
        {"\xdf", kLatin1, 'S'},
        {"\xf0"
         "a",
         kLatin1, 1},         // eth sorts after z: no index letter
        {"\xe1\xe2", 18, 1},  // Greek letters lie above U+017F
        {"\xa1"
         "Ola",
         13, 'A'},        // Ą in ISO 8859-2
        {"apple", 0, 0},  // services off
        {"\xc3\xa9t\xc3\xa9", TEXTENCODING_UTF8, 1},
    };
    for (const Row& r : kRows)
        EXPECT_EQ(aIntn.GetIndexChar(r.pText, 0, r.nEncoding), r.cExpected) << r.pText;
}

TEST_F(IntnCharTest, QuotationCharactersFallBack) {
    struct Row {
        LanguageId eLanguage;
        bool bDouble;
        bool bEnd;
        USHORT nEncoding1;
        USHORT nEncoding2;
        char cExpected;
        BYTE nUsedSecond;
    };
    // German marks: single ‚ ‘ (alternative ' '), double „ “ (alternative » «).
    const Row kRows[] = {
        {1031, true, true, kLatin1, kLatin1, '\xab', 0},  // „ “ not in 8859-1: « of » «
        {1031, true, false, kLatin1, kLatin1, '\xbb', 0},
        {1031, true, false, kLatin1, 1, '\x84', 1},  // windows-1252 has „ “
        {1031, true, true, kLatin1, 1, '\x93', 1},
        {1031, true, false, 1, kLatin1, '\x84', 0},
        {1031, false, false, kLatin1, kLatin1, '\'', 0},  // ‚ ‘ missing: the alternative
        {1031, false, true, 1, kLatin1, '\x91', 0},
        {1031, true, true, 11, 11, '"', 0},  // ASCII has neither pair
        {1031, true, true, 0, 0, '"', 0},
        {1036, true, false, kLatin1, kLatin1, '\xab', 0},  // French « »
        {1036, true, true, kLatin1, kLatin1, '\xbb', 0},
        {1036, false, false, kLatin1, kLatin1, '\'', 0},
        {1036, false, false, 11, 11, '\'', 0},
    };
    for (const Row& r : kRows) {
        International aIntn(r.eLanguage, r.eLanguage);
        BYTE nUsed = 7;
        char c =
            r.bDouble
                ? (r.bEnd
                       ? aIntn.GetDoubleQuotationMarkEndChar(r.nEncoding1, r.nEncoding2, &nUsed)
                       : aIntn.GetDoubleQuotationMarkStartChar(r.nEncoding1, r.nEncoding2, &nUsed))
                : (r.bEnd ? aIntn.GetQuotationMarkEndChar(r.nEncoding1, r.nEncoding2, &nUsed)
                          : aIntn.GetQuotationMarkStartChar(r.nEncoding1, r.nEncoding2, &nUsed));
        EXPECT_EQ(c, r.cExpected) << r.eLanguage << (r.bDouble ? " double" : " single")
                                  << (r.bEnd ? " end" : " start") << " in " << r.nEncoding1 << "/"
                                  << r.nEncoding2;
        EXPECT_EQ(nUsed, r.nUsedSecond);
    }

    // The main pair in the second encoding comes before the alternative pair in the first,
    // and a pair counts only when both its characters convert.
    International aIntn(1033, 1033);
    aIntn.SetDoubleQuotationMarkStart(0x201E);
    aIntn.SetDoubleQuotationMarkEnd(0x201C);
    aIntn.SetDoubleQuotationMarkAltStart(0x00AB);
    aIntn.SetDoubleQuotationMarkAltEnd(0x00BB);
    EXPECT_EQ(aIntn.GetDoubleQuotationMarkStartChar(kLatin1, 1, nullptr), '\x84');
    aIntn.SetDoubleQuotationMarkEnd(0x0022);
    BYTE nUsed = 7;
    EXPECT_EQ(aIntn.GetDoubleQuotationMarkEndChar(kLatin1, TEXTENCODING_UTF8, &nUsed), '\xbb');
    EXPECT_EQ(nUsed, 0);
    aIntn.SetQuotationMarkStart(0x10000);  // beyond 16 bits: never a byte
    aIntn.SetQuotationMarkEnd(0x27);
    EXPECT_EQ(aIntn.GetQuotationMarkEndChar(kLatin1, kLatin1, &nUsed), '\'');
}

// Callbacks of a record registered under an identifier of its own.
constexpr LanguageId kTestLanguage = 0x7E01;
USHORT gLastEncoding = 0;
LanguageId gLastLanguage = 0;
USHORT gLastArg = 0;

BYTE AllLetters(char, USHORT nEncoding, LanguageId eLanguage) {
    gLastEncoding = nEncoding;
    gLastLanguage = eLanguage;
    return CHARTYPE_LETTER;
}
char ToX(char c, USHORT, LanguageId) {
    return c == ' ' ? 0 : 'x';
}
char ToY(char, USHORT, LanguageId) {
    return 'y';
}
StringCompare AlwaysGreater(const String&, const String&, USHORT nFlags, USHORT nEncoding,
                            LanguageId) {
    gLastEncoding = nEncoding;
    gLastArg = nFlags;
    return COMPARE_GREATER;
}
char IndexQ(const String&, USHORT nArg, USHORT, LanguageId) {
    gLastArg = nArg;
    return 'Q';
}

TEST_F(IntnCharTest, LanguageCallbacksReplaceTheTable) {
    LanguageTable aTable;
    aTable.eLanguage = kTestLanguage;
    aTable.pCharTypeFunc = &AllLetters;
    aTable.pLowerFunc = &ToX;
    aTable.pUpperFunc = &ToY;
    aTable.pCompareFunc = &AlwaysGreater;
    aTable.pIndexCharFunc = &IndexQ;
    International::RegisterLanguageData(aTable);
    International aIntn(kTestLanguage, 1033);

    EXPECT_EQ(aIntn.GetCharType('1', kLatin1), CHARTYPE_LETTER);
    EXPECT_EQ(gLastLanguage, kTestLanguage);
    EXPECT_TRUE(aIntn.IsStringType("12 #", CHARTYPE_LETTER, kLatin1));
    EXPECT_EQ(aIntn.Lower('A', kLatin1), 'x');
    EXPECT_EQ(aIntn.Upper('a', kLatin1), 'y');
    // A zero from the callback leaves the character as it is.
    EXPECT_EQ(Text(aIntn.Lower(String("A B"), kLatin1)), "x x");
    EXPECT_EQ(Text(aIntn.Upper(String("A B"), kLatin1)), "yyy");
    EXPECT_EQ(aIntn.Compare("a", "b", 1, kLatin1), COMPARE_GREATER);
    EXPECT_EQ(gLastArg, 1);
    EXPECT_EQ(aIntn.GetIndexChar("", 42, kLatin1), 'Q');
    EXPECT_EQ(gLastArg, 42);
    // The callbacks see the system character set, not 9.
    aIntn.GetCharType('a', TEXTENCODING_SYSTEM);
    EXPECT_NE(gLastEncoding, TEXTENCODING_SYSTEM);
    EXPECT_NE(gLastEncoding, 0);
    // With the services off they are not asked.
    EXPECT_EQ(aIntn.GetCharType('a', 0), 0);
    EXPECT_EQ(aIntn.Lower('A', 10), 'A');
    EXPECT_EQ(aIntn.GetIndexChar("abc", 1, 0), 0);
    // CompareEqual goes through the lower-case callback.
    EXPECT_TRUE(aIntn.CompareEqual("AB", "cd", 1, kLatin1));
    EXPECT_FALSE(aIntn.CompareEqual("AB", "cd", 0, kLatin1));
}

}  // namespace
