// RkStream's value operators, String forms, lines, text numbers, stream copy and the scramble
// key.  Binary forms are checked against python3's struct in both byte orders and text numbers
// against python3's printf-style formatting; every reader runs over several buffer sizes.
#include <quarn/core/string.hpp>
#include <quarn/stream/lockbytes.hpp>
#include <quarn/stream/memstream.hpp>
#include <quarn/stream/stream.hpp>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// Runs python3 on a script (which must not hold single quotes) and returns what it prints,
// without the final newline.
std::string Python(const std::string& script) {
    std::string cmd = "python3 -c '" + script + "'";
    FILE* f = popen(cmd.c_str(), "r");
    // A failed start looks the same as a script that prints nothing. The tests notice it through
    // their check on the number of lines, since Lines("") gives one empty line and not the count
    // they expect.
    if (!f) return "";
    std::string out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    pclose(f);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

// N newlines give N + 1 entries, so "a\nb" gives two and a final newline would add an empty one;
// Python() strips that newline so that the count equals the number of prints.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> v;
    size_t from = 0;
    // The test is <= and not <, so that text ending in a newline, and empty text too, still yields
    // its last empty line. After the final piece `from` is size + 1 and the loop ends.
    while (from <= text.size()) {
        size_t at = text.find('\n', from);
        if (at == std::string::npos) at = text.size();
        v.push_back(text.substr(from, at - from));
        from = at + 1;
    }
    return v;
}

std::string Hex(const char* p, size_t n) {
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        // char may be signed. Without the cast to BYTE a byte such as 0xC4 would be negative and
        // index outside the digit table.
        s += digits[BYTE(p[i]) >> 4];
        s += digits[BYTE(p[i]) & 15];
    }
    return s;
}

// The inverse of Hex for an even number of digits: "3412" gives the bytes 0x34 0x12. A single
// digit left at the end is dropped, and a pair that does not start with a hex digit makes
// std::stoi throw.
std::string Unhex(const std::string& hex) {
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) out += char(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

// Where two byte strings first differ (npos: they are equal), for short failure messages.
size_t FirstDifference(const std::string& a, const std::string& b) {
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i)
        if (a[i] != b[i]) return i;
    // If one string is the start of the other, the difference is where the shorter one ends: "abc"
    // against "abcd" gives 3.
    return a.size() == b.size() ? std::string::npos : n;
}

// What a memory stream holds.
std::string Contents(RkMemoryStream& m) {
    // Tests call this on streams with buffered writes without a Flush of their own, so they count
    // on GetEndOfData and GetBlock to include those bytes.
    const ULONG n = m.GetEndOfData();
    // An empty stream returns early, so the block pointer is not used when there is nothing behind
    // it.
    return n ? std::string(m.GetBlock(), n) : std::string();
}

// A read-only stream over a copy of `bytes`, with the given buffer size.
struct Source {
    // Must stay declared before `stream`: members are built in declaration order, and the stream's
    // initialiser takes block.data(). Destruction runs the other way round, so the bytes also
    // outlive the stream.
    std::vector<char> block;
    RkMemoryStream stream;
    Source(const std::string& bytes, USHORT bufferSize)
        : block(bytes.begin(), bytes.end()),
          stream(block.empty() ? nullptr : block.data(), ULONG(block.size()), STREAM_READ) {
        stream.SetBufferSize(bufferSize);
    }
};

// 3, 5, 7 and 13 do not divide evenly into 2, 4 and 8-byte values, so values straddle the end of a
// buffer. 256 and 1024 hold the whole 65-byte run of binary rows at once.
const USHORT kBufferSizes[] = {0, 1, 2, 3, 5, 7, 13, 32, 256, 1024};
// Little comes first, in step with the "<>" order of the String oracle below, where the index into
// this array also picks the half of the expected lines.
const USHORT kFormats[] = {NUMBERFORMAT_INT_LITTLEENDIAN, NUMBERFORMAT_INT_BIGENDIAN};

std::string Where(USHORT format, USHORT bs) {
    return std::string(format == NUMBERFORMAT_INT_LITTLEENDIAN ? "little" : "big") + "-endian, buffer " +
           std::to_string(bs);
}

// ---- Binary forms ----------------------------------------------------------------------------

// One value: its struct code and Python literal, how the stream writes it and how a read-back
// is checked.
struct BinaryRow {
    // A Python struct code without a byte order, which BinaryOracle puts in front. A code that
    // starts with "=" carries its own and is left alone.
    const char* code;
    const char* literal;
    std::function<void(RkStream&)> write;
    std::function<void(RkStream&)> readAndCheck;
};

// T is named at the call and not deduced, because it decides which operator<< and operator>> the
// row exercises: 0x1234 would otherwise be an int. The lambdas keep the value by copy, but `code`
// as a pointer, so pass a string literal.
template <typename T>
BinaryRow Row(const char* code, const char* literal, T value) {
    return {code, literal, [value](RkStream& s) { s << value; },
            [value, code](RkStream& s) {
                // Starts at zero, and no row's value is zero, so a read that leaves the variable
                // alone fails the comparison.
                T got{};
                s >> got;
                EXPECT_EQ(got, value) << "code " << code;
            }};
}

