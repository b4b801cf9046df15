// Raw access to a BigInt's two forms and its decimal text, for the library's own text
// conversions and for tests that build and read values digit by digit.
#ifndef QUARN_CORE_BIGINT_IMPL_HPP
#define QUARN_CORE_BIGINT_IMPL_HPP

#include <quarn/core/bigint.hpp>

#include <cstddef>
#include <cstdint>
#include <cstring>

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
    static void SetMagnitude(BigInt& r, const USHORT* pDigits, int nLen, bool bNeg) {
        if (nLen > 8) nLen = 8;
        while (nLen > 0 && pDigits[nLen - 1] == 0) --nLen;
        r.bIsSet = true;
        if (nLen <= 1 || (nLen == 2 && pDigits[1] < 0x8000)) {
            ULONG nMag = nLen == 0 ? 0u : nLen == 1 ? pDigits[0] : ULONG(pDigits[1]) << 16 | pDigits[0];
            r.nVal = bNeg ? -LONG(nMag) : LONG(nMag);
            r.bIsBig = false;
            r.bIsNeg = false;
            r.nLen = 0;
            return;
        }
        // Digits beyond the length are kept 0, so that a copy copies defined values.
        USHORT aDigits[8];
        for (int i = 0; i < 8; ++i) aDigits[i] = i < nLen ? pDigits[i] : 0;
        std::memcpy(r.nNum, aDigits, sizeof(aDigits));
        r.nVal = 0;
        r.bIsBig = true;
        r.bIsNeg = bNeg;
        r.nLen = nLen;
    }
    // The magnitude as two 64-bit words (digits 0-3 and 4-7): the sign is returned.
    static bool GetWords(const BigInt& r, std::uint64_t& rLow, std::uint64_t& rHigh) {
        if (!r.bIsBig) {
            rLow = r.nVal < 0 ? 0u - std::uint64_t(r.nVal) : std::uint64_t(r.nVal);
            rHigh = 0;
            return r.nVal < 0;
        }
        rLow = DigitsToWord(r.nNum);
        rHigh = DigitsToWord(r.nNum + 4);
        return r.bIsNeg;
    }
    // Sets the value from a magnitude in two 64-bit words and a sign.
    static void SetWords(BigInt& r, std::uint64_t nLow, std::uint64_t nHigh, bool bNeg) {
        r.bIsSet = true;
        if (nHigh == 0 && nLow <= 0x7FFFFFFF) {
            r.nVal = bNeg ? -LONG(nLow) : LONG(nLow);
            r.bIsBig = false;
            r.bIsNeg = false;
            r.nLen = 0;
            return;
        }
        WordToDigits(nLow, r.nNum);
        WordToDigits(nHigh, r.nNum + 4);
        r.nVal = 0;
        r.bIsBig = true;
        r.bIsNeg = bNeg;
        r.nLen = nHigh ? 4 + (64 - __builtin_clzll(nHigh) + 15) / 16
                       : (64 - __builtin_clzll(nLow) + 15) / 16;
    }
    // The same for exactly eight digits.
    static void StoreMagnitude(BigInt& r, const USHORT* pDigits, bool bNeg) {
        SetWords(r, DigitsToWord(pDigits), DigitsToWord(pDigits + 4), bNeg);
    }

    static std::uint64_t DigitsToWord(const USHORT* p) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        std::uint64_t n;
        std::memcpy(&n, p, sizeof(n));
        return n;
#else
        return std::uint64_t(p[0]) | std::uint64_t(p[1]) << 16 | std::uint64_t(p[2]) << 32 |
               std::uint64_t(p[3]) << 48;
#endif
    }
    static void WordToDigits(std::uint64_t n, USHORT* p) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        std::memcpy(p, &n, sizeof(n));
#else
        for (int i = 0; i < 4; ++i) p[i] = USHORT(n >> (16 * i));
#endif
    }

    // Reads the magnitude of `r` into `pDigits`, all eight digits, and returns the digits in
    // use (at least 1; the value 0 is one digit 0).
    static int GetMagnitude(const BigInt& r, USHORT* pDigits, bool& rNeg) {
        if (r.bIsBig) {
            std::memcpy(pDigits, r.nNum, sizeof(r.nNum));
            rNeg = r.bIsNeg;
            return r.nLen;
        }
        rNeg = r.nVal < 0;
        ULONG nMag = rNeg ? 0u - ULONG(r.nVal) : ULONG(r.nVal);
        std::memset(pDigits, 0, 8 * sizeof(USHORT));
        pDigits[0] = USHORT(nMag);
        pDigits[1] = USHORT(nMag >> 16);
        return pDigits[1] ? 2 : 1;
    }

    // Parses text as the String constructor does: leading white space, one optional "-",
    // decimal digits up to the first other character.
    static void FromText(BigInt& r, const char* pStr, std::size_t nLen);
    // Writes the decimal text into pBuf (room for MAX_TEXT bytes, no terminating zero) and
    // returns its length.
    static std::size_t ToText(const BigInt& r, char* pBuf);
};

#endif
