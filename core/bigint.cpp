// BigInt arithmetic.
//
// Every operation that is not answered by machine arithmetic on two small values works on the
// magnitude and the sign.  Addition, subtraction, comparison of magnitudes and multiplication
// take the eight base-65536 digits as two 64-bit words; division works digit by digit, by one
// digit directly and otherwise by normalising long division.  Results go back through
// BigInt_Impl, which returns a value to the small form when it fits, so the large form is never
// 0 and never holds a value that the machine word could.
#include <quarn/core/bigint.hpp>

#include "core/bigint_impl.hpp"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

typedef std::uint32_t U32;
typedef std::uint64_t U64;

constexpr int MAXDIGITS = 8;
constexpr LONG SMALL_MAX = 0x7FFFFFFF;

int CompareMag(const USHORT* pA, int nA, const USHORT* pB, int nB) {
    if (nA != nB) return nA < nB ? -1 : 1;
    for (int i = nA - 1; i >= 0; --i)
        if (pA[i] != pB[i]) return pA[i] < pB[i] ? -1 : 1;
    return 0;
}

// Add, subtract and multiply work on the magnitude as two 64-bit words, or four 32-bit
// ones, built from the digits: a carry chain over eight 16-bit digits costs more than the
// arithmetic itself.
struct Wide {
    U64 nLow, nHigh;
};

Wide GetWide(const BigInt& r, bool& rNeg) {
    Wide w;
    rNeg = BigInt_Impl::GetWords(r, w.nLow, w.nHigh);
    return w;
}

// a + b; a carry out of the top digit is dropped.
Wide AddMag(const Wide& a, const Wide& b) {
    Wide r;
    r.nLow = a.nLow + b.nLow;
    r.nHigh = a.nHigh + b.nHigh + (r.nLow < a.nLow);
    return r;
}

// a - b for a >= b.
Wide SubMag(const Wide& a, const Wide& b) {
    Wide r;
    r.nLow = a.nLow - b.nLow;
    r.nHigh = a.nHigh - b.nHigh - (a.nLow < b.nLow);
    return r;
}

bool LessMag(const Wide& a, const Wide& b) {
    return a.nHigh != b.nHigh ? a.nHigh < b.nHigh : a.nLow < b.nLow;
}

// The magnitude as one 128-bit number of the compiler's, whose product and quotient are the
// machine's own (a few instructions, or one library call, instead of loops over digits).
typedef unsigned __int128 U128;

inline U128 ToU128(const Wide& a) {
    return U128(a.nHigh) << 64 | a.nLow;
}

// The product cut to the low 128 bits.
Wide MulMag(const Wide& a, const Wide& b) {
    const U128 p = ToU128(a) * ToU128(b);
    return Wide{U64(p), U64(p >> 64)};
}

// Stores a value of at most 64 bits (machine arithmetic on small values).
void SetWide(BigInt& r, INT64 n) {
    bool bNeg = n < 0;
    BigInt_Impl::SetWords(r, bNeg ? 0u - U64(n) : U64(n), 0, bNeg);
}

// r += v (bSubtract: r -= v) on sign and magnitude.
void AddSigned(BigInt& r, const BigInt& v, bool bSubtract) {
    bool bNegA, bNegB;
    const Wide a = GetWide(r, bNegA);
    const Wide b = GetWide(v, bNegB);
    if (bSubtract) bNegB = !bNegB;

    bool bNeg;
    Wide aSum;
    if (bNegA == bNegB) {
        aSum = AddMag(a, b);
        bNeg = bNegA;
    } else if (!LessMag(a, b)) {
        aSum = SubMag(a, b);
        bNeg = bNegA;
    } else {
        aSum = SubMag(b, a);
        bNeg = bNegB;
    }
    BigInt_Impl::SetWords(r, aSum.nLow, aSum.nHigh, bNeg);
}

// Quotient and remainder of rDividend / rDivisor into the optional outputs; FALSE (and nothing
// stored) for a divisor of 0.  The outputs may be the operands.
bool DivideSigned(const BigInt& rDividend, const BigInt& rDivisor, BigInt* pQuot, BigInt* pRem) {
    if (rDivisor.IsZero()) return false;
    if (!BigInt_Impl::IsLarge(rDividend) && !BigInt_Impl::IsLarge(rDivisor)) {
        // Both small, so neither is -2^31 and the machine division cannot overflow.
        LONG nU = LONG(rDividend), nV = LONG(rDivisor);
        LONG nQ = nU / nV, nR = nU % nV;
        if (pQuot) SetWide(*pQuot, nQ);
        if (pRem) SetWide(*pRem, nR);
        return true;
    }
    bool bNegU, bNegV;
    const U128 u = ToU128(GetWide(rDividend, bNegU));
    const U128 v = ToU128(GetWide(rDivisor, bNegV));
    // Truncating division of the magnitudes: the quotient's sign is the product of the signs,
    // the remainder's the dividend's.  Both are read before either output is written.
    const U128 q = u / v, rem = u - q * v;
    if (pQuot) BigInt_Impl::SetWords(*pQuot, U64(q), U64(q >> 64), bNegU != bNegV);
    if (pRem) BigInt_Impl::SetWords(*pRem, U64(rem), U64(rem >> 64), bNegU);
    return true;
}

