// Private tables and the cache hook of the system-language services.
#ifndef QUARN_INTL_ISOLANG_IMPL_HPP
#define QUARN_INTL_ISOLANG_IMPL_HPP

#include <quarn/core/types.hpp>

struct LocalePrefixEntry {
    const char* pPrefix;  // lower case, except one entry that can never match
    USHORT nLanguage;
};

struct IsoLanguageEntry {
    USHORT nLanguage;
    const char* pLanguage;  // ISO 639 code, lower case
    const char* pCountry;   // ISO 3166 code, upper case; empty when the entry has none
};

// The prefix table, sorted; entry 0 is the empty prefix.
const LocalePrefixEntry* GetLocalePrefixes(USHORT& rCount);
// The ISO table, without an end mark.
const IsoLanguageEntry* GetIsoLanguages(USHORT& rCount);

// Forgets the cached system language, so that the next request reads the environment again.
void ResetSystemLanguageCache();

#endif
