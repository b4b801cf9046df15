// RkStream's buffer: transfers over many buffer sizes and both number formats (checked against
// python3's struct), where the underlying data must not be touched, the write-back count, the
// first-error rule, PutBack, positioning and the base data operations.
#include <quarn/stream/lockbytes.hpp>
#include <quarn/stream/memstream.hpp>
#include <quarn/stream/stream.hpp>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

// A stream whose underlying data is a vector, counting every call of the data operations.
// `putLimit` makes PutData take at most that many bytes per call; `pendingAfter` makes GetData
// stop at that many bytes and report 0x31D, as an asynchronous store would.
class VectorStream : public RkStream {
public:
    std::vector<char> data;
    // This is the store's own position, moved by GetData, PutData and SeekPos. It can differ from
    // the stream's Tell, which also counts bytes still in the buffer.
    ULONG pos = 0;
    int gets = 0, puts = 0, seeks = 0, flushes = 0;
    ULONG putLimit = 0xFFFFFFFF;
    ULONG pendingAfter = 0xFFFFFFFF;
    // The size asked for by each GetData call, in order, which lets a test tell a direct read (300
    // asked for) from a buffer fill (256 asked for).
    std::vector<ULONG> getSizes;

    // The counters are cleared after SetBufferSize so that calls made during set-up do not show up
    // in the expected counts.
    explicit VectorStream(USHORT bufferSize, std::vector<char> init = {}) : data(std::move(init)) {
        SetBufferSize(bufferSize);
        ResetCounts();
    }
    // The flush has to happen here: once this destructor has ended, virtual calls reach the base
    // versions and the vector is gone, so buffered bytes could no longer arrive in data.
    ~VectorStream() override { Flush(); }

    void ResetCounts() {
        gets = puts = seeks = flushes = 0;
        getSizes.clear();
    }
    int Touches() const { return gets + puts + seeks + flushes; }
    using RkStream::SetCryptMask;

protected:
    // Copies from pos up to the end of the vector and returns a short count there. With
    // pendingAfter set, the limit comes from that value alone, so it must not exceed data.size(),
    // or the copy would run past the vector. For pendingAfter 20, pos 16 and n 16, avail is 4: the
    // pending code is set and 4 bytes are returned.
    ULONG GetData(char* p, ULONG n) override {
        ++gets;
        getSizes.push_back(n);
        ULONG avail = pos < data.size() ? ULONG(data.size()) - pos : 0;
        if (pendingAfter != 0xFFFFFFFF) {
            avail = pos < pendingAfter ? pendingAfter - pos : 0;
            if (n > avail) SetError(ERRCODE_IO_PENDING);
        }
        if (n > avail) n = avail;
        std::memcpy(p, data.data() + pos, n);
        pos += n;
        return n;
    }
    // Takes at most putLimit bytes, grows the vector when the write runs past its end, and moves
    // pos by the bytes taken. The refusal shows in the returned count alone; no error is set here,
    // so the stream has to notice the difference itself.
    ULONG PutData(const char* p, ULONG n) override {
        ++puts;
        if (n > putLimit) n = putLimit;
        if (pos + n > data.size()) data.resize(pos + n);
        std::memcpy(data.data() + pos, p, n);
        pos += n;
        return n;
    }
    // A position past the end stops at the end and the vector does not grow. RunRandomOperations
    // models this behaviour with seekExtends set to false.
    ULONG SeekPos(ULONG p) override {
        ++seeks;
        pos = p == STREAM_SEEK_TO_END || p > data.size() ? ULONG(data.size()) : p;
        return pos;
    }
    void FlushData() override { ++flushes; }
    // Cutting the data below the current position pulls pos back to the new end, which keeps pos
    // inside the vector.
    void SetSize(ULONG n) override {
        data.resize(n);
        if (pos > n) pos = n;
    }
};

// Byte i is (i * 7 + seed) & 255, so seed 1 gives 1, 8, 15 and so on. As 7 is odd, the values
// repeat after 256 bytes and no sooner, which makes a block shifted by a few bytes compare
// unequal. Oracle writes the same formula in Python, so the two must change together.
std::vector<char> Pattern(size_t n, int seed = 0) {
    std::vector<char> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = char((i * 7 + seed) & 0xFF);
    return v;
}

// The BYTE casts are needed where char is signed: 0xFE would otherwise be negative and index
// before the digit table. With them it gives "fe".
std::string Hex(const std::vector<char>& v) {
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (char c : v) {
        s += digits[BYTE(c) >> 4];
        s += digits[BYTE(c) & 15];
    }
    return s;
}

