// The text converters, judged by python3's codecs and the iconv command wherever they can
// judge: every single-byte encoding byte by byte and back, samples of the multi-byte and
// stateful ones, the flag words, targets that are too small, and contexts across calls.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fen/textcvt.hpp>
#include <fen/textcvt_impl.hpp>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

typedef std::u16string U16;

// ---- Outside oracles ----

std::string RunCommand(const std::string& cmd) {
    std::string out;
    FILE* f = popen(cmd.c_str(), "r");
    if (!f) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    pclose(f);
    return out;
}

// Runs a python3 script from a temporary file and returns what it prints.
std::string RunPython(const std::string& script) {
    char path[] = "/tmp/textcvt_testXXXXXX";
    int fd = mkstemp(path);
    if (fd < 0) return "";
    if (write(fd, script.data(), script.size()) != static_cast<ssize_t>(script.size())) {
        close(fd);
        unlink(path);
        return "";
    }
    close(fd);
    std::string out = RunCommand(std::string("python3 ") + path);
    unlink(path);
    return out;
}

// Runs the iconv command on bytes; empty when it fails.
std::string RunIconv(const std::string& from, const std::string& to, const std::string& in) {
    char path[] = "/tmp/textcvt_iconvXXXXXX";
    int fd = mkstemp(path);
    if (fd < 0) return "";
    if (write(fd, in.data(), in.size()) != static_cast<ssize_t>(in.size())) {
        close(fd);
        unlink(path);
        return "";
    }
    close(fd);
    std::string out = RunCommand("iconv -f " + from + " -t " + to + " " + path + " 2>/dev/null");
    unlink(path);
    return out;
}

std::string Hex(const std::string& bytes) {
    static const char* d = "0123456789abcdef";
    std::string h;
    for (unsigned char c : bytes) {
        h += d[c >> 4];
        h += d[c & 15];
    }
    return h;
}

std::string Unhex(const std::string& h) {
    std::string b;
    for (size_t i = 0; i + 1 < h.size(); i += 2)
        b += static_cast<char>(std::stoi(h.substr(i, 2), nullptr, 16));
    return b;
}

// UTF-16 units as big-endian bytes, written out by hand so that no converter is involved.
std::string Utf16beBytes(const U16& s) {
    std::string b;
    for (char16_t u : s) {
        b += static_cast<char>(u >> 8);
        b += static_cast<char>(u & 0xFF);
    }
    return b;
}

U16 FromUtf16beBytes(const std::string& b) {
    U16 s;
    for (size_t i = 0; i + 1 < b.size(); i += 2)
        s += static_cast<char16_t>((static_cast<unsigned char>(b[i]) << 8) |
                                   static_cast<unsigned char>(b[i + 1]));
    return s;
}

// ---- Conversion helpers ----

struct ToU {
    U16 text;
    ULONG info;
    size_t consumed;
};

ToU ToUnicode(TextEncoding e, const std::string& in, ULONG flags, size_t cap = 0) {
    kvt_TextToUnicodeConverter c = kvt_createTextToUnicodeConverter(e);
    if (!cap) cap = in.size() * 2 + 8;
    std::vector<USHORT> out(cap);
    ToU r{U16(), 0xDEAD, 0xDEAD};
    size_t n = kvt_convertTextToUnicode(c, nullptr, in.data(), in.size(), out.data(), cap, flags,
                                        &r.info, &r.consumed);
    r.text.assign(out.begin(), out.begin() + n);
    kvt_destroyTextToUnicodeConverter(c);
    return r;
}

struct FromU {
    std::string bytes;
    ULONG info;
    size_t consumed;
};

FromU FromUnicode(TextEncoding e, const U16& in, ULONG flags, size_t cap = 0) {
    kvt_UnicodeToTextConverter c = kvt_createUnicodeToTextConverter(e);
    if (!cap) cap = in.size() * 8 + 16;
    std::vector<char> out(cap);
    FromU r{std::string(), 0xDEAD, 0xDEAD};
    size_t n = kvt_convertUnicodeToText(c, nullptr, reinterpret_cast<const USHORT*>(in.data()),
                                        in.size(), out.data(), cap, flags, &r.info, &r.consumed);
    r.bytes.assign(out.data(), n);
    kvt_destroyUnicodeToTextConverter(c);
    return r;
}

// Flag words of the library's callers.
constexpr ULONG kStrictTo = 0x8111;     // fail on undefined or invalid input
constexpr ULONG kReplaceTo = 0x8333;    // U+FFFD for what cannot be read
constexpr ULONG kStrictFrom = 0x8311;   // fail on undefined or invalid input
constexpr ULONG kReplaceFrom = 0x9B66;  // the substitute
constexpr ULONG kNothingFrom = 0x9833;  // no byte for a character the encoding lacks

// ---- Single-byte encodings ----

struct SingleByte {
    TextEncoding encoding;
    const char* python;
    const char* iconv;
};

// clang-format off
const SingleByte kSingleByte[] = {
    {1, "cp1252", "CP1252"}, {2, "mac_roman", "MACINTOSH"}, {3, "cp437", "IBM437"},
    {4, "cp850", "IBM850"}, {5, "cp860", "IBM860"}, {6, "cp861", "IBM861"},
    {7, "cp863", "IBM863"}, {8, "cp865", "IBM865"}, {11, "ascii", "ASCII"},
    {12, "iso8859_1", "ISO-8859-1"}, {13, "iso8859_2", "ISO-8859-2"},
    {14, "iso8859_3", "ISO-8859-3"}, {15, "iso8859_4", "ISO-8859-4"},
    {16, "iso8859_5", "ISO-8859-5"}, {17, "iso8859_6", "ISO-8859-6"},
    {18, "iso8859_7", "ISO-8859-7"}, {19, "iso8859_8", "ISO-8859-8"},
    {20, "iso8859_9", "ISO-8859-9"}, {21, "iso8859_14", "ISO-8859-14"},
    {22, "iso8859_15", "ISO-8859-15"}, {23, "cp737", "CP737"}, {24, "cp775", "IBM775"},
    {25, "cp852", "IBM852"}, {26, "cp855", "IBM855"}, {27, "cp857", "IBM857"},
    {28, "cp862", "IBM862"}, {29, "cp864", "IBM864"}, {30, "cp866", "IBM866"},
    {31, "cp869", "IBM869"}, {32, "cp874", "CP874"}, {33, "cp1250", "CP1250"},
    {34, "cp1251", "CP1251"}, {35, "cp1253", "CP1253"}, {36, "cp1254", "CP1254"},
    {37, "cp1255", "CP1255"}, {38, "cp1256", "CP1256"}, {39, "cp1257", "CP1257"},
    {40, "cp1258", "CP1258"}, {42, "mac_latin2", "MAC-CENTRALEUROPE"},
    {44, "mac_cyrillic", "MAC-CYRILLIC"}, {74, "koi8_r", "KOI8-R"},
    {77, "iso8859_10", "ISO-8859-10"}, {78, "iso8859_13", "ISO-8859-13"},
};

// Where python's tables (newer revisions of the vendors' pages) and the C library's differ,
// the converters follow the C library; the iconv command confirms these rows below.
struct Difference { TextEncoding encoding; int byte; int python; int cLibrary; };
const Difference kDifferences[] = {
    {2, 0xC6, 0x2206, 0x0394}, {2, 0xF0, 0xF8FF, 0xE01E}, {44, 0xFF, 0x20AC, 0x00A4},
};
// clang-format on

