// The display texts of International: dates, times, durations, numbers, currency, percent.
//
// Expected texts are written in UTF-8 and converted to ISO 8859-1 by the C library's iconv
// before they are compared with the records' bytes.  The country table below is the published
// table of the built-in formats, written in the notation "{DD}.{MM}.{YY}" (see ExpandNotation);
// every row is rendered through the formatters and compared with it.
#include <gtest/gtest.h>
#include <iconv.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <quarn/core/startup.hpp>
#include <quarn/intl/intn.hpp>
#include <string>
#include <vector>

#include "intl/countryrows.hpp"

namespace {

using quarn_test::FormatRow;
using quarn_test::Latin1;
using quarn_test::Text;
using quarn_test::kFormatRows;


// ISO 8859-1 to UTF-8 by iconv, for readable failure messages and the encoding checks.
std::string Utf8(const std::string& aLatin1) {
    iconv_t h = iconv_open("UTF-8", "ISO-8859-1");
    EXPECT_NE(h, iconv_t(-1));
    std::string aIn(aLatin1);
    std::string aOut(aIn.size() * 2 + 1, '\0');
    char* pIn = &aIn[0];
    char* pOut = &aOut[0];
    size_t nIn = aIn.size(), nOut = aOut.size();
    iconv(h, &pIn, &nIn, &pOut, &nOut);
    iconv_close(h);
    aOut.resize(aOut.size() - nOut);
    return aOut;
}


class IntnFormatTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("LANG", "C", 1);
        UpdateInternationalSystemTables();
    }
    void TearDown() override { DeInitQuarn(); }
};

const Date kMarch5(5, 3, 2024);  // a Tuesday

// ---- The example sets of German (Germany) and English (USA) -------------------------------

struct ExampleCase {
    LanguageId eLanguage;
    const char* pWhat;
    std::function<String(const International&)> aFormat;
    const char* pExpected;  // UTF-8
};

TEST_F(IntnFormatTest, GermanAndUsExampleSets) {
    const Time aAfternoon(13, 5, 9, 7);
    const ExampleCase aCases[] = {
        {1031, "date", [&](const International& i) { return i.GetDate(kMarch5); }, "05.03.24"},
        {1031, "long date", [&](const International& i) { return i.GetLongDate(kMarch5); },
         "Dienstag, 5. März 2024"},
        {1031, "time with seconds",
         [&](const International& i) { return i.GetTime(aAfternoon, 1, 0); }, "13:05:09"},
        {1031, "time", [&](const International& i) { return i.GetTime(aAfternoon, 0, 0); },
         "13:05"},
        {1031, "time with hundredths",
         [&](const International& i) { return i.GetTime(aAfternoon, 1, 1); }, "13:05:09.07"},
        {1031, "number", [](const International& i) { return i.GetNum(1234567891, 3); },
         "1.234.567,891"},
        {1031, "currency", [](const International& i) { return i.GetCurr(123456, 2); },
         "1.234,56 DM"},
        {1031, "negative currency", [](const International& i) { return i.GetCurr(-123456, 2); },
         "-1.234,56 DM"},
        {1031, "fraction", [](const International& i) { return i.GetNum(50, 2); }, "0,50"},
        {1031, "percent", [](const International& i) { return i.GetPercent(-7); }, "-7%"},
        {1033, "date", [&](const International& i) { return i.GetDate(kMarch5); }, "3/5/24"},
        {1033, "long date", [&](const International& i) { return i.GetLongDate(kMarch5); },
         "Tuesday, March 05, 2024"},
        {1033, "time with seconds",
         [&](const International& i) { return i.GetTime(aAfternoon, 1, 0); }, "1:05:09 PM"},
        {1033, "half past midnight",
         [](const International& i) { return i.GetTime(Time(0, 30), 0, 0); }, "12:30 AM"},
        {1033, "number", [](const International& i) { return i.GetNum(1234567891, 3); },
         "1,234,567.891"},
        {1033, "negative currency", [](const International& i) { return i.GetCurr(-123456, 2); },
         "-$1,234.56"},
        {1033, "currency below one", [](const International& i) { return i.GetCurr(50, 2); },
         "$.50"},
        {1033, "fraction", [](const International& i) { return i.GetNum(50, 2); }, ".50"},
    };
    for (const ExampleCase& c : aCases) {
        const International aIntn(c.eLanguage, c.eLanguage);
        EXPECT_EQ(Text(c.aFormat(aIntn)), Latin1(c.pExpected)) << c.eLanguage << " " << c.pWhat;
    }
}

TEST_F(IntnFormatTest, FormattingLeavesTheSharedRecordsAlone) {
    const International aIntn(1031, 1031);
    const FormatTable* pFormats = &aIntn.GetFormatTable();
    const LanguageTable* pTexts = &aIntn.GetLanguageTable();
    const FormatTable aBefore = *pFormats;
    aIntn.GetLongDate(kMarch5);
    aIntn.GetCurr(-1, 40);
    aIntn.GetDuration(Time(-1), 1, 1);
    EXPECT_EQ(&aIntn.GetFormatTable(), pFormats);
    EXPECT_EQ(&aIntn.GetLanguageTable(), pTexts);
    EXPECT_TRUE(aBefore == *pFormats);
    EXPECT_EQ(pFormats, &International(1033, 1031).GetFormatTable());  // still the registry's
}

