// The built-in language texts and country formats, checked against tables written out here.
// The expected texts are written in UTF-8; the records hold ISO 8859-1 bytes, so every one is
// converted by the C library's iconv before it is compared.  The country rows are checked by
// writing each record back in a compact notation of the whole row (for example
// "{DD}.{MM}.{YY}" for the short date) and comparing the two.
#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdlib>
#include <quarn/core/startup.hpp>
#include <quarn/intl/intn.hpp>
#include <string>
#include <vector>

#include "intl/intn_impl.hpp"

#include "intl/countryrows.hpp"

namespace {

using quarn_test::FormatRow;
using quarn_test::Latin1;
using quarn_test::Text;
using quarn_test::kFormatRows;

// One expected set of texts, shared word for word by every identifier in aIds. An identifier whose
// abbreviations differ needs a row of its own: 3084 and 4108 have the day and month names of 1036
// but shorten them differently, so each stands apart from it.
struct LanguageSet {
    // Appears only in the trace of a failing check, next to the identifier, and takes no part in
    // the comparison.
    const char* pName;
    std::vector<LanguageId> aIds;
    // Monday is at index 0 and January at index 0 of the month arrays, the order in which the
    // record's own arrays are compared element by element.
    const char* aDays[7];
    const char* aAbbrevDays[7];
    const char* aMonths[12];
    const char* aAbbrevMonths[12];
    const char* aPages[2];
    // Character codes compared as numbers, not as ISO 8859-1 bytes, since codes such as 0x201E
    // have no place in that set. In the German row index 4 is what GetDoubleQuotationMarkStart
    // returns and index 5 what GetDoubleQuotationMarkEnd returns.
    QuotationMark aQuotes[8];
    // When false, the record's pCompareFunc must be null.
    bool bCollates;  // the set installs a language comparison
};



// clang-format off
// The language texts, in UTF-8.
const LanguageSet kLanguageSets[] = {
    {"Danish", {1030},
     {"mandag", "tirsdag", "onsdag", "torsdag", "fredag", "lørdag", "søndag"},
     {"ma", "ti", "on", "to", "fr", "lø", "sø"},
     {"januar", "februar", "marts", "april", "maj", "juni", "juli", "august", "september", "oktober", "november", "december"},
     {"jan", "feb", "mar", "apr", "maj", "juni", "juli", "aug", "sep", "okt", "nov", "dec"},
     {"f.", "ff"},
     {0x2019, 0x2019, 0x0027, 0x0027, 0x201D, 0x201D, 0x0022, 0x0022},
     false},
    {"Dutch", {1043, 2067},
     {"maandag", "dinsdag", "woensdag", "donderdag", "vrijdag", "zaterdag", "zondag"},
     {"maa", "din", "woe", "don", "vri", "zat", "zon"},
     {"januari", "februari", "maart", "april", "mei", "juni", "juli", "augustus", "september", "oktober", "november", "december"},
     {"jan", "feb", "mrt", "apr", "mei", "jun", "jul", "aug", "sep", "okt", "nov", "dec"},
     {"e.v.", "e.v."},
     {0x2018, 0x2019, 0x0027, 0x0027, 0x201C, 0x201D, 0x0022, 0x0022},
     false},
    {"English", {9, 1033, 2057, 3081, 4105, 5129, 6153, 10249, 11273, 12297, 13321},
     {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"},
     {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"},
     {"January", "February", "March", "April", "May", "June", "July", "August", "September", "October", "November", "December"},
     {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"},
     {"p.", "pp"},
     {0x2018, 0x2019, 0x0027, 0x0027, 0x201C, 0x201D, 0x0022, 0x0022},
     false},
    {"Finnish", {1035},
     {"maanantai", "tiistai", "keskiviikko", "torstai", "perjantai", "lauantai", "sunnuntai"},
     {"ma", "ti", "ke", "to", "pe", "la", "su"},
     {"tammikuu", "helmikuu", "maaliskuu", "huhtikuu", "toukokuu", "kesäkuu", "heinäkuu", "elokuu", "syyskuu", "lokakuu", "marraskuu", "joulukuu"},
     {"tammi", "helmi", "maalis", "huhti", "touko", "kesä", "heinä", "elo", "syys", "loka", "marras", "joulu"},
     {"f.", "ff"},
     {0x2019, 0x2019, 0x0027, 0x0027, 0x201D, 0x201D, 0x0022, 0x0022},
     false},
    {"French", {1036, 2060, 6156},
     {"lundi", "mardi", "mercredi", "jeudi", "vendredi", "samedi", "dimanche"},
     {"lun", "mar", "mer", "jeu", "ven", "sam", "dim"},
     {"janvier", "février", "mars", "avril", "mai", "juin", "juillet", "août", "septembre", "octobre", "novembre", "décembre"},
     {"jan", "fév", "mar", "avr", "mai", "jun", "jul", "aoû", "sep", "oct", "nov", "déc"},
     {"suivante", "suivantes"},
     {0x2018, 0x2019, 0x0027, 0x0027, 0x00AB, 0x00BB, 0x0022, 0x0022},
     true},
    {"French (Canada)", {3084},
     {"lundi", "mardi", "mercredi", "jeudi", "vendredi", "samedi", "dimanche"},
     {"lundi", "mardi", "mercr.", "jeudi", "vendr.", "sam.", "dim."},
     {"janvier", "février", "mars", "avril", "mai", "juin", "juillet", "août", "septembre", "octobre", "novembre", "décembre"},
     {"janv.", "févr.", "mars", "avr.", "mai", "juin", "juil.", "août", "sept.", "oct.", "nov.", "déc."},
     {"suivante", "suivantes"},
     {0x2018, 0x2019, 0x0027, 0x0027, 0x00AB, 0x00BB, 0x0022, 0x0022},
     true},
    {"French (Switzerland)", {4108},
     {"lundi", "mardi", "mercredi", "jeudi", "vendredi", "samedi", "dimanche"},
     {"lu", "ma", "me", "je", "ve", "sa", "di"},
     {"janvier", "février", "mars", "avril", "mai", "juin", "juillet", "août", "septembre", "octobre", "novembre", "décembre"},
     {"janv.", "févr.", "mars", "avr.", "mai", "juin", "juil.", "août", "sept.", "oct.", "nov.", "déc."},
     {"suivante", "suivantes"},
     {0x2018, 0x2019, 0x0027, 0x0027, 0x00AB, 0x00BB, 0x0022, 0x0022},
     true},
    {"German", {1031, 2055, 3079},
     {"Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag", "Sonntag"},
     {"Mo", "Di", "Mi", "Do", "Fr", "Sa", "So"},
     {"Januar", "Februar", "März", "April", "Mai", "Juni", "Juli", "August", "September", "Oktober", "November", "Dezember"},
     {"Jan", "Feb", "Mrz", "Apr", "Mai", "Jun", "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"},
     {"f", "ff"},
     {0x201A, 0x2018, 0x0027, 0x0027, 0x201E, 0x201C, 0x00BB, 0x00AB},
     true},
    {"Italian", {1040, 2064},
     {"lunedi", "martedi", "mercoledi", "giovedi", "venerdi", "sabato", "domenica"},
     {"LUN", "MAR", "MER", "GIO", "VEN", "SAB", "DOM"},
     {"gennaio", "febbraio", "marzo", "aprile", "maggio", "giugno", "luglio", "agosto", "settembre", "ottobre", "novembre", "dicembre"},
     {"GEN", "FEB", "MAR", "APR", "MAG", "GIU", "LUG", "AGO", "SET", "OTT", "NOV", "DIC"},
     {"seg.", "segg."},
     {0x2018, 0x2019, 0x0027, 0x0027, 0x201C, 0x201D, 0x0022, 0x0022},
     false},
    {"Norwegian", {20, 1044},
     {"mandag", "tirsdag", "onsdag", "torsdag", "fredag", "lørdag", "søndag"},
     {"ma", "ti", "on", "to", "fr", "lø", "sø"},
     {"januar", "februar", "marts", "april", "maj", "juni", "juli", "august", "september", "oktober", "november", "december"},
     {"jan", "feb", "mar", "apr", "maj", "juni", "juli", "aug", "sep", "okt", "nov", "dec"},
     {"f.", "ff"},
     {0x2019, 0x2019, 0x0027, 0x0027, 0x201D, 0x201D, 0x0022, 0x0022},
     false},
    {"Portuguese", {1046, 2070},
     {"segunda-feira", "terça-feira", "quarta-feira", "quinta-feira", "sexta-feira", "sábado", "domingo"},
     {"seg.", "ter.", "qua.", "qui.", "sex.", "sáb.", "dom."},
     {"janeiro", "fevereiro", "março", "abril", "maio", "junho", "julho", "agosto", "setembro", "outubro", "novembro", "dezembro"},
     {"JAN", "FEV", "MAR", "ABR", "MAI", "JUN", "JUL", "AGO", "SET", "OUT", "NOV", "DEZ"},
     {"seg.", "segs."},
     {0x2018, 0x2019, 0x0027, 0x0027, 0x201C, 0x201D, 0x0022, 0x0022},
     false},
    {"Spanish", {1034, 3082},
     {"lunes", "martes", "miércoles", "jueves", "viernes", "sábado", "domingo"},
     {"LUN", "MAR", "MIÉ", "JUE", "VIE", "SÁB", "DOM"},
     {"enero", "febrero", "marzo", "abril", "mayo", "junio", "julio", "agosto", "septiembre", "octubre", "noviembre", "diciembre"},
     {"ENE", "FEB", "MAR", "ABR", "MAY", "JUN", "JUL", "AGO", "SEP", "OCT", "NOV", "DIC"},
     {"seg.", "segs."},
     {0x2018, 0x2019, 0x0027, 0x0027, 0x201C, 0x201D, 0x0022, 0x0022},
     true},
    {"Swedish", {1053},
     {"måndag", "tisdag", "onsdag", "torsdag", "fredag", "lördag", "söndag"},
     {"må", "ti", "on", "to", "fr", "lö", "sö"},
     {"januari", "februari", "mars", "april", "maj", "juni", "juli", "augusti", "september", "oktober", "november", "december"},
     {"jan", "feb", "mar", "apr", "maj", "jun", "jul", "aug", "sep", "okt", "nov", "dec"},
     {"f.", "ff"},
     {0x2019, 0x2019, 0x0027, 0x0027, 0x201D, 0x201D, 0x0022, 0x0022},
     false},
};
// clang-format on



class LocaleDataTest : public ::testing::Test {
protected:
    // Pins the system language, so that the locale of the machine running the tests cannot reach a
    // result.
    void SetUp() override {
        setenv("LANG", "C", 1);
        // Has to follow setenv: it drops the cached system language, and the next request then
        // reads the new LANG.
        UpdateInternationalSystemTables();
    }
    // Runs after a failed test as well. The objects and references a test body declares are
    // already gone by then, so none of them outlives this call.
    void TearDown() override { DeInitQuarn(); }
};

// The arrays arrive as plain pointers and have lost their length, so the caller passes n, which
// must not exceed either array. A difference is reported with its index and the UTF-8 text, and
// the loop goes on to the remaining entries.
void ExpectTexts(const String* pActual, const char* const* pExpected, int n, const char* pWhat) {
    for (int i = 0; i < n; ++i) {
        const std::string aExpected = Latin1(pExpected[i]);
        // Lengths are compared in converted bytes: "lørdag" is seven bytes in UTF-8 but six in ISO
        // 8859-1, so a record that held UTF-8 by mistake would fail here as well as in the text
        // comparison.
        EXPECT_EQ(pActual[i].Len(), aExpected.size()) << pWhat << " " << i << " " << pExpected[i];
        EXPECT_EQ(Text(pActual[i]), aExpected) << pWhat << " " << i << " " << pExpected[i];
    }
}

// Walks every identifier of every set and compares its whole language record, so adding a language
// means adding its identifier to a row of kLanguageSets.
TEST_F(LocaleDataTest, EveryLanguageHasItsSetInIso88591) {
    for (const LanguageSet& s : kLanguageSets) {
        for (LanguageId eId : s.aIds) {
            SCOPED_TRACE(std::string(s.pName) + " " + std::to_string(eId));
            const International aIntn(eId, eId);
            const LanguageTable& r = aIntn.GetLanguageTable();
            EXPECT_EQ(r.eLanguage, eId);
            // Compares addresses, not contents: two separate objects must refer to one and the
            // same record. The second object has another format language for most identifiers,
            // which shows that the texts are chosen by the first argument alone.
            EXPECT_EQ(&r, &International(eId, 1033).GetLanguageTable());  // a registry record
            ExpectTexts(r.aDayText, s.aDays, 7, "day");
            ExpectTexts(r.aAbbrevDayText, s.aAbbrevDays, 7, "abbreviated day");
            ExpectTexts(r.aMonthText, s.aMonths, 12, "month");
            ExpectTexts(r.aAbbrevMonthText, s.aAbbrevMonths, 12, "abbreviated month");
            ExpectTexts(r.aFollowingPageText, s.aPages, 2, "following page");
            for (int i = 0; i < 8; ++i) EXPECT_EQ(r.aQuotationMark[i], s.aQuotes[i]) << i;
            // None of the sets brings character functions of its own; only the comparison function
            // may be set, and that depends on the row.
            EXPECT_EQ(r.pCharTypeFunc, nullptr);
            EXPECT_EQ(r.pLowerFunc, nullptr);
            EXPECT_EQ(r.pUpperFunc, nullptr);
            EXPECT_EQ(r.pIndexCharFunc, nullptr);
            if (!s.bCollates) {
                EXPECT_EQ(r.pCompareFunc, nullptr);
            }
            // Every byte is a printable ISO 8859-1 character.
            for (const String& rText : r.aMonthText)
                for (USHORT i = 0; i < rText.Len(); ++i)
                    EXPECT_GE(static_cast<unsigned char>(rText.GetBuffer()[i]), 0x20);
        }
    }
}

// A few literal values read through the accessors, independent of the table above and of its
// conversion from UTF-8.
TEST_F(LocaleDataTest, LanguageSetsSpotChecks) {
    const International aGerman(1031, 1031);
    // GetMonthText counts from 1, so month 3 is the entry at index 2 of the arrays above.
    EXPECT_EQ(aGerman.GetMonthText(3).Len(), 4);  // "März" is four bytes
    EXPECT_EQ(Text(aGerman.GetMonthText(3)), "M\xe4rz");
    EXPECT_EQ(Text(International(1033, 1033).GetMonthText(3)), "March");
    EXPECT_EQ(Text(International(1033, 1033).GetAbbrevDayText(TUESDAY)), "Tue");
    EXPECT_EQ(Text(International(20, 20).GetMonthText(3)), "marts");
    const International aSwiss(2055, 2055);
    EXPECT_EQ(aSwiss.GetDoubleQuotationMarkStart(), 0x201Eu);
    EXPECT_EQ(aSwiss.GetDoubleQuotationMarkEnd(), 0x201Cu);
    // Both German identifiers must yield the same comparison function, not merely one each.
    EXPECT_EQ(aSwiss.GetCompareFunc(), aGerman.GetCompareFunc());
    // The same weekday under three French identifiers gives three abbreviations, which shows that
    // 3084 and 4108 do not fall back to the set of 1036.
    EXPECT_EQ(Text(International(3084, 3084).GetAbbrevDayText(WEDNESDAY)), "mercr.");
    EXPECT_EQ(Text(International(4108, 4108).GetAbbrevDayText(WEDNESDAY)), "me");
    EXPECT_EQ(Text(International(1036, 1036).GetAbbrevDayText(WEDNESDAY)), "mer");
    // The expected literal is split after \xc1 because a hexadecimal escape takes in every hex
    // digit that follows: written in one piece, the B would become part of the escape.
    EXPECT_EQ(Text(International(3082, 3082).GetAbbrevDayText(SATURDAY)),
              "S\xc1"
              "B");
}

// The fill functions are called directly on fresh records, and the result must equal a default
// record, so an identifier without data may not leave even a partly filled one behind.
TEST_F(LocaleDataTest, IdentifiersWithoutDataLeaveARecordUnchanged) {
    // Having one kind of data does not imply the other: 1078 has a country row, which a later test
    // reads, but no texts.
    for (LanguageId eId : {1049, 0, 1023, 1078, 4}) {
        LanguageTable aTexts;
        FillLanguageTable(aTexts, eId);
        EXPECT_TRUE(aTexts == LanguageTable()) << eId;
    }
    // The reverse case is 9, which shares the English texts but has no country row.
    for (LanguageId eId : {1049, 0, 1023, 9, 1037}) {
        FormatTable aFormats;
        FillFormatTable(aFormats, eId);
        EXPECT_TRUE(aFormats == FormatTable()) << eId;
    }
}

// ---- The country rows, written back in the notation of kFormatRows -----------------------

std::string Day(BYTE bZero) {
    // The braces keep a field apart from the separators, which are copied from the record as they
    // are.
    return bZero ? "{DD}" : "{D}";
}
// A set century flag means a four-digit year.
std::string Year(BYTE bCentury) {
    return bCentury ? "{YYYY}" : "{YY}";
}

// Joins the parts without adding anything between them: each part must already carry its own
// separator at its end. Any order other than MDY and DMY is written year first.
std::string InOrder(DateFormat e, const std::string& d, const std::string& m,
                    const std::string& y) {
    switch (e) {
        case MDY:
            return m + d + y;
        case DMY:
            return d + m + y;
        default:
            return y + m + d;
    }
}

// Unlike the long date, the short date has one separator character, placed between the parts and
// not after the last. With MDY, '/', no leading zeros and no century the result is "{M}/{D}/{YY}".
std::string ShortDate(const FormatTable& f) {
    const std::string s(1, f.cDateSep);
    const std::string d = Day(f.bDateDayLeadingZero);
    const std::string m = f.bDateMonthLeadingZero ? "{MM}" : "{M}";
    const std::string y = Year(f.bDateCentury);
    switch (f.eDateFormat) {
        case MDY:
            return m + s + d + s + y;
        case DMY:
            return d + s + m + s + y;
        default:
            return y + s + m + s + d;
    }
}

std::string LongDate(const FormatTable& f) {
    // Indexed by the numeric value of the month format, from the bare number at 0 to the full name
    // at 3. The index is masked with 3 below, so it stays inside the array.
    static const char* const aMonth[] = {"{M}", "{MM}", "{MMM}", "{MMMM}"};
    std::string aDow;
    if (f.eLongDateDayOfWeekFormat == DAYOFWEEK_SHORT) aDow = "{ddd}";
    if (f.eLongDateDayOfWeekFormat == DAYOFWEEK_LONG) aDow = "{dddd}";
    // The separator is written even when no day of the week is shown, so a record holding a
    // separator without a day name differs visibly from its row.
    if (!aDow.empty() || f.aLongDateDayOfWeekSep.Len()) aDow += Text(f.aLongDateDayOfWeekSep);
    // Each separator belongs to the part before it and moves with that part when the order
    // changes. With DMY, a day separator of ". ", a month separator of " ", an empty year
    // separator, no leading zero, month format 3 and a century, this gives "{D}. {MMMM} {YYYY}".
    return aDow + InOrder(f.eLongDateFormat,
                          Day(f.bLongDateDayLeadingZero) + Text(f.aLongDateDaySep),
                          aMonth[f.eLongDateMonthFormat & 3] + Text(f.aLongDateMonthSep),
                          Year(f.bLongDateCentury) + Text(f.aLongDateYearSep));
}

// Case tells the fields apart: {HH} is the hour and {hh} the hundredths, while {mm} is the minute,
// as {MM} is the month in the dates.
std::string TimeText(const FormatTable& f) {
    std::string s = f.bTimeLeadingZero ? "{HH}" : "{H}";
    s += f.cTimeSep;
    s += "{mm}";
    s += f.cTimeSep;
    s += "{ss}";
    // The hundredths have a separator of their own, which may differ from the one between hours,
    // minutes and seconds.
    s += f.cTime100SecSep;
    s += "{hh}";
    // The two texts are quoted so that an empty one remains visible: 1078 has no text for the
    // morning and ends in 12-hour "" "nm". A 24-hour record shows neither text here, so the row
    // test checks separately that both are empty.
    if (f.eTimeFormat == HOUR_12)
        s += " 12-hour \"" + Text(f.aTimeAM) + "\" \"" + Text(f.aTimePM) + "\"";
    return s;
}

// 1234.56 and 0.50 as the row writes them.
std::string NumberText(const FormatTable& f, const char* pInteger, const char* pFraction) {
    // Both arguments are plain digits without a sign; Example places the sign around the finished
    // number.
    std::string s;
    const std::string aInt(pInteger);
    for (size_t i = 0; i < aInt.size(); ++i) {
        s += aInt[i];
        const size_t nLeft = aInt.size() - 1 - i;
        // A separator follows a digit when the count of digits still to come is a multiple of
        // three but not zero. In "1234" three digits are left after the 1, which gives "1,234";
        // after the 4 none is left, so nothing trails.
        if (nLeft && nLeft % 3 == 0 && f.bNumThousandSep) s += f.cNumThousandSep;
    }
    // Only an integer part of exactly "0" is dropped, which turns "0.50" into ".50".
    if (aInt == "0" && !f.bNumLeadingZero) s.clear();
    // The order of the additions matters: the string comes first, so the separator character is
    // appended to it. Adding the character to pFraction first would move the pointer instead.
    return s + f.cNumDecimalSep + pFraction;
}

// The first number shows the grouping and the second the leading zero, so both flags are visible
// in one text, such as "1.234,56 / 0,50".
std::string Numbers(const FormatTable& f) {
    return NumberText(f, "1234", "56") + " / " + NumberText(f, "0", "50");
}

// The pattern numbers are written as they are; Example spells out what the negative one means.
// Quotes around the symbol make spaces in it visible, and a dash stands for an empty ISO code.
std::string Currency(const FormatTable& f) {
    std::string s = std::to_string(f.nCurrPositiveFormat) + " / " +
                    std::to_string(f.nCurrNegativeFormat) + ", \"" + Text(f.aCurrSymbol) + "\", " +
                    (f.aCurrIsoCode.Len() ? Text(f.aCurrIsoCode) : "-");
    // Two digits are the usual case and are left out of the notation; a currency without decimals,
    // such as that of 1041, ends in ", 0".
    if (f.nCurrDigits != 2) s += ", " + std::to_string(f.nCurrDigits);
    return s;
}

// -1234.56 in the negative currency pattern.
std::string Example(const FormatTable& f) {
    // The number always has two decimals, whatever nCurrDigits says, so a currency without
    // decimals still shows "56" here.
    const std::string n = NumberText(f, "1234", "56");
    const std::string s = Text(f.aCurrSymbol);
    // Patterns 0 to 7 set symbol and number side by side, 8 to 15 put a space between them. With
    // "$" and "1,234.56", pattern 0 gives "($1,234.56)", 2 gives "$-1,234.56" and 8 gives
    // "-1,234.56 $".
    switch (f.nCurrNegativeFormat) {
        case 0:
            return "(" + s + n + ")";
        case 1:
            return "-" + s + n;
        case 2:
            return s + "-" + n;
        case 3:
            return s + n + "-";
        case 4:
            return "(" + n + s + ")";
        case 5:
            return "-" + n + s;
        case 6:
            return n + "-" + s;
        case 7:
            return n + s + "-";
        case 8:
            return "-" + n + " " + s;
        case 9:
            return "-" + s + " " + n;
        case 10:
            return n + " " + s + "-";
        case 11:
            return s + " -" + n;
        case 12:
            return s + " " + n + "-";
        case 13:
            return n + "- " + s;
        case 14:
            return "(" + s + " " + n + ")";
        case 15:
            return "(" + n + " " + s + ")";
        // A number outside 0 to 15 gives an empty text, which cannot match a row that has an
        // example.
        default:
            return "";
    }
}

std::string Week(const FormatTable& f) {
    const char* pDay = f.eWeekStart == MONDAY ? "Mo" : f.eWeekStart == SUNDAY ? "Su" : "??";
    return std::string(pDay) + " " + std::to_string(int(f.eWeekCountStart));
}

// Turns each record back into the row's notation and compares text with text, so a failure shows
// the whole pattern. Fields that the notation does not cover are checked one by one at the end.
TEST_F(LocaleDataTest, EveryCountryRowIsInItsRecord) {
    for (const FormatRow& row : kFormatRows) {
        SCOPED_TRACE(row.eLanguage);
        const International aIntn(row.eLanguage, row.eLanguage);
        const FormatTable& f = aIntn.GetFormatTable();
        EXPECT_EQ(f.eLanguage, row.eLanguage);
        // The language differs but the format identifier is the same, and both objects must refer
        // to one record: the formats are chosen by the second argument alone.
        EXPECT_EQ(&f, &International(1033, row.eLanguage).GetFormatTable());  // a registry record
        EXPECT_EQ(ShortDate(f), Latin1(row.pDate));
        EXPECT_EQ(LongDate(f), Latin1(row.pLongDate));
        EXPECT_EQ(TimeText(f), Latin1(row.pTime));
        EXPECT_EQ(Numbers(f), Latin1(row.pNumbers));
        EXPECT_EQ(Currency(f), Latin1(row.pCurrency));
        EXPECT_EQ(Example(f), Latin1(row.pExample));
        // Week produces only ASCII, so the row's text needs no conversion here.
        EXPECT_EQ(Week(f), row.pWeek);
        EXPECT_EQ(std::string(1, f.cListSep), row.pList);
        // What no row changes.
        EXPECT_EQ(f.aTimeStr.Len(), 0);
        EXPECT_EQ(f.nNumDigits, 2);
        EXPECT_EQ(f.bNumTrailingZeros, 1);
        EXPECT_EQ(f.aCurrText3.Len(), 0);
        EXPECT_EQ(f.aCurrText4.Len(), 0);
        EXPECT_EQ(f.cCurrZeroChar, '0');
        EXPECT_EQ(f.nPercentFormat, 0);
        // 1033 is the only row that sets an option.
        EXPECT_EQ(f.nFormatOption, row.eLanguage == 1033 ? 1u : 0u);
        // 5127 is the only row that switches grouping off, so its sample number is written without
        // a separator.
        EXPECT_EQ(f.bNumThousandSep, row.eLanguage == 5127 ? 0 : 1);
        // TimeText leaves these texts out for a 24-hour clock, so a leftover one would go
        // unnoticed without this check.
        if (f.eTimeFormat == HOUR_24) {
            EXPECT_EQ(f.aTimeAM.Len(), 0);
            EXPECT_EQ(f.aTimePM.Len(), 0);
        }
    }
}

TEST_F(LocaleDataTest, CountryRowsSpotChecks) {
    // The International is a temporary that ends with this statement. The reference stays usable
    // because the record belongs to the registry and not to that object.
    const FormatTable& rYen = International(1041, 1041).GetFormatTable();
    // The yen sign as its single ISO 8859-1 byte; the pound sign below is 0xA3.
    EXPECT_EQ(Text(rYen.aCurrSymbol), "\xa5");
    EXPECT_EQ(rYen.nCurrDigits, 0);
    EXPECT_EQ(Text(International(2057, 2057).GetCurrSymbol()), "\xa3");
    const International aLiechtenstein(5127, 5127);
    EXPECT_EQ(aLiechtenstein.IsNumThousandSep(), 0);
    EXPECT_EQ(aLiechtenstein.GetNumThousandSep(), ',');  // its character is kept
    // The long date of this row has a two-digit year.
    EXPECT_EQ(International(1055, 1055).IsLongDateCentury(), 0);
    const International aAfrikaans(1078, 1078);
    // An empty morning text is valid data even on a 12-hour clock; only the afternoon is marked.
    EXPECT_EQ(aAfrikaans.GetTimeAM().Len(), 0);
    EXPECT_EQ(Text(aAfrikaans.GetTimePM()), "nm");
    EXPECT_EQ(aAfrikaans.GetTimeFormat(), HOUR_12);
}

// Identifiers with the same country data must not drift apart: a change to one member of a group
// has to be made for all of them.
TEST_F(LocaleDataTest, SharedCountrySetsDifferOnlyInTheirIdentifier) {
    const std::vector<std::vector<LanguageId>> aGroups = {
        {20, 1044, 2068}, {1034, 3082}, {2055, 2064, 4108}};
    for (const auto& rGroup : aGroups) {
        // Copies, not references, because the identifier is overwritten below and the registry's
        // own record must not change.
        FormatTable aFirst = International(rGroup[0], rGroup[0]).GetFormatTable();
        for (LanguageId eId : rGroup) {
            FormatTable aOther = International(eId, eId).GetFormatTable();
            // The identifiers are made equal first, so that any difference left is one in the
            // formats themselves.
            aOther.eLanguage = aFirst.eLanguage;
            EXPECT_TRUE(aOther == aFirst) << eId;
        }
    }
    // The two Belgian records differ in the identifier and in the currency symbol. A copy is
    // compared once as it is and once with both fields replaced, which proves that nothing else
    // differs.
    FormatTable aBelgianFrench = International(2060, 2060).GetFormatTable();
    const FormatTable& rBelgianDutch = International(2067, 2067).GetFormatTable();
    EXPECT_EQ(Text(aBelgianFrench.aCurrSymbol), "FB");
    EXPECT_FALSE(aBelgianFrench == rBelgianDutch);
    aBelgianFrench.eLanguage = 2067;
    aBelgianFrench.aCurrSymbol = "BF";
    EXPECT_TRUE(aBelgianFrench == rBelgianDutch);
}

}  // namespace
