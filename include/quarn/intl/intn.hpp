// The locale handle International: the language texts (LanguageTable: day and month names,
// quotation characters, per-language character callbacks) and the country formats
// (FormatTable: separators, date, time, number and currency formats) of one language and
// one country.
//
// A handle is one pointer to a block shared by its copies.  The records for the built-in
// identifiers live in two process-wide registries and are shared by every handle that asks
// for them; a handle takes private copies only when a setter changes a value:
//
//   International aGerman(1031, 1031);    // shares the registry records of 1031
//   International aCopy(aGerman);         // shares aGerman's block
//   aCopy.SetDateSep('-');                // aCopy now has its own format record
//   char c = aGerman.GetDateSep();        // still '.'
//
// No operation fails: an identifier without data falls back to its neutral language and then
// to the system language's records (themselves falling back to English texts and US formats).
// The registries and the share counts are unlocked; callers keep one thread at a time in
// handles that share a block and in the registries.  DeInitQuarn frees the registries: every
// handle that shares a registry record must be gone by then.
#ifndef QUARN_INTL_INTN_HPP
#define QUARN_INTL_INTN_HPP

#include <quarn/core/string.hpp>
#include <quarn/core/types.hpp>
#include <quarn/intl/date.hpp>
#include <quarn/intl/isolang.hpp>
#include <quarn/intl/time.hpp>

// A quotation character as a Unicode code point.
typedef ULONG QuotationMark;

// The format enums have a fixed underlying type so that any number a record or a resource
// supplies is a value of the enum; the formatters treat the unnamed ones as the fall-back form.
enum DateFormat : USHORT { MDY = 0, DMY = 1, YMD = 2 };
enum TimeFormat : USHORT { HOUR_12 = 0, HOUR_24 = 1 };
enum DayOfWeekFormat : USHORT { DAYOFWEEK_NONE = 0, DAYOFWEEK_SHORT = 1, DAYOFWEEK_LONG = 2 };
enum MonthFormat : USHORT { MONTH_NORMAL = 0, MONTH_ZERO = 1, MONTH_SHORT = 2, MONTH_LONG = 3 };

// Per-language overrides of the character services; each also gets the record's language.
typedef BYTE (*IntnCharTypeFunc)(char c, USHORT nEncoding, LanguageId eLanguage);
typedef char (*IntnCaseFunc)(char c, USHORT nEncoding, LanguageId eLanguage);
typedef StringCompare (*IntnCompareFunc)(const String& rStr1, const String& rStr2, USHORT nFlags,
                                         USHORT nEncoding, LanguageId eLanguage);
typedef char (*IntnIndexCharFunc)(const String& rStr, USHORT nArg, USHORT nEncoding,
                                  LanguageId eLanguage);

// The language record.  A new record holds the defaults shown; copies are independent.
struct LanguageTable {
    LanguageId eLanguage = LANGUAGE_DONTKNOW;
    IntnCharTypeFunc pCharTypeFunc = nullptr;
    IntnCaseFunc pLowerFunc = nullptr;
    IntnCaseFunc pUpperFunc = nullptr;
    IntnCompareFunc pCompareFunc = nullptr;
    IntnIndexCharFunc pIndexCharFunc = nullptr;
    String aDayText[7];            // Monday first
    String aAbbrevDayText[7];      // Monday first
    String aMonthText[12];         // January first
    String aAbbrevMonthText[12];   // January first
    String aFollowingPageText[2];  // a following page, following pages ("p.", "pp")
    // Single start, end, alternative start, alternative end; then the same for double marks.
    QuotationMark aQuotationMark[8] = {39, 39, 39, 39, 34, 34, 34, 34};

    // Every field, the callbacks and the language included.
    BOOL operator==(const LanguageTable& rOther) const;
    BOOL operator!=(const LanguageTable& rOther) const { return !(*this == rOther); }
};

