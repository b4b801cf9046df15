// Number text conversion and rounding, checked against python3's formatting and decimal
// rounding where their rules agree with the library's, and against hand-worked digits where the
// library's corrections differ on purpose.
#include <quarn/core/peltomath.hpp>
#include <quarn/intl/intn.hpp>

#include <gtest/gtest.h>

#include <cfenv>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Runs a python3 program and returns its output lines.
std::vector<std::string> RunPython(const std::string& rProgram) {
    // mkstemp writes the chosen name over the X characters, so this has to be a writable array.
    char aName[] = "/tmp/peltomath_testXXXXXX";
    int fd = mkstemp(aName);
    EXPECT_GE(fd, 0);
    FILE* f = fdopen(fd, "w");
    fputs(rProgram.c_str(), f);
    // Closing flushes the program to disk and must come before python3 starts reading it.
    fclose(f);
    std::string aCmd = std::string("python3 ") + aName;
    FILE* p = popen(aCmd.c_str(), "r");
    std::vector<std::string> aLines;
    char aLine[70000];
    while (p && fgets(aLine, sizeof aLine, p)) {
        size_t n = strlen(aLine);
        // The line end is cut off so that lines compare equal to the library's text.
        if (n && aLine[n - 1] == '\n') aLine[n - 1] = 0;
        aLines.push_back(aLine);
    }
    // pclose waits for python3 to end, so the script can be deleted afterwards. If the pipe never
    // opened, the result is empty and the callers' line count check fails.
    if (p) pclose(p);
    unlink(aName);
    return aLines;
}

// The hexadecimal form gives every bit of a finite double, so float.fromhex in python3 gets the
// same value. A decimal text could already be rounded.
std::string Hex(double f) {
    char a[64];
    snprintf(a, sizeof a, "%a", f);
    return a;
}

std::string ToText(double f, char cFormat, int nPlaces, char cSep, BOOL bErase) {
    // DoubleToString appends, so each call starts from an empty string.
    String aOut;
    PeltoMath::DoubleToString(aOut, f, cFormat, nPlaces, cSep, bErase);
    return std::string(aOut.GetBuffer(), aOut.Len());
}

// Which outside formatting gives the same text.
enum Oracle { NONE, PRINTF_F, PRINTF_E };

struct TextCase {
    double fValue;
    char cFormat;
    // Places behind the separator. Negative values round in front of it, and DEF leaves the number
    // to the library.
    int nPlaces;
    char cSep;
    BOOL bErase;
    const char* pExpected;
    Oracle eOracle;  // PRINTF_*: python's '%.*f' / '%.*E' at the places used gives the same text
    // Often differs from nPlaces: 123.25 in form 'A' with DEF is written with 12 places, and
    // python has to be told that number. Rows marked NONE do not use it.
    int nOraclePlaces;
};

// What the default means depends on the form: 'A' writes 123.25 with 15 significant digits, 'G'
// writes 123.456 with six.
constexpr int DEF = PELTOMATH_DEFAULT_PLACES;

