// Decompresses arbitrary bytes as zlib or gzip data.  The first byte chooses the form, the way
// of reading (Decompress, Read, ReadAsynchron), the buffer sizes and whether the input comes
// in pieces under an input limit; the rest is the compressed data.  Whatever the input, the
// codec must answer with a count or -1, never read out of bounds, leak or hang, and a
// finished decode must be stable (later reads give 0).  The same bytes are then compressed by
// the codec at a level the mode byte picks and read back the same way: the result must be
// exactly the bytes compressed.
#include <quarn/stream/memstream.hpp>
#include <quarn/stream/zcodec.hpp>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Compresses `data` and decompresses it again with the given buffer sizes and way of reading;
// the bytes must come back unchanged.
void RoundTrip(const char* data, ULONG len, ULONG level, ULONG inBuf, ULONG outBuf, int how) {
    RkMemoryStream packed(0, 0x1000);
    {
        ZCodec w(inBuf, outBuf, 8);
        w.BeginCompression(level);
        // Written even when empty, so that the direction begins and the end is written.
        if (w.Write(packed, reinterpret_cast<const BYTE*>(data), len) != LONG(len))
            __builtin_trap();
        if (w.EndCompression() != LONG(len)) __builtin_trap();
    }
    const ULONG packedLen = packed.GetEndOfData();
    std::vector<char> block(packed.GetBlock(), packed.GetBlock() + packedLen);
    RkMemoryStream src(block.data(), packedLen, STREAM_READ);
    ZCodec r(inBuf, outBuf, 8);
    r.BeginCompression(ZCODEC_DEFAULT);
    std::vector<char> got;
    if (how == 0) {
        RkMemoryStream out(0, 0x1000);
        if (r.Decompress(src, out) != LONG(len)) __builtin_trap();
        const ULONG n = out.GetEndOfData();
        got.assign(out.GetBlock(), out.GetBlock() + n);
    } else {
        std::vector<BYTE> buf(outBuf);
        for (;;) {
            const LONG n = how == 1 ? r.Read(src, buf.data(), outBuf)
                                    : r.ReadAsynchron(src, buf.data(), outBuf);
            if (n < 0 || got.size() > len) __builtin_trap();
            if (n == 0) break;
            got.insert(got.end(), buf.data(), buf.data() + n);
        }
    }
    if (!r.IsFinished() || got.size() != len || (len && std::memcmp(got.data(), data, len)))
        __builtin_trap();
    if (r.EndCompression() != LONG(len)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 8192) return 0;
    const uint8_t mode = data[0];
    char* in = const_cast<char*>(reinterpret_cast<const char*>(data + 1));
    const ULONG len = ULONG(size - 1);
    static const ULONG sizes[] = {1, 7, 512, 0x8000};
    const ULONG inBuf = sizes[(mode >> 2) & 3];
    const ULONG outBuf = sizes[(mode >> 4) & 3];
    const bool gzip = mode & 1;
    const bool pieces = mode & 0x40;
    const int how = (mode >> 1) & 1 ? 2 : (mode & 0x80 ? 1 : 0);

    GZCodec g(inBuf, outBuf, 8);
    ZCodec z(inBuf, outBuf, 8);
    ZCodec& c = gzip ? static_cast<ZCodec&>(g) : z;
    c.BeginCompression(ZCODEC_DEFAULT);
    std::vector<BYTE> buf(outBuf);
    RkMemoryStream out(0, 0x10000);
    // Pieces: the first 64 bytes, then the rest, each through its own stream and limit.
    const ULONG cut = pieces && len > 64 ? 64 : len;
    const ULONG starts[2] = {0, cut};
    const ULONG lens[2] = {cut, len - cut};
    for (int p = 0; p < 2; ++p) {
        if (!lens[p] && p) break;
        RkMemoryStream src(in + starts[p], lens[p], STREAM_READ);
        if (pieces) c.SetBreak(lens[p]);
        for (int guard = 0; guard < 100000; ++guard) {
            LONG n;
            if (how == 0) {
                n = c.Decompress(src, out);
                if (out.Tell() > 0x1000000) break;
            } else {
                n = how == 1 ? c.Read(src, buf.data(), outBuf) : c.ReadAsynchron(src, buf.data(), outBuf);
            }
            if (n < -1 || n > LONG(how ? outBuf : 0x7FFFFFFF)) __builtin_trap();
            if (n <= 0) break;
        }
        if (c.IsFinished()) {
            if (c.Read(src, buf.data(), outBuf) != 0) __builtin_trap();
            break;
        }
    }
    c.EndCompression();

    RoundTrip(in, len, (mode & 0x80 ? ZCODEC_FILTERED : 0) | mode % 10, inBuf, outBuf, how);
    return 0;
}