// The order of the rows is shared by the oracle script, the writers and the readers, and the test
// below checks rows 0 and 14 by index. Add new rows at the end, or adjust those indexes.
const std::vector<BinaryRow>& BinaryRows() {
    static const std::vector<BinaryRow> rows = {
        Row<USHORT>("H", "0x1234", 0x1234),
        Row<USHORT>("H", "0xFFFF", 0xFFFF),
        Row<SHORT>("h", "-2", -2),
        Row<ULONG>("I", "0x89ABCDEF", 0x89ABCDEFu),
        Row<LONG>("i", "-123456789", -123456789),
        Row<int>("i", "7", 7),
        Row<unsigned int>("I", "8", 8u),
        // Native 64-bit longs go as 32 bits and come back extended.
        Row<long>("i", "-5", -5L),
        Row<unsigned long>("I", "4000000000", 4000000000UL),
        Row<char>("B", "65", 'A'),
        Row<signed char>("b", "-3", static_cast<signed char>(-3)),
        Row<unsigned char>("B", "250", static_cast<unsigned char>(250)),
        // float is in the machine's order whatever the number format says.
        Row<float>("=f", "1.5", 1.5f),
        Row<float>("=f", "-0.1", -0.1f),
        Row<double>("d", "1.0", 1.0),
        Row<double>("d", "-0.1", -0.1),
        Row<double>("d", "1e300", 1e300),
    };
    return rows;
}

// The bytes python3's struct gives for each row in one byte order, one hex line per row.
std::vector<std::string> BinaryOracle(char order) {
    // Builds a list of (code, value) pairs and a loop that packs them. With order '<' the code "H"
    // becomes "<H", while "=f" is used as it stands. Strings in the script take double quotes
    // because Python() wraps it in single ones.
    std::string script = "import struct\nfor c, v in [";
    for (const BinaryRow& r : BinaryRows()) script += std::string("(\"") + r.code + "\", " + r.literal + "),";
    script += std::string("]:\n print(struct.pack((c if c[0] == \"=\" else \"") + order +
              "\" + c), v).hex())";
    return Lines(Python(script));
}

TEST(StreamBinaryForms, EveryValueMatchesStructInBothOrdersOverBufferSizes) {
    const std::vector<std::string> little = BinaryOracle('<'), big = BinaryOracle('>');
    ASSERT_EQ(little.size(), BinaryRows().size()) << "python3 is needed as the byte-order oracle";
    ASSERT_EQ(big.size(), BinaryRows().size());
    // Three values known by hand guard against an oracle that runs but is asked the wrong
    // question: 0x1234 is 34 12 in little-endian order, and 1.0 is 3FF0000000000000, which ends in
    // f03f when reversed.
    EXPECT_EQ(little[0], "3412");
    EXPECT_EQ(big[0], "1234");
    EXPECT_EQ(little[14], "000000000000f03f");
    for (USHORT format : kFormats) {
        const std::vector<std::string>& want = format == NUMBERFORMAT_INT_LITTLEENDIAN ? little : big;
        std::string all;
        // The expected bytes are the rows joined with nothing between them, so padding or
        // alignment added by the stream would show up as a mismatch.
        for (const std::string& w : want) all += w;
        for (USHORT bs : kBufferSizes) {
            SCOPED_TRACE(Where(format, bs));
            RkMemoryStream m(0, 16);
            m.SetBufferSize(bs);
            m.SetNumberFormatInt(format);
            for (const BinaryRow& r : BinaryRows()) r.write(m);
            const std::string bytes = Contents(m);
            EXPECT_EQ(Hex(bytes.data(), bytes.size()), all);

            // The same through a stream on a byte store (the base data operations).
            RkMemoryStream* inner = new RkMemoryStream(0, 16);
            // `inner` is kept as a plain pointer so that the test can look at the stored bytes
            // directly, past the stream that writes them. It is used only while `store` is alive.
            RkLockBytesRef store(new RkLockBytes(inner, TRUE));
            {
                RkStream onStore(store.Get());
                onStore.SetBufferSize(bs);
                onStore.SetNumberFormatInt(format);
                for (const BinaryRow& r : BinaryRows()) r.write(onStore);
                // onStore buffers in front of the store, so its bytes have to be pushed out before
                // `inner` is inspected.
                onStore.Flush();
                const std::string stored = Contents(*inner);
                EXPECT_EQ(Hex(stored.data(), stored.size()), all);
                onStore.Seek(0);
                for (const BinaryRow& r : BinaryRows()) r.readAndCheck(onStore);
                EXPECT_EQ(onStore.GetError(), ERRCODE_NONE);
            }

            // Read from struct's own bytes, not from what the writer made.
            Source src(Unhex(all), bs);
            src.stream.SetNumberFormatInt(format);
            for (const BinaryRow& r : BinaryRows()) r.readAndCheck(src.stream);
            EXPECT_EQ(src.stream.GetError(), ERRCODE_NONE);
            // Reading the last value exactly to its end does not set end of file. The flag comes
            // with the next read, which finds nothing, as the extra char shows.
            EXPECT_FALSE(src.stream.IsEof());
            char extra;
            src.stream >> extra;
            EXPECT_TRUE(src.stream.IsEof());
        }
    }
}

TEST(StreamBinaryForms, ValuesThatRunOutOfDataSetEndOfFile) {
    for (USHORT bs : kBufferSizes) {
        SCOPED_TRACE(bs);
        // Three bytes for a four-byte ULONG. Running short is reported by the end-of-file flag
        // alone and leaves the error code clear; what `v` holds afterwards is not checked.
        Source src(std::string("\x01\x02\x03", 3), bs);
        ULONG v = 0;
        src.stream >> v;
        EXPECT_TRUE(src.stream.IsEof());
        EXPECT_EQ(src.stream.GetError(), ERRCODE_NONE);
    }
}