// Runs python3 and returns what it prints (without the final newline).
std::string Python(const std::string& script) {
    // The script is placed between double quotes for the shell, so it must not hold double quotes
    // itself; Oracle uses single quotes throughout. When python3 cannot be started the output is
    // empty, which the calling test asserts against.
    std::string cmd = "python3 -c \"" + script + "\"";
    FILE* f = popen(cmd.c_str(), "r");
    if (!f) return "";
    std::string out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    pclose(f);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

// One value of the mixed sequence: an integer or double in the number format, a byte, or a raw
// block of `raw` bytes (which bypasses buffers smaller than itself).
struct Item {
    // The code selects which of the other fields is read: value for 'd', raw for 's', and bits for
    // the integers and the byte.
    char code;     // struct code: B H I d, or 's' for a raw block
    double value;  // for d; integers use `bits`
    ULONG bits;
    size_t raw;
};

// The values include set high bits, which would show sign or order mistakes. The 1500-byte block
// is larger than the largest entry of kBufferSizes (1024), so it bypasses the buffer in each run,
// while the 300-byte block fits into that one buffer. The sequence takes 1848 bytes in total.
const std::vector<Item>& Sequence() {
    static const std::vector<Item> items = {
        {'H', 0, 0x1234, 0},      {'I', 0, 0x89ABCDEF, 0}, {'B', 0, 0x7F, 0},
        {'d', 1.0, 0, 0},         {'s', 0, 0, 3},          {'H', 0, 0xFFFE, 0},
        {'d', -2.5e-300, 0, 0},   {'s', 0, 0, 300},        {'I', 0, 1, 0},
        {'B', 0, 0x80, 0},        {'s', 0, 0, 1500},       {'H', 0, 7, 0},
        {'I', 0, 0xFFFFFFFF, 0},  {'s', 0, 0, 1},          {'d', 12345.678, 0, 0},
    };
    return items;
}

// The bytes python3's struct gives for the sequence in one byte order ('<' or '>').
std::string Oracle(char order) {
    // Builds a format string and an argument list side by side, one entry per item. In
    // little-endian order they start as "<HIBd3s" and ",4660,2309737967,127,1". The order
    // character also makes struct use standard sizes without padding, so the result has no gaps
    // that the stream does not write.
    std::string fmt(1, order), args;
    // The seed rises by one per raw block, in the same order as in WriteSequence and ReadSequence.
    // If one of the three counted differently, the patterns would no longer match.
    int seed = 0;
    for (const Item& it : Sequence()) {
        if (it.code == 's') {
            fmt += std::to_string(it.raw) + "s";
            args += ",bytes((i*7+" + std::to_string(seed) + ")&255 for i in range(" +
                    std::to_string(it.raw) + "))";
            ++seed;
        } else {
            fmt += it.code;
            // Seventeen significant digits are enough to bring a double back exactly, so Python
            // packs the same eight bytes that the stream writes.
            char num[64];
            if (it.code == 'd')
                std::snprintf(num, sizeof num, ",%.17g", it.value);
            else
                std::snprintf(num, sizeof num, ",%lu", static_cast<unsigned long>(it.bits));
            args += num;
        }
    }
    return Python("import struct,sys; sys.stdout.write(struct.pack('" + fmt + "'" + args +
                  ").hex())");
}

// Writes the items at the current position in the stream's number format. It does not flush, so a
// caller that looks at the underlying data must do that first.
void WriteSequence(RkStream& s) {
    int seed = 0;
    for (const Item& it : Sequence()) {
        switch (it.code) {
            case 'B': s.WriteByte(char(it.bits)); break;
            case 'H': { USHORT v = USHORT(it.bits); s.WriteOrdered(&v, 2); break; }
            case 'I': { ULONG v = it.bits; s.WriteOrdered(&v, 4); break; }
            case 'd': { double v = it.value; s.WriteOrdered(&v, 8); break; }
            case 's': {
                std::vector<char> v = Pattern(it.raw, seed++);
                EXPECT_EQ(s.Write(v.data(), ULONG(v.size())), v.size());
                break;
            }
        }
    }
}

// Expects the stream at the start of the sequence and in the format used for writing. Each item is
// checked as it is read, and the end of the data is checked afterwards, so the data must not go on
// behind the sequence.
void ReadSequence(RkStream& s, const std::string& where) {
    int seed = 0;
    for (const Item& it : Sequence()) {
        SCOPED_TRACE(where + " item " + it.code);
        switch (it.code) {
            case 'B': { char c = 0; s.ReadByte(c); EXPECT_EQ(BYTE(c), it.bits); break; }
            case 'H': { USHORT v = 0; s.ReadOrdered(&v, 2); EXPECT_EQ(v, it.bits); break; }
            case 'I': { ULONG v = 0; s.ReadOrdered(&v, 4); EXPECT_EQ(v, it.bits); break; }
            // Exact comparison is right for the double: its bytes are stored and loaded again
            // without arithmetic, so no rounding can occur.
            case 'd': { double v = 0; s.ReadOrdered(&v, 8); EXPECT_EQ(v, it.value); break; }
            case 's': {
                std::vector<char> want = Pattern(it.raw, seed++), got(it.raw);
                EXPECT_EQ(s.Read(got.data(), ULONG(got.size())), got.size());
                EXPECT_EQ(got, want);
                break;
            }
        }
    }
    // Reading exactly the last byte is not yet the end of file. The flag appears when a read gets
    // fewer bytes than it asked for, as the one extra byte below does.
    EXPECT_FALSE(s.IsEof());
    EXPECT_EQ(s.GetError(), ERRCODE_NONE);
    char extra;
    EXPECT_EQ(s.Read(&extra, 1), 0u);
    EXPECT_TRUE(s.IsEof());
}

// The sizes below 8 make a double cross a buffer border, and those below 4 do so for a ULONG as
// well. RunRandomOperations picks an entry with pick(8), so that number has to follow the length
// of this array.
const USHORT kBufferSizes[] = {1, 2, 3, 5, 7, 13, 32, 1024};
const USHORT kFormats[] = {NUMBERFORMAT_INT_LITTLEENDIAN, NUMBERFORMAT_INT_BIGENDIAN};

TEST(StreamTransfer, MixedSequenceOverBufferSizesAndFormatsMatchesStruct) {
    // The oracle runs once per byte order, outside the loops, because each call starts a Python
    // process. The two results must differ, or the comparison could not tell the formats apart.
    const std::string little = Oracle('<'), big = Oracle('>');
    ASSERT_FALSE(little.empty()) << "python3 is needed as the byte-order oracle";
    ASSERT_NE(little, big);
    for (USHORT format : kFormats) {
        for (USHORT bs : kBufferSizes) {
            const std::string where = "buffer " + std::to_string(bs) + " format " +
                                      std::to_string(format);
            SCOPED_TRACE(where);
            const std::string& want = format == NUMBERFORMAT_INT_LITTLEENDIAN ? little : big;

            VectorStream v(bs);
            v.SetNumberFormatInt(format);
            WriteSequence(v);
            // The comparison looks at the vector itself, which lacks the bytes still in the buffer
            // until they are flushed.
            v.Flush();
            EXPECT_EQ(Hex(v.data), want);
            EXPECT_EQ(v.GetError(), ERRCODE_NONE);
            v.Seek(0);
            ReadSequence(v, where + " vector");

            RkMemoryStream m(0, 16);
            m.SetBufferSize(bs);
            m.SetNumberFormatInt(format);
            WriteSequence(m);
            // No Flush comes before this, so GetEndOfData and GetBlock must already account for
            // bytes the stream has taken but may still be holding in its buffer.
            ULONG size = m.GetEndOfData();
            EXPECT_EQ(Hex(std::vector<char>(m.GetBlock(), m.GetBlock() + size)), want);
            m.Seek(0);
            ReadSequence(m, where + " memory");

            // A stream over a byte store over a memory stream: the base data operations.
            RkMemoryStream* inner = new RkMemoryStream(0, 16);
            // Passing TRUE hands inner to the byte store, and the handle keeps the store alive.
            // The stream is declared after the handle and so is destroyed first, while there is
            // still a store to write to.
            RkLockBytesRef store(new RkLockBytes(inner, TRUE));
            RkStream s(store.Get());
            s.SetBufferSize(bs);
            s.SetNumberFormatInt(format);
            WriteSequence(s);
            s.Flush();
            size = inner->GetEndOfData();
            EXPECT_EQ(Hex(std::vector<char>(inner->GetBlock(), inner->GetBlock() + size)), want);
            s.Seek(0);
            ReadSequence(s, where + " store");
        }
    }
}

TEST(StreamTransfer, InterleavedSeeksReadsAndOverwritesOverBufferSizes) {
    // Overwrites in the middle, reads around them and past buffer borders, then compares with a
    // model of the bytes.
    for (USHORT bs : kBufferSizes) {
        SCOPED_TRACE("buffer " + std::to_string(bs));
        std::vector<char> model = Pattern(2000);
        VectorStream v(bs, model);
        struct Op { ULONG at; ULONG len; bool write; };
        // Each range ends at or before byte 2000, so the data keeps its size. The read of 20 bytes
        // at 8 spans the earlier write at 10 to 14, the read at 690 runs into the write at 700,
        // and the write of 1200 bytes is larger than the largest buffer.
        const Op ops[] = {{10, 5, true},  {8, 20, false},  {0, 1, true},    {1999, 1, true},
                          {500, 300, false}, {700, 200, true}, {690, 30, false}, {5, 1200, true},
                          {3, 1, false},  {1990, 10, false}, {40, 2, true}};
        int seed = 1;
        for (const Op& op : ops) {
            EXPECT_EQ(v.Seek(op.at), op.at);
            if (op.write) {
                // A new seed for each write makes the new bytes differ from those they replace, so
                // a lost overwrite shows in the comparison with the model.
                std::vector<char> src = Pattern(op.len, seed++ * 31);
                EXPECT_EQ(v.Write(src.data(), op.len), op.len);
                std::memcpy(model.data() + op.at, src.data(), op.len);
            } else {
                std::vector<char> got(op.len);
                EXPECT_EQ(v.Read(got.data(), op.len), op.len);
                EXPECT_EQ(got, std::vector<char>(model.begin() + op.at,
                                                 model.begin() + op.at + op.len));
            }
            EXPECT_EQ(v.Tell(), op.at + op.len);
        }
        v.Flush();
        EXPECT_EQ(v.data, model);
        EXPECT_EQ(v.GetError(), ERRCODE_NONE);
    }
}

// Random sequences of every buffer operation against a plain model of the bytes.
// The vector stream stops a seek at the end of its data; the growing memory stream extends the
// data with zeros up to the position asked for.
void RunRandomOperations(RkStream& v, std::vector<char> model, USHORT bs, bool seekExtends,
                         const std::function<std::vector<char>()>& contents) {
    {
        // The generator is seeded from the buffer size and the kind of stream, and mt19937 yields
        // a fixed sequence, so a failing step comes up again on the next run. The plain remainder
        // in pick avoids the library distributions, whose results may differ between
        // implementations.
        std::mt19937 rng(bs * 7919u + (seekExtends ? 2 : 1));
        auto pick = [&](ULONG n) { return ULONG(rng() % n); };
        ULONG pos = 0;
        for (int step = 0; step < 4000; ++step) {
            const ULONG op = pick(9);
            // One length in four goes up to 2999. The others go up to twice the buffer size plus
            // 2, for example 0 to 16 with a buffer of 7, which gathers the cases around empty,
            // exactly full and just over full.
            const ULONG len = pick(4) == 0 ? pick(3000) : pick(2 * bs + 3);
            SCOPED_TRACE("step " + std::to_string(step) + " op " + std::to_string(op));
            switch (op) {
                case 0: {  // seek, sometimes past the end or to the end
                    // A seek can go up to 19 bytes past the end. The model grows first if the
                    // stream does so; otherwise the position is cut to the model's size. The
                    // constant for the end is larger than the sizes reached here and takes the
                    // same branch.
                    ULONG to = pick(10) == 0 ? STREAM_SEEK_TO_END : pick(ULONG(model.size()) + 20);
                    if (to != STREAM_SEEK_TO_END && to > model.size() && seekExtends)
                        model.resize(to, '\0');
                    pos = to > model.size() ? ULONG(model.size()) : to;
                    ASSERT_EQ(v.Seek(to), pos);
                    break;
                }
                case 1: case 2: {  // read
                    // The spare byte gives the vector real storage even when len is 0.
                    std::vector<char> got(len + 1);
                    // pos does not exceed the model's size between steps, so this subtraction
                    // cannot wrap below zero.
                    ULONG want = pos + len <= model.size() ? len : ULONG(model.size()) - pos;
                    ASSERT_EQ(v.Read(got.data(), len), want);
                    ASSERT_TRUE(std::equal(got.begin(), got.begin() + want, model.begin() + pos));
                    // The flag must be set exactly when the read came up short. A read of 0 bytes
                    // at the end is complete and leaves it clear, and a complete read must also
                    // clear the flag left by an earlier short one.
                    ASSERT_EQ(bool(v.IsEof()), want < len);
                    pos += want;
                    break;
                }
                case 3: case 4: {  // write
                    std::vector<char> src = Pattern(len, step);
                    ASSERT_EQ(v.Write(src.data(), len), len);
                    if (pos + len > model.size()) model.resize(pos + len);
                    std::copy(src.begin(), src.end(), model.begin() + pos);
                    pos += len;
                    break;
                }
                case 5: {  // small values through the inline paths
                    char c = 0;
                    // At the end of the data the step falls through to writing, because a byte
                    // read there would have nothing to deliver.
                    if (pick(2) && pos < model.size()) {
                        v.ReadByte(c);
                        ASSERT_EQ(c, model[pos]);
                        ++pos;
                    } else {
                        c = char(step);
                        v.WriteByte(c);
                        // As pos is at most the model's size, the byte either appends or replaces
                        // an existing one; no gap can arise.
                        if (pos == model.size()) model.push_back(c); else model[pos] = c;
                        ++pos;
                    }
                    break;
                }
                case 6: {  // give a byte back; the one-byte reader sees it, then resynchronise
                    // The step is skipped at the end, where no byte can be read first, and without
                    // a buffer, where PutBack sets an error that the check after the switch would
                    // reject.
                    if (pos >= model.size() || v.GetBufferSize() == 0) break;
                    char c = 0;
                    v.ReadByte(c);  // so that the buffer holds data to step back over
                    ASSERT_EQ(c, model[pos]);
                    v.PutBack('#');
                    v.ReadByte(c);
                    ASSERT_EQ(c, '#');
                    // The '#' lives in the buffer alone while the model keeps the stored byte.
                    // Without the reload a later seek and read inside the buffer could return '#'
                    // and disagree with the model. The read, the step back and the second read
                    // together advance the position by one.
                    v.RefreshBuffer();
                    ++pos;
                    break;
                }
                case 7:
                    // One time in three the buffer changes size: half of those return to bs, and
                    // of the rest four in five take an entry of kBufferSizes and one in five
                    // removes the buffer. The other steps flush, so resizing meets both clean and
                    // dirty buffers.
                    if (pick(3) == 0)
                        v.SetBufferSize(pick(2) ? bs : pick(5) ? kBufferSizes[pick(8)] : 0);
                    else
                        v.Flush();
                    break;
                case 8:
                    v.RefreshBuffer();
                    break;
            }
            // Position and error word are compared after each step, not just at the end, so a
            // failure names the step that caused it.
            ASSERT_EQ(v.Tell(), pos);
            ASSERT_EQ(v.GetError(), ERRCODE_NONE);
        }
        // The contents are fetched through a callback after this flush, since earlier the
        // underlying data may lack buffered bytes.
        v.Flush();
        EXPECT_EQ(contents(), model);
    }
}

TEST(StreamTransfer, RandomOperationsAgreeWithAModel) {
    for (USHORT bs : kBufferSizes) {
        SCOPED_TRACE("buffer " + std::to_string(bs));
        {
            SCOPED_TRACE("vector");
            VectorStream v(bs, Pattern(200));
            RunRandomOperations(v, Pattern(200), bs, false, [&] { return v.data; });
        }
        {
            SCOPED_TRACE("memory");
            RkMemoryStream m(0, 16);
            // The data is written before the buffer size under test is set, and the stream goes
            // back to 0 because the model's position starts there.
            m.Write(Pattern(200).data(), 200);
            m.Seek(0);
            m.SetBufferSize(bs);
            RunRandomOperations(m, Pattern(200), bs, true, [&] {
                ULONG n = m.GetEndOfData();
                return std::vector<char>(m.GetBlock(), m.GetBlock() + n);
            });
        }
    }
}

TEST(StreamBuffer, WriteSeekReadStaysInTheBuffer) {
    VectorStream v(256);
    v.Write("hello", 5);
    EXPECT_EQ(v.Seek(0), 0u);
    char got[5] = {};
    EXPECT_EQ(v.Read(got, 5), 5u);
    EXPECT_EQ(std::string(got, 5), "hello");
    // Zero calls also means that the first write did not load the buffer from the store
    // beforehand.
    EXPECT_EQ(v.Touches(), 0) << "the underlying data was touched";
    // Seeking anywhere inside the valid bytes, up to their end, moves nothing either.
    EXPECT_EQ(v.Seek(5), 5u);
    EXPECT_EQ(v.Seek(2), 2u);
    EXPECT_EQ(v.Touches(), 0);
    v.Flush();
    EXPECT_EQ(std::string(v.data.begin(), v.data.end()), "hello");
}

// The inline value writers keep writing into a buffer that a flush has made clean: the buffer
// turns dirty again, its valid bytes grow with them, and only then is it written back once more.
TEST(StreamBuffer, ValuesWrittenAfterAFlushAreWrittenBackOnce) {
    VectorStream v(16);
    // Values made of equal bytes look the same in either byte order, so the expected hex strings
    // here do not depend on the number format.
    v << ULONG(0x11111111) << ULONG(0x22222222);
    v.Flush();
    EXPECT_EQ(v.puts, 1);
    EXPECT_EQ(v.data.size(), 8u);
    v.Flush();
    EXPECT_EQ(v.puts, 1) << "a clean buffer was written back";
    v << USHORT(0x3333) << 'x';
    // 4 + 4 + 2 + 1 = 11 bytes, which still fit in the 16-byte buffer, so nothing has been written
    // since the flush.
    EXPECT_EQ(v.Tell(), 11u);
    v.Flush();
    EXPECT_EQ(v.puts, 2);
    EXPECT_EQ(Hex(v.data), "1111111122222222333378");
    // The bytes written stay readable from the buffer without touching the data.
    v.ResetCounts();
    EXPECT_EQ(v.Seek(8), 8u);
    USHORT n = 0;
    char c = 0;
    v >> n >> c;
    EXPECT_EQ(n, 0x3333);
    EXPECT_EQ(c, 'x');
    EXPECT_EQ(v.Touches(), 0);
    // Writing over the end after reading makes the buffer longer by exactly the bytes written.
    v << ULONG(0x44444444);
    // 11 + 4 = 15, one byte short of the buffer size, so the value still fits behind the bytes
    // already held.
    EXPECT_EQ(v.Tell(), 15u);
    v.Flush();
    EXPECT_EQ(Hex(v.data), "111111112222222233337844444444");
}

TEST(StreamBuffer, LargeReadBypassesTheBuffer) {
    const std::vector<char> all = Pattern(1000);
    VectorStream v(256, all);
    std::vector<char> got(300);
    EXPECT_EQ(v.Read(got.data(), 300), 300u);
    EXPECT_EQ(got, std::vector<char>(all.begin(), all.begin() + 300));
    EXPECT_EQ(v.Tell(), 300u);
    // A read split up through the buffer would show several entries here, such as 256 and then
    // more, instead of the single 300.
    ASSERT_EQ(v.getSizes.size(), 1u);
    EXPECT_EQ(v.getSizes[0], 300u) << "read through the buffer instead of straight";
    // A small read after it fills the buffer from 300.
    char c;
    v.ReadByte(c);
    EXPECT_EQ(c, all[300]);
    ASSERT_EQ(v.getSizes.size(), 2u);
    EXPECT_EQ(v.getSizes[1], 256u);
}

TEST(StreamBuffer, ReadAtTheEndSetsEofAndResetErrorClearsIt) {
    VectorStream v(256, Pattern(1000));
    EXPECT_EQ(v.Seek(STREAM_SEEK_TO_END), 1000u);
    char buf[10];
    EXPECT_EQ(v.Read(buf, 10), 0u);
    EXPECT_TRUE(v.IsEof());
    v.ResetError();
    EXPECT_FALSE(v.IsEof());
    // A seek clears it too.
    v.Read(buf, 10);
    v.Seek(10);
    EXPECT_FALSE(v.IsEof());
}

TEST(StreamBuffer, PendingDataIsNoEndOfFileAndACompleteReadClearsIt) {
    VectorStream v(16, Pattern(100));
    // With the limit at 20, the first read ends at 10 and the second can get just 20 - 10 = 10 of
    // its 15 bytes. The short count comes with the pending code and must not be taken for the end
    // of the file.
    v.pendingAfter = 20;
    char buf[32];
    EXPECT_EQ(v.Read(buf, 10), 10u);
    EXPECT_EQ(v.Read(buf, 15), 10u);
    EXPECT_EQ(v.GetError(), ERRCODE_IO_PENDING);
    EXPECT_FALSE(v.IsEof());
    // More data arrives; the next complete read clears the pending code.
    v.pendingAfter = 0xFFFFFFFF;
    v.Seek(20);
    EXPECT_EQ(v.Read(buf, 5), 5u);
    EXPECT_EQ(v.GetError(), ERRCODE_NONE);
}

// Every write-back compares the count: the data that the underlying store did not take shows
// as 0xC10, whichever operation wrote the buffer back.
TEST(StreamBuffer, ShortWriteBackSetsWriteErrorFromEveryPath) {
    struct Case {
        const char* name;
        std::function<void(VectorStream&)> trigger;
    };
    // Each action has to force the ten dirty bytes out of the 32-byte buffer: 500 lies outside it,
    // and the lengths 40 and 100 are larger than the whole buffer. A trigger that could be served
    // from the buffer would prove nothing.
    const Case cases[] = {
        {"Flush", [](VectorStream& v) { v.Flush(); }},
        {"Seek", [](VectorStream& v) { v.Seek(500); }},
        {"Read", [](VectorStream& v) { char b[64]; v.Read(b, 40); }},
        {"Write", [](VectorStream& v) { std::vector<char> b(40); v.Write(b.data(), 40); }},
        {"Write large", [](VectorStream& v) { std::vector<char> b(100); v.Write(b.data(), 100); }},
        {"RefreshBuffer", [](VectorStream& v) { v.RefreshBuffer(); }},
        {"PutBack", [](VectorStream& v) { v.PutBack('x'); }},
        {"SetBufferSize", [](VectorStream& v) { v.SetBufferSize(8); }},
    };
    for (BYTE mask : {BYTE(0), BYTE(0x5A)}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (mask ? " scrambled" : ""));
            VectorStream v(32, Pattern(600));
            v.SetCryptMask(mask);
            v.Write("0123456789", 10);
            // The limit is set after the write, which fits in the buffer and succeeds. The
            // write-back then offers 10 bytes, 4 are taken, and the difference must become the
            // error.
            v.putLimit = 4;
            c.trigger(v);
            EXPECT_EQ(v.GetError(), ERRCODE_IO_CANTWRITE);
        }
    }
}

