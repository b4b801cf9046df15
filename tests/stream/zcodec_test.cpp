// ZCodec and GZCodec, judged by tools outside the library: python3's zlib and gzip modules and
// the gzip command make the compressed input and check the compressed output; hand-built gzip
// headers carry every optional field.  Damaged, truncated and foreign input must give -1 (or,
// for a damaged byte that does not matter, the original data), never a crash or a hang.
#include <quarn/stream/memstream.hpp>
#include <quarn/stream/zcodec.hpp>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
// A byte container more than text: contents may hold zero bytes, so values taken from a memory
// block are built from a pointer and a length.
typedef std::string Bytes;

// Deterministic mixed data: words and numbers in lines, runs of one byte, and a little noise,
// so that every kind of deflate block occurs.
Bytes Sample(size_t size, ULONG seed) {
    static const char* const words[] = {"stream", "codec", "buffer", "the", "of", "gzip",
                                        "header", "Quarn", "data", "\xC3\xA9t\xC3\xA9"};
    Bytes s;
    // The multiplier spreads neighbouring seeds far apart. The added 1 keeps seed 0 usable, as it
    // then starts with x = 1.
    ULONG x = seed * 2654435761u + 1;
    // A linear congruential step that relies on unsigned wrap-around. Its lowest bits repeat after
    // very few steps, so the callers shift them away (by 8 or 16) before using a value.
    auto next = [&x] { return x = x * 1103515245u + 12345u; };
    while (s.size() < size) {
        const ULONG r = next() >> 8;
        switch (r % 16) {
        // Here r is a multiple of 16, so r % 40 can only be 0, 8, 16, 24 or 32. A run of length 0
        // adds nothing and the loop simply draws again.
        case 0: s.append(size_t(r % 40), char(r >> 8)); break;
        case 1: for (int i = 0; i < 12; ++i) s += char(next() >> 16); break;
        case 2: s += std::to_string(r) + "\n"; break;
        // The remaining 13 of 16 draws give a word. The modulus must match the number of entries
        // in words, which is ten.
        default: s += words[r % 10]; s += ' '; break;
        }
    }
    // The last append may overshoot, so the tail is cut to give exactly the requested size. A size
    // of 0 skips the loop and returns an empty string.
    s.resize(size);
    return s;
}

// Inflate leaves status at 0 when a run ends without an error and makes it negative otherwise. A
// status of 0 alone does not mean a complete stream, since a pause gives it too, so tests look at
// finished as well.
struct Result {
    LONG status = 0;  // the last negative result, else the sum of the counts
    Bytes out;
    BOOL finished = FALSE;
};

// The three decompression calls whose results must agree. Tests loop over kAllWays where all three
// promise the same outcome, and name a subset where ReadAsynchron may report a pause instead of an
// error.
enum class How { Decompress, Read, ReadAsynchron };
const How kAllWays[] = {How::Decompress, How::Read, How::ReadAsynchron};
const char* Name(How h) {
    return h == How::Decompress ? "Decompress" : h == How::Read ? "Read" : "ReadAsynchron";
}

// Decompresses `in` completely in one of the three ways, reading into chunks of `chunk`
// bytes.  Stops at the first result <= 0 (ReadAsynchron: at a 0 that is no pause).
Result Inflate(ZCodec& c, const Bytes& in, How how, ULONG chunk = 1000) {
    // The stream constructor takes a non-const pointer, hence the cast; STREAM_READ opens the data
    // for reading only.
    RkMemoryStream src(const_cast<char*>(in.data()), ULONG(in.size()), STREAM_READ);
    Result r;
    if (how == How::Decompress) {
        RkMemoryStream dst(1024, 4096);
        // The guard turns an endless series of positive counts into a failed check instead of a
        // hung test. A normal run takes two rounds: one returns the byte count, the next returns 0
        // because the stream is finished.
        for (int guard = 0; guard < 1000000; ++guard) {
            const LONG n = c.Decompress(src, dst);
            if (n <= 0) {
                r.status = n;
                break;
            }
        }
        // The block pointer can be null when nothing was written, and a string must not be
        // assigned from null, so an empty literal stands in with length 0.
        r.out.assign(dst.GetBlock() ? dst.GetBlock() : "", dst.GetEndOfData());
    } else {
        std::vector<BYTE> buf(chunk);
        // The bound is larger than for Decompress because a chunk may be a single byte: 150000
        // bytes of output then need at least 150001 calls, the last one returning 0.
        for (int guard = 0; guard < 10000000; ++guard) {
            const LONG n = how == How::Read ? c.Read(src, buf.data(), chunk)
                                            : c.ReadAsynchron(src, buf.data(), chunk);
            if (n < 0) {
                r.status = n;
                break;
            }
            r.out.append(reinterpret_cast<char*>(buf.data()), size_t(n));
            if (n == 0) {
                // Nothing more will arrive in this stream, so a pause ends the loop just as a
                // finish does. The two differ only in finished, which stays false after a pause.
                if (how == How::ReadAsynchron && src.GetError() == ERRCODE_IO_PENDING && !c.IsFinished())
                    r.status = 0;
                break;
            }
        }
    }
    // Read while the codec is still active; InflateFresh calls EndCompression only after this
    // function returns.
    r.finished = c.IsFinished();
    return r;
}

// Runs one whole cycle on a new codec: begin, inflate, end. No state carries over between calls,
// so each damaged or truncated input is judged by itself.
Result InflateFresh(const Bytes& in, bool gzip, How how, ULONG inBuf = 0x8000, ULONG outBuf = 0x8000,
                    ULONG chunk = 1000) {
    GZCodec g(inBuf, outBuf, 8);
    ZCodec z(inBuf, outBuf, 8);
    // Calls go through the base reference, so the gzip behaviour is reached by virtual dispatch.
    // Both codecs are constructed, but only the chosen one is begun.
    ZCodec& c = gzip ? static_cast<ZCodec&>(g) : z;
    c.BeginCompression(ZCODEC_DEFAULT);
    Result r = Inflate(c, in, how, chunk);
    const LONG end = c.EndCompression();
    // A failure seen while inflating is kept. The result of EndCompression replaces the status
    // only when no error was reported before it.
    if (r.status >= 0 && end < 0) r.status = end;
    return r;
}

