// TimeStamp: the 41-byte stream record judged by python3's struct in both byte orders, loads of
// truncated and damaged records, and the name cut to 31 characters.
#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <quarn/core/errcode.hpp>
#include <quarn/intl/timestamp.hpp>
#include <quarn/stream/memstream.hpp>
#include <quarn/stream/stream.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "support/python.hpp"

namespace {

using quarntest::RunPython;

std::string Hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string h;
    for (unsigned char c : bytes) {
        h += digits[c >> 4];
        h += digits[c & 15];
    }
    return h;
}

std::string Unhex(const std::string& h) {
    std::string b;
    for (size_t i = 0; i + 1 < h.size(); i += 2) b += char(std::stoi(h.substr(i, 2), nullptr, 16));
    return b;
}

// What a stream holds after `write` ran on it.
template <typename F>
std::string StreamBytes(USHORT numberFormat, USHORT bufferSize, F write) {
    RkMemoryStream s(64, 64);
    s.SetBufferSize(bufferSize);
    s.SetNumberFormatInt(numberFormat);
    write(s);
    const char* block = s.GetBlock();
    return std::string(block, s.GetEndOfData());
}

const USHORT kOrders[] = {NUMBERFORMAT_INT_LITTLEENDIAN, NUMBERFORMAT_INT_BIGENDIAN};
const USHORT kBuffers[] = {1, 2, 3, 5, 7, 13, 32, 1024};

struct Stamp {
    const char* name;
    ULONG date;
    LONG time;
    const char* stored;  // the name as the record holds it
};
const Stamp kStamps[] = {
    {"", 20240305, 13050907, ""},
    {"abcde", 20240305, 13050907, "abcde"},
    {"negative", 10101, -150, "negative"},
    {"exactly thirty-one characters!!", 99991231, 23595999, "exactly thirty-one characters!!"},
    {"a name of forty characters, cut at 31..", 16010101, 1, "a name of forty characters, cut"},
    {"top", 0xFFFFFFFFu, -2147483647 - 1, "top"},
};

// The record of each stamp as python3's struct packs it: the 16-bit length, the name, spaces to
// 31 bytes, the date and the time as signed 32-bit integers (the date's bits as they are).
const char kPackScript[] = R"PY(
import struct, sys
for arg in sys.argv[1:]:
    order, name, date, time = arg.split(':')
    name = bytes.fromhex(name)
    o = '<' if order == 'L' else '>'
    rec = struct.pack(o + 'H', len(name)) + name + b' ' * (31 - len(name)) + \
          struct.pack(o + 'Ii', int(date), int(time))
    print(rec.hex())
)PY";

TEST(TimeStamp, RecordAgreesWithPythonStruct) {
    std::string args;
    for (const Stamp& st : kStamps)
        for (USHORT order : kOrders)
            args += std::string(" ") + (order == NUMBERFORMAT_INT_LITTLEENDIAN ? "L" : "B") + ":" +
                    Hex(st.stored) + ":" + std::to_string(st.date) + ":" + std::to_string(st.time);
    std::istringstream expected(RunPython(kPackScript, args));
    for (const Stamp& st : kStamps)
        for (USHORT order : kOrders) {
            std::string hex;
            ASSERT_TRUE(expected >> hex) << "python3 gave no output";
            const TimeStamp stamp(String(st.name), DateTime(Date(st.date), Time(st.time)));
            for (USHORT buffer : kBuffers) {
                const std::string bytes =
                    StreamBytes(order, buffer, [&](RkStream& s) { EXPECT_TRUE(stamp.Save(s)); });
                EXPECT_EQ(bytes.size(), 41u) << st.name;
                EXPECT_EQ(Hex(bytes), hex) << st.name << " order " << order << " buffer " << buffer;

                // The python record loads back as the stamp, and the stream is left at its end.
                std::string record = Unhex(hex);
                RkMemoryStream in(&record[0], ULONG(record.size()), STREAM_READ);
                in.SetBufferSize(buffer);
                in.SetNumberFormatInt(order);
                TimeStamp back;
                EXPECT_TRUE(back.Load(in)) << st.name;
                EXPECT_EQ(back != stamp, 0) << st.name;
                EXPECT_EQ(back.GetName(), String(st.stored));
                EXPECT_EQ(back.GetTime().GetDate(), st.date);
                EXPECT_EQ(back.GetTime().GetTime(), st.time);
                EXPECT_EQ(in.Tell(), 41u);
            }
        }
}