TEST(StreamBuffer, BytesRefusedAtWriteBackAreNotReadBackFromTheBuffer) {
    for (bool valuePath : {false, true}) {
        SCOPED_TRACE(valuePath ? "ReadValue" : "Read");
        VectorStream v(32);
        v.Write("0123456789", 10);
        v.Seek(0);
        char two[2];
        v.Read(two, 2);
        // The flush offers ten bytes and the store takes eight, so '8' and '9' are lost. From
        // position 2 there are then 8 - 2 = 6 bytes left, "234567", although the buffer once held
        // two more.
        v.putLimit = 8;
        v.Flush();
        EXPECT_EQ(v.GetError(), ERRCODE_IO_CANTWRITE);
        v.ResetError();
        // Zeros beforehand make the two bytes that are not delivered predictable. The expected
        // string is built with an explicit length because it contains zero bytes.
        char rest[8] = {};
        if (valuePath) {
            v.ReadValue(rest, 8);
        } else {
            EXPECT_EQ(v.Read(rest, 8), 6u);
        }
        EXPECT_EQ(std::string(rest, 8), std::string("234567\0\0", 8));
        EXPECT_TRUE(v.IsEof());
    }
}

TEST(StreamBuffer, ShortDirectWriteSetsWriteError) {
    // Twenty bytes are more than either buffer can hold, so the store's short count reaches the
    // caller as the result of Write itself, together with the error.
    for (USHORT bs : {USHORT(0), USHORT(8)}) {
        VectorStream v(bs);
        v.putLimit = 3;
        std::vector<char> b(20, 'x');
        EXPECT_EQ(v.Write(b.data(), 20), 3u);
        EXPECT_EQ(v.GetError(), ERRCODE_IO_CANTWRITE);
    }
}