// The format record.  A new record holds the defaults shown; copies are independent.
struct FormatTable {
    LanguageId eLanguage = LANGUAGE_DONTKNOW;  // the format language
    DayOfWeek eWeekStart = MONDAY;
    WeekCountStart eWeekCountStart = WeekCountStart(0);
    DateFormat eDateFormat = DMY;
    char cDateSep = '/';
    BOOL bDateDayLeadingZero = 1;
    BOOL bDateMonthLeadingZero = 1;
    BOOL bDateCentury = 0;
    DateFormat eLongDateFormat = DMY;
    DayOfWeekFormat eLongDateDayOfWeekFormat = DAYOFWEEK_NONE;
    BOOL bLongDateDayLeadingZero = 1;
    String aLongDateDayOfWeekSep;  // text after the day of week
    String aLongDateDaySep;        // text after the day
    String aLongDateMonthSep;      // text after the month
    String aLongDateYearSep;       // text after the year
    MonthFormat eLongDateMonthFormat = MONTH_NORMAL;
    BOOL bLongDateCentury = 1;
    TimeFormat eTimeFormat = HOUR_24;
    char cTimeSep = ':';
    char cTime100SecSep = '.';
    BOOL bTimeLeadingZero = 0;
    String aTimeAM;
    String aTimePM;
    String aTimeStr;  // suffix of the 24-hour clock
    char cNumThousandSep = ',';
    BOOL bNumThousandSep = 1;
    char cNumDecimalSep = '.';
    BOOL bNumLeadingZero = 1;  // zero before the decimal separator
    USHORT nNumDigits = 2;
    BOOL bNumTrailingZeros = 1;
    USHORT nCurrPositiveFormat = 0;
    USHORT nCurrNegativeFormat = 1;
    String aCurrSymbol;
    String aCurrIsoCode;  // ISO 4217
    String aCurrText3;
    String aCurrText4;
    USHORT nCurrDigits = 2;
    char cCurrZeroChar = '0';
    char cListSep = ';';
    USHORT nPercentFormat = 0;
    ULONG nFormatOption = 0;

    BOOL operator==(const FormatTable& rOther) const;
    BOOL operator!=(const FormatTable& rOther) const { return !(*this == rOther); }
};

// ---- Character services: the bits of International::GetCharType ---------------------
constexpr BYTE CHARTYPE_LETTER = 0x01;
constexpr BYTE CHARTYPE_DIGIT = 0x02;
constexpr BYTE CHARTYPE_OTHER = 0x04;  // neither letter nor digit
constexpr BYTE CHARTYPE_LOWER = 0x08;
constexpr BYTE CHARTYPE_UPPER = 0x10;
// Flag of International::Compare.
constexpr USHORT INTN_COMPARE_IGNORECASE = 0x0001;
// ---- end of the character-service constants -------------------------------------------

struct International_Impl;

class International {
public:
    // The system language's texts and formats.
    International();
    // The texts of a language and the formats of a format language, through Init.
    International(LanguageId eLanguage, LanguageId eFormatLanguage);
    // Shares the other's block (a block already shared by 0xFFFF further handles is copied).
    International(const International& rIntn);
    ~International();
    International& operator=(const International& rIntn);

    // Gives the handle a new block for a language and a format language.  A record is shared
    // from the registry when the registry (or a fall-back: the neutral language, then the
    // system entry) has one under exactly that identifier, else it is a private copy carrying
    // the identifier asked for.
    void Init(LanguageId eLanguage, LanguageId eFormatLanguage);

    // The same block, or both records equal field by field.  Changes neither record.
    BOOL operator==(const International& rIntn) const;
    BOOL operator!=(const International& rIntn) const { return !(*this == rIntn); }

    LanguageId GetLanguage() const;
    LanguageId GetFormatLanguage() const;
    const LanguageTable& GetLanguageTable() const;
    const FormatTable& GetFormatTable() const;