// Divides in place by 10^9 and returns the remainder.
U32 DivMagByBillion(USHORT* pA, int nA) {
    U64 nRem = 0;
    for (int i = nA - 1; i >= 0; --i) {
        U64 t = (nRem << 16) | pA[i];
        pA[i] = USHORT(t / 1000000000u);
        nRem = t % 1000000000u;
    }
    return U32(nRem);
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// pDigits = pDigits * nFactor + nAdd, cut to eight digits.
int MulAddSmall(USHORT* pDigits, int n, U32 nFactor, U32 nAdd) {
    U64 nCarry = nAdd;
    for (int i = 0; i < n; ++i) {
        U64 t = U64(pDigits[i]) * nFactor + nCarry;
        pDigits[i] = USHORT(t);
        nCarry = t >> 16;
    }
    while (nCarry && n < MAXDIGITS) {
        pDigits[n++] = USHORT(nCarry);
        nCarry >>= 16;
    }
    return n;
}

}  // namespace

void BigInt_Impl::FromText(BigInt& r, const char* pStr, std::size_t nLen) {
    std::size_t i = 0;
    while (i < nLen && IsSpace(pStr[i])) ++i;
    bool bNeg = false;
    if (i < nLen && pStr[i] == '-') {
        bNeg = true;
        ++i;
    }
    USHORT aDigits[MAXDIGITS] = {};
    int n = 1;
    // Nine digits at a time go into one machine word before they are folded in.
    while (i < nLen && pStr[i] >= '0' && pStr[i] <= '9') {
        U32 nChunk = 0, nScale = 1;
        for (int k = 0; k < 9 && i < nLen && pStr[i] >= '0' && pStr[i] <= '9'; ++k, ++i) {
            nChunk = nChunk * 10 + U32(pStr[i] - '0');
            nScale *= 10;
        }
        n = MulAddSmall(aDigits, n, nScale, nChunk);
    }
    SetMagnitude(r, aDigits, n, bNeg);
}

std::size_t BigInt_Impl::ToText(const BigInt& r, char* pBuf) {
    USHORT aDigits[MAXDIGITS];
    bool bNeg;
    int n = GetMagnitude(r, aDigits, bNeg);

    // Groups of nine digits from the bottom, written backwards from the end of a scratch area.
    char aTmp[MAX_TEXT];
    std::size_t nPos = sizeof(aTmp);
    for (;;) {
        U32 nGroup = DivMagByBillion(aDigits, n);
        while (n > 1 && aDigits[n - 1] == 0) --n;
        bool bLast = n == 1 && aDigits[0] == 0;
        for (int k = 0; k < 9 && (!bLast || nGroup != 0 || k == 0); ++k) {
            aTmp[--nPos] = char('0' + nGroup % 10);
            nGroup /= 10;
        }
        if (bLast) break;
    }
    std::size_t nOut = 0;
    if (bNeg) pBuf[nOut++] = '-';
    std::memcpy(pBuf + nOut, aTmp + nPos, sizeof(aTmp) - nPos);
    return nOut + sizeof(aTmp) - nPos;
}

BigInt::BigInt() : nNum{}, nVal(0), bIsNeg(false), bIsBig(false), nLen(0), bIsSet(false) {}

BigInt::BigInt(LONG n) : nNum{}, nVal(n), bIsNeg(false), bIsBig(false), nLen(0), bIsSet(true) {
    if (n < -SMALL_MAX) SetWide(*this, n);  // -2^31 has no small form
}

BigInt::BigInt(ULONG n) : nNum{}, nVal(0), bIsNeg(false), bIsBig(false), nLen(0), bIsSet(true) {
    BigInt_Impl::SetWords(*this, n, 0, false);
}

BigInt::BigInt(double fVal) : nNum{}, nVal(0), bIsNeg(false), bIsBig(false), nLen(0), bIsSet(true) {
    // NaN fails the comparison and infinities have no low 128 bits to keep: both give 0.
    if (!(std::fabs(fVal) >= 1.0) || std::isinf(fVal)) return;
    bool bNeg = fVal < 0;
    double fMag = std::fabs(fVal);
    USHORT aDigits[MAXDIGITS];
    int n = 0;
    while (fMag >= 65536.0 && n < MAXDIGITS) {
        double fDigit = std::fmod(fMag, 65536.0);
        aDigits[n++] = USHORT(fDigit);
        fMag = (fMag - fDigit) / 65536.0;
    }
    if (n < MAXDIGITS) aDigits[n++] = USHORT(fMag);
    BigInt_Impl::SetMagnitude(*this, aDigits, n, bNeg);
}