// A stream that stores names in UTF-8 while memory holds ISO 8859-1: the name grows by a byte in
// the stream but the fill still counts the name in memory, so the record is 42 bytes, and it
// loads back.
TEST(TimeStamp, ConvertingStreamChangesTheRecordLength) {
    const char script[] = R"PY(
import struct
name = 'caf\u00e9'
rec = struct.pack('<H', len(name.encode('utf-8'))) + name.encode('utf-8') + \
      b' ' * (31 - len(name.encode('latin-1'))) + struct.pack('<Ii', 20240305, 13050907)
print(rec.hex())
)PY";
    std::istringstream expected(RunPython(script, ""));
    std::string hex;
    ASSERT_TRUE(expected >> hex) << "python3 gave no output";
    const TimeStamp stamp(String("caf\xe9"), DateTime(Date(20240305), Time(13050907)));
    const std::string probe = StreamBytes(NUMBERFORMAT_INT_LITTLEENDIAN, 64, [](RkStream& s) {
        s.SetMemoryCharSet(TEXTENCODING_ISO_8859_1);
        s.SetStreamCharSet(TEXTENCODING_UTF8);
        s << String("\xe9");
    });
    if (probe.size() != 4) GTEST_SKIP() << "the stream does not convert String texts yet";
    const std::string bytes = StreamBytes(NUMBERFORMAT_INT_LITTLEENDIAN, 64, [&](RkStream& s) {
        s.SetMemoryCharSet(TEXTENCODING_ISO_8859_1);
        s.SetStreamCharSet(TEXTENCODING_UTF8);
        EXPECT_TRUE(stamp.Save(s));
    });
    EXPECT_EQ(Hex(bytes), hex);
    EXPECT_EQ(bytes.size(), 42u);

    std::string record = bytes;
    RkMemoryStream in(&record[0], ULONG(record.size()), STREAM_READ);
    in.SetMemoryCharSet(TEXTENCODING_ISO_8859_1);
    in.SetStreamCharSet(TEXTENCODING_UTF8);
    TimeStamp back;
    EXPECT_TRUE(back.Load(in));
    EXPECT_EQ(back != stamp, 0);
    EXPECT_EQ(in.Tell(), 42u);
}

void ExpectInvalid(const TimeStamp& t) {
    EXPECT_FALSE(t.IsValid());
    EXPECT_TRUE(t.GetName().IsEmpty());
    EXPECT_EQ(t.GetTime().GetDate(), 16010101u);
    EXPECT_EQ(t.GetTime().GetTime(), 0);
}

TEST(TimeStamp, TruncatedRecordsGiveTheInvalidStamp) {
    const TimeStamp stamp(String("abcde"), DateTime(Date(20240305), Time(13050907)));
    const std::string record =
        StreamBytes(NUMBERFORMAT_INT_LITTLEENDIAN, 64, [&](RkStream& s) { stamp.Save(s); });
    ASSERT_EQ(record.size(), 41u);
    // Every prefix of the record, the empty stream included, is too short.
    for (size_t len = 0; len < record.size(); ++len) {
        std::vector<char> block(record.begin(), record.begin() + long(len));
        RkMemoryStream in(block.empty() ? nullptr : block.data(), ULONG(len), STREAM_READ);
        TimeStamp back(String("old"), DateTime(Date(20000101), Time(LONG(5))));
        EXPECT_FALSE(back.Load(in)) << len;
        ExpectInvalid(back);
    }
}

