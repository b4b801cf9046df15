// The digit generator, the number reader and the rounding modes of PeltoMath.
#include <quarn/core/peltomath.hpp>
#include <quarn/intl/intn.hpp>

#include <cfenv>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <memory>

namespace {

// clang-format off
// Rounding addends 5 * 10^-k: adding R[D] to a mantissa in [1, 10) rounds it at its D-th digit.
const double aRoundAdd[16] = {
    5.0, 0.5, 0.05, 5e-3, 5e-4, 5e-5, 5e-6, 5e-7,
    5e-8, 5e-9, 5e-10, 5e-11, 5e-12, 5e-13, 5e-14, 5e-15};
// Last-digit corrections 9 * 10^-k (none for k = 0): digits that come within this much of the
// next value of the last digit written round it up.
const double aCorrection[16] = {
    0.0, 0.9, 0.09, 9e-3, 9e-4, 9e-5, 9e-6, 9e-7,
    9e-8, 9e-9, 9e-10, 9e-11, 9e-12, 9e-13, 9e-14, 9e-15};
// The powers of ten that doubles hold exactly.
const double aPow10[17] = {
    1.0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8,
    1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16};
// clang-format on

// v * 10^k.  Small scales use the exact powers; scaling down divides by them, which rounds
// once, where a product with an inexact 10^-k would be off by one unit now and then.
double Scale(double v, INT64 k) {
    if (k >= 0) return k <= 16 ? v * aPow10[k] : v * std::pow(10.0, double(k));
    if (k >= -16) return v / aPow10[-k];
    if (k >= -308) return v / std::pow(10.0, double(-k));
    return v * std::pow(10.0, double(k));
}

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Appends n bytes at p to rOut (the text may hold a zero byte when the separator is one).
void AppendText(String& rOut, const char* p, size_t n) {
    if (std::memchr(p, 0, n)) {
        rOut += String(p, USHORT(n > STRING_MAXLEN ? STRING_MAXLEN : n));
    } else {
        rOut += p;  // p is zero-terminated by the caller
    }
}

// Text of the generator held on the stack; precisions that need more go to the heap.
constexpr size_t SMALL_TEXT = 1024;

}  // namespace

