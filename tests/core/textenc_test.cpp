// Text encodings: the system character set, the code set table, the block conversions with
// their growth rules, the cached tables (judged by python3's codecs) and String's conversions.
#include <gtest/gtest.h>
#include <locale.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fen/fen.hpp>
#include <fen/textcvt.hpp>
#include <quarn/core/startup.hpp>
#include <quarn/core/string.hpp>
#include <quarn/core/textenc.hpp>
#include <quarn/core/unistring.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "core/quarndata_impl.hpp"
#include "core/textenc_impl.hpp"

namespace {

// Checks text conversion between byte encodings and UTF-16, mostly against what python3 produces.
// Tests with many cases build one script, run it once through RunPython and read the answers line
// by line, so cases must be visited in the same order when the script is written and when its
// output is read. Bytes travel as hex in both directions, which keeps zeros and undecodable bytes
// intact. The other tests use fixed rows, or compare block pointers to see whether storage was
// shared. The cached tables and the system character set last beyond one test, so their tests
// reset them or need a process of their own.
typedef std::u16string U16;

// Returns what the script printed. If the file cannot be created or fully written, or python3
// gives no output, the result is empty and the callers' getline assertions fail.
std::string RunPython(const std::string& script) {
    char path[] = "/tmp/textenc_testXXXXXX";
    int fd = mkstemp(path);
    if (fd < 0) return "";
    // A short write counts as failure, so a cut-off script is never run.
    bool ok = write(fd, script.data(), script.size()) == static_cast<ssize_t>(script.size());
    close(fd);
    std::string out;
    if (ok) {
        FILE* f = popen((std::string("python3 ") + path).c_str(), "r");
        if (f) {
            char buf[4096];
            size_t n;
            while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
            // pclose waits for python3 to end, so the file is removed only after the interpreter
            // has finished with it.
            pclose(f);
        }
    }
    unlink(path);
    return out;
}

// Lower-case digits match the output of Python's hex(), so the strings compare directly.
std::string Hex(const std::string& bytes) {
    static const char* d = "0123456789abcdef";
    std::string h;
    // The unsigned type keeps the shift from giving a negative index for bytes from 0x80 up: 0xE9
    // gives "e9".
    for (unsigned char c : bytes) {
        h += d[c >> 4];
        h += d[c & 15];
    }
    return h;
}

// Writes the high byte first and no byte order mark, as Python's utf-16-be codec does: U+20AC
// gives "20ac". Surrogates pass through as separate units.
std::string Utf16beHex(const U16& s) {
    std::string b;
    for (char16_t u : s) {
        b += static_cast<char>(u >> 8);
        b += static_cast<char>(u & 0xFF);
    }
    return Hex(b);
}

// Taking the length from Len keeps zero bytes inside the text, which some expected results
// contain.
std::string Bytes(const String& s) {
    return std::string(s.GetBuffer(), s.Len());
}
U16 Units(const UniString& s) {
    return U16(reinterpret_cast<const char16_t*>(s.GetBuffer()), s.Len());
}
const USHORT* U(const char16_t* p) {
    return reinterpret_cast<const USHORT*>(p);
}

// ---- System character set ----

// Run by ctest once per environment (tests/core/tests.cmake), each in a process of its own:
// the set is found once and kept for the life of the process.
TEST(SystemCharSet, FromEnvironment) {
    const char* pExpect = std::getenv("QUARN_TEST_SYSTEM_CHARSET");
    if (!pExpect) GTEST_SKIP() << "run by ctest with a prepared environment";
    if (std::getenv("QUARN_TEST_NEEDS_LOCALE")) {
        if (!setlocale(LC_CTYPE, "")) GTEST_SKIP() << "the locale could not be built here";
        // Undoes the probe above. Otherwise the LC_CTYPE check further down could pass on the
        // probe's own setting and not on what GetSystemCharSet did.
        setlocale(LC_CTYPE, "C");
    }
    EXPECT_EQ(GetSystemCharSet(), std::atoi(pExpect));
    // The second call must give the same answer, now that the set has been determined.
    EXPECT_EQ(GetSystemCharSet(), std::atoi(pExpect)) << "kept";
    if (const char* pCType = std::getenv("QUARN_TEST_CTYPE")) {
        // the category stays at the environment's locale
        EXPECT_STREQ(setlocale(LC_CTYPE, nullptr), pCType);
    }
    // encoding 9 converts as the set it stands for
    UniString aText("\xE9", TEXTENCODING_SYSTEM, 0x333);
    UniString aSame("\xE9", GetSystemCharSet(), 0x333);
    EXPECT_TRUE(aText == aSame);
}

TEST(SystemCharSet, CodeSetTableIsSortedAndSearchable) {
    // Strictly ascending order without regard to case also rules out two entries that differ only
    // in case. Writing i + 1 < n avoids the wrap-around that n - 1 would have for an empty table.
    for (std::size_t i = 0; i + 1 < nImplCodeSets; ++i)
        EXPECT_LT(kvt_str_compareIgnoreCase(aImplCodeSets[i].pName, aImplCodeSets[i + 1].pName), 0)
            << aImplCodeSets[i].pName;
    for (std::size_t i = 0; i < nImplCodeSets; ++i) {
        std::string aLower(aImplCodeSets[i].pName);
        // tolower is undefined for negative values other than EOF, hence the cast through unsigned
        // char.
        for (char& c : aLower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_EQ(ImplCodeSetEncoding(aImplCodeSets[i].pName), aImplCodeSets[i].eEncoding);
        EXPECT_EQ(ImplCodeSetEncoding(aLower.c_str()), aImplCodeSets[i].eEncoding) << aLower;
    }
    struct Row {
        const char* pName;
        TextEncoding e;
    };
    // 0 means no match. A match takes the whole name: "ISO8859" is too short and "UTF-88" too
    // long, so neither finds the entry it resembles.
    const Row aRows[] = {
        {"ISO8859-15", 22},
        {"iso8859-15", 22},
        {"ISO-8859-15", 22},
        {"ANSI_X3.4-1968", 12},
        {"646", 12},
        {"EUC-JP", 69},
        {"eucJP", 69},
        {"UTF-8", 76},
        {"PCK", 60},
        {"TIS620.2533", 0},
        {"ISO8859-13", 0},
        {"5601", 0},
        {"", 0},
        {"ISO8859", 0},
        {"UTF-88", 0},
        {"zzz", 0},
    };
    for (const auto& r : aRows) EXPECT_EQ(ImplCodeSetEncoding(r.pName), r.e) << r.pName;
    EXPECT_EQ(ImplCodeSetEncoding(nullptr), 0);
}

TEST(Langcode, EncodingTable) {
    // Codes 0, 44, 49 and 0xFFFF all give encoding 1.
    const std::pair<USHORT, TextEncoding> aRows[] = {
        {7, 34},  {30, 35}, {48, 33}, {81, 60}, {82, 62}, {86, 61}, {88, 63},
        {90, 36}, {96, 38}, {97, 37}, {49, 1},  {0, 1},   {44, 1},  {0xFFFF, 1},
    };
    for (const auto& r : aRows) EXPECT_EQ(Langcode2TextEncoding(r.first), r.second) << r.first;
}

// ---- Block conversions ----

// Texts of a stateful encoding whose length in bytes no first guess can know: every size ends
// in a whole conversion, and python3 reads it back.
TEST(BlockConversion, GrowsUntilTheWholeTextFits) {
    std::vector<U16> aTexts;
    // n runs 1, 4, 7 up to 40, which makes 14 sizes and 42 texts.
    for (int n = 1; n <= 40; n += 3) {
        U16 a, b, c;
        for (int i = 0; i < n; ++i) {
            a += u'a';
            a += u'\u65e5';  // each switch costs an escape sequence
            b += u'\u20ac';
            c += u"\u00e9x";
        }
        aTexts.push_back(a);
        aTexts.push_back(b);
        aTexts.push_back(c);
    }
    const std::pair<TextEncoding, const char*> aEncodings[] = {
        {72, "iso2022_jp"}, {75, "utf_7"}, {76, "utf_8"}, {80, "iso2022_kr"}};
    std::string aScript = "rows = [";
    std::vector<U16> aExpect;
    for (const auto& e : aEncodings) {
        for (const U16& t : aTexts) {
            // A skipped text adds neither a script row nor an expected text, so the output lines
            // still pair up with aExpect.
            if (e.first == 72 && t.find(u'\u65e5') == U16::npos) continue;  // JIS: no é or €
            if (e.first == 80 && t != aTexts[0] && t.find(u'\u65e5') == U16::npos) continue;
            // The constructor reads up to the terminating zero, which c_str supplies.
            String aStr(U(t.c_str()), e.first, 0x1F66);
            ASSERT_GT(aStr.Len(), 0);
            // python3 decodes the produced bytes instead of encoding the text itself, so any valid
            // choice of escape sequences passes.
            aScript += "('" + std::string(e.second) + "','" + Hex(Bytes(aStr)) + "'),";
            aExpect.push_back(t);
        }
    }
    aScript +=
        "]\nfor c, h in rows:\n    print(bytes.fromhex(h).decode(c).encode('utf-16-be').hex())\n";
    std::istringstream aLines(RunPython(aScript));
    for (const U16& t : aExpect) {
        std::string aLine;
        // Stops at the first missing line, so an absent python3 or a decoding error fails the test
        // instead of leaving it without checks.
        ASSERT_TRUE(std::getline(aLines, aLine)) << "python3";
        EXPECT_EQ(aLine, Utf16beHex(t));
    }
}

// Runs of plain characters of every length before wide characters, surrogate pairs and lone
// surrogates (replaced under 0x1F66), so that a first target or a block of the converters'
// fast paths ends at every place of the text: the block must hold exactly python's bytes,
// nothing lost or doubled where one of them ended.
TEST(BlockConversion, GrowingKeepsEveryByteWhereTheFirstTargetFilled) {
    // The tail has 13 units and, once lone surrogates are replaced, 27 UTF-8 bytes, with
    // characters of one to four bytes. Three tails after 5 plain characters make 44 units and 86
    // bytes.
    const U16 aTail = u"\U0001F600\u00e9\xD800\u65e5\xDC00x\U0001D11E\uffff\u07ffyz";
    std::vector<U16> aTexts;
    for (size_t nPlain = 0; nPlain < 40; ++nPlain) {
        U16 t(nPlain, u'q');
        for (int k = 0; k < 3; ++k) t += aTail;
        aTexts.push_back(t);
    }
    std::string aScript = "import sys\nfor h in [";
    for (const U16& t : aTexts) {
        // Python's strict utf-16 decoder would raise an error on a lone surrogate, so the script
        // gets U+FFFD in its place. The String constructor below still gets the original text.
        U16 aReplaced = t;  // what the flag word makes of lone surrogates
        for (size_t i = 0; i < aReplaced.size(); ++i) {
            char16_t u = aReplaced[i];
            bool bHigh = u >= 0xD800 && u < 0xDC00, bLow = u >= 0xDC00 && u < 0xE000;
            if (bHigh && i + 1 < aReplaced.size() && aReplaced[i + 1] >= 0xDC00 &&
                aReplaced[i + 1] < 0xE000) {
                // Steps over the low half of a valid pair, which would otherwise be taken for a
                // lone surrogate in the next round.
                ++i;
                continue;
            }
            if (bHigh || bLow) aReplaced[i] = 0xFFFD;
        }
        aScript += "'" + Utf16beHex(aReplaced) + "',";
    }
    aScript += "]:\n    print(bytes.fromhex(h).decode('utf-16-be').encode('utf-8').hex())\n";
    std::istringstream aLines(RunPython(aScript));
    for (const U16& t : aTexts) {
        SCOPED_TRACE(t.size());
        std::string aLine;
        ASSERT_TRUE(std::getline(aLines, aLine)) << "python3";
        String aStr(U(t.c_str()), TEXTENCODING_UTF8, 0x1F66);
        EXPECT_EQ(Hex(Bytes(aStr)), aLine);
        // The terminating zero must follow the last byte after the block has grown, too.
        EXPECT_EQ(aStr.GetBuffer()[aStr.Len()], 0);
    }
}

TEST(BlockConversion, CutsAtTheLimitOfEachType) {
    // 40000 units of a two-byte UTF-8 character: at most 65527 bytes, whole characters only
    std::vector<USHORT> aLong(40000, 0xE9);
    // The constructor finds the end of the text by its zero unit.
    aLong.push_back(0);
    String aUtf8(aLong.data(), TEXTENCODING_UTF8, 0x1F66);
    EXPECT_LE(aUtf8.Len(), STRING_MAXLEN);
    // The limit is odd and the characters take two bytes, so the longest whole result is 65526
    // bytes, or 32763 characters.
    EXPECT_GE(aUtf8.Len(), STRING_MAXLEN - 1);
    EXPECT_EQ(aUtf8.Len() % 2, 0);
    EXPECT_EQ(aUtf8.GetBuffer()[aUtf8.Len()], 0);
    // and 70000 bytes of 8-bit text give at most 32759 units
    std::string aBytes(70000, 'q');
    UniString aUni(aBytes.c_str(), TEXTENCODING_ISO_8859_1, 0x333);
    // One byte gives one unit here, so the cut falls exactly on the limit.
    EXPECT_EQ(aUni.Len(), UNISTRING_MAXLEN);
    EXPECT_EQ(aUni.GetBuffer()[aUni.Len()], 0);
}

// A first target sized by the average bytes per character is too small here; the one retry at
// the byte count holds every text.
TEST(BlockConversion, EightBitRetriesOnceAtTheByteCount) {
    struct Row {
        TextEncoding e;
        std::string aBytes;
        U16 aText;
    };
    // Encoding 0xFFFE reads four big-endian bytes per character and 0xFFFF reads two, so 8 bytes
    // give U+1D11E and A, three units in all. In the last row, escape sequences bring 14 bytes
    // down to 7 units. The literals are split because a hex escape would take in a following A or
    // B, and lengths are given because of the zero bytes.
    const Row aRows[] = {
        {0xFFFE,
         std::string("\x00\x01\xD1\x1E\x00\x00\x00"
                     "A",
                     8),
         u"\U0001D11EA"},
        {0xFFFF,
         std::string("\x00"
                     "A\x00"
                     "B",
                     4),
         u"AB"},
        {64, "plain ascii", u"plain ascii"},
        {72, "abc\x1b$BF|\x1b(Bdef", u"abc\u65e5def"},
    };
    for (const auto& r : aRows) {
        // The text goes through a String with an explicit length, since a plain character pointer
        // would end at the first zero byte.
        UniString a(String(r.aBytes.data(), static_cast<USHORT>(r.aBytes.size())), r.e, 0x333);
        EXPECT_EQ(Units(a), r.aText) << r.e;
    }
}

TEST(BlockConversion, NothingWrittenGivesTheStaticEmptyBlocks) {
    // Latin-1 has no euro sign and the flag drops it, so nothing is left. The pointer comparison
    // then shows that the shared empty block is used and not a new block of length 0.
    String aNothing(U(u"\u20ac\u20ac"), TEXTENCODING_ISO_8859_1, TEXTCONV_FROMUNICODE_OMIT);
    EXPECT_EQ(aNothing.GetData(), String::GetEmptyData());
    // Encoding 66 cannot be converted, which gives the same empty block and not an error.
    String aUnknown(U(u"abc"), 66, 0x1F66);
    EXPECT_EQ(aUnknown.GetData(), String::GetEmptyData());
    // The cast selects the constructor for unit text. A null pointer is accepted as empty text.
    String aNull(static_cast<const USHORT*>(nullptr), TEXTENCODING_UTF8, 0x1F66);
    EXPECT_EQ(aNull.Len(), 0);
    UniString aNone("\x81\x81", 1, 0x222);  // undefined bytes left out
    EXPECT_EQ(aNone.GetData(), UniString::GetEmptyData());
    EXPECT_EQ(UniString("", 76, 0x333).GetData(), UniString::GetEmptyData());
    EXPECT_EQ(UniString(static_cast<const char*>(nullptr), 76, 0x333).Len(), 0);
}

// ---- Cached tables ----

TEST(CharSetTables, UnicodeTableIsCachedAndRebuiltAfterDeInit) {
    // Drops tables that earlier tests in this process may have cached, so the first call has to
    // build one.
    DeInitQuarn();
    const USHORT* p = GetCharSetToUnicodeTable(TEXTENCODING_ISO_8859_1);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p[0xE9], 0xE9);
    EXPECT_EQ(GetCharSetToUnicodeTable(TEXTENCODING_ISO_8859_1), p) << "cached";
    EXPECT_NE(GetQuarnData()->pFirstCharToUniTable, nullptr);
    const USHORT* p1252 = GetCharSetToUnicodeTable(1);
    ASSERT_NE(p1252, nullptr);
    // Byte 0x80 is the euro sign in windows-1252. 0x81 has no character there and gets U+FFFD.
    EXPECT_EQ(p1252[0x80], 0x20AC);
    EXPECT_EQ(p1252[0x81], 0xFFFD);
    // A 256-entry table cannot describe a multi-byte encoding, so UTF-8 gets null, as do encodings
    // 64 and 66.
    EXPECT_EQ(GetCharSetToUnicodeTable(TEXTENCODING_UTF8), nullptr);
    EXPECT_EQ(GetCharSetToUnicodeTable(64), nullptr);
    EXPECT_EQ(GetCharSetToUnicodeTable(66), nullptr);
    // Fills the list of pair tables as well, so that finding it empty after DeInitQuarn proves
    // something.
    ASSERT_NE(GetCharSetConvertTable(1, 12, TRUE), nullptr);

    DeInitQuarn();
    EXPECT_EQ(GetQuarnData()->pFirstCharToUniTable, nullptr);
    EXPECT_EQ(GetQuarnData()->pFirstCharToCharTable, nullptr);
    p = GetCharSetToUnicodeTable(TEXTENCODING_ISO_8859_1);
    ASSERT_NE(p, nullptr) << "built again";
    EXPECT_EQ(p[0xFF], 0xFF);
    EXPECT_NE(GetQuarnData()->pFirstCharToUniTable, nullptr);
    // Empties the list without a full DeInitQuarn.
    DeleteCharSetTables();
    EXPECT_EQ(GetQuarnData()->pFirstCharToUniTable, nullptr);
}

// Table B gives what python3 makes of each byte with errors='replace' on both sides; table A
// the strict result, or 0 where the target lacks the character.
TEST(CharSetTables, PairTablesMatchPythonCodecs) {
    struct Pair {
        TextEncoding nSource, nTarget;
        const char *pSource, *pTarget;
    };
    const Pair aPairs[] = {{1, 12, "cp1252", "latin-1"},    {12, 1, "latin-1", "cp1252"},
                           {33, 13, "cp1250", "iso8859_2"}, {13, 33, "iso8859_2", "cp1250"},
                           {74, 34, "koi8_r", "cp1251"},    {3, 12, "cp437", "latin-1"},
                           {22, 11, "iso8859_15", "ascii"}, {16, 30, "iso8859_5", "cp866"}};
    // The script prints two lines of 512 hex digits per pair, table A and then table B. Byte 0x80
    // from cp1252 to latin-1 gives 00 in A, where strict encoding fails, and 3f, a question mark,
    // in B.
    std::string aScript = "pairs = [";
    for (const auto& p : aPairs)
        aScript += "('" + std::string(p.pSource) + "','" + p.pTarget + "'),";
    aScript +=
        "]\n"
        "for s, t in pairs:\n"
        "    a = []; b = []\n"
        "    for i in range(256):\n"
        "        u = bytes([i]).decode(s, 'replace')\n"
        "        b.append(u.encode(t, 'replace')[:1].hex())\n"
        "        try: a.append(u.encode(t).hex())\n"
        "        except Exception: a.append('00')\n"
        "    print(''.join(a)); print(''.join(b))\n";
    std::istringstream aLines(RunPython(aScript));
    for (const auto& p : aPairs) {
        SCOPED_TRACE(p.pSource + std::string(" to ") + p.pTarget);
        std::string aHexA, aHexB;
        // The left operand is read first, which matches the order in which the script prints the
        // two tables.
        ASSERT_TRUE(std::getline(aLines, aHexA) && std::getline(aLines, aHexB)) << "python3";
        // FALSE asks for table A and TRUE for table B.
        const BYTE* pA = GetCharSetConvertTable(p.nSource, p.nTarget, FALSE);
        const BYTE* pB = GetCharSetConvertTable(p.nSource, p.nTarget, TRUE);
        ASSERT_NE(pA, nullptr);
        ASSERT_NE(pB, nullptr);
        EXPECT_EQ(Hex(std::string(reinterpret_cast<const char*>(pA), 256)), aHexA);
        EXPECT_EQ(Hex(std::string(reinterpret_cast<const char*>(pB), 256)), aHexB);
    }
    // Neither side may be multi-byte: the first call has such a target, the second such a source.
    EXPECT_EQ(GetCharSetConvertTable(12, TEXTENCODING_UTF8, TRUE), nullptr);
    EXPECT_EQ(GetCharSetConvertTable(64, 12, FALSE), nullptr);
}

// ---- String conversions ----

TEST(StringConvert, InPlaceByTableOrThroughUnicode) {
    struct Row {
        std::string aText;
        TextEncoding nSource, nTarget;
        BOOL bTable;
        std::string aExpect;
    };
    // bTable decides what a character missing from the target becomes: 0x80 from encoding 1 to 12
    // gives a question mark with TRUE and a zero byte with FALSE. Encoding 10 puts byte 0x41 at
    // U+F041, which is EF 81 81 in UTF-8. Encoding 0 on either side leaves the text alone.
    const Row aRows[] = {
        {"caf\xE9", 12, 76, TRUE, "caf\xC3\xA9"},
        {"caf\xC3\xA9", 76, 12, TRUE, "caf\xE9"},
        {"\x80 \xE9", 1, 12, TRUE, "? \xE9"},
        {"\x80"
         "a",
         1, 12, FALSE, std::string("\0a", 2)},
        {"\xE6\xF8", 12, 72, TRUE, "??"},
        {"\xC1", 34, 74, TRUE, "\xE2"},  // Cyrillic Be, windows-1251 to KOI8-R
        {"A", 10, 76, TRUE, "\xEF\x81\x81"},
        {"\xEF\x81\x81", 76, 10, TRUE, "A"},
        {"A\xE9", 10, 12, TRUE, "A\xE9"},  // 10 converts only with UTF-7 and UTF-8
        {"A\xE9", 12, 10, TRUE, "A\xE9"},
        {"abc", 0, 12, TRUE, "abc"},
        {"abc", 12, 0, TRUE, "abc"},
    };
    for (const auto& r : aRows) {
        SCOPED_TRACE(Hex(r.aText) + " " + std::to_string(r.nSource) + " to " +
                     std::to_string(r.nTarget));
        String a(r.aText.c_str());
        // The length may change in place: "café" grows from 4 to 5 bytes on the way to UTF-8 and
        // shrinks again on the way back.
        a.Convert(r.nSource, r.nTarget, r.bTable);
        EXPECT_EQ(Hex(Bytes(a)), Hex(r.aExpect));
    }
}

// A conversion that changes no byte must keep the block shared with the copy's source. One that
// does change bytes must first give the string its own block, or the other holder would see the
// new text.
TEST(StringConvert, BlocksStayShared) {
    String aAscii("plain text");
    String aCopy(aAscii);
    aCopy.Convert(12, 12, TRUE);
    EXPECT_EQ(aCopy.GetData(), aAscii.GetData());
    // Source encoding 0 means no conversion, even with UTF-8 as the target.
    aCopy.Convert(0, 76, TRUE);
    EXPECT_EQ(aCopy.GetData(), aAscii.GetData());
    aCopy.Convert(1, 12, TRUE);  // every byte maps to itself
    EXPECT_EQ(aCopy.GetData(), aAscii.GetData());
    String aLatin("\xE9t\xE9");
    String aOther(aLatin);
    aOther.Convert(12, 13, TRUE);  // é is at 0xE9 in both
    EXPECT_EQ(aOther.GetData(), aLatin.GetData());
    aOther.Convert(12, 16, TRUE);  // Cyrillic has none
    EXPECT_NE(aOther.GetData(), aLatin.GetData());
    EXPECT_EQ(Bytes(aOther), "?t?");
    EXPECT_EQ(Bytes(aLatin), "\xE9t\xE9") << "the copy was not changed";
}

TEST(StringConvert, SingleCharacters) {
    EXPECT_EQ(String::Convert('\xE9', 12, 1, TRUE), '\xE9');
    EXPECT_EQ(String::Convert('\x80', 1, 12, TRUE), '?');
    EXPECT_EQ(String::Convert('\x80', 1, 12, FALSE), 0);
    EXPECT_EQ(String::Convert('x', 12, 12, FALSE), 'x');
    // For a single character, encoding 0 gives 0, whereas the in-place conversion of a whole
    // string leaves the text unchanged. The same holds for 10 to 12 on the next line.
    EXPECT_EQ(String::Convert('x', 0, 12, TRUE), 0);
    EXPECT_EQ(String::Convert('x', 10, 12, TRUE), 0);
    EXPECT_EQ(String::Convert('x', 12, 76, TRUE), 0) << "no table for a multi-byte target";

    EXPECT_EQ(String::ConvertToUnicode('\x80', 1), 0x20AC);
    EXPECT_EQ(String::ConvertToUnicode('\xE9', 12), 0xE9);
    // The byte is placed at 0xF000 plus its value: 0x41 gives 0xF041.
    EXPECT_EQ(String::ConvertToUnicode('A', 10), 0xF041);
    EXPECT_EQ(String::ConvertToUnicode('A', 0), 0);
    // 0xC3 only starts a two-byte UTF-8 sequence, so on its own it gives the replacement
    // character.
    EXPECT_EQ(String::ConvertToUnicode('\xC3', 76), 0xFFFD);

    EXPECT_EQ(String::ConvertFromUnicode(0x20AC, 1, TRUE), '\x80');
    EXPECT_EQ(String::ConvertFromUnicode(0x20AC, 12, TRUE), '?');
    EXPECT_EQ(String::ConvertFromUnicode(0x20AC, 12, FALSE), 0) << "no substitute";
    EXPECT_EQ(String::ConvertFromUnicode(0xFF, 12, FALSE), '\xFF');
    // The result is one char, so a character that needs two bytes in the target gives 0 even when
    // substitutes are allowed.
    EXPECT_EQ(String::ConvertFromUnicode(0x3042, 64, TRUE), 0) << "two bytes";
    EXPECT_EQ(String::ConvertFromUnicode('a', 0, TRUE), 0);
}

TEST(StringConvert, FromUnicodeText) {
    UniString aText(U(u"Gr\u00fc\u00dfe \u20ac"));
    struct Row {
        TextEncoding e;
        ULONG nFlags;
        std::string aExpect;
    };
    // The euro sign, last in the text, separates the rows: 0x1F66 turns it into a question mark in
    // encoding 12, while OMIT and STRICT both end the result after the space. Encodings 1 and 76
    // can represent it. The literals are split so that the hex escape does not swallow the
    // following e.
    const Row aRows[] = {
        {12, 0x1F66,
         "Gr\xFC\xDF"
         "e ?"},
        {12, TEXTCONV_FROMUNICODE_OMIT,
         "Gr\xFC\xDF"
         "e "},
        {12, TEXTCONV_FROMUNICODE_STRICT,
         "Gr\xFC\xDF"
         "e "},
        {1, 0x1F66,
         "Gr\xFC\xDF"
         "e \x80"},
        {76, 0x1F66,
         "Gr\xC3\xBC\xC3\x9F"
         "e \xE2\x82\xAC"},
    };
    for (const auto& r : aRows) {
        EXPECT_EQ(Hex(Bytes(String(aText, r.e, r.nFlags))), Hex(r.aExpect)) << r.e;
        // The constructor from a unit pointer must give the same bytes as the one from a
        // UniString.
        EXPECT_EQ(Hex(Bytes(String(aText.GetBuffer(), r.e, r.nFlags))), Hex(r.aExpect)) << r.e;
    }
    String aRes;
    aRes.InitFromUniString(UniString(U(u"abc")));
    EXPECT_EQ(Bytes(aRes), "abc");
}

}  // namespace