// clang-format off
const TextCase aTextCases[] = {
    // Fixed form, separators and erasing.
    {1234.5, 'F', 2, ',', FALSE, "1234,50", PRINTF_F, 2},
    {1234.5, 'F', 2, ',', TRUE, "1234,5", NONE, 0},
    {-0.0, 'F', 2, '.', FALSE, "-0.00", PRINTF_F, 2},
    {0.06, 'F', 1, '.', FALSE, "0.1", PRINTF_F, 1},
    {9.9999, 'F', 2, '.', FALSE, "10.00", PRINTF_F, 2},
    {1e-5, 'F', 3, '.', FALSE, "0.000", PRINTF_F, 3},
    {-3.25, 'F', 0, '.', FALSE, "-3", NONE, 0},            // halves go up: -3.25 -> -3, 0.5 -> 1
    {0.5, 'F', 0, '.', FALSE, "1", NONE, 0},
    {1234.0, 'F', -2, '.', FALSE, "1200", NONE, 0},        // negative places round to hundreds
    {6234.0, 'F', -4, '.', FALSE, "10000", NONE, 0},
    {1234.0, 'F', -4, '.', FALSE, "0000", NONE, 0},         // all places rounded away: zeros only
    {0.4, 'F', 0, '.', FALSE, "0.", NONE, 0},               // below 1: "0" and the separator
    {0.4, 'F', 0, '.', TRUE, "0", NONE, 0},
    {100.0, 'F', 3, '.', TRUE, "100", NONE, 0},             // erasing stops at the separator
    {0.0, 'F', 3, '.', TRUE, "0", NONE, 0},
    // Halves of the binary value round up where printf rounds the exact value to even or down.
    {2.675, 'F', 2, '.', FALSE, "2.68", NONE, 0},
    {0.125, 'F', 2, '.', FALSE, "0.13", NONE, 0},
    // Last-digit corrections: digits 45 behind the last place come within 0.09 of a carry.
    {1.234567890123945, 'E', 13, '.', FALSE, "1.2345678901240E+000", NONE, 0},
    {9.999999999999945, 'E', 13, '.', FALSE, "1.0000000000000E+001", NONE, 0},
    {99.99999999999945, 'F', 12, '.', FALSE, "100.000000000000", NONE, 0},
    // Exponential form: three exponent digits.
    {1234.5, 'E', 3, '.', FALSE, "1.235E+003", NONE, 0},
    {1234.4, 'E', 3, '.', FALSE, "1.234E+003", PRINTF_E, 3},
    {-1e-5, 'E', 2, '.', FALSE, "-1.00E-005", PRINTF_E, 2},
    {5e-324, 'E', 3, '.', FALSE, "4.941E-324", PRINTF_E, 3},
    {2.2250738585072014e-308, 'E', 5, '.', FALSE, "2.22507E-308", PRINTF_E, 5},
    {1e-310, 'E', 5, '.', FALSE, "1.00000E-310", PRINTF_E, 5},
    {1e23, 'E', 14, '.', FALSE, "1.00000000000000E+023", PRINTF_E, 14},
    {1.5, 'E', -5, '.', FALSE, "1E+000", NONE, 0},          // no digit at all: "1"
    // Digits from the 16th on are zeros.
    {1e23, 'F', 0, '.', FALSE, "100000000000000000000000", NONE, 0},
    {DBL_MAX, 'E', 16, '.', FALSE, "1.7976931348623200E+308", NONE, 0},
    {1.0 / 3.0, 'F', 20, '.', FALSE, "0.33333333333333300000", NONE, 0},
    // Automatic form.
    {1e20, 'A', DEF, '.', FALSE, "1.00000000000000E+020", PRINTF_E, 14},
    {123.25, 'A', DEF, '.', FALSE, "123.250000000000", PRINTF_F, 12},
    {123.25, 'A', DEF, '.', TRUE, "123.25", NONE, 0},
    {0.0, 'A', DEF, '.', FALSE, "0.00000000000000", PRINTF_F, 14},
    {0.1, 'A', DEF, '.', FALSE, "0.100000000000000", PRINTF_F, 15},
    {1e15, 'A', DEF, '.', FALSE, "1.00000000000000E+015", PRINTF_E, 14},
    {123456789012345.0, 'A', DEF, '.', FALSE, "123456789012345.000000000000000", PRINTF_F, 15},
    {5e-324, 'A', DEF, '.', FALSE, "4.94065645841247E-324", PRINTF_E, 14},
    {2.5, 'A', 3, ',', FALSE, "2,500", PRINTF_F, 3},
    // General form.
    {0.0001234, 'G', DEF, '.', FALSE, "0.000123400", PRINTF_F, 9},
    {1234567.0, 'G', DEF, '.', FALSE, "1.23457E+006", PRINTF_E, 5},
    {123.456, 'G', DEF, '.', FALSE, "123.456", PRINTF_F, 3},
    {0.00001234, 'G', DEF, '.', FALSE, "1.23400E-005", PRINTF_E, 5},
    {7.0, 'G', 1, '.', FALSE, "7", PRINTF_F, 0},
    {70.0, 'G', 1, '.', FALSE, "7.0E+001", PRINTF_E, 1},
    // Values with no digits.
    {HUGE_VAL, 'F', 2, ',', FALSE, "1,#INF", NONE, 0},
    {-HUGE_VAL, 'E', 2, '.', FALSE, "-1.#INF", NONE, 0},
    {std::nan(""), 'A', DEF, '.', FALSE, "1.#NAN", NONE, 0},
    {-std::nan(""), 'G', 3, '.', TRUE, "1.#NAN", NONE, 0},
};
// clang-format on