// A temporary folder for the fixtures that python3 and the gzip command make.
class Oracle : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the six X characters in place, so the template has to be a writable
        // array and not a pointer to a literal.
        char tmpl[] = "/tmp/quarn_zcodec_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override { fs::remove_all(dir); }

    void Put(const std::string& name, const Bytes& data) {
        // The stream is closed when the function returns, so the file is complete before a
        // following shell command opens it. Binary mode keeps each byte as it is.
        std::ofstream f(dir / name, std::ios::binary);
        f.write(data.data(), std::streamsize(data.size()));
    }
    Bytes Get(const std::string& name) {
        // A file that cannot be opened gives an empty result, not an error. Callers that depend on
        // a tool's output therefore check its exit status or the size of what they got.
        std::ifstream f(dir / name, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }
    // Runs a shell command in the folder; returns its standard output.
    std::string Shell(const std::string& cmd, int* status = nullptr) {
        // With && the command does not run if the folder cannot be entered. Only standard output
        // is captured; messages on standard error go to the test's own.
        const std::string full = "cd '" + dir.string() + "' && " + cmd;
        FILE* p = popen(full.c_str(), "r");
        std::string out;
        if (!p) {
            if (status) *status = -1;
            return out;
        }
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        // The pipe has been read to its end by now, so the child is not cut off while writing. The
        // value is a wait status and not a plain exit code, which is why tests compare it with 0
        // only.
        const int rc = pclose(p);
        if (status) *status = rc;
        return out;
    }
    // The script goes through a file, so its quotes and line breaks need no shell escaping. Each
    // call overwrites the script of the one before.
    std::string Python(const std::string& script, int* status = nullptr) {
        Put("script.py", script);
        return Shell("python3 script.py", status);
    }

    fs::path dir;
};

// ---- CRC --------------------------------------------------------------------------------

TEST_F(Oracle, CrcIsTheUsualCrc32WithoutInversion) {
    const Bytes inputs[] = {"", "a", "123456789", Sample(70000, 3)};
    // The files are named c0 to c3, and the script loops over range(4). Adding an input means
    // changing that count as well, or the numbers read back below no longer match their inputs.
    for (size_t i = 0; i < std::size(inputs); ++i) Put("c" + std::to_string(i), inputs[i]);
    std::istringstream want(Python(
        "import zlib\n"
        "for i in range(4): print(zlib.crc32(open('c%d' % i, 'rb').read()))\n"
        "print(zlib.crc32(bytes.fromhex('12345678')))\n"));
    for (const Bytes& in : inputs) {
        ULONG expected = 0;
        ASSERT_TRUE(want >> expected);
        // zlib.crc32 starts from all ones and inverts the result, while UpdateCRC does neither, so
        // the caller supplies both. For empty input the start value comes back unchanged and the
        // XOR gives 0, as python3 prints.
        const ULONG got = ZCodec::UpdateCRC(0xFFFFFFFF, reinterpret_cast<const BYTE*>(in.data()),
                                            LONG(in.size())) ^
                          0xFFFFFFFF;
        EXPECT_EQ(got, expected) << in.size() << " bytes";
    }
    ULONG expected = 0;
    ASSERT_TRUE(want >> expected);
    // The cast to ULONG picks the overload that takes a value. 0x12345678 must count as the bytes
    // 12 34 56 78, the same order that bytes.fromhex gives the script.
    EXPECT_EQ(ZCodec::UpdateCRC(0xFFFFFFFF, ULONG(0x12345678)) ^ 0xFFFFFFFF, expected)
        << "the value's bytes go most significant first";
    // The well-known check value of CRC-32 for these nine digits, which holds without any help
    // from python3.
    EXPECT_EQ(ZCodec::UpdateCRC(0xFFFFFFFF, reinterpret_cast<const BYTE*>("123456789"), 9) ^ 0xFFFFFFFF,
              0xCBF43926u);
    // A negative length must leave the CRC as it was.
    EXPECT_EQ(ZCodec::UpdateCRC(0x1234, reinterpret_cast<const BYTE*>("x"), -1), 0x1234u);
}

// ---- Compression, judged by python3's zlib ------------------------------------------------

struct CompressCase {
    ULONG flags;
    ULONG inBuf, outBuf, memLevel;
    size_t size;
    ULONG writeChunk;  // 0: Compress from a stream, else Write in pieces of this size
};