// ---- Every built-in country row, rendered --------------------------------------------------

// The rows of the published country table (tests/intl/countryrows.hpp): each gives, in the
// notation below, GetDate and GetLongDate of 2024-03-05, GetTime of 13:05:09.07 and 08:30:00.00,
// GetNum of 123456 and 50 with 2 decimals, and GetCurr of -123456 with 2 decimals.

// The notation with its fields filled in.  {D} {DD} {M} {MM} {YY} {YYYY} are the fields of
// 2024-03-05; {ddd} {dddd} {MMM} {MMMM} the handle's names for it; {H} {HH} {mm} {ss} {hh}
// the fields of the time (hour already on the row's clock).  Everything else is literal.
std::string ExpandNotation(const std::string& aNotation, const International& rIntn, unsigned nHour,
                           const char* pMin, const char* pSec, const char* pHundredths) {
    std::string aOut;
    for (size_t i = 0; i < aNotation.size();) {
        if (aNotation[i] != '{') {
            aOut += aNotation[i++];
            continue;
        }
        const size_t nEnd = aNotation.find('}', i);
        const std::string aField = aNotation.substr(i + 1, nEnd - i - 1);
        i = nEnd + 1;
        if (aField == "D")
            aOut += "5";
        else if (aField == "DD")
            aOut += "05";
        else if (aField == "M")
            aOut += "3";
        else if (aField == "MM")
            aOut += "03";
        else if (aField == "YY")
            aOut += "24";
        else if (aField == "YYYY")
            aOut += "2024";
        else if (aField == "ddd")
            aOut += Text(rIntn.GetAbbrevDayText(TUESDAY));
        else if (aField == "dddd")
            aOut += Text(rIntn.GetDayText(TUESDAY));
        else if (aField == "MMM")
            aOut += Text(rIntn.GetAbbrevMonthText(3));
        else if (aField == "MMMM")
            aOut += Text(rIntn.GetMonthText(3));
        else if (aField == "H")
            aOut += std::to_string(nHour);
        else if (aField == "HH")
            aOut += (nHour < 10 ? "0" : "") + std::to_string(nHour);
        else if (aField == "mm")
            aOut += pMin;
        else if (aField == "ss")
            aOut += pSec;
        else if (aField == "hh")
            aOut += pHundredths;
        else
            ADD_FAILURE() << "unknown field " << aField;
    }
    return aOut;
}

TEST_F(IntnFormatTest, EveryCountryRowRendersItsOwnTexts) {
    for (const FormatRow& row : kFormatRows) {
        SCOPED_TRACE(row.eLanguage);
        const International aIntn(row.eLanguage, row.eLanguage);
        EXPECT_EQ(Text(aIntn.GetCurr(-123456, 2)), Latin1(row.pExample));
        EXPECT_EQ(Text(aIntn.GetNum(123456, 2)) + " / " + Text(aIntn.GetNum(50, 2)), row.pNumbers);
        EXPECT_EQ(Text(aIntn.GetDate(kMarch5)), ExpandNotation(row.pDate, aIntn, 0, "", "", ""));
        EXPECT_EQ(Text(aIntn.GetLongDate(kMarch5)),
                  ExpandNotation(row.pLongDate, aIntn, 0, "", "", ""));

        // "{HH}:{mm}:{ss}.{hh} 12-hour "AM" "PM"": the clock and its texts after the fields.
        std::string aTime = row.pTime, aAm, aPm;
        const size_t n12 = aTime.find(" 12-hour ");
        if (n12 != std::string::npos) {
            const std::string aTexts = aTime.substr(n12 + 9);
            const size_t nSplit = aTexts.find("\" \"");
            aAm = aTexts.substr(1, nSplit - 1);
            aPm = aTexts.substr(nSplit + 3, aTexts.size() - nSplit - 4);
            aTime.resize(n12);
        }
        const bool b12 = n12 != std::string::npos;
        EXPECT_EQ(Text(aIntn.GetTime(Time(13, 5, 9, 7), 1, 1)),
                  ExpandNotation(aTime, aIntn, b12 ? 1 : 13, "05", "09", "07") + aPm);
        EXPECT_EQ(Text(aIntn.GetTime(Time(8, 30, 0, 0), 1, 1)),
                  ExpandNotation(aTime, aIntn, 8, "30", "00", "00") + aAm);
    }
}

// ---- Numbers --------------------------------------------------------------------------------

struct NumCase {
    LONG nValue;
    USHORT nDecimals;
    BYTE bTrailingZeros;
    BYTE bLeadingZero;
    BYTE bThousandSep;
    const char* pExpected;
};

