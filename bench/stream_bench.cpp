// RkMemoryStream's value operators against the fastest possible copy (memcpy into a vector) and
// std::stringstream's binary write and read of the same values.
//
// Every case has a run "<case>/quarn" and one per peer "<case>/<peer>"; a peer's label
// "target R" is the highest ratio (library time / peer time) the library aims at.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <quarn/stream/memstream.hpp>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Both counts are shared by the writing and the reading loops. The reads have no other end
// condition, so a loop must write exactly as many values as are read back.
constexpr size_t INT_COUNT = 1000000;
constexpr size_t STRING_COUNT = 100000;

const std::vector<uint32_t>& Ints() {
    static const std::vector<uint32_t> a = [] {
        std::vector<uint32_t> v(INT_COUNT);
        uint32_t x = 1;
        // x advances and n takes its new value; the arithmetic wraps modulo 2^32. The first number
        // is 1664525 + 1013904223 = 1015568748.
        for (uint32_t& n : v) n = x = x * 1664525u + 1013904223u;
        return v;
    }();
    return a;
}

// Short texts of 3 to 24 bytes.
const std::vector<std::string>& Texts() {
    static const std::vector<std::string> a = [] {
        std::vector<std::string> v;
        v.reserve(STRING_COUNT);
        // The digits and the run of x vary the length. i = 0 gives "name-0" (6 bytes), i = 14
        // gives "name-110866xx" (13 bytes), and the longest texts have 5 + 9 + 11 = 25 bytes.
        for (size_t i = 0; i < STRING_COUNT; ++i)
            v.push_back(std::string("name-") + std::to_string(i * 7919) + std::string(i % 12, 'x'));
        return v;
    }();
    return a;
}

// ---- one million 32-bit integers -------------------------------------------------------------

void IntsQuarn(benchmark::State& state) {
    const std::vector<uint32_t>& aInts = Ints();
    for (auto _ : state) {
        // The first argument is the 4,000,000 bytes that the integers need. The stream is made
        // anew in each iteration, so creating and destroying it is timed, as it is for the peers.
        RkMemoryStream aStream(INT_COUNT * 4, 0x10000);
        for (uint32_t n : aInts) aStream << ULONG(n);
        // Writing leaves the position behind the last integer; reading has to start again at the
        // first.
        aStream.Seek(0);
        // The sum may wrap, which does no harm: it exists so that the values read are used.
        ULONG nSum = 0;
        for (size_t i = 0; i < INT_COUNT; ++i) {
            ULONG n;
            aStream >> n;
            nSum += n;
        }
        benchmark::DoNotOptimize(nSum);
    }
}
void IntsMemcpy(benchmark::State& state) {
    const std::vector<uint32_t>& aInts = Ints();
    for (auto _ : state) {
        // This constructor also fills the 4 MB with zeros, and that counts in the peer's time.
        std::vector<char> aBuf(INT_COUNT * 4);
        char* p = aBuf.data();
        for (uint32_t n : aInts) {
            std::memcpy(p, &n, 4);
            p += 4;
            benchmark::ClobberMemory();  // keeps the loop a loop of small copies
        }
        const char* q = aBuf.data();
        uint32_t nSum = 0;
        for (size_t i = 0; i < INT_COUNT; ++i) {
            uint32_t n;
            std::memcpy(&n, q, 4);
            q += 4;
            nSum += n;
            benchmark::ClobberMemory();
        }
        benchmark::DoNotOptimize(nSum);
    }
    state.SetLabel("target 2.0");
}
void IntsStringstream(benchmark::State& state) {
    const std::vector<uint32_t>& aInts = Ints();
    for (auto _ : state) {
        // Starts empty and grows while it is written, so unlike the other two runs this one
        // includes the cost of growth.
        std::stringstream aStream;
        for (uint32_t n : aInts) aStream.write(reinterpret_cast<const char*>(&n), 4);
        // Moves the read position only; the write position is separate.
        aStream.seekg(0);
        uint32_t nSum = 0;
        for (size_t i = 0; i < INT_COUNT; ++i) {
            uint32_t n;
            aStream.read(reinterpret_cast<char*>(&n), 4);
            nSum += n;
        }
        benchmark::DoNotOptimize(nSum);
    }
    state.SetLabel("target 0.2");
}
// The unit changes how the times are printed, not what is measured.
BENCHMARK(IntsQuarn)->Name("Stream/ints/quarn")->Unit(benchmark::kMillisecond);
BENCHMARK(IntsMemcpy)->Name("Stream/ints/memcpy")->Unit(benchmark::kMillisecond);
BENCHMARK(IntsStringstream)->Name("Stream/ints/stringstream")->Unit(benchmark::kMillisecond);

