// The built-in language texts and country formats, kept as plain constant tables so that the
// records of the locale registries can be filled from them.  Texts are zero-terminated
// ISO 8859-1 bytes.
#ifndef QUARN_INTL_LOCALEDATA_IMPL_HPP
#define QUARN_INTL_LOCALEDATA_IMPL_HPP

#include <quarn/core/types.hpp>

// Which of the collation callbacks a language set installs.  The callbacks themselves belong
// to the character services; the set only names the kind.
enum BuiltinCompare : BYTE {
    BUILTIN_COMPARE_NONE,
    BUILTIN_COMPARE_FRENCH,
    BUILTIN_COMPARE_GERMAN,
    BUILTIN_COMPARE_SPANISH
};

// One language set: the texts and quotation characters of a language record.
struct LanguageData {
    const char* aDayText[7];            // Monday first
    const char* aAbbrevDayText[7];      // Monday first
    const char* aMonthText[12];         // January first
    const char* aAbbrevMonthText[12];   // January first
    const char* aFollowingPageText[2];  // one following page, following pages
    ULONG aQuotationMark[8];            // single start, end, alt start, alt end; double ...
    BuiltinCompare eCompare;
};

struct LanguageDataEntry {
    USHORT nLanguage;
    const LanguageData* pData;
};

// The identifiers with built-in texts, in the order of the language registry.
const LanguageDataEntry* GetLanguageDataEntries(USHORT& rCount);
// The set for an identifier; null when it has none.
const LanguageData* FindLanguageData(USHORT nLanguage);

// One country format row; field meanings as in FormatTable.
struct FormatData {
    USHORT nLanguage;
    BYTE nWeekStart;
    BYTE nWeekCountStart;
    BYTE nDateFormat;
    char cDateSep;
    BYTE bDateDayLeadingZero;
    BYTE bDateMonthLeadingZero;
    BYTE bDateCentury;
    BYTE nLongDateFormat;
    BYTE nLongDateDayOfWeekFormat;
    BYTE bLongDateDayLeadingZero;
    const char* pLongDateDayOfWeekSep;
    const char* pLongDateDaySep;
    const char* pLongDateMonthSep;
    const char* pLongDateYearSep;
    BYTE nLongDateMonthFormat;
    BYTE bLongDateCentury;
    BYTE nTimeFormat;
    char cTimeSep;
    char cTime100SecSep;
    BYTE bTimeLeadingZero;
    const char* pTimeAM;
    const char* pTimePM;
    char cNumThousandSep;
    BYTE bNumThousandSep;
    char cNumDecimalSep;
    BYTE bNumLeadingZero;
    USHORT nCurrPositiveFormat;
    USHORT nCurrNegativeFormat;
    const char* pCurrSymbol;
    const char* pCurrIsoCode;
    USHORT nCurrDigits;
    char cListSep;
    ULONG nFormatOption;
};

// The format rows in the order of the format registry.
const FormatData* GetFormatDataRows(USHORT& rCount);
// The row of an identifier; null when it has none.
const FormatData* FindFormatData(USHORT nLanguage);

#endif