void PeltoMath::DoubleToString(String& rOut, double fVal, char cFormat, int nDecPlaces,
                               char cDecSep, BOOL bEraseTrailingDecZeros) {
    const bool bNeg = std::signbit(fVal);
    double x = std::fabs(fVal);

    if (!std::isfinite(x)) {
        // NaN has no sign worth showing and one text of its own; infinities keep their sign.
        char aText[8];
        char* p = aText;
        if (std::isinf(x) && bNeg) *p++ = '-';
        *p++ = '1';
        *p++ = cDecSep;
        std::memcpy(p, std::isinf(x) ? "#INF" : "#NAN", 5);
        AppendText(rOut, aText, size_t(p + 4 - aText));
        return;
    }

    // Exponent E and mantissa M in [1, 10) (float error may leave M just outside).
    int nExp;
    double fMant;
    if (x == 0.0) {
        nExp = 0;
        fMant = 0.0;
    } else if (x < 1e-8 || x > 1e8) {
        nExp = int(std::floor(std::log10(x)));
        if (nExp < -307) {
            // 10^E is subnormal or 0 here: scale the magnitude up first so that the division
            // stays exact enough and never divides by 0.
            fMant = (x * 1e32) / std::pow(10.0, double(nExp + 32));
        } else {
            fMant = x / std::pow(10.0, double(nExp));
        }
    } else {
        nExp = 0;
        fMant = x;
        while (fMant < 1.0) {
            fMant *= 10.0;
            --nExp;
        }
        while (fMant >= 10.0) {
            fMant /= 10.0;
            ++nExp;
        }
    }

    // Form and places.  Places are kept within what a String can show, so that a huge
    // precision never runs the digit loop past the text's limit.
    const bool bDefault = nDecPlaces == PELTOMATH_DEFAULT_PLACES;
    int nPlaces = nDecPlaces;
    if (nPlaces > int(STRING_MAXLEN)) nPlaces = STRING_MAXLEN;
    if (nPlaces < -1000) nPlaces = -1000;
    char cForm;
    switch (cFormat) {
        case 'A':
            if (nExp <= -15 || nExp >= 15) {
                cForm = 'E';
                if (bDefault) nPlaces = 14;
            } else {
                cForm = 'F';
                if (bDefault) nPlaces = nExp < 14 ? 14 - nExp : 15;
            }
            break;
        case 'G':
            if (bDefault) nPlaces = 6;
            if (nExp < -4 || nExp >= nPlaces) {
                cForm = 'E';
                nPlaces = nPlaces - 1 > 1 ? nPlaces - 1 : 1;
            } else {
                cForm = 'F';
                nPlaces = nPlaces - nExp - 1 > 0 ? nPlaces - nExp - 1 : 0;
            }
            break;
        case 'E':
            cForm = 'E';
            break;
        default:
            cForm = 'F';
            break;
    }
    const bool bFixed = cForm == 'F';

    // Round at the last digit that will be written.
    int nDigits = nPlaces + 1 + (bFixed ? nExp : 0);
    if (nDigits >= 0) {
        fMant += aRoundAdd[nDigits < 15 ? nDigits : 15];
        if (fMant >= 10.0) {
            fMant = 1.0;
            ++nExp;
            if (bFixed) ++nDigits;
        }
    }

    // An upper bound of the text: sign, "0" and separator, leading zeros, digits, a carried
    // digit, integer fill and the exponent.
    size_t nBound = 32 + size_t(nDigits > 0 ? nDigits : 0) + size_t(nExp > 0 ? nExp + 1 : 0) +
                    size_t(nPlaces > 0 ? nPlaces : 0);
    char aSmall[SMALL_TEXT];
    std::unique_ptr<char[]> pLarge;
    char* pBuf = aSmall;
    if (nBound > SMALL_TEXT) {
        pLarge.reset(new char[nBound]);
        pBuf = pLarge.get();
    }

    char* p = pBuf;
    if (bNeg) *p++ = '-';
    char* const pFirst = p;  // carries never reach the sign
    char* pSep = nullptr;    // where the separator stands, once written
    int nIntPositions;       // digit positions before the separator
    if (bFixed && nExp < 0) {
        *p++ = '0';
        pSep = p;
        *p++ = cDecSep;
        for (int n = nDigits <= 0 ? nPlaces : -nExp - 1; n > 0; --n) *p++ = '0';
        nIntPositions = -1;
    } else {
        nIntPositions = bFixed ? nExp + 1 : 1;
    }

    bool bAnyDigit = false;
    int i = 0;
    while (nDigits > 0) {
        if (i >= 15) {
            *p++ = '0';
        } else {
            double fDigit = (nDigits == 1 && i >= 1 && i <= 13)
                                ? std::floor(fMant + aCorrection[15 - i])
                                : std::trunc(fMant + 1e-15);
            int nDigit = fDigit <= 0.0 ? 0 : fDigit >= 10.0 ? 10 : int(fDigit);
            if (nDigit < 10) {
                *p++ = char('0' + nDigit);
                fMant = (fMant - nDigit) * 10.0;
            } else {
                // The rounding carried over: add one to the text written so far.
                fMant = 0.0;
                char* q = p;
                bool bCarry = true;
                while (q > pFirst) {
                    --q;
                    if (q == pSep) continue;
                    if (*q == '9') {
                        *q = '0';
                        continue;
                    }
                    ++*q;
                    bCarry = false;
                    break;
                }
                if (bCarry) {
                    if (p == pFirst) {
                        *p++ = '1';
                        if (!bFixed) {
                            pSep = p;
                            *p++ = cDecSep;
                            ++nExp;
                        }
                    } else if (!bFixed) {
                        *pFirst = '1';
                        ++nExp;
                    } else {
                        std::memmove(pFirst + 1, pFirst, size_t(p - pFirst));
                        *pFirst = '1';
                        ++p;
                        if (pSep) ++pSep;
                    }
                }
                *p++ = '0';
            }
        }
        bAnyDigit = true;
        ++i;
        --nDigits;
        if (!pSep && i == nIntPositions && nDigits > 0) {
            pSep = p;
            *p++ = cDecSep;
        }
    }

    // Digits that ended before the separator: the integer positions left are zeros.
    if (bFixed) {
        for (; i < nIntPositions; ++i) *p++ = '0';
    }

    if (bEraseTrailingDecZeros && pSep) {
        while (p - 1 > pSep && p[-1] == '0') --p;
        if (p - 1 == pSep) --p;
    }

    if (!bFixed) {
        if (!bAnyDigit) *p++ = '1';
        *p++ = 'E';
        *p++ = nExp < 0 ? '-' : '+';
        int nAbs = nExp < 0 ? -nExp : nExp;
        *p++ = char('0' + nAbs / 100 % 10);
        *p++ = char('0' + nAbs / 10 % 10);
        *p++ = char('0' + nAbs % 10);
    }
    *p = 0;
    AppendText(rOut, pBuf, size_t(p - pBuf));
}

