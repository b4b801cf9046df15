// BigInt: a signed integer of up to 128 bits of magnitude.
//
// A value that fits in a 32-bit LONG (its most negative value excepted) is held in one machine
// word and computed with machine arithmetic; a larger one is held as up to eight base-65536
// digits with a sign and computed digit by digit.  Fractions use it for exact products, and the
// file system reports disk space in it.
//
//   BigInt n(0x7FFFFFFF);
//   n += 1;                          // now held in digits
//   n *= BigInt(1000000000);
//   BigInt r;
//   n.DivideWithRemainder(7, r);     // n is the quotient, r the remainder (sign of the dividend)
//   if (n.IsLong()) use(LONG(n));
//   String aText = BigInt(String("-123456789012345678901234567890")).GetString();
//
// Limits: the magnitude is kept below 2^128.  A result or an input that needs more (a product of
// two long operands, a sum that carries out of the top digit, a text of more than 38 digits, a
// double of 2^128 or more) keeps the low 128 bits of its magnitude and its sign; nothing is
// written beyond the eight digits and no error is reported.
//
// Division truncates toward zero and the remainder takes the sign of the dividend, as the
// machine operators do.  Dividing by 0 (with /=, %= or DivideWithRemainder) leaves every operand
// unchanged.
#ifndef QUARN_CORE_BIGINT_HPP
#define QUARN_CORE_BIGINT_HPP

#include <quarn/core/string.hpp>
#include <quarn/core/types.hpp>

class BigInt_Impl;

class BigInt {
public:
    // The value 0, marked as not set (IsSet gives FALSE).
    BigInt();
    BigInt(LONG nVal);
    // A value up to 0x7FFFFFFF is held in the machine word, a larger one in two digits.
    BigInt(ULONG nVal);
    // The integer part of `fVal`, truncated toward zero; magnitudes below 1.0 give 0.  Of a
    // magnitude of 2^128 or more the low 128 bits remain; NaN and infinities give 0.
    BigInt(double fVal);
    // Native long arguments, narrowed to 32 bits, so that calls with any integer pick one form.
    BigInt(long nVal) : BigInt(static_cast<LONG>(nVal)) {}
    BigInt(unsigned long nVal) : BigInt(static_cast<ULONG>(nVal)) {}
    // Decimal text: leading white space, one optional "-" (no "+"), then digits up to the
    // first other character.  A text without digits gives 0; a value of 2^128 or more keeps
    // the low 128 bits of its magnitude.
    BigInt(const String& rString);
    BigInt(const BigInt& rBigInt) = default;

    BigInt& operator=(const BigInt& rBigInt) = default;

    BigInt& operator+=(const BigInt& rVal);
    BigInt& operator-=(const BigInt& rVal);
    BigInt& operator*=(const BigInt& rVal);
    // Quotient truncated toward zero; a divisor of 0 leaves the value unchanged.
    BigInt& operator/=(const BigInt& rVal);
    // Remainder with the dividend's sign; a divisor of 0 leaves the value unchanged.
    BigInt& operator%=(const BigInt& rVal);
    // This becomes the quotient of this / rDivisor and rRemainder the remainder (with the
    // dividend's sign).  A divisor of 0 changes neither.
    void DivideWithRemainder(const BigInt& rDivisor, BigInt& rRemainder);

    // The value when it is held in the machine word (two's complement for negative values),
    // the two digits as high << 16 | low when it needs exactly two (the sign is not applied),
    // and 0 otherwise.
    operator ULONG() const;
    // The value when it fits in a LONG (IsLong), else 0.
    operator LONG() const;
    // The value as a double, summed from the top digit down (exact up to 2^53).
    operator double() const;

    // Decimal text, with "-" in front of a negative value.
    String GetString() const;

    // TRUE when the value lies in the range of a LONG, -2147483648 included.
    BOOL IsLong() const;
    // TRUE for values below 0.
    BOOL IsNeg() const;
    BOOL IsZero() const;
    // FALSE for a default-constructed value (and copies of it) until a value is stored: every
    // other constructor and every arithmetic result is set; a copy takes the flag along.
    BOOL IsSet() const { return bIsSet; }

    friend bool operator==(const BigInt& rVal1, const BigInt& rVal2);
    friend bool operator<(const BigInt& rVal1, const BigInt& rVal2);
    friend bool operator>(const BigInt& rVal1, const BigInt& rVal2);

private:
    friend class BigInt_Impl;

    // The digits come first, where a copy of the object starts, so that reading them right
    // after a copy is served by one of its stores.
    USHORT nNum[8];      // the magnitude in the large form, least significant digit first;
                         // digits beyond the length are 0
    LONG nVal;           // the value in the small form
    // The flags fill a whole word, so that the object is 24 bytes without tail padding and a
    // copy is two non-overlapping stores.
    ULONG bIsNeg : 1;    // the large form is negative
    ULONG bIsBig : 1;    // the digits, not nVal, hold the value
    ULONG nLen : 5;      // digits in use in the large form, 1..8, the top one not 0
    ULONG bIsSet : 1;
};

#endif