TEST_F(IntnFormatTest, NumberText) {
    // German separators: '.' thousands, ',' decimals.
    const NumCase aCases[] = {
        {0, 2, 1, 1, 1, "0,00"},
        {0, 2, 0, 1, 1, "0"},  // zero without trailing zeros is "0" alone
        {0, 2, 1, 0, 1, ",00"},
        {0, 0, 0, 1, 1, "0"},
        {1200, 2, 0, 1, 1, "12"},  // separator and zeros dropped
        {1250, 2, 0, 1, 1, "12,50"},
        {1200, 2, 1, 1, 1, "12,00"},
        {-1200, 2, 0, 1, 1, "-12"},
        {120000000, 2, 0, 1, 1, "1.200.000"},
        {5, 0, 1, 1, 1, "5"},
        {1000, 0, 1, 1, 0, "1000"},
        {1000, 0, 1, 1, 1, "1.000"},
        {999, 0, 1, 1, 1, "999"},
        {100000, 0, 1, 1, 1, "100.000"},
        {5, 2, 0, 1, 1, "0,05"},  // a non-zero fraction stays whole
        {5, 3, 1, 0, 1, ",005"},
        {-5, 3, 1, 1, 1, "-0,005"},
        {-50, 2, 1, 0, 1, "-,50"},
        {123, 3, 1, 1, 1, "0,123"},
        {1234, 3, 1, 1, 1, "1,234"},
        {2147483647, 0, 1, 1, 1, "2.147.483.647"},
        {LONG(0x80000000u), 0, 1, 1, 1, "-2.147.483.648"},
        {LONG(0x80000000u), 10, 1, 1, 1, "-0,2147483648"},
        {LONG(0x80000000u), 9, 1, 1, 1, "-2,147483648"},
        {-1000000, 6, 0, 1, 1, "-1"},
        {-1000000, 6, 1, 1, 1, "-1,000000"},
        {1, 12, 1, 1, 1, "0,000000000001"},
    };
    for (const NumCase& c : aCases) {
        International aIntn(1031, 1031);
        aIntn.SetNumTrailingZeros(c.bTrailingZeros);
        aIntn.SetNumLeadingZero(c.bLeadingZero);
        aIntn.EnableNumThousandSep(c.bThousandSep);
        EXPECT_EQ(Text(aIntn.GetNum(c.nValue, c.nDecimals)), c.pExpected)
            << c.nValue << " with " << c.nDecimals << " decimals, trailing zeros "
            << int(c.bTrailingZeros) << ", leading zero " << int(c.bLeadingZero);
    }
}

TEST_F(IntnFormatTest, NumberSeparatorsComeFromTheRecord) {
    International aIntn(1033, 1033);
    aIntn.SetNumThousandSep('\'');
    aIntn.SetNumDecimalSep('#');
    EXPECT_EQ(Text(aIntn.GetNum(-123456789, 2)), "-1'234'567#89");
    // An unset (zero) separator writes nothing rather than end the text early.
    aIntn.SetNumThousandSep('\0');
    aIntn.SetNumDecimalSep('\0');
    EXPECT_EQ(Text(aIntn.GetNum(-123456789, 2)), "-123456789");
    EXPECT_EQ(Text(aIntn.GetCurr(-123456789, 2)), "-$123456789");
}

// Python's own thousands grouping judges the number text over a spread of values and counts.
// Each output line: value, decimals, text with trailing zeros, text without them.
const char* const kPythonNumbers = R"PY(
import random
r = random.Random(7)
vals = [0, 1, -1, 2147483647, -2147483648]
vals += [10**k + o for k in range(10) for o in (-1, 0, 1) if 10**k + o < 2**31]
vals += [-v for v in vals if -v < 2**31]
vals += [r.randint(-2**31, 2**31 - 1) for _ in range(300)]
for v in vals:
    for d in (0, 1, 2, 3, 4, 5, 9, 10, 11, 12):
        q, rem = divmod(abs(v), 10**d)
        sign = "-" if v < 0 else ""
        whole = sign + "{:,}".format(q)
        shown = whole + ("." + str(rem).zfill(d) if d else "")
        print(v, d, shown, shown if rem or not d else whole)
)PY";

TEST_F(IntnFormatTest, NumberTextAgreesWithPython) {
    const std::string aCommand = std::string("python3 -c '") + kPythonNumbers + "'";
    FILE* pPipe = popen(aCommand.c_str(), "r");
    ASSERT_NE(pPipe, nullptr);
    International aShown(1033, 1033), aDropped(1033, 1033);
    aShown.SetNumLeadingZero(1);
    aDropped.SetNumLeadingZero(1);
    aDropped.SetNumTrailingZeros(0);
    long nValue;
    unsigned nDecimals;
    char aWith[64], aWithout[64];
    int nLines = 0;
    while (fscanf(pPipe, "%ld %u %63s %63s", &nValue, &nDecimals, aWith, aWithout) == 4) {
        ++nLines;
        EXPECT_EQ(Text(aShown.GetNum(LONG(nValue), USHORT(nDecimals))), aWith)
            << nValue << " with " << nDecimals;
        EXPECT_EQ(Text(aDropped.GetNum(LONG(nValue), USHORT(nDecimals))), aWithout)
            << nValue << " with " << nDecimals;
    }
    const int nStatus = pclose(pPipe);
    if (nLines == 0) GTEST_SKIP() << "python3 gave no output";
    EXPECT_EQ(nStatus, 0);
}

