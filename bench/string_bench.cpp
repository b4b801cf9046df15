// String against std::string and the C library: search, case-blind comparison, replacement,
// copying and the number conversions.
//
// Every case has a run "<case>/quarn" and one per peer "<case>/<peer>" doing the same work on
// the same data.  A peer's label "target R" is the highest ratio (library time / peer time)
// the library aims at; bench/run prints the ratios.
#include <benchmark/benchmark.h>
#include <strings.h>

#include <charconv>
#include <cstring>
#include <quarn/core/string.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace {

// A 4 KB text of words with the needle only near its end.
std::string MakeText(size_t nLen) {
    // The fifteen words take 81 bytes with their spaces, so the text repeats with that period.
    // Four of them hold "eta", and no word ending in "a" stands before one starting with "n";
    // cases below depend on both.
    static const char* const aWords[] = {"alpha ",  "beta ", "gamma ", "delta ", "epsilon ",
                                         "zeta ",   "eta ",  "theta ", "iota ",  "kappa ",
                                         "lambda ", "mu ",   "nu ",    "xi ",    "omicron "};
    std::string a;
    size_t i = 0;
    while (a.size() < nLen) a += aWords[i++ % 15];
    // The loop can overshoot inside a word, and this cuts the text to nLen: 1024 bytes are 12 full
    // rounds, 972 bytes, plus 52 more, which ends on the "k" of "kappa".
    a.resize(nLen);
    return a;
}

const std::string& Text() {
    static const std::string a = [] {
        std::string t = MakeText(4096);
        // Both edits keep the length at 4096. The nine bytes replaced are exactly "zeta eta ", so
        // the needle follows "epsilon ", and the only "#" comes later, at 4050.
        t.replace(4000, 9, "needle-42");
        t[4050] = '#';
        return t;
    }();
    return a;
}

// ---- substring search ------------------------------------------------------------------------

void FindSubstringQuarn(benchmark::State& state) {
    String aText(Text().c_str());
    String aNeedle("needle-42");
    for (auto _ : state) {
        benchmark::DoNotOptimize(aText.Search(aNeedle));
        // Makes the compiler assume that memory may have changed, so it cannot compute the search
        // once and reuse the result in later iterations.
        benchmark::ClobberMemory();
    }
}
void FindSubstringPeer(benchmark::State& state) {
    // The view owns nothing; it stays valid because Text() returns a static string that lives
    // until the program ends.
    std::string_view aText(Text());
    std::string_view aNeedle("needle-42");
    for (auto _ : state) {
        benchmark::DoNotOptimize(aText.find(aNeedle));
        benchmark::ClobberMemory();
    }
    state.SetLabel("target 1.0");
}
BENCHMARK(FindSubstringQuarn)->Name("Find/substring/quarn");
BENCHMARK(FindSubstringPeer)->Name("Find/substring/string_view");

// A short needle whose first byte is common: memchr stops often.
void FindCommonQuarn(benchmark::State& state) {
    String aText(Text().c_str());
    // "a n" does not occur in the text: "nu" follows "mu " and the planted needle follows "epsilon
    // ". Every "a" is a false start, and the search has to reach the end to report no match.
    String aNeedle("a n");
    for (auto _ : state) {
        benchmark::DoNotOptimize(aText.Search(aNeedle, 100));
        benchmark::ClobberMemory();
    }
}
void FindCommonPeer(benchmark::State& state) {
    std::string_view aText(Text());
    for (auto _ : state) {
        benchmark::DoNotOptimize(aText.find("a n", 100));
        benchmark::ClobberMemory();
    }
    state.SetLabel("target 1.0");
}
BENCHMARK(FindCommonQuarn)->Name("Find/short_needle/quarn");
BENCHMARK(FindCommonPeer)->Name("Find/short_needle/string_view");