// For each encoding one line: 256 decoded code points (-1: undefined), then for each a byte
// python encodes the character to.
std::map<TextEncoding, std::vector<std::pair<int, int>>> PythonSingleByteTables() {
    std::ostringstream py;
    py << "encs = [";
    for (const auto& s : kSingleByte) py << "(" << s.encoding << ",'" << s.python << "'),";
    py << "]\n"
          "for e, name in encs:\n"
          "    row = [str(e)]\n"
          "    for b in range(256):\n"
          "        try:\n"
          "            c = bytes([b]).decode(name)\n"
          "            row.append('%d:%d' % (ord(c), c.encode(name)[0]))\n"
          "        except Exception:\n"
          "            row.append('-1:-1')\n"
          "    print(' '.join(row))\n";
    std::map<TextEncoding, std::vector<std::pair<int, int>>> tables;
    std::istringstream in(RunPython(py.str()));
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream ls(line);
        int e;
        ls >> e;
        std::string cell;
        auto& t = tables[static_cast<TextEncoding>(e)];
        while (ls >> cell) {
            size_t colon = cell.find(':');
            t.emplace_back(std::stoi(cell.substr(0, colon)), std::stoi(cell.substr(colon + 1)));
        }
    }
    return tables;
}

TEST(SingleByteEncodings, EveryByteAndBackMatchesPythonCodecs) {
    auto tables = PythonSingleByteTables();
    ASSERT_EQ(tables.size(), sizeof kSingleByte / sizeof kSingleByte[0]) << "python3 codecs";
    for (const auto& sb : kSingleByte) {
        SCOPED_TRACE(sb.python);
        const auto& t = tables[sb.encoding];
        ASSERT_EQ(t.size(), 256u);
        for (int b = 0; b < 256; ++b) {
            SCOPED_TRACE(b);
            int expectUnit = t[b].first, expectByte = t[b].second;
            for (const auto& d : kDifferences)
                if (d.encoding == sb.encoding && d.byte == b) {
                    EXPECT_EQ(expectUnit, d.python);
                    expectUnit = d.cLibrary;
                    expectByte = b;
                }
            ToU u = ToUnicode(sb.encoding, std::string(1, static_cast<char>(b)), kStrictTo);
            if (expectUnit < 0) {
                EXPECT_TRUE(u.text.empty());
                EXPECT_EQ(u.info, KVT_INFO_UNDEFINED | KVT_INFO_ERROR);
                EXPECT_EQ(u.consumed, 0u);
                EXPECT_EQ(
                    ToUnicode(sb.encoding, std::string(1, static_cast<char>(b)), kReplaceTo).text,
                    U16(1, 0xFFFD));
                continue;
            }
            ASSERT_EQ(u.text.size(), 1u);
            EXPECT_EQ(u.text[0], expectUnit);
            EXPECT_EQ(u.info, 0u);
            EXPECT_EQ(u.consumed, 1u);
            FromU back = FromUnicode(sb.encoding, u.text, kStrictFrom);
            EXPECT_EQ(back.bytes, std::string(1, static_cast<char>(expectByte)));
            EXPECT_EQ(back.info, 0u);
        }
    }
}

// The whole page in one call each way, as the library's 256-entry tables are built: with the
// replacing flag words every byte gives one unit and every unit one byte.
TEST(SingleByteEncodings, WholePageConvertsOneToOne) {
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    for (const auto& sb : kSingleByte) {
        SCOPED_TRACE(sb.python);
        ToU u = ToUnicode(sb.encoding, all, 0x333, 256);
        ASSERT_EQ(u.text.size(), 256u);
        EXPECT_EQ(u.consumed, 256u);
        EXPECT_EQ(u.info, 0u);
        FromU b = FromUnicode(sb.encoding, u.text, 0x166, 256);
        EXPECT_EQ(b.bytes.size(), 256u);
        EXPECT_EQ(b.consumed, 256u);
        for (int i = 0; i < 256; ++i)
            if (u.text[i] != 0xFFFD && b.bytes[i] != static_cast<char>(i)) {
                // only a character two bytes share may come back as the other byte
                EXPECT_EQ(ToUnicode(sb.encoding, b.bytes.substr(i, 1), 0x333).text[0], u.text[i]);
            }
    }
}

// The iconv command on the whole page, for the encodings that define all 256 bytes and for the
// rows where python differs.
TEST(SingleByteEncodings, FullPagesMatchTheIconvCommand) {
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    for (const auto& sb : kSingleByte) {
        SCOPED_TRACE(sb.iconv);
        std::string expect = RunIconv(sb.iconv, "UTF-16BE", all);
        ToU u = ToUnicode(sb.encoding, all, kStrictTo);
        if (expect.size() != 512) {  // the page has undefined bytes: iconv stops at the first
            EXPECT_NE(u.info & KVT_INFO_ERROR, 0u);
            EXPECT_EQ(Utf16beBytes(u.text), expect) << "up to the first undefined byte";
            continue;
        }
        EXPECT_EQ(u.info, 0u);
        EXPECT_EQ(Utf16beBytes(u.text), expect);
        EXPECT_EQ(FromUnicode(sb.encoding, u.text, kStrictFrom).bytes, all);
    }
}

// ---- Multi-byte and stateful encodings ----

struct Sample {
    TextEncoding encoding;
    const char* python;  // null: the iconv command judges
    const char* iconv;
    const char16_t* text;
};

// clang-format off
const Sample kSamples[] = {
    {60, "cp932", "CP932", u"Tokyo \u6771\u4eac \uff76\uff80\uff76\uff85 \u2460"},
    {61, "gbk", "CP936", u"\u4e2d\u6587 text \u9f98"},
    {62, "cp949", "CP949", u"\ud55c\uad6d\uc5b4 \uac02 abc"},
    {63, "cp950", "CP950", u"\u7e41\u9ad4\u4e2d\u6587 ok"},
    {64, "shift_jis", "SHIFT_JIS", u"\u65e5\u672c\u8a9e\u30c6\u30ad\u30b9\u30c8 abc"},
    {65, "gb2312", "EUC-CN", u"\u7b80\u4f53 GB"},
    {67, "gbk", "GBK", u"\u4e2d\u6587\u9f98 gbk"},
    {68, "big5", "BIG5", u"\u7e41\u9ad4 big5"},
    {69, "euc_jp", "EUC-JP", u"\u3042\u3044\u3046 \uff71 euc"},
    {70, "gb2312", "EUC-CN", u"\u4e2d\u6587 abc"},
    {71, nullptr, "EUC-TW", u"abc\u4e2d\u6587"},
    {72, "iso2022_jp", "ISO-2022-JP", u"abc \u65e5\u672c\u8a9e def \u30c6\u30b9\u30c8"},
    {73, nullptr, "ISO-2022-CN", u"abc\u4e2d\u6587 x \u7b80"},
    {75, "utf_7", "UTF-7", u"Hi \u20ac 1+1 \u65e5\U0001D11E end"},
    {76, "utf_8", "UTF-8", u"caf\u00e9 \u20ac \U0001D11E \uffff"},
    {79, "euc_kr", "EUC-KR", u"\ud55c\uad6d\uc5b4 abc"},
    {80, "iso2022_kr", "ISO-2022-KR", u"abc \ud55c\uad6d\uc5b4 def"},
    {0xFFFE, "utf-32-be", "UCS-4BE", u"A\u00e9\U0001D11E"},
    {0xFFFF, "utf-16-be", "UTF-16BE", u"A\u00e9\U0001D11E"},
};
// clang-format on

// Runs one python3 call per line of (codec, hex of UTF-16BE text) and gives the hex of each
// text encoded; or, with decode set, of (codec, hex of bytes) and the hex of each decoded text
// as UTF-16BE.  One process for a whole table keeps the test quick.
std::vector<std::string> PythonCodecs(const std::vector<std::pair<std::string, std::string>>& rows,
                                      bool decode) {
    std::string py = "import sys\nrows = [";
    for (const auto& r : rows) py += "('" + r.first + "','" + r.second + "'),";
    py += decode ? "]\nfor c, h in rows:\n    "
                   "print(bytes.fromhex(h).decode(c).encode('utf-16-be').hex())\n"
                 : "]\nfor c, h in rows:\n    "
                   "print(bytes.fromhex(h).decode('utf-16-be').encode(c).hex())\n";
    std::vector<std::string> out;
    std::istringstream in(RunPython(py));
    std::string line;
    while (std::getline(in, line)) out.push_back(line);
    return out;
}

