// Feeds arbitrary text to the BigInt parser.  The text before the first '/' is the dividend,
// the rest the divisor: the decimal text must read back to the same value, and the division
// must satisfy quotient * divisor + remainder = dividend with |remainder| < |divisor| and the
// remainder carrying the dividend's sign.
#include <quarn/core/bigint.hpp>
#include <quarn/core/string.hpp>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

BigInt Parse(const uint8_t* p, size_t n) {
    return BigInt(String(reinterpret_cast<const char*>(p), USHORT(n)));
}

BigInt Abs(const BigInt& r) {
    if (!r.IsNeg()) return r;
    BigInt a(0);
    a -= r;
    return a;
}

void CheckText(const BigInt& r) {
    String aText = r.GetString();
    const char* p = aText.GetBuffer();
    USHORT n = aText.Len();
    USHORT i = p[0] == '-' ? 1 : 0;
    if (n <= i || (p[i] == '0' && n > i + 1) || (i == 1 && p[1] == '0')) __builtin_trap();
    for (; i < n; ++i)
        if (p[i] < '0' || p[i] > '9') __builtin_trap();
    if (!(BigInt(aText) == r)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 200) return 0;
    const uint8_t* pSlash = static_cast<const uint8_t*>(std::memchr(data, '/', size));
    size_t nLeft = pSlash ? size_t(pSlash - data) : size;
    BigInt a = Parse(data, nLeft);
    CheckText(a);
    if (!pSlash) return 0;
    BigInt d = Parse(pSlash + 1, size - nLeft - 1);
    CheckText(d);
    if (d.IsZero()) return 0;

    BigInt q = a, r;
    q.DivideWithRemainder(d, r);
    BigInt aBack = q;
    aBack *= d;
    aBack += r;
    if (!(aBack == a)) __builtin_trap();
    if (!(Abs(r) < Abs(d))) __builtin_trap();
    if (!r.IsZero() && r.IsNeg() != a.IsNeg()) __builtin_trap();
    return 0;
}