// The number text of a magnitude written out by hand: integer digits, separator, fraction.
std::string PlainNumber(bool bNegative, unsigned long long nAbs, size_t nDecimals,
                        const char* pDecimalSep) {
    std::string aDigits = std::to_string(nAbs);
    if (aDigits.size() <= nDecimals) aDigits.insert(0, nDecimals + 1 - aDigits.size(), '0');
    std::string aOut = bNegative ? "-" : "";
    aOut += aDigits.substr(0, aDigits.size() - nDecimals);
    if (nDecimals) aOut += pDecimalSep + aDigits.substr(aDigits.size() - nDecimals);
    return aOut;
}

// Decimal counts come from callers and resource files: none may overflow anything, and every
// one gives the whole text, up to the longest text a String holds.
TEST_F(IntnFormatTest, AnyDecimalCountGivesTheWholeNumber) {
    International aIntn(1033, 1033);
    aIntn.EnableNumThousandSep(0);
    aIntn.SetNumLeadingZero(1);
    const USHORT aCounts[] = {9,
                              10,
                              44,
                              45,
                              46,
                              47,
                              48,
                              49,
                              50,
                              60,
                              100,
                              127,
                              128,
                              1000,
                              STRING_MAXLEN - 2,
                              STRING_MAXLEN - 1,
                              STRING_MAXLEN,
                              0xFFFF};
    const LONG aValues[] = {0, 7, -7, 1234567891, -1234567891, LONG(0x80000000u)};
    for (USHORT nDecimals : aCounts) {
        for (LONG nValue : aValues) {
            const bool bNeg = nValue < 0;
            const unsigned long long nAbs = bNeg ? 0ull - static_cast<long long>(nValue)
                                                 : static_cast<unsigned long long>(nValue);
            std::string aExpected = PlainNumber(bNeg, nAbs, nDecimals, ".");
            if (aExpected.size() > STRING_MAXLEN) aExpected.resize(STRING_MAXLEN);
            const String aNum = aIntn.GetNum(nValue, nDecimals);
            ASSERT_EQ(Text(aNum), aExpected) << nValue << " with " << nDecimals;
        }
    }
}

// The currency text around a long number and a long symbol in the widest patterns.
TEST_F(IntnFormatTest, AnyDecimalCountGivesTheWholeCurrencyText) {
    International aIntn(1031, 1031);
    aIntn.EnableNumThousandSep(0);
    const std::string aSymbol(30, 'S');
    aIntn.SetCurrSymbol(String(aSymbol.c_str()));
    const USHORT aCounts[] = {2, 43, 44, 45, 48, 200, 5000};
    for (USHORT nDecimals : aCounts) {
        for (USHORT nPattern : {14, 15}) {
            aIntn.SetCurrNegativeFormat(nPattern);
            const std::string n = PlainNumber(false, 2147483648ull, nDecimals, ",");
            const std::string aExpected =
                nPattern == 14 ? "(" + aSymbol + " " + n + ")" : "(" + n + " " + aSymbol + ")";
            EXPECT_EQ(Text(aIntn.GetCurr(LONG(0x80000000u), nDecimals)), aExpected)
                << nDecimals << " decimals, pattern " << nPattern;
        }
    }
    // Cut at the longest text a String holds.
    aIntn.SetCurrNegativeFormat(15);
    const String aCut = aIntn.GetCurr(-1, 0xFFFF);
    EXPECT_EQ(aCut.Len(), STRING_MAXLEN);
    EXPECT_EQ(Text(aCut).substr(0, 4), "(0,0");
}

// ---- Currency ---------------------------------------------------------------------------------

TEST_F(IntnFormatTest, EveryCurrencyPattern) {
    const char* const aPositive[] = {"DM1.234,56", "1.234,56DM", "DM 1.234,56", "1.234,56 DM"};
    const char* const aNegative[] = {
        "(DM1.234,56)", "-DM1.234,56",  "DM-1.234,56",   "DM1.234,56-",
        "(1.234,56DM)", "-1.234,56DM",  "1.234,56-DM",   "1.234,56DM-",
        "-1.234,56 DM", "-DM 1.234,56", "1.234,56 DM-",  "DM -1.234,56",
        "DM 1.234,56-", "1.234,56- DM", "(DM 1.234,56)", "(1.234,56 DM)"};
    International aIntn(1031, 1031);
    for (USHORT n = 0; n < 4; ++n) {
        aIntn.SetCurrPositiveFormat(n);
        EXPECT_EQ(Text(aIntn.GetCurr(123456, 2)), aPositive[n]) << "positive " << n;
    }
    for (USHORT n = 0; n < 16; ++n) {
        aIntn.SetCurrNegativeFormat(n);
        EXPECT_EQ(Text(aIntn.GetCurr(-123456, 2)), aNegative[n]) << "negative " << n;
    }
    // Patterns outside the tables give the empty text; zero counts as positive.
    for (USHORT n : {4, 5, 16, 0xFFFF}) {
        aIntn.SetCurrPositiveFormat(n);
        EXPECT_EQ(aIntn.GetCurr(123456, 2).Len(), 0) << n;
        EXPECT_EQ(aIntn.GetCurr(0, 2).Len(), 0) << n;
    }
    aIntn.SetCurrPositiveFormat(1);
    aIntn.SetCurrNegativeFormat(16);
    EXPECT_EQ(aIntn.GetCurr(-1, 2).Len(), 0);
    EXPECT_EQ(Text(aIntn.GetCurr(0, 2)), "0,00DM");
}

