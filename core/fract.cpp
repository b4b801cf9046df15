// Fraction arithmetic.
//
// Terms are negated and divided in 64 bits (a LONG term may be -2^31, whose negation has no
// LONG) and multiplied in BigInt; only a result that is known to fit is stored back.
#include <quarn/core/fract.hpp>

#include <quarn/core/bigint.hpp>
#include <quarn/stream/stream.hpp>

#include <cmath>
#include <cstdint>

namespace {

constexpr INT64 LONG_MIN64 = INT32_MIN;
constexpr INT64 LONG_MAX64 = INT32_MAX;

bool FitsLong(INT64 n) { return n >= LONG_MIN64 && n <= LONG_MAX64; }

INT64 Abs64(INT64 n) { return n < 0 ? -n : n; }

// Greatest common divisor of the magnitudes; 1 when either is 0 or 1, so that 0/n is never
// reduced.
INT64 GetGGT(INT64 n1, INT64 n2) {
    n1 = Abs64(n1);
    n2 = Abs64(n2);
    if (n1 <= 1 || n2 <= 1) return 1;
    // Euclid's algorithm: 12 and 18 become 18 and 12, then 12 and 6, then 6 and 0, giving 6.
    while (n2 != 0) {
        INT64 t = n1 % n2;
        n1 = n2;
        n2 = t;
    }
    return n1;
}

// Subtracts from zero, which needs no more than the -= of BigInt.
BigInt Negate(const BigInt& r) {
    BigInt aResult(0);
    aResult -= r;
    return aResult;
}

BigInt Abs(const BigInt& r) { return r.IsNeg() ? Negate(r) : r; }

// The same rule in BigInt.
BigInt GetGGT(const BigInt& r1, const BigInt& r2) {
    const BigInt aOne(1);
    BigInt a = Abs(r1), b = Abs(r2);
    if (a.IsZero() || b.IsZero() || a == aOne || b == aOne) return aOne;
    while (!b.IsZero()) {
        BigInt t = a;
        t %= b;
        a = b;
        b = t;
    }
    return a;
}

// A BigInt of a value in -2^31 .. 2^32-1.
BigInt Big(INT64 n) { return n < 0 ? BigInt(LONG(n)) : BigInt(ULONG(n)); }

}  // namespace

// Moves the sign to the numerator and reduces before judging the fit: 6/-8 becomes -3/4, and
// -2^31/-2 becomes 2^30/1. But -2^31/-1 gives 2^31, which has no LONG, and ends as the invalid
// mark 0/-1.
Fraction::Fraction(LONG nNum, LONG nDen) {
    INT64 n = nNum, d = nDen;
    if (d < 0) {
        n = -n;
        d = -d;
    }
    INT64 g = GetGGT(n, d);
    n /= g;
    d /= g;
    if (FitsLong(n) && FitsLong(d)) {
        nNumerator = LONG(n);
        nDenominator = LONG(d);
    } else {
        nNumerator = 0;
        nDenominator = -1;
    }
}

// Builds nN1 * nN2 / (nD1 * nD2). The signs are gathered in bNeg, and the rest works on
// magnitudes.
Fraction::Fraction(LONG nN1, LONG nN2, LONG nD1, LONG nD2) {
    bool bNeg = false;
    INT64 a = nN1, b = nN2, c = nD1, d = nD2;
    if (a < 0) a = -a, bNeg = !bNeg;
    if (b < 0) b = -b, bNeg = !bNeg;
    if (c < 0) c = -c, bNeg = !bNeg;
    if (d < 0) d = -d, bNeg = !bNeg;

    // Each numerator term is reduced against each denominator term, so non-zero products are
    // already in lowest terms.
    INT64 g = GetGGT(a, c);
    a /= g, c /= g;
    g = GetGGT(a, d);
    a /= g, d /= g;
    g = GetGGT(b, c);
    b /= g, c /= g;
    g = GetGGT(b, d);
    b /= g, d /= g;

    BigInt aN = Big(a);
    aN *= Big(b);
    BigInt aD = Big(c);
    aD *= Big(d);
    // Both are magnitudes here; a negative numerator may reach 2^31.
    const BigInt aOne(1), aTwo(2), aMinMag(ULONG(0x80000000));
    // A result too large is approximated, not marked invalid: both terms are halved until they
    // fit. Adding 1 first rounds up, so a non-zero term cannot fall to 0.
    while (!(aN.IsLong() || (bNeg && aN == aMinMag)) || !aD.IsLong()) {
        aN += aOne;
        aN /= aTwo;
        aD += aOne;
        aD /= aTwo;
        BigInt aG = GetGGT(aN, aD);
        aN /= aG;
        aD /= aG;
    }
    // Goes through ULONG because the magnitude may be 2^31; negated in 64 bits, that becomes a
    // valid LONG.
    INT64 n = INT64(ULONG(aN));
    nNumerator = LONG(bNeg ? -n : n);
    nDenominator = LONG(aD);
}