// ---- 100000 short strings --------------------------------------------------------------------

// The bytes the texts take in the stream; both the stream and the vector get that room at the
// start, so that neither measures its growth policy.
size_t TextBytes() {
    size_t n = 0;
    // The 2 is the 16-bit length in front of each text, so "name-0" counts as 8 bytes. The sum
    // must follow the layout written below, or the reserved room no longer matches.
    for (const std::string& s : Texts()) n += 2 + s.size();
    return n;
}

// Each text is written as its 16-bit length and its bytes.
void TextsQuarn(benchmark::State& state) {
    std::vector<String> aTexts;
    // The conversion to String happens once, outside the timing, so that only the stream operators
    // are measured.
    for (const std::string& s : Texts()) aTexts.emplace_back(s.c_str());
    const size_t nBytes = TextBytes();
    for (auto _ : state) {
        RkMemoryStream aStream(ULONG(nBytes), 0x10000);
        for (const String& s : aTexts) aStream << s;
        aStream.Seek(0);
        size_t nTotal = 0;
        // Kept outside the loop so that one object receives all the texts; the peers reuse their
        // string in the same way.
        String aText;
        for (size_t i = 0; i < STRING_COUNT; ++i) {
            aStream >> aText;
            nTotal += aText.Len();
        }
        benchmark::DoNotOptimize(nTotal);
    }
}
void TextsMemcpy(benchmark::State& state) {
    const std::vector<std::string>& aTexts = Texts();
    const size_t nBytes = TextBytes();
    for (auto _ : state) {
        std::vector<char> aBuf;
        // Reserves room without changing the size, so the resize calls below stay within the
        // capacity and never move the data.
        aBuf.reserve(nBytes);
        for (const std::string& s : aTexts) {
            uint16_t nLen = static_cast<uint16_t>(s.size());
            // The old size is taken before resize because it is where this record starts. The
            // first text has 6 bytes: its length goes to offset 0, its characters to offset 2, and
            // the next record starts at 8.
            size_t nAt = aBuf.size();
            aBuf.resize(nAt + 2 + nLen);
            std::memcpy(aBuf.data() + nAt, &nLen, 2);
            std::memcpy(aBuf.data() + nAt + 2, s.data(), nLen);
        }
        const char* q = aBuf.data();
        size_t nTotal = 0;
        std::string aText;
        for (size_t i = 0; i < STRING_COUNT; ++i) {
            uint16_t nLen;
            std::memcpy(&nLen, q, 2);
            // Copies the characters into the string, so this peer also ends up with an owned text
            // and not just a pointer into the buffer.
            aText.assign(q + 2, nLen);
            // Must come after the copy, which still needs q at the start of the record.
            q += 2 + nLen;
            nTotal += aText.size();
        }
        benchmark::DoNotOptimize(nTotal);
    }
    state.SetLabel("target 2.0");
}
void TextsStringstream(benchmark::State& state) {
    const std::vector<std::string>& aTexts = Texts();
    for (auto _ : state) {
        std::stringstream aStream;
        for (const std::string& s : aTexts) {
            uint16_t nLen = static_cast<uint16_t>(s.size());
            aStream.write(reinterpret_cast<const char*>(&nLen), 2);
            aStream.write(s.data(), nLen);
        }
        aStream.seekg(0);
        size_t nTotal = 0;
        std::string aText;
        for (size_t i = 0; i < STRING_COUNT; ++i) {
            // If the read failed, the length would stay 0 and the text would be empty.
            uint16_t nLen = 0;
            aStream.read(reinterpret_cast<char*>(&nLen), 2);
            // The string needs its full size first, because read writes straight into its memory.
            aText.resize(nLen);
            aStream.read(aText.data(), nLen);
            nTotal += aText.size();
        }
        benchmark::DoNotOptimize(nTotal);
    }
    state.SetLabel("target 0.2");
}
BENCHMARK(TextsQuarn)->Name("Stream/strings/quarn")->Unit(benchmark::kMillisecond);
// The three runs share the prefix "Stream/strings/", so a name filter can select them together.
BENCHMARK(TextsMemcpy)->Name("Stream/strings/memcpy")->Unit(benchmark::kMillisecond);
BENCHMARK(TextsStringstream)->Name("Stream/strings/stringstream")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