TEST(PeltoMathText, CasesGiveTheirDigits) {
    for (const TextCase& c : aTextCases) {
        // The value is shown in hexadecimal because neighbouring doubles can print the same in
        // decimal.
        SCOPED_TRACE(std::string("value ") + Hex(c.fValue) + " form " + c.cFormat + " places " +
                     std::to_string(c.nPlaces));
        EXPECT_EQ(ToText(c.fValue, c.cFormat, c.nPlaces, c.cSep, c.bErase), c.pExpected);
    }
}

TEST(PeltoMathText, AgreesWithPythonWhereNoCorrectionApplies) {
    // Python writes at least two exponent digits and the library three, so the part behind the
    // exponent's sign is padded: E-05 becomes E-005. The separator is exchanged last, once the
    // number is complete.
    std::string aProgram =
        "def fmt(v, kind, places, sep):\n"
        "    if kind == 'F':\n"
        "        s = '%.*f' % (places, v)\n"
        "    else:\n"
        "        s = '%.*E' % (places, v)\n"
        "        m, e = s.split('E')\n"
        "        s = m + 'E' + e[0] + e[1:].zfill(3)\n"
        "    return s.replace('.', sep)\n";
    std::vector<const TextCase*> aRows;
    for (const TextCase& c : aTextCases) {
        // Rows without an oracle have digits that differ from python's on purpose, or a text that
        // it writes in another way, such as "1,#INF".
        if (c.eOracle == NONE) continue;
        aRows.push_back(&c);
        aProgram += "print(fmt(float.fromhex('" + Hex(c.fValue) + "'), '" +
                    (c.eOracle == PRINTF_F ? "F" : "E") + "', " +
                    std::to_string(c.nOraclePlaces) + ", '" + c.cSep + "'))\n";
    }
    std::vector<std::string> aLines = RunPython(aProgram);
    // Each row prints one line, so equal counts mean that line i belongs to row i. An assertion is
    // needed here because the loop below indexes both lists.
    ASSERT_EQ(aLines.size(), aRows.size());
    for (size_t i = 0; i < aRows.size(); ++i) {
        SCOPED_TRACE(aRows[i]->pExpected);
        // This compares python with the table and not with the library. CasesGiveTheirDigits holds
        // the library to the same table, so the two tests together tie it to python.
        EXPECT_EQ(aLines[i], aRows[i]->pExpected);
    }
}