double PeltoMath::StringToDouble(const char* pStr, char cDecSep, char cThousandSep, int& rStatus,
                                 const char** ppEnd) {
    rStatus = 0;
    // A thousands separator equal to the decimal one (or the terminator) would swallow it.
    if (cThousandSep == cDecSep) cThousandSep = 0;

    const char* p = pStr;
    while (*p == ' ' || *p == '\t') ++p;
    bool bNeg = false;
    if (*p == '-') {
        bNeg = true;
        ++p;
    } else if (*p == '+') {
        ++p;
    }
    const char* const pNumber = p;

    double fVal = 0.0;
    INT64 nCount = 0;  // integer digits, or minus the place of the first significant decimal
    while (*p == '0' || (cThousandSep && *p == cThousandSep)) ++p;
    bool bDecimal = false;
    for (;;) {
        char c = *p;
        if (IsDigit(c)) {
            fVal = fVal * 10.0 + (c - '0');
            ++nCount;
        } else if (cDecSep && c == cDecSep) {
            ++p;
            bDecimal = true;
            break;
        } else if (!(cThousandSep && c == cThousandSep)) {
            break;
        }
        ++p;
    }

    if (bDecimal) {
        INT64 nFracExp = 0;
        while (*p == '0') {
            ++p;
            --nFracExp;
        }
        UINT64 nFrac = 0;
        int nFracDigits = 0;
        for (; IsDigit(*p); ++p) {
            if (nFracDigits < 18) {
                nFrac = nFrac * 10 + UINT64(*p - '0');
                ++nFracDigits;
            }
        }
        if (nFrac != 0) {
            if (nCount == 0) nCount = nFracExp - 1;
            fVal += Scale(double(nFrac), nFracExp - nFracDigits);
        }
    }

    if (p > pNumber && (*p == 'E' || *p == 'e')) {
        const char* q = p + 1;
        bool bExpNeg = false;
        if (*q == '-') {
            bExpNeg = true;
            ++q;
        } else if (*q == '+') {
            ++q;
        }
        // Without exponent digits the "E" is no part of the number.
        if (IsDigit(*q)) {
            if (fVal == 0.0) {
                while (IsDigit(*q)) ++q;
            } else {
                LONG nExp = 0;
                bool bOverflow = false;
                for (; IsDigit(*q); ++q) {
                    if (bOverflow) continue;
                    int d = *q - '0';
                    if (nExp > 214748364 || (nExp == 214748364 && d > 7)) {
                        nExp = 0x7FFFFFFF;
                        bOverflow = true;
                    } else {
                        nExp = nExp * 10 + d;
                    }
                }
                if (bExpNeg) nExp = -nExp;
                if (nExp != 0) {
                    INT64 nGross = bOverflow ? 0 : nCount > 0 ? nCount + nExp - 1 : nCount + nExp;
                    if (nGross > 308 || (bOverflow && !bExpNeg)) {
                        fVal = HUGE_VAL;
                        rStatus = PELTOMATH_STATUS_RANGE;
                    } else if (nGross < -307 || (bOverflow && bExpNeg)) {
                        fVal = 0.0;
                        rStatus = PELTOMATH_STATUS_RANGE;
                    } else if (nExp > 308 || nExp < -307) {
                        fVal = Scale(Scale(fVal, (nCount > 0 ? 1 : 0) - nCount), nGross);
                    } else {
                        fVal = Scale(fVal, nExp);
                    }
                }
            }
            p = q;
        }
    } else if (p - pNumber == 2 && pNumber[0] == '1' && pNumber[1] == cDecSep && p[0] == '#' &&
               p[1] == 'I' && p[2] == 'N' && p[3] == 'F') {
        fVal = HUGE_VAL;
        p += 4;
        while (IsDigit(*p)) ++p;
    }

    if (std::isinf(fVal)) rStatus = PELTOMATH_STATUS_RANGE;
    if (ppEnd) *ppEnd = p;
    return bNeg ? -fVal : fVal;
}