TEST_F(Oracle, PythonDecompressesWhatTheCodecCompresses) {
    // The cases pair flags with extreme settings. Buffers of one or two bytes force a refill or
    // flush at nearly every step, memory levels 1 and 9 are the ends of zlib's range, and size 0
    // must still give a valid empty stream.
    const CompressCase cases[] = {
        {ZCODEC_DEFAULT, 0x8000, 0x8000, 8, 3, 0},
        {ZCODEC_DEFAULT, 0x8000, 0x8000, 8, 0, 0},
        {ZCODEC_DEFAULT, 0x8000, 0x8000, 8, 300000, 0},
        {ZCODEC_DEFAULT, 0x8000, 0x8000, 8, 300000, 4096},
        {ZCODEC_NO_COMPRESSION, 1000, 1000, 8, 100000, 0},
        {ZCODEC_BEST_SPEED, 7, 13, 1, 20000, 0},
        {ZCODEC_BEST_COMPRESSION | ZCODEC_FILTERED, 1024, 32, 9, 50000, 333},
        {ZCODEC_DEFAULT | ZCODEC_HUFFMAN_ONLY, 2, 1, 8, 5000, 1},
        {ZCODEC_DEFAULT | ZCODEC_RLE, 5, 3, 8, 20000, 7},
        {ZCODEC_DEFAULT | ZCODEC_FIXED, 1, 2, 8, 3000, 0},
    };
    std::vector<Bytes> inputs;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const CompressCase& k = cases[i];
        SCOPED_TRACE(i);
        // Size 3 is the marker for the fixed text "abc"; other sizes take sample data seeded with
        // the case number, so no two cases share an input by accident.
        const Bytes in = k.size == 3 ? Bytes("abc") : Sample(k.size, ULONG(i));
        ZCodec c(k.inBuf, k.outBuf, k.memLevel);
        c.BeginCompression(k.flags | ZCODEC_UPDATE_CRC);
        // The starting value is set after the codec is begun and before the first byte is written,
        // so the CRC covers the whole output.
        c.SetCRC(0xFFFFFFFF);
        RkMemoryStream out(0, 4096);
        if (k.writeChunk) {
            for (size_t at = 0; at < in.size(); at += k.writeChunk) {
                // The last piece may be shorter: 50000 bytes in pieces of 333 make 150 full pieces
                // (49950 bytes) and one of 50.
                const ULONG n = ULONG(std::min<size_t>(k.writeChunk, in.size() - at));
                ASSERT_EQ(c.Write(out, reinterpret_cast<const BYTE*>(in.data() + at), n), LONG(n));
            }
        } else {
            RkMemoryStream src(const_cast<char*>(in.data()), ULONG(in.size()), STREAM_READ);
            ASSERT_EQ(c.Compress(src, out), LONG(in.size()));
        }
        // EndCompression finishes the deflate stream and writes what is still held back. The
        // output may be looked at only after it, or python3 would see a stream without an end.
        EXPECT_EQ(c.EndCompression(), LONG(in.size())) << "the count of input bytes";
        const Bytes z(out.GetBlock() ? out.GetBlock() : "", out.GetEndOfData());
        EXPECT_EQ(c.GetCRC() ^ 0xFFFFFFFF,
                  ZCodec::UpdateCRC(0xFFFFFFFF, reinterpret_cast<const BYTE*>(z.data()), LONG(z.size())) ^
                      0xFFFFFFFF)
            << "the CRC covers the compressed bytes written";
        Put("in" + std::to_string(i), in);
        Put("z" + std::to_string(i), z);
        inputs.push_back(in);
    }
    // Equal data is not enough for a pass: d.eof demands a proper end of the stream, and empty
    // unused_data demands that no bytes follow it.
    const std::string out = Python(
        "import zlib\n"
        "for i in range(" + std::to_string(std::size(cases)) + "):\n"
        "    z = open('z%d' % i, 'rb').read()\n"
        "    d = zlib.decompressobj()\n"
        "    ok = d.decompress(z) == open('in%d' % i, 'rb').read() and d.eof and not d.unused_data\n"
        "    print(i, 'ok' if ok else 'bad', zlib.crc32(z))\n");
    std::istringstream lines(out);
    for (size_t i = 0; i < std::size(cases); ++i) {
        size_t n;
        std::string verdict;
        ULONG crc;
        // All three fields are extracted so that the next round starts at the next line's case
        // number. If the script failed, the extraction fails and its output is shown.
        ASSERT_TRUE(lines >> n >> verdict >> crc) << out;
        EXPECT_EQ(verdict, "ok") << "case " << i;
    }
}

// ---- Decompression of data made by python3 and the gzip command --------------------------

// python3 makes zlib streams and gzip members of the sample in many forms; names ending in .z
// are zlib data, .gz gzip data.
const char kMakeFixtures[] = R"PY(
import gzip, io, struct, zlib
data = open('sample', 'rb').read()
def z(name, level, wbits=15, mem=8, strategy=zlib.Z_DEFAULT_STRATEGY):
    c = zlib.compressobj(level, zlib.DEFLATED, wbits, mem, strategy)
    open(name, 'wb').write(c.compress(data) + c.flush())
for level in (0, 1, 6, 9):
    z('level%d.z' % level, level)
z('small-window.z', 9, 9, 1)
z('huffman.z', 6, strategy=zlib.Z_HUFFMAN_ONLY)
z('rle.z', 6, strategy=zlib.Z_RLE)
open('empty.z', 'wb').write(zlib.compress(b''))
open('module.gz', 'wb').write(gzip.compress(data, mtime=0))
with gzip.GzipFile('named.gz', 'wb', mtime=1234567890) as f:
    f.write(data)
open('empty.gz', 'wb').write(gzip.compress(b''))
# hand-built members with every combination of the optional fields
raw = zlib.compressobj(6, zlib.DEFLATED, -15)
body = raw.compress(data) + raw.flush()
trailer = struct.pack('<II', zlib.crc32(data), len(data) & 0xffffffff)
for flags in range(32):
    h = bytes([0x1f, 0x8b, 8, flags]) + struct.pack('<I', 987654321) + bytes([2, 3])
    if flags & 4:
        extra = b'AB' + struct.pack('<H', 254) + bytes(range(254)) # 258 bytes: 02 01 little-endian
        h += struct.pack('<H', len(extra)) + extra
    if flags & 8:
        h += 'r\u00e9sum\u00e9.txt'.encode('latin-1') + b'\0'
    if flags & 16:
        h += b'a comment\nwith two lines\0'
    if flags & 2:
        h += struct.pack('<H', zlib.crc32(h) & 0xffff)
    open('flags%02d.gz' % flags, 'wb').write(h + body + trailer)
)PY";