TEST(StreamBuffer, ScramblerAppliesOnlyBetweenBufferAndData) {
    // 0x12 ^ 0x5A = 0x48, halves exchanged 0x84; 0xF0 ^ 0x5A = 0xAA, exchanged 0xAA.
    for (USHORT bs : {USHORT(0), USHORT(1), USHORT(7), USHORT(1024)}) {
        SCOPED_TRACE(bs);
        VectorStream v(bs);
        v.SetCryptMask(0x5A);
        v.Write("\x12\xF0", 2);
        // The block is larger than the largest buffer used here, so the path around the buffer
        // must scramble too.
        std::vector<char> big = Pattern(2500);
        v.Write(big.data(), ULONG(big.size()));
        v.Flush();
        ASSERT_EQ(v.data.size(), 2502u);
        EXPECT_EQ(BYTE(v.data[0]), 0x84);
        EXPECT_EQ(BYTE(v.data[1]), 0xAA);
        v.Seek(0);
        char two[2];
        EXPECT_EQ(v.Read(two, 2), 2u);
        EXPECT_EQ(std::string(two, 2), "\x12\xF0");
        std::vector<char> back(2500);
        EXPECT_EQ(v.Read(back.data(), 2500), 2500u);
        // This would also fail if Write had scrambled the caller's block in place, since big would
        // then no longer hold the plain bytes.
        EXPECT_EQ(back, big);
    }
}

