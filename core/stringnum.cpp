// String's conversions between numbers and decimal text.
#include <quarn/core/string.hpp>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/string_impl.hpp"

using namespace stringimpl;

namespace {

// The two digits of every number below 100, the first in the low byte.
struct DigitPairs {
    USHORT maPair[100];
    constexpr DigitPairs() : maPair() {
        for (int i = 0; i < 100; ++i) maPair[i] = USHORT(('0' + i / 10) | ('0' + i % 10) << 8);
    }
};
constexpr DigitPairs aDigitPairs;

inline ULONG Magnitude(LONG n) {
    return n < 0 ? 0u - static_cast<ULONG>(n) : static_cast<ULONG>(n);
}

// The eight digits of n < 10^8 as text, the first in the low byte: the number is split into
// halves of four digits, quarters of two and single digits, all lanes of one word at a time
// (each multiplication by a scaled reciprocal is exact for the lane's range, and no lane's
// product reaches the next lane).
inline UINT64 EightDigitText(ULONG n) {
    const ULONG nHalf = n / 10000;
    const UINT64 nHalves = nHalf | UINT64(n - nHalf * 10000) << 32;            // 2 lanes < 10^4
    const UINT64 nHundreds = ((nHalves * 10486) >> 20) & 0x0000007F0000007Fu;  // lane / 100
    const UINT64 nQuarters = nHundreds | (nHalves - nHundreds * 100) << 16;    // 4 lanes < 100
    const UINT64 nTens = ((nQuarters * 103) >> 10) & 0x000F000F000F000Fu;      // lane / 10
    return (nTens | (nQuarters - nTens * 10) << 8) + 0x3030303030303030u;
}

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
// leading '0' bytes shifted out when nothing stands before them (one digit is kept).
inline USHORT WriteNumber(char* pDst, ULONG nAbs, bool bNegative) {
    const ULONG nHigh = nAbs / 100000000;  // 0 .. 42
    const UINT64 nLow = EightDigitText(nAbs - nHigh * 100000000);
    const unsigned nZeros =
        unsigned(__builtin_ctzll((nLow - 0x3030303030303030u) | UINT64(1) << 56)) >> 3;
    const unsigned nSkip = nZeros & (unsigned(nHigh != 0) - 1);  // 0 below high digits
    const unsigned nHighDigits = unsigned(nHigh != 0) + unsigned(nHigh >= 10);
    const UINT64 nHighText = UINT64(aDigitPairs.maPair[nHigh]) >> (8 * unsigned(nHigh < 10));
    const unsigned nSign = bNegative;
    const unsigned nHead = nSign + nHighDigits;
    StoreWord(pDst, nHighText << (8 * nSign) | ('-' & (0u - nSign)), 4);
    StoreWord(pDst + nHead, nLow >> (8 * nSkip), 8);
    const unsigned nLen = nHead + 8 - nSkip;
    pDst[nLen] = 0;
    return USHORT(nLen);
}

inline StringData* FillNumberData(StringData* pData, ULONG nAbs, bool bNegative) {
    pData->mnRefCount = 1;
    pData->mnLen = WriteNumber(pData->maStr, nAbs, bNegative);
    return pData;
}

// A new block for the number when this thread has no short block at hand.
[[gnu::noinline]] StringData* NewNumberDataSlow(ULONG nAbs, bool bNegative) {
    return FillNumberData(AllocBlockSlow(SMALL_BLOCK_SIZE), nAbs, bNegative);
}

inline bool IsCSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The C library's decimal conversion as a 32-bit machine does it: leading white space (as the
// C locale has it) and a sign allowed, values outside the 32-bit range held at its limits.
LONG TextToLong(const char* s) {
    while (IsCSpace(*s)) ++s;
    bool bNegative = *s == '-';
    if (*s == '-' || *s == '+') ++s;
    // Past 2^32 the value is beyond both limits, so accumulating may stop growing there.
    uint64_t n = 0;
    for (; *s >= '0' && *s <= '9'; ++s) {
        n = n * 10 + static_cast<unsigned>(*s - '0');
        if (n > 0xFFFFFFFFu) n = 0x100000000u;
    }
    if (bNegative) return n >= 0x80000000u ? INT32_MIN : -static_cast<LONG>(n);
    return n > 0x7FFFFFFFu ? INT32_MAX : static_cast<LONG>(n);
}

}  // namespace

// Every number's text is short: its block comes from this thread's cache when it can.
StringData* String::ImplNumberData(ULONG nAbs, bool bNegative) {
    SmallBlockCache& c = tCache;
    const unsigned n = c.mnCount;
    if (__builtin_expect(n == 0, 0)) return NewNumberDataSlow(nAbs, bNegative);
    c.mnCount = n - 1;
    return FillNumberData(static_cast<StringData*>(c.maBlocks[n - 1]), nAbs, bNegative);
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
    return TextToLong(mpData->maStr);
}
String::operator long() const {
    return TextToLong(mpData->maStr);
}
String::operator short() const {
    return static_cast<short>(static_cast<USHORT>(TextToLong(mpData->maStr) & 0xFFFF));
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