// SetUp runs for each test, so each has its own folder and its own copy of the files. Fixtures
// that a test makes later are not in the map and must be fetched with Get.
class Fixtures : public Oracle {
protected:
    void SetUp() override {
        Oracle::SetUp();
        // 150000 bytes are more than four times the default buffers of 0x8000 (32768) bytes and
        // zlib's largest window, so decompression has to empty its output buffer and slide the
        // window several times.
        data = Sample(150000, 7);
        Put("sample", data);
        int rc = 0;
        const std::string msg = Python(kMakeFixtures, &rc);
        // An exception in the script ends python3 with a non-zero status, which stops the test
        // here instead of letting it run on half a set of fixtures.
        ASSERT_EQ(rc, 0) << msg;
        // the gzip command stores the name (and time) with -N
        Shell("cp sample cmd.txt && gzip -N -9 cmd.txt && mv cmd.txt.gz cmd.gz", &rc);
        ASSERT_EQ(rc, 0);
        for (const auto& e : fs::directory_iterator(dir)) {
            const std::string name = e.path().filename().string();
            const std::string ext = e.path().extension().string();
            // The extension filter leaves out the sample and the script. The directory order is
            // unspecified, but the map sorts by name, so tests visit the fixtures in a fixed
            // order.
            if (ext == ".z" || ext == ".gz") files[name] = Get(name);
        }
        // Tests index the map with operator[], which would silently add an empty entry for a
        // missing name. Checking some of the names here turns a missing fixture into a clear
        // failure.
        for (const char* name : {"cmd.gz", "named.gz", "flags31.gz", "level6.z", "empty.z"})
            ASSERT_EQ(files.count(name), 1u) << name;
    }
    // The length is tested first because size() - 3 would wrap around for shorter names.
    static bool IsGzip(const std::string& name) { return name.size() > 3 && name.substr(name.size() - 3) == ".gz"; }
    // The name decides the expected content: rfind with position 0 matches only at the start, so
    // empty.z and empty.gz stand for no data and the others for the sample.
    Bytes Expected(const std::string& name) const {
        return name.rfind("empty", 0) == 0 ? Bytes() : data;
    }

    Bytes data;
    std::map<std::string, Bytes> files;
};

TEST_F(Fixtures, EveryFixtureDecompressesToTheOriginal) {
    // Byte 3 of a gzip header holds the flags and 0x08 is FNAME. Without this check the test could
    // pass although no gzip-made file carried a name to skip.
    ASSERT_EQ(Get("cmd.gz")[3] & 0x08, 0x08) << "the gzip command stored the name";
    // With 8 zlib and 36 gzip files and three ways each, this makes 132 runs.
    for (const auto& [name, in] : files) {
        for (How how : kAllWays) {
            SCOPED_TRACE(name + " " + Name(how));
            const Result r = InflateFresh(in, IsGzip(name), how);
            EXPECT_EQ(r.status, 0);
            EXPECT_TRUE(r.finished);
            // Comparing inside EXPECT_TRUE keeps a mismatch from printing both 150000-byte
            // strings; the length received is shown instead.
            EXPECT_TRUE(r.out == Expected(name)) << r.out.size() << " bytes";
        }
    }
}

TEST_F(Fixtures, SmallBuffersAndChunksGiveTheSameData) {
    const ULONG sizes[] = {1, 2, 3, 5, 7, 13, 32, 1024};
    for (const char* name : {"level6.z", "level0.z", "flags31.gz", "cmd.gz"}) {
        for (ULONG inBuf : sizes) {
            for (How how : kAllWays) {
                // Derives a different but repeatable output size from the input size. For example,
                // 1 gives index 3 and so 5 bytes, 3 gives index 9 % 8 = 1 and so 2 bytes, and 32
                // gives index 0 and so 1 byte.
                const ULONG outBuf = sizes[(inBuf * 3) % std::size(sizes)];
                SCOPED_TRACE(std::string(name) + " " + Name(how) + " in " + std::to_string(inBuf) +
                             " out " + std::to_string(outBuf));
                // The output size also serves as the chunk size, so Read and ReadAsynchron are
                // asked for very small amounts as well, down to one byte a call.
                const Result r = InflateFresh(files[name], IsGzip(name), how, inBuf, outBuf, outBuf);
                EXPECT_EQ(r.status, 0);
                EXPECT_TRUE(r.finished);
                EXPECT_TRUE(r.out == data);
            }
        }
    }
}

TEST_F(Fixtures, GzipFieldsAreReadWhateverTheNumberFormat) {
    // The FEXTRA length 258 is 02 01: read in the stream's big-endian format it would be 513.
    for (USHORT format : {NUMBERFORMAT_INT_LITTLEENDIAN, NUMBERFORMAT_INT_BIGENDIAN}) {
        const Bytes& in = files["flags31.gz"];
        RkMemoryStream src(const_cast<char*>(in.data()), ULONG(in.size()), STREAM_READ);
        // Set before the codec first touches the stream, so the header fields are read under the
        // format being tested.
        src.SetNumberFormatInt(format);
        GZCodec g;
        g.BeginCompression(ZCODEC_DEFAULT);
        RkMemoryStream out(0, 4096);
        EXPECT_EQ(g.Decompress(src, out), LONG(data.size())) << format;
        EXPECT_TRUE(g.IsFinished());
        EXPECT_EQ(g.EndCompression(), LONG(data.size()));
    }
}