TEST(StreamBinaryForms, CStringsAreRawBytes) {
    RkMemoryStream m(0, 16);
    // Covers the unsigned char overload with a byte above 127. The expected text shows that no
    // length and no terminator is written, and that a null pointer and an empty string add
    // nothing.
    const unsigned char u[] = {0xC4, 'x', 0};
    const char* none = nullptr;
    m << "hello" << none << u << "";
    EXPECT_EQ(Contents(m), std::string("hello\xC4x"));
}

// ---- String forms ----------------------------------------------------------------------------

TEST(StreamStrings, FormsMatchStructAndReadBack) {
    // The lengths are chosen for the two-byte length field and the buffers: "a\0b" has a zero
    // inside, 300 (0x012C) needs both length bytes, and 5000 is larger than the largest buffer
    // tried.
    const std::vector<std::string> texts = {"", "abc", std::string("a\0b", 3), std::string(300, 'q'),
                                            std::string(5000, 'z')};
    std::string script = "import struct\nfor o in \"<>\":\n for h in [";
    for (const std::string& t : texts) script += "\"" + Hex(t.data(), t.size()) + "\",";
    script += "]:\n  b = bytes.fromhex(h)\n  print((struct.pack(o + \"H\", len(b)) + b).hex())";
    const std::vector<std::string> want = Lines(Python(script));
    ASSERT_EQ(want.size(), 2 * texts.size()) << "python3 is needed as the oracle";
    EXPECT_EQ(want[1], "0300616263");
    EXPECT_EQ(want[0], "0000");

    for (size_t f = 0; f < 2; ++f) {
        for (USHORT bs : kBufferSizes) {
            SCOPED_TRACE(Where(kFormats[f], bs));
            RkMemoryStream m(0, 16);
            m.SetBufferSize(bs);
            m.SetNumberFormatInt(kFormats[f]);
            std::string all;
            for (size_t i = 0; i < texts.size(); ++i) {
                // The length is passed explicitly, as a zero-terminated constructor call would
                // stop at the zero inside "a\0b".
                m << String(texts[i].data(), USHORT(texts[i].size()));
                all += want[f * texts.size() + i];
            }
            const std::string bytes = Contents(m);
            EXPECT_EQ(Hex(bytes.data(), bytes.size()), all);

            Source src(Unhex(all), bs);
            src.stream.SetNumberFormatInt(kFormats[f]);
            for (const std::string& t : texts) {
                // Starts with old content so that reading the empty text has to replace it, not
                // just append nothing.
                String s("old text");
                src.stream >> s;
                EXPECT_EQ(std::string(s.GetBuffer(), s.Len()), t);
            }
            EXPECT_FALSE(src.stream.IsEof());
        }
    }
}

TEST(StreamStrings, ReadsThatRunOutOfData) {
    struct Case {
        // In the rows below the literals are split after the escape, as in "\x0a\x00" "abcd",
        // because a hex escape swallows following hex digits and a to d would count as such.
        std::string bytes;
        std::string text;
        bool eof;
    } cases[] = {
        {std::string("\x0a\x00" "abcd", 6), "abcd", true},  // length 10, four bytes follow
        {std::string("\x05\x00", 2), "", true},             // a length and no bytes
        {std::string("\x03", 1), "", true},                 // half a length
        {std::string(), "", true},                          // nothing at all
        {std::string("\x00\x00", 2), "", false},            // the empty string
        {std::string("\x02\x00" "xyz", 5), "xy", false},    // more data than the string
    };
    for (const Case& c : cases) {
        for (USHORT bs : kBufferSizes) {
            SCOPED_TRACE(Hex(c.bytes.data(), c.bytes.size()) + " buffer " + std::to_string(bs));
            Source src(c.bytes, bs);
            String s("previous");
            // Whatever is missing, the old content must go: with a length of 10 and four bytes the
            // String gets those four, and with half a length it becomes empty. Both set end of
            // file without an error.
            src.stream >> s;
            EXPECT_EQ(std::string(s.GetBuffer(), s.Len()), c.text);
            EXPECT_EQ(src.stream.IsEof() != 0, c.eof);
            EXPECT_EQ(src.stream.GetError(), ERRCODE_NONE);
        }
    }
}

// A length field beyond the longest String: the reader keeps the first STRING_MAXLEN bytes and
// skips the rest, so the value after it is read from its own place.
TEST(StreamStrings, LengthBeyondTheLongestStringStaysInStep) {
    for (ULONG len : {ULONG(STRING_MAXLEN) + 1, ULONG(0xFFFF)}) {
        std::string bytes;
        // The length field is built low byte first, and the streams here keep their default number
        // format, so this test relies on that default being little-endian.
        bytes += char(len & 0xFF);
        bytes += char(len >> 8);
        // A pattern that repeats after 23 bytes does not line up with power-of-two blocks, so a
        // block read twice or put in the wrong place shows in the comparison.
        for (ULONG i = 0; i < len; ++i) bytes += char('a' + i % 23);
        bytes += "\x34\x12";
        for (USHORT bs : {USHORT(0), USHORT(7), USHORT(256), USHORT(65535)}) {
            SCOPED_TRACE("length " + std::to_string(len) + " buffer " + std::to_string(bs));
            Source src(bytes, bs);
            String s;
            // If the surplus bytes were not skipped, this would be filled with letters from the
            // text instead of the 34 12 placed behind it.
            USHORT after = 0;
            src.stream >> s >> after;
            ASSERT_EQ(s.Len(), STRING_MAXLEN);
            EXPECT_EQ(FirstDifference(std::string(s.GetBuffer(), s.Len()), bytes.substr(2, STRING_MAXLEN)),
                      std::string::npos);
            EXPECT_EQ(after, 0x1234);
            EXPECT_FALSE(src.stream.IsEof());
        }
    }
}

