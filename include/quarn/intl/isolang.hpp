// The language of the running process and the conversion between language identifiers and
// ISO 639 language / ISO 3166 country codes.
//
//   LanguageId eLang = GetSystemLanguage();              // from LANG, LC_CTYPE or "C"
//   String aIso = ConvertLanguageToIsoString(2055, '-');  // "de-CH"
//   LanguageId eId = ConvertIsoStringToLanguage("pt-BR", '-');  // 1046
//
// The system language is cached process-wide without a lock (callers keep one thread in the
// locale services at a time); UpdateInternationalSystemTables (quarn/intl/intn.hpp) forgets it.
#ifndef QUARN_INTL_ISOLANG_HPP
#define QUARN_INTL_ISOLANG_HPP

#include <quarn/core/string.hpp>
#include <quarn/core/types.hpp>

// A language identifier: low 10 bits the primary language, high 6 bits the sub-language.
typedef USHORT LanguageId;

constexpr LanguageId LANGUAGE_SYSTEM = 0;       // the language of the running process
constexpr LanguageId LANGUAGE_DONTKNOW = 1023;  // no language
constexpr LanguageId LANGUAGE_NOMATCH = 255;    // no ISO code matched
constexpr LanguageId LANGUAGE_ENGLISH = 9;
constexpr LanguageId LANGUAGE_ENGLISH_US = 1033;
constexpr LanguageId LANGUAGE_GERMAN = 1031;

// With 0xFFFF, the language of the process: the value of LANG, else of LC_CTYPE, else "C",
// matched by its beginning (case-insensitively) against the library's locale-name prefixes.
// LANGUAGE_DONTKNOW when nothing matches (also for a LANG that is set but empty, which does
// not fall through to LC_CTYPE); such a result is not cached, so the environment is read again
// at the next call.  Any other argument gives LANGUAGE_DONTKNOW.
LanguageId GetSystemLanguage(USHORT nIndex = 0xFFFF);
// The language whose country formats the process uses; the same as GetSystemLanguage.
LanguageId GetSystemFormatLanguage(USHORT nIndex = 0xFFFF);

// The ISO 639 language code (lower case) and ISO 3166 country code (upper case, empty when
// the language has none) of an identifier; both become empty for an identifier without codes.
void ConvertLanguageToIsoNames(LanguageId eLanguage, String& rLanguage, String& rCountry);
// The language code, followed by the separator and the country code when there is one; empty
// for an identifier without codes.
String ConvertLanguageToIsoString(LanguageId eLanguage, char cSep = '-');

// The identifier of a language and a country code, compared case-insensitively: first an
// exact pair (an empty country matches only entries without one), then the language alone,
// then, for an empty language only, the country alone.  LANGUAGE_NOMATCH (255) when nothing
// matches.
LanguageId ConvertIsoNamesToLanguage(const String& rLanguage, const String& rCountry);
// Splits the text at the first separator into language and country (no separator: all
// language) and converts them as ConvertIsoNamesToLanguage does.
LanguageId ConvertIsoStringToLanguage(const String& rIsoString, char cSep = '-');

#endif