struct ZeroCharCase {
    char cZero;
    BYTE bTrailingZeros;
    LONG nValue;
    USHORT nDecimals;
    const char* pExpected;
};

TEST_F(IntnFormatTest, CurrencyZeroCharacter) {
    // German: positive pattern 3, negative pattern 8, symbol "DM".
    const ZeroCharCase aCases[] = {
        {'-', 1, 1200, 2, "12,-- DM"},
        {'-', 1, -1200, 2, "-12,-- DM"},
        {'-', 1, 1250, 2, "12,50 DM"},  // only an all-zero fraction
        {'-', 1, 1205, 2, "12,05 DM"},
        {'-', 1, 0, 2, "0,-- DM"},
        {'-', 1, 100000, 2, "1.000,-- DM"},
        {'-', 1, 1, 3, "0,001 DM"},
        {'-', 1, 12, 0, "12 DM"},    // no decimals, nothing to replace
        {'-', 0, 1200, 2, "12 DM"},  // trailing zeros off: the fraction is dropped
        {'-', 0, 0, 2, "0 DM"},
        {'0', 1, 1200, 2, "12,00 DM"},
        {'\0', 1, 1200, 2, "12,00 DM"},  // an unset zero character writes the digits
        {'x', 1, 100, 1, "10,x DM"},
    };
    for (const ZeroCharCase& c : aCases) {
        International aIntn(1031, 1031);
        aIntn.SetCurrZeroChar(c.cZero);
        aIntn.SetNumTrailingZeros(c.bTrailingZeros);
        EXPECT_EQ(Text(aIntn.GetCurr(c.nValue, c.nDecimals)), c.pExpected)
            << "'" << c.cZero << "' " << c.nValue << " with " << c.nDecimals;
        // GetNum never uses the currency zero character.
        EXPECT_EQ(aIntn.GetNum(c.nValue, c.nDecimals).Search('-', 1), STRING_NOTFOUND);
    }
}

TEST_F(IntnFormatTest, CurrencySymbolIsCopiedAsItIs) {
    International aIntn(2057, 2057);
    EXPECT_EQ(Text(aIntn.GetCurr(-123456, 2)),
              "-\xA3"
              "1,234.56");
    aIntn.SetCurrSymbol(String());
    EXPECT_EQ(Text(aIntn.GetCurr(-123456, 2)), "-1,234.56");
    const std::string aLong(200, 'E');
    aIntn.SetCurrSymbol(String(aLong.c_str()));
    aIntn.SetCurrPositiveFormat(3);
    EXPECT_EQ(Text(aIntn.GetCurr(1, 2)), "0.01 " + aLong);
}

// ---- Percent ----------------------------------------------------------------------------------

TEST_F(IntnFormatTest, PercentPatterns) {
    struct {
        USHORT nPattern;
        LONG nValue;
        const char* pExpected;
    } const aCases[] = {
        {0, 5, "5%"},
        {0, -5, "-5%"},
        {1, 5, "5 %"},
        {1, 0, "0 %"},
        {2, 5, "%5"},
        {2, -12, "%-12"},
        {3, 5, "5"},
        {0xFFFF, -5, "-5"},
        {0, 1234567, "1234567%"},  // no separators
        {0, LONG(0x80000000u), "-2147483648%"},
        {1, 2147483647, "2147483647 %"},
    };
    International aIntn(1031, 1031);
    for (const auto& c : aCases) {
        aIntn.SetPercentFormat(c.nPattern);
        EXPECT_EQ(Text(aIntn.GetPercent(c.nValue)), c.pExpected) << c.nPattern << " " << c.nValue;
        // The number is String's own decimal text.
        if (c.nPattern == 3) {
            EXPECT_EQ(Text(aIntn.GetPercent(c.nValue)), Text(String(c.nValue)));
        }
    }
}

// ---- Times and durations ----------------------------------------------------------------------

struct TimeCase {
    TimeFormat eClock;
    BYTE bLeadingZero;
    LONG nPacked;
    BYTE bSec;
    BYTE b100Sec;
    const char* pExpected;
};