TEST_F(Fixtures, TheTrailerIsLeftUnread) {
    for (const char* name : {"named.gz", "flags12.gz", "cmd.gz"}) {
        SCOPED_TRACE(name);
        const Bytes& in = files[name];
        // One-byte refills take nothing beyond the deflate data: the trailer stays in the stream.
        RkMemoryStream src(const_cast<char*>(in.data()), ULONG(in.size()), STREAM_READ);
        GZCodec g(1, 0x8000, 8);
        g.BeginCompression(ZCODEC_DEFAULT);
        RkMemoryStream out(0, 4096);
        EXPECT_EQ(g.Decompress(src, out), LONG(data.size()));
        EXPECT_TRUE(g.IsFinished());
        // The gzip trailer is 8 bytes long: the CRC-32 and the length of the data, four bytes
        // each.
        EXPECT_EQ(src.Tell(), ULONG(in.size() - 8));
        EXPECT_EQ(g.Decompress(src, out), 0) << "finished";
        EXPECT_EQ(g.EndCompression(), LONG(data.size()));
        // With a limit, the bytes held but not inflated count as not taken.
        RkMemoryStream src2(const_cast<char*>(in.data()), ULONG(in.size()), STREAM_READ);
        GZCodec h;
        h.BeginCompression(ZCODEC_DEFAULT);
        h.SetBreak(ULONG(in.size()));
        // Ten bytes more than the data needs, so a full buffer cannot be what ends the Read; it
        // stops because the deflate stream ends.
        std::vector<BYTE> buf(data.size() + 10);
        EXPECT_EQ(h.Read(src2, buf.data(), ULONG(buf.size())), LONG(data.size()));
        EXPECT_TRUE(h.IsFinished());
        EXPECT_EQ(src2.Tell(), ULONG(in.size()));
        // The stream itself has been read to its end, yet the limit went down only by the bytes
        // used. Starting from the full size, size - 8 of them are subtracted and 8 remain.
        EXPECT_EQ(h.GetBreak(), 8u) << "the trailer, held but not taken";
        h.EndCompression();
    }
}

TEST_F(Fixtures, CrcOverTheCompressedBytesRead) {
    const Bytes& in = files["level9.z"];
    ZCodec c;
    c.BeginCompression(ZCODEC_DEFAULT | ZCODEC_UPDATE_CRC);
    c.SetCRC(0xFFFFFFFF);
    // Inflate is used directly instead of InflateFresh because the CRC is fetched from the codec
    // before it is ended.
    Result r = Inflate(c, in, How::Read);
    EXPECT_TRUE(r.finished);
    EXPECT_EQ(c.GetCRC(), ZCodec::UpdateCRC(0xFFFFFFFF, reinterpret_cast<const BYTE*>(in.data()), LONG(in.size())));
    c.EndCompression();
}

// ---- Damaged, truncated and foreign input -------------------------------------------------

TEST_F(Fixtures, TruncatedDataIsNeverSuccess) {
    // Every cut of a small member, from inside the header to inside the trailer.
    Shell("head -c 3000 sample > short && gzip -n -c short > short.gz && "
          "python3 -c \"import zlib; open('short.z','wb').write(zlib.compress(open('short','rb').read()))\"");
    for (const char* name : {"short.gz", "short.z"}) {
        const Bytes in = Get(name);
        // A tool that failed would leave an empty file and the loop below would then check
        // nothing, so the size is asserted first.
        ASSERT_GT(in.size(), 20u);
        for (size_t cut = 0; cut < in.size(); ++cut) {
            // ReadAsynchron is left out because it may answer missing input with 0, a pause, where
            // the other two must give -1.
            for (How how : {How::Decompress, How::Read}) {
                SCOPED_TRACE(std::string(name) + " cut at " + std::to_string(cut) + " " + Name(how));
                // Odd cuts use a large input buffer and even cuts one of 3 bytes, so the end of
                // the data is met both within a single refill and after many small ones.
                const Result r = InflateFresh(in.substr(0, cut), IsGzip(name), how, cut % 2 ? 0x8000 : 3);
                EXPECT_EQ(r.status, -1);
                EXPECT_FALSE(r.finished);
            }
        }
    }
}

TEST_F(Fixtures, ADamagedByteGivesMinusOneOrTheOriginal) {
    // Some bytes do not matter (the time, the OS byte, unused bits), so a damaged byte may
    // still give the original; it must never give other data as a success.
    Shell("head -c 2000 sample > short && gzip -N -c short > short.gz");
    const Bytes good = Get("short.gz");
    const Bytes hc = files["flags02.gz"];
    // The same first 2000 bytes that head takes from the sample file.
    const Bytes original = data.substr(0, 2000);
    for (size_t at = 0; at < good.size(); ++at) {
        Bytes bad = good;
        // One bit is flipped in each byte, and its position moves along with the index: byte 0
        // loses or gains bit 0, byte 10 bit 2.
        bad[at] = char(bad[at] ^ (1 << (at % 8)));
        for (How how : kAllWays) {
            SCOPED_TRACE("byte " + std::to_string(at) + " " + Name(how));
            const Result r = InflateFresh(bad, true, how);
            // Finishing is allowed only with status 0 and the exact original. A codec that
            // delivers altered data and calls it finished fails here.
            if (r.finished)
                EXPECT_TRUE(r.status == 0 && r.out == original);
            else if (how != How::ReadAsynchron)
                EXPECT_EQ(r.status, -1);
            else
                EXPECT_LE(r.status, 0) << "ReadAsynchron may also wait for more data";
        }
    }
    // With FHCRC every header byte counts.
    for (size_t at = 0; at < 12; ++at) {
        // The flags02.gz header is 10 fixed bytes and the 2-byte header CRC, which makes the 12
        // positions. A changed time byte, harmless in the member above, must now be refused
        // because the CRC covers it.
        Bytes bad = hc;
        bad[at] = char(bad[at] ^ 0x40);
        SCOPED_TRACE(at);
        EXPECT_EQ(InflateFresh(bad, true, How::Read).status, -1);
    }
    const Bytes z = files["level6.z"];
    // Steps of 97 bytes sample the whole stream, from header to checksum, without a run for each
    // single byte.
    for (size_t at = 0; at < z.size(); at += 97) {
        Bytes bad = z;
        bad[at] = char(bad[at] ^ 0x10);
        const Result r = InflateFresh(bad, false, How::Read);
        if (r.status == 0)
            EXPECT_TRUE(r.finished && r.out == data) << at;
        else
            EXPECT_EQ(r.status, -1) << at;
    }
}

