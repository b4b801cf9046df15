// Raw access to a BigInt's two forms and its decimal text, for the library's own text
// conversions and for tests that build and read values digit by digit.
#ifndef QUARN_CORE_BIGINT_IMPL_HPP
#define QUARN_CORE_BIGINT_IMPL_HPP

#include <quarn/core/bigint.hpp>

#include <cstddef>

class BigInt_Impl {
public:
    // Longest decimal text of a value: a sign and 39 digits.
    static constexpr std::size_t MAX_TEXT = 40;

    static bool IsLarge(const BigInt& r) { return r.bIsBig; }
    // Digits in use of the large form (0 for the small form) and the digits themselves.
    static int GetLength(const BigInt& r) { return r.bIsBig ? r.nLen : 0; }
    static const USHORT* GetDigits(const BigInt& r) { return r.nNum; }

    // Sets the value from a magnitude of `nLen` digits (at most 8, least significant first)
    // and a sign, bringing it into the form the invariant asks for.
    static void SetMagnitude(BigInt& r, const USHORT* pDigits, int nLen, bool bNeg);
    // Reads the magnitude of `r` into `pDigits` (room for 8) and returns the digits in use (at
    // least 1; the value 0 is one digit 0).
    static int GetMagnitude(const BigInt& r, USHORT* pDigits, bool& rNeg);

    // Parses text as the String constructor does: leading white space, one optional "-",
    // decimal digits up to the first other character.
    static void FromText(BigInt& r, const char* pStr, std::size_t nLen);
    // Writes the decimal text into pBuf (room for MAX_TEXT bytes, no terminating zero) and
    // returns its length.
    static std::size_t ToText(const BigInt& r, char* pBuf);
};

#endif