Fraction::Fraction(double fVal) {
    // NaN needs its own test, since both range comparisons are false for it.
    if (std::isnan(fVal) || fVal > 2147483647.0 || fVal < -2147483648.0) {
        nNumerator = 0;
        nDenominator = -1;
        return;
    }
    INT64 nDen = 1;
    // Scales by ten while another digit is sure to fit: a magnitude below 214748364 times 10 stays
    // within LONG, and the denominator stops at 10^9 at most. 0.75 becomes 750000000/1000000000
    // and is reduced to 3/4.
    while (Abs64(INT64(fVal)) < 214748364 && nDen < 214748364) {
        fVal *= 10;
        nDen *= 10;
    }
    // Digits that the scaling did not reach are cut off toward zero.
    INT64 nNum = INT64(fVal);
    INT64 g = GetGGT(nNum, nDen);
    nNumerator = LONG(nNum / g);
    nDenominator = LONG(nDen / g);
}

Fraction::operator double() const {
    if (!IsValid()) return 0.0;
    return double(nNumerator) / double(nDenominator);
}

namespace {

// Stores a result when both terms fit and marks the fraction invalid otherwise.
void StoreResult(const BigInt& rNum, const BigInt& rDen, LONG& rNumerator, LONG& rDenominator) {
    if (rNum.IsLong() && rDen.IsLong()) {
        rNumerator = LONG(rNum);
        rDenominator = LONG(rDen);
    } else {
        rNumerator = 0;
        rDenominator = -1;
    }
}

// N1/D1 +- N2/D2 over the product of the denominators, reduced.
void AddFractions(LONG& rN1, LONG& rD1, LONG nN2, LONG nD2, bool bSubtract) {
    // For 1/6 + 1/4 the cross products are 4 and 6 and the denominator is 24, so 10/24 is reduced
    // to 5/12. The products need BigInt because their sum can exceed 64-bit-free LONG terms long
    // before reduction.
    BigInt aN(rN1);
    aN *= BigInt(nD2);
    BigInt aT(rD1);
    aT *= BigInt(nN2);
    if (bSubtract)
        aN -= aT;
    else
        aN += aT;
    BigInt aD(rD1);
    aD *= BigInt(nD2);
    BigInt aG = GetGGT(aN, aD);
    aN /= aG;
    aD /= aG;
    StoreResult(aN, aD, rN1, rD1);
}

}  // namespace

Fraction& Fraction::operator+=(const Fraction& rVal) {
    const LONG nN2 = rVal.nNumerator, nD2 = rVal.nDenominator;
    // An invalid right side makes the result invalid, and an invalid left side stays as it is, so
    // invalidity carries through a chain of operations.
    if (nD2 <= 0) {
        nNumerator = 0;
        nDenominator = -1;
    } else if (IsValid()) {
        AddFractions(nNumerator, nDenominator, nN2, nD2, false);
    }
    return *this;
}

Fraction& Fraction::operator-=(const Fraction& rVal) {
    const LONG nN2 = rVal.nNumerator, nD2 = rVal.nDenominator;
    if (nD2 <= 0) {
        nNumerator = 0;
        nDenominator = -1;
    } else if (IsValid()) {
        AddFractions(nNumerator, nDenominator, nN2, nD2, true);
    }
    return *this;
}

Fraction& Fraction::operator*=(const Fraction& rVal) {
    const INT64 nN2 = rVal.nNumerator, nD2 = rVal.nDenominator;
    if (nD2 <= 0) {
        nNumerator = 0;
        nDenominator = -1;
        return *this;
    }
    if (!IsValid()) return *this;

    const INT64 nN1 = nNumerator, nD1 = nDenominator;
    // Reduces crosswise before multiplying, so operands in lowest terms give a non-zero product in
    // lowest terms. For 2/3 * 3/4, a is 2 and b is 3, leaving 1/2.
    INT64 a = GetGGT(nN1, nD2);
    INT64 b = GetGGT(nN2, nD1);
    BigInt aN = Big(nN1 / a);
    aN *= Big(nN2 / b);
    BigInt aD = Big(nD1 / b);
    aD *= Big(nD2 / a);
    StoreResult(aN, aD, nNumerator, nDenominator);
    return *this;
}