TEST_F(Fixtures, ForeignInputGivesMinusOne) {
    Python("import zlib\n"
           "c = zlib.compressobj(zdict=b'stream codec buffer')\n"
           "open('dict.z', 'wb').write(c.compress(b'stream codec buffer stream') + c.flush())\n");
    // Works on a copy, so the fixtures stay intact for the other cases. The zlib header patch
    // breaks a divisibility rule: 0x789C is 30876 = 31 * 996, while 0x789D is no multiple of 31.
    auto patched = [&](const char* name, size_t at, char value) {
        Bytes b = files[name];
        b[at] = value;
        return b;
    };
    struct Case {
        const char* what;
        Bytes in;
        bool gzip;
    } cases[] = {
        {"second magic byte", patched("module.gz", 1, char(0x8C)), true},
        {"first magic byte", patched("module.gz", 0, char(0x1E)), true},
        {"method 7", patched("module.gz", 2, 7), true},
        {"reserved flag bit", patched("module.gz", 3, 0x20), true},
        {"zlib data to GZCodec", files["level6.z"], true},
        {"gzip data to ZCodec", files["module.gz"], false},
        {"zlib header check", patched("level6.z", 1, char(0x9D)), false},
        {"preset dictionary", Get("dict.z"), false},
        {"empty input", Bytes(), false},
        {"empty gzip input", Bytes(), true},
        {"text", Bytes("just some text, no compressed data at all"), true},
    };
    for (const Case& k : cases) {
        for (How how : kAllWays) {
            SCOPED_TRACE(std::string(k.what) + " " + Name(how));
            const Result r = InflateFresh(k.in, k.gzip, how);
            EXPECT_FALSE(r.finished);
            // Only the zlib case can pause at the very start. The gzip header is read in one go,
            // so with GZCodec an empty input is an error even for ReadAsynchron.
            if (how == How::ReadAsynchron && !k.gzip && k.in.empty())
                EXPECT_EQ(r.status, 0) << "no data yet is a pause for ReadAsynchron";
            else
                EXPECT_EQ(r.status, -1);
        }
    }
}

// ---- The input limit and data arriving in pieces ----------------------------------------

TEST_F(Fixtures, ALimitSplitsTheDataIntoPieces) {
    // Each piece is put at the start of one memory stream and the limit set to its length, as
    // a message decoder does with the pieces of a body.
    for (const char* name : {"module.gz", "flags31.gz", "level1.z"}) {
        // Pieces of 1 and 7 bytes are smaller than the 8-byte gzip trailer, so the trailer too
        // arrives split over several calls.
        for (size_t piece : {size_t(1), size_t(7), size_t(100), size_t(4096), size_t(40000)}) {
            SCOPED_TRACE(std::string(name) + " pieces of " + std::to_string(piece));
            const Bytes& in = files[name];
            const bool gzip = IsGzip(name);
            // the gzip header is read in one go, so the first piece holds it whole
            size_t first = gzip ? std::max(piece, size_t(700)) : piece;
            GZCodec g;
            ZCodec z;
            ZCodec& c = gzip ? static_cast<ZCodec&>(g) : z;
            c.BeginCompression(ZCODEC_DEFAULT);
            Bytes out;
            std::vector<BYTE> buf(1024);
            bool failed = false;
            for (size_t at = 0; at < in.size() && !failed;) {
                // The largest header here is that of flags31.gz: 10 fixed bytes, 260 for the extra
                // field, 11 for the name, 25 for the comment and 2 for the CRC, 308 in all. A
                // first piece of 700 bytes therefore holds it.
                const size_t n = std::min(at == 0 ? first : piece, in.size() - at);
                // Each piece gets a new stream while the codec stays the same, so what it has not
                // used yet must be kept in the codec and not in the stream.
                RkMemoryStream src(512, 64);
                src.Write(in.data() + at, ULONG(n));
                src.Seek(0);
                // With the limit used up, Read returns 0 and can be continued. Without it the
                // codec would run into the end of the stream and report -1, as it does for
                // truncated data.
                c.SetBreak(ULONG(n));
                LONG r;
                // One piece can inflate to far more than 1024 bytes, so Read is repeated until it
                // has nothing more to give.
                while ((r = c.Read(src, buf.data(), ULONG(buf.size()))) > 0)
                    out.append(reinterpret_cast<char*>(buf.data()), size_t(r));
                failed = r < 0;
                at += n;
                if (at < in.size() && !c.IsFinished()) {
                    EXPECT_LT(c.GetBreak(), 8u) << "a pause: all taken but part of a trailer";
                }
            }
            EXPECT_FALSE(failed);
            EXPECT_TRUE(c.IsFinished());
            EXPECT_TRUE(out == data);
            c.EndCompression();
        }
    }
}

