// What the locale-data and formatting tests share: text helpers, and the published table of
// the built-in country formats, one row per format identifier in the registry's order.
#ifndef QUARN_TESTS_INTL_COUNTRYROWS_HPP
#define QUARN_TESTS_INTL_COUNTRYROWS_HPP

#include <quarn/core/string.hpp>
#include <quarn/intl/isolang.hpp>

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

namespace quarn_test {

// The bytes of a String, for comparisons with expected texts.
inline std::string Text(const String& r) { return std::string(r.GetBuffer(), r.Len()); }

// UTF-8 to ISO 8859-1 by iconv; fails the test on a character outside ISO 8859-1.
inline std::string Latin1(const std::string& aUtf8) {
    // iconv_open takes the target encoding first and the source second, so swapping the two names
    // would turn the conversion round.
    iconv_t h = iconv_open("ISO-8859-1", "UTF-8");
    // A failed open is reported as the value -1 and not as null. EXPECT is used because the ASSERT
    // macros return without a value, which a function returning std::string cannot do.
    EXPECT_NE(h, iconv_t(-1));
    // iconv wants a pointer to writable characters, so the input is copied; aUtf8 stays whole for
    // the failure message below.
    std::string aIn(aUtf8);
    // A character of ISO 8859-1 takes one byte there and one or two in UTF-8, so the result is
    // never longer than the input. The extra byte keeps the buffer non-empty even for an empty
    // text.
    std::string aOut(aIn.size() + 1, '\0');
    // iconv moves pIn and pOut forward as it works, so they serve only as cursors; the strings
    // keep the starts of both buffers.
    char* pIn = &aIn[0];
    char* pOut = &aOut[0];
    // Both counts are bytes still left, which iconv lowers as it reads and writes. nOut therefore
    // ends as the unused room, not as the length of the result.
    size_t nIn = aIn.size(), nOut = aOut.size();
    const size_t nRet = iconv(h, &pIn, &nIn, &pOut, &nOut);
    // The result is already in nRet, so the descriptor is released before the check and a failed
    // conversion does not leak it.
    iconv_close(h);
    EXPECT_NE(nRet, size_t(-1)) << aUtf8;
    // Cuts the buffer to the bytes written. For "£" the input has 2 bytes and the buffer 3; one
    // byte is written, nOut ends at 2, and 3 - 2 leaves a length of 1. After a failed conversion
    // only the part converted before the stop remains.
    aOut.resize(aOut.size() - nOut);
    return aOut;
}

// The rows fill this aggregate by position, so a field added or moved here shifts the meaning of
// every row that follows the old order. The pointers refer to string literals, which live for the
// whole program and are never freed. Symbols such as £ and ¥ take two bytes in these texts and one
// after Latin1.
struct FormatRow {
    // The low ten bits name the language and the bits above them the regional variant. 20 is a
    // language alone, and 1044 (20 + 1024) and 2068 (20 + 2048) are variants of it; all three
    // carry the same formats. The rows are not in numeric order, so a search by identifier has to
    // be linear.
    LanguageId eLanguage;
    // Order, zero padding and year width all vary by row. 5 March 2024 reads 3/5/24 in row 1033,
    // 5.3.2024 in row 1035 and 2024-03-05 in row 1053.
    const char* pDate;
    // Braces set the parts apart from literal text, so the "de" in many rows and the "ta" after
    // the month in row 1035 are plain characters. The day of the week may be absent, as in row
    // 1030, and row 1055 uses numbers with dots although its short date has slashes.
    const char* pLongDate;
    // The separator before the hundredths is separate from the one between hours, minutes and
    // seconds: rows 1040 and 1053 use dots first and a colon last. The quotes around the 12-hour
    // texts make the leading space of " AM" part of the value.
    const char* pTime;
    // The first sample shows both separators and the second the leading zero. Row 5127 has
    // 1234.56, so no thousands separator, and row 3081 has .50, so no zero before the point.
    const char* pNumbers;
    // The two pattern numbers are independent. Negative pattern 11 goes with positive pattern 0 in
    // row 13322 and with 2 in row 1030, and both put the minus between a spaced symbol and the
    // digits. A fourth item appears only where the decimals differ from 2, such as the 0 in row
    // 1041.
    const char* pCurrency;
    // This is the negative pattern applied to the symbol and separators of the same row: pattern 0
    // gives ($1,234.56), 1 gives -$1,234.56 and 8 gives -1.234,56 DM. Two decimals are shown even
    // where the currency column says 0, as in -¥1,234.56.
    const char* pExample;
    // Rule 0 numbers weeks from the one holding 1 January, rule 1 from the one holding 4 January.
    // With a Monday start, 2 January 2005 is in week 1 under rule 0 but in week 53 under rule 1.
    // No row uses rule 2.
    const char* pWeek;
    // Each row with a decimal comma has a semicolon here, so a list of numbers such as 1,5;2 can
    // be split without doubt. Some rows with a decimal point use the semicolon too, so it cannot
    // be derived from the decimal separator.
    const char* pList;
};

// clang-format off
// One row per format identifier (UTF-8):
//   date       the short date: {D}/{DD} day without/with zero, {M}/{MM} month, {YY}/{YYYY}
//              year, joined by the date separator in the date order;
//   long date  {ddd}/{dddd} day-of-week form 1/2, {M} {MM} {MMM} {MMMM} month forms 0 to 3,
//              each part followed by its text;
//   time       {H}/{HH} hour, separators, hundredths; 12-hour with its morning/afternoon texts;
//   numbers    1234.56 and 0.50 with the separators and the zero before the separator;
//   currency   positive / negative pattern, symbol, ISO code, decimals when not 2;
//   example    -1234.56 as a currency amount; week: first day and week rule; list separator.
inline const FormatRow kFormatRows[] = {
    {1078, "{YY}/{MM}/{DD}", "{DD} {MMMM} {YYYY}", "{HH}:{mm}:{ss}.{hh} 12-hour \"\" \"nm\"", "1,234.56 / 0.50", "2 / 2, \"R\", ZAR", "R-1,234.56", "Su 0", ";"},
    {11274, "{D}/{MM}/{YY}", "{dddd} {D} de {MMMM} de {YYYY}", "{H}:{mm}:{ss}.{hh}", "1,234.56 / 0.50", "0 / 0, \"$\", ARS", "($1,234.56)", "Su 0", ","},
    {3081, "{D}/{MM}/{YY}", "{dddd}, {D} {MMMM} {YYYY}", "{H}:{mm}:{ss}.{hh}", "1,234.56 / .50", "0 / 1, \"$\", AUD", "-$1,234.56", "Mo 0", ","},
    {3079, "{DD}.{MM}.{YYYY}", "{dddd}, {DD}. {MMMM} {YYYY}", "{HH}:{mm}:{ss}.{hh}", "1.234,56 / 0,50", "2 / 9, \"S\", ATS", "-S 1.234,56", "Mo 0", ";"},
    {2067, "{D}/{MM}/{YY}", "{dddd} {D} {MMMM} {YYYY}", "{H}:{mm}:{ss}.{hh}", "1.234,56 / 0,50", "3 / 8, \"BF\", BEF", "-1.234,56 BF", "Mo 0", ";"},
    {2060, "{D}/{MM}/{YY}", "{dddd} {D} {MMMM} {YYYY}", "{H}:{mm}:{ss}.{hh}", "1.234,56 / 0,50", "3 / 8, \"FB\", BEF", "-1.234,56 FB", "Mo 0", ";"},
    {1046, "{DD}/{MM}/{YY}", "{dddd}, {D} de {MMMM} de {YYYY}", "{HH}:{mm}:{ss}.{hh}", "1.234,56 / 0,50", "2 / 9, \"R$\", BRC", "-R$ 1.234,56", "Su 0", ";"},
    {4105, "{DD}/{MM}/{YY}", "{MMMM} {D}, {YYYY}", "{HH}:{mm}:{ss}.{hh} 12-hour \" AM\" \" PM\"", "1,234.56 / 0.50", "0 / 1, \"$\", CAD", "-$1,234.56", "Su 0", ","},
    {3084, "{YY}-{MM}-{DD}", "{D} {MMMM}, {YYYY}", "{HH}:{mm}:{ss}.{hh}", "1 234,56 / 0,50", "3 / 8, \"$\", CAD", "-1 234,56 $", "Su 0", ";"},
    {1027, "{DD}/{MM}/{YY}", "{dddd},{D} / {MMMM} / {YYYY}", "{HH}:{mm}:{ss}.{hh}", "1.234,56 / 0,50", "3 / 8, \"PTA\", ESP, 0", "-1.234,56 PTA", "Mo 0", ";"},
    {13322, "{D}/{MM}/{YY}", "{dddd} {D} de {MMMM} de {YYYY}", "{H}:{mm}:{ss}.{hh} 12-hour \" AM\" \" PM\"", "1,234.56 / 0.50", "0 / 11, \"Ch$\", CLP", "Ch$ -1,234.56", "Su 0", ","},
    {9226, "{D}/{MM}/{YY}", "{dddd} {D} de {MMMM} de {YYYY}", "{H}:{mm}:{ss}.{hh} 12-hour \" AM\" \" PM\"", "1,234.56 / 0.50", "0 / 0, \"C$\", COP", "(C$1,234.56)", "Su 0", ","},
    {12298, "{D}/{MM}/{YY}", "{dddd} {D} de {MMMM} de {YYYY}", "{H}:{mm}:{ss}.{hh} 12-hour \" AM\" \" PM\"", "1,234.56 / 0.50", "0 / 2, \"S/\", ECS", "S/-1,234.56", "Su 0", ","},
    {1030, "{DD}-{MM}-{YY}", "{D}. {MMMM} {YYYY}", "{HH}:{mm}:{ss}.{hh}", "1.234,56 / 0,50", "2 / 11, \"kr\", DKK", "kr -1.234,56", "Mo 1", ";"},
    {1043, "{D}-{MM}-{YY}", "{dddd} {D} {MMMM} {YYYY}", "{H}:{mm}:{ss}.{hh}", "1.234,56 / 0,50", "2 / 12, \"F\", NLG", "F 1.234,56-", "Mo 0", ";"},
    {6153, "{DD}/{MM}/{YY}", "{DD} {MMMM} {YYYY}", "{HH}:{mm}:{ss}.{hh}", "1,234.56 / 0.50", "0 / 1, \"£\", IEP", "-£1,234.56", "Mo 0", ","},
    {1035, "{D}.{M}.{YYYY}", "{D}. {MMMM}ta {YYYY}", "{H}:{mm}:{ss}.{hh}", "1 234,56 / 0,50", "3 / 8, \"mk\", FIM", "-1 234,56 mk", "Mo 1", ";"},
    {1036, "{DD}/{MM}/{YYYY}", "{dddd} {D} {MMMM} {YYYY}", "{HH}:{mm}:{ss}.{hh}", "1 234,56 / 0,50", "3 / 8, \"F\", FRF", "-1 234,56 F", "Mo 0", ";"},
    {1031, "{DD}.{MM}.{YY}", "{dddd}, {D}. {MMMM} {YYYY}", "{HH}:{mm}:{ss}.{hh}", "1.234,56 / 0,50", "3 / 8, \"DM\", DEM", "-1.234,56 DM", "Mo 1", ";"},
    {1032, "{D}/{M}/{YYYY}", "{dddd},{D} {MMMM} {YYYY}", "{H}:{mm}:{ss}.{hh}", "1.234,56 / ,50", "3 / 8, \"Drs\", GRD", "-1.234,56 Drs", "Mo 0", ";"},
    {4106, "{D}/{MM}/{YY}", "{dddd} {D} de {MMMM} de {YYYY}", "{H}:{mm}:{ss}.{hh} 12-hour \" AM\" \" PM\"", "1,234.56 / 0.50", "0 / 0, \"Q\", GTQ", "(Q1,234.56)", "Su 0", ","},
    {1039, "{D}.{MM}.{YYYY}", "{D}. {MMMM}, {YYYY}", "{H}:{mm}:{ss}.{hh}", "1.234,56 / ,50", "3 / 8, \"kr\", ISK", "-1.234,56 kr", "Mo 1", ";"},
    {1057, "{DD}/{MM}/{YY}", "{DD} {MMMM} {YYYY}", "{H}:{mm}:{ss}.{hh}", "1.234,56 / 0,50", "0 / 0, \"Rp\", IDR, 0", "(Rp1.234,56)", "Mo 0", ";"},
    {1040, "{DD}/{MM}/{YY}", "{dddd} {DD} {MMMM} {YYYY}", "{H}.{mm}.{ss}:{hh}", "1.234,56 / 0,50", "2 / 9, \"L.\", ITL, 0", "-L. 1.234,56", "Mo 1", ";"},
    {5132, "{DD}/{MM}/{YY}", "{dddd} {D} {MMMM} {YYYY}", "{HH}:{mm}:{ss}.{hh}", "1 234,56 / 0,50", "3 / 8, \"F\", LUF", "-1 234,56 F", "Mo 0", ";"},
    {4103, "{DD}.{MM}.{YY}", "{dddd},{D}.{MMMM} {YYYY}", "{HH}:{mm}:{ss}.{hh}", "1 234,56 / 0,50", "3 / 8, \"F\", LUF", "-1 234,56 F", "Mo 1", ";"},
    {5127, "{DD}.{MM}.{YY}", "{dddd},{D}.{MMMM} {YYYY}", "{HH}:{mm}:{ss}.{hh}", "1234.56 / 0.50", "2 / 2, \"CHF\", CHF", "CHF-1234.56", "Mo 1", ";"},
    {1038, "{YYYY}.{MM}.{DD}", "{YYYY}.{MMMM} {D}.", "{H}:{mm}:{ss}.{hh}", "1 234,56 / 0,50", "3 / 8, \"FT\", HUF", "-1 234,56 FT", "Mo 0", ";"},
    {8201, "{DD}/{MM}/{YYYY}", "{dddd},{MMMM} {DD},{YYYY}", "{HH}:{mm}:{ss}.{hh} 12-hour \" AM\" \" PM\"", "1,234.56 / 0.50", "0 / 1, \"J$\", JMD", "-J$1,234.56", "Su 0", ","},
    {1041, "{YY}-{MM}-{DD}", "{YYYY} {MMMM} {D}", "{H}:{mm}:{ss}.{hh}", "1,234.56 / 0.50", "0 / 1, \"¥\", JPY, 0", "-¥1,234.56", "Mo 0", ";"},
    {2058, "{D}/{MM}/{YY}", "{dddd} {D} de {MMMM} de {YYYY}", "{H}:{mm}:{ss}.{hh} 12-hour \" AM\" \" PM\"", "1,234.56 / 0.50", "0 / 0, \"N$\", MXN", "(N$1,234.56)", "Su 0", ","},
    {20, "{DD}.{MM}.{YY}", "{DD}. {MMMM} {YYYY}", "{HH}:{mm}:{ss}.{hh}", "1.234,56 / 0,50", "0 / 3, \"kr\", NOK", "kr1.234,56-", "Mo 1", ";"},
    {1044, "{DD}.{MM}.{YY}", "{DD}. {MMMM} {YYYY}", "{HH}:{mm}:{ss}.{hh}", "1.234,56 / 0,50", "0 / 3, \"kr\", NOK", "kr1.234,56-", "Mo 1", ";"},
    {2068, "{DD}.{MM}.{YY}", "{DD}. {MMMM} {YYYY}", "{HH}:{mm}:{ss}.{hh}", "1.234,56 / 0,50", "0 / 3, \"kr\", NOK", "kr1.234,56-", "Mo 1", ";"},
    {5129, "{D}/{MM}/{YY}", "{dddd}, {D} {MMMM} {YYYY}", "{HH}:{mm}:{ss}.{hh}", "1,234.56 / 0.50", "0 / 1, \"$\", NZD", "-$1,234.56", "Mo 0", ","},
    {6154, "{D}/{MM}/{YY}", "{dddd} {D} de {MMMM} de {YYYY}", "{H}:{mm}:{ss}.{hh} 12-hour \" AM\" \" PM\"", "1,234.56 / 0.50", "0 / 0, \"B\", PAB", "(B1,234.56)", "Su 0", ","},
    {15370, "{D}/{MM}/{YY}", "{dddd} {D} de {MMMM} de {YYYY}", "{H}:{mm}:{ss}.{hh} 12-hour \" AM\" \" PM\"", "1,234.56 / 0.50", "0 / 0, \"G\", PYG", "(G1,234.56)", "Mo 0", ","},
    {10250, "{D}/{MM}/{YY}", "{dddd} {D} de {MMMM} de {YYYY}", "{H}:{mm}:{ss}.{hh} 12-hour \" AM\" \" PM\"", "1,234.56 / 0.50", "0 / 2, \"S/\", PES", "S/-1,234.56", "Su 0", ","},
    {2070, "{DD}-{MM}-{YYYY}", "{dddd}, {D} de {MMMM} de {YYYY}", "{H}:{mm}:{ss}.{hh}", "1.234,56 / 0,50", "3 / 8, \"Esc.\", PTE", "-1.234,56 Esc.", "Mo 0", ";"},
    {1034, "{D}/{MM}/{YY}", "{dddd} {D} de {MMMM} de {YYYY}", "{H}:{mm}:{ss}.{hh}", "1.234,56 / ,50", "2 / 9, \"Pts\", ESP, 0", "-Pts 1.234,56", "Mo 0", ";"},
    {3082, "{D}/{MM}/{YY}", "{dddd} {D} de {MMMM} de {YYYY}", "{H}:{mm}:{ss}.{hh}", "1.234,56 / ,50", "2 / 9, \"Pts\", ESP, 0", "-Pts 1.234,56", "Mo 0", ";"},
    {1053, "{YYYY}-{MM}-{DD}", "{D} {MMMM} {YYYY}", "{HH}.{mm}.{ss}:{hh}", "1 234,56 / 0,50", "3 / 8, \"kr\", SEK", "-1 234,56 kr", "Mo 1", ";"},
    {4108, "{D}.{MM}.{YY}", "{dddd}, {DD}. {MMMM} {YYYY}", "{HH}:{mm}:{ss}.{hh}", "1'234.56 / 0.50", "2 / 11, \"Fr.\", CHF", "Fr. -1'234.56", "Mo 1", ";"},
    {2055, "{D}.{MM}.{YY}", "{dddd}, {DD}. {MMMM} {YYYY}", "{HH}:{mm}:{ss}.{hh}", "1'234.56 / 0.50", "2 / 11, \"Fr.\", CHF", "Fr. -1'234.56", "Mo 1", ";"},
    {2064, "{D}.{MM}.{YY}", "{dddd}, {DD}. {MMMM} {YYYY}", "{HH}:{mm}:{ss}.{hh}", "1'234.56 / 0.50", "2 / 11, \"Fr.\", CHF", "Fr. -1'234.56", "Mo 1", ";"},
    {1055, "{DD}/{MM}/{YY}", "{DD}.{MM}.{YY}", "{H}:{mm}:{ss}.{hh}", "1.234,56 / 0,50", "0 / 1, \"TL\", TRL", "-TL1.234,56", "Mo 0", ";"},
    {2057, "{DD}/{MM}/{YY}", "{DD} {MMMM} {YYYY}", "{HH}:{mm}:{ss}.{hh}", "1,234.56 / 0.50", "0 / 1, \"£\", GBP", "-£1,234.56", "Mo 0", ","},
    {1033, "{M}/{D}/{YY}", "{dddd}, {MMMM} {DD}, {YYYY}", "{H}:{mm}:{ss}.{hh} 12-hour \" AM\" \" PM\"", "1,234.56 / .50", "0 / 1, \"$\", USD", "-$1,234.56", "Su 0", ","},
    {14346, "{D}/{MM}/{YY}", "{dddd} {D} de {MMMM} de {YYYY}", "{H}:{mm}:{ss}.{hh} 12-hour \" AM\" \" PM\"", "1,234.56 / 0.50", "2 / 0, \"NU$\", UYU", "(NU$1,234.56)", "Mo 0", ","},
    {8202, "{D}/{MM}/{YY}", "{dddd} {D} de {MMMM} de {YYYY}", "{H}:{mm}:{ss}.{hh} 12-hour \" AM\" \" PM\"", "1,234.56 / 0.50", "0 / 11, \"Bs\", VEB", "Bs -1,234.56", "Su 0", ","},
};
// clang-format on

}  // namespace quarn_test

#endif