TEST(StreamBuffer, NotWritableRefusesWrites) {
    char block[4] = {'a', 'b', 'c', 'd'};
    RkMemoryStream m(block, 4, STREAM_READ);
    EXPECT_FALSE(m.IsWritable());
    EXPECT_EQ(m.Write("xy", 2), 0u);
    EXPECT_EQ(m.GetError(), ERRCODE_IO_CANTWRITE);
    EXPECT_EQ(block[0], 'a');
    // An empty write returns 0 on this stream as well; here 0 is the full count and not a refusal.
    EXPECT_EQ(m.Write("", 0), 0u);
}

TEST(StreamErrors, FirstErrorStaysAndAWarningBlocksLaterCodes) {
    struct Case {
        std::vector<ErrorCode> sets;
        ErrorCode kept;
    };
    // The last case sets 0 first, which must not take the place of the first error. The two cases
    // with the warning mask show that a warning holds its place against a later real error when
    // set through SetError.
    const Case cases[] = {
        {{ERRCODE_IO_GENERAL, ERRCODE_IO_CANTWRITE}, ERRCODE_IO_GENERAL},
        {{ERRCODE_WARNING_MASK, ERRCODE_IO_GENERAL}, ERRCODE_WARNING_MASK},
        {{ERRCODE_WARNING_MASK | ERRCODE_IO_NOTEXISTS, ERRCODE_IO_CANTWRITE},
         ERRCODE_WARNING_MASK | ERRCODE_IO_NOTEXISTS},
        {{0, ERRCODE_IO_CANTWRITE}, ERRCODE_IO_CANTWRITE},
    };
    for (const Case& c : cases) {
        VectorStream v(16);
        for (ErrorCode e : c.sets) v.SetError(e);
        EXPECT_EQ(v.GetError(), c.kept);
        v.ResetError();
        EXPECT_EQ(v.GetError(), ERRCODE_NONE);
        // After the reset the word is free again and takes the next code.
        v.SetError(ERRCODE_IO_CANTSEEK);
        EXPECT_EQ(v.GetError(), ERRCODE_IO_CANTSEEK);
    }
}

TEST(StreamNumberFormat, SwapBitFollowsTheFormat) {
    VectorStream v(16);
    EXPECT_EQ(v.GetNumberFormatInt(), NUMBERFORMAT_INT_LITTLEENDIAN);
    const USHORT one = 1;
    // The first byte in memory of the value 1 is 1 on a little-endian machine. The swap bit is
    // expected relative to this, so the test holds on machines of both orders.
    const bool littleMachine = *reinterpret_cast<const char*>(&one) == 1;
    EXPECT_EQ(bool(v.IsSwap()), !littleMachine);
    v.SetNumberFormatInt(NUMBERFORMAT_INT_BIGENDIAN);
    EXPECT_EQ(bool(v.IsSwap()), littleMachine);
    v.SetNumberFormatInt(0x1234);  // any other value is big-endian too
    EXPECT_EQ(bool(v.IsSwap()), littleMachine);
    ULONG x = 0x01020304;
    v.WriteOrdered(&x, 4);
    // The format changes while the first value is still unflushed. The result shows that
    // conversion happens when a value is written and not at write-back: 01020304 stays as it was
    // and 04030201 follows.
    v.SetNumberFormatInt(NUMBERFORMAT_INT_LITTLEENDIAN);
    v.WriteOrdered(&x, 4);
    v.Flush();
    EXPECT_EQ(Hex(v.data), "0102030404030201");
}

TEST(StreamPutBack, OneByteReaderSeesItOtherReadersSeeTheStore) {
    VectorStream v(8, {'a', 'b', 'c', 'd', 'e', 'f'});
    char c = 0;
    v.PutBack('x');
    EXPECT_EQ(v.GetError(), ERRCODE_IO_GENERAL) << "PutBack at position 0";
    v.ResetError();

    // Three reads reach position 3, PutBack steps to 2 and replaces 'c' there in the buffer, and
    // the following reads give 'X' and then the untouched 'd'.
    v.ReadByte(c);
    v.ReadByte(c);
    v.ReadByte(c);
    EXPECT_EQ(c, 'c');
    v.PutBack('X');
    EXPECT_EQ(v.Tell(), 2u);
    v.ReadByte(c);
    EXPECT_EQ(c, 'X');
    v.ReadByte(c);
    EXPECT_EQ(c, 'd');

    // Read reloads the buffer and sees the stored byte.
    v.Seek(3);
    v.PutBack('Y');
    char r = 0;
    EXPECT_EQ(v.Read(&r, 1), 1u);
    EXPECT_EQ(r, 'c');
    // The put-back byte never reaches the data.
    v.Flush();
    // PutBack must not mark the buffer as dirty, or this flush would carry 'X' or 'Y' into the
    // data.
    EXPECT_EQ(std::string(v.data.begin(), v.data.end()), "abcdef");
    EXPECT_EQ(v.GetError(), ERRCODE_NONE);
}

TEST(StreamPutBack, AtTheBufferStartShiftsTheBuffer) {
    // Buffer 8 has room for the shifted byte; buffer 3 is full and its last byte drops out (and
    // is read again from the data).
    for (USHORT bufferSize : {USHORT(8), USHORT(3)}) {
        SCOPED_TRACE(bufferSize);
        VectorStream v(bufferSize, {'a', 'b', 'c', 'd', 'e', 'f'});
        v.Seek(3);
        v.RefreshBuffer();  // buffer loaded at 3 with the offset at its first byte
        v.PutBack('X');
        EXPECT_EQ(v.GetError(), ERRCODE_NONE);
        EXPECT_EQ(v.Tell(), 2u);
        std::string got;
        char ch;
        v.ReadByte(ch);
        got += ch;
        // With the buffer of 3, the shifted buffer holds X, d, e, so the last of these reads has
        // to fetch 'f' from the data again. With 8 bytes it is still in the buffer.
        for (int i = 0; i < 3; ++i) {
            v.ReadByte(ch);
            got += ch;
        }
        EXPECT_EQ(got, "Xdef");
    }
    VectorStream empty(8, {'a'});
    empty.Read(nullptr, 0);
    empty.PutBack('z');
    EXPECT_EQ(empty.GetError(), ERRCODE_IO_GENERAL) << "no buffered data";
    VectorStream unbuffered(0, {'a', 'b'});
    char ch;
    // Reading a byte first moves the position to 1, so the error below comes from the missing
    // buffer and not from standing at position 0.
    unbuffered.Read(&ch, 1);
    unbuffered.PutBack('z');
    EXPECT_EQ(unbuffered.GetError(), ERRCODE_IO_GENERAL) << "no buffer";
}

