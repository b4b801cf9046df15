// PeltoMath's conversions between doubles and text against the C library's snprintf and strtod
// with the same precision.
//
// Every case has a run "<case>/quarn" and a run "<case>/<peer>"; the peer's label "target R" is
// the highest ratio (library time / peer time) the library aims at.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <quarn/core/peltomath.hpp>
#include <string>
#include <vector>

namespace {

// 1024 doubles of many magnitudes and both signs.
const std::vector<double>& Values() {
    // Runs once, on the first call; the benchmarks fetch the table before their timed loops.
    static const std::vector<double> a = [] {
        std::vector<double> v;
        unsigned x = 3;
        for (int i = 0; i < 1024; ++i) {
            x = x * 1103515245u + 12345u;
            // Dividing by 2^32 maps x to 0 up to 1, so f starts below 1000.
            double f = double(x) / 4294967296.0 * 1000.0;
            // Up to eight steps of ten, upwards for odd i and downwards for even i. For i = 0, x
            // is 3310558080 and f about 770.8; x % 9 is 6, so f shrinks to about 0.00077.
            for (int k = 0; k < int(x % 9); ++k) f *= (i & 1) ? 10.0 : 0.1;
            // Indexes divisible by 3 become negative, so the first value is stored as about
            // -0.00077.
            v.push_back(i % 3 ? f : -f);
        }
        return v;
    }();
    return a;
}

void FixedQuarn(benchmark::State& state) {
    const std::vector<double>& aValues = Values();
    String aText;
    for (auto _ : state) {
        for (double f : aValues) {
            // The same String serves all conversions. This call is repeated before each one and is
            // part of the measured time.
            aText.AllocBuffer(0);
            PeltoMath::DoubleToString(aText, f, 'F', 6, '.', FALSE);
            benchmark::DoNotOptimize(aText.GetBuffer());
        }
    }
}
void FixedSnprintf(benchmark::State& state) {
    const std::vector<double>& aValues = Values();
    // The values stay below 1e11, so a sign, 11 digits, the point and six decimals need at most 19
    // characters.
    char aBuf[512];
    for (auto _ : state) {
        for (double f : aValues) {
            std::snprintf(aBuf, sizeof aBuf, "%.6f", f);
            benchmark::DoNotOptimize(aBuf);
        }
    }
    state.SetLabel("target 1.0");
}
BENCHMARK(FixedQuarn)->Name("DoubleToString/fixed6/quarn");
BENCHMARK(FixedSnprintf)->Name("DoubleToString/fixed6/snprintf");

void ExpQuarn(benchmark::State& state) {
    const std::vector<double>& aValues = Values();
    String aText;
    for (auto _ : state) {
        // One iteration covers all 1024 values, as in the peer's loop, so the two times can be
        // divided directly.
        for (double f : aValues) {
            aText.AllocBuffer(0);
            PeltoMath::DoubleToString(aText, f, 'E', 14, '.', FALSE);
            benchmark::DoNotOptimize(aText.GetBuffer());
        }
    }
}
void ExpSnprintf(benchmark::State& state) {
    const std::vector<double>& aValues = Values();
    char aBuf[64];
    for (auto _ : state) {
        for (double f : aValues) {
            std::snprintf(aBuf, sizeof aBuf, "%.14E", f);
            benchmark::DoNotOptimize(aBuf);
        }
    }
    state.SetLabel("target 1.0");
}
BENCHMARK(ExpQuarn)->Name("DoubleToString/exp14/quarn");
BENCHMARK(ExpSnprintf)->Name("DoubleToString/exp14/snprintf");

// The texts snprintf makes, read back.
const std::vector<std::string>& Texts() {
    static const std::vector<std::string> a = [] {
        std::vector<std::string> v;
        char aBuf[64];
        for (double f : Values()) {
            // %g drops trailing zeros and changes to an exponent below 0.0001. The values stay
            // under 1e11, short of the 1e12 where 12 digits would also bring an exponent, so large
            // numbers are written plainly.
            std::snprintf(aBuf, sizeof aBuf, "%.12g", f);
            v.push_back(aBuf);
        }
        return v;
    }();
    return a;
}

void FromTextQuarn(benchmark::State& state) {
    const std::vector<std::string>& aTexts = Texts();
    for (auto _ : state) {
        for (const std::string& s : aTexts) {
            int nStatus;
            // Only the returned double is consumed; the status is not looked at. Both parsers are
            // given a null end pointer.
            benchmark::DoNotOptimize(
                PeltoMath::StringToDouble(s.c_str(), '.', ',', nStatus, nullptr));
        }
    }
}
void FromTextStrtod(benchmark::State& state) {
    const std::vector<std::string>& aTexts = Texts();
    for (auto _ : state) {
        for (const std::string& s : aTexts)
            benchmark::DoNotOptimize(std::strtod(s.c_str(), nullptr));
    }
    state.SetLabel("target 1.0");
}
BENCHMARK(FromTextQuarn)->Name("StringToDouble/quarn");
BENCHMARK(FromTextStrtod)->Name("StringToDouble/strtod");

}  // namespace

BENCHMARK_MAIN();
