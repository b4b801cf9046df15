// The system language from the environment and the ISO code conversions.
#include <atomic>
#include <cstdlib>
#include <quarn/intl/isolang.hpp>

#include "intl/isolang_impl.hpp"

namespace {

// Process-wide and unlocked, like the other locale caches; the one word is read and stored
// whole, so requests from several threads do not race on it.  LANGUAGE_DONTKNOW is never kept
// as an answer.
std::atomic<LanguageId> g_eSystemLanguage{LANGUAGE_DONTKNOW};

char AsciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}
char AsciiUpper(char c) {
    return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

// Only the environment's value is lower-cased; a prefix with capitals never matches.
bool MatchesPrefix(const char* pPrefix, const char* pValue) {
    for (; *pPrefix; ++pPrefix, ++pValue)
        if (!*pValue || AsciiLower(*pValue) != *pPrefix) return false;
    return true;
}

bool EqualText(const char* p1, const char* p2) {
    while (*p1 && *p1 == *p2) ++p1, ++p2;
    return *p1 == *p2;
}

// A code as a C text, mapped to one case.  Codes longer than any in the table cannot match, so
// they are cut (keeping characters beyond the longest code keeps them unequal), and a zero byte
// inside the text becomes a byte no code holds rather than an early end.
struct Code {
    char a[8];
    Code(const String& rText, bool bUpper) {
        const char* p = rText.GetBuffer();
        USHORT n = 0;
        for (; n + 1 < USHORT(sizeof a) && n < rText.Len(); ++n)
            a[n] = !p[n] ? '\x01' : bUpper ? AsciiUpper(p[n]) : AsciiLower(p[n]);
        a[n] = 0;
    }
};

}  // namespace

void ResetSystemLanguageCache() {
    g_eSystemLanguage.store(LANGUAGE_DONTKNOW, std::memory_order_relaxed);
}

LanguageId GetSystemLanguage(USHORT nIndex) {
    if (nIndex != 0xFFFF) return LANGUAGE_DONTKNOW;
    const LanguageId eCached = g_eSystemLanguage.load(std::memory_order_relaxed);
    if (eCached != LANGUAGE_DONTKNOW) return eCached;

    const char* pValue = std::getenv("LANG");
    if (!pValue) pValue = std::getenv("LC_CTYPE");
    if (!pValue) pValue = "C";

    USHORT nCount;
    const LocalePrefixEntry* pTable = GetLocalePrefixes(nCount);
    USHORT i = USHORT(nCount - 1);
    while (i > 0 && !MatchesPrefix(pTable[i].pPrefix, pValue)) --i;
    // Entry 0 has the empty prefix and answers LANGUAGE_DONTKNOW, which stays uncached.
    g_eSystemLanguage.store(pTable[i].nLanguage, std::memory_order_relaxed);
    return pTable[i].nLanguage;
}

LanguageId GetSystemFormatLanguage(USHORT nIndex) {
    return GetSystemLanguage(nIndex);
}

void ConvertLanguageToIsoNames(LanguageId eLanguage, String& rLanguage, String& rCountry) {
    USHORT nCount;
    const IsoLanguageEntry* pTable = GetIsoLanguages(nCount);
    for (USHORT i = 0; i < nCount; ++i) {
        if (pTable[i].nLanguage == eLanguage) {
            rLanguage = pTable[i].pLanguage;
            rCountry = pTable[i].pCountry;
            return;
        }
    }
    // The table has no end mark to read: an unknown identifier (0 included) has no codes.
    rLanguage = String();
    rCountry = String();
}

String ConvertLanguageToIsoString(LanguageId eLanguage, char cSep) {
    String aLanguage;
    String aCountry;
    ConvertLanguageToIsoNames(eLanguage, aLanguage, aCountry);
    if (aCountry.Len()) {
        aLanguage += cSep;
        aLanguage += aCountry;
    }
    return aLanguage;
}

LanguageId ConvertIsoNamesToLanguage(const String& rLanguage, const String& rCountry) {
    const Code aLang(rLanguage, false);
    const Code aCountry(rCountry, true);
    USHORT nCount;
    const IsoLanguageEntry* pTable = GetIsoLanguages(nCount);

    for (USHORT i = 0; i < nCount; ++i)
        if (EqualText(pTable[i].pLanguage, aLang.a) && EqualText(pTable[i].pCountry, aCountry.a))
            return pTable[i].nLanguage;
    for (USHORT i = 0; i < nCount; ++i)
        if (EqualText(pTable[i].pLanguage, aLang.a)) return pTable[i].nLanguage;
    if (aCountry.a[0] && !aLang.a[0])
        for (USHORT i = 0; i < nCount; ++i)
            if (EqualText(pTable[i].pCountry, aCountry.a)) return pTable[i].nLanguage;
    return LANGUAGE_NOMATCH;
}

LanguageId ConvertIsoStringToLanguage(const String& rIsoString, char cSep) {
    const char* p = rIsoString.GetBuffer();
    const USHORT nLen = rIsoString.Len();
    USHORT nSep = 0;
    while (nSep < nLen && p[nSep] != cSep) ++nSep;
    if (nSep == nLen) return ConvertIsoNamesToLanguage(rIsoString, String());
    return ConvertIsoNamesToLanguage(String(p, nSep),
                                     String(p + nSep + 1, USHORT(nLen - nSep - 1)));
}
