// Reads two fractions from arbitrary stream bytes (so they may be unreduced or invalid) and
// runs every operation on them.  Each result is checked against exact 128-bit arithmetic: a
// valid result must be the exact value in lowest terms, a result that fits must be valid, and
// invalid operands must give the documented 0/-1 or leave the left side as it was.  The
// constructors from terms, from four factors and from a double are checked the same way.
#include <quarn/core/fract.hpp>
#include <quarn/stream/memstream.hpp>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using I128 = __int128;

I128 Gcd(I128 a, I128 b) {
    if (a < 0) a = -a;
    if (b < 0) b = -b;
    while (b) {
        const I128 t = a % b;
        a = b;
        b = t;
    }
    return a;
}

bool Fits(I128 n) { return n >= INT32_MIN && n <= INT32_MAX; }

// The exact value n/d (d != 0) against a result: a valid result must equal it, with bLowest
// in lowest terms (a zero numerator keeps whatever denominator it has), and then a value
// whose lowest terms fit must give a valid result.  Products and quotients cancel only across
// their operands, so only operands in lowest terms promise lowest terms.  A zero numerator is
// never reduced: 0/d is valid only when d itself fits.
void Expect(const Fraction& r, I128 n, I128 d, bool bLowest = true) {
    if (d < 0) n = -n, d = -d;
    const I128 g = Gcd(n, d);
    const I128 rn = n / g, rd = n ? d / g : d;
    if (r.IsValid()) {
        if (I128(r.GetNumerator()) * d != n * I128(r.GetDenominator())) __builtin_trap();
        if (bLowest && r.GetNumerator() && I128(r.GetDenominator()) != rd) __builtin_trap();
    } else if (bLowest && Fits(rn) && Fits(rd)) {
        __builtin_trap();
    }
}

void ExpectInvalid(const Fraction& r) {
    if (r.GetNumerator() != 0 || r.GetDenominator() != -1) __builtin_trap();
}

void CheckOperations(const Fraction& a, const Fraction& b) {
    const I128 an = a.GetNumerator(), ad = a.GetDenominator();
    const I128 bn = b.GetNumerator(), bd = b.GetDenominator();
    Fraction aSum = a, aDiff = a, aProd = a, aQuot = a;
    aSum += b;
    aDiff -= b;
    aProd *= b;
    aQuot /= b;
    Fraction* const aResults[] = {&aSum, &aDiff, &aProd, &aQuot};
    if (!b.IsValid()) {
        for (Fraction* p : aResults) ExpectInvalid(*p);
    } else if (!a.IsValid()) {
        for (Fraction* p : aResults)
            if (p->GetNumerator() != a.GetNumerator() || p->GetDenominator() != a.GetDenominator())
                __builtin_trap();
    } else {
        Expect(aSum, an * bd + bn * ad, ad * bd);
        Expect(aDiff, an * bd - bn * ad, ad * bd);
        const bool bLowest = Gcd(an, ad) <= 1 && Gcd(bn, bd) <= 1;
        Expect(aProd, an * bn, ad * bd, bLowest);
        if (bn)
            Expect(aQuot, an * bd, ad * bn, bLowest);
        else if (aQuot.IsValid())  // a zero denominator, or 0/-1 when the numerator overflows
            __builtin_trap();
    }

    const bool bValid = a.IsValid() && b.IsValid();
    const bool bLess = bValid && an * bd < bn * ad;
    const bool bMore = bValid && an * bd > bn * ad;
    const bool bSame = bValid && an == bn && ad == bd;
    if ((a < b) != bLess || (a > b) != bMore || (a == b) != bSame) __builtin_trap();

    if (a.IsValid()) {
        const double f = double(a);
        const double fWant = double(a.GetNumerator()) / double(a.GetDenominator());
        if (f != fWant) __builtin_trap();
    } else if (double(a) != 0.0) {
        __builtin_trap();
    }
}

void CheckConstructors(LONG n1, LONG n2, LONG d1, LONG d2, double f, unsigned nBits) {
    const Fraction aTerms(n1, d1);
    if (d1 == 0) {
        if (aTerms.GetNumerator() != n1 || aTerms.GetDenominator() != 0) __builtin_trap();
    } else {
        Expect(aTerms, n1, d1);
    }

    // Four factors: exact when the lowest terms fit, else a valid approximation of the same
    // sign.
    const Fraction aFactors(n1, n2, d1, d2);
    const I128 n = I128(n1) * n2, d = I128(d1) * d2;
    if (d == 0) {
        if (aFactors.GetDenominator() != 0) __builtin_trap();
    } else {
        const I128 g = Gcd(n, d);
        if (Fits((d < 0 ? -n : n) / g) && Fits((d < 0 ? -d : d) / g)) Expect(aFactors, n, d);
        if (!aFactors.IsValid()) __builtin_trap();
        if (n != 0 && (aFactors.GetNumerator() < 0) != ((n < 0) != (d < 0))) __builtin_trap();
    }

    const Fraction aDouble(f);
    if (std::isnan(f) || f > 2147483647.0 || f < -2147483648.0) {
        ExpectInvalid(aDouble);
    } else {
        if (!aDouble.IsValid()) __builtin_trap();
        const double fBack = double(aDouble);
        // A power of ten up to 10^9 as denominator: within 1e-9 of the value, or of its
        // integer part for large values.
        if (!(std::fabs(fBack - f) <= 1e-9 + std::fabs(f) * 1e-8)) __builtin_trap();
    }

    if (aTerms.IsValid()) {
        Fraction aCheap = aTerms;
        aCheap.ReduceInaccurate(nBits);
        if (!aCheap.IsValid() || (aTerms.GetNumerator() < 0) != (aCheap.GetNumerator() < 0))
            __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
    if (nSize < 1 || nSize > 256) return 0;
    const uint8_t nMode = pData[0];
    std::vector<char> aBlock(pData + 1, pData + nSize);
    RkMemoryStream aStream(aBlock.data(), ULONG(aBlock.size()), STREAM_READ);
    if (nMode & 1) aStream.SetNumberFormatInt(NUMBERFORMAT_INT_BIGENDIAN);

    Fraction a, b;
    aStream >> a >> b;
    if (aStream.GetError() || aStream.IsEof()) return 0;
    CheckOperations(a, b);
    CheckOperations(b, a);
    CheckOperations(a, a);

    double f = 0;
    aStream >> f;
    CheckConstructors(a.GetNumerator(), a.GetDenominator(), b.GetNumerator(), b.GetDenominator(),
                      f, nMode >> 1);
    return 0;
}