// The bytes the outside tool makes of each sample, and whether our bytes read back to the
// sample there; stateful encoders may place their shifts differently, so our encoding is
// judged by decoding it.
TEST(MultiByteEncodings, SamplesMatchPythonCodecsAndIconv) {
    std::vector<std::pair<std::string, std::string>> rows;
    for (const auto& s : kSamples)
        if (s.python) rows.emplace_back(s.python, Hex(Utf16beBytes(s.text)));
    std::vector<std::string> encoded = PythonCodecs(rows, false);
    ASSERT_EQ(encoded.size(), rows.size()) << "python3 codecs";

    std::vector<std::pair<std::string, std::string>> ours;
    size_t next = 0;
    for (const auto& s : kSamples) {
        SCOPED_TRACE(s.iconv);
        U16 text(s.text);
        std::string expect =
            s.python ? Unhex(encoded[next++]) : RunIconv("UTF-16BE", s.iconv, Utf16beBytes(text));
        ASSERT_FALSE(expect.empty());

        ToU u = ToUnicode(s.encoding, expect, kStrictTo);
        EXPECT_EQ(u.text, text);
        EXPECT_EQ(u.info, 0u);
        EXPECT_EQ(u.consumed, expect.size());

        FromU b = FromUnicode(s.encoding, text, kStrictFrom);
        EXPECT_EQ(b.info, 0u);
        EXPECT_EQ(b.consumed, text.size());
        if (s.python)
            ours.emplace_back(s.python, Hex(b.bytes));
        else
            EXPECT_EQ(Hex(RunIconv(s.iconv, "UTF-16BE", b.bytes)), Hex(Utf16beBytes(text)));
    }
    std::vector<std::string> readBack = PythonCodecs(ours, true);
    ASSERT_EQ(readBack.size(), ours.size());
    next = 0;
    for (const auto& s : kSamples)
        if (s.python) {
            EXPECT_EQ(readBack[next++], Hex(Utf16beBytes(s.text))) << s.python;
        }
}

// Malformed UTF-8 against python's decoder with errors='replace' (one U+FFFD per maximal
// bad sequence) and errors='ignore'.
TEST(MultiByteEncodings, MalformedUtf8IsReplacedAsPythonDoes) {
    const char* bad[] = {
        "\x80",
        "a\xC0\xAF"
        "b",
        "\xE0\x80\x80",
        "\xED\xA0\x80",
        "\xF4\x90\x80\x80",
        "\xF5",
        "\xE3\x81",
        "\xF0\x9F\x98",
        "x\xC3",
        "\xE3\x81\x41",
        "\xFE\xFF",
        "\xC2\xC2\xA9",
    };
    std::string script = "for h in [";
    for (const char* b : bad) script += "'" + Hex(b) + "',";
    script +=
        "]:\n    b = bytes.fromhex(h)\n"
        "    print(b.decode('utf-8','replace').encode('utf-16-be').hex())\n"
        "    print(b.decode('utf-8','ignore').encode('utf-16-be').hex())\n";
    std::istringstream lines(RunPython(script));
    for (const char* b : bad) {
        std::string in(b);
        SCOPED_TRACE(Hex(in));
        std::string replaced, ignored;
        ASSERT_TRUE(std::getline(lines, replaced) && std::getline(lines, ignored)) << "python3";
        ToU r = ToUnicode(76, in, kReplaceTo);
        EXPECT_EQ(Hex(Utf16beBytes(r.text)), replaced);
        EXPECT_EQ(r.info, 0u);
        EXPECT_EQ(Hex(Utf16beBytes(ToUnicode(76, in, 0x8222).text)), ignored);
        ToU strict = ToUnicode(76, in, kStrictTo);
        EXPECT_EQ(strict.info, KVT_INFO_INVALID | KVT_INFO_ERROR);
        EXPECT_EQ(strict.text, FromUtf16beBytes(Unhex(replaced)).substr(0, strict.text.size()));
    }
}

// ---- Flag words ----

TEST(FlagWords, UnicodeToTextOutcomes) {
    struct Row {
        TextEncoding encoding;
        U16 text;
        ULONG flags;
        std::string bytes;
        ULONG info;
        size_t consumed;
    };
    const U16 euro = u"a\u20acb";
    const U16 lone = U16(u"a") + char16_t(0xD800) + u"b";
    const Row rows[] = {
        {12, euro, 0x166, "a?b", 0, 3},
        {12, euro, 0x9B66, "a?b", 0, 3},
        {12, euro, 0x1F66, "a?b", 0, 3},
        {12, euro, 0x9833, "ab", KVT_INFO_UNDEFINED, 3},
        {12, euro, 0x22, "ab", 0, 3},
        {12, euro, 0x311, "a", KVT_INFO_UNDEFINED | KVT_INFO_ERROR, 1},
        {12, U16(u"\u20ac"), 0x9833, "", KVT_INFO_UNDEFINED, 1},
        {1, euro, 0x311,
         "a\x80"
         "b",
         0, 3},
        {11, U16(u"\u00e9"), 0x166, "?", 0, 1},
        {13, U16(u"\U0001D11E"), 0x166, "?", 0, 2},  // one character, one substitute
        {76, lone, 0x1F66,
         "a\xEF\xBF\xBD"
         "b",
         0, 3},
        {76, lone, 0x311, "a", KVT_INFO_INVALID | KVT_INFO_ERROR, 1},
        {76, lone, 0x22, "ab", 0, 3},
        {12, lone, 0x9833, "ab", KVT_INFO_INVALID, 3},
        {72, U16(u"a\u00e9b"), 0x9B66, "a?b", 0, 3},
        {72, U16(u"a\u00e9b"), 0x311, "a", KVT_INFO_UNDEFINED | KVT_INFO_ERROR, 1},
        {64, U16(u"x\u20acy"), 0x9833, "xy", KVT_INFO_UNDEFINED, 3},
        {10, U16(u"\uf041\n"), 0x311, "A\n", 0, 2},
        {10, U16(u"A"), 0x311, "", KVT_INFO_UNDEFINED | KVT_INFO_ERROR, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.encoding << " flags " << std::hex << r.flags);
        FromU b = FromUnicode(r.encoding, r.text, r.flags);
        EXPECT_EQ(Hex(b.bytes), Hex(r.bytes));
        EXPECT_EQ(b.info, r.info);
        EXPECT_EQ(b.consumed, r.consumed);
    }
}

TEST(FlagWords, TextToUnicodeOutcomes) {
    struct Row {
        TextEncoding encoding;
        std::string bytes;
        ULONG flags;
        U16 text;
        ULONG info;
        size_t consumed;
    };
    const Row rows[] = {
        {1, "a\x81z", 0x333, u"a\ufffdz", 0, 3},
        {1, "a\x81z", 0x334, u"a\ufffdz", 0, 3},
        {1, "a\x81z", 0x222, u"az", 0, 3},
        {1, "a\x81z", 0x111, u"a", KVT_INFO_UNDEFINED | KVT_INFO_ERROR, 1},
        {11, "\xE9", 0x111, u"", KVT_INFO_UNDEFINED | KVT_INFO_ERROR, 0},
        {11, "\xE9", 0x333, u"\ufffd", 0, 1},
        {64, "a\x82\xA0z", 0x8333, u"a\u3042z", 0, 4},
        {64, "a\xA0\x82", 0x8111, u"a", KVT_INFO_UNDEFINED | KVT_INFO_ERROR, 1},
        {64, "a\x82", 0x8111, u"a", KVT_INFO_INVALID | KVT_INFO_ERROR, 1},
        {64, "a\x82", 0x8333, u"a\ufffd", 0, 2},
        {76, "a\xE3\x81", 0x8333, u"a\ufffd", 0, 3},
        {0xFFFF,
         std::string("\x00"
                     "A\xDC\x00",
                     4),
         0x8333, u"A\ufffd", 0, 4},
        {0xFFFF, std::string("\xD8\x34\xDD\x1E\xD8", 5), 0x8333, u"\U0001D11E\ufffd", 0, 5},
        {0xFFFE, std::string("\x00\x11\x00\x00", 4), 0x8111, u"", KVT_INFO_INVALID | KVT_INFO_ERROR,
         0},
        {0xFFFE, std::string("\x00\x01\xD1\x1E\x00\x00\xD8\x00", 8), 0x8333, u"\U0001D11E\ufffd", 0,
         8},
        {10, "\x41\x0d", 0x8111, u"\uf041\r", 0, 2},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.encoding << " " << Hex(r.bytes));
        ToU u = ToUnicode(r.encoding, r.bytes, r.flags);
        EXPECT_EQ(Hex(Utf16beBytes(u.text)), Hex(Utf16beBytes(r.text)));
        EXPECT_EQ(u.info, r.info);
        EXPECT_EQ(u.consumed, r.consumed);
    }
}