    // Language record.  Day indices run 0 (Monday) to 6, months 1 to 12, following-page
    // indices 0 and 1; a setter with an index out of range changes nothing, a getter gives
    // the empty text.
    void SetQuotationMarkStart(QuotationMark c);
    void SetQuotationMarkEnd(QuotationMark c);
    void SetQuotationMarkAltStart(QuotationMark c);
    void SetQuotationMarkAltEnd(QuotationMark c);
    void SetDoubleQuotationMarkStart(QuotationMark c);
    void SetDoubleQuotationMarkEnd(QuotationMark c);
    void SetDoubleQuotationMarkAltStart(QuotationMark c);
    void SetDoubleQuotationMarkAltEnd(QuotationMark c);
    QuotationMark GetQuotationMarkStart() const;
    QuotationMark GetQuotationMarkEnd() const;
    QuotationMark GetQuotationMarkAltStart() const;
    QuotationMark GetQuotationMarkAltEnd() const;
    QuotationMark GetDoubleQuotationMarkStart() const;
    QuotationMark GetDoubleQuotationMarkEnd() const;
    QuotationMark GetDoubleQuotationMarkAltStart() const;
    QuotationMark GetDoubleQuotationMarkAltEnd() const;
    void SetDayText(DayOfWeek eDay, const String& rStr);
    void SetAbbrevDayText(DayOfWeek eDay, const String& rStr);
    void SetMonthText(USHORT nMonth, const String& rStr);
    void SetAbbrevMonthText(USHORT nMonth, const String& rStr);
    void SetFollowingPageText(USHORT nIndex, const String& rStr);
    const String& GetDayText(DayOfWeek eDay) const;
    const String& GetAbbrevDayText(DayOfWeek eDay) const;
    const String& GetMonthText(USHORT nMonth) const;
    const String& GetAbbrevMonthText(USHORT nMonth) const;
    const String& GetFollowingPageText(USHORT nIndex) const;
    IntnCharTypeFunc GetCharTypeFunc() const;
    IntnCaseFunc GetLowerFunc() const;
    IntnCaseFunc GetUpperFunc() const;
    IntnCompareFunc GetCompareFunc() const;
    IntnIndexCharFunc GetIndexCharFunc() const;

    // Format record; every setter stores its argument unchanged.
    void SetWeekStart(DayOfWeek eDay);
    void SetWeekCountStart(WeekCountStart eRule);
    void SetDateFormat(DateFormat eFormat);
    void SetDateSep(char c);
    void SetDateDayLeadingZero(BYTE b);
    void SetDateMonthLeadingZero(BYTE b);
    void SetDateCentury(BYTE b);
    void SetLongDateFormat(DateFormat eFormat);
    void SetLongDateDayOfWeekFormat(DayOfWeekFormat eFormat);
    void SetLongDateDayLeadingZero(BYTE b);
    void SetLongDateDayOfWeekSep(const String& rStr);
    void SetLongDateDaySep(const String& rStr);
    void SetLongDateMonthSep(const String& rStr);
    void SetLongDateYearSep(const String& rStr);
    void SetLongDateMonthFormat(MonthFormat eFormat);
    void SetLongDateCentury(BYTE b);
    void SetTimeFormat(TimeFormat eFormat);
    void SetTimeSep(char c);
    void SetTime100SecSep(char c);
    void SetTimeLeadingZero(BYTE b);
    void SetTimeAM(const String& rStr);
    void SetTimePM(const String& rStr);
    void SetTimeStr(const String& rStr);
    void SetNumThousandSep(char c);
    void EnableNumThousandSep(BYTE b);
    void SetNumDecimalSep(char c);
    void SetNumLeadingZero(BYTE b);
    void SetNumDigits(USHORT n);
    void SetNumTrailingZeros(BYTE b);
    void SetCurrPositiveFormat(USHORT n);
    void SetCurrNegativeFormat(USHORT n);
    void SetCurrSymbol(const String& rStr);
    void SetCurrIsoCode(const String& rStr);
    void SetCurrText3(const String& rStr);
    void SetCurrText4(const String& rStr);
    void SetCurrDigits(USHORT n);
    void SetCurrZeroChar(char c);
    void SetListSep(char c);
    void SetPercentFormat(USHORT n);
    void SetFormatOption(ULONG n);

    DayOfWeek GetWeekStart() const;
    WeekCountStart GetWeekCountStart() const;
    DateFormat GetDateFormat() const;
    char GetDateSep() const;
    BYTE IsDateDayLeadingZero() const;
    BYTE IsDateMonthLeadingZero() const;
    BYTE IsDateCentury() const;
    DateFormat GetLongDateFormat() const;
    DayOfWeekFormat GetLongDateDayOfWeekFormat() const;
    BYTE IsLongDateDayLeadingZero() const;
    const String& GetLongDateDayOfWeekSep() const;
    const String& GetLongDateDaySep() const;
    const String& GetLongDateMonthSep() const;
    const String& GetLongDateYearSep() const;
    MonthFormat GetLongDateMonthFormat() const;
    BYTE IsLongDateCentury() const;
    TimeFormat GetTimeFormat() const;
    char GetTimeSep() const;
    char GetTime100SecSep() const;
    BYTE IsTimeLeadingZero() const;
    const String& GetTimeAM() const;
    const String& GetTimePM() const;
    const String& GetTimeStr() const;
    char GetNumThousandSep() const;
    BYTE IsNumThousandSep() const;
    char GetNumDecimalSep() const;
    BYTE IsNumLeadingZero() const;
    USHORT GetNumDigits() const;
    BYTE IsNumTrailingZeros() const;
    USHORT GetCurrPositiveFormat() const;
    USHORT GetCurrNegativeFormat() const;
    const String& GetCurrSymbol() const;
    const String& GetCurrIsoCode() const;
    const String& GetCurrText3() const;
    const String& GetCurrText4() const;
    USHORT GetCurrDigits() const;
    char GetCurrZeroChar() const;
    char GetListSep() const;
    USHORT GetPercentFormat() const;
    ULONG GetFormatOption() const;