TEST(StreamPositioning, SeekRelClampsAndEatWhiteStopsAtText) {
    // The six white characters fill more than one 4-byte buffer, so the scan has to go on across a
    // reload. It must end at 6, in front of the 'x', so the character that stops it is not
    // consumed.
    VectorStream v(4, {' ', '\t', '\n', '\r', '\v', '\f', 'x', 'y'});
    v.EatWhite();
    EXPECT_EQ(v.Tell(), 6u);
    EXPECT_FALSE(v.IsEof());
    EXPECT_EQ(v.SeekRel(-100), 0u);
    EXPECT_EQ(v.SeekRel(3), 3u);
    // The target, 3 + 0x7FFFFFFF, does not wrap and lies far past the 8 bytes, so the data's
    // SeekPos cuts it to 8.
    EXPECT_EQ(v.SeekRel(0x7FFFFFFF), 8u) << "past the end the data's own end";

    VectorStream white(4, {' ', ' '});
    white.EatWhite();
    EXPECT_TRUE(white.IsEof());
    EXPECT_EQ(white.Tell(), 2u);

    // Pending data ends the scan instead of spinning.
    VectorStream pending(4, {' ', ' ', 'a'});
    pending.pendingAfter = 2;
    pending.EatWhite();
    EXPECT_EQ(pending.GetError(), ERRCODE_IO_PENDING);
    EXPECT_EQ(pending.Tell(), 2u);
}

TEST(StreamBufferControl, SetBufferSizeKeepsPositionAndData) {
    VectorStream v(16, Pattern(100));
    char b[5];
    v.Read(b, 5);
    v.Write("ABC", 3);
    // The resize happens with three dirty bytes at 5 to 7. They must reach the data without a
    // separate flush, and the position must stay at 8.
    v.SetBufferSize(7);
    EXPECT_EQ(v.GetBufferSize(), 7u);
    EXPECT_EQ(v.Tell(), 8u);
    EXPECT_EQ(std::string(v.data.begin() + 5, v.data.begin() + 8), "ABC");
    char c;
    v.ReadByte(c);
    EXPECT_EQ(c, Pattern(100)[8]);
    v.SetBufferSize(0);
    EXPECT_EQ(v.GetBufferSize(), 0u);
    EXPECT_EQ(v.Tell(), 9u);
    v.ReadByte(c);
    EXPECT_EQ(c, Pattern(100)[9]);
}

TEST(StreamBufferControl, ClearBufferDropsWithoutWritingAndSyncTakesThePosition) {
    VectorStream v(16, Pattern(50));
    v.Write("zz", 2);
    v.ClearBuffer();
    // Dropping the buffer also drops the progress made in it: the position returns from 2 to 0,
    // where the buffer began.
    EXPECT_EQ(v.Tell(), 0u);
    v.Flush();
    EXPECT_EQ(v.puts, 0);
    EXPECT_EQ(v.data, Pattern(50));
    v.SyncRkStream(20);
    EXPECT_EQ(v.Tell(), 20u);
}

TEST(StreamBufferControl, SetStreamSizeResizesTheData) {
    VectorStream v(16, Pattern(50));
    v.Seek(10);
    v.Write("q", 1);
    // The byte written at 10 is still in the buffer. It must be written back before the data is
    // cut to 30 bytes, and the position, 11, lies below the new end and stays.
    EXPECT_TRUE(v.SetStreamSize(30));
    EXPECT_EQ(v.data.size(), 30u);
    EXPECT_EQ(v.data[10], 'q');
    EXPECT_EQ(v.GetBufferSize(), 16u);
    EXPECT_EQ(v.Tell(), 11u);
}

TEST(StreamBase, WithoutDataNothingIsReadAndWritesFail) {
    RkStream s;
    EXPECT_EQ(s.IsA(), 1u);
    char b[4];
    EXPECT_EQ(s.Read(b, 4), 0u);
    EXPECT_TRUE(s.IsEof());
    // Having nothing to read counts as end of file and not as an error, whereas the write below
    // does set an error.
    EXPECT_EQ(s.GetError(), ERRCODE_NONE);
    EXPECT_EQ(s.Write("ab", 2), 0u);
    EXPECT_EQ(s.GetError(), ERRCODE_IO_CANTWRITE);
    s.ResetError();
    EXPECT_EQ(s.Seek(STREAM_SEEK_TO_END), 0u);
    EXPECT_FALSE(s.SetStreamSize(10));
}

TEST(StreamSettings, DefaultsAndAccessors) {
    VectorStream v(16);
    EXPECT_EQ(v.GetCompressMode(), 0u);
    EXPECT_EQ(v.GetLineDelimiter(), LINEEND_LF);
    EXPECT_EQ(v.GetStreamCharSet(), TEXTENCODING_SYSTEM);
    EXPECT_EQ(v.GetMemoryCharSet(), TEXTENCODING_SYSTEM);
    EXPECT_EQ(v.GetVersion(), 0u);
    EXPECT_TRUE(v.IsWritable());
    // Each value differs from its default, and the two character sets differ from each other, so a
    // setter that did nothing or stored into the wrong field would show.
    v.SetCompressMode(0xFFFF);
    v.SetLineDelimiter(LINEEND_CRLF);
    v.SetStreamCharSet(TEXTENCODING_UTF8);
    v.SetMemoryCharSet(TEXTENCODING_ISO_8859_1);
    v.SetVersion(5);
    EXPECT_EQ(v.GetCompressMode(), 0xFFFFu);
    EXPECT_EQ(v.GetLineDelimiter(), LINEEND_CRLF);
    EXPECT_EQ(v.GetStreamCharSet(), TEXTENCODING_UTF8);
    EXPECT_EQ(v.GetMemoryCharSet(), TEXTENCODING_ISO_8859_1);
    EXPECT_EQ(v.GetVersion(), 5u);
}

// A byte store over a vector that counts every call and can be told to fail.
class CountingStore : public RkLockBytes {
public:
    // The vector and the counters are mutable because ReadAt, Flush and Stat are const operations
    // that still have to count their calls.
    mutable std::vector<char> data;
    mutable int reads = 0, writes = 0, stats = 0, flushes = 0, sizes = 0;
    mutable std::vector<ULONG> readSizes;
    ErrorCode readResult = ERRCODE_NONE;   // returned by ReadAt
    ULONG readLimit = 0xFFFFFFFF;          // bytes ReadAt delivers at most
    ULONG writeLimit = 0xFFFFFFFF;         // bytes WriteAt takes at most
    ErrorCode flushResult = ERRCODE_NONE;
    // Points to a flag owned by the test, which must outlive the store; null means nobody watches
    // the deletion.
    bool* deleted;

    explicit CountingStore(std::vector<char> init = {}, bool* del = nullptr)
        : data(std::move(init)), deleted(del) {}
    ~CountingStore() override {
        if (deleted) *deleted = true;
    }
    int Touches() const { return reads + writes + stats + flushes + sizes; }

    // Returns readResult whatever number of bytes was delivered, so a test can combine delivered
    // data with a code, as the pending case does with 6 bytes.
    ErrorCode ReadAt(ULONG pos, void* p, ULONG n, ULONG* pRead) const override {
        ++reads;
        readSizes.push_back(n);
        ULONG avail = pos < data.size() ? ULONG(data.size()) - pos : 0;
        if (n > avail) n = avail;
        if (n > readLimit) n = readLimit;
        if (n) std::memcpy(p, data.data() + pos, n);
        if (pRead) *pRead = n;
        return readResult;
    }
    // A short write is still reported as ERRCODE_NONE. The caller learns of it through pWritten
    // alone, which is the case ShortWriteBackThroughTheStoreSetsWriteError relies on.
    ErrorCode WriteAt(ULONG pos, const void* p, ULONG n, ULONG* pWritten) override {
        ++writes;
        if (n > writeLimit) n = writeLimit;
        if (pos + n > data.size()) data.resize(pos + n);
        if (n) std::memcpy(data.data() + pos, p, n);
        if (pWritten) *pWritten = n;
        return ERRCODE_NONE;
    }
    ErrorCode Flush() const override {
        ++flushes;
        return flushResult;
    }
    ErrorCode SetSize(ULONG n) override {
        ++sizes;
        data.resize(n);
        return ERRCODE_NONE;
    }
    ErrorCode Stat(RkLockBytesStat* pStat, RkLockBytesStatFlag) const override {
        ++stats;
        if (pStat) pStat->nSize = ULONG(data.size());
        return ERRCODE_NONE;
    }
};