TEST(PeltoMathText, RandomValuesMatchPythonAtFewDigits) {
    // With ten significant digits, or two places of values below a million, the generator's
    // corrections stay far from the digits shown, except where the digits behind come close to
    // a half: python marks those "skip".
    std::mt19937_64 aGen(16);
    // The standard does not fix how these distributions turn generator output into numbers, so
    // another standard library may draw other values. That does no harm, since python computes the
    // expected text for the values drawn.
    std::uniform_real_distribution<double> aMant(1.0, 10.0);
    std::uniform_int_distribution<int> aExp(-30, 30);
    std::uniform_real_distribution<double> aMoney(-999999.0, 999999.0);
    struct Row {
        double f;
        char cFormat;
        int nPlaces;
    };
    std::vector<Row> aRows;
    // Both functions shift the value until the last digit shown is the units digit, then look at
    // the fraction. With two places 12.3456 becomes 1234.56, only 0.06 from a half, and is
    // skipped; 12.348 becomes 1234.8 and is compared.
    std::string aProgram =
        "from decimal import Decimal\n"
        "def near_half(t):\n"
        "    return abs(t % 1 - Decimal('0.5')) < Decimal('0.1')\n"
        "def e(v, p):\n"
        "    s = '%.*E' % (p, v); m, x = s.split('E')\n"
        "    t = Decimal(v).copy_abs().scaleb(p - int(x))\n"
        "    print('skip' if near_half(t) else m + 'E' + x[0] + x[1:].zfill(3))\n"
        "def f(v, p):\n"
        "    t = Decimal(v).copy_abs().scaleb(p)\n"
        "    print('skip' if near_half(t) else '%.*f' % (p, v))\n";
    for (int i = 0; i < 300; ++i) {
        double fWide = aMant(aGen) * std::pow(10.0, aExp(aGen));
        // Nine places in exponential form are ten significant digits. Every second value is
        // negative, so the sign is covered too.
        aRows.push_back({i % 2 ? -fWide : fWide, 'E', 9});
        aRows.push_back({aMoney(aGen), 'F', 2});
    }
    // A skipped value still prints a line, which keeps output and rows in step.
    for (const Row& r : aRows)
        aProgram += std::string(r.cFormat == 'E' ? "e" : "f") + "(float.fromhex('" + Hex(r.f) +
                    "'), " + std::to_string(r.nPlaces) + ")\n";
    std::vector<std::string> aLines = RunPython(aProgram);
    ASSERT_EQ(aLines.size(), aRows.size());
    for (size_t i = 0; i < aRows.size(); ++i) {
        if (aLines[i] == "skip") continue;
        EXPECT_EQ(ToText(aRows[i].f, aRows[i].cFormat, aRows[i].nPlaces, '.', FALSE), aLines[i])
            << Hex(aRows[i].f);
    }
}

TEST(PeltoMathText, AppendsToTheText) {
    String aOut("x=");
    PeltoMath::DoubleToString(aOut, 1.5, 'F', 1, '.', FALSE);
    EXPECT_TRUE(aOut == "x=1.5");
}

TEST(PeltoMathText, HugePrecisionStopsAtTheStringLimit) {
    for (char cFormat : {'F', 'E', 'A', 'G'}) {
        SCOPED_TRACE(cFormat);
        String aOut("ab");
        // The "ab" already in the string counts towards the limit, so fewer characters than
        // STRING_MAXLEN are added.
        PeltoMath::DoubleToString(aOut, -1.5e-300, cFormat, 0x7FFFFFFE, '.', FALSE);
        EXPECT_EQ(aOut.Len(), STRING_MAXLEN);
        // Fixed form starts this tiny value with "-0". The automatic and general forms choose the
        // exponential form for it, so like 'E' they start with "-1".
        EXPECT_EQ(std::string(aOut.GetBuffer(), 4), cFormat == 'F' ? "ab-0" : "ab-1");
        // Erasing removes the long tail of zeros.
        String aErased;
        // For 2.5 the automatic and general forms choose fixed form, so only 'E' leaves an
        // exponent, and that must survive the erasing in front of it.
        PeltoMath::DoubleToString(aErased, 2.5, cFormat, 0x7FFFFFFE, '.', TRUE);
        EXPECT_TRUE(aErased == (cFormat == 'E' ? "2.5E+000" : "2.5"))
            << aErased.GetBuffer();
    }
    // Very negative places in fixed form round everything away.
    EXPECT_EQ(ToText(1234.0, 'F', -0x7FFFFFFF, '.', FALSE), "0000");
}

// ---- StringToDouble -------------------------------------------------------------------------

