// String's conversions between numbers and decimal text.
#include <quarn/core/string.hpp>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "core/string_impl.hpp"

using namespace stringimpl;

namespace {

// Room for the ten digits of a 32-bit value, a sign and the zero byte.
constexpr int NUMBUF_SIZE = 12;

// Writes the decimal text of the value (with '-' when negative) backwards from the end of the
// caller's buffer, so each conversion has digits of its own and threads never share them.
// Returns the first character; the text ends at the buffer's last byte, which holds a zero.
char* FormatNumber(char (&aBuf)[NUMBUF_SIZE], ULONG nAbs, bool bNegative) {
    char* p = aBuf + NUMBUF_SIZE - 1;
    *p = 0;
    do {
        *--p = static_cast<char>('0' + nAbs % 10);
        nAbs /= 10;
    } while (nAbs);
    if (bNegative) *--p = '-';
    return p;
}

inline ULONG Magnitude(LONG n) {
    return n < 0 ? 0u - static_cast<ULONG>(n) : static_cast<ULONG>(n);
}

StringData* NumberData(ULONG nAbs, bool bNegative) {
    char aBuf[NUMBUF_SIZE];
    char* p = FormatNumber(aBuf, nAbs, bNegative);
    return NewData(p, static_cast<USHORT>(aBuf + NUMBUF_SIZE - 1 - p));
}

// The C library's decimal conversion as a 32-bit machine does it: leading white space and a
// sign allowed, values outside the 32-bit range held at its limits.
LONG TextToLong(const char* s) {
    long long n = std::strtoll(s, nullptr, 10);
    return static_cast<LONG>(std::clamp<long long>(n, INT32_MIN, INT32_MAX));
}

}  // namespace

String::String(LONG n) : mpData(NumberData(Magnitude(n), n < 0)) {}
String::String(short n) : String(static_cast<LONG>(n)) {}
String::String(ULONG n) : mpData(NumberData(n, false)) {}
String::String(USHORT n) : String(static_cast<ULONG>(n)) {}

void String::ImplAppendNumber(ULONG nAbs, bool bNegative) {
    char aBuf[NUMBUF_SIZE];
    char* p = FormatNumber(aBuf, nAbs, bNegative);
    USHORT nLen = std::min<USHORT>(static_cast<USHORT>(aBuf + NUMBUF_SIZE - 1 - p),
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
