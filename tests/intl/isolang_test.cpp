// The system language from the environment and the ISO code conversions.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <quarn/intl/intn.hpp>
#include <quarn/intl/isolang.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/python.hpp"

namespace {

// Sets or unsets the two variables and forgets the cached language.
void SetLocaleEnv(const char* pLang, const char* pCType) {
    if (pLang)
        setenv("LANG", pLang, 1);
    else
        unsetenv("LANG");
    if (pCType)
        setenv("LC_CTYPE", pCType, 1);
    else
        unsetenv("LC_CTYPE");
    UpdateInternationalSystemTables();
}

// The first request of a process, with the environment that ctest gave it (see tests.cmake):
// QUARN_EXPECT_SYSTEM_LANGUAGE names the answer.  Run alone, without such a setting, it skips.
TEST(SystemLanguageAtStart, MatchesEnvironmentOfProcess) {
    const char* pExpected = std::getenv("QUARN_EXPECT_SYSTEM_LANGUAGE");
    if (!pExpected) GTEST_SKIP() << "run from ctest with a prepared environment";
    EXPECT_EQ(GetSystemLanguage(), LanguageId(std::atoi(pExpected)));
    EXPECT_EQ(GetSystemFormatLanguage(0xFFFF), LanguageId(std::atoi(pExpected)));
}

TEST(SystemLanguage, FromLangValues) {
    struct Case {
        const char* pLang;
        LanguageId eExpected;
    };
    const Case aCases[] = {
        {"de_CH.ISO8859-1", 2055},
        {"fr_CA", 3084},
        {"fr_CA.UTF-8", 3084},
        {"C", 1033},
        {"C.UTF-8", 1033},
        {"POSIX", 1023},
        {"en_US.UTF-8", 1033},
        {"en_GB.ISO-8859-15", 2057},
        {"en_IN", 1033},
        {"de_DE.UTF-8", 1031},
        {"de_DE@euro", 1031},
        {"de_AT.UTF-8", 3079},
        {"de_LU", 4103},
        {"DE_at", 3079},
        {"german", 1031},
        {"ca_ES.UTF-8", 4105},
        {"ca_AD", 1027},
        {"es_ES.UTF-8", 1034},
        {"es_MX", 2058},
        {"pt_BR.UTF-8", 1046},
        {"pt_PT", 2070},
        {"sv_FI", 2077},
        {"sv_SE", 1053},
        {"nl_BE.UTF-8", 2067},
        {"ja_JP.eucJP", 1041},
        {"japanese", 1041},
        {"zh_CN.GB18030", 4},
        {"zh_TW.UTF-8", 1023},
        {"hu_HU", 1038},
        {"ur_PK", 1056},
        {"ru_RU.KOI8-R", 1049},
        {"nb_NO.UTF-8", 1023},
        {"no_NO", 1044},
        {"xx_YY", 1023},
        {"", 1023},
        {"d", 1023},
    };
    for (const Case& c : aCases) {
        SetLocaleEnv(c.pLang, "fr_FR");
        EXPECT_EQ(GetSystemLanguage(0xFFFF), c.eExpected) << "LANG=" << c.pLang;
        EXPECT_EQ(GetSystemFormatLanguage(0xFFFF), c.eExpected) << "LANG=" << c.pLang;
    }
}

TEST(SystemLanguage, FallsBackToCtypeThenC) {
    SetLocaleEnv(nullptr, "it_CH");
    EXPECT_EQ(GetSystemLanguage(), 2064);
    SetLocaleEnv(nullptr, nullptr);
    EXPECT_EQ(GetSystemLanguage(), 1033);
    // A set but empty LANG answers by itself and does not fall through to LC_CTYPE.
    SetLocaleEnv("", "it_CH");
    EXPECT_EQ(GetSystemLanguage(), 1023);
}

TEST(SystemLanguage, OnlyTheFirstArgumentNamesALanguage) {
    SetLocaleEnv("de_DE", nullptr);
    for (USHORT n : {0, 1, 0xFFFE}) {
        EXPECT_EQ(GetSystemLanguage(n), 1023) << n;
        EXPECT_EQ(GetSystemFormatLanguage(n), 1023) << n;
    }
    EXPECT_EQ(GetSystemLanguage(0xFFFF), 1031);
}

TEST(SystemLanguage, AnswerIsCachedUntilUpdateButNoMatchIsNot) {
    SetLocaleEnv("de_DE", nullptr);
    EXPECT_EQ(GetSystemLanguage(), 1031);
    setenv("LANG", "fr_FR", 1);
    EXPECT_EQ(GetSystemLanguage(), 1031);
    UpdateInternationalSystemTables();
    EXPECT_EQ(GetSystemLanguage(), 1036);

    SetLocaleEnv("xx_YY", nullptr);
    EXPECT_EQ(GetSystemLanguage(), 1023);
    setenv("LANG", "it_IT", 1);
    EXPECT_EQ(GetSystemLanguage(), 1040);  // looked up again
    setenv("LANG", "xx_YY", 1);
    EXPECT_EQ(GetSystemLanguage(), 1040);  // and now cached
}

// Requests from several threads at once, the cache empty or holding no match, read and store
// the cached language together; each must still see the answer of the environment.
TEST(SystemLanguage, RequestsFromSeveralThreadsAgree) {
    for (const auto& aCase : {std::make_pair("de_CH.UTF-8", 2055), std::make_pair("xx_YY", 1023)}) {
        SetLocaleEnv(aCase.first, nullptr);
        std::atomic<int> nWrong{0};
        std::vector<std::thread> aThreads;
        for (int i = 0; i < 4; ++i)
            aThreads.emplace_back([&] {
                for (int k = 0; k < 200; ++k)
                    if (GetSystemLanguage(0xFFFF) != LanguageId(aCase.second)) ++nWrong;
            });
        for (auto& t : aThreads) t.join();
        EXPECT_EQ(nWrong.load(), 0) << aCase.first;
    }
    SetLocaleEnv(nullptr, nullptr);
}

std::string Iso(LanguageId eLanguage, char cSep) {
    return ConvertLanguageToIsoString(eLanguage, cSep).GetBuffer();
}

TEST(IsoCodes, LanguageToCodes) {
    struct Case {
        LanguageId eLanguage;
        char cSep;
        const char* pExpected;
    };
    const Case aCases[] = {
        {2055, '-', "de-CH"},    {1031, '_', "de"},     {1033, '_', "en_US"}, {9, '-', "en"},
        {1044, '-', "no-BOK"},   {2068, '/', "no/NYN"}, {3082, '-', "es"},    {4, '-', "zh"},
        {1028, '-', "zh"},       {1037, '-', "he"},     {1066, '-', "vi"},    {1049, '-', "ru"},
        {1049 + 0x400, '-', ""}, {1023, '-', ""},       {0xFFFF, '-', ""},
    };
    for (const Case& c : aCases) EXPECT_EQ(Iso(c.eLanguage, c.cSep), c.pExpected) << c.eLanguage;
}

TEST(IsoCodes, IdentifierZeroHasNoCodes) {
    // Identifier 0 is no language: it must not pick up anything behind the table's last row.
    String aLanguage("xx");
    String aCountry("YY");
    ConvertLanguageToIsoNames(0, aLanguage, aCountry);
    EXPECT_EQ(aLanguage.Len(), 0);
    EXPECT_EQ(aCountry.Len(), 0);
    EXPECT_EQ(Iso(0, '-'), "");

    ConvertLanguageToIsoNames(3079, aLanguage, aCountry);
    EXPECT_EQ(std::string(aLanguage.GetBuffer()), "de");
    EXPECT_EQ(std::string(aCountry.GetBuffer()), "AT");
    ConvertLanguageToIsoNames(12345, aLanguage, aCountry);
    EXPECT_EQ(aLanguage.Len(), 0);
    EXPECT_EQ(aCountry.Len(), 0);
}

TEST(IsoCodes, CodesToLanguage) {
    struct Case {
        const char* pLanguage;
        const char* pCountry;
        LanguageId eExpected;
    };
    const Case aCases[] = {
        {"DE", "ch", 2055},  {"de", "", 1031}, {"de", "XX", 1031}, {"", "AT", 3079},
        {"xx", "", 255},     {"en", "", 9},    {"es", "", 1034},   {"no", "BOK", 1044},
        {"no", "nyn", 2068}, {"NO", "", 20},   {"zh", "hk", 3076}, {"zh", "TW", 4},
        {"", "", 255},       {"", "ZZ", 255},  {"", "US", 1033},   {"pt", "br", 1046},
        {"en-US", "", 255},  {"e", "", 255},   {"deu", "", 255},
    };
    for (const Case& c : aCases)
        EXPECT_EQ(ConvertIsoNamesToLanguage(c.pLanguage, c.pCountry), c.eExpected)
            << c.pLanguage << "/" << c.pCountry;
    // A zero byte inside a code is not its end.
    EXPECT_EQ(ConvertIsoNamesToLanguage(String("de\0x", 4), String()), 255);
}

TEST(IsoCodes, StringToLanguage) {
    struct Case {
        const char* pText;
        char cSep;
        LanguageId eExpected;
    };
    const Case aCases[] = {
        {"pt-BR", '-', 1046}, {"pt", '-', 2070},    {"de_AT", '_', 3079},   {"de_AT", '-', 255},
        {"-AT", '-', 3079},   {"de-", '-', 1031},   {"fr-CA-x", '-', 1036}, {"", '-', 255},
        {"en-gb", '-', 2057}, {"sv/FI", '/', 2077},
    };
    for (const Case& c : aCases)
        EXPECT_EQ(ConvertIsoStringToLanguage(c.pText, c.cSep), c.eExpected) << c.pText;
}

// Every identifier with codes converts back to an identifier with the same codes: itself,
// or an earlier row holding the same pair (the table has several plain "zh" and "es" rows).
TEST(IsoCodes, CodesRoundTripToFirstRowWithThem) {
    for (unsigned n = 0; n <= 0xFFFF; ++n) {
        String aLanguage, aCountry;
        ConvertLanguageToIsoNames(LanguageId(n), aLanguage, aCountry);
        if (!aLanguage.Len()) continue;
        const LanguageId eBack = ConvertIsoNamesToLanguage(aLanguage, aCountry);
        EXPECT_EQ(Iso(eBack, '-'), Iso(LanguageId(n), '-')) << n;
        EXPECT_EQ(ConvertIsoStringToLanguage(ConvertLanguageToIsoString(LanguageId(n), '_'), '_'),
                  eBack)
            << n;
    }
}

// Python's table of Windows locale identifiers judges the codes.  Where the two disagree the
// difference is listed: the library keeps its own Norwegian codes and its own numbering of the
// Arabic countries from 16385 on, and Python has two country codes of its own (en_JA, es_UR).
TEST(IsoCodes, AgreeWithPythonWindowsLocaleTable) {
    std::istringstream aOut(quarntest::RunPython(
        "import locale\nfor k, v in sorted(locale.windows_locale.items()): print(k, v)",
        "2>/dev/null"));
    std::map<unsigned, std::string> aPython;
    unsigned nId;
    std::string aName;
    while (aOut >> nId >> aName) aPython[nId] = aName;
    if (aPython.empty()) GTEST_SKIP() << "python3 not available";

    const std::map<unsigned, std::string> aKnownDifferences = {
        {1044, "no-BOK"}, {2068, "no-NYN"}, {16385, "ar-SY"}, {8201, "en-JM"}, {14346, "es-UY"}};
    unsigned nCompared = 0;
    for (const auto& [nLang, rName] : aPython) {
        const std::string aOurs = Iso(LanguageId(nLang), '-');
        if (aOurs.empty() || aKnownDifferences.count(nLang)) continue;
        const std::string aLang = rName.substr(0, rName.find('_'));
        const std::string aCountry =
            rName.find('_') == std::string::npos ? "" : rName.substr(rName.find('_') + 1);
        const auto nDash = aOurs.find('-');
        EXPECT_EQ(aOurs.substr(0, nDash), aLang) << nLang;
        if (nDash != std::string::npos) {
            EXPECT_EQ(aOurs.substr(nDash + 1), aCountry) << nLang;
        }
        ++nCompared;
    }
    EXPECT_GT(nCompared, 90u);
    for (const auto& [nLang, rOurs] : aKnownDifferences)
        EXPECT_EQ(Iso(LanguageId(nLang), '-'), rOurs);
}

}  // namespace