struct ParseCase {
    const char* pText;
    char cDec;
    char cThousand;
    // The sign counts even for zero: a lone "-" must give -0.0.
    double fExpected;
    // 0 for a number that was read normally or not found at all; 34 where the value is too large,
    // too small or written as infinity.
    int nStatus;
    // 0 when no number was found. An "e" without digits behind it is not consumed, so "1e+" stops
    // at 1.
    int nEnd;  // offset of the stop position
};

// clang-format off
const ParseCase aParseCases[] = {
    {"1,234.5", '.', ',', 1234.5, 0, 7},
    {"1.234,5", ',', '.', 1234.5, 0, 7},
    {"  \t-12.5e2x", '.', ',', -1250.0, 0, 10},
    {"+0.00123e5", '.', ',', 123.0, 0, 10},
    {"1e400", '.', ',', HUGE_VAL, 34, 5},
    {"-1e400", '.', ',', -HUGE_VAL, 34, 6},
    {"1e-400", '.', ',', 0.0, 34, 6},
    {"1e99999999999", '.', ',', HUGE_VAL, 34, 13},       // exponent overflow
    {"1e-99999999999", '.', ',', 0.0, 34, 14},
    {"0e99999999999", '.', ',', 0.0, 0, 13},             // zero: the exponent is only skipped
    {"0.1e309", '.', ',', 1e308, 0, 7},                  // exponent beyond the range, value within
    {"1000e-310", '.', ',', 1e-307, 0, 9},
    {"1.#INF", '.', ',', HUGE_VAL, 34, 6},
    {"-1,#INF00x", ',', '.', -HUGE_VAL, 34, 9},
    {"1.#inf", '.', ',', 1.0, 0, 2},                     // "INF" only in capitals
    {"2.#INF", '.', ',', 2.0, 0, 2},
    {"1e", '.', ',', 1.0, 0, 1},                         // no exponent digits: the "e" is unused
    {"1e+", '.', ',', 1.0, 0, 1},
    {"7E-x", '.', ',', 7.0, 0, 1},
    {"abc", '.', ',', 0.0, 0, 0},
    {"-", '.', ',', -0.0, 0, 1},                         // the sign still applies
    {"e5", '.', ',', 0.0, 0, 0},                         // nothing before the "e"
    {"0001,000,000", '.', ',', 1000000.0, 0, 12},
    {"0.000", '.', ',', 0.0, 0, 5},
    {"12.34.5", '.', ',', 12.34, 0, 5},
    {"1.5e-1", '.', ',', 0.15, 0, 6},
    {"1.7976931348623157e308", '.', ',', DBL_MAX, 0, 22},
    {"5e-324", '.', ',', 0.0, 34, 6},                    // below the normal range: 0
};
// clang-format on

TEST(PeltoMathParse, CasesGiveValueStatusAndEnd) {
    for (const ParseCase& c : aParseCases) {
        SCOPED_TRACE(c.pText);
        // Neither start value is a result that a row expects, so a status or an end that was not
        // written shows up.
        int nStatus = -1;
        const char* pEnd = nullptr;
        double f = PeltoMath::StringToDouble(c.pText, c.cDec, c.cThousand, nStatus, &pEnd);
        // Finite results may be off by a relative 2.3e-16, just over DBL_EPSILON, since scaling by
        // powers of ten can round. Zero and infinity go to the exact comparison; subtracting two
        // infinities would give NaN.
        if (std::isfinite(f) && f != 0.0) {
            EXPECT_LE(std::fabs(f - c.fExpected), std::fabs(c.fExpected) * 2.3e-16) << f;
        } else {
            EXPECT_EQ(f, c.fExpected);
        }
        // -0.0 and 0.0 compare equal, so the sign needs its own check.
        EXPECT_EQ(std::signbit(f), std::signbit(c.fExpected));
        EXPECT_EQ(nStatus, c.nStatus);
        EXPECT_EQ(pEnd - c.pText, c.nEnd);
        // The end is optional.
        EXPECT_EQ(PeltoMath::StringToDouble(c.pText, c.cDec, c.cThousand, nStatus, nullptr), f);
    }
}

