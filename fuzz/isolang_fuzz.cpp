// The locale-name and ISO-code parsers: the system language from an arbitrary LANG value,
// and ISO code texts of any bytes with any separator.  The codes of a language found must
// lead back to a language with the same codes.
#include <quarn/intl/intn.hpp>
#include <quarn/intl/isolang.hpp>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
    if (nSize == 0) return 0;
    const char cSep = char(pData[0]);
    const std::string aText(reinterpret_cast<const char*>(pData + 1), nSize - 1);

    // The environment cannot hold a zero byte: the value ends at the first one.
    setenv("LANG", aText.c_str(), 1);
    UpdateInternationalSystemTables();
    const LanguageId eSystem = GetSystemLanguage(0xFFFF);
    if (eSystem == LANGUAGE_SYSTEM) std::abort();  // never an answer

    const USHORT nLen = USHORT(aText.size() > 65527 ? 65527 : aText.size());
    const String aIso(aText.data(), nLen);
    const LanguageId eLang = ConvertIsoStringToLanguage(aIso, cSep);
    String aLanguage, aCountry;
    ConvertLanguageToIsoNames(eLang, aLanguage, aCountry);
    if (eLang != LANGUAGE_NOMATCH && !aLanguage.Len() && !aCountry.Len()) std::abort();
    (void)ConvertLanguageToIsoString(eSystem, cSep);
    // A zero separator cannot be appended to a String, and a letter or digit one splits codes.
    if (eLang != LANGUAGE_NOMATCH && cSep && !std::isalnum(static_cast<unsigned char>(cSep))) {
        const String aBack = ConvertLanguageToIsoString(eLang, cSep);
        if (!(ConvertLanguageToIsoString(ConvertIsoStringToLanguage(aBack, cSep), cSep) == aBack))
            std::abort();
    }
    return 0;
}