TEST_F(IntnFormatTest, TimeOfDay) {
    // Separators ':' and '.', morning " am", afternoon " pm", 24-hour suffix " h".
    const TimeCase aCases[] = {
        {HOUR_12, 0, 30 * 10000, 0, 0, "12:30 am"},  // hour 0 shows as 12
        {HOUR_12, 1, 30 * 10000, 0, 0, "12:30 am"},
        {HOUR_12, 0, 1000000, 0, 0, "1:00 am"},
        {HOUR_12, 1, 1000000, 0, 0, "01:00 am"},
        {HOUR_12, 0, 11595999, 1, 1, "11:59:59.99 am"},
        {HOUR_12, 0, 12000000, 0, 0, "12:00 pm"},
        {HOUR_12, 0, 13050907, 1, 0, "1:05:09 pm"},
        {HOUR_12, 0, 23590000, 0, 0, "11:59 pm"},
        {HOUR_12, 0, 24000000, 0, 0, "12:00 am"},  // hours are not reduced by Time
        {HOUR_12, 0, 25000000, 0, 0, "1:00 am"},
        {HOUR_12, 0, 36000000, 0, 0, "12:00 pm"},
        {HOUR_12, 0, -13050907, 1, 0, "1:05:09 pm"},  // the absolute value
        {HOUR_24, 0, 13050907, 1, 1, "13:05:09.07 h"},
        {HOUR_24, 0, 13050907, 0, 1, "13:05 h"},  // hundredths only with seconds
        {HOUR_24, 0, 5050907, 0, 0, "5:05 h"},
        {HOUR_24, 1, 5050907, 0, 0, "05:05 h"},
        {HOUR_24, 0, 25000000, 0, 0, "1:00 h"},  // hours mod 24
        {HOUR_24, 1, 0, 1, 1, "00:00:00.00 h"},
        {HOUR_24, 0, -30000, 1, 0, "0:03:00 h"},
    };
    for (const TimeCase& c : aCases) {
        International aIntn(1033, 1033);
        aIntn.SetTimeFormat(c.eClock);
        aIntn.SetTimeLeadingZero(c.bLeadingZero);
        aIntn.SetTimeAM(" am");
        aIntn.SetTimePM(" pm");
        aIntn.SetTimeStr(" h");
        EXPECT_EQ(Text(aIntn.GetTime(Time(c.nPacked), c.bSec, c.b100Sec)), c.pExpected)
            << c.nPacked << " clock " << int(c.eClock);
    }
}

TEST_F(IntnFormatTest, Durations) {
    // A negative duration starts with a blank and has no minus sign.
    const TimeCase aCases[] = {
        {HOUR_24, 1, -25300000, 1, 0, " 25:30:00"},
        {HOUR_24, 0, -25300000, 1, 0, " 25:30:00"},
        {HOUR_24, 1, -5300000, 0, 0, " 05:30"},
        {HOUR_24, 0, -5300000, 0, 0, " 5:30"},
        {HOUR_24, 0, -1, 1, 1, " 0:00:00.01"},
        {HOUR_24, 1, -150, 1, 0, " 00:00:01"},
        {HOUR_24, 0, 5300000, 0, 1, "5:30"},  // hundredths only with seconds
        {HOUR_24, 0, 0, 0, 0, "0:00"},
        {HOUR_24, 1, 0, 0, 0, "00:00"},
        {HOUR_24, 0, 999000000, 1, 0, "999:00:00"},  // hours unreduced, no clock texts
        {HOUR_12, 0, 1305000000, 0, 0, "1305:00"},
        {HOUR_12, 1, 2147483647, 1, 1, "2147:48:36.47"},
        {HOUR_12, 1, -2147483647, 1, 1, " 2147:48:36.47"},
    };
    for (const TimeCase& c : aCases) {
        International aIntn(1031, 1031);
        aIntn.SetTimeFormat(c.eClock);
        aIntn.SetTimeLeadingZero(c.bLeadingZero);
        aIntn.SetTimeAM(" am");
        aIntn.SetTimePM(" pm");
        aIntn.SetTimeStr(" Uhr");
        EXPECT_EQ(Text(aIntn.GetDuration(Time(c.nPacked), c.bSec, c.b100Sec)), c.pExpected)
            << c.nPacked;
    }
    // The duration of a time difference, as a caller gets it.
    const International aGerman(1031, 1031);
    EXPECT_EQ(Text(aGerman.GetDuration(Time(8, 0) - Time(33, 30), 1, 0)), " 25:30:00");
    EXPECT_EQ(Text(aGerman.GetDuration(Time(-1505), 1, 1)), " 00:00:15.05");
}

TEST_F(IntnFormatTest, TimeSeparatorsComeFromTheRecord) {
    International aIntn(1040, 1040);  // Italian: "." between the fields, ":" before hundredths
    EXPECT_EQ(Text(aIntn.GetTime(Time(13, 5, 9, 7), 1, 1)), "13.05.09:07");
    EXPECT_EQ(Text(aIntn.GetDuration(Time(-25300907), 1, 1)), " 25.30.09:07");
    aIntn.SetTimeSep('\0');
    EXPECT_EQ(Text(aIntn.GetTime(Time(13, 5, 9, 7), 1, 1)), "130509:07");
}

// ---- Dates --------------------------------------------------------------------------------------

struct DateCase {
    DateFormat eOrder;
    char cSep;
    BYTE bDayZero;
    BYTE bMonthZero;
    BYTE bCentury;
    ULONG nPacked;
    const char* pExpected;
};