// The C library's converter may report a bad code having taken the whole input (CP949 does for
// A2 E8): the conversion ends there, within the source and the target, with and without a
// context, and with the bad code treated by the flags.
TEST(FlagWords, FailureAfterTheWholeInputStaysInBounds) {
    struct Row {
        TextEncoding encoding;
        std::string bytes;
    };
    const Row rows[] = {
        {62, "\xA2\xE8"},
        {62, "a\xA2\xE8"},
        {62, "\xA2\xE8\xA2\xE8z"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.encoding << " " << Hex(r.bytes));
        for (ULONG flags : {0x8333u, 0x8222u, 0x8111u, 0x333u}) {
            SCOPED_TRACE(flags);
            ToU u = ToUnicode(r.encoding, r.bytes, flags);
            EXPECT_LE(u.consumed, r.bytes.size());
            EXPECT_LE(u.text.size(), r.bytes.size());
            if ((flags & 0xF0) == 0x10)
                EXPECT_NE(u.info & KVT_INFO_ERROR, 0u);
            else
                EXPECT_EQ(u.consumed, r.bytes.size());

            kvt_TextToUnicodeConverter c = kvt_createTextToUnicodeConverter(r.encoding);
            kvt_TextToUnicodeContext ctx = kvt_createTextToUnicodeContext(c);
            USHORT out[8];
            ULONG info = 0;
            size_t used = 0;
            size_t n = kvt_convertTextToUnicode(c, ctx, r.bytes.data(), r.bytes.size(), out, 8,
                                                flags, &info, &used);
            EXPECT_LE(n, 8u);
            EXPECT_LE(used, r.bytes.size());
            kvt_destroyTextToUnicodeContext(c, ctx);
        }
    }
}

// ---- Targets too small ----

// Every capacity below what a text needs reports 0x4 with the longest whole-character prefix,
// and the consumed count is exactly the source that prefix covers.
TEST(TargetTooSmall, EveryCapacityGivesAWholePrefixAndItsSource) {
    for (const auto& s : kSamples) {
        SCOPED_TRACE(s.iconv);
        U16 text(s.text);
        FromU whole = FromUnicode(s.encoding, text, kStrictFrom);
        ASSERT_EQ(whole.info, 0u);
        for (size_t cap = 1; cap < whole.bytes.size(); ++cap) {
            SCOPED_TRACE(cap);
            FromU part = FromUnicode(s.encoding, text, kStrictFrom, cap);
            EXPECT_NE(part.info & KVT_INFO_DESTBUFFERTOSMALL, 0u);
            EXPECT_LE(part.bytes.size(), cap);
            ASSERT_LE(part.consumed, text.size());
            // the written bytes read as exactly the consumed units; a stateful encoder may
            // still hold the last of them in its state
            U16 readBack = ToUnicode(s.encoding, part.bytes, kStrictTo).text;
            if (s.encoding == 75) {
                EXPECT_EQ(readBack, text.substr(0, readBack.size()));
            } else {
                EXPECT_EQ(readBack, text.substr(0, part.consumed));
            }
        }
        ToU full = ToUnicode(s.encoding, whole.bytes, kStrictTo);
        for (size_t cap = 1; cap < text.size(); ++cap) {
            SCOPED_TRACE(cap);
            ToU part = ToUnicode(s.encoding, whole.bytes, kStrictTo, cap);
            EXPECT_EQ(part.info, KVT_INFO_DESTBUFFERTOSMALL);
            EXPECT_EQ(part.text, full.text.substr(0, part.text.size()));
            EXPECT_GE(part.text.size() + 1, cap) << "at most a surrogate pair left over";
            EXPECT_EQ(ToUnicode(s.encoding, whole.bytes.substr(0, part.consumed), kStrictTo).text,
                      part.text);
        }
    }
}

// Long runs of plain characters, of every length around blocks of 8 and 16 units, between
// other characters: the converters' fast paths over such runs must give python's bytes, stop
// at a whole character when the target is full, and leave the rest of the target alone.
TEST(TargetTooSmall, LongRunsStopAtWholeCharactersAndLeaveTheRestAlone) {
    struct Row {
        TextEncoding encoding;
        const char* python;
        std::vector<U16> between;
    };
    const Row aRows[] = {
        {12, "latin_1", {u"\u00e9", u"\u00ff", u"\u0080", u"\u00a0"}},
        {11, "ascii", {u"\n", u"\x7f", u" "}},
        {1, "cp1252", {u"\u20ac", u"\u00e9", u"\u0178"}},
        {76,
         "utf_8",
         {u"\u00e9", u"\u65e5", u"\U0001F600", u"\uffff", u"\u07ff", u"\ue000", u"\u0800"}},
    };
    const size_t aLengths[] = {1, 2, 7, 8, 9, 15, 16, 17, 23, 24, 31, 32, 33, 47, 48, 64};
    for (const Row& row : aRows) {
        SCOPED_TRACE(row.python);
        // the characters of the text, and their bytes as python encodes each
        std::vector<U16> aChars;
        size_t k = 0;
        for (size_t len : aLengths) {
            for (size_t j = 0; j < len; ++j) aChars.push_back(U16(1, u'a' + (j * 7 + len) % 26));
            aChars.push_back(row.between[k++ % row.between.size()]);
            // and once two of the others in a row
            if (len == 17) aChars.push_back(row.between[k++ % row.between.size()]);
        }
        std::vector<std::pair<std::string, std::string>> aPy;
        U16 aText;
        for (const U16& c : aChars) {
            aPy.emplace_back(row.python, Hex(Utf16beBytes(c)));
            aText += c;
        }
        std::vector<std::string> aEncoded = PythonCodecs(aPy, false);
        ASSERT_EQ(aEncoded.size(), aChars.size()) << "python3";
        std::string aWhole;
        for (const std::string& h : aEncoded) aWhole += Unhex(h);

        FromU aAll = FromUnicode(row.encoding, aText, kStrictFrom);
        EXPECT_EQ(aAll.info, 0u);
        EXPECT_EQ(aAll.consumed, aText.size());
        ASSERT_EQ(Hex(aAll.bytes), Hex(aWhole));

        kvt_UnicodeToTextConverter cFrom = kvt_createUnicodeToTextConverter(row.encoding);
        for (size_t cap = 0; cap <= aWhole.size(); ++cap) {
            SCOPED_TRACE(cap);
            std::string aExpect;
            size_t nUnits = 0;
            for (size_t i = 0; i < aChars.size(); ++i) {
                std::string b = Unhex(aEncoded[i]);
                if (aExpect.size() + b.size() > cap) break;
                aExpect += b;
                nUnits += aChars[i].size();
            }
            std::vector<char> aOut(cap + 16, 'Z');
            ULONG nInfo = 0xDEAD;
            size_t nUsed = 0xDEAD;
            size_t n = kvt_convertUnicodeToText(
                cFrom, nullptr, reinterpret_cast<const USHORT*>(aText.data()), aText.size(),
                aOut.data(), cap, kStrictFrom, &nInfo, &nUsed);
            EXPECT_EQ(nInfo, cap < aWhole.size() ? KVT_INFO_DESTBUFFERTOSMALL : 0u);
            EXPECT_EQ(nUsed, nUnits);
            ASSERT_EQ(n, aExpect.size());
            EXPECT_EQ(std::string(aOut.data(), n), aExpect);
            EXPECT_EQ(std::string(aOut.data() + n, aOut.size() - n),
                      std::string(aOut.size() - n, 'Z'))
                << "past the written bytes";
        }
        kvt_destroyUnicodeToTextConverter(cFrom);

        // and back, into targets of every size
        kvt_TextToUnicodeConverter cTo = kvt_createTextToUnicodeConverter(row.encoding);
        for (size_t cap = 0; cap <= aText.size(); ++cap) {
            SCOPED_TRACE(cap);
            U16 aExpect;
            size_t nBytes = 0;
            for (size_t i = 0; i < aChars.size(); ++i) {
                if (aExpect.size() + aChars[i].size() > cap) break;
                aExpect += aChars[i];
                nBytes += aEncoded[i].size() / 2;
            }
            std::vector<USHORT> aOut(cap + 16, 0x5A5A);
            ULONG nInfo = 0xDEAD;
            size_t nUsed = 0xDEAD;
            size_t n = kvt_convertTextToUnicode(cTo, nullptr, aWhole.data(), aWhole.size(),
                                                aOut.data(), cap, kStrictTo, &nInfo, &nUsed);
            EXPECT_EQ(nInfo, cap < aText.size() ? KVT_INFO_DESTBUFFERTOSMALL : 0u);
            EXPECT_EQ(nUsed, nBytes);
            ASSERT_EQ(n, aExpect.size());
            EXPECT_EQ(U16(aOut.begin(), aOut.begin() + n), aExpect);
            EXPECT_EQ(std::vector<USHORT>(aOut.begin() + n, aOut.end()),
                      std::vector<USHORT>(aOut.size() - n, 0x5A5A))
                << "past the written units";
        }
        kvt_destroyTextToUnicodeConverter(cTo);
    }
}