TEST(PeltoMathParse, TakesTheSeparatorsOfALocale) {
    International aGerman(1031, 1031);
    International aUs(1033, 1033);
    int nStatus = -1;
    const char* pEnd = nullptr;
    // The points are skipped as thousands separators and the comma is the decimal one: -1234567.25
    // times 10 is -12345672.5. Reading stops at the semicolon, offset 15.
    const char* pText = "-1.234.567,25e1;";
    EXPECT_EQ(PeltoMath::StringToDouble(pText, aGerman, nStatus, &pEnd), -12345672.5);
    EXPECT_EQ(nStatus, 0);
    EXPECT_EQ(pEnd - pText, 15);
    pText = "1,234.5";
    EXPECT_EQ(PeltoMath::StringToDouble(pText, aUs, nStatus, &pEnd), 1234.5);
    EXPECT_EQ(pEnd - pText, 7);
    // A changed separator is the one read.
    International aOwn(aUs);
    // Set on a copy, so the '/' can only come from the object passed in and not from a fixed table
    // for the language.
    aOwn.SetNumDecimalSep('/');
    EXPECT_EQ(PeltoMath::StringToDouble("2/5", aOwn, nStatus, nullptr), 2.5);
    // The infinity text uses the decimal separator in force, here '/', and reports a range status
    // although the value was written out.
    EXPECT_EQ(PeltoMath::StringToDouble("1/#INF", aOwn, nStatus, nullptr), HUGE_VAL);
    EXPECT_EQ(nStatus, PELTOMATH_STATUS_RANGE);
}

TEST(PeltoMathParse, ShortNumbersMatchTheCLibrary) {
    // Up to 15 significant digits and small exponents the reader is within one unit of the
    // last place of the correctly rounded value.
    std::mt19937_64 aGen(7);
    for (int i = 0; i < 2000; ++i) {
        char aText[64];
        // One to 15 digits and an exponent from -20 to 20 keep every nonzero value far inside the
        // double range, so the status must be 0.
        int nDigits = int(aGen() % 15) + 1;
        int nPoint = int(aGen() % (nDigits + 1));
        char* p = aText;
        for (int k = 0; k < nDigits; ++k) {
            // The point is left out when nPoint is 0 or equals nDigits, so a digit stands on both
            // sides of every point written.
            if (k == nPoint && k) *p++ = '.';
            *p++ = char('0' + aGen() % 10);
        }
        // sprintf returns the number of characters written, which leaves p on the terminating
        // zero. That is where the reader has to stop.
        p += sprintf(p, "e%d", int(aGen() % 41) - 20);
        int nStatus;
        const char* pEnd;
        double f = PeltoMath::StringToDouble(aText, '.', ',', nStatus, &pEnd);
        double fRef = strtod(aText, nullptr);
        SCOPED_TRACE(aText);
        EXPECT_EQ(nStatus, 0);
        EXPECT_EQ(pEnd, p);
        // The bound is relative. If all digits are zero it becomes 0, and the result must be
        // exactly zero.
        EXPECT_LE(std::fabs(f - fRef), std::fabs(fRef) * 6.7e-16);
    }
}

TEST(PeltoMathParse, ReadsWhatTheWriterWrote) {
    for (double f : {1234.5, -0.001, 3.0e100, 7.25e-200, 0.0}) {
        String aText;
        // 14 places give 15 significant digits, fewer than the 17 that bring back every double
        // exactly, hence the tolerance of 1e-14 below. For 0.0 the tolerance is 0.
        PeltoMath::DoubleToString(aText, f, 'E', 14, ',', FALSE);
        int nStatus;
        // The decimal separator must be the comma used for writing. With '.' there, reading would
        // not take the comma as the start of the fraction.
        double fBack = PeltoMath::StringToDouble(aText.GetBuffer(), ',', '.', nStatus, nullptr);
        EXPECT_NEAR(fBack, f, std::fabs(f) * 1e-14) << aText.GetBuffer();
    }
}

