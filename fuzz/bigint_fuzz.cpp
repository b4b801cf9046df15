// Feeds arbitrary text to the BigInt parser.  The text before the first '/' is the dividend,
// the rest the divisor: the decimal text must read back to the same value, and the division
// must satisfy quotient * divisor + remainder = dividend with |remainder| < |divisor| and the
// remainder carrying the dividend's sign.  Sum, difference, product, quotient, remainder,
// order and the LONG and double conversions are also checked against 128-bit machine
// arithmetic wherever the exact result has a magnitude below 2^128.
#include <quarn/core/bigint.hpp>
#include <quarn/core/string.hpp>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

using U128 = unsigned __int128;

// A value as a sign and a 128-bit magnitude; zero is never negative.
struct Exact {
    bool bNeg;
    U128 nMag;
};

BigInt Parse(const uint8_t* p, size_t n) {
    return BigInt(String(reinterpret_cast<const char*>(p), USHORT(n)));
}

BigInt Abs(const BigInt& r) {
    if (!r.IsNeg()) return r;
    BigInt a(0);
    a -= r;
    return a;
}

// The value of a BigInt through its text, which CheckText has found well formed.
Exact ToExact(const BigInt& r) {
    String aText = r.GetString();
    const char* p = aText.GetBuffer();
    Exact e{p[0] == '-', 0};
    for (const char* q = p + (e.bNeg ? 1 : 0); *q; ++q) {
        const U128 nDigit = U128(*q - '0');
        if (e.nMag > (~U128(0) - nDigit) / 10) __builtin_trap();  // beyond 128 bits
        e.nMag = e.nMag * 10 + nDigit;
    }
    return e;
}

void Expect(const BigInt& r, Exact e) {
    if (!e.nMag) e.bNeg = false;
    const Exact g = ToExact(r);
    if (g.bNeg != e.bNeg || g.nMag != e.nMag) __builtin_trap();
}

// a + b when its magnitude stays below 2^128.
bool Add(Exact a, Exact b, Exact& rOut) {
    if (a.bNeg == b.bNeg) {
        rOut = {a.bNeg, a.nMag + b.nMag};
        return rOut.nMag >= a.nMag;
    }
    rOut = a.nMag >= b.nMag ? Exact{a.bNeg, a.nMag - b.nMag} : Exact{b.bNeg, b.nMag - a.nMag};
    return true;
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

void CheckConversions(const BigInt& r) {
    const Exact e = ToExact(r);
    const bool bLong = e.bNeg ? e.nMag <= U128(0x80000000u) : e.nMag <= U128(0x7FFFFFFF);
    if (bool(r.IsLong()) != bLong || bool(r.IsNeg()) != e.bNeg || bool(r.IsZero()) != !e.nMag)
        __builtin_trap();
    if (bLong) {
        const int64_t nWant = e.bNeg ? -int64_t(e.nMag) : int64_t(e.nMag);
        if (int64_t(LONG(r)) != nWant) __builtin_trap();
    }
    if (e.nMag <= (U128(1) << 53)) {
        const double fWant = e.bNeg ? -double(uint64_t(e.nMag)) : double(uint64_t(e.nMag));
        if (double(r) != fWant) __builtin_trap();
    }
}

void CheckArithmetic(const BigInt& a, const BigInt& d) {
    const Exact ea = ToExact(a), ed = ToExact(d);
    Exact e;
    if (Add(ea, ed, e)) {
        BigInt s = a;
        s += d;
        Expect(s, e);
    }
    if (Add(ea, Exact{!ed.bNeg, ed.nMag}, e)) {
        BigInt s = a;
        s -= d;
        Expect(s, e);
    }
    if (!ed.nMag || ea.nMag <= ~U128(0) / ed.nMag) {
        BigInt m = a;
        m *= d;
        Expect(m, Exact{ea.bNeg != ed.bNeg, ea.nMag * ed.nMag});
    }
    if (ed.nMag) {
        BigInt q = a, r = a;
        q /= d;
        r %= d;
        Expect(q, Exact{ea.bNeg != ed.bNeg, ea.nMag / ed.nMag});
        Expect(r, Exact{ea.bNeg, ea.nMag % ed.nMag});
    }
    const bool bLess = ea.bNeg != ed.bNeg ? ea.bNeg && (ea.nMag || ed.nMag)
                                          : (ea.bNeg ? ed.nMag < ea.nMag : ea.nMag < ed.nMag);
    const bool bEqual = ea.bNeg == ed.bNeg && ea.nMag == ed.nMag;
    if ((a < d) != bLess || (a == d) != bEqual || (a > d) != (!bLess && !bEqual)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 200) return 0;
    const uint8_t* pSlash = static_cast<const uint8_t*>(std::memchr(data, '/', size));
    size_t nLeft = pSlash ? size_t(pSlash - data) : size;
    BigInt a = Parse(data, nLeft);
    CheckText(a);
    CheckConversions(a);
    if (!pSlash) return 0;
    BigInt d = Parse(pSlash + 1, size - nLeft - 1);
    CheckText(d);
    CheckConversions(d);
    CheckArithmetic(a, d);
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