// ---- Vector paths ----

// The UTF-8 converters run blocks of 8 or 16 units or bytes at a time where the machine allows
// (see kvt_limitVectorPath); each path must give what one character at a time gives, wherever
// a block boundary falls.  Every case runs on each path.
class Utf8Paths : public testing::TestWithParam<int> {
protected:
    void SetUp() override { mnLimit = kvt_limitVectorPath(GetParam()); }
    void TearDown() override { kvt_limitVectorPath(mnLimit); }

private:
    int mnLimit = KVT_VECTOR_SSSE3;
};

INSTANTIATE_TEST_SUITE_P(EveryPath, Utf8Paths,
                         testing::Values(KVT_VECTOR_NONE, KVT_VECTOR_SSE2, KVT_VECTOR_SSSE3));

// One character of a text as python3 sees it: its UTF-16 units, its UTF-8 bytes (U+FFFD's for
// a lone surrogate) and whether it is a lone surrogate.
struct Utf8Char {
    size_t units;
    std::string bytes;
    bool lone;
};

// Texts with a run of every length from 0 to 40 units (plain ASCII, mixed with two-byte
// characters, with three-byte ones as well, or three-byte ones only) before one character of
// interest (none, a two- or three-byte one, a surrogate pair, a lone high or low surrogate) and a
// short tail: runs cross the 8- and 16-unit blocks at every place, a surrogate falls right after a
// block, and texts end mid-block.
std::vector<U16> BlockBoundaryTexts() {
    const U16 aRuns[] = {u"plainasciitext", u"ab\u00e9c\u03b1de\u00ff\u07ff",
                         u"a\u65e5\u00e9\uffffb\u0800c",
                         u"\u65e5\u672c\u8a9e\uffff\u0800\ue000\u4e2d"};
    const U16 aMiddles[] = {u"",
                            u"\u00e9",
                            u"\u65e5",
                            u"\U0001F600",
                            U16(1, 0xD800),
                            U16(1, 0xDC00),
                            U16(u"\xDBFF\xDFFF")};
    const U16 aTails[] = {u"", u"\u00e9z\u65e5abcdefgh\u03b1ijklmnop\u4e2d",
                          U16(u"xy\xD83D")};  // the last ends in a high surrogate
    std::vector<U16> aTexts;
    for (const U16& aRun : aRuns)
        for (size_t nRun = 0; nRun <= 40; ++nRun)
            for (const U16& aMiddle : aMiddles)
                for (const U16& aTail : aTails) {
                    U16 t;
                    for (size_t i = 0; i < nRun; ++i) t += aRun[(i * 5 + nRun) % aRun.size()];
                    aTexts.push_back(t + aMiddle + aTail);
                }
    return aTexts;
}

// Each text character by character, as python3's codecs read and write it.
std::vector<std::vector<Utf8Char>> PythonUtf8Chars(const std::vector<U16>& aTexts) {
    std::string aScript = "for h in [";
    for (const U16& t : aTexts) aScript += "'" + Hex(Utf16beBytes(t)) + "',";
    aScript +=
        "]:\n"
        "    s = bytes.fromhex(h).decode('utf-16-be', 'surrogatepass')\n"
        "    out = []\n"
        "    for c in s:\n"
        "        lone = 0xD800 <= ord(c) <= 0xDFFF\n"
        "        b = ('\\ufffd' if lone else c).encode('utf-8')\n"
        "        out.append('%d:%s:%d' % (2 if ord(c) > 0xFFFF else 1, b.hex(), lone))\n"
        "    print(' '.join(out) + ' .')\n";
    std::vector<std::vector<Utf8Char>> aAll;
    std::istringstream aLines(RunPython(aScript));
    std::string aLine;
    while (std::getline(aLines, aLine)) {
        std::vector<Utf8Char> aChars;
        std::istringstream aFields(aLine);
        std::string f;
        while (aFields >> f && f != ".") {
            size_t a = f.find(':'), b = f.rfind(':');
            aChars.push_back({std::stoul(f.substr(0, a)), Unhex(f.substr(a + 1, b - a - 1)),
                              f.substr(b + 1) == "1"});
        }
        aAll.push_back(aChars);
    }
    return aAll;
}

