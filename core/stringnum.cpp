// String's conversions between numbers and decimal text.
#include <quarn/core/string.hpp>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/string_impl.hpp"

using namespace stringimpl;

namespace {

// The decimal text of a 32-bit value with its sign is at most 11 bytes; it is built in the low
// bytes of a 16-byte number, in memory order, with zero bytes behind it, and stored whole, so
// that no digit goes through memory one pair at a time.
constexpr std::size_t NUMBER_BYTES = 16;
static_assert(HEADER_SIZE + 1 + 8 <= SMALL_BLOCK_SIZE && HEADER_SIZE + NUMBER_BYTES <= SMALL_BLOCK_SIZE,
              "a number's block must take its text in one store of 16 bytes");
typedef unsigned __int128 NumberBytes;

// The two digits of every number below 100, the first in the low byte.
struct DigitPairs {
    USHORT maPair[100];
    constexpr DigitPairs() : maPair() {
        for (int i = 0; i < 100; ++i) maPair[i] = USHORT(('0' + i / 10) | ('0' + i % 10) << 8);
    }
};
constexpr DigitPairs aDigitPairs;

// The text of the value, '-' first when negative, and its length.  All ten digit places are
// filled from four independent divisions (no chain of ten); the leading zeros are then shifted
// out.
NumberBytes FormatNumber(ULONG nAbs, bool bNegative, USHORT& rLen) {
    const ULONG nHigh = nAbs / 100000000;  // 0 .. 42
    const ULONG nLow = nAbs - nHigh * 100000000;
    const ULONG nLow1 = nLow / 10000, nLow2 = nLow - nLow1 * 10000;
    const UINT64 nEight = UINT64(aDigitPairs.maPair[nLow1 / 100]) |
                          UINT64(aDigitPairs.maPair[nLow1 % 100]) << 16 |
                          UINT64(aDigitPairs.maPair[nLow2 / 100]) << 32 |
                          UINT64(aDigitPairs.maPair[nLow2 % 100]) << 48;
    NumberBytes nText = NumberBytes(nEight) << 16 | aDigitPairs.maPair[nHigh];
    // The number of digits: from the bit length, corrected by one power of ten.
    static constexpr ULONG aPowers[10] = {1,      10,      100,      1000,      10000,
                                          100000, 1000000, 10000000, 100000000, 1000000000};
    const int nBits = 32 - __builtin_clz(nAbs | 1);
    const int nGuess = (nBits * 1233) >> 12;  // about log10(2) * bits
    const int nDigits = nGuess + 1 - ((nAbs | 1) < aPowers[nGuess]);  // 0 has one digit
    nText >>= 8 * (10 - nDigits);
    if (bNegative) nText = nText << 8 | '-';
    rLen = USHORT(nDigits + bNegative);
    return nText;
}

// Stores the 16 bytes of the text, the zero byte behind it included.
inline void StoreNumber(char* pDst, NumberBytes nText) {
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    std::memcpy(pDst, &nText, NUMBER_BYTES);
#else
    for (std::size_t i = 0; i < NUMBER_BYTES; ++i) pDst[i] = char(nText >> (8 * i));
#endif
}

inline ULONG Magnitude(LONG n) {
    return n < 0 ? 0u - static_cast<ULONG>(n) : static_cast<ULONG>(n);
}

// The eight digits of n < 10^8 as text, the first in the low byte.
inline UINT64 EightDigitText(ULONG n) {
    const ULONG n1 = n / 10000, n2 = n - n1 * 10000;
    return UINT64(aDigitPairs.maPair[n1 / 100]) | UINT64(aDigitPairs.maPair[n1 % 100]) << 16 |
           UINT64(aDigitPairs.maPair[n2 / 100]) << 32 | UINT64(aDigitPairs.maPair[n2 % 100]) << 48;
}

inline void Store8(char* pDst, UINT64 n) {
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    std::memcpy(pDst, &n, 8);
#else
    for (std::size_t i = 0; i < 8; ++i) pDst[i] = char(n >> (8 * i));
#endif
}

StringData* NumberData(ULONG nAbs, bool bNegative) {
    if (__builtin_expect(nAbs < 100000000, 1)) {
        // Up to eight digits, built in one word; the leading '0' bytes are shifted out.  The
        // sign goes first in any case and is written over by the digits when there is none.
        const UINT64 nText = EightDigitText(nAbs);
        const int nZeros = __builtin_ctzll((nText - 0x3030303030303030u) | UINT64(1) << 56) >> 3;
        const USHORT nLen = USHORT(8 - nZeros + bNegative);
        StringData* pData = AllocBlock(SMALL_BLOCK_SIZE);  // holds a sign and eight digits
        pData->mnRefCount = 1;
        pData->mnLen = nLen;
        pData->maStr[0] = '-';
        Store8(pData->maStr + bNegative, nText >> (8 * nZeros));
        pData->maStr[nLen] = 0;
        return pData;
    }
    USHORT nLen;
    const NumberBytes nText = FormatNumber(nAbs, bNegative, nLen);
    StringData* pData = AllocData(nLen);  // a small block: it holds all 16 bytes
    StoreNumber(pData->maStr, nText);
    return pData;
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

String::String(LONG n) : mpData(NumberData(Magnitude(n), n < 0)) {}
String::String(short n) : String(static_cast<LONG>(n)) {}
String::String(ULONG n) : mpData(NumberData(n, false)) {}
String::String(USHORT n) : String(static_cast<ULONG>(n)) {}

void String::ImplAppendNumber(ULONG nAbs, bool bNegative) {
    USHORT nLen;
    char aBuf[NUMBER_BYTES];
    StoreNumber(aBuf, FormatNumber(nAbs, bNegative, nLen));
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