void FindCharQuarn(benchmark::State& state) {
    String aText(Text().c_str());
    for (auto _ : state) {
        benchmark::DoNotOptimize(aText.Search('#'));
        benchmark::ClobberMemory();
    }
}
void FindCharPeer(benchmark::State& state) {
    std::string_view aText(Text());
    for (auto _ : state) {
        benchmark::DoNotOptimize(aText.find('#'));
        benchmark::ClobberMemory();
    }
    state.SetLabel("target 1.0");
}
BENCHMARK(FindCharQuarn)->Name("Find/character/quarn");
BENCHMARK(FindCharPeer)->Name("Find/character/string_view");

// ---- case-blind comparison -------------------------------------------------------------------

// Two 1 KB texts in different case that differ only in their last character.
struct CasePair {
    std::string a, b;
    // b is copied from a, which works because members are initialised in the order they are
    // declared: a must stay in front of b.
    CasePair() : a(MakeText(1024)), b(a) {
        for (char& c : b)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        // a ends in "k", so "~" differs from it in either case, while the 1023 characters before
        // it match when case is ignored. A comparison has to get through all of them before it can
        // decide.
        b.back() = '~';
    }
};
const CasePair& Pair() {
    static const CasePair a;
    return a;
}

void ICompareQuarn(benchmark::State& state) {
    String aA(Pair().a.c_str()), aB(Pair().b.c_str());
    for (auto _ : state) {
        benchmark::DoNotOptimize(aA.ICompare(aB));
        benchmark::ClobberMemory();
    }
}
void ICompareQuarnC(benchmark::State& state) {
    const char* pA = Pair().a.c_str();
    const char* pB = Pair().b.c_str();
    for (auto _ : state) {
        benchmark::DoNotOptimize(rkstricmp(pA, pB));
        benchmark::ClobberMemory();
    }
}
void ICompareStrcasecmp(benchmark::State& state) {
    const char* pA = Pair().a.c_str();
    const char* pB = Pair().b.c_str();
    for (auto _ : state) {
        benchmark::DoNotOptimize(strcasecmp(pA, pB));
        benchmark::ClobberMemory();
    }
    state.SetLabel("target 1.0");
}
BENCHMARK(ICompareQuarn)->Name("ICompare/String/quarn");
BENCHMARK(ICompareStrcasecmp)->Name("ICompare/String/strcasecmp");
BENCHMARK(ICompareQuarnC)->Name("ICompare/rkstricmp/quarn");
// strcasecmp is registered twice so that both library calls have a peer under their own case name.
BENCHMARK(ICompareStrcasecmp)->Name("ICompare/rkstricmp/strcasecmp");

// ---- replacing every occurrence --------------------------------------------------------------

// About 4 KB with an occurrence of "eta" every few words, replaced by a longer text.
void ReplaceAllQuarn(benchmark::State& state) {
    const String aOrig(MakeText(4096).c_str());
    // The 4096 bytes hold 204 matches: four in each of 50 rounds of the word list (beta, zeta,
    // eta, theta) and four in the rest. Each adds 4 bytes, so the result has 4912.
    const String aFrom("eta"), aTo("ETA-ETA");
    for (auto _ : state) {
        // The replacement changes the text, so each iteration starts from a fresh copy; the peer
        // does the same, and both times include it.
        String aText(aOrig);
        aText.SearchAndReplaceAll(aFrom, aTo);
        benchmark::DoNotOptimize(aText.GetBuffer());
    }
}
void ReplaceAllPeer(benchmark::State& state) {
    const std::string aOrig(MakeText(4096));
    const std::string aFrom("eta"), aTo("ETA-ETA");
    for (auto _ : state) {
        std::string aText(aOrig);
        for (size_t nPos = 0; (nPos = aText.find(aFrom, nPos)) != std::string::npos;) {
            aText.replace(nPos, aFrom.size(), aTo);
            // Goes on behind the inserted text, so the loop would end even if aTo contained aFrom.
            nPos += aTo.size();
        }
        benchmark::DoNotOptimize(aText.data());
    }
    state.SetLabel("target 1.0");
}
BENCHMARK(ReplaceAllQuarn)->Name("SearchAndReplaceAll/quarn");
BENCHMARK(ReplaceAllPeer)->Name("SearchAndReplaceAll/std_string");

