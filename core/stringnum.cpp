// String's conversions between numbers and decimal text.
#include <quarn/core/string.hpp>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__) && defined(__x86_64__)
#include <emmintrin.h>
#endif

#include "core/string_impl.hpp"

using namespace stringimpl;

namespace {

inline ULONG Magnitude(LONG n) {
    return n < 0 ? 0u - static_cast<ULONG>(n) : static_cast<ULONG>(n);
}

// The eight decimal digits of the two halves nFirst and nLast (each below 10^4) as values, one
// in each byte, the first in the low byte.
#if defined(__SSE2__) && defined(__x86_64__)  // the 64-bit move out of a vector
// The halves of four digits, times four, fill the lanes of a vector four times each; lane k of
// each half is then divided by 10^(3 - k) (one exact multiply-high by a scaled reciprocal and one
// as a right shift, for every value below 40000), giving its first k + 1 digits, and each lane
// less ten times its left neighbour leaves one digit.
inline UINT64 EightDigits(ULONG nFirst, ULONG nLast) {
    const ULONG nHalves = (nFirst | nLast << 16) << 2;
    __m128i v = _mm_cvtsi32_si128(int(nHalves));
    v = _mm_unpacklo_epi16(v, v);
    v = _mm_unpacklo_epi32(v, v);
    const __m128i aScale = _mm_setr_epi16(8389, 5243, 3277, -32768, 8389, 5243, 3277, -32768);
    const __m128i aShift = _mm_setr_epi16(128, 2048, -32768, -32768, 128, 2048, -32768, -32768);
    const __m128i q = _mm_mulhi_epu16(_mm_mulhi_epu16(v, aScale), aShift);
    const __m128i d = _mm_sub_epi16(q, _mm_slli_epi64(_mm_mullo_epi16(q, _mm_set1_epi16(10)), 16));
    return UINT64(_mm_cvtsi128_si64(_mm_packus_epi16(d, d)));
}
#else
// The number is split into halves of four digits, quarters of two and single digits, all lanes
// of one word at a time: each division is a multiplication by a scaled reciprocal that is exact
// for the lane's range and reaches no other lane, and each step puts the quotient in the low
// half of its lane and the remainder in the high half in one multiply-add (x << w plus
// q * (1 - d << w), modulo 2^64).
inline UINT64 EightDigits(ULONG nFirst, ULONG nLast) {
    const UINT64 nHalves = nFirst | UINT64(nLast) << 32;                           // 2 x < 10^4
    const UINT64 nHundreds = ((nHalves * 10486) >> 20) & 0x0000007F0000007Fu;      // / 100
    const UINT64 nQuarters = (nHalves << 16) + nHundreds * (UINT64(1) - (100 << 16));  // 4 x < 100
    const UINT64 nTens = ((nQuarters * 103) >> 10) & 0x000F000F000F000Fu;          // / 10
    return (nQuarters << 8) + nTens * (UINT64(1) - (10 << 8));
}

#endif

// What goes before the low eight digits of a 32-bit value: '-' when it is negative, then the
// digits above the low eight (nHigh, 0 .. 42, none when 0).  maHead[nHigh][nSign] holds that
// text (in its low bytes) and maHeadLen[nHigh][nSign] its length; maStop[nHigh] is the bit that
// ends the count of the low digits' leading zeros: past seven of them when nothing stands above
// (one digit is always written), at once when digits do.
struct NumberHeads {
    ULONG maHead[43][2];
    BYTE maHeadLen[43][2];
    UINT64 maStop[43];
    constexpr NumberHeads() : maHead(), maHeadLen(), maStop() {
        for (int nSign = 0; nSign < 2; ++nSign)
            for (int nHigh = 0; nHigh < 43; ++nHigh) {
                ULONG nText = 0, nLen = 0;
                auto Put = [&](int c) { nText |= ULONG(c) << (8 * nLen++); };
                if (nSign) Put('-');
                if (nHigh >= 10) Put('0' + nHigh / 10);
                if (nHigh) Put('0' + nHigh % 10);
                maHead[nHigh][nSign] = nText;
                maHeadLen[nHigh][nSign] = BYTE(nLen);
            }
        for (int nHigh = 0; nHigh < 43; ++nHigh) maStop[nHigh] = nHigh ? 1 : UINT64(1) << 56;
    }
};
constexpr NumberHeads aNumberHeads;

inline void StoreWord(char* pDst, UINT64 n, std::size_t nBytes) {
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    std::memcpy(pDst, &n, nBytes);
#else
    for (std::size_t i = 0; i < nBytes; ++i) pDst[i] = char(n >> (8 * i));
#endif
}

// The decimal text of a 32-bit value with its sign takes at most 11 bytes and its terminator
// one more; writing it may store anything in the rest of those 12.
constexpr std::size_t NUMBER_ROOM = 12;
static_assert(HEADER_SIZE + NUMBER_ROOM <= SMALL_BLOCK_SIZE, "a number's text fits a short block");

// Writes the text of the value, '-' first when negative, and its terminator at pDst (which has
// NUMBER_ROOM bytes of room); returns the length.  The sign and the digits above the low eight
// go first in one small word, then the low eight digits in one word over the rest of it, their
// leading zeros shifted out when nothing stands before them.  No step depends on the length.
inline USHORT WriteNumber(char* pDst, ULONG nAbs, ULONG nSign) {
    // Both divisions start from the value, so that the halves are ready one step sooner.
    const ULONG nHigh = nAbs / 100000000;  // 0 .. 42
    const ULONG nTop = nAbs / 10000;
    const UINT64 nLow = EightDigits(nTop - nHigh * 10000, nAbs - nTop * 10000);
    const unsigned nSkip = unsigned(__builtin_ctzll(nLow | aNumberHeads.maStop[nHigh])) >> 3;
    const std::size_t nHeadLen = aNumberHeads.maHeadLen[nHigh][nSign];
    StoreWord(pDst, aNumberHeads.maHead[nHigh][nSign], 4);
    // Shifting in zero bytes for the skipped zeros writes the terminator too; with none skipped
    // it goes right behind the word.
    StoreWord(pDst + nHeadLen, (nLow + 0x3030303030303030u) >> (8 * nSkip), 8);
    pDst[nHeadLen + 8] = 0;
    return USHORT(nHeadLen + 8 - nSkip);
}

inline StringData* FillNumberData(StringData* pData, ULONG nAbs, ULONG nSign) {
    pData->mnRefCount = 1;
    pData->mnLen = WriteNumber(pData->maStr, nAbs, nSign);
    return pData;
}

// A new block for the number when no spare block waits.
[[gnu::noinline]] StringData* NewNumberDataSlow(ULONG nAbs, ULONG nSign) {
    StringData* pData = TakeCachedBlock();
    if (!pData) pData = AllocBlockSlow(SMALL_BLOCK_SIZE);
    return FillNumberData(pData, nAbs, nSign);
}

// Every number's text is short: its block comes from this thread's cache when it can.
inline StringData* NewNumberData(ULONG nAbs, ULONG nSign) {
    StringData* pData = TakeSpareBlock();
    if (__builtin_expect(!pData, 0)) return NewNumberDataSlow(nAbs, nSign);
    return FillNumberData(pData, nAbs, nSign);
}

inline bool IsCSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// A value read from digits, with its sign, held at the 32-bit limits.
inline LONG SignedLimit(uint64_t n, bool bNegative) {
    if (bNegative) return n >= 0x80000000u ? INT32_MIN : -static_cast<LONG>(n);
    return n > 0x7FFFFFFFu ? INT32_MAX : static_cast<LONG>(n);
}

// The C library's decimal conversion as a 32-bit machine does it: leading white space (as the
// C locale has it) and a sign allowed, values outside the 32-bit range held at its limits.
[[gnu::noinline]] LONG TextToLong(const char* s) {
    while (IsCSpace(*s)) ++s;
    bool bNegative = *s == '-';
    if (*s == '-' || *s == '+') ++s;
    // Past 2^32 the value is beyond both limits, so accumulating may stop growing there.
    uint64_t n = 0;
    for (; *s >= '0' && *s <= '9'; ++s) {
        n = n * 10 + static_cast<unsigned>(*s - '0');
        if (n > 0xFFFFFFFFu) n = 0x100000000u;
    }
    return SignedLimit(n, bNegative);
}

// TextToLong for a text of at most SHORT_NUMBER_TEXT bytes: its digits are too few to overflow
// 64 bits, so the value is held at the limits once, at the end.
constexpr USHORT SHORT_NUMBER_TEXT = 19;
inline LONG ShortTextToLong(const char* s) {
    while (IsCSpace(*s)) ++s;
    bool bNegative = *s == '-';
    if (*s == '-' || *s == '+') ++s;
    uint64_t n = 0;
    for (; *s >= '0' && *s <= '9'; ++s) n = n * 10 + static_cast<unsigned>(*s - '0');
    return SignedLimit(n, bNegative);
}

// The decimal value of a String's text, as TextToLong reads it.
inline LONG BlockToLong(const StringData* pData) {
    return pData->mnLen <= SHORT_NUMBER_TEXT ? ShortTextToLong(pData->maStr)
                                             : TextToLong(pData->maStr);
}

}  // namespace