TEST_F(Fixtures, ALimitOfTenTakesTenBytes) {
    const Bytes& in = files["level6.z"];
    RkMemoryStream src(const_cast<char*>(in.data()), ULONG(in.size()), STREAM_READ);
    ZCodec c;
    c.BeginCompression(ZCODEC_DEFAULT);
    EXPECT_EQ(c.GetBreak(), ZCODEC_NO_BREAK);
    c.SetBreak(10);
    // Room for the whole result, so the limit and not a full buffer is what stops the first Read.
    std::vector<BYTE> buf(data.size());
    const LONG first = c.Read(src, buf.data(), ULONG(buf.size()));
    EXPECT_GE(first, 0);
    EXPECT_FALSE(c.IsFinished());
    EXPECT_EQ(src.Tell(), 10u);
    EXPECT_LE(c.GetBreak(), 10u);
    // Decompress pauses the same way, then goes on once more input is allowed.
    RkMemoryStream out(0, 4096);
    // No input is allowed any more, which counts as a pause and not as a failure, although the
    // data is incomplete.
    EXPECT_EQ(c.Decompress(src, out), 0);
    // Allows exactly the bytes that have not been taken from the stream yet.
    c.SetBreak(ULONG(in.size()) - 10);
    const LONG rest = c.Decompress(src, out);
    EXPECT_EQ(first + rest, LONG(data.size()));
    EXPECT_TRUE(c.IsFinished());
    // The two parts come from different calls, Read and Decompress, and must join without a gap or
    // an overlap: both continue the same inflate state.
    EXPECT_TRUE(Bytes(reinterpret_cast<char*>(buf.data()), size_t(first)) +
                    Bytes(out.GetBlock(), out.GetEndOfData()) ==
                data);
    EXPECT_EQ(c.EndCompression(), LONG(data.size()));
}

TEST_F(Fixtures, ReadAsynchronWaitsForDataStillArriving) {
    for (const char* name : {"named.gz", "level6.z"}) {
        for (ULONG step : {ULONG(1000), ULONG(33333)}) {
            SCOPED_TRACE(std::string(name) + " " + std::to_string(step));
            const Bytes& in = files[name];
            // The first bytes (the whole gzip header) are there from the start; the rest is
            // appended at the end while the codec reads.
            RkMemoryStream src(0, 4096);
            size_t given = std::min(in.size(), size_t(1000));
            src.Write(in.data(), ULONG(given));
            src.Seek(0);
            ZCodec z;
            GZCodec g;
            ZCodec& c = IsGzip(name) ? static_cast<ZCodec&>(g) : z;
            c.BeginCompression(ZCODEC_DEFAULT);
            Bytes out;
            std::vector<BYTE> buf(4096);
            int pauses = 0;
            // The guard ends the loop if the codec neither finishes nor fails; the check for
            // IsFinished afterwards then reports it.
            for (int guard = 0; guard < 100000 && !c.IsFinished(); ++guard) {
                const LONG n = c.ReadAsynchron(src, buf.data(), ULONG(buf.size()));
                ASSERT_GE(n, 0);
                // Appended before the pending check, because a call that meets the end of the
                // arrived data may still have delivered bytes.
                out.append(reinterpret_cast<char*>(buf.data()), size_t(n));
                if (src.GetError() == ERRCODE_IO_PENDING) {
                    ++pauses;
                    ASSERT_LT(given, in.size()) << "all data there, yet pending";
                    // The pending state is cleared before the stream is used again, so that the
                    // check in the next round sees a new pause and not this one.
                    src.ResetError();
                    // Reading and writing share one stream position. It is saved, the new bytes go
                    // to the end, and it is put back; otherwise the codec would go on from the end
                    // and miss them.
                    const ULONG pos = src.Tell();
                    const size_t add = std::min(size_t(step), in.size() - given);
                    src.Seek(STREAM_SEEK_TO_END);
                    src.Write(in.data() + given, ULONG(add));
                    src.Seek(pos);
                    given += add;
                }
            }
            EXPECT_TRUE(c.IsFinished());
            // Without at least one pause the test would not have shown any waiting.
            EXPECT_GT(pauses, 0);
            EXPECT_TRUE(out == data);
            c.EndCompression();
        }
    }
}

// ---- Life cycle -------------------------------------------------------------------------

TEST(ZCodecLifeCycle, RoundTripOfAbcAndReuse) {
    ZCodec c;
    // One codec object compresses and then decompresses, twice. The first call after
    // BeginCompression fixes the direction, so each change of direction needs an EndCompression
    // and a new begin.
    for (int round = 0; round < 2; ++round) {
        c.BeginCompression(ZCODEC_DEFAULT);
        RkMemoryStream out(0, 64);
        EXPECT_EQ(c.Write(out, reinterpret_cast<const BYTE*>("abc"), 3), 3);
        EXPECT_EQ(c.EndCompression(), 3);
        const Bytes z(out.GetBlock(), out.GetEndOfData());
        c.BeginCompression(ZCODEC_DEFAULT);
        RkMemoryStream in(const_cast<char*>(z.data()), ULONG(z.size()), STREAM_READ);
        BYTE buf[16];
        // The buffer is larger than the data, so Read returns the 3 bytes there are and does not
        // treat the short count as an error.
        EXPECT_EQ(c.Read(in, buf, sizeof buf), 3);
        EXPECT_EQ(Bytes(reinterpret_cast<char*>(buf), 3), "abc");
        EXPECT_TRUE(c.IsFinished());
        EXPECT_EQ(c.Read(in, buf, sizeof buf), 0);
        // EndCompression counts uncompressed bytes in both directions: the input when compressing,
        // the output when decompressing.
        EXPECT_EQ(c.EndCompression(), 3);
    }
}

