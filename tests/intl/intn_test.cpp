// The International handle: shared records, copy on write, the share limit, the registries
// and their system entries.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <quarn/core/startup.hpp>
#include <quarn/intl/intn.hpp>
#include <string>
#include <vector>

#include "core/quarndata_impl.hpp"

namespace {

// Exercises International handles and the registries behind them, judging sharing by address: two
// handles share a record exactly when GetLanguageTable or GetFormatTable returns the same object
// for both. Texts and formats are two separate records, so a test can watch one being copied while
// the other stays shared. The registries and the system language are process-wide state, which is
// why the fixture resets them around each test and why the order of environment change, update
// call and first use matters. Text carries the length over, so comparisons cover the whole String.
std::string Text(const String& r) {
    return std::string(r.GetBuffer(), r.Len());
}

// Every test starts from fresh registries under a known system language, and frees them
// again, so that nothing a test registers or changes leaks into the next one.
class IntnTest : public ::testing::Test {
protected:
    // An en_US system gives the entry for identifier 0 English texts and US formats. Tests that
    // use 0, or an identifier without data, rely on this when they expect "March" and '/'.
    void SetUp() override { UseSystemLanguage("en_US.UTF-8"); }
    void TearDown() override { DeInitQuarn(); }

    // Switches the system language within a test. Registries built for the previous language are
    // dropped first, so the next use builds the system entries from the new one instead of keeping
    // old contents.
    static void UseSystemLanguage(const char* pLang) {
        DeInitQuarn();
        setenv("LANG", pLang, 1);
        // LC_CTYPE takes precedence over LANG in the POSIX locale rules, so a value inherited from
        // the calling shell could hide the language chosen here.
        unsetenv("LC_CTYPE");
        UpdateInternationalSystemTables();
    }
};

TEST_F(IntnTest, NewRecordsHoldTheirDefaults) {
    const LanguageTable aLang;
    EXPECT_EQ(aLang.eLanguage, 1023);
    EXPECT_EQ(aLang.pCharTypeFunc, nullptr);
    EXPECT_EQ(aLang.pLowerFunc, nullptr);
    EXPECT_EQ(aLang.pUpperFunc, nullptr);
    EXPECT_EQ(aLang.pCompareFunc, nullptr);
    EXPECT_EQ(aLang.pIndexCharFunc, nullptr);
    for (const String& r : aLang.aMonthText) EXPECT_EQ(r.Len(), 0);
    // 39 is the apostrophe and 34 the ASCII double quote, so a record without marks of its own
    // still quotes with plain characters.
    const QuotationMark aQuotes[8] = {39, 39, 39, 39, 34, 34, 34, 34};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(aLang.aQuotationMark[i], aQuotes[i]) << i;

    const FormatTable f;
    EXPECT_EQ(f.eLanguage, 1023);
    EXPECT_EQ(f.eWeekStart, MONDAY);
    EXPECT_EQ(int(f.eWeekCountStart), 0);
    EXPECT_EQ(f.eDateFormat, DMY);
    EXPECT_EQ(f.cDateSep, '/');
    EXPECT_EQ(f.bDateDayLeadingZero, 1);
    EXPECT_EQ(f.bDateMonthLeadingZero, 1);
    EXPECT_EQ(f.bDateCentury, 0);
    EXPECT_EQ(f.eLongDateFormat, DMY);
    EXPECT_EQ(f.eLongDateDayOfWeekFormat, DAYOFWEEK_NONE);
    EXPECT_EQ(f.bLongDateDayLeadingZero, 1);
    for (const String* p : {&f.aLongDateDayOfWeekSep, &f.aLongDateDaySep, &f.aLongDateMonthSep,
                            &f.aLongDateYearSep, &f.aTimeAM, &f.aTimePM, &f.aTimeStr,
                            &f.aCurrSymbol, &f.aCurrIsoCode, &f.aCurrText3, &f.aCurrText4})
        EXPECT_EQ(p->Len(), 0);
    EXPECT_EQ(f.eLongDateMonthFormat, MONTH_NORMAL);
    EXPECT_EQ(f.bLongDateCentury, 1);
    EXPECT_EQ(f.eTimeFormat, HOUR_24);
    EXPECT_EQ(f.cTimeSep, ':');
    EXPECT_EQ(f.cTime100SecSep, '.');
    EXPECT_EQ(f.bTimeLeadingZero, 0);
    EXPECT_EQ(f.cNumThousandSep, ',');
    EXPECT_EQ(f.bNumThousandSep, 1);
    EXPECT_EQ(f.cNumDecimalSep, '.');
    EXPECT_EQ(f.bNumLeadingZero, 1);
    EXPECT_EQ(f.nNumDigits, 2);
    EXPECT_EQ(f.bNumTrailingZeros, 1);
    EXPECT_EQ(f.nCurrPositiveFormat, 0);
    EXPECT_EQ(f.nCurrNegativeFormat, 1);
    EXPECT_EQ(f.nCurrDigits, 2);
    EXPECT_EQ(f.cCurrZeroChar, '0');
    EXPECT_EQ(f.cListSep, ';');
    EXPECT_EQ(f.nPercentFormat, 0);
    // Zero belongs to a bare record only: the built-in record of 1033 carries 1, as
    // SettersStoreTheirArgumentUnchanged checks at its end.
    EXPECT_EQ(f.nFormatOption, 0u);
}

TEST_F(IntnTest, HandlesOfOneIdentifierShareTheRegistryRecords) {
    International a(1031, 1031);
    International b(1031, 1031);
    EXPECT_EQ(&a.GetLanguageTable(), &b.GetLanguageTable());
    EXPECT_EQ(&a.GetFormatTable(), &b.GetFormatTable());
    EXPECT_TRUE(a == b);
    EXPECT_EQ(a.GetLanguage(), 1031);
    EXPECT_EQ(a.GetFormatLanguage(), 1031);

    // Both addresses are taken before the setter runs, so the checks below can tell which handle
    // moved: b must go to a copy while a stays on the registry record.
    const FormatTable* pRegistry = &a.GetFormatTable();
    const LanguageTable* pTexts = &b.GetLanguageTable();
    b.SetDateSep('-');
    EXPECT_EQ(b.GetDateSep(), '-');
    EXPECT_EQ(a.GetDateSep(), '.');
    EXPECT_EQ(&a.GetFormatTable(), pRegistry);
    EXPECT_NE(&b.GetFormatTable(), pRegistry);
    // A format setter leaves the language record shared.
    EXPECT_EQ(&b.GetLanguageTable(), pTexts);
    EXPECT_FALSE(a == b);

    // A new handle still gets the untouched registry record.
    EXPECT_EQ(International(1031, 1031).GetDateSep(), '.');
}

TEST_F(IntnTest, CopiesShareTheBlockUntilASetterRuns) {
    International a(1036, 1036);
    International b(a);
    International c(1033, 1033);
    c = a;
    // Self-assignment has to leave c on the block it already shares with a and b; the checks below
    // and the later setter on b would show a lost or damaged block.
    c = c;
    EXPECT_TRUE(b == a);
    EXPECT_TRUE(c == a);

    // Months count from 1, so 3 is March and lands in aMonthText[2]. Three handles share the block
    // at this point, and only b may leave it.
    b.SetMonthText(3, "MARS");
    EXPECT_EQ(Text(b.GetMonthText(3)), "MARS");
    EXPECT_EQ(Text(a.GetMonthText(3)), "mars");
    EXPECT_EQ(Text(c.GetMonthText(3)), "mars");
    EXPECT_EQ(&b.GetFormatTable(), &a.GetFormatTable());  // only the texts were copied
    EXPECT_NE(&b.GetLanguageTable(), &a.GetLanguageTable());

    // A second setter on the now private block changes it in place.
    const LanguageTable* pOwn = &b.GetLanguageTable();
    b.SetDayText(SUNDAY, "Dim");
    EXPECT_EQ(&b.GetLanguageTable(), pOwn);
    EXPECT_EQ(Text(b.GetDayText(SUNDAY)), "Dim");
    EXPECT_EQ(Text(c.GetDayText(SUNDAY)), "dimanche");

    // Indices out of range change nothing and read as empty.
    c.SetMonthText(0, "x");
    c.SetMonthText(13, "x");
    c.SetFollowingPageText(2, "x");
    // The equal address shows more than unchanged texts: a rejected index must return before the
    // copy on write, or c would have been given a needless private record.
    EXPECT_EQ(&c.GetLanguageTable(), &a.GetLanguageTable());
    EXPECT_EQ(c.GetMonthText(0).Len(), 0);
    EXPECT_EQ(c.GetMonthText(13).Len(), 0);
    EXPECT_EQ(c.GetDayText(DayOfWeek(7)).Len(), 0);
    EXPECT_EQ(Text(c.GetFollowingPageText(1)), "suivantes");
}

TEST_F(IntnTest, SettersStoreTheirArgumentUnchanged) {
    International a(1033, 1033);
    // Flags are not reduced to 0 or 1: the 7 comes back as 7. In the same way the 60 digits below
    // are not clamped to a smaller limit.
    a.SetDateCentury(7);
    a.EnableNumThousandSep(0);
    a.SetCurrSymbol("EUR");
    a.SetCurrText3("t3");
    a.SetFormatOption(0x80000001u);
    a.SetNumDigits(60);
    a.SetWeekStart(SUNDAY);
    a.SetLongDateMonthFormat(MONTH_SHORT);
    // The highest Unicode code point needs 21 bits, so this fails if a quotation mark is ever
    // narrowed to 16 bits on its way in or out.
    a.SetDoubleQuotationMarkAltEnd(0x10FFFF);
    EXPECT_EQ(a.IsDateCentury(), 7);
    EXPECT_EQ(a.IsNumThousandSep(), 0);
    EXPECT_EQ(Text(a.GetCurrSymbol()), "EUR");
    EXPECT_EQ(Text(a.GetCurrText3()), "t3");
    EXPECT_EQ(a.GetFormatOption(), 0x80000001u);
    EXPECT_EQ(a.GetNumDigits(), 60);
    EXPECT_EQ(a.GetWeekStart(), SUNDAY);
    EXPECT_EQ(a.GetLongDateMonthFormat(), MONTH_SHORT);
    EXPECT_EQ(a.GetDoubleQuotationMarkAltEnd(), 0x10FFFFu);
    EXPECT_EQ(a.GetDoubleQuotationMarkAltStart(), 0x22u);
    // A fresh handle reads the registry record, which shows that the setters above changed only
    // a's private copy.
    EXPECT_EQ(International(1033, 1033).GetFormatOption(), 1u);
}

TEST_F(IntnTest, IdentifiersWithoutDataGetPrivateCopies) {
    struct Case {
        LanguageId eLanguage, eFormat;
        // Whether two handles built from the same identifiers return the same record address.
        // False means that each handle received a copy of its own.
        bool bTextsShared, bFormatShared;
        const char* pMarch;  // month 3 of the texts taken
        char cDateSep;       // of the formats taken
    };
    // 5127 shows that the two halves are resolved separately. It has a format entry, which is
    // shared, but no text entry. Its neutral language is 1031 (0x1407 has the low bits 7, giving
    // 0x407), so the German texts are copied. 1049 has neither entry and is its own neutral
    // language, so both halves are copied from the system records.
    const Case aCases[] = {
        {1031, 1031, true, true, "M\xe4rz", '.'},
        {1049, 1049, false, false, "March", '/'},   // the system records (en_US)
        {5127, 5127, false, true, "M\xe4rz", '.'},  // German texts of the neutral 1031
        {1023, 1023, false, false, "March", '/'},
        {0, 0, true, true, "March", '/'},
        {0x0412, 0x0412, false, false, "March", '/'},  // 1042 has no data; neutral is itself
    };
    for (const Case& c : aCases) {
        International a(c.eLanguage, c.eFormat);
        International b(c.eLanguage, c.eFormat);
        SCOPED_TRACE(c.eLanguage);
        // The handle reports the identifier it was asked for, not the one that supplied the data:
        // 5127 stays 5127 although its texts come from 1031.
        EXPECT_EQ(a.GetLanguage(), c.eLanguage);
        EXPECT_EQ(a.GetFormatLanguage(), c.eFormat);
        EXPECT_EQ(&a.GetLanguageTable() == &b.GetLanguageTable(), c.bTextsShared);
        EXPECT_EQ(&a.GetFormatTable() == &b.GetFormatTable(), c.bFormatShared);
        EXPECT_EQ(Text(a.GetMonthText(3)), c.pMarch);
        EXPECT_EQ(a.GetDateSep(), c.cDateSep);
        EXPECT_TRUE(a == b);
    }
}

TEST_F(IntnTest, EqualityComparesFieldsAndChangesNeither) {
    International a(1049, 1049);
    International b(1049, 1049);
    const LanguageTable* pTextsA = &a.GetLanguageTable();
    const FormatTable* pFormatB = &b.GetFormatTable();
    // A copy by value, because an unchanged address alone would not reveal a comparison that
    // altered the record's contents.
    const FormatTable aBefore = b.GetFormatTable();
    EXPECT_TRUE(a == b);
    EXPECT_EQ(&a.GetLanguageTable(), pTextsA);
    EXPECT_EQ(&b.GetFormatTable(), pFormatB);
    EXPECT_TRUE(b.GetFormatTable() == aBefore);

    b.SetCurrText4("x");
    EXPECT_FALSE(a == b);
    // Putting the old value back restores equality, so the comparison depends on current field
    // values and not on whether a setter has ever run.
    b.SetCurrText4("");
    EXPECT_TRUE(a == b);
    a.SetQuotationMarkAltStart(0x2039);
    EXPECT_FALSE(a == b);
    EXPECT_FALSE(International(1031, 1031) == International(2055, 1031));  // identifiers differ
    EXPECT_FALSE(International(1031, 1031) == International(1031, 3079));
}

// A block shared by 0xFFFF further handles is not shared again: the next copy gets a block
// of its own.  ASan checks that every block and record is freed exactly once.
TEST_F(IntnTest, ShareLimitGivesAPrivateBlock) {
    // Held by pointer so that the first handle can be destroyed before its copies further down.
    auto pFirst = std::make_unique<International>(1049, 1049);  // private records
    const LanguageTable* pShared = &pFirst->GetLanguageTable();
    std::vector<International> aCopies;
    // Room for exactly the handles pushed below: 0xFFFF copies, one over the limit and one copy of
    // that one, 0x10001 in all. Without it the vector would reallocate, which could create
    // temporary handles that count towards the limit and would leave rOwn dangling.
    aCopies.reserve(0x10001);
    for (unsigned i = 0; i < 0xFFFF; ++i) aCopies.push_back(*pFirst);
    EXPECT_EQ(&aCopies.back().GetLanguageTable(), pShared);

    aCopies.push_back(*pFirst);  // over the limit
    International& rOwn = aCopies.back();
    EXPECT_NE(&rOwn.GetLanguageTable(), pShared);
    EXPECT_TRUE(rOwn == *pFirst);
    aCopies.push_back(rOwn);  // the new block shares normally
    EXPECT_EQ(&aCopies.back().GetLanguageTable(), &rOwn.GetLanguageTable());

    // Assignment obeys the limit too.
    International aAssigned(1033, 1033);
    // The block is still full here, because the copy that went over the limit never took a share
    // of it.
    aAssigned = aCopies[0];
    EXPECT_NE(&aAssigned.GetLanguageTable(), pShared);

    rOwn.SetTimeSep('h');
    EXPECT_EQ(pFirst->GetTimeSep(), ':');
    // This handle does sit on the full block, so the setter must split it off and leave its
    // neighbours and the first handle unchanged.
    aCopies[5].SetTimeSep('.');
    EXPECT_EQ(pFirst->GetTimeSep(), ':');
    EXPECT_EQ(aCopies[6].GetTimeSep(), ':');

    pFirst.reset();  // the block lives on in its copies
    EXPECT_EQ(&aCopies[0].GetLanguageTable(), pShared);
    EXPECT_EQ(aCopies[0].GetLanguage(), 1049);
    // With the first handle gone, the vector holds the last references to the shared block, so it
    // is released here.
    aCopies.clear();
}

TEST_F(IntnTest, NeutralAndEffectiveLanguage) {
    // The usual result keeps the low ten bits and adds 0x400: 2055 is 0x807, the low bits are 7,
    // and 0x407 is 1031. By the same rule 0 becomes 0x400. Rows such as 3081 to 9, 1046 to 2070
    // and 1044 to 20 depart from it, so the rule alone cannot replace the function.
    const struct {
        LanguageId eIn, eNeutral;
    } aNeutral[] = {{2055, 1031}, {3081, 9},    {1046, 2070}, {0x0612, 0x0612},
                    {1031, 1031}, {2052, 4},    {2068, 20},   {1044, 20},
                    {4108, 1036}, {1023, 1023}, {0, 0x400}};
    for (const auto& c : aNeutral)
        EXPECT_EQ(International::GetNeutralLanguage(c.eIn), c.eNeutral) << c.eIn;

    // A concrete identifier passes through unchanged, while 0 is resolved through the system
    // language. The de_AT step shows that 1033 is not a constant answer, and xx_YY that it is the
    // fallback when the system language is unknown.
    EXPECT_EQ(International::GetEffectiveLanguage(2055), 2055);
    EXPECT_EQ(International::GetEffectiveLanguage(1023), 1033);
    EXPECT_EQ(International::GetEffectiveLanguage(0), 1033);
    UseSystemLanguage("de_AT");
    EXPECT_EQ(International::GetEffectiveLanguage(0), 3079);
    UseSystemLanguage("xx_YY");
    EXPECT_EQ(International::GetEffectiveLanguage(0), 1033);
}

TEST_F(IntnTest, RegistriesListTheBuiltInIdentifiersInOrder) {
    // The position is part of the contract, since callers enumerate by index. The system entry 0
    // comes first, and other tests rely on 1030 and 1078 at index 1.
    const LanguageId aLanguages[] = {0,    1030, 1043,  2067,  9,     1033,  2057, 3081, 4105,
                                     5129, 6153, 10249, 11273, 12297, 13321, 1035, 1036, 2060,
                                     3084, 4108, 6156,  1031,  2055,  3079,  1040, 2064, 20,
                                     1044, 2070, 1046,  1034,  3082,  1053};
    const LanguageId aFormats[] = {
        0,     1078, 11274, 3081, 3079, 2067, 2060, 1046, 4105, 3084, 1027,  13322, 9226,
        12298, 1030, 1043,  6153, 1035, 1036, 1031, 1032, 4106, 1039, 1057,  1040,  5132,
        4103,  5127, 1038,  8201, 1041, 2058, 20,   1044, 2068, 5129, 6154,  15370, 10250,
        2070,  1034, 3082,  1053, 4108, 2055, 2064, 1055, 2057, 1033, 14346, 8202};
    const USHORT nLanguages = USHORT(sizeof aLanguages / sizeof aLanguages[0]);
    const USHORT nFormats = USHORT(sizeof aFormats / sizeof aFormats[0]);
    EXPECT_EQ(International::GetAvailableLanguageCount(), nLanguages);
    EXPECT_EQ(International::GetAvailableFormatCount(), nFormats);
    for (USHORT i = 0; i < nLanguages; ++i) {
        EXPECT_EQ(International::GetAvailableLanguage(i), aLanguages[i]) << i;
        EXPECT_TRUE(International::IsLanguageAvailable(aLanguages[i]));
    }
    for (USHORT i = 0; i < nFormats; ++i) {
        EXPECT_EQ(International::GetAvailableFormat(i), aFormats[i]) << i;
        EXPECT_TRUE(International::IsFormatAvailable(aFormats[i]));
    }
    // The first index past the end already yields 1023. That identifier is never an entry itself,
    // as the last check of this test confirms, so it can serve as an end mark.
    EXPECT_EQ(International::GetAvailableLanguage(nLanguages), 1023);
    EXPECT_EQ(International::GetAvailableFormat(nFormats), 1023);
    EXPECT_EQ(International::GetAvailableFormat(0xFFFF), 1023);
    EXPECT_FALSE(International::IsFormatAvailable(1049));
    EXPECT_FALSE(International::IsLanguageAvailable(1049));
    EXPECT_FALSE(International::IsLanguageAvailable(1078));  // formats only
    EXPECT_FALSE(International::IsLanguageAvailable(1023));
}

TEST_F(IntnTest, RegisteredRecordsAreSharedAndReplacedInPlace) {
    FormatTable aRussian;
    aRussian.eLanguage = 1049;
    aRussian.cDateSep = '.';
    aRussian.aCurrSymbol = "RUB";
    // Registering stores a copy and returns the stored record, so later changes to aRussian have
    // no effect until it is registered again.
    const FormatTable& rStored = International::RegisterFormatData(aRussian);
    EXPECT_NE(&rStored, &aRussian);
    EXPECT_TRUE(rStored == aRussian);
    EXPECT_TRUE(International::IsFormatAvailable(1049));
    // The 51 built-in formats plus this one make 52, and the new entry goes to the end, at index
    // 51.
    EXPECT_EQ(International::GetAvailableFormatCount(), 52);
    EXPECT_EQ(International::GetAvailableFormat(51), 1049);

    International a(0, 1049);
    EXPECT_EQ(&a.GetFormatTable(), &rStored);
    EXPECT_EQ(a.GetDateSep(), '.');

    aRussian.cDateSep = '-';
    // The same address must come back, because handle a points at this record. A replacement
    // stored elsewhere would leave a on the old data.
    EXPECT_EQ(&International::RegisterFormatData(aRussian), &rStored);
    EXPECT_EQ(a.GetDateSep(), '-');  // the handle sees the record replaced in place
    EXPECT_EQ(International::GetAvailableFormatCount(), 52);

    // Replacing a built-in record: it no longer follows the built-in data.
    International aGerman(1031, 1031);
    LanguageTable aTexts = aGerman.GetLanguageTable();
    aTexts.aMonthText[2] = "Maerz";
    International::RegisterLanguageData(aTexts);
    EXPECT_EQ(Text(aGerman.GetMonthText(3)), "Maerz");
    EXPECT_EQ(International::GetAvailableLanguageCount(), 33);

    // DeInitQuarn frees both registries; the next use builds them from the built-in data.
    aGerman = International(1033, 1033);
    a = aGerman;
    DeInitQuarn();
    EXPECT_EQ(International::GetAvailableFormatCount(), 51);
    EXPECT_FALSE(International::IsFormatAvailable(1049));
    EXPECT_EQ(Text(International(1031, 1031).GetMonthText(3)), "M\xe4rz");
}

TEST_F(IntnTest, DeleteFreesBothRegistriesAndNextUseRebuildsThem) {
    DeInitQuarn();
    DeleteInternationalTables();  // nothing to free, and no core block is made for it
    UpdateInternationalSystemTables();
    // The slot is read directly because GetQuarnData might create the block whose absence is being
    // checked.
    EXPECT_EQ(*GetAppData(SHL_QUARN), nullptr);

    // Each registry is built at its own first use.
    EXPECT_EQ(International::GetAvailableLanguage(1), 1030);
    QuarnData* pData = GetQuarnData();
    EXPECT_NE(pData->pFirstLanguageRecord, nullptr);
    // Asking for languages must not build the format registry as well; it appears only after the
    // format query below.
    EXPECT_EQ(pData->pFirstFormatRecord, nullptr);
    EXPECT_EQ(International::GetAvailableFormat(1), 1078);
    EXPECT_NE(pData->pFirstFormatRecord, nullptr);
    DeleteInternationalTables();
    EXPECT_EQ(pData->pFirstLanguageRecord, nullptr);
    EXPECT_EQ(pData->pFirstFormatRecord, nullptr);
    // Unlike the first call of this test, this one finds the core block present but both lists
    // empty, and must cope with that too.
    DeleteInternationalTables();
    EXPECT_EQ(International(1031, 1031).GetDateSep(), '.');
}

TEST_F(IntnTest, SystemEntriesFollowTheSystemLanguage) {
    struct Case {
        const char* pLang;
        const char* pMonday;  // texts of the system entry
        char cDateSep;        // formats of the system entry
    };
    // Texts and formats fall back independently. af_ZA has formats but no texts, yet its '/'
    // equals the US separator, so this table cannot show which formats were used; the "nm" check
    // after the loop settles that.
    const Case aCases[] = {
        {"de_DE.UTF-8", "Montag", '.'}, {"fr_CA", "lundi", '-'},
        {"ru_RU", "Monday", '/'},  // no data for 1049: English texts, US formats
        {"xx_YY", "Monday", '/'},  // no language at all
        {"af_ZA", "Monday", '/'},  // formats only
        {"C", "Monday", '/'},
    };
    for (const Case& c : aCases) {
        UseSystemLanguage(c.pLang);
        International a;
        SCOPED_TRACE(c.pLang);
        EXPECT_EQ(a.GetLanguage(), 0);
        EXPECT_EQ(a.GetFormatLanguage(), 0);
        EXPECT_EQ(Text(a.GetDayText(MONDAY)), c.pMonday);
        EXPECT_EQ(a.GetDateSep(), c.cDateSep);
        // A default handle and an explicit (0, 0) use the same registry record, so neither gets a
        // private copy.
        EXPECT_EQ(&a.GetLanguageTable(), &International(0, 0).GetLanguageTable());
    }
    UseSystemLanguage("af_ZA");
    EXPECT_EQ(Text(International().GetTimePM()), "nm");
    EXPECT_EQ(Text(International().GetMonthText(1)), "January");
}

TEST_F(IntnTest, UpdateRefillsTheSystemRecordsInPlace) {
    UseSystemLanguage("de_DE");
    // Created before the language changes, so that the system records exist and are in use when
    // the update has to refill them.
    International a;
    International aBuiltin(1031, 1031);
    const LanguageTable* pRecord = &a.GetLanguageTable();

    setenv("LANG", "sv_SE", 1);
    UpdateInternationalSystemTables();
    EXPECT_EQ(&a.GetLanguageTable(), pRecord);
    EXPECT_EQ(Text(a.GetDayText(MONDAY)), "m\xe5ndag");
    EXPECT_EQ(a.GetDateSep(), '-');
    EXPECT_EQ(a.GetLanguage(), 0);
    EXPECT_EQ(Text(aBuiltin.GetDayText(MONDAY)), "Montag");  // built-in entries stay
    // The refill has to replace the callbacks too. The German record has a comparison function,
    // and keeping it would sort Swedish texts by German rules.
    EXPECT_EQ(a.GetLanguageTable().pCompareFunc, nullptr) << "Swedish has no comparison of its own";
    EXPECT_NE(aBuiltin.GetLanguageTable().pCompareFunc, nullptr);

    // A system language without data leaves the records as they are.
    setenv("LANG", "ru_RU", 1);
    // The update finds no data for 1049 and keeps the Swedish contents, although GetSystemLanguage
    // already reports the new language. A registry built afresh under ru_RU falls back to English
    // texts instead, as the previous test shows, so the result depends on whether the records
    // existed beforehand.
    UpdateInternationalSystemTables();
    EXPECT_EQ(Text(a.GetDayText(MONDAY)), "m\xe5ndag");
    EXPECT_EQ(GetSystemLanguage(), 1049);
}

}  // namespace
