// Built-in day and month names, following-page texts and quotation characters of the
// language records, one set per language, and the identifiers that take each set.  The texts
// are ISO 8859-1 bytes (written as \x escapes); the quotation characters are Unicode code
// points.  The values are the library's historical locale texts, kept as they have always
// been shipped (Norwegian shares the Danish texts, the Italian names carry no accents).
#include "intl/localedata_impl.hpp"

namespace {

// clang-format off
const LanguageData kDanish = {  // Danish
    {"mandag", "tirsdag", "onsdag", "torsdag", "fredag", "l\xf8rdag", "s\xf8ndag"},
    {"ma", "ti", "on", "to", "fr", "l\xf8", "s\xf8"},
    {"januar", "februar", "marts", "april", "maj", "juni", "juli", "august", "september", "oktober", "november", "december"},
    {"jan", "feb", "mar", "apr", "maj", "juni", "juli", "aug", "sep", "okt", "nov", "dec"},
    {"f.", "ff"},
    {0x2019, 0x2019, 0x0027, 0x0027, 0x201D, 0x201D, 0x0022, 0x0022},
    BUILTIN_COMPARE_NONE,
};

// Identifiers 1043 and 2067 both point here, so an edit reaches both. The two following-page slots
// hold the same text on purpose of the layout: a reader picks slot 0 or 1 and gets "e.v." either
// way.
const LanguageData kDutch = {  // Dutch
    {"maandag", "dinsdag", "woensdag", "donderdag", "vrijdag", "zaterdag", "zondag"},
    {"maa", "din", "woe", "don", "vri", "zat", "zon"},
    {"januari", "februari", "maart", "april", "mei", "juni", "juli", "augustus", "september", "oktober", "november", "december"},
    {"jan", "feb", "mrt", "apr", "mei", "jun", "jul", "aug", "sep", "okt", "nov", "dec"},
    {"e.v.", "e.v."},
    {0x2018, 0x2019, 0x0027, 0x0027, 0x201C, 0x201D, 0x0022, 0x0022},
    BUILTIN_COMPARE_NONE,
};

// Eleven rows of kLanguageEntries share this one set, from 9 to 13321, so changing a single text
// here changes it for all of them. A variant that needs its own wording needs its own set, as 3084
// has for French.
const LanguageData kEnglish = {  // English
    {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"},
    {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"},
    {"January", "February", "March", "April", "May", "June", "July", "August", "September", "October", "November", "December"},
    {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"},
    {"p.", "pp"},
    {0x2018, 0x2019, 0x0027, 0x0027, 0x201C, 0x201D, 0x0022, 0x0022},
    BUILTIN_COMPARE_NONE,
};

// Each short month is the full name without its final "kuu": "tammikuu" gives "tammi" and
// "kes\xe4kuu" gives "kes\xe4". The lengths therefore vary from three to six characters, and code
// that lays them out cannot count on three. Opening and closing quotation marks are the same
// character in each pair.
const LanguageData kFinnish = {  // Finnish
    {"maanantai", "tiistai", "keskiviikko", "torstai", "perjantai", "lauantai", "sunnuntai"},
    {"ma", "ti", "ke", "to", "pe", "la", "su"},
    {"tammikuu", "helmikuu", "maaliskuu", "huhtikuu", "toukokuu", "kes\xe4kuu", "hein\xe4kuu", "elokuu", "syyskuu", "lokakuu", "marraskuu", "joulukuu"},
    {"tammi", "helmi", "maalis", "huhti", "touko", "kes\xe4", "hein\xe4", "elo", "syys", "loka", "marras", "joulu"},
    {"f.", "ff"},
    {0x2019, 0x2019, 0x0027, 0x0027, 0x201D, 0x201D, 0x0022, 0x0022},
    BUILTIN_COMPARE_NONE,
};

// "d\xe9" "cembre" is written as two literals because a \x escape takes in every hex digit that
// follows: in "\xe9cembre" the c would join the escape and overflow a byte. The compiler joins the
// pieces again. "f\xe9vrier" needs no split, since v is not a hex digit.
const LanguageData kFrench = {  // French
    {"lundi", "mardi", "mercredi", "jeudi", "vendredi", "samedi", "dimanche"},
    {"lun", "mar", "mer", "jeu", "ven", "sam", "dim"},
    {"janvier", "f\xe9vrier", "mars", "avril", "mai", "juin", "juillet", "ao\xfbt", "septembre", "octobre", "novembre", "d\xe9" "cembre"},
    {"jan", "f\xe9v", "mar", "avr", "mai", "jun", "jul", "ao\xfb", "sep", "oct", "nov", "d\xe9" "c"},
    {"suivante", "suivantes"},
    {0x2018, 0x2019, 0x0027, 0x0027, 0x00AB, 0x00BB, 0x0022, 0x0022},
    BUILTIN_COMPARE_FRENCH,
};

// Only 3084 takes this set. It differs from kFrench in the short names alone: these end in a
// period where the word is cut ("janv.") and have none where it is whole ("mars", "mai").
const LanguageData kFrenchCanada = {  // French (Canada)
    {"lundi", "mardi", "mercredi", "jeudi", "vendredi", "samedi", "dimanche"},
    {"lundi", "mardi", "mercr.", "jeudi", "vendr.", "sam.", "dim."},
    {"janvier", "f\xe9vrier", "mars", "avril", "mai", "juin", "juillet", "ao\xfbt", "septembre", "octobre", "novembre", "d\xe9" "cembre"},
    {"janv.", "f\xe9vr.", "mars", "avr.", "mai", "juin", "juil.", "ao\xfbt", "sept.", "oct.", "nov.", "d\xe9" "c."},
    {"suivante", "suivantes"},
    {0x2018, 0x2019, 0x0027, 0x0027, 0x00AB, 0x00BB, 0x0022, 0x0022},
    BUILTIN_COMPARE_FRENCH,
};

// Only 4108 takes this set. Full names and short months equal those of kFrenchCanada, while the
// short days have two letters. Nothing is shared between the three French sets, so a correction to
// a full name must be made in each.
const LanguageData kFrenchSwiss = {  // French (Switzerland)
    {"lundi", "mardi", "mercredi", "jeudi", "vendredi", "samedi", "dimanche"},
    {"lu", "ma", "me", "je", "ve", "sa", "di"},
    {"janvier", "f\xe9vrier", "mars", "avril", "mai", "juin", "juillet", "ao\xfbt", "septembre", "octobre", "novembre", "d\xe9" "cembre"},
    {"janv.", "f\xe9vr.", "mars", "avr.", "mai", "juin", "juil.", "ao\xfbt", "sept.", "oct.", "nov.", "d\xe9" "c."},
    {"suivante", "suivantes"},
    {0x2018, 0x2019, 0x0027, 0x0027, 0x00AB, 0x00BB, 0x0022, 0x0022},
    BUILTIN_COMPARE_FRENCH,
};

// Position decides the role of a mark, not its shape: 0x201C closes a double quotation here but
// opens one in kEnglish. Likewise the alternate double pair is 0x00BB then 0x00AB, the reverse of
// the main pair in kFrench, so the order must not be "corrected" to match.
const LanguageData kGerman = {  // German
    {"Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag", "Sonntag"},
    {"Mo", "Di", "Mi", "Do", "Fr", "Sa", "So"},
    {"Januar", "Februar", "M\xe4rz", "April", "Mai", "Juni", "Juli", "August", "September", "Oktober", "November", "Dezember"},
    {"Jan", "Feb", "Mrz", "Apr", "Mai", "Jun", "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"},
    {"f", "ff"},
    {0x201A, 0x2018, 0x0027, 0x0027, 0x201E, 0x201C, 0x00BB, 0x00AB},
    BUILTIN_COMPARE_GERMAN,
};

// The short names are capitals while the full names are lower case. Case is part of the stored
// text, so a comparison with these strings has to allow for it.
const LanguageData kItalian = {  // Italian
    {"lunedi", "martedi", "mercoledi", "giovedi", "venerdi", "sabato", "domenica"},
    {"LUN", "MAR", "MER", "GIO", "VEN", "SAB", "DOM"},
    {"gennaio", "febbraio", "marzo", "aprile", "maggio", "giugno", "luglio", "agosto", "settembre", "ottobre", "novembre", "dicembre"},
    {"GEN", "FEB", "MAR", "APR", "MAG", "GIU", "LUG", "AGO", "SET", "OTT", "NOV", "DIC"},
    {"seg.", "segg."},
    {0x2018, 0x2019, 0x0027, 0x0027, 0x201C, 0x201D, 0x0022, 0x0022},
    BUILTIN_COMPARE_NONE,
};

// This is a separate object with the same contents as kDanish, used by 20 and 1044. An edit to one
// does not reach the other.
const LanguageData kNorwegian = {  // Norwegian
    {"mandag", "tirsdag", "onsdag", "torsdag", "fredag", "l\xf8rdag", "s\xf8ndag"},
    {"ma", "ti", "on", "to", "fr", "l\xf8", "s\xf8"},
    {"januar", "februar", "marts", "april", "maj", "juni", "juli", "august", "september", "oktober", "november", "december"},
    {"jan", "feb", "mar", "apr", "maj", "juni", "juli", "aug", "sep", "okt", "nov", "dec"},
    {"f.", "ff"},
    {0x2019, 0x2019, 0x0027, 0x0027, 0x201D, 0x201D, 0x0022, 0x0022},
    BUILTIN_COMPARE_NONE,
};

// The escapes in "ter\xe7" "a-feira" and "s\xe1" "bado" are cut off before a and b, which are hex
// digits; "mar\xe7o" can stay whole because o is not. Both 2070 and 1046 take this set.
const LanguageData kPortuguese = {  // Portuguese
    {"segunda-feira", "ter\xe7" "a-feira", "quarta-feira", "quinta-feira", "sexta-feira", "s\xe1" "bado", "domingo"},
    {"seg.", "ter.", "qua.", "qui.", "sex.", "s\xe1" "b.", "dom."},
    {"janeiro", "fevereiro", "mar\xe7o", "abril", "maio", "junho", "julho", "agosto", "setembro", "outubro", "novembro", "dezembro"},
    {"JAN", "FEV", "MAR", "ABR", "MAI", "JUN", "JUL", "AGO", "SET", "OUT", "NOV", "DEZ"},
    {"seg.", "segs."},
    {0x2018, 0x2019, 0x0027, 0x0027, 0x201C, 0x201D, 0x0022, 0x0022},
    BUILTIN_COMPARE_NONE,
};

// Capital letters are hex digits too, so "S\xc1" "B" needs the split, while "MI\xc9" ends with its
// escape. This is the one set that names the Spanish comparison.
const LanguageData kSpanish = {  // Spanish
    {"lunes", "martes", "mi\xe9rcoles", "jueves", "viernes", "s\xe1" "bado", "domingo"},
    {"LUN", "MAR", "MI\xc9", "JUE", "VIE", "S\xc1" "B", "DOM"},
    {"enero", "febrero", "marzo", "abril", "mayo", "junio", "julio", "agosto", "septiembre", "octubre", "noviembre", "diciembre"},
    {"ENE", "FEB", "MAR", "ABR", "MAY", "JUN", "JUL", "AGO", "SEP", "OCT", "NOV", "DIC"},
    {"seg.", "segs."},
    {0x2018, 0x2019, 0x0027, 0x0027, 0x201C, 0x201D, 0x0022, 0x0022},
    BUILTIN_COMPARE_SPANISH,
};

// June and July are cut to "jun" and "jul" here, unlike the whole words in kDanish, although the
// quotation marks are the same.
const LanguageData kSwedish = {  // Swedish
    {"m\xe5ndag", "tisdag", "onsdag", "torsdag", "fredag", "l\xf6rdag", "s\xf6ndag"},
    {"m\xe5", "ti", "on", "to", "fr", "l\xf6", "s\xf6"},
    {"januari", "februari", "mars", "april", "maj", "juni", "juli", "augusti", "september", "oktober", "november", "december"},
    {"jan", "feb", "mar", "apr", "maj", "jun", "jul", "aug", "sep", "okt", "nov", "dec"},
    {"f.", "ff"},
    {0x2019, 0x2019, 0x0027, 0x0027, 0x201D, 0x201D, 0x0022, 0x0022},
    BUILTIN_COMPARE_NONE,
};

// The identifiers with built-in texts, in the order of the language registry.
const LanguageDataEntry kLanguageEntries[] = {
    {1030, &kDanish},
    {1043, &kDutch},
    {2067, &kDutch},
    {9, &kEnglish},
    {1033, &kEnglish},
    {2057, &kEnglish},
    {3081, &kEnglish},
    {4105, &kEnglish},
    {5129, &kEnglish},
    {6153, &kEnglish},
    {10249, &kEnglish},
    {11273, &kEnglish},
    {12297, &kEnglish},
    {13321, &kEnglish},
    {1035, &kFinnish},
    {1036, &kFrench},
    {2060, &kFrench},
    {3084, &kFrenchCanada},
    {4108, &kFrenchSwiss},
    {6156, &kFrench},
    {1031, &kGerman},
    {2055, &kGerman},
    {3079, &kGerman},
    {1040, &kItalian},
    {2064, &kItalian},
    {20, &kNorwegian},
    {1044, &kNorwegian},
    {2070, &kPortuguese},
    {1046, &kPortuguese},
    {1034, &kSpanish},
    {3082, &kSpanish},
    {1053, &kSwedish},
};
// clang-format on

}  // namespace

// The caller receives a pointer to the constant table itself, which lives as long as the program
// and must not be freed.
const LanguageDataEntry* GetLanguageDataEntries(USHORT& rCount) {
    // The count follows from the array's size, 32 rows now, so a new row needs no second edit.
    rCount = USHORT(sizeof kLanguageEntries / sizeof kLanguageEntries[0]);
    return kLanguageEntries;
}

// Walks the rows from the start and compares whole identifiers. The rows are not in numeric order
// (2070 stands before 1046), so a binary search would miss entries.
const LanguageData* FindLanguageData(USHORT nLanguage) {
    for (const LanguageDataEntry& r : kLanguageEntries)
        if (r.nLanguage == nLanguage) return r.pData;
    // There is no fallback to a related language: 1031 finds kGerman, but 7 has no row and gives
    // null, which callers must test for.
    return nullptr;
}