// Strings and lines are converted between the memory and the stream character sets when the
// two differ; the length written is that of the converted text.  python3's codecs give the
// bytes.
TEST(StreamStrings, ConvertedBetweenCharacterSets) {
    struct Case {
        // The same two character sets are named twice, for the stream here and for python3 in the
        // codec fields, and the two must agree within a row.
        TextEncoding memory, stream;
        const char* memoryCodec;
        const char* streamCodec;
        const char* text;  // a python string literal
    } cases[] = {
        {TEXTENCODING_ISO_8859_1, TEXTENCODING_UTF8, "latin-1", "utf-8", "caf\\u00e9 Gr\\u00fc\\u00dfe"},
        {TEXTENCODING_UTF8, TEXTENCODING_ISO_8859_1, "utf-8", "latin-1", "\\u00e0 la carte \\u00ff"},
        {1, TEXTENCODING_UTF8, "cp1252", "utf-8", "5 \\u20ac \\u2013 ok"},
        {TEXTENCODING_ISO_8859_1, TEXTENCODING_UTF8, "latin-1", "utf-8", "plain"},
    };
    std::string script = "import struct\nfor t, m, s in [";
    for (const Case& c : cases)
        script += std::string("(\"") + c.text + "\", \"" + c.memoryCodec + "\", \"" + c.streamCodec + "\"),";
    script += "]:\n print(t.encode(m).hex())\n print(t.encode(s).hex())";
    const std::vector<std::string> codec = Lines(Python(script));
    ASSERT_EQ(codec.size(), 2 * (sizeof cases / sizeof cases[0])) << "python3 is needed as the oracle";

    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        const Case& c = cases[i];
        const std::string inMemory = Unhex(codec[2 * i]), inStream = Unhex(codec[2 * i + 1]);
        SCOPED_TRACE(codec[2 * i]);
        for (USHORT bs : {USHORT(0), USHORT(3), USHORT(256)}) {
            RkMemoryStream m(0, 16);
            m.SetBufferSize(bs);
            m.SetMemoryCharSet(c.memory);
            m.SetStreamCharSet(c.stream);
            const String text(inMemory.data(), USHORT(inMemory.size()));
            m << text;
            EXPECT_TRUE(m.WriteLine(text));
            std::string want;
            // The length counts bytes after conversion. The first case is 10 bytes in Latin-1, but
            // its three accented letters take two bytes each in UTF-8, so the field holds 13.
            want += char(inStream.size() & 0xFF);
            want += char(inStream.size() >> 8);
            // The converted text appears twice, once behind the length for operator<< and once
            // from WriteLine, which writes no length but ends the line. No delimiter is set, so
            // the \n is the stream's default.
            want += inStream + inStream + "\n";
            EXPECT_EQ(Hex(Contents(m).data(), Contents(m).size()), Hex(want.data(), want.size()));

            m.Seek(0);
            String back, line;
            // The reads convert in the other direction. They follow the order of the writes, since
            // the length-prefixed String and the line sit one after the other in the same stream.
            m >> back;
            EXPECT_EQ(std::string(back.GetBuffer(), back.Len()), inMemory);
            EXPECT_TRUE(m.ReadLine(line));
            EXPECT_EQ(std::string(line.GetBuffer(), line.Len()), inMemory);
        }
    }
}

// ---- Stream copy -----------------------------------------------------------------------------

TEST(StreamCopy, CopiesTheRestInBothDirections) {
    // From position 10 there are 99990 bytes to copy, which is three blocks of 0x8000 and 1686
    // bytes, so the copy has to handle several full blocks and a short last one.
    std::string data;
    for (int i = 0; i < 100000; ++i) data += char(i * 13);
    for (USHORT bs : {USHORT(0), USHORT(64), USHORT(1024)}) {
        SCOPED_TRACE(bs);
        Source src(data, bs);
        // The copy starts at the source's current position and not at its beginning, so the first
        // ten bytes must be absent from the target.
        src.stream.Seek(10);
        RkMemoryStream a(0, 16);
        a << src.stream;
        EXPECT_EQ(FirstDifference(Contents(a), data.substr(10)), std::string::npos);
        EXPECT_TRUE(src.stream.IsEof());

        src.stream.Seek(0x8000);  // exactly one block is left over
        RkMemoryStream b(0, 16);
        b.SetBufferSize(bs);
        src.stream >> b;
        EXPECT_EQ(FirstDifference(Contents(b), data.substr(0x8000)), std::string::npos);

        // Rewound first, so that there is data ahead of the position which a self-copy could pick
        // up and write over or append.
        a.Seek(0);
        a << a;  // a stream copied into itself is left alone
        EXPECT_EQ(FirstDifference(Contents(a), data.substr(10)), std::string::npos);
    }
}

TEST(StreamCopy, StopsWhenTheTargetTakesLess) {
    Source src(std::string(100000, 'x'), 256);
    char fixed[8];
    RkMemoryStream small(fixed, sizeof fixed, STREAM_READWRITE);
    // The first block of 0x8000 bytes is read in full, eight of them fit, and the short write ends
    // the loop. The source therefore stands at 0x8000, not at 8: what was read but not taken is
    // not put back.
    small << src.stream;
    EXPECT_EQ(small.GetError(), ERRCODE_IO_OUTOFMEMORY);
    EXPECT_EQ(std::string(fixed, 8), "xxxxxxxx");
    EXPECT_EQ(src.stream.Tell(), 0x8000u) << "no further block was read";
}