Fraction& Fraction::operator/=(const Fraction& rVal) {
    const INT64 nN2 = rVal.nNumerator, nD2 = rVal.nDenominator;
    if (nD2 <= 0) {
        nNumerator = 0;
        nDenominator = -1;
        return *this;
    }
    if (!IsValid()) return *this;

    const INT64 nN1 = nNumerator, nD1 = nDenominator;
    // Multiplies by the reciprocal, so numerator is reduced against numerator and denominator
    // against denominator. For 1/2 divided by -3/4, b is 2 and the terms are 2 and -3, which the
    // sign step turns into -2/3.
    INT64 a = GetGGT(nN1, nN2);
    INT64 b = GetGGT(nD2, nD1);
    BigInt aN = Big(nN1 / a);
    aN *= Big(nD2 / b);
    BigInt aD = Big(nD1 / b);
    aD *= Big(nN2 / a);
    // The sign moves to the numerator before the fit is judged: -2147483648/1 divided by -1
    // is 2147483648, which does not fit.
    if (aD.IsNeg()) {
        aN = Negate(aN);
        aD = Negate(aD);
    }
    StoreResult(aN, aD, nNumerator, nDenominator);
    return *this;
}

namespace {
int SignificantBits(ULONG n) {
    int nBits = 0;
    for (; n != 0; n >>= 1) ++nBits;
    return nBits;
}
}  // namespace

// Trades accuracy for shorter terms by shifting both right by the same amount, which roughly keeps
// their ratio. With 8 bits, 1001/3000 has 10 and 12 bits, so both shift by 2 to 250/750, reduced
// to 1/3.
void Fraction::ReduceInaccurate(unsigned nSignificantBits) {
    if (nNumerator == 0 || nDenominator <= 0) return;
    const bool bNeg = nNumerator < 0;
    // Unsigned negation gives the right magnitude even for -2^31.
    ULONG nN = bNeg ? 0u - ULONG(nNumerator) : ULONG(nNumerator);
    ULONG nD = ULONG(nDenominator);

    INT64 nExcessN = SignificantBits(nN) - INT64(nSignificantBits);
    INT64 nExcessD = SignificantBits(nD) - INT64(nSignificantBits);
    if (nExcessN < 0) nExcessN = 0;
    if (nExcessD < 0) nExcessD = 0;
    // The smaller excess decides, so the other term may keep more bits than asked for. The
    // denominator has at most 31 bits, which keeps the shift below the width of ULONG.
    const int nShift = int(nExcessN < nExcessD ? nExcessN : nExcessD);
    nN >>= nShift;
    nD >>= nShift;
    // Asking for 0 bits can shift a term away entirely; the fraction then keeps its old value.
    if (nN == 0 || nD == 0) return;

    INT64 g = GetGGT(nN, nD);
    INT64 n = nN / g;
    nNumerator = LONG(bNeg ? -n : n);
    nDenominator = LONG(nD / g);
}

// Compares the stored terms without reducing them. An invalid fraction equals nothing, itself
// included.
bool operator==(const Fraction& rVal1, const Fraction& rVal2) {
    return rVal1.IsValid() && rVal2.IsValid() && rVal1.nNumerator == rVal2.nNumerator &&
           rVal1.nDenominator == rVal2.nDenominator;
}

// Cross-multiplies, which keeps the order because valid denominators are positive: 1/3 < 2/5
// becomes 5 < 6. With an invalid operand both < and > are false.
bool operator<(const Fraction& rVal1, const Fraction& rVal2) {
    if (!rVal1.IsValid() || !rVal2.IsValid()) return false;
    BigInt a(rVal1.nNumerator);
    a *= BigInt(rVal2.nDenominator);
    BigInt b(rVal2.nNumerator);
    b *= BigInt(rVal1.nDenominator);
    return a < b;
}

bool operator>(const Fraction& rVal1, const Fraction& rVal2) {
    if (!rVal1.IsValid() || !rVal2.IsValid()) return false;
    BigInt a(rVal1.nNumerator);
    a *= BigInt(rVal2.nDenominator);
    BigInt b(rVal2.nNumerator);
    b *= BigInt(rVal1.nDenominator);
    return a > b;
}

RkStream& operator<<(RkStream& rStream, const Fraction& rFract) {
    return rStream << rFract.GetNumerator() << rFract.GetDenominator();
}

// Takes the terms in the order they were written and neither reduces them nor moves a sign, so ==
// matches a computed fraction just when the stream held the same terms.
RkStream& operator>>(RkStream& rStream, Fraction& rFract) {
    return rStream >> rFract.nNumerator >> rFract.nDenominator;
}
