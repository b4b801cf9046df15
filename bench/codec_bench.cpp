// ZCodec against zlib called directly, at the same level (6), memory level (8), window and
// buffer sizes (32 KB in, 32 KB out), over 16 MB of mixed text.  The direct caller does what
// any program moving data through zlib does: it copies input into its input buffer and the
// produced output out of its output buffer into the destination, as the codec does between
// its streams.
//
// The direct calls go to the zlib that the library itself is linked with, found at run time
// (the benchmark programs are not linked with zlib themselves); without it the peer runs are
// not registered.
#include <quarn/stream/memstream.hpp>
#include <quarn/stream/zcodec.hpp>

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <dlfcn.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The zlib entry points used by the direct caller.
struct Zlib {
    decltype(&::deflateInit2_) deflateInit2_ = nullptr;
    decltype(&::deflate) deflate = nullptr;
    decltype(&::deflateEnd) deflateEnd = nullptr;
    decltype(&::inflateInit_) inflateInit_ = nullptr;
    decltype(&::inflate) inflate = nullptr;
    decltype(&::inflateEnd) inflateEnd = nullptr;
    bool ok = false;
};

const Zlib& Z() {
    static const Zlib z = [] {
        Zlib r;
        void* h = dlopen("libz.so.1", RTLD_NOW);
        if (!h) return r;
        auto get = [h](auto& fn, const char* name) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(h, name));
            return fn != nullptr;
        };
        r.ok = get(r.deflateInit2_, "deflateInit2_") && get(r.deflate, "deflate") &&
               get(r.deflateEnd, "deflateEnd") && get(r.inflateInit_, "inflateInit_") &&
               get(r.inflate, "inflate") && get(r.inflateEnd, "inflateEnd");
        return r;
    }();
    return z;
}

constexpr size_t kSize = 16u << 20;
constexpr ULONG kBuf = 0x8000;
constexpr int kLevel = 6;

// Words, numbers and punctuation in lines, from a fixed seed.
const std::string& Text() {
    static const std::string text = [] {
        static const char* const words[] = {
            "the", "stream", "of", "data", "codec", "buffer", "and", "header", "a", "message",
            "library", "compressed", "window", "to", "is", "office", "document", "page", "table",
            "in", "with", "value", "number", "format", "Quarn", "text", "line", "field"};
        std::string s;
        s.reserve(kSize + 64);
        ULONG x = 12345;
        auto next = [&x] { return x = x * 1103515245u + 12345u; };
        while (s.size() < kSize) {
            const ULONG r = next() >> 8;
            if (r % 11 == 0) {
                s += std::to_string(r % 100000);
                s += r & 0x100 ? ", " : ". ";
            } else {
                s += words[r % (sizeof words / sizeof *words)];
                s += r % 13 == 0 ? "\n" : " ";
            }
        }
        s.resize(kSize);
        return s;
    }();
    return text;
}

// The text compressed by the codec (whose output python3's zlib accepts, see the tests).
const std::string& Compressed() {
    static const std::string z = [] {
        const std::string& t = Text();
        RkMemoryStream in(const_cast<char*>(t.data()), ULONG(t.size()), STREAM_READ);
        RkMemoryStream out(ULONG(t.size()), 1 << 20);
        ZCodec c(kBuf, kBuf, 8);
        c.BeginCompression(ZCODEC_DEFAULT_COMPRESSION);
        c.Compress(in, out);
        c.EndCompression();
        const ULONG n = out.GetEndOfData();
        return std::string(out.GetBlock(), n);
    }();
    return z;
}

// Writes zeros over the whole block of `out` and goes back to its start.  The direct callers'
// destination vectors are zero-filled when they are made, before their timed loops; a fresh
// block of the stream is not, and the first touches of its 16 MB (4096 page faults) would fall
// into the first timed pass of the codec alone.  Touched alike, both sides write into memory
// already mapped.
void Prefault(RkMemoryStream& out) {
    static const char zeros[kBuf] = {};
    for (ULONG left = out.GetBlockSize(); left;) {
        const ULONG n = left < kBuf ? left : kBuf;
        if (out.Write(zeros, n) != n) break;
        left -= n;
    }
    out.Seek(0);
}

void Compress16MB_quarn(benchmark::State& state) {
    const std::string& t = Text();
    RkMemoryStream out(ULONG(kSize), 1 << 20);
    Prefault(out);
    for (auto _ : state) {
        RkMemoryStream in(const_cast<char*>(t.data()), ULONG(t.size()), STREAM_READ);
        out.Seek(0);
        ZCodec c(kBuf, kBuf, 8);
        c.BeginCompression(ZCODEC_DEFAULT_COMPRESSION);
        c.Compress(in, out);
        if (c.EndCompression() != LONG(t.size())) state.SkipWithError("compression failed");
        benchmark::DoNotOptimize(out.GetBlock());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(t.size()));
}