// ---- Lines -----------------------------------------------------------------------------------

TEST(StreamLines, LineEndSequences) {
    // A CR and an LF next to each other, in either order, pair up as one end, and pairing goes
    // from left to right. In "x\r\n\r\ny\n\r\n" the y is ended by LF CR, so the LF after it ends
    // one more, empty line.
    struct Case {
        std::string bytes;
        std::vector<std::string> lines;
    } cases[] = {
        {"a\r\nb\n\nc", {"a", "b", "", "c"}},  // CR LF one end, LF LF two
        {"a\n\rb", {"a", "b"}},                // LF CR one end
        {"a\r\rb", {"a", "", "b"}},            // CR CR two
        {"a\r", {"a"}},
        {"\n", {""}},
        {"", {}},
        {"x\r\n\r\ny\n\r\n", {"x", "", "y", ""}},
        {std::string("n\0l\n", 4), {std::string("n\0l", 3)}},
    };
    for (const Case& c : cases) {
        // With the smallest buffers the two halves of a CR LF pair arrive in separate fills, so
        // the reader has to look past the buffer's end before it decides whether the pair is one
        // end.
        for (USHORT bs : kBufferSizes) {
            SCOPED_TRACE(Hex(c.bytes.data(), c.bytes.size()) + " buffer " + std::to_string(bs));
            Source src(c.bytes, bs);
            String line;
            for (const std::string& want : c.lines) {
                ASSERT_TRUE(src.stream.ReadLine(line));
                EXPECT_EQ(std::string(line.GetBuffer(), line.Len()), want);
                // This holds for a last line without a line end too: "c" comes back with TRUE and
                // no end of file. The call after it returns FALSE, sets the flag and empties the
                // String.
                EXPECT_FALSE(src.stream.IsEof());
            }
            EXPECT_FALSE(src.stream.ReadLine(line));
            EXPECT_TRUE(src.stream.IsEof());
            EXPECT_TRUE(line.IsEmpty());
            EXPECT_EQ(src.stream.GetError(), ERRCODE_NONE);
        }
    }
}

// A line longer than the longest String comes in pieces, and no byte is lost between them.
TEST(StreamLines, OverlongLinesArriveInPiecesWithoutLoss) {
    for (ULONG len : {ULONG(STRING_MAXLEN), ULONG(STRING_MAXLEN) + 1, ULONG(70000), ULONG(140000)}) {
        std::string body;
        for (ULONG i = 0; i < len; ++i) body += char('a' + i % 26);
        const std::string bytes = body + "\r\ntail\n";
        for (USHORT bs : {USHORT(0), USHORT(13), USHORT(256), USHORT(4096)}) {
            SCOPED_TRACE("length " + std::to_string(len) + " buffer " + std::to_string(bs));
            Source src(bytes, bs);
            String line;
            std::string joined;
            std::vector<USHORT> pieces;
            // The number of pieces depends on STRING_MAXLEN, so the loop goes by the bytes
            // collected. The check for a non-empty piece also keeps it from running forever.
            while (joined.size() < len) {
                ASSERT_TRUE(src.stream.ReadLine(line));
                ASSERT_FALSE(line.IsEmpty());
                joined.append(line.GetBuffer(), line.Len());
                pieces.push_back(line.Len());
            }
            EXPECT_EQ(FirstDifference(joined, body), std::string::npos);
            EXPECT_EQ(pieces[0], len < STRING_MAXLEN ? len : STRING_MAXLEN);
            // "tail" must come next and not an empty line. So when the text exactly fills a
            // String, the CR LF behind it has to be consumed together with that last piece.
            ASSERT_TRUE(src.stream.ReadLine(line));
            EXPECT_STREQ(line.GetBuffer(), "tail");
            EXPECT_FALSE(src.stream.ReadLine(line));
        }
    }
}

// An error (here: data still pending in an asynchronous store) ends the line with FALSE and
// keeps what was read; once the data is there the line reads in full.
TEST(StreamLines, PendingDataEndsTheLineWithFalse) {
    RkAsyncLockBytes* store = new RkAsyncLockBytes(new RkMemoryStream(0, 64), TRUE);
    // The reference holds the store for the whole test, while `store` stays as the typed pointer
    // through which FillAppend and Terminate are called.
    RkLockBytesRef ref(store);
    // Three bytes and no Terminate: the store cannot tell yet whether more will follow, so reading
    // beyond them is pending and not end of file.
    store->FillAppend("abc", 3, nullptr);
    RkStream s(store);
    String line;
    EXPECT_FALSE(s.ReadLine(line));
    EXPECT_STREQ(line.GetBuffer(), "abc");
    EXPECT_EQ(s.GetError(), ERRCODE_IO_PENDING);
    EXPECT_FALSE(s.IsEof());

    store->FillAppend("de\nf", 4, nullptr);
    // Marks the data as complete. Without it the final "f", which has no line end, would run into
    // pending data again instead of being returned as the last line.
    store->Terminate();
    s.ResetError();
    // The failed ReadLine had already taken "abc", so the stream is rewound to read the line as a
    // whole; the error is cleared beforehand.
    s.Seek(0);
    EXPECT_TRUE(s.ReadLine(line));
    EXPECT_STREQ(line.GetBuffer(), "abcde");
    EXPECT_TRUE(s.ReadLine(line));
    EXPECT_STREQ(line.GetBuffer(), "f");
}