TEST(StreamStore, WriteSeekReadNeverTouchesTheStore) {
    bool deleted = false;
    CountingStore* store = new CountingStore({}, &deleted);
    {
        // The stream holds the one reference to the store, so the raw pointer is valid inside this
        // block alone. After it just the flag may be looked at.
        RkStream s(store);
        EXPECT_EQ(s.GetBufferSize(), 256u);
        EXPECT_EQ(s.GetLockBytes(), store);
        EXPECT_EQ(s.Write("hello", 5), 5u);
        EXPECT_EQ(s.Seek(0), 0u);
        char got[5] = {};
        EXPECT_EQ(s.Read(got, 5), 5u);
        EXPECT_EQ(std::string(got, 5), "hello");
        EXPECT_EQ(store->Touches(), 0) << "the store was touched";
    }
    // The stream's destructor wrote the buffer back, flushed, and dropped the only reference.
    EXPECT_TRUE(deleted);
}

TEST(StreamStore, DestructorFlushesAndKeepsAStoreThatOthersHold) {
    CountingStore* store = new CountingStore();
    // This handle keeps the store alive after the stream has gone, which makes it possible to
    // inspect the counters and data afterwards. The count goes from 2 back to 1.
    RkLockBytesRef keep(store);
    {
        RkStream s(store);
        EXPECT_EQ(store->GetRefCount(), 2u);
        s.Write("abc", 3);
    }
    EXPECT_EQ(store->GetRefCount(), 1u);
    EXPECT_EQ(store->writes, 1);
    EXPECT_EQ(store->flushes, 1);
    EXPECT_EQ(std::string(store->data.begin(), store->data.end()), "abc");
}

TEST(StreamStore, EndOfAThousandByteStore) {
    CountingStore* store = new CountingStore(Pattern(1000));
    RkStream s(store);
    EXPECT_EQ(s.Seek(STREAM_SEEK_TO_END), 1000u);
    // The end is found with one Stat call and no reading.
    EXPECT_EQ(store->stats, 1);
    char buf[10];
    EXPECT_EQ(s.Read(buf, 10), 0u);
    EXPECT_TRUE(s.IsEof());
    EXPECT_EQ(s.GetError(), ERRCODE_NONE);
    s.ResetError();
    EXPECT_FALSE(s.IsEof());
}

TEST(StreamStore, ReadLargerThanTheBufferGoesStraightToTheStore) {
    const std::vector<char> all = Pattern(1000);
    CountingStore* store = new CountingStore(all);
    RkStream s(store);
    std::vector<char> got(300);
    EXPECT_EQ(s.Read(got.data(), 300), 300u);
    EXPECT_EQ(got, std::vector<char>(all.begin(), all.begin() + 300));
    EXPECT_EQ(s.Tell(), 300u);
    ASSERT_EQ(store->readSizes.size(), 1u);
    EXPECT_EQ(store->readSizes[0], 300u);
}

TEST(StreamStore, AnErrorWordStopsTheDataOperations) {
    CountingStore* store = new CountingStore(Pattern(100));
    RkStream s(store);
    s.SetError(ERRCODE_IO_GENERAL);
    char buf[10];
    EXPECT_EQ(s.Read(buf, 10), 0u);
    EXPECT_TRUE(s.IsEof());
    EXPECT_EQ(s.Seek(STREAM_SEEK_TO_END), STREAM_SEEK_TO_END) << "only the position is recorded";
    // The failed seek left the end constant as the position, so the stream returns to 0 before
    // writing. The two bytes are accepted by the buffer, but the flush must not carry them to the
    // store while the error stands.
    s.Seek(0);
    s.Write("xy", 2);
    s.Flush();
    EXPECT_EQ(store->Touches(), 0);
    EXPECT_EQ(s.GetError(), ERRCODE_IO_GENERAL);
    s.ResetError();
    EXPECT_EQ(s.Read(buf, 10), 10u);
    EXPECT_EQ(store->reads, 1);
}

TEST(StreamStore, StoreResultsAreAssignedToTheErrorWord) {
    // A warning is overwritten by the next read's result.
    {
        CountingStore* store = new CountingStore(Pattern(100));
        RkStream s(store);
        // Unlike SetError, which keeps the first code, a read through the store assigns its
        // result, so the warning gives way to ERRCODE_NONE.
        s.SetError(ERRCODE_WARNING_MASK | ERRCODE_IO_NOTEXISTS);
        char buf[4];
        EXPECT_EQ(s.Read(buf, 4), 4u);
        EXPECT_EQ(s.GetError(), ERRCODE_NONE);
    }
    // The store's flush result becomes the error word.
    {
        CountingStore* store = new CountingStore();
        store->flushResult = ERRCODE_IO_CANTWRITE;
        RkStream s(store);
        s.Flush();
        EXPECT_EQ(s.GetError(), ERRCODE_IO_CANTWRITE);
    }
    // Pending data: a short read without end of file; the stored 0x31D is an error, so the
    // store is not asked again until the word is reset.
    {
        CountingStore* store = new CountingStore(Pattern(100));
        store->readResult = ERRCODE_IO_PENDING;
        store->readLimit = 6;
        RkStream s(store);
        char buf[10];
        EXPECT_EQ(s.Read(buf, 10), 6u);
        EXPECT_FALSE(s.IsEof());
        EXPECT_EQ(s.GetError(), ERRCODE_IO_PENDING);
        // The second read returns nothing and the store's count stays at 1, since the pending code
        // stops the stream before it asks.
        EXPECT_EQ(s.Read(buf, 10), 0u);
        EXPECT_EQ(store->reads, 1);
        store->readResult = ERRCODE_NONE;
        store->readLimit = 0xFFFFFFFF;
        s.ResetError();
        EXPECT_EQ(s.Read(buf, 10), 10u);
        EXPECT_EQ(store->reads, 2);
    }
}

TEST(StreamStore, ShortWriteBackThroughTheStoreSetsWriteError) {
    CountingStore* store = new CountingStore();
    // The store takes 2 of 6 bytes and still reports success, so the error has to come from
    // comparing the counts.
    store->writeLimit = 2;
    RkStream s(store);
    s.Write("abcdef", 6);
    s.Flush();
    EXPECT_EQ(s.GetError(), ERRCODE_IO_CANTWRITE);
    EXPECT_EQ(store->data.size(), 2u);
}

TEST(StreamStore, TakesOverTheInnerStreamsErrorAndSwitchesStores) {
    RkMemoryStream* inner = new RkMemoryStream(0, 16);
    inner->SetError(ERRCODE_IO_OUTOFMEMORY);
    RkLockBytesRef failing(new RkLockBytes(inner, TRUE));
    RkStream s(failing.Get());
    EXPECT_EQ(s.GetError(), ERRCODE_IO_OUTOFMEMORY);

    RkLockBytesRef a(new CountingStore({'a', 'a', 'a', 'a'}));
    RkLockBytesRef b(new CountingStore({'b', 'b', 'b', 'b'}));
    RkStream t(a.Get());
    char c = 0;
    EXPECT_EQ(t.Read(&c, 1), 1u);
    EXPECT_EQ(c, 'a');
    EXPECT_EQ(t.SetLockBytes(b), ERRCODE_NONE);
    EXPECT_EQ(t.GetLockBytes(), b.Get());
    // The first read may have filled the buffer with the old store's bytes. They must be dropped
    // at the switch, or this read would return 'a' for position 1.
    EXPECT_EQ(t.Read(&c, 1), 1u);
    EXPECT_EQ(c, 'b');
    EXPECT_EQ(t.Tell(), 2u);
}

