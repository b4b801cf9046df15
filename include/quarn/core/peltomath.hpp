// PeltoMath: doubles to and from text, and rounding to decimal places.
//
// DoubleToString writes a double in fixed ('F'), exponential ('E'), general ('G') or automatic
// ('A') form with a chosen decimal separator.  Its digits come from the library's own digit
// generator, whose rounding and last-digit corrections make the text differ from the C
// library's on purpose: the exponent always has three digits, and a last digit is rounded up
// when the digits behind it come close to a half.  StringToDouble reads a number with a
// country's decimal and thousands separators; Round rounds to decimal places in one of eight
// modes.
//
//   String aText;
//   PeltoMath::DoubleToString(aText, 1234.5, 'F', 2, ',', FALSE);   // "1234,50"
//   PeltoMath::DoubleToString(aText = "", 1234.5, 'E', 3, '.', FALSE); // "1.235E+003"
//   int nStatus;
//   International aGerman(1031, 1031);
//   double f = PeltoMath::StringToDouble("1.234,5", aGerman, nStatus, nullptr);   // 1234.5
//   double r = PeltoMath::Round(2.5, 0, PELTOMATH_ROUND_HALFEVEN);            // 2.0
//
// Nothing here allocates beyond the text appended to the caller's String.  The functions keep
// no state and may run on several threads at once (Round's mode 7 reads the calling thread's
// floating-point rounding direction).
#ifndef QUARN_CORE_PELTOMATH_HPP
#define QUARN_CORE_PELTOMATH_HPP

#include <quarn/core/string.hpp>
#include <quarn/core/types.hpp>

// The rounding modes of PeltoMath::Round.
enum PeltoMathRoundingMode : int {
    PELTOMATH_ROUND_CORRECTED = 0,  // half away from zero, with a correction of the last digits
    PELTOMATH_ROUND_DOWN = 1,       // toward zero
    PELTOMATH_ROUND_UP = 2,         // away from zero
    PELTOMATH_ROUND_FLOOR = 3,      // toward minus infinity
    PELTOMATH_ROUND_CEILING = 4,    // toward plus infinity
    PELTOMATH_ROUND_HALFDOWN = 5,   // nearest, halves toward zero
    PELTOMATH_ROUND_HALFUP = 6,     // nearest, halves away from zero
    PELTOMATH_ROUND_HALFEVEN = 7    // nearest, halves to the even neighbour
};

// As the decimal places of DoubleToString: the default places of the 'A' and 'G' forms.
constexpr int PELTOMATH_DEFAULT_PLACES = 0x7FFFFFFF;

// The status of StringToDouble for a result out of range (infinite, or a non-zero value that
// came out as 0).
constexpr int PELTOMATH_STATUS_RANGE = 34;

class International;

class PeltoMath {
public:
    // Appends fVal as text to rOut.  cFormat is 'A', 'E', 'F' or 'G' (any other letter is taken
    // as 'F'); nDecPlaces is the number of decimal places (negative ones round 'F' to tens,
    // hundreds, ...; PELTOMATH_DEFAULT_PLACES asks for the default of 'A' and 'G').  With
    // bEraseTrailingDecZeros, trailing zeros after the separator and then a bare separator are
    // removed.  Infinities give "1", the separator and "#INF" (with "-" before it when
    // negative); NaN gives "1", the separator and "#NAN".  A precision whose text would exceed
    // a String is cut to what a String holds.  Never fails.
    static void DoubleToString(String& rOut, double fVal, char cFormat, int nDecPlaces,
                               char cDecSep, BOOL bEraseTrailingDecZeros);

    // Reads a number at the start of pStr (after blanks and tabs): an optional sign, digits
    // with cThousandSep anywhere in the integer part, cDecSep and the fraction, an exponent
    // "E" or "e" with optional sign.  The text "1", cDecSep, "#INF" reads as infinity.
    // rStatus becomes 0, or PELTOMATH_STATUS_RANGE when the result is infinite or underflowed
    // to 0.  *ppEnd (when ppEnd is not null) receives the position after the last character
    // used; an "E" without exponent digits is not used.  Text with no number gives 0.0 with
    // *ppEnd at the place where the number was expected.  pStr must not be null.
    static double StringToDouble(const char* pStr, char cDecSep, char cThousandSep, int& rStatus,
                                 const char** ppEnd);
    // The same with the decimal and thousands separators of rIntl's number format.
    static double StringToDouble(const char* pStr, const International& rIntl, int& rStatus,
                                 const char** ppEnd);

    // fVal rounded to nDecPlaces decimal places (negative places round to tens, hundreds, ...).
    // 0, NaN and the infinities come back unchanged, and so does a value when nDecPlaces lies
    // outside -20..20 or the value is too large to be scaled, or when eMode is no mode.
    static double Round(double fVal, short nDecPlaces,
                        PeltoMathRoundingMode eMode = PELTOMATH_ROUND_CORRECTED);
};

#endif
