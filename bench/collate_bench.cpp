// International::Compare against an ICU collator for the same language on the same word list.
//
// The case has a run "Compare/<kind>/quarn" and a run "Compare/<kind>/icu"; the peer's label
// "target R" is the highest ratio (library time / peer time) the library aims at.  Without ICU
// the peer's runs are there but skipped, so that the table says the peer is missing.
#include <benchmark/benchmark.h>

#include <quarn/core/string.hpp>
#include <quarn/intl/intn.hpp>
#include <string>
#include <vector>

#if QUARN_BENCH_HAVE_ICU
#include <unicode/ucol.h>
#endif

namespace {

constexpr USHORT LANGUAGE_GERMAN = 1031;
constexpr USHORT ENCODING_LATIN1 = 12;

// 2048 German-looking words in ISO-8859-1 made of syllables with umlauts, sharp s and accents,
// some capitalised, many sharing a long prefix so that comparisons look past the first letters.
const std::vector<std::string>& Words() {
    static const std::vector<std::string> a = [] {
        static const char* const aSyl[] = {"stra",
                                           "\xDF"
                                           "e",
                                           "m\xFC",
                                           "ller",
                                           "sch",
                                           "\xF6n",
                                           "b\xE4r",
                                           "caf\xE9",
                                           "ber",
                                           "gen",
                                           "haus",
                                           "t\xFCr",
                                           "an",
                                           "ge",
                                           "\xC4pfel",
                                           "zug",
                                           "f\xFC\xDF",
                                           "ring",
                                           "kr\xE4",
                                           "tal"};
        std::vector<std::string> v;
        unsigned x = 11;
        for (int i = 0; i < 2048; ++i) {
            std::string w;
            int n = 2 + i % 4;
            for (int k = 0; k < n; ++k) {
                x = x * 1103515245u + 12345u;
                w += aSyl[(x >> 16) % 20];
            }
            if (i % 3 == 0 && w[0] >= 'a' && w[0] <= 'z') w[0] = char(w[0] - 32);
            v.push_back(w);
        }
        return v;
    }();
    return a;
}

// Pairs of word indices: neighbours in the list and far apart.
std::vector<std::pair<size_t, size_t>> Pairs() {
    std::vector<std::pair<size_t, size_t>> v;
    const size_t n = Words().size();
    for (size_t i = 0; i < n; ++i) v.emplace_back(i, (i * 7 + 3) % n);
    return v;
}

void CompareQuarn(benchmark::State& state, USHORT nFlags) {
    International aIntn(LANGUAGE_GERMAN, LANGUAGE_GERMAN);
    std::vector<String> aWords;
    for (const std::string& w : Words()) aWords.emplace_back(w.c_str());
    const auto aPairs = Pairs();
    for (auto _ : state) {
        int nLess = 0;
        for (const auto& p : aPairs)
            nLess += aIntn.Compare(aWords[p.first], aWords[p.second], nFlags, ENCODING_LATIN1) ==
                     COMPARE_LESS;
        benchmark::DoNotOptimize(nLess);
    }
    state.SetItemsProcessed(int64_t(state.iterations() * aPairs.size()));
}
BENCHMARK_CAPTURE(CompareQuarn, exact, USHORT(0))->Name("Compare/with_case/quarn");
BENCHMARK_CAPTURE(CompareQuarn, nocase, INTN_COMPARE_IGNORECASE)->Name("Compare/ignore_case/quarn");

#if QUARN_BENCH_HAVE_ICU
// The collator works on UTF-16, its own form; the words are converted once, outside the timing.
void CompareIcu(benchmark::State& state, bool bIgnoreCase) {
    UErrorCode nErr = U_ZERO_ERROR;
    UCollator* pColl = ucol_open("de", &nErr);
    if (U_FAILURE(nErr)) {
        state.SkipWithError("ICU has no German collator here");
        return;
    }
    // Secondary strength ignores case and keeps accents.
    ucol_setStrength(pColl, bIgnoreCase ? UCOL_SECONDARY : UCOL_TERTIARY);
    std::vector<std::u16string> aWords;
    for (const std::string& w : Words()) {
        std::u16string u;
        for (char c : w) u += char16_t(static_cast<unsigned char>(c));  // ISO-8859-1
        aWords.push_back(u);
    }
    const auto aPairs = Pairs();
    for (auto _ : state) {
        int nLess = 0;
        for (const auto& p : aPairs) {
            const std::u16string& a = aWords[p.first];
            const std::u16string& b = aWords[p.second];
            nLess += ucol_strcoll(pColl, reinterpret_cast<const UChar*>(a.data()),
                                  int32_t(a.size()), reinterpret_cast<const UChar*>(b.data()),
                                  int32_t(b.size())) == UCOL_LESS;
        }
        benchmark::DoNotOptimize(nLess);
    }
    ucol_close(pColl);
    state.SetItemsProcessed(int64_t(state.iterations() * aPairs.size()));
    state.SetLabel("target 1.0");
}
BENCHMARK_CAPTURE(CompareIcu, exact, false)->Name("Compare/with_case/icu");
BENCHMARK_CAPTURE(CompareIcu, nocase, true)->Name("Compare/ignore_case/icu");
#else
void IcuMissing(benchmark::State& state) {
    state.SkipWithError("ICU not installed (libicu-dev)");
    for (auto _ : state) {
    }
}
BENCHMARK(IcuMissing)->Name("Compare/with_case/icu");
BENCHMARK(IcuMissing)->Name("Compare/ignore_case/icu");
#endif

}  // namespace

BENCHMARK_MAIN();