double PeltoMath::StringToDouble(const char* pStr, const International& rIntl, int& rStatus,
                                 const char** ppEnd) {
    const FormatTable& rFormat = rIntl.GetFormatTable();
    return StringToDouble(pStr, rFormat.cNumDecimalSep, rFormat.cNumThousandSep, rStatus, ppEnd);
}

double PeltoMath::Round(double fVal, short nDecPlaces, PeltoMathRoundingMode eMode) {
    if (fVal == 0.0 || !std::isfinite(fVal)) return fVal;
    if (eMode < PELTOMATH_ROUND_CORRECTED || eMode > PELTOMATH_ROUND_HALFEVEN) return fVal;
    const bool bNeg = fVal < 0.0;
    double x = std::fabs(fVal);

    if (nDecPlaces != 0) {
        if (nDecPlaces < -20 || nDecPlaces > 20 || x > DBL_MAX / 1e20) return fVal;
        x *= std::pow(10.0, double(nDecPlaces));
    }

    // From 2^52 on every double is a whole number; adding a half (mode 0) or 2^52 (mode 7) to
    // one would round odd numbers to even ones.
    const double fTwo52 = 4503599627370496.0;
    switch (x < fTwo52 ? int(eMode) : -1) {
        case PELTOMATH_ROUND_CORRECTED: {
            int nLog = x > 0.0 ? int(std::floor(std::log10(x))) : 0;
            int k = 15 - nLog;
            if (k > 15) k = 15;
            if (k <= 1) k = 0;
            x = std::floor(x + 0.5 + aCorrection[k]);
            break;
        }
        case PELTOMATH_ROUND_DOWN:
            x = std::floor(x);
            break;
        case PELTOMATH_ROUND_UP:
            x = std::ceil(x);
            break;
        case PELTOMATH_ROUND_FLOOR:
            x = bNeg ? std::ceil(x) : std::floor(x);
            break;
        case PELTOMATH_ROUND_CEILING:
            x = bNeg ? std::floor(x) : std::ceil(x);
            break;
        case PELTOMATH_ROUND_HALFDOWN:
            x = x - std::floor(x) <= 0.5 ? std::floor(x) : std::ceil(x);
            break;
        case PELTOMATH_ROUND_HALFUP:
            x = x - std::floor(x) < 0.5 ? std::floor(x) : std::ceil(x);
            break;
        case PELTOMATH_ROUND_HALFEVEN: {
            if (std::fegetround() == FE_TONEAREST) {
                // The sum rounds to a whole number, halves to even, in the machine's own
                // rounding; volatile keeps the compiler from folding the two steps away.
                volatile double fSum = x + fTwo52;
                x = fSum - fTwo52;
            } else {
                double fFloor = std::floor(x);
                if (x - fFloor == 0.5) {
                    x = std::fmod(fFloor, 2.0) == 0.0 ? fFloor : fFloor + 1.0;
                } else {
                    x = std::floor(x + 0.5);
                }
            }
            break;
        }
        default:
            break;
    }

    if (nDecPlaces != 0) x /= std::pow(10.0, double(nDecPlaces));
    return bNeg ? -x : x;
}