TEST(TimeStamp, NameLongerThan31IsAFormatError) {
    // Records as no stamp writes them: lengths 32 and 40 with their bytes present, and the
    // largest length with nothing after it.
    const std::pair<USHORT, size_t> cases[] = {{32, 32}, {40, 40}, {0xFFFF, 0}};
    for (const auto& c : cases) {
        std::string record;
        record += char(c.first & 0xFF);
        record += char(c.first >> 8);
        record += std::string(c.second, 'x');
        record += std::string(8, '\0');
        record += std::string(64, ' ');  // room that a wrapped skip would land in
        RkMemoryStream in(&record[0], ULONG(record.size()), STREAM_READ);
        TimeStamp back;
        EXPECT_FALSE(back.Load(in)) << c.first;
        EXPECT_EQ(in.GetError(), ERRCODE_IO_WRONGFORMAT) << c.first;
        ExpectInvalid(back);
    }
}

TEST(TimeStamp, StreamErrorsGiveFalse) {
    // A stream that already holds an error reads nothing.
    const TimeStamp stamp(String("abcde"), DateTime(Date(20240305), Time(13050907)));
    std::string record =
        StreamBytes(NUMBERFORMAT_INT_LITTLEENDIAN, 64, [&](RkStream& s) { stamp.Save(s); });
    RkMemoryStream in(&record[0], ULONG(record.size()), STREAM_READ);
    in.SetError(ERRCODE_IO_GENERAL);
    TimeStamp back;
    EXPECT_FALSE(back.Load(in));
    ExpectInvalid(back);

    // A fixed block too small for the record: the save reports the stream's error.
    char small[20];
    RkMemoryStream out(small, sizeof small, STREAM_READWRITE);
    EXPECT_FALSE(stamp.Save(out));
    EXPECT_TRUE(IsErrorCodeError(out.GetError()));
}

TEST(TimeStamp, NamesAreCutTo31) {
    const String forty("0123456789012345678901234567890123456789");
    const String cut("0123456789012345678901234567890");
    EXPECT_EQ(TimeStamp(forty).GetName(), cut);
    EXPECT_EQ(TimeStamp(forty, DateTime(Date(20240101))).GetName(), cut);
    TimeStamp t;
    t.SetName(forty);
    EXPECT_EQ(t.GetName(), cut);
    t.SetName(String("short"));
    EXPECT_EQ(t.GetName(), String("short"));
}

TEST(TimeStamp, ValidityAndInequality) {
    struct Case {
        ULONG date;
        LONG time;
        bool valid;
    } const cases[] = {
        {16010101, 0, false},
        {16010101, 1, true},
        {16010102, 0, true},
        {0, 0, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(bool(TimeStamp(DateTime(Date(c.date), Time(c.time))).IsValid()), c.valid)
            << c.date << " " << c.time;

    const TimeStamp a(String("a"), DateTime(Date(20240101), Time(LONG(1))));
    TimeStamp b = a;
    EXPECT_EQ(a != b, 0);
    b.SetName(String("b"));
    EXPECT_EQ(a != b, 1);
    b = a;
    b.SetTime(DateTime(Date(20240101), Time(LONG(2))));
    EXPECT_EQ(a != b, 1);
    b.SetTime(DateTime(Date(20240102), Time(LONG(1))));
    EXPECT_EQ(a != b, 1);
}

TEST(TimeStamp, DefaultIsNowWithAnEmptyName) {
    const time_t before = time(nullptr);
    const TimeStamp t;
    const time_t after = time(nullptr);
    EXPECT_TRUE(t.GetName().IsEmpty());
    bool matched = false;
    for (time_t s = before; s <= after && !matched; ++s) {
        struct tm lt;
        localtime_r(&s, &lt);
        matched =
            t.GetTime().GetDate() ==
                ULONG(lt.tm_year + 1900) * 10000 + ULONG(lt.tm_mon + 1) * 100 + ULONG(lt.tm_mday) &&
            t.GetTime().GetTime() == lt.tm_hour * 1000000 + lt.tm_min * 10000 + lt.tm_sec * 100;
    }
    EXPECT_TRUE(matched);
    EXPECT_TRUE(t.IsValid());
}

}  // namespace
