// Doubles to text and back: the library against snprintf and strtod at the same precision.
#include <quarn/core/peltomath.hpp>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

// The fixed seed gives the same numbers on every run of the program. The count of 1024 is tied to
// the "& 1023" in the timed loops: a different size needs a different mask.
std::vector<double> Values(double fLow, double fHigh) {
    std::mt19937_64 aGen(42);
    std::uniform_real_distribution<double> aDist(fLow, fHigh);
    std::vector<double> a(1024);
    for (double& f : a) f = aDist(aGen);
    return a;
}

const std::vector<double>& Money() {
    static const std::vector<double> a = Values(-100000.0, 100000.0);
    return a;
}

const std::vector<double>& Wide() {
    static std::vector<double> a;
    // Filled by the first call, which comes from the initialiser of aWideTexts. Later calls,
    // including those in the timed loops, only make this test.
    if (a.empty()) {
        std::mt19937_64 aGen(7);
        std::uniform_real_distribution<double> aMant(1.0, 10.0);
        std::uniform_int_distribution<int> aExp(-200, 200);
        // A mantissa from 1 up to 10 times a power from 1e-200 to 1e200 stays well inside the
        // range of a double, so no infinity or zero gets into the table. The values are all
        // positive.
        for (int i = 0; i < 1024; ++i) a.push_back(aMant(aGen) * std::pow(10.0, aExp(aGen)));
    }
    return a;
}

void FixedQuarn(benchmark::State& s) {
    size_t i = 0;
    for (auto _ : s) {
        String aOut;
        // 1024 is a power of two, so the mask wraps the index: 1023 is followed by 0. One
        // iteration converts one number, and the construction and destruction of the String are
        // timed with it.
        PeltoMath::DoubleToString(aOut, Money()[i++ & 1023], 'F', 2, '.', FALSE);
        benchmark::DoNotOptimize(aOut);
    }
}
void FixedPrintf(benchmark::State& s) {
    size_t i = 0;
    for (auto _ : s) {
        char a[64];
        // The longest text is "-100000.00", 10 characters, so n is the full length and nothing is
        // cut.
        int n = snprintf(a, sizeof a, "%.*f", 2, Money()[i++ & 1023]);
        String aOut(a, USHORT(n));  // the same result object
        benchmark::DoNotOptimize(aOut);
    }
}
void ExpQuarn(benchmark::State& s) {
    size_t i = 0;
    for (auto _ : s) {
        String aOut;
        PeltoMath::DoubleToString(aOut, Wide()[i++ & 1023], 'E', 14, '.', FALSE);
        benchmark::DoNotOptimize(aOut);
    }
}
void ExpPrintf(benchmark::State& s) {
    size_t i = 0;
    for (auto _ : s) {
        char a[64];
        // At most 21 characters: 16 for the mantissa, then E, a sign and up to three exponent
        // digits.
        int n = snprintf(a, sizeof a, "%.*E", 14, Wide()[i++ & 1023]);
        String aOut(a, USHORT(n));
        benchmark::DoNotOptimize(aOut);
    }
}

// pFormat must take exactly one double. The text is made once here, so the parse runs do not pay
// for formatting.
std::vector<std::string> Texts(const std::vector<double>& r, const char* pFormat) {
    std::vector<std::string> a;
    for (double f : r) {
        char b[64];
        snprintf(b, sizeof b, pFormat, f);
        a.push_back(b);
    }
    return a;
}

void ParseQuarn(benchmark::State& s, const std::vector<std::string>* pTexts) {
    size_t i = 0;
    for (auto _ : s) {
        int nStatus;
        const char* pEnd;
        // Only the number is used afterwards; nStatus and pEnd are outputs that the loop does not
        // read.
        double f = PeltoMath::StringToDouble((*pTexts)[i++ & 1023].c_str(), '.', ',', nStatus, &pEnd);
        benchmark::DoNotOptimize(f);
    }
}
void ParseStrtod(benchmark::State& s, const std::vector<std::string>* pTexts) {
    size_t i = 0;
    for (auto _ : s) {
        char* pEnd;
        double f = strtod((*pTexts)[i++ & 1023].c_str(), &pEnd);
        benchmark::DoNotOptimize(f);
    }
}

// Objects of one source file are initialised from top to bottom, so both tables of numbers and
// texts are filled before the benchmarks run.
const std::vector<std::string> aMoneyTexts = Texts(Money(), "%.2f");
const std::vector<std::string> aWideTexts = Texts(Wide(), "%.14E");

}  // namespace

BENCHMARK(FixedQuarn)->Name("ToText/fixed2/quarn");
BENCHMARK(FixedPrintf)->Name("ToText/fixed2/snprintf");
BENCHMARK(ExpQuarn)->Name("ToText/exp14/quarn");
BENCHMARK(ExpPrintf)->Name("ToText/exp14/snprintf");
// Both parsers get the address of the same vector, so they read identical characters in the same
// order.
BENCHMARK_CAPTURE(ParseQuarn, money, &aMoneyTexts)->Name("FromText/fixed2/quarn");
BENCHMARK_CAPTURE(ParseStrtod, money, &aMoneyTexts)->Name("FromText/fixed2/strtod");
BENCHMARK_CAPTURE(ParseQuarn, wide, &aWideTexts)->Name("FromText/exp14/quarn");
BENCHMARK_CAPTURE(ParseStrtod, wide, &aWideTexts)->Name("FromText/exp14/strtod");

BENCHMARK_MAIN();
