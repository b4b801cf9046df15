// BigInt's multiplication and division against the compiler's unsigned __int128 on the same
// values.  There is no target: the ratio is reported.
#include <benchmark/benchmark.h>

#include <quarn/core/bigint.hpp>
#include <vector>

namespace {

// 1024 pairs of 64-bit factors built from 32-bit halves (BigInt's constructors take 32 bits).
struct Pairs {
    // The vectors run in parallel: index i names the same pair in all six, and aProducts[i] is
    // aA[i] times aB[i]. The 128-bit copies hold equal values, so both sides of a run do the same
    // arithmetic.
    std::vector<BigInt> aA, aB, aProducts;
    std::vector<unsigned __int128> aA128, aB128, aProducts128;
    Pairs() {
        unsigned x = 99;
        auto Next = [&x] { return x = x * 1664525u + 1013904223u; };
        // 2^32 does not fit a 32-bit constructor argument, so the shift by 32 bits is made as two
        // multiplications by 2^16.
        const BigInt aShift(ULONG(0x10000));
        for (int i = 0; i < 1024; ++i) {
            // The shifts keep nHiA below 2^31 and nHiB below 2^24. So a is below 2^63, b below
            // 2^56 and the product below 2^119, which unsigned __int128 holds without wrapping.
            ULONG nHiA = Next() >> 1, nLoA = Next(), nHiB = Next() >> 8, nLoB = Next();
            BigInt a(nHiA), b(nHiB);
            a *= aShift;
            a *= aShift;
            a += BigInt(nLoA);
            b *= aShift;
            b *= aShift;
            b += BigInt(nLoB);
            aA.push_back(a);
            aB.push_back(b);
            BigInt p(a);
            p *= b;
            aProducts.push_back(p);
            unsigned __int128 a128 = (static_cast<unsigned __int128>(nHiA) << 32) | nLoA;
            unsigned __int128 b128 = (static_cast<unsigned __int128>(nHiB) << 32) | nLoB;
            aA128.push_back(a128);
            aB128.push_back(b128);
            aProducts128.push_back(a128 * b128);
        }
    }
};
const Pairs& Data() {
    // Built on the first call. The runs call Data() ahead of their timed loops, so the setup is
    // not measured.
    static const Pairs a;
    return a;
}

void MultiplyQuarn(benchmark::State& state) {
    const Pairs& d = Data();
    for (auto _ : state) {
        for (size_t i = 0; i < d.aA.size(); ++i) {
            // The operator works in place, so the factor is copied first and the copy counts in
            // the time.
            BigInt p(d.aA[i]);
            p *= d.aB[i];
            benchmark::DoNotOptimize(p);
        }
    }
}
void MultiplyInt128(benchmark::State& state) {
    const Pairs& d = Data();
    for (auto _ : state) {
        for (size_t i = 0; i < d.aA128.size(); ++i) {
            unsigned __int128 p = d.aA128[i];
            // Makes the compiler treat p as unknown, so the multiplication cannot be folded or
            // merged across the loop.
            benchmark::DoNotOptimize(p);
            p *= d.aB128[i];
            benchmark::DoNotOptimize(p);
        }
    }
    state.SetLabel("report only");
}
BENCHMARK(MultiplyQuarn)->Name("BigInt/multiply/quarn");
BENCHMARK(MultiplyInt128)->Name("BigInt/multiply/int128");

void DivideQuarn(benchmark::State& state) {
    const Pairs& d = Data();
    for (auto _ : state) {
        for (size_t i = 0; i < d.aA.size(); ++i) {
            // The dividend is an exact product, so the quotient is aA[i] with no remainder.
            BigInt q(d.aProducts[i]);
            q /= d.aB[i];
            benchmark::DoNotOptimize(q);
        }
    }
}
void DivideInt128(benchmark::State& state) {
    const Pairs& d = Data();
    for (auto _ : state) {
        for (size_t i = 0; i < d.aA128.size(); ++i) {
            unsigned __int128 q = d.aProducts128[i];
            benchmark::DoNotOptimize(q);
            q /= d.aB128[i];
            benchmark::DoNotOptimize(q);
        }
    }
    state.SetLabel("report only");
}
BENCHMARK(DivideQuarn)->Name("BigInt/divide/quarn");
BENCHMARK(DivideInt128)->Name("BigInt/divide/int128");

}  // namespace

BENCHMARK_MAIN();