// ---- Round ----------------------------------------------------------------------------------

const char* const aModeNames[] = {nullptr,        "ROUND_DOWN",      "ROUND_UP",
                                  "ROUND_FLOOR",  "ROUND_CEILING",   "ROUND_HALF_DOWN",
                                  "ROUND_HALF_UP", "ROUND_HALF_EVEN"};

// The mode number is the index into aModeNames. Entry 0 is null because mode 0 has no python name
// here, so the mode loop starts at 1.
TEST(PeltoMathRound, ModesAgreeWithPythonDecimal) {
    // Values whose scaled form is exact in binary, so that decimal rounding of the same number
    // is the oracle.
    const double aValues[] = {2.5,  3.5,   -2.5, -3.5,    2.4,      -2.4,   2.6,     -2.6,
                              0.5,  -0.5,  1.0,  -7.0,    0.375,    -1.125, 12.34375, 1e15 + 0.5,
                              0.25, -0.75, 1e-3, 123456.5, -98765.25, 25.0, 45.0, -35.0, 1250.0};
    // -1 rounds to tens: 25.0 becomes 20 with half even and 30 with half up.
    const short aPlaces[] = {0, 1, 2, -1};
    struct Row {
        double f;
        short n;
        int mode;
    };
    std::vector<Row> aRows;
    // Negative places are scaled down, rounded to a whole number and scaled back, so 1250.0 at -1
    // goes through 125. The result is printed in hexadecimal and so loses no bits on the way back.
    std::string aProgram = "from decimal import *\n"
                           "def r(v, n, m):\n"
                           "    q = Decimal(1).scaleb(-n)\n"
                           "    d = Decimal(v).quantize(q, rounding=m) if n >= 0 else "
                           "(Decimal(v).scaleb(n).quantize(Decimal(1), rounding=m)).scaleb(-n)\n"
                           "    print(float(d).hex())\n";
    for (double f : aValues)
        for (short n : aPlaces)
            for (int m = 1; m <= 7; ++m) {
                // With places other than 0, value and scaled value must both be multiples of 1/8
                // and the scaled one at most 1e14. 2.5 at two places gives 250 and stays; 1e-3 and
                // 12.34375 are tested at 0 places only.
                double fScaled = f * std::pow(10.0, n);
                // Only where the scaled value is the exact decimal product.
                if (n != 0 && (std::fmod(f * 8, 1.0) != 0 || std::fmod(fScaled * 8, 1.0) != 0 ||
                               std::fabs(fScaled) > 1e14))
                    continue;
                aRows.push_back({f, n, m});
                aProgram += "r(float.fromhex('" + Hex(f) + "'), " + std::to_string(n) + ", " +
                            aModeNames[m] + ")\n";
            }
    std::vector<std::string> aLines = RunPython(aProgram);
    ASSERT_EQ(aLines.size(), aRows.size());
    for (size_t i = 0; i < aRows.size(); ++i) {
        const Row& r = aRows[i];
        // strtod also reads the hexadecimal form that float.hex prints.
        double fExpected = strtod(aLines[i].c_str(), nullptr);
        double f = PeltoMath::Round(r.f, r.n, PeltoMathRoundingMode(r.mode));
        EXPECT_EQ(f, fExpected) << Hex(r.f) << " places " << r.n << " mode " << r.mode;
    }
}