TEST_F(IntnFormatTest, ShortDate) {
    const DateCase aCases[] = {
        {MDY, '/', 0, 0, 0, 20240305, "3/5/24"},
        {DMY, '.', 1, 1, 0, 20240305, "05.03.24"},
        {YMD, '-', 1, 1, 1, 20240305, "2024-03-05"},
        {DateFormat(3), '-', 1, 1, 1, 20240305, "2024-03-05"},  // any other order is YMD
        {DateFormat(3), '-', 0, 0, 0, 20240305, "24-3-5"},
        {DMY, '.', 0, 0, 1, 20241231, "31.12.2024"},
        {DMY, '.', 1, 1, 0, 20050101, "01.01.05"},  // year mod 100, two digits
        {DMY, '.', 1, 1, 0, 20000101, "01.01.00"},
        {DMY, '.', 1, 1, 1, 990101, "01.01.0099"},  // four digits with leading zeros
        {DMY, '.', 1, 1, 1, 101, "01.01.0000"},
        {DMY, '.', 1, 1, 1, 99991231, "31.12.9999"},
        {MDY, '/', 1, 1, 1, 20241300, "13/00/2024"},  // unchecked packed dates
        {MDY, '\0', 1, 1, 0, 20240305, "030524"},
    };
    for (const DateCase& c : aCases) {
        International aIntn(1033, 1033);
        aIntn.SetDateFormat(c.eOrder);
        aIntn.SetDateSep(c.cSep);
        aIntn.SetDateDayLeadingZero(c.bDayZero);
        aIntn.SetDateMonthLeadingZero(c.bMonthZero);
        aIntn.SetDateCentury(c.bCentury);
        EXPECT_EQ(Text(aIntn.GetDate(Date(c.nPacked))), c.pExpected) << c.nPacked;
    }
}

struct LongDateCase {
    DateFormat eOrder;
    DayOfWeekFormat eDayOfWeek;
    MonthFormat eMonth;
    BYTE bDayZero;
    BYTE bCentury;
    ULONG nPacked;
    const char* pExpected;  // UTF-8
};

TEST_F(IntnFormatTest, LongDate) {
    // German names; texts after the day of week ", ", the day ". ", the month " ", the year
    // " r." (the last part keeps its text too).
    const LongDateCase aCases[] = {
        {DMY, DAYOFWEEK_LONG, MONTH_LONG, 0, 1, 20240305, "Dienstag, 5. März 2024 r."},
        {DMY, DAYOFWEEK_SHORT, MONTH_SHORT, 1, 1, 20240305, "Di, 05. Mrz 2024 r."},
        {DMY, DAYOFWEEK_NONE, MONTH_NORMAL, 0, 0, 20240305, "5. 3 24 r."},
        {DMY, DayOfWeekFormat(3), MONTH_ZERO, 0, 0, 20240305, "5. 03 24 r."},
        {MDY, DAYOFWEEK_LONG, MONTH_LONG, 0, 1, 20241231, "Dienstag, Dezember 31. 2024 r."},
        {YMD, DAYOFWEEK_LONG, MONTH_LONG, 0, 1, 20240101, "Montag, 2024 r.Januar 1. "},
        {DateFormat(3), DAYOFWEEK_NONE, MONTH_LONG, 0, 0, 20240101, "24 r.Januar 1. "},
        {DMY, DAYOFWEEK_LONG, MONTH_LONG, 0, 1, 20240107, "Sonntag, 7. Januar 2024 r."},
        {DMY, DAYOFWEEK_SHORT, MONTH_LONG, 0, 1, 10101, "Mo, 1. Januar 0001 r."},
        // An unchecked month outside 1 to 12 has no name.
        {DMY, DAYOFWEEK_NONE, MONTH_LONG, 0, 1, 20241305, "5.  2024 r."},
        {DMY, DAYOFWEEK_NONE, MONTH_SHORT, 0, 1, 20240005, "5.  2024 r."},
    };
    for (const LongDateCase& c : aCases) {
        International aIntn(1031, 1031);
        aIntn.SetLongDateFormat(c.eOrder);
        aIntn.SetLongDateDayOfWeekFormat(c.eDayOfWeek);
        aIntn.SetLongDateMonthFormat(c.eMonth);
        aIntn.SetLongDateDayLeadingZero(c.bDayZero);
        aIntn.SetLongDateCentury(c.bCentury);
        aIntn.SetLongDateDayOfWeekSep(", ");
        aIntn.SetLongDateDaySep(". ");
        aIntn.SetLongDateMonthSep(" ");
        aIntn.SetLongDateYearSep(" r.");
        EXPECT_EQ(Text(aIntn.GetLongDate(Date(c.nPacked))), Latin1(c.pExpected)) << c.nPacked;
    }
    // Without a day-of-week form, its text is left out too.
    International aIntn(1031, 1031);
    aIntn.SetLongDateDayOfWeekFormat(DAYOFWEEK_NONE);
    EXPECT_EQ(Text(aIntn.GetLongDate(kMarch5)), Latin1("5. März 2024"));
}

