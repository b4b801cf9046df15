// Conversions between 8-bit text and UniString against ICU's converters and glibc's iconv on the
// same text.
//
// Every case has a run "<case>/quarn" and one per peer "<case>/<peer>"; a peer's label
// "target R" is the highest ratio (library time / peer time) the library aims at.  The ICU runs
// exist only when the benchmarks were built with ICU.
#include <benchmark/benchmark.h>
#include <iconv.h>

#include <quarn/core/string.hpp>
#include <quarn/core/unistring.hpp>
#include <string>
#include <vector>

#if QUARN_BENCH_HAVE_ICU
#include <unicode/ucnv.h>
#endif

namespace {

// About 16 KB of UTF-8: ASCII words mixed with Latin-1 letters, Greek and CJK characters.
std::string Utf8Text() {
    // Some literals are split because a \x escape takes in every hex digit after it: unsplit,
    // "\x9F" and the "e" behind it would be read as one escape. A new word with a hex digit right
    // after an escape needs the same split.
    static const char* const aWords[] = {"plain ",
                                         "gr\xC3\xBC\xC3\x9F"
                                         "e ",
                                         "caf\xC3\xA9 ",
                                         "\xCE\xB1\xCE\xB2\xCE\xB3 ",
                                         "text ",
                                         "na\xC3\xAFve ",
                                         "\xE6\x96\x87\xE5\xAD\x97 ",
                                         "words ",
                                         "\xC3\x85sa "};
    std::string a;
    // Stops only after a whole word, so the text never ends inside a multi-byte sequence. One
    // round is 57 bytes; 280 rounds and seven more words give 16006.
    for (size_t i = 0; a.size() < 16000; ++i) a += aWords[i % 9];
    return a;
}

// About 16 KB of ISO-8859-1: ASCII with accented letters.
std::string Latin1Text() {
    static const char* const aWords[] = {"plain ",
                                         "gr\xFC\xDF"
                                         "e ",
                                         "caf\xE9 ",
                                         "text ",
                                         "na\xEFve ",
                                         "words ",
                                         "\xC5sa ",
                                         "\xA9 2024 "};
    std::string a;
    for (size_t i = 0; a.size() < 16000; ++i) a += aWords[i % 8];
    return a;
}

struct Texts {
    // The members build on each other in declaration order: std::string first, then String from
    // its bytes, then UniString from the String. Moving one above its source would read an object
    // not yet constructed.
    std::string aUtf8 = Utf8Text(), aLatin1 = Latin1Text();
    String aUtf8Str{aUtf8.c_str()}, aLatin1Str{aLatin1.c_str()};
    UniString aFromUtf8{aUtf8Str, TEXTENCODING_UTF8, TEXTCONV_TOUNICODE_DEFAULT};
    UniString aFromLatin1{aLatin1Str, TEXTENCODING_ISO_8859_1, TEXTCONV_TOUNICODE_DEFAULT};
};
const Texts& Data() {
    static const Texts a;
    return a;
}

// ---- the library -----------------------------------------------------------------------------

void ToUniQuarn(benchmark::State& state, TextEncoding eEnc) {
    // The first call of Data() builds all the texts, here still outside the timed loop. Any
    // encoding but UTF-8 gets the Latin-1 text, so a further encoding needs its own text and a
    // branch here and in FromUniQuarn.
    const String& aText = eEnc == TEXTENCODING_UTF8 ? Data().aUtf8Str : Data().aLatin1Str;
    for (auto _ : state) {
        UniString aUni(aText, eEnc, TEXTCONV_TOUNICODE_DEFAULT);
        benchmark::DoNotOptimize(aUni.GetBuffer());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * aText.Len());
}
void FromUniQuarn(benchmark::State& state, TextEncoding eEnc) {
    const UniString& aUni = eEnc == TEXTENCODING_UTF8 ? Data().aFromUtf8 : Data().aFromLatin1;
    for (auto _ : state) {
        String aText(aUni, eEnc, TEXTCONV_FROMUNICODE_DEFAULT);
        benchmark::DoNotOptimize(aText.GetBuffer());
    }
    // Len() is doubled because a UTF-16 unit has two bytes. Throughput counts input bytes in both
    // directions and for the peers too, which keeps the figures comparable.
    state.SetBytesProcessed(int64_t(state.iterations()) * aUni.Len() * 2);
}
BENCHMARK_CAPTURE(ToUniQuarn, utf8, TEXTENCODING_UTF8)->Name("ToUniString/utf8/quarn");
BENCHMARK_CAPTURE(FromUniQuarn, utf8, TEXTENCODING_UTF8)->Name("FromUniString/utf8/quarn");
BENCHMARK_CAPTURE(ToUniQuarn, latin1, TEXTENCODING_ISO_8859_1)->Name("ToUniString/latin1/quarn");
BENCHMARK_CAPTURE(FromUniQuarn, latin1, TEXTENCODING_ISO_8859_1)
    ->Name("FromUniString/latin1/quarn");

// ---- glibc iconv, into a buffer made per run as the library makes its block ------------------

void ToUniIconv(benchmark::State& state, const char* pFrom) {
    // The first letter of the encoding name picks the text: "UTF-8" against "ISO-8859-1". Any
    // other name starting with "U" would get the UTF-8 text as well.
    const std::string& aText = pFrom[0] == 'U' ? Data().aUtf8 : Data().aLatin1;
    // The byte order is named because glibc puts a byte-order mark in front of the output for
    // plain "UTF-16".
    iconv_t cd = iconv_open("UTF-16LE", pFrom);
    for (auto _ : state) {
        // UTF-8 never needs more UTF-16 units than it has bytes (a four-byte sequence gives two
        // units), and Latin-1 needs one per byte, so the output fits.
        std::vector<char16_t> aOut(aText.size() + 1);
        // iconv advances both pointers and lowers both counts, so all four are set afresh in each
        // iteration.
        char* pIn = const_cast<char*>(aText.data());
        size_t nIn = aText.size();
        char* pOut = reinterpret_cast<char*>(aOut.data());
        size_t nOut = aOut.size() * 2;
        // Puts the descriptor, which all iterations share, back into its initial state before the
        // next text.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        iconv(cd, &pIn, &nIn, &pOut, &nOut);
        benchmark::DoNotOptimize(aOut.data());
    }
    iconv_close(cd);
    state.SetBytesProcessed(int64_t(state.iterations() * aText.size()));
}
void FromUniIconv(benchmark::State& state, const char* pTo) {
    const UniString& aUni = pTo[0] == 'U' ? Data().aFromUtf8 : Data().aFromLatin1;
    iconv_t cd = iconv_open(pTo, "UTF-16LE");
    for (auto _ : state) {
        // Three bytes per unit is the most that UTF-8 takes: a surrogate pair is two units but
        // only four bytes.
        std::string aOut(size_t(aUni.Len()) * 3, '\0');
        char* pIn = reinterpret_cast<char*>(const_cast<USHORT*>(aUni.GetBuffer()));
        size_t nIn = size_t(aUni.Len()) * 2;
        char* pOut = aOut.data();
        size_t nOut = aOut.size();
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        iconv(cd, &pIn, &nIn, &pOut, &nOut);
        benchmark::DoNotOptimize(aOut.data());
    }
    iconv_close(cd);
    state.SetBytesProcessed(int64_t(state.iterations()) * aUni.Len() * 2);
}
BENCHMARK_CAPTURE(ToUniIconv, utf8, "UTF-8")->Name("ToUniString/utf8/iconv");
BENCHMARK_CAPTURE(FromUniIconv, utf8, "UTF-8")->Name("FromUniString/utf8/iconv");
BENCHMARK_CAPTURE(ToUniIconv, latin1, "ISO-8859-1")->Name("ToUniString/latin1/iconv");
BENCHMARK_CAPTURE(FromUniIconv, latin1, "ISO-8859-1")->Name("FromUniString/latin1/iconv");

// ---- ICU's converters ------------------------------------------------------------------------

#if QUARN_BENCH_HAVE_ICU
void ToUniIcu(benchmark::State& state, const char* pFrom) {
    const std::string& aText = pFrom[0] == 'U' ? Data().aUtf8 : Data().aLatin1;
    UErrorCode nErr = U_ZERO_ERROR;
    UConverter* pConv = ucnv_open(pFrom, &nErr);
    for (auto _ : state) {
        // The extra element leaves room for the terminating zero that ICU adds when there is
        // space; the Latin-1 text fills all the others.
        std::vector<UChar> aOut(aText.size() + 1);
        // ICU functions return at once when handed a failure code, so a leftover error would turn
        // the following iterations into no-ops.
        nErr = U_ZERO_ERROR;
        benchmark::DoNotOptimize(ucnv_toUChars(pConv, aOut.data(), int32_t(aOut.size()),
                                               aText.data(), int32_t(aText.size()), &nErr));
    }
    ucnv_close(pConv);
    state.SetBytesProcessed(int64_t(state.iterations() * aText.size()));
    state.SetLabel("target 1.0");
}
void FromUniIcu(benchmark::State& state, const char* pTo) {
    const UniString& aUni = pTo[0] == 'U' ? Data().aFromUtf8 : Data().aFromLatin1;
    UErrorCode nErr = U_ZERO_ERROR;
    UConverter* pConv = ucnv_open(pTo, &nErr);
    for (auto _ : state) {
        std::string aOut(size_t(aUni.Len()) * 3, '\0');
        nErr = U_ZERO_ERROR;
        // Here the capacity counts bytes and the source length UTF-16 units, the reverse of
        // ucnv_toUChars.
        benchmark::DoNotOptimize(ucnv_fromUChars(pConv, aOut.data(), int32_t(aOut.size()),
                                                 reinterpret_cast<const UChar*>(aUni.GetBuffer()),
                                                 aUni.Len(), &nErr));
    }
    ucnv_close(pConv);
    state.SetBytesProcessed(int64_t(state.iterations()) * aUni.Len() * 2);
    state.SetLabel("target 1.0");
}
BENCHMARK_CAPTURE(ToUniIcu, utf8, "UTF-8")->Name("ToUniString/utf8/icu");
BENCHMARK_CAPTURE(FromUniIcu, utf8, "UTF-8")->Name("FromUniString/utf8/icu");
BENCHMARK_CAPTURE(ToUniIcu, latin1, "ISO-8859-1")->Name("ToUniString/latin1/icu");
BENCHMARK_CAPTURE(FromUniIcu, latin1, "ISO-8859-1")->Name("FromUniString/latin1/icu");
#else
// Built without ICU: the runs are there, skipped, so that the table says the peer is missing.
void IcuMissing(benchmark::State& state) {
    // Called before the loop, so the loop body is never entered and the run shows this message
    // instead of a time.
    state.SkipWithError("ICU not installed (libicu-dev)");
    for (auto _ : state) {
    }
}
// These four names must match those of the ICU runs above, so that the table has the same rows in
// either build.
BENCHMARK(IcuMissing)->Name("ToUniString/utf8/icu");
BENCHMARK(IcuMissing)->Name("FromUniString/utf8/icu");
BENCHMARK(IcuMissing)->Name("ToUniString/latin1/icu");
BENCHMARK(IcuMissing)->Name("FromUniString/latin1/icu");
#endif

}  // namespace

BENCHMARK_MAIN();