// Lone surrogates under each action, and targets of every size: the written bytes, the
// information word, the consumed count, and the target past the written bytes left alone.
TEST_P(Utf8Paths, FromUnicodeAtEveryBlockBoundaryMatchesPython) {
    std::vector<U16> aTexts = BlockBoundaryTexts();
    std::vector<std::vector<Utf8Char>> aPython = PythonUtf8Chars(aTexts);
    ASSERT_EQ(aPython.size(), aTexts.size()) << "python3";
    kvt_UnicodeToTextConverter c = kvt_createUnicodeToTextConverter(76);
    for (size_t t = 0; t < aTexts.size(); ++t) {
        const U16& aText = aTexts[t];
        SCOPED_TRACE(Hex(Utf16beBytes(aText)));
        std::string aReplaced, aIgnored, aUpToLone;
        size_t nUpToLone = 0;
        bool bLone = false;
        for (const Utf8Char& ch : aPython[t]) {
            aReplaced += ch.bytes;
            if (!ch.lone) aIgnored += ch.bytes;
            bLone = bLone || ch.lone;
            if (!bLone) {
                aUpToLone += ch.bytes;
                nUpToLone += ch.units;
            }
        }
        FromU aReplace = FromUnicode(76, aText, 0x8366);
        EXPECT_EQ(Hex(aReplace.bytes), Hex(aReplaced));
        EXPECT_EQ(aReplace.info, 0u);
        EXPECT_EQ(aReplace.consumed, aText.size());
        FromU aIgnore = FromUnicode(76, aText, 0x8322);
        EXPECT_EQ(Hex(aIgnore.bytes), Hex(aIgnored));
        EXPECT_EQ(aIgnore.consumed, aText.size());
        FromU aStrict = FromUnicode(76, aText, kStrictFrom);
        EXPECT_EQ(Hex(aStrict.bytes), Hex(aUpToLone));
        EXPECT_EQ(aStrict.info, bLone ? KVT_INFO_INVALID | KVT_INFO_ERROR : 0u);
        EXPECT_EQ(aStrict.consumed, nUpToLone);

        for (size_t nCap = 0; nCap <= aReplaced.size(); ++nCap) {
            std::string aExpect;
            size_t nUnits = 0;
            for (const Utf8Char& ch : aPython[t]) {
                if (aExpect.size() + ch.bytes.size() > nCap) break;
                aExpect += ch.bytes;
                nUnits += ch.units;
            }
            std::vector<char> aOut(nCap + 40, 'Z');
            ULONG nInfo = 0xDEAD;
            size_t nUsed = 0xDEAD;
            size_t n =
                kvt_convertUnicodeToText(c, nullptr, reinterpret_cast<const USHORT*>(aText.data()),
                                         aText.size(), aOut.data(), nCap, 0x8366, &nInfo, &nUsed);
            ASSERT_EQ(std::string(aOut.data(), n), aExpect) << "capacity " << nCap;
            ASSERT_EQ(nInfo, nCap < aReplaced.size() ? KVT_INFO_DESTBUFFERTOSMALL : 0u) << nCap;
            ASSERT_EQ(nUsed, nUnits) << "capacity " << nCap;
            ASSERT_EQ(std::string(aOut.data() + n, aOut.size() - n),
                      std::string(aOut.size() - n, 'Z'))
                << "past the written bytes, capacity " << nCap;
        }
    }
    kvt_destroyUnicodeToTextConverter(c);
}

// One character of a text as python3's UTF-8 decoder reads it: its bytes, its UTF-16 units
// (U+FFFD for a malformed sequence) and whether it stands for a malformed sequence.
struct Utf8Read {
    size_t bytes;
    U16 units;
    bool bad;
};

// Byte texts with a run of every length from 0 to 40 characters (plain ASCII, mixed with two-
// and three-byte characters, or three-byte ones only) before one sequence of interest (a two-,
// three- or four-byte character, malformed and cut-off sequences of every kind) and a short
// tail: characters cross the 16-byte blocks at every place, a bad sequence falls right after a
// block, and texts end mid-block or mid-character.
std::vector<std::string> DecodeBoundaryTexts() {
    const std::vector<std::vector<std::string>> aRuns = {
        {"p", "l", "a", "i", "n", " ", "t", "e", "x"},
        {"a", "b", "\xC3\xA9", "c", "\xCE\xB1", "d", "\xC3\xBF", "\xDF\xBF", "\xE6\x96\x87", "e"},
        {"\xE6\x96\x87", "\xE5\xAD\x97", "\xEF\xBF\xBF", "\xE0\xA4\x85", "\xE2\x82\xAC"}};
    const char* const aMiddles[] = {"",
                                    "\xC3\xA9",
                                    "\xE6\x96\x87",
                                    "\xF0\x9F\x98\x80",
                                    "\x80",
                                    "\xC0\xAF",
                                    "\xE0\x80\x80",
                                    "\xED\xA0\x80",
                                    "\xE6\x96",
                                    "\xF5",
                                    "\xEF\xBF\xBD",
                                    "\xE0\xA0\x80",
                                    "\xED\x9F\xBF",
                                    "\xE0\x9F\xBF",
                                    "\xED\xBF\xBF"};
    const char* const aTails[] = {"", "z\xC3\xA9\xE6\x96\x87xabcdefghijklmnop\xCE\xB1q",
                                  "xy\xE6\x96"};
    std::vector<std::string> aTexts;
    for (const auto& aRun : aRuns)
        for (size_t nRun = 0; nRun <= 40; ++nRun)
            for (const char* pMiddle : aMiddles)
                for (const char* pTail : aTails) {
                    std::string t;
                    for (size_t i = 0; i < nRun; ++i) t += aRun[(i * 5 + nRun) % aRun.size()];
                    aTexts.push_back(t + pMiddle + pTail);
                }
    return aTexts;
}

// Each text character by character as python3 decodes it with one U+FFFD per malformed
// sequence, with the bytes each character was read from.
std::vector<std::vector<Utf8Read>> PythonUtf8Reads(const std::vector<std::string>& aTexts) {
    std::string aScript =
        "import codecs\n"
        "spans = []\n"
        "def note(e):\n"
        "    spans.append((e.start, e.end))\n"
        "    return ('\\ufffd', e.end)\n"
        "codecs.register_error('note', note)\n"
        "for h in [";
    for (const std::string& t : aTexts) aScript += "'" + Hex(t) + "',";
    aScript +=
        "]:\n"
        "    del spans[:]\n"
        "    s = bytes.fromhex(h).decode('utf-8', 'note')\n"
        "    out, pos, k = [], 0, 0\n"
        "    for c in s:\n"
        "        bad = k < len(spans) and spans[k][0] == pos\n"
        "        n = spans[k][1] - pos if bad else len(c.encode('utf-8'))\n"
        "        k += bad\n"
        "        out.append('%d:%s:%d' % (n, c.encode('utf-16-be').hex(), bad))\n"
        "        pos += n\n"
        "    print(' '.join(out) + ' .')\n";
    std::vector<std::vector<Utf8Read>> aAll;
    std::istringstream aLines(RunPython(aScript));
    std::string aLine;
    while (std::getline(aLines, aLine)) {
        std::vector<Utf8Read> aChars;
        std::istringstream aFields(aLine);
        std::string f;
        while (aFields >> f && f != ".") {
            size_t a = f.find(':'), b = f.rfind(':');
            aChars.push_back({std::stoul(f.substr(0, a)),
                              FromUtf16beBytes(Unhex(f.substr(a + 1, b - a - 1))),
                              f.substr(b + 1) == "1"});
        }
        aAll.push_back(aChars);
    }
    return aAll;
}

