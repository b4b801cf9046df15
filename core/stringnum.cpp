// String's conversions between numbers and decimal text.
#include <quarn/core/string.hpp>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/string_impl.hpp"

using namespace stringimpl;

namespace {

// Room for the ten digits of a 32-bit value, a sign and the zero byte, and behind them as many
// bytes again, so that a fixed-size copy of NUMBER_COPY bytes from any start stays inside.
constexpr int NUMBUF_TEXT = 12;
constexpr int NUMBUF_SIZE = 2 * NUMBUF_TEXT;
constexpr int NUMBER_COPY = NUMBUF_TEXT;
static_assert(HEADER_SIZE + NUMBER_COPY <= SMALL_BLOCK_SIZE,
              "a number's block must take a fixed copy of its longest text");

// The two digits of every number below 100.
// clang-format off
constexpr char aDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";
// clang-format on

// Writes the decimal text of the value (with '-' when negative) backwards, two digits a step,
// ending just before the zero byte at aBuf[NUMBUF_TEXT - 1], so each conversion has digits of
// its own and threads never share them.  Returns the first character.
char* FormatNumber(char (&aBuf)[NUMBUF_SIZE], ULONG nAbs, bool bNegative) {
    char* p = aBuf + NUMBUF_TEXT - 1;
    *p = 0;
    while (nAbs >= 100) {
        ULONG nPair = nAbs % 100;
        nAbs /= 100;
        p -= 2;
        std::memcpy(p, aDigitPairs + 2 * nPair, 2);
    }
    if (nAbs >= 10) {
        p -= 2;
        std::memcpy(p, aDigitPairs + 2 * nAbs, 2);
    } else {
        *--p = static_cast<char>('0' + nAbs);
    }
    if (bNegative) *--p = '-';
    return p;
}

inline ULONG Magnitude(LONG n) {
    return n < 0 ? 0u - static_cast<ULONG>(n) : static_cast<ULONG>(n);
}

StringData* NumberData(ULONG nAbs, bool bNegative) {
    char aBuf[NUMBUF_SIZE];
    char* p = FormatNumber(aBuf, nAbs, bNegative);
    USHORT nLen = static_cast<USHORT>(aBuf + NUMBUF_TEXT - 1 - p);
    StringData* pData = AllocData(nLen);
    // Text, zero byte and whatever follows, in one copy of fixed size: the block is a small
    // one and holds them.
    std::memcpy(pData->maStr, p, NUMBER_COPY);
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
    char aBuf[NUMBUF_SIZE];
    char* p = FormatNumber(aBuf, nAbs, bNegative);
    USHORT nLen = std::min<USHORT>(static_cast<USHORT>(aBuf + NUMBUF_TEXT - 1 - p),
                                   STRING_MAXLEN - mpData->mnLen);
    if (nLen) ImplAppend(p, nLen);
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