BigInt::BigInt(const String& rString)
    : nNum{}, nVal(0), bIsNeg(false), bIsBig(false), nLen(0), bIsSet(true) {
    BigInt_Impl::FromText(*this, rString.GetBuffer(), rString.Len());
}

String BigInt::GetString() const {
    char aBuf[BigInt_Impl::MAX_TEXT];
    std::size_t nLen = BigInt_Impl::ToText(*this, aBuf);
    return String(aBuf, USHORT(nLen));
}

BigInt& BigInt::operator+=(const BigInt& rVal) {
    if (!bIsBig && !rVal.bIsBig)
        SetWide(*this, INT64(nVal) + rVal.nVal);
    else
        AddSigned(*this, rVal, false);
    return *this;
}

BigInt& BigInt::operator-=(const BigInt& rVal) {
    if (!bIsBig && !rVal.bIsBig)
        SetWide(*this, INT64(nVal) - rVal.nVal);
    else
        AddSigned(*this, rVal, true);
    return *this;
}

BigInt& BigInt::operator*=(const BigInt& rVal) {
    if (!bIsBig && !rVal.bIsBig) {
        SetWide(*this, INT64(nVal) * rVal.nVal);
        return *this;
    }
    bool bNegA, bNegB;
    const Wide a = GetWide(*this, bNegA);
    const Wide b = GetWide(rVal, bNegB);
    const Wide aProd = MulMag(a, b);
    BigInt_Impl::SetWords(*this, aProd.nLow, aProd.nHigh, bNegA != bNegB);
    return *this;
}

BigInt& BigInt::operator/=(const BigInt& rVal) {
    DivideSigned(*this, rVal, this, nullptr);
    return *this;
}

BigInt& BigInt::operator%=(const BigInt& rVal) {
    DivideSigned(*this, rVal, nullptr, this);
    return *this;
}

void BigInt::DivideWithRemainder(const BigInt& rDivisor, BigInt& rRemainder) {
    BigInt aQuot, aRem;
    if (DivideSigned(*this, rDivisor, &aQuot, &aRem)) {
        *this = aQuot;
        rRemainder = aRem;
    }
}

BigInt::operator ULONG() const {
    if (!bIsBig) return ULONG(nVal);
    if (nLen == 2) return ULONG(nNum[1]) << 16 | nNum[0];
    return 0;
}

BigInt::operator LONG() const {
    if (!bIsBig) return nVal;
    if (IsLong()) return -SMALL_MAX - 1;
    return 0;
}

BigInt::operator double() const {
    if (!bIsBig) return nVal;
    double f = 0.0;
    for (int i = nLen - 1; i >= 0; --i) f = f * 65536.0 + nNum[i];
    return bIsNeg ? -f : f;
}

BOOL BigInt::IsLong() const {
    // The large form holds exactly one value that a LONG can: -2^31.
    return !bIsBig || (bIsNeg && nLen == 2 && nNum[1] == 0x8000 && nNum[0] == 0);
}

BOOL BigInt::IsNeg() const { return bIsBig ? bIsNeg : nVal < 0; }

BOOL BigInt::IsZero() const { return !bIsBig && nVal == 0; }

bool operator==(const BigInt& rVal1, const BigInt& rVal2) {
    if (!rVal1.bIsBig && !rVal2.bIsBig) return rVal1.nVal == rVal2.nVal;
    if (rVal1.bIsBig != rVal2.bIsBig) return false;
    return rVal1.bIsNeg == rVal2.bIsNeg &&
           CompareMag(rVal1.nNum, rVal1.nLen, rVal2.nNum, rVal2.nLen) == 0;
}

bool operator<(const BigInt& rVal1, const BigInt& rVal2) {
    if (!rVal1.bIsBig && !rVal2.bIsBig) return rVal1.nVal < rVal2.nVal;
    USHORT aA[MAXDIGITS], aB[MAXDIGITS];
    bool bNegA, bNegB;
    int nA = BigInt_Impl::GetMagnitude(rVal1, aA, bNegA);
    int nB = BigInt_Impl::GetMagnitude(rVal2, aB, bNegB);
    if (bNegA != bNegB) return bNegA;
    int nCmp = CompareMag(aA, nA, aB, nB);
    return bNegA ? nCmp > 0 : nCmp < 0;
}

bool operator>(const BigInt& rVal1, const BigInt& rVal2) { return rVal2 < rVal1; }