    // ---- Character services ------------------------------------------------------------
    //
    // Classification, case mapping and comparison of 8-bit text in an encoding, by the
    // Unicode attributes of its characters (Latin, Greek and Cyrillic letters are known; any
    // other character is "other" and has no case).  Encoding 9 stands for the system
    // character set; 0 and 10 switch the services off, which gives the fixed results noted.
    // A callback of the language record replaces the built-in answer.  Nothing fails.
    //
    //   International aIntn(1031, 1031);
    //   aIntn.GetCharType('a', 12);                  // CHARTYPE_LETTER | CHARTYPE_LOWER
    //   aIntn.Compare("Stra\xDF" "e", "Strasse", 0, 12);   // COMPARE_LESS

    // The CHARTYPE_* bits of a character; 0 with the services off.
    BYTE GetCharType(char c, USHORT nEncoding) const;
    // Every character's bits share one with nMask (an empty text is true); false with the
    // services off.
    BOOL IsStringType(const String& rStr, BYTE nMask, USHORT nEncoding) const;
    // The character in lower or upper case; itself when it has no such form in the encoding.
    char Lower(char c, USHORT nEncoding) const;
    char Upper(char c, USHORT nEncoding) const;
    // Maps the text in place; a shared block is copied only at the first changed character.
    void ToLower(String& rStr, USHORT nEncoding) const;
    void ToUpper(String& rStr, USHORT nEncoding) const;
    String Lower(const String& rStr, USHORT nEncoding) const;
    String Upper(const String& rStr, USHORT nEncoding) const;
    // COMPARE_LESS when rStr1 sorts before rStr2, COMPARE_GREATER after, COMPARE_EQUAL when
    // they sort alike.  Letters sort by base letter first, then by accent, ligature, case,
    // ignorable characters (blanks, hyphens, quotation marks) and control characters.  Bit 0
    // of nFlags (INTN_COMPARE_IGNORECASE) ignores case.  With the services off, the plain
    // byte order.
    StringCompare Compare(const String& rStr1, const String& rStr2, USHORT nFlags,
                          USHORT nEncoding) const;
    // The texts are equal; with nFlags not 0, equal but for case.
    BOOL CompareEqual(const String& rStr1, const String& rStr2, USHORT nFlags,
                      USHORT nEncoding) const;
    // The letter "A" to "Z" under which a text is indexed, skipping leading blanks, hyphens,
    // quotation marks and control characters; the character 1 for any text that starts
    // otherwise, 0 for an empty text (and with the services off).  nArg goes to the
    // language's callback.
    char GetIndexChar(const String& rStr, USHORT nArg, USHORT nEncoding) const;
    // The language's quotation characters as a byte of nEncoding1, else of nEncoding2 (then
    // *pUsedSecond, when not null, is 1, else 0), trying the main pair before the
    // alternative one; when no pair converts, the apostrophe (single marks) or the quotation
    // mark (double marks).
    char GetQuotationMarkStartChar(USHORT nEncoding1, USHORT nEncoding2, BYTE* pUsedSecond) const;
    char GetQuotationMarkEndChar(USHORT nEncoding1, USHORT nEncoding2, BYTE* pUsedSecond) const;
    char GetDoubleQuotationMarkStartChar(USHORT nEncoding1, USHORT nEncoding2,
                                         BYTE* pUsedSecond) const;
    char GetDoubleQuotationMarkEndChar(USHORT nEncoding1, USHORT nEncoding2,
                                       BYTE* pUsedSecond) const;
    // ---- end of the character services -------------------------------------------------