StringData* String::ImplNumberData(LONG n) {
    return NewNumberData(Magnitude(n), static_cast<ULONG>(n) >> 31);
}
StringData* String::ImplNumberData(ULONG n) {
    return NewNumberData(n, 0);
}

void String::ImplAppendNumber(ULONG nAbs, bool bNegative) {
    char aBuf[NUMBER_ROOM];
    USHORT nLen = WriteNumber(aBuf, nAbs, bNegative);
    nLen = std::min<USHORT>(nLen, STRING_MAXLEN - mpData->mnLen);
    if (nLen) ImplAppend(aBuf, nLen);
}

String& String::operator+=(LONG n) {
    ImplAppendNumber(Magnitude(n), n < 0);
    return *this;
}
String& String::operator+=(ULONG n) {
    ImplAppendNumber(n, false);
    return *this;
}
String& String::operator+=(short n) {
    return *this += static_cast<LONG>(n);
}
String& String::operator+=(USHORT n) {
    return *this += static_cast<ULONG>(n);
}

String::operator int() const {
    return BlockToLong(mpData);
}
String::operator long() const {
    return BlockToLong(mpData);
}
String::operator short() const {
    return static_cast<short>(static_cast<USHORT>(BlockToLong(mpData) & 0xFFFF));
}

String::operator unsigned short() const {
    USHORT n = 0;
    for (const char* s = mpData->maStr; *s >= '0' && *s <= '9'; ++s)
        n = static_cast<USHORT>(n * 10u + static_cast<USHORT>(*s - '0'));
    return n;
}

String::operator unsigned long() const {
    ULONG n = 0;
    for (const char* s = mpData->maStr; *s >= '0' && *s <= '9'; ++s)
        n = n * 10u + static_cast<ULONG>(*s - '0');
    return n;
}