// ---- copying ---------------------------------------------------------------------------------

void CopyQuarn(benchmark::State& state) {
    const String aOrig(MakeText(1024).c_str());
    for (auto _ : state) {
        String aCopy(aOrig);
        benchmark::DoNotOptimize(aCopy.GetData());
    }
}
void CopyPeer(benchmark::State& state) {
    const std::string aOrig(MakeText(1024));
    for (auto _ : state) {
        std::string aCopy(aOrig);
        benchmark::DoNotOptimize(aCopy.data());
    }
    state.SetLabel("target 0.5");
}
BENCHMARK(CopyQuarn)->Name("Copy/1KB/quarn");
BENCHMARK(CopyPeer)->Name("Copy/1KB/std_string");

// ---- numbers to text and back ----------------------------------------------------------------

// Numbers of every length and both signs.
const std::vector<long>& Numbers() {
    static const std::vector<long> a = [] {
        std::vector<long> v;
        unsigned x = 12345;
        for (int i = 0; i < 1024; ++i) {
            // Unsigned arithmetic wraps modulo 2^32 and the start value is fixed, so every run
            // converts the same numbers.
            x = x * 1103515245u + 12345u;
            // The shift is 1 to 31, which varies the lengths and keeps n at most 2^31 - 1, so -n
            // fits too. The first x is 3554416254: x % 31 is 26, the shift 27 and n 26, stored as
            // -26 because i is 0.
            long n = static_cast<long>(x >> (1 + x % 31));  // fits in 32 bits
            v.push_back(i % 3 == 0 ? -n : n);
        }
        return v;
    }();
    return a;
}

void ToTextQuarn(benchmark::State& state) {
    const std::vector<long>& aNums = Numbers();
    for (auto _ : state) {
        for (long n : aNums) {
            String aText(n);
            benchmark::DoNotOptimize(aText.GetBuffer());
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * aNums.size()));
}
void ToTextPeer(benchmark::State& state) {
    const std::vector<long>& aNums = Numbers();
    for (auto _ : state) {
        for (long n : aNums) {
            // Room for any long: a 64-bit one takes at most 20 characters with its sign, and
            // to_chars writes no terminating zero.
            char aBuf[24];
            auto r = std::to_chars(aBuf, aBuf + sizeof aBuf, n);
            benchmark::DoNotOptimize(r.ptr);
            benchmark::DoNotOptimize(aBuf);
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * aNums.size()));
    state.SetLabel("target 1.5");
}
BENCHMARK(ToTextQuarn)->Name("NumberToText/quarn");
BENCHMARK(ToTextPeer)->Name("NumberToText/to_chars");

void FromTextQuarn(benchmark::State& state) {
    std::vector<String> aTexts;
    // The texts are made ahead of the loop, so that only the parsing is timed.
    for (long n : Numbers()) aTexts.emplace_back(n);
    for (auto _ : state) {
        for (const String& s : aTexts) benchmark::DoNotOptimize(static_cast<long>(s));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * aTexts.size()));
}
void FromTextPeer(benchmark::State& state) {
    std::vector<std::string> aTexts;
    for (long n : Numbers()) aTexts.push_back(std::to_string(n));
    for (auto _ : state) {
        for (const std::string& s : aTexts) {
            // from_chars leaves n unchanged when it finds no number, so n needs a defined start
            // value.
            long n = 0;
            std::from_chars(s.data(), s.data() + s.size(), n);
            benchmark::DoNotOptimize(n);
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * aTexts.size()));
    state.SetLabel("target 1.5");
}
BENCHMARK(FromTextQuarn)->Name("TextToNumber/quarn");
BENCHMARK(FromTextPeer)->Name("TextToNumber/from_chars");

}  // namespace

BENCHMARK_MAIN();