// A format value outside the named ones (a resource file may supply any number) is a value
// of the enum all the same and takes the formatters' fall-back branch: a date order other than
// MDY and DMY is year-month-day, an unknown day-of-week form shows no day, an unknown month form
// writes the month's name, an unknown clock is the 24-hour clock.
TEST_F(IntnFormatTest, UnnamedFormatValuesTakeTheFallBack) {
    for (USHORT nValue : {USHORT(4), USHORT(7), USHORT(0x100), USHORT(0xFFFF)}) {
        International aIntn(1031, 1031);
        aIntn.SetDateFormat(DateFormat(nValue));
        aIntn.SetDateSep('-');
        aIntn.SetDateCentury(1);
        EXPECT_EQ(Text(aIntn.GetDate(kMarch5)), "2024-03-05") << nValue;

        aIntn.SetLongDateFormat(DateFormat(nValue));
        aIntn.SetLongDateDayOfWeekFormat(DayOfWeekFormat(nValue));
        aIntn.SetLongDateMonthFormat(MonthFormat(nValue));
        aIntn.SetLongDateDayOfWeekSep(", ");
        aIntn.SetLongDateDaySep("|");
        aIntn.SetLongDateMonthSep("|");
        aIntn.SetLongDateYearSep("|");
        aIntn.SetLongDateCentury(1);
        EXPECT_EQ(Text(aIntn.GetLongDate(kMarch5)), Latin1("2024|März|5|")) << nValue;

        aIntn.SetTimeFormat(TimeFormat(nValue));
        aIntn.SetTimeLeadingZero(1);
        aIntn.SetTimeAM(" am");
        aIntn.SetTimePM(" pm");
        aIntn.SetTimeStr(" h");
        EXPECT_EQ(Text(aIntn.GetTime(Time(13, 5), 0, 0)), "13:05 h") << nValue;
        EXPECT_EQ(aIntn.GetTimeFormat(), TimeFormat(nValue));
    }
}

// Every language's names, as the long date writes them, are ISO 8859-1 text: one byte per
// character, printable, and no UTF-8 sequence left in them.
TEST_F(IntnFormatTest, EveryLanguageWritesItsNamesInIso88591) {
    const USHORT nCount = International::GetAvailableLanguageCount();
    ASSERT_GT(nCount, 1);
    for (USHORT nPos = 1; nPos < nCount; ++nPos) {
        const LanguageId eLanguage = International::GetAvailableLanguage(nPos);
        SCOPED_TRACE(eLanguage);
        International aIntn(eLanguage, 1031);
        aIntn.SetLongDateFormat(YMD);
        aIntn.SetLongDateCentury(1);
        aIntn.SetLongDateYearSep("|");
        aIntn.SetLongDateDayOfWeekSep("|");
        aIntn.SetLongDateMonthSep("|");
        aIntn.SetLongDateDaySep("");
        std::vector<std::string> aNames;
        for (MonthFormat eMonth : {MONTH_SHORT, MONTH_LONG}) {
            for (DayOfWeekFormat eDay : {DAYOFWEEK_SHORT, DAYOFWEEK_LONG}) {
                aIntn.SetLongDateMonthFormat(eMonth);
                aIntn.SetLongDateDayOfWeekFormat(eDay);
                // The first days of 2024's months fall on all seven days of the week.
                for (USHORT nMonth = 1; nMonth <= 12; ++nMonth) {
                    const Date aDate(1, nMonth, 2024);
                    const std::string aText = Text(aIntn.GetLongDate(aDate));
                    // "<day name>|2024|<month name>|<day>"
                    const size_t n1 = aText.find('|'), n2 = aText.find('|', n1 + 1),
                                 n3 = aText.find('|', n2 + 1);
                    ASSERT_NE(n3, std::string::npos) << aText;
                    EXPECT_EQ(aText.substr(n1 + 1, n2 - n1 - 1), "2024");
                    const std::string aDay = aText.substr(0, n1);
                    const std::string aMonth = aText.substr(n2 + 1, n3 - n2 - 1);
                    EXPECT_EQ(aDay, Text(eDay == DAYOFWEEK_LONG
                                             ? aIntn.GetDayText(aDate.GetDayOfWeek())
                                             : aIntn.GetAbbrevDayText(aDate.GetDayOfWeek())));
                    EXPECT_EQ(aMonth,
                              Text(eMonth == MONTH_LONG ? aIntn.GetMonthText(nMonth)
                                                        : aIntn.GetAbbrevMonthText(nMonth)));
                    aNames.push_back(aDay);
                    aNames.push_back(aMonth);
                }
            }
        }
        for (const std::string& aName : aNames) {
            EXPECT_FALSE(aName.empty());
            EXPECT_LE(aName.size(), 13u) << aName;  // "segunda-feira" is the longest
            for (size_t i = 0; i < aName.size(); ++i) {
                const unsigned char c = static_cast<unsigned char>(aName[i]);
                EXPECT_TRUE((c >= 0x20 && c < 0x7F) || c >= 0xA0) << Utf8(aName);
                // A UTF-8 lead byte before a continuation byte: a text left in UTF-8.
                if (c >= 0xC2 && c <= 0xDF && i + 1 < aName.size()) {
                    const unsigned char d = static_cast<unsigned char>(aName[i + 1]);
                    EXPECT_FALSE(d >= 0x80 && d <= 0xBF) << Utf8(aName);
                }
            }
            // One byte per character: ISO 8859-1 to UTF-8 and back gives the same bytes.
            EXPECT_EQ(Latin1(Utf8(aName)), aName);
        }
    }
}

}  // namespace