TEST(StreamStore, BytesWrittenBeforeASwitchStayWithTheirStore) {
    // The buffer holds bytes written for the first store; the switch must not hand them to
    // the second, which would lose them from the one and overwrite the other.
    auto* pA = new CountingStore({'a', 'a', 'a', 'a'});
    auto* pB = new CountingStore({'b', 'b', 'b', 'b'});
    RkLockBytesRef a(pA), b(pB);
    RkStream t(a.Get());
    EXPECT_EQ(t.Write("XY", 2), 2u);
    EXPECT_EQ(t.SetLockBytes(b), ERRCODE_NONE);
    // SetLockBytes wrote the two bytes back to the store they were meant for, without a Flush by
    // the caller; the rest of that store is unchanged.
    EXPECT_EQ(std::string(pA->data.begin(), pA->data.end()), "XYaa");
    EXPECT_EQ(std::string(pB->data.begin(), pB->data.end()), "bbbb");
    EXPECT_EQ(pB->writes, 0);
    char c = 0;
    EXPECT_EQ(t.Read(&c, 1), 1u);
    EXPECT_EQ(c, 'b') << "reading goes on at the same position in the new store";
    EXPECT_EQ(t.Tell(), 3u);
    EXPECT_EQ(t.GetError(), ERRCODE_NONE);
}

// An RkStream whose destruction can be observed.
class WatchedStream : public RkMemoryStream {
public:
    explicit WatchedStream(bool* del) : RkMemoryStream(0, 16), deleted(del) {}
    ~WatchedStream() override { *deleted = true; }
    bool* deleted;
};

TEST(ByteStore, OperationsOverAStream) {
    RkMemoryStream m(0, 16);
    std::vector<char> hundred = Pattern(100);
    m.Write(hundred.data(), 100);
    m.Seek(40);
    // FALSE leaves ownership with the test. The stream is a local variable, so the store must not
    // delete it.
    RkLockBytes store(&m, FALSE);
    RkLockBytesStat st = {0};
    EXPECT_EQ(store.Stat(&st, RKLOCKBYTES_STATFLAG_DEFAULT), ERRCODE_NONE);
    EXPECT_EQ(st.nSize, 100u);
    EXPECT_EQ(m.Tell(), 40u) << "Stat keeps the position";

    char buf[8];
    // A value that no call here should return shows whether the count was really written. From 96
    // there are 100 - 96 = 4 of the 8 bytes asked for.
    ULONG n = 99;
    EXPECT_EQ(store.ReadAt(96, buf, 8, &n), ERRCODE_NONE);
    EXPECT_EQ(n, 4u);
    EXPECT_EQ(store.WriteAt(100, "xyz", 3, &n), ERRCODE_NONE);
    EXPECT_EQ(n, 3u);
    EXPECT_EQ(store.Flush(), ERRCODE_NONE);
    EXPECT_EQ(m.GetEndOfData(), 103u);
    EXPECT_EQ(store.SetSize(50), ERRCODE_NONE);
    EXPECT_EQ(m.GetEndOfData(), 50u);
    EXPECT_EQ(store.LockRegion(0, 10, LOCKTYPE_WRITE), ERRCODE_NONE);
    EXPECT_EQ(store.UnlockRegion(0, 10, LOCKTYPE_WRITE), ERRCODE_NONE);

    // The stream's first error is reported again by every later call.
    m.SetError(ERRCODE_IO_GENERAL);
    // The store passes on the stream's error word, which is not reset here, so the write below
    // reports the same code. That write also passes a null count pointer.
    EXPECT_EQ(store.ReadAt(0, buf, 1, &n), ERRCODE_IO_GENERAL);
    EXPECT_EQ(store.WriteAt(0, "q", 1, nullptr), ERRCODE_IO_GENERAL);
    EXPECT_FALSE(store.IsSyncMode());
    store.SetSyncMode(TRUE);
    EXPECT_TRUE(store.IsSyncMode());
}

TEST(ByteStore, WithoutAStreamEveryOperationReportsNothingDone) {
    RkLockBytes store;
    char buf[4];
    ULONG n = 77;
    EXPECT_EQ(store.ReadAt(0, buf, 4, &n), ERRCODE_NONE);
    EXPECT_EQ(n, 0u);
    n = 77;
    EXPECT_EQ(store.WriteAt(0, "ab", 2, &n), ERRCODE_NONE);
    EXPECT_EQ(n, 0u);
    // The size is filled in beforehand, as n is above, because a call that left the argument alone
    // would otherwise pass as "nothing done".
    RkLockBytesStat st = {1234};
    EXPECT_EQ(store.Stat(&st, RKLOCKBYTES_STATFLAG_DEFAULT), ERRCODE_NONE);
    EXPECT_EQ(st.nSize, 0u);
    EXPECT_EQ(store.Flush(), ERRCODE_NONE);
    EXPECT_EQ(store.SetSize(10), ERRCODE_NONE);
    EXPECT_EQ(store.GetStream(), nullptr);
}

TEST(ByteStore, CloseDeletesOnlyAnOwnedStreamAndOnlyOnce) {
    bool ownedGone = false, borrowedGone = false;
    WatchedStream* owned = new WatchedStream(&ownedGone);
    WatchedStream borrowed(&borrowedGone);
    RkLockBytes a(owned, TRUE), b(&borrowed, FALSE);
    a.close();
    EXPECT_TRUE(ownedGone);
    EXPECT_EQ(a.GetStream(), nullptr);
    // The first close must have cleared the pointer, or this second call would delete the stream
    // again.
    a.close();
    b.close();
    // This is checked while the local stream still exists; its own destructor sets the flag later,
    // when the test ends.
    EXPECT_FALSE(borrowedGone);
    EXPECT_EQ(b.GetStream(), nullptr);
}

TEST(ByteStore, HandlesCountReferences) {
    bool deleted = false;
    CountingStore* store = new CountingStore({}, &deleted);
    EXPECT_EQ(store->GetRefCount(), RKREF_NEVERREFERENCED);
    {
        RkLockBytesRef a(store);
        EXPECT_EQ(store->GetRefCount(), 1u);
        RkLockBytesRef b(a);
        EXPECT_EQ(store->GetRefCount(), 2u);
        RkLockBytesRef& same = b;
        b = same;  // self-assignment keeps the reference
        // Both handles already refer to the same store, so the assignment releases one reference
        // and takes another, and the count stays at 2.
        a = b;
        EXPECT_EQ(store->GetRefCount(), 2u);
        RkLockBytesRef empty;
        EXPECT_FALSE(empty.Is());
        // Assigning an empty handle gives up the reference, leaving the one held by a.
        b = empty;
        EXPECT_EQ(store->GetRefCount(), 1u);
        // The temporary handle adds a reference and drops it again. As a still holds the store,
        // this must not delete it.
        EXPECT_TRUE(a == RkLockBytesRef(store));
        EXPECT_FALSE(deleted);
    }
    EXPECT_TRUE(deleted);
}

TEST(ByteStore, TypeInformation) {
    RkLockBytes store;
    EXPECT_EQ(store.Type(), RkLockBytes::StaticType());
    EXPECT_TRUE(store.IsA(RkLockBytes::StaticType()));
    EXPECT_FALSE(RkLockBytes::IsOf(nullptr));
    // The two classes are unrelated in type information: neither a foreign TypeId nor null
    // matches, and each class matches its own.
    EXPECT_FALSE(RkLockBytes::IsOf(RkDataCopyStream::StaticType()));
    EXPECT_TRUE(RkDataCopyStream::IsOf(RkDataCopyStream::StaticType()));
    EXPECT_FALSE(RkDataCopyStream::IsOf(nullptr));
    EXPECT_NE(RkDataCopyStream::StaticType(), RkLockBytes::StaticType());
}

}  // namespace