// Malformed sequences under each action, and targets of every size: the written units, the
// information word, the consumed count, and the target past the written units left alone.
TEST_P(Utf8Paths, ToUnicodeAtEveryBlockBoundaryMatchesPython) {
    std::vector<std::string> aTexts = DecodeBoundaryTexts();
    std::vector<std::vector<Utf8Read>> aPython = PythonUtf8Reads(aTexts);
    ASSERT_EQ(aPython.size(), aTexts.size()) << "python3";
    kvt_TextToUnicodeConverter c = kvt_createTextToUnicodeConverter(76);
    for (size_t t = 0; t < aTexts.size(); ++t) {
        const std::string& aText = aTexts[t];
        SCOPED_TRACE(Hex(aText));
        U16 aReplaced, aIgnored, aUpToBad;
        size_t nUpToBad = 0;
        bool bBad = false;
        for (const Utf8Read& ch : aPython[t]) {
            aReplaced += ch.units;
            if (!ch.bad) aIgnored += ch.units;
            bBad = bBad || ch.bad;
            if (!bBad) {
                aUpToBad += ch.units;
                nUpToBad += ch.bytes;
            }
        }
        ToU aReplace = ToUnicode(76, aText, kReplaceTo);
        EXPECT_EQ(Hex(Utf16beBytes(aReplace.text)), Hex(Utf16beBytes(aReplaced)));
        EXPECT_EQ(aReplace.info, 0u);
        EXPECT_EQ(aReplace.consumed, aText.size());
        ToU aIgnore = ToUnicode(76, aText, 0x8222);
        EXPECT_EQ(Hex(Utf16beBytes(aIgnore.text)), Hex(Utf16beBytes(aIgnored)));
        EXPECT_EQ(aIgnore.consumed, aText.size());
        ToU aStrict = ToUnicode(76, aText, kStrictTo);
        EXPECT_EQ(Hex(Utf16beBytes(aStrict.text)), Hex(Utf16beBytes(aUpToBad)));
        EXPECT_EQ(aStrict.info, bBad ? KVT_INFO_INVALID | KVT_INFO_ERROR : 0u);
        EXPECT_EQ(aStrict.consumed, nUpToBad);

        for (size_t nCap = 0; nCap <= aReplaced.size(); ++nCap) {
            U16 aExpect;
            size_t nBytes = 0;
            for (const Utf8Read& ch : aPython[t]) {
                if (aExpect.size() + ch.units.size() > nCap) break;
                aExpect += ch.units;
                nBytes += ch.bytes;
            }
            std::vector<USHORT> aOut(nCap + 24, 0x5A5A);
            ULONG nInfo = 0xDEAD;
            size_t nUsed = 0xDEAD;
            size_t n = kvt_convertTextToUnicode(c, nullptr, aText.data(), aText.size(), aOut.data(),
                                                nCap, kReplaceTo, &nInfo, &nUsed);
            ASSERT_EQ(Hex(Utf16beBytes(U16(aOut.begin(), aOut.begin() + n))),
                      Hex(Utf16beBytes(aExpect)))
                << "capacity " << nCap;
            ASSERT_EQ(nInfo, nCap < aReplaced.size() ? KVT_INFO_DESTBUFFERTOSMALL : 0u) << nCap;
            ASSERT_EQ(nUsed, nBytes) << "capacity " << nCap;
            ASSERT_EQ(std::vector<USHORT>(aOut.begin() + n, aOut.end()),
                      std::vector<USHORT>(aOut.size() - n, 0x5A5A))
                << "past the written units, capacity " << nCap;
        }
    }
    kvt_destroyTextToUnicodeConverter(c);
}

// ---- Contexts ----

// A text fed in pieces of every size through one context gives what one call gives: the
// context carries cut-off characters and shift states across calls.
TEST(Contexts, PiecesOfEverySizeJoinToTheWholeText) {
    for (const auto& s : kSamples) {
        SCOPED_TRACE(s.iconv);
        U16 text(s.text);
        std::string bytes = FromUnicode(s.encoding, text, kStrictFrom).bytes;
        for (size_t piece : {1, 2, 3, 5, 7, 13}) {
            SCOPED_TRACE(piece);
            kvt_TextToUnicodeConverter c = kvt_createTextToUnicodeConverter(s.encoding);
            kvt_TextToUnicodeContext ctx = kvt_createTextToUnicodeContext(c);
            U16 joined;
            for (size_t at = 0; at < bytes.size(); at += piece) {
                size_t len = std::min(piece, bytes.size() - at);
                bool last = at + len == bytes.size();
                USHORT out[64];
                ULONG info = 0;
                size_t used = 0;
                size_t n = kvt_convertTextToUnicode(c, ctx, bytes.data() + at, len, out, 64,
                                                    0x111 | (last ? KVT_TOUNICODE_FLUSH : 0), &info,
                                                    &used);
                EXPECT_EQ(info & ~KVT_INFO_SRCBUFFERTOSMALL, 0u);
                EXPECT_EQ(used, len);
                joined.append(out, out + n);
            }
            EXPECT_EQ(joined, text);
            kvt_destroyTextToUnicodeContext(c, ctx);

            kvt_UnicodeToTextConverter u = kvt_createUnicodeToTextConverter(s.encoding);
            kvt_UnicodeToTextContext uctx = kvt_createUnicodeToTextContext(u);
            std::string encoded;
            for (size_t at = 0; at < text.size(); at += piece) {
                size_t len = std::min(piece, text.size() - at);
                bool last = at + len == text.size();
                char out[256];
                ULONG info = 0;
                size_t used = 0;
                size_t n = kvt_convertUnicodeToText(
                    u, uctx, reinterpret_cast<const USHORT*>(text.data()) + at, len, out, 256,
                    0x311 | (last ? KVT_FROMUNICODE_FLUSH : 0), &info, &used);
                EXPECT_EQ(info & ~KVT_INFO_SRCBUFFERTOSMALL, 0u);
                EXPECT_EQ(used, len);
                encoded.append(out, n);
            }
            EXPECT_EQ(ToUnicode(s.encoding, encoded, kStrictTo).text, text);
            kvt_destroyUnicodeToTextContext(u, uctx);
        }
    }
}

TEST(Contexts, ResetForgetsShiftsAndCutOffCharacters) {
    kvt_TextToUnicodeConverter c = kvt_createTextToUnicodeConverter(72);
    kvt_TextToUnicodeContext ctx = kvt_createTextToUnicodeContext(c);
    USHORT out[8];
    ULONG info = 0;
    size_t used = 0;
    // ESC $ B shifts to JIS X 0208, where "F|" is one character
    EXPECT_EQ(kvt_convertTextToUnicode(c, ctx, "\x1b$B", 3, out, 8, 0x111, &info, &used), 0u);
    EXPECT_EQ(kvt_convertTextToUnicode(c, ctx, "F|", 2, out, 8, 0x111, &info, &used), 1u);
    EXPECT_EQ(out[0], 0x65E5);
    kvt_resetTextToUnicodeContext(c, ctx);
    ASSERT_EQ(kvt_convertTextToUnicode(c, ctx, "F|", 2, out, 8, 0x8111, &info, &used), 2u);
    EXPECT_EQ(out[0], 'F');
    kvt_destroyTextToUnicodeContext(c, ctx);

    kvt_TextToUnicodeConverter u8 = kvt_createTextToUnicodeConverter(76);
    ctx = kvt_createTextToUnicodeContext(u8);
    EXPECT_EQ(kvt_convertTextToUnicode(u8, ctx, "\xE2\x82", 2, out, 8, 0x333, &info, &used), 0u);
    EXPECT_EQ(info, KVT_INFO_SRCBUFFERTOSMALL);
    EXPECT_EQ(used, 2u);
    kvt_resetTextToUnicodeContext(u8, ctx);
    ASSERT_EQ(kvt_convertTextToUnicode(u8, ctx, "\xAC", 1, out, 8, 0x8333, &info, &used), 1u);
    EXPECT_EQ(out[0], 0xFFFD) << "the continuation byte alone";
    kvt_destroyTextToUnicodeContext(u8, ctx);
}

// A stateful encoder without flush keeps its shift; the flush of the last call shifts back.
TEST(Contexts, FlushEndsTheShiftState) {
    kvt_UnicodeToTextConverter c = kvt_createUnicodeToTextConverter(72);
    kvt_UnicodeToTextContext ctx = kvt_createUnicodeToTextContext(c);
    const USHORT ja[] = {0x65E5};
    char out[32];
    ULONG info = 0;
    size_t used = 0;
    size_t n = kvt_convertUnicodeToText(c, ctx, ja, 1, out, 32, 0x311, &info, &used);
    EXPECT_EQ(std::string(out, n), "\x1b$BF|");
    n = kvt_convertUnicodeToText(c, ctx, ja, 0, out, 32, 0x8311, &info, &used);
    EXPECT_EQ(std::string(out, n), "\x1b(B");
    kvt_destroyUnicodeToTextContext(c, ctx);
    // without a context every call is a whole text
    EXPECT_EQ(FromUnicode(72, U16(u"\u65e5"), 0x311).bytes, "\x1b$BF|\x1b(B");
}

// ---- Encoding information, names and handles ----