void Compress16MB_zlib(benchmark::State& state) {
    state.SetLabel("target 1.05");
    const std::string& t = Text();
    std::vector<char> dest(kSize);
    std::vector<Bytef> inBuf(kBuf), outBuf(kBuf);
    for (auto _ : state) {
        z_stream z{};
        Z().deflateInit2_(&z, kLevel, Z_DEFLATED, MAX_WBITS, 8, Z_DEFAULT_STRATEGY, ZLIB_VERSION,
                          int(sizeof(z_stream)));
        size_t at = 0, put = 0;
        z.next_out = outBuf.data();
        z.avail_out = kBuf;
        int flush = Z_NO_FLUSH;
        for (;;) {
            if (!z.avail_in && flush == Z_NO_FLUSH) {
                const size_t n = std::min<size_t>(kBuf, t.size() - at);
                std::memcpy(inBuf.data(), t.data() + at, n);
                at += n;
                z.next_in = inBuf.data();
                z.avail_in = uInt(n);
                if (!n) flush = Z_FINISH;
            }
            const int err = Z().deflate(&z, flush);
            if (!z.avail_out || err == Z_STREAM_END) {
                const size_t n = kBuf - z.avail_out;
                if (put + n > dest.size()) dest.resize(put + n);
                std::memcpy(dest.data() + put, outBuf.data(), n);
                put += n;
                z.next_out = outBuf.data();
                z.avail_out = kBuf;
            }
            if (err == Z_STREAM_END) break;
            if (err < 0 && err != Z_BUF_ERROR) {
                state.SkipWithError("deflate failed");
                break;
            }
        }
        Z().deflateEnd(&z);
        benchmark::DoNotOptimize(dest.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(t.size()));
}

void Decompress16MB_quarn(benchmark::State& state) {
    const std::string& z = Compressed();
    RkMemoryStream out(ULONG(kSize + kBuf), 1 << 20);
    Prefault(out);
    for (auto _ : state) {
        RkMemoryStream in(const_cast<char*>(z.data()), ULONG(z.size()), STREAM_READ);
        out.Seek(0);
        ZCodec c(kBuf, kBuf, 8);
        c.BeginCompression(ZCODEC_DEFAULT_COMPRESSION);
        if (c.Decompress(in, out) != LONG(kSize)) state.SkipWithError("decompression failed");
        c.EndCompression();
        benchmark::DoNotOptimize(out.GetBlock());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kSize));
}

// Inflates with the input refilled from `z` and each full output buffer handed to `sink`.
template <class Sink>
bool InflateDirect(const std::string& src, std::vector<Bytef>& inBuf, Bytef* out, uInt outSize,
                   Sink sink) {
    z_stream z{};
    Z().inflateInit_(&z, ZLIB_VERSION, int(sizeof(z_stream)));
    size_t at = 0;
    int err = Z_OK;
    z.next_out = out;
    z.avail_out = outSize;
    while (err == Z_OK) {
        if (!z.avail_out) {
            sink(out, outSize);
            z.next_out = out;
            z.avail_out = outSize;
        }
        if (!z.avail_in) {
            const size_t n = std::min<size_t>(kBuf, src.size() - at);
            std::memcpy(inBuf.data(), src.data() + at, n);
            at += n;
            z.next_in = inBuf.data();
            z.avail_in = uInt(n);
        }
        err = Z().inflate(&z, Z_NO_FLUSH);
    }
    sink(out, outSize - z.avail_out);
    Z().inflateEnd(&z);
    return err == Z_STREAM_END;
}

void Decompress16MB_zlib(benchmark::State& state) {
    state.SetLabel("target 1.05");
    const std::string& z = Compressed();
    std::vector<char> dest(kSize + kBuf);
    std::vector<Bytef> inBuf(kBuf), outBuf(kBuf);
    for (auto _ : state) {
        size_t put = 0;
        const bool ok = InflateDirect(z, inBuf, outBuf.data(), kBuf, [&](const Bytef* p, size_t n) {
            std::memcpy(dest.data() + put, p, n);
            put += n;
        });
        if (!ok || put != kSize) state.SkipWithError("inflate failed");
        benchmark::DoNotOptimize(dest.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kSize));
}

// Decompressing into the caller's memory, 32 KB per call.
void Read16MB_quarn(benchmark::State& state) {
    const std::string& z = Compressed();
    std::vector<BYTE> buf(kBuf);
    for (auto _ : state) {
        RkMemoryStream in(const_cast<char*>(z.data()), ULONG(z.size()), STREAM_READ);
        ZCodec c(kBuf, kBuf, 8);
        c.BeginCompression(ZCODEC_DEFAULT_COMPRESSION);
        size_t total = 0;
        LONG n;
        while ((n = c.Read(in, buf.data(), kBuf)) > 0) {
            total += size_t(n);
            benchmark::DoNotOptimize(buf.data());
        }
        if (n < 0 || total != kSize) state.SkipWithError("decompression failed");
        c.EndCompression();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kSize));
}

void Read16MB_zlib(benchmark::State& state) {
    state.SetLabel("target 1.05");
    const std::string& z = Compressed();
    std::vector<Bytef> inBuf(kBuf), outBuf(kBuf);
    for (auto _ : state) {
        size_t total = 0;
        const bool ok = InflateDirect(z, inBuf, outBuf.data(), kBuf, [&](const Bytef* p, size_t n) {
            total += n;
            benchmark::DoNotOptimize(p);
        });
        if (!ok || total != kSize) state.SkipWithError("inflate failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kSize));
}

}  // namespace

int main(int argc, char** argv) {
    struct Case {
        const char* name;
        void (*fn)(benchmark::State&);
        bool peer;
    } cases[] = {
        {"Compress16MB/quarn", Compress16MB_quarn, false},
        {"Compress16MB/zlib", Compress16MB_zlib, true},
        {"Decompress16MB/quarn", Decompress16MB_quarn, false},
        {"Decompress16MB/zlib", Decompress16MB_zlib, true},
        {"Read16MB/quarn", Read16MB_quarn, false},
        {"Read16MB/zlib", Read16MB_zlib, true},
    };
    for (const Case& c : cases)
        if (!c.peer || Z().ok) benchmark::RegisterBenchmark(c.name, c.fn);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