TEST(StreamLines, WriteLineWriteLinesAndEndlFollowTheDelimiter) {
    struct Case {
        LineEnd delimiter;
        const char* end;
    } cases[] = {{LINEEND_CR, "\r"}, {LINEEND_LF, "\n"}, {LINEEND_CRLF, "\r\n"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.delimiter);
        const std::string e = c.end;
        RkMemoryStream m(0, 16);
        m.SetLineDelimiter(c.delimiter);
        m << "x" << endl;
        EXPECT_TRUE(m.WriteLine(String("ab\ncd")));  // WriteLine keeps the text's own ends
        // The text mixes the forms of line end: CR LF, LF, CR and LF CR count as one each, while
        // LF LF and CR CR count as two. A delimiter is added after the text as well.
        EXPECT_TRUE(m.WriteLines(String("a\r\nb\nc\rd\n\re\n\nf\r\r")));
        EXPECT_TRUE(m.WriteLines(String()));
        // Four ends follow the f: two from CR CR, one that closes the text, and one from
        // WriteLines with an empty String, which still writes a line.
        EXPECT_EQ(Contents(m), "x" + e + "ab\ncd" + e + "a" + e + "b" + e + "c" + e + "d" + e + "e" + e +
                                   e + "f" + e + e + e + e);
    }
    // A text whose converted form would not fit in a String is still written with every line
    // end converted: the stream, not a String, takes the result.
    std::string longText, longWant;
    // 32000 times "a\n" is 64000 bytes, whose length still fits in a USHORT. Converted to CR LF it
    // is 96000 bytes, beyond what a USHORT can count.
    for (int i = 0; i < 32000; ++i) {
        longText += "a\n";
        longWant += "a\r\n";
    }
    RkMemoryStream big(0, 1024);
    big.SetLineDelimiter(LINEEND_CRLF);
    EXPECT_TRUE(big.WriteLines(String(longText.data(), USHORT(longText.size()))));
    EXPECT_EQ(FirstDifference(Contents(big), longWant + "\r\n"), std::string::npos);

    char fixed[4];
    RkMemoryStream full(fixed, sizeof fixed, STREAM_READWRITE);
    EXPECT_FALSE(full.WriteLine(String("too long")));
    RkMemoryStream warned(0, 16);
    // A warning already set on the stream is enough to make WriteLines return FALSE, although the
    // stream has room for the text.
    warned.SetError(ERRCODE_WARNING_MASK | ERRCODE_IO_GENERAL);
    EXPECT_FALSE(warned.WriteLines(String("a")));
}

// ---- Text numbers ----------------------------------------------------------------------------

struct NumberSettings {
    // Zero for width or precision means not set, and its star is left out of the format prefix. As
    // BYTEs both end at 255, which bounds the longest text a number can give.
    BYTE width, precision, radix;
    char fill;
    BOOL left;
};

void Apply(RkStream& s, const NumberSettings& n) {
    s.SetWidth(n.width);
    s.SetPrecision(n.precision);
    s.SetRadix(n.radix);
    s.SetFillChar(n.fill);
    s.SetLeftJustify(n.left);
}

// The stars stand for width and precision passed as arguments. A "0" appears for a fill character
// other than a space, but only along with a width: width 0 with fill '0' gives "%-.*".
TEST(StreamTextNumbers, FormatPrefixFollowsTheSettings) {
    struct Case {
        NumberSettings n;
        const char* prefix;
    } cases[] = {
        {{0, 0, 10, ' ', FALSE}, "%"},    {{5, 0, 10, '0', FALSE}, "%0*"},
        {{4, 0, 10, ' ', TRUE}, "%-*"},   {{0, 3, 10, ' ', FALSE}, "%.*"},
        {{8, 3, 10, 'x', TRUE}, "%-0*.*"}, {{0, 2, 10, '0', TRUE}, "%-.*"},
    };
    for (const Case& c : cases) {
        RkMemoryStream m(0, 16);
        Apply(m, c.n);
        EXPECT_STREQ(m.GetFormatString(), c.prefix);
    }
}