TEST(ZCodecLifeCycle, IdleAndMixedDirections) {
    ZCodec c;
    c.BeginCompression(ZCODEC_DEFAULT);
    EXPECT_EQ(c.EndCompression(), 0) << "begun, never used";
    // A second end without a new begin must be harmless and give 0 again.
    EXPECT_EQ(c.EndCompression(), 0);

    c.BeginCompression(ZCODEC_DEFAULT);
    RkMemoryStream out(0, 64);
    ASSERT_EQ(c.Write(out, reinterpret_cast<const BYTE*>("abc"), 3), 3);
    BYTE buf[4];
    EXPECT_EQ(c.Read(out, buf, sizeof buf), -1) << "the direction is fixed";
    EXPECT_EQ(c.Decompress(out, out), -1);
    EXPECT_EQ(c.EndCompression(), 3) << "a refused call does not spoil the direction";

    c.BeginCompression(ZCODEC_DEFAULT);
    RkMemoryStream empty(0, 64);
    // An empty stream is truncated input. Unlike a refused call in the wrong direction, this
    // failure stays with the codec, so the Write after it is refused and EndCompression gives -1.
    EXPECT_EQ(c.Read(empty, buf, sizeof buf), -1);
    EXPECT_EQ(c.Write(out, reinterpret_cast<const BYTE*>("abc"), 3), -1);
    EXPECT_EQ(c.EndCompression(), -1);
}

TEST(ZCodecLifeCycle, SettingsZlibRefusesGiveMinusOne) {
    // Level 10 is above zlib's highest level, 9, and memory levels 0 and 10 lie just outside its
    // range of 1 to 9.
    const struct {
        ULONG flags, memLevel;
    } cases[] = {{10, 8}, {ZCODEC_DEFAULT | 0x0500, 8}, {ZCODEC_DEFAULT, 0}, {ZCODEC_DEFAULT, 10}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.flags);
        ZCodec c(64, 64, k.memLevel);
        c.BeginCompression(k.flags);
        RkMemoryStream out(0, 64);
        // The refusal shows at the first Write and again at EndCompression, and not a single byte
        // may reach the output.
        EXPECT_EQ(c.Write(out, reinterpret_cast<const BYTE*>("abc"), 3), -1);
        EXPECT_EQ(c.EndCompression(), -1);
        EXPECT_EQ(out.GetEndOfData(), 0u);
    }
}

TEST(ZCodecLifeCycle, DestroyingAnActiveCodecReleasesEverything) {
    // LeakSanitizer reports zlib state or buffers left behind.
    const Bytes text = Sample(100000, 1);
    RkMemoryStream z(0, 4096);
    {
        ZCodec c;
        c.BeginCompression(ZCODEC_DEFAULT);
        ASSERT_EQ(c.Write(z, reinterpret_cast<const BYTE*>(text.data()), ULONG(text.size())),
                  LONG(text.size()));
        c.BeginCompression(ZCODEC_DEFAULT);  // begun again while compressing
        ASSERT_EQ(c.Write(z, reinterpret_cast<const BYTE*>(text.data()), ULONG(text.size())),
                  LONG(text.size()));
        // Only the bytes written since the second begin are counted, so the result is one text
        // length and not two.
        ASSERT_EQ(c.EndCompression(), LONG(text.size()));
    }
    const Bytes data(z.GetBlock(), z.GetEndOfData());
    for (bool gzip : {false, true}) {
        ZCodec* c = gzip ? new GZCodec : new ZCodec;
        c->BeginCompression(ZCODEC_DEFAULT);
        RkMemoryStream src(const_cast<char*>(data.data()), ULONG(data.size()), STREAM_READ);
        BYTE buf[100];
        // The result is not checked, since only the state left in the codec matters. The zlib
        // codec is stopped after at most 100 bytes; the gzip codec is given zlib data.
        c->Read(src, buf, sizeof buf);
        // Deleting through a ZCodec pointer must also run the destructor of GZCodec, which needs a
        // virtual destructor in the base.
        delete c;  // through the base, mid-way
    }
    {
        // Ends without EndCompression. The codec is declared first and so destroyed last, when
        // both streams are already gone; its cleanup must therefore not write to the output.
        ZCodec c;
        c.BeginCompression(ZCODEC_DEFAULT);
        RkMemoryStream out(0, 64);
        RkMemoryStream src(const_cast<char*>(text.data()), ULONG(text.size()), STREAM_READ);
        ASSERT_EQ(c.Compress(src, out), LONG(text.size()));
    }
}

TEST(ZCodecLifeCycle, AShortWriteToTheOutputIsAFailure) {
    const Bytes text = Sample(50000, 2);
    {
        char block[100];
        // The stream works on a fixed block of 100 bytes. With an output buffer of 64 bytes one
        // full buffer fits, but two, 128 bytes, do not.
        RkMemoryStream out(block, sizeof block, STREAM_WRITE);
        ZCodec c(1024, 64, 8);
        c.BeginCompression(ZCODEC_DEFAULT);
        LONG w = c.Write(out, reinterpret_cast<const BYTE*>(text.data()), ULONG(text.size()));
        LONG e = c.EndCompression();
        // Where the failure first shows depends on when the codec empties its buffers, so either
        // call may report it. EndCompression has to return -1 in both cases, so a caller that
        // checks only the end still learns of the loss.
        EXPECT_TRUE(w == -1 || e == -1);
        EXPECT_EQ(e, -1);
    }
    {
        RkMemoryStream zs(0, 4096);
        ZCodec c;
        c.BeginCompression(ZCODEC_DEFAULT);
        c.Write(zs, reinterpret_cast<const BYTE*>(text.data()), ULONG(text.size()));
        ASSERT_EQ(c.EndCompression(), LONG(text.size()));
        const Bytes z(zs.GetBlock(), zs.GetEndOfData());
        RkMemoryStream src(const_cast<char*>(z.data()), ULONG(z.size()), STREAM_READ);
        char block[1000];
        RkMemoryStream out(block, sizeof block, STREAM_WRITE);
        c.BeginCompression(ZCODEC_DEFAULT);
        // The 50000 bytes of text cannot fit into a block of 1000, so the failure comes from the
        // output although the compressed input is intact.
        EXPECT_EQ(c.Decompress(src, out), -1);
        EXPECT_EQ(c.EndCompression(), -1);
    }
}

}  // namespace