TEST(PeltoMathRound, CorrectedModeRoundsNearHalvesUp) {
    // 1.005 is stored slightly below its decimal value, yet must round up to 1.01. The correction
    // must not reach far: 0.45 and 0.49 still go down to 0.
    struct {
        double f;
        short n;
        double fExpected;
    } const aCases[] = {
        {2.5, 0, 3.0},    {-2.5, 0, -3.0},  {2.4, 0, 2.0},    {1.005, 2, 1.01},  // 100.49999...
        {2.675, 2, 2.68}, {0.45, 0, 0.0},   {1234.5, -1, 1230.0}, {1235.0, -1, 1240.0},
        {0.49, 0, 0.0},   {-0.3, 0, -0.0},
    };
    for (const auto& c : aCases) {
        double f = PeltoMath::Round(c.f, c.n, PELTOMATH_ROUND_CORRECTED);
        EXPECT_EQ(f, c.fExpected) << c.f << " places " << c.n;
        // -0.3 rounds to a zero that keeps its minus sign, which the comparison above cannot tell
        // from 0.0.
        EXPECT_EQ(std::signbit(f), std::signbit(c.fExpected)) << c.f;
    }
}

TEST(PeltoMathRound, SpecialValuesComeBackUnchanged) {
    // Mode 0 is included: these values must come back before any mode-specific step touches them.
    for (int m = 0; m <= 7; ++m) {
        SCOPED_TRACE(m);
        PeltoMathRoundingMode e = PeltoMathRoundingMode(m);
        EXPECT_TRUE(std::isnan(PeltoMath::Round(std::nan(""), 2, e)));
        EXPECT_EQ(PeltoMath::Round(HUGE_VAL, 0, e), HUGE_VAL);
        EXPECT_EQ(PeltoMath::Round(-HUGE_VAL, 3, e), -HUGE_VAL);
        EXPECT_TRUE(std::signbit(PeltoMath::Round(-0.0, 1, e)));
        EXPECT_EQ(PeltoMath::Round(1.25, 21, e), 1.25);       // places out of range
        EXPECT_EQ(PeltoMath::Round(1.25, -21, e), 1.25);
        // Scaling by 10 would overflow to infinity, so the value has to be returned as it came.
        EXPECT_EQ(PeltoMath::Round(DBL_MAX, 1, e), DBL_MAX);  // too large to scale
        // Whole numbers from 2^52 on stay as they are.
        EXPECT_EQ(PeltoMath::Round(4503599627370497.0, 0, e), 4503599627370497.0);
        // The literal is 2^53 + 1, which no double holds; it becomes 2^53, so the value tested is
        // -2^54.
        EXPECT_EQ(PeltoMath::Round(-9007199254740993.0 * 2, 0, e), -9007199254740993.0 * 2);
    }
    // 8 is one past the last mode and leaves the value alone, even at 0 places.
    EXPECT_EQ(PeltoMath::Round(2.5, 0, PeltoMathRoundingMode(8)), 2.5);
}

TEST(PeltoMathRound, HalfEvenUnderEveryRoundingDirection) {
    // Adding and subtracting 2^52 would round 2.5 to 2 in the default direction but to 3 under
    // FE_UPWARD. These ties must go to the even neighbour in all four directions.
    struct {
        double f;
        double fExpected;
    } const aCases[] = {
        {2.5, 2.0},   {3.5, 4.0},   {-2.5, -2.0}, {-3.5, -4.0}, {2.4, 2.0},
        {2.6, 3.0},   {-2.6, -3.0}, {0.5, 0.0},   {1.5, 2.0},   {123456789.5, 123456790.0},
        {1e15 + 0.5, 1e15},
    };
    for (int nDir : {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
        ASSERT_EQ(fesetround(nDir), 0);
        for (const auto& c : aCases) {
            double f = PeltoMath::Round(c.f, 0, PELTOMATH_ROUND_HALFEVEN);
            // Only Round runs under the tested direction. The comparison and its message use the
            // default one, and the direction is set again for the next case.
            fesetround(FE_TONEAREST);
            EXPECT_EQ(f, c.fExpected) << c.f << " direction " << nDir;
            fesetround(nDir);
        }
        // The rounding direction belongs to the thread and would otherwise stay in force for the
        // tests that follow.
        fesetround(FE_TONEAREST);
    }
}

}  // namespace