    // The identifier itself when bit 0x200 is set; else the neutral form of its primary
    // language (4, 9 and 20 stay, 22 becomes 2070, any other primary p becomes p | 0x400).
    static LanguageId GetNeutralLanguage(LanguageId eLanguage);
    // 0 becomes the system language, and LANGUAGE_DONTKNOW becomes 1033.
    static LanguageId GetEffectiveLanguage(LanguageId eLanguage);

    // Registry queries; position 0 is the system entry, LANGUAGE_DONTKNOW past the end.
    static BOOL IsLanguageAvailable(LanguageId eLanguage);
    static BOOL IsFormatAvailable(LanguageId eFormatLanguage);
    static USHORT GetAvailableLanguageCount();
    static USHORT GetAvailableFormatCount();
    static LanguageId GetAvailableLanguage(USHORT nPos);
    static LanguageId GetAvailableFormat(USHORT nPos);

    // Stores a copy of a record under its own identifier, replacing the registry's record in
    // place when there is one (every handle sharing it sees the change), and returns the
    // stored record.  The record then no longer follows the built-in data or the system.
    static const LanguageTable& RegisterLanguageData(const LanguageTable& rTable);
    static const FormatTable& RegisterFormatData(const FormatTable& rTable);

    // ---- Formatting of dates, times, numbers and currency ----------------------------------
    //
    // Display texts built from the format record's fields and, for day and month names, the
    // language record's texts; the bytes are those of the records (ISO 8859-1 for the
    // built-in data).  The records are only read.  Nothing fails: every decimal count gives
    // the whole text (cut only at STRING_MAXLEN), and a pattern number outside the tables
    // gives the empty text (for GetPercent, the bare number).  A separator character of 0
    // writes nothing.
    //
    //   International aGerman(1031, 1031);
    //   aGerman.GetDate(Date(5, 3, 2024));          // "05.03.24"
    //   aGerman.GetLongDate(Date(5, 3, 2024));      // "Dienstag, 5. M\xE4rz 2024"
    //   aGerman.GetTime(Time(13, 5, 9, 7), 1, 0);   // "13:05:09"
    //   aGerman.GetNum(1234567891, 3);              // "1.234.567,891"
    //   aGerman.GetCurr(-123456, 2);                // "-1.234,56 DM"

    // The short date: day, month and year joined by the date separator in the date order
    // (MDY, DMY, any other value year-month-day).
    String GetDate(const Date& rDate) const;
    // The long date: the day-of-week name and its text, then day, month and year, each with
    // the text after it, in the long date order (DMY, MDY, any other value year-month-day).
    String GetLongDate(const Date& rDate) const;
    // A time of day: hours (on the 12-hour clock 1 to 12 with the morning or afternoon text,
    // else hours mod 24 with the 24-hour suffix), minutes, and the seconds when bSec is set,
    // with the hundredths when bSec and b100Sec are set.  A negative time shows its absolute
    // value.
    String GetTime(const Time& rTime, BYTE bSec, BYTE b100Sec) const;
    // A duration: the hours unreduced, no clock text; a negative duration starts with one
    // blank (no minus sign).
    String GetDuration(const Time& rTime, BYTE bSec, BYTE b100Sec) const;
    // The fixed-point number n / 10^nDecimals with the record's separators, the zero before
    // the decimal separator and the trailing-zeros flag.
    String GetNum(LONG n, USHORT nDecimals) const;
    // The amount in the positive or negative currency pattern with the currency symbol; an
    // all-zero fraction is written with the currency zero character when that is not '0'
    // (and trailing zeros are shown).
    String GetCurr(LONG n, USHORT nDecimals) const;
    // The whole number with a percent sign by the percent pattern ("5%", "5 %", "%5").
    String GetPercent(LONG n) const;
    // ---- end of formatting -----------------------------------------------------------------

private:
    void MakeUniqueLanguage();
    void MakeUniqueFormat();

    International_Impl* mpImpl;
};

// Reads the system language again and refills the registry records that follow it.
void UpdateInternationalSystemTables();
// Frees both registries with every record.  DeInitQuarn calls it; no handle that shares a
// registry record may be used afterwards.
void DeleteInternationalTables();

#endif