TEST(StreamTextNumbers, WriteNumberTexts) {
    // The rows show which settings give way: fill 'x' pads with zeros, radix 7 writes decimal,
    // doubles ignore the radix, and left justification beats zero fill, so -3.14159 becomes
    // "-3.142" and two blanks.
    struct Case {
        NumberSettings n;
        // A function and not a value, since the argument's type picks the WriteNumber overload:
        // int, ULONG, long, unsigned long or double.
        std::function<void(RkStream&)> write;
        std::string text;
    } cases[] = {
        {{5, 0, 16, '0', FALSE}, [](RkStream& s) { s.WriteNumber(255); }, "000ff"},
        {{4, 0, 10, ' ', TRUE}, [](RkStream& s) { s.WriteNumber(7); }, "7   "},
        {{0, 0, 10, ' ', FALSE}, [](RkStream& s) { s.WriteNumber(-42); }, "-42"},
        {{6, 0, 10, ' ', FALSE}, [](RkStream& s) { s.WriteNumber(-42); }, "   -42"},
        {{6, 0, 10, 'x', FALSE}, [](RkStream& s) { s.WriteNumber(42); }, "000042"},
        {{0, 0, 8, ' ', FALSE}, [](RkStream& s) { s.WriteNumber(ULONG(8)); }, "10"},
        {{0, 0, 16, ' ', FALSE}, [](RkStream& s) { s.WriteNumber(-1); }, "ffffffff"},
        {{0, 0, 8, ' ', FALSE}, [](RkStream& s) { s.WriteNumber(-1); }, "37777777777"},
        {{0, 0, 10, ' ', FALSE}, [](RkStream& s) { s.WriteNumber(ULONG(4294967295u)); }, "4294967295"},
        {{0, 0, 7, ' ', FALSE}, [](RkStream& s) { s.WriteNumber(19); }, "19"},
        {{0, 0, 10, ' ', FALSE}, [](RkStream& s) { s.WriteNumber(5L); }, "5"},
        {{0, 0, 16, ' ', FALSE}, [](RkStream& s) { s.WriteNumber(4294967295UL); }, "ffffffff"},
        {{0, 0, 10, ' ', FALSE}, [](RkStream& s) { s.WriteNumber(1.5); }, "1.500000"},
        {{0, 2, 16, ' ', FALSE}, [](RkStream& s) { s.WriteNumber(3.14159); }, "3.14"},
        {{8, 3, 10, ' ', FALSE}, [](RkStream& s) { s.WriteNumber(3.14159); }, "   3.142"},
        {{8, 3, 10, '0', TRUE}, [](RkStream& s) { s.WriteNumber(-3.14159); }, "-3.142  "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        RkMemoryStream m(0, 16);
        Apply(m, c.n);
        c.write(m);
        EXPECT_EQ(Contents(m), c.text);
    }
}

// The longest double texts, bounded by width and precision of 255, in full: checked against
// python3's own printf-style formatting.
TEST(StreamTextNumbers, LargeDoublesAreWrittenInFull) {
    // The largest double has 309 digits before the point, so with 255 decimals its text is 565
    // characters long. A formatting buffer sized for ordinary numbers would cut it or overflow.
    const std::vector<std::string> want = Lines(Python(
        "import sys\nfor v in [1.7976931348623157e308, -1e300, 2.5e-300]:\n"
        " print(\"%*.*f\" % (255, 255, v))\n print(\"%.*f\" % (255, v))\n print(\"%f\" % v)"));
    ASSERT_EQ(want.size(), 9u) << "python3 is needed as the oracle";
    const double values[] = {1.7976931348623157e308, -1e300, 2.5e-300};
    for (int i = 0; i < 3; ++i) {
        // In the same order as the three prints per value in the script, so value i with setting k
        // is line i * 3 + k.
        const NumberSettings settings[] = {{255, 255, 10, ' ', FALSE}, {0, 255, 10, ' ', FALSE},
                                           {0, 0, 10, ' ', FALSE}};
        for (int k = 0; k < 3; ++k) {
            RkMemoryStream m(0, 16);
            Apply(m, settings[k]);
            m.WriteNumber(values[i]);
            EXPECT_EQ(Contents(m), want[i * 3 + k]) << i << "/" << k;
        }
    }
}

TEST(StreamTextNumbers, ReadNumberTexts) {
    // Selects the ReadNumber overload for LONG, ULONG or double. A plain value could not do so,
    // since the expected results are all kept as double.
    enum Kind { L, U, D };
    struct Case {
        std::string text;
        Kind kind;
        BYTE radix;
        double value;  // the value read (all kinds fit a double exactly here)
        // Shows how far the number reached, leading blanks included: "  2.5e3x" stops at 7, before
        // the x. With no number in "xyz" it stays at 0, but "   " has its blanks consumed and ends
        // at 3.
        ULONG pos;     // the position afterwards
        ErrorCode error;
    } cases[] = {
        {"  42abc", L, 10, 42, 4, ERRCODE_NONE},
        {"xyz", L, 10, 0, 0, ERRCODE_NONE},  // no number: 0, position unchanged, no error
        {"-17,", L, 10, -17, 3, ERRCODE_NONE},
        {"ff.", L, 16, 255, 2, ERRCODE_NONE},
        {"0x1Fg", L, 16, 31, 4, ERRCODE_NONE},
        {"777 ", L, 8, 511, 3, ERRCODE_NONE},
        {"99999999999", L, 10, 2147483647, 11, ERRCODE_NONE},  // saturates at 32 bits
        {"-99999999999", L, 10, -2147483648.0, 12, ERRCODE_NONE},
        {"123456789012345678901234", L, 10, 2147483647, 20, ERRCODE_NONE},  // a 20-byte window
        {"\n\t 42", L, 10, 42, 5, ERRCODE_NONE},
        {"", L, 10, -1, 0, ERRCODE_IO_GENERAL},  // nothing: 0x20D, value unchanged
        {"   ", L, 10, -1, 3, ERRCODE_IO_GENERAL},
        {"4294967295", U, 10, 4294967295.0, 10, ERRCODE_NONE},
        {"4294967296", U, 10, 4294967295.0, 10, ERRCODE_NONE},
        {"-1", U, 10, 4294967295.0, 2, ERRCODE_NONE},
        {"-4294967296", U, 10, 4294967295.0, 11, ERRCODE_NONE},
        {"ffffffff", U, 16, 4294967295.0, 8, ERRCODE_NONE},
        {"  2.5e3x", D, 10, 2500, 7, ERRCODE_NONE},
        {"-0.125", D, 16, -0.125, 6, ERRCODE_NONE},  // no radix for doubles
        {"e5", D, 10, 0, 0, ERRCODE_NONE},
    };
    for (const Case& c : cases) {
        for (USHORT bs : {USHORT(0), USHORT(1), USHORT(5), USHORT(256)}) {
            SCOPED_TRACE("'" + c.text + "' buffer " + std::to_string(bs));
            Source src(c.text, bs);
            src.stream.SetRadix(c.radix);
            double got = 0;
            if (c.kind == L) {
                // The start value tells two outcomes apart: "xyz" stores 0, while empty or blank
                // text leaves the -1 in place.
                LONG v = -1;
                src.stream.ReadNumber(v);
                got = v;
            } else if (c.kind == U) {
                ULONG v = 0;
                src.stream.ReadNumber(v);
                got = v;
            } else {
                double v = -1;
                src.stream.ReadNumber(v);
                got = v;
            }
            EXPECT_EQ(got, c.value);
            // The reader has to look ahead to find where the number ends, so the position must be
            // set back to the first byte that does not belong to it.
            EXPECT_EQ(src.stream.Tell(), c.pos);
            EXPECT_EQ(src.stream.GetError(), c.error);
            if (c.error == ERRCODE_NONE) {
                // This includes numbers that use up the text, such as "4294967295": the look-ahead
                // meets the end of the data, but the flag must not stay set for the caller.
                EXPECT_FALSE(src.stream.IsEof());
            }
        }
    }
}

TEST(StreamTextNumbers, NumbersFollowOneAnotherAndNativeLongsWork) {
    RkMemoryStream m(0, 16);
    m.WriteNumber(12L);
    // The space is written raw and keeps the texts apart; ReadNumber skips it as leading blank
    // space. The stream then holds "12 4000000000 -0.500000".
    m << ' ';
    m.WriteNumber(4000000000UL);
    m << ' ';
    m.WriteNumber(-0.5);
    m.Seek(0);
    long a = 0;
    unsigned long b = 0;
    double c = 0;
    m.ReadNumber(a).ReadNumber(b).ReadNumber(c);
    EXPECT_EQ(a, 12);
    EXPECT_EQ(b, 4000000000UL);
    EXPECT_EQ(c, -0.5);
    EXPECT_EQ(m.GetError(), ERRCODE_NONE);
    m.ReadNumber(a);  // at the end
    EXPECT_EQ(m.GetError(), ERRCODE_IO_GENERAL);
    // A failed read leaves the variable as it was, so a caller has to check the error to notice
    // that 12 is old.
    EXPECT_EQ(a, 12);
}

// ---- Scramble key ----------------------------------------------------------------------------

BYTE NibbleSwap(BYTE b) { return BYTE((b << 4) | (b >> 4)); }

TEST(StreamScramble, KeyMasksStoredBytesAndAFreshStreamReadsThemBack) {
    struct Case {
        const char* key;
        // Picks how the key's bytes become the mask. Up to and including the threshold they are
        // XORed together, so "ab" gives 0x03; above it the running value is also rotated left by
        // one bit after each byte, so their order matters.
        ULONG version;
        BYTE mask;  // worked out by hand from the key's bytes
    } cases[] = {
        {"ab", 0, 0x61 ^ 0x62},
        {"ab", RKSTREAM_KEY_VERSION_THRESHOLD, 0x03},
        {"ab", RKSTREAM_KEY_VERSION_THRESHOLD + 1, 0x41},  // 0x61 -> rol 0xC2 -> ^0x62 0xA0 -> rol
        {"aa", 0, RKSTREAM_KEY_DEFAULT_MASK},              // derives 0
        {"\x80", RKSTREAM_KEY_VERSION_THRESHOLD + 1, 0x01},
        {"", 0, 0},                                        // scrambler off
    };
    std::string plain;
    // 31 is odd, so the low byte runs through all 256 values before it repeats, and the mask is
    // tried on each of them.
    for (int i = 0; i < 3000; ++i) plain += char(i * 31 + 7);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " version " + std::to_string(c.version));
        // This stream gets no key, so Contents(*inner) shows the bytes as they were stored, still
        // scrambled.
        RkMemoryStream* inner = new RkMemoryStream(0, 64);
        RkLockBytesRef store(new RkLockBytes(inner, TRUE));
        {
            RkStream w(store.Get());
            // Writer and reader both set the version before the key, because the mask depends on
            // the two together.
            w.SetVersion(c.version);
            w.SetKey(String(c.key));
            EXPECT_STREQ(w.GetKey().GetBuffer(), c.key);
            w << String("head");
            w.Write(plain.data(), ULONG(plain.size()));
            w.Flush();
        }
        const std::string stored = Contents(*inner);
        // The String's length field goes through the scrambler like the rest, so it is part of the
        // expected bytes before they are masked.
        std::string expected = std::string("\x04\x00head", 6) + plain;
        // Each byte is XORed with the mask and then has its halves swapped: 'h' is 0x68, with mask
        // 0x03 it becomes 0x6B and is stored as 0xB6. Mask 0 has to be left out here, as the swap
        // alone would still change the bytes.
        if (c.mask)  // mask 0: the scrambler is off
            for (char& ch : expected) ch = char(NibbleSwap(BYTE(BYTE(ch) ^ c.mask)));
        EXPECT_EQ(FirstDifference(stored, expected), std::string::npos);

        RkStream r(store.Get());
        // The key is not part of the stored data, so the reading stream needs the same version and
        // key as the writer to arrive at the same mask.
        r.SetVersion(c.version);
        r.SetKey(String(c.key));
        String head;
        std::string back(plain.size(), 0);
        r >> head;
        EXPECT_EQ(r.Read(&back[0], ULONG(back.size())), plain.size());
        EXPECT_STREQ(head.GetBuffer(), "head");
        EXPECT_EQ(FirstDifference(back, plain), std::string::npos);
    }
}

}  // namespace
