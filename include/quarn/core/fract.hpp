// Fraction: an exact rational number of two 32-bit LONGs, used for scale factors.
//
// The sign is carried by the numerator; a fraction is valid while its denominator is above 0.
// Arithmetic is exact: products are formed in BigInt and reduced, and a result that does not
// fit in two LONGs makes the fraction invalid (0/-1) instead of overflowing.
//
//   Fraction aScale(3, -6);          // -1/2
//   aScale *= Fraction(2, 3);        // -1/3
//   if (!aScale.IsValid()) ...       // an operation failed
//   double f = aScale;               // -0.333...
//   aStream << aScale;               // numerator, then denominator, as 32-bit integers
//
// Failure is reported only through validity: an operation whose right operand is invalid, or
// whose result does not fit, leaves 0/-1; an operation on an invalid fraction leaves it as it
// is.  An invalid fraction compares equal to nothing, itself included.
//
// A zero numerator is never reduced against its denominator: 1/2 - 1/2 gives 0/4, and
// Fraction(0.0) is 0/1000000000.
#ifndef QUARN_CORE_FRACT_HPP
#define QUARN_CORE_FRACT_HPP

#include <quarn/core/types.hpp>

class RkStream;

class Fraction {
public:
    // 0/1.
    Fraction() : nNumerator(0), nDenominator(1) {}
    // Reduced by the greatest common divisor, the sign moved to the numerator.  A denominator
    // of 0 is kept (the fraction is invalid); a value whose reduced form does not fit, such as
    // -2147483648/-1, gives 0/-1.
    Fraction(LONG nNum, LONG nDen);
    // (nN1 * nN2) / (nD1 * nD2), formed exactly and reduced.  When the reduced terms do not
    // fit, both are halved (rounding up) and reduced again until they do, so the result is
    // then an approximation.
    Fraction(LONG nN1, LONG nN2, LONG nD1, LONG nD2);
    // Decimal approximation with a denominator that is a power of ten (up to 10^9), reduced.
    // Values above 2147483647.0 or below -2147483648.0, and NaN, give 0/-1.
    Fraction(double fVal);

    // numerator / denominator; 0.0 for an invalid fraction.
    operator double() const;

    Fraction& operator+=(const Fraction& rVal);
    Fraction& operator-=(const Fraction& rVal);
    Fraction& operator*=(const Fraction& rVal);
    // Dividing by a fraction with numerator 0 leaves a denominator of 0 (invalid).
    Fraction& operator/=(const Fraction& rVal);

    // Shifts both terms right by the smaller of their excesses over `nSignificantBits`
    // significant bits, then reduces: a cheaper, inexact fraction of about the same value.
    // Nothing changes for a zero numerator, an invalid fraction, or when a term would become 0.
    void ReduceInaccurate(unsigned nSignificantBits);

    BOOL IsValid() const { return nDenominator > 0; }
    LONG GetNumerator() const { return nNumerator; }
    LONG GetDenominator() const { return nDenominator; }

    friend bool operator==(const Fraction& rVal1, const Fraction& rVal2);
    friend bool operator<(const Fraction& rVal1, const Fraction& rVal2);
    friend bool operator>(const Fraction& rVal1, const Fraction& rVal2);

    friend RkStream& operator>>(RkStream& rStream, Fraction& rFract);

private:
    LONG nNumerator;
    LONG nDenominator;
};

// The stream form: the numerator and then the denominator, each a 32-bit integer in the
// stream's number format.  Reading takes both as they are, without checking or reducing, so a
// fraction read from a stream may be invalid or unreduced; every operation copes with that.  A
// failed read is reported by the stream's error and end-of-file state.
RkStream& operator<<(RkStream& rStream, const Fraction& rFract);
RkStream& operator>>(RkStream& rStream, Fraction& rFract);

#endif