TEST(EncodingInfo, ByteCountsAndRecordSize) {
    struct Row {
        TextEncoding e;
        int max, avg;
    };
    const Row rows[] = {{1, 1, 1},  {12, 1, 1}, {74, 1, 1}, {10, 1, 1}, {64, 2, 2},
                        {69, 3, 2}, {72, 8, 2}, {75, 5, 1}, {76, 4, 1}, {0xFFFF, 2, 2}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.e);
        kvt_TextEncodingInfo info{};
        info.structSize = 16;
        ASSERT_TRUE(kvt_getTextEncodingInfo(r.e, &info));
        const BYTE* raw = reinterpret_cast<const BYTE*>(&info);
        EXPECT_EQ(raw[5], r.max);
        EXPECT_EQ(raw[6], r.avg);
    }
    for (TextEncoding unknown : {0, 9, 41, 66, 81, 0xFFFD}) {
        kvt_TextEncodingInfo info{};
        info.structSize = 16;
        EXPECT_FALSE(kvt_getTextEncodingInfo(unknown, &info)) << unknown;
        EXPECT_EQ(kvt_createTextToUnicodeConverter(unknown), nullptr);
    }
    // a short record is filled only as far as it goes
    BYTE raw[8] = {7, 0, 0, 0, 0, 0, 0, 0xAB};
    ASSERT_TRUE(kvt_getTextEncodingInfo(64, reinterpret_cast<kvt_TextEncodingInfo*>(raw)));
    EXPECT_EQ(raw[6], 2);
    EXPECT_EQ(raw[7], 0xAB);
    raw[0] = 6;
    EXPECT_FALSE(kvt_getTextEncodingInfo(64, reinterpret_cast<kvt_TextEncodingInfo*>(raw)));
    EXPECT_FALSE(kvt_getTextEncodingInfo(64, nullptr));
}

// Every encoding with a converter reads and writes plain ASCII letters (the symbol encoding
// and the wide Unicode forms aside), so no table row points at a converter the C library
// lacks.
TEST(EncodingInfo, EveryNumberedEncodingConverts) {
    for (ULONG e = 0; e <= 0xFFFF; ++e) {
        kvt_TextEncodingInfo info{};
        info.structSize = 16;
        if (!kvt_getTextEncodingInfo(static_cast<TextEncoding>(e), &info)) continue;
        SCOPED_TRACE(e);
        bool symbol = info.maximumCharSize == 1 && !(info.flags & KVT_INFO_FLAG_ASCII);
        U16 text = symbol ? U16(u"\uf041\uf07a") : U16(u"Az");
        FromU b = FromUnicode(static_cast<TextEncoding>(e), text, kStrictFrom);
        EXPECT_EQ(b.info, 0u);
        EXPECT_EQ(ToUnicode(static_cast<TextEncoding>(e), b.bytes, kStrictTo).text, text);
        if (info.flags & KVT_INFO_FLAG_ASCII) {
            EXPECT_EQ(b.bytes, "Az");
        }
    }
}

TEST(UnixCharsets, NamesInTheirSpellings) {
    struct Row {
        const char* name;
        TextEncoding e;
    };
    const Row rows[] = {
        {"ISO8859-15", 22},
        {"iso-8859-15", 22},
        {"ISO_8859-1", 12},
        {"ANSI_X3.4-1968", 11},
        {"eucJP", 69},
        {"EUC-JP", 69},
        {"UTF-8", 76},
        {"utf8", 76},
        {"KOI8-R", 74},
        {"PCK", 60},
        {"SJIS", 64},
        {"BIG5", 68},
        {"GB2312", 70},
        {"GBK", 67},
        {"CP1251", 34},
        {"ansi-1251", 34},
        {"TIS620.2533", 0},
        {"bogus", 0},
        {"", 0},
        {"ISO8859-150", 0},
    };
    for (const auto& r : rows) EXPECT_EQ(kvt_getTextEncodingFromUnixCharset(r.name), r.e) << r.name;
    EXPECT_EQ(kvt_getTextEncodingFromUnixCharset(nullptr), 0);
    EXPECT_EQ(kvt_getTextEncodingFromUnixCharset(std::string(500, 'a').c_str()), 0);
}

TEST(NullConverter, ConvertsNothingAndSaysSo) {
    USHORT u[4];
    char b[4];
    ULONG info = 0;
    size_t used = 7;
    EXPECT_EQ(kvt_convertTextToUnicode(nullptr, nullptr, "ab", 2, u, 4, 0x333, &info, &used), 0u);
    EXPECT_EQ(info, KVT_INFO_UNKNOWNENCODING | KVT_INFO_ERROR);
    EXPECT_EQ(used, 0u);
    const USHORT src[] = {'a'};
    EXPECT_EQ(kvt_convertUnicodeToText(nullptr, nullptr, src, 1, b, 4, 0x166, &info, &used), 0u);
    EXPECT_EQ(kvt_createTextToUnicodeContext(nullptr), nullptr);
    kvt_resetTextToUnicodeContext(nullptr, nullptr);
    kvt_destroyTextToUnicodeContext(nullptr, nullptr);
    // null targets and sources are empty ones
    kvt_TextToUnicodeConverter c = kvt_createTextToUnicodeConverter(12);
    EXPECT_EQ(kvt_convertTextToUnicode(c, nullptr, "ab", 2, nullptr, 4, 0x333, &info, &used), 0u);
    EXPECT_EQ(info, KVT_INFO_DESTBUFFERTOSMALL);
    EXPECT_EQ(kvt_convertTextToUnicode(c, nullptr, nullptr, 5, u, 4, 0x333, nullptr, nullptr), 0u);
}

TEST(Handles, ConvertIntoNewHandles) {
    kvt_uString* u = nullptr;
    kvt_uString_new(&u);
    kvt_string2UString(&u, "gr\xC3\xBC\xC3\x9F", 6, 76, 0x333);
    ASSERT_EQ(u->length, 4);
    EXPECT_EQ(U16(reinterpret_cast<const char16_t*>(u->buffer), 4), U16(u"gr\u00fc\u00df"));
    EXPECT_EQ(u->buffer[4], 0);
    EXPECT_EQ(u->refCount, 1);

    kvt_string* s = nullptr;
    kvt_string_new(&s);
    kvt_uString2String(&s, u->buffer, u->length, 12, 0x4566);
    EXPECT_EQ(std::string(s->buffer, s->length), "gr\xFC\xDF");
    EXPECT_EQ(s->buffer[s->length], 0);

    // a stateful target needs several growths; each is larger than the one before
    std::vector<USHORT> mixed;
    for (int i = 0; i < 2000; ++i) {
        mixed.push_back('a');
        mixed.push_back(0x65E5);
    }
    kvt_uString2String(&s, mixed.data(), static_cast<LONG>(mixed.size()), 72, 0x4566);
    std::string jis(s->buffer, s->length);
    EXPECT_EQ(ToUnicode(72, jis, kStrictTo).text,
              U16(reinterpret_cast<const char16_t*>(mixed.data()), mixed.size()));

    kvt_string2UString(&u, "abc", 3, 66, 0x333);  // no converter: empty
    EXPECT_EQ(u->length, 0);
    kvt_uString2String(&s, nullptr, 3, 12, 0x4566);
    EXPECT_EQ(s->length, 0);
    kvt_uString_release(u);
    kvt_string_release(s);
}

// The tables of the single-byte encodings are built on first use and the borrowed descriptors
// of the multi-byte ones are per thread: many threads converting at once, each from the first
// use on, all see the same results.
TEST(Threads, FirstUseOnManyThreadsGivesOneResult) {
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    const TextEncoding kEncodings[] = {13, 14, 15, 16, 33, 34, 74, 64, 69, 72};
    std::vector<std::vector<U16>> results(8);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < results.size(); ++t)
        threads.emplace_back([&, t] {
            for (TextEncoding e : kEncodings) results[t].push_back(ToUnicode(e, all, 0x333).text);
        });
    for (auto& t : threads) t.join();
    for (size_t t = 1; t < results.size(); ++t) EXPECT_EQ(results[t], results[0]) << t;
    for (size_t i = 0; i < sizeof kEncodings / sizeof kEncodings[0]; ++i)
        EXPECT_EQ(results[0][i], ToUnicode(kEncodings[i], all, 0x333).text);
}

}  // namespace
