// The two locale registries hanging from the core data block, and the filling of their
// records from the built-in data.
#include "core/quarndata_impl.hpp"
#include "intl/intn_impl.hpp"
#include "intl/isolang_impl.hpp"
#include "intl/localedata_impl.hpp"

#pragma weak IntnCompareFrench
#pragma weak IntnCompareGerman
#pragma weak IntnCompareSpanish

namespace {

// One entry of a registry: a singly linked list in registry order.
template <class Record>
struct RegistryEntry {
    RegistryEntry* pNext;
    // The entry owns its record. Register and RefillSystemEntries write into an existing record in
    // place, so a pointer or reference to it holds until FreeList runs.
    Record* pRecord;  // null until first use
    LanguageId eLanguage;
    BOOL bBuiltin;  // the record is filled from the built-in data of eLanguage
    BOOL bSystem;   // the record follows the system language
};

typedef RegistryEntry<LanguageTable> LanguageEntry;
typedef RegistryEntry<FormatTable> FormatEntry;

template <class Record>
RegistryEntry<Record>* NewEntry(LanguageId eLanguage, BOOL bBuiltin, BOOL bSystem) {
    return new RegistryEntry<Record>{nullptr, nullptr, eLanguage, bBuiltin, bSystem};
}

// The first entries, the registries being built on first use: the system entry first, then
// one entry per identifier with built-in data.  Entries are only ever appended, so the first
// one stays until the registries are freed.
LanguageEntry* LanguageHead() {
    // A reference to the slot in the data block, so that the assignment below stores the list
    // there. The slot is untyped, and FreeList must be called with the same record type that is
    // built here.
    void*& rHead = GetQuarnData()->pFirstLanguageRecord;
    if (!rHead) {
        LanguageEntry* pFirst = NewEntry<LanguageTable>(LANGUAGE_SYSTEM, 0, 1);
        LanguageEntry* pLast = pFirst;
        USHORT nCount;
        const LanguageDataEntry* pIds = GetLanguageDataEntries(nCount);
        for (USHORT i = 0; i < nCount; ++i)
            pLast = pLast->pNext = NewEntry<LanguageTable>(pIds[i].nLanguage, 1, 0);
        // Stored last, once the list is complete: the slot holds either null or a list with at
        // least the system entry. Register relies on that when it walks from the head without a
        // null test.
        rHead = pFirst;
    }
    return static_cast<LanguageEntry*>(rHead);
}

// Built like the language list but from the format rows, so the two registries can hold different
// identifiers and the same position can mean different languages in them.
FormatEntry* FormatHead() {
    void*& rHead = GetQuarnData()->pFirstFormatRecord;
    if (!rHead) {
        FormatEntry* pFirst = NewEntry<FormatTable>(LANGUAGE_SYSTEM, 0, 1);
        FormatEntry* pLast = pFirst;
        USHORT nCount;
        const FormatData* pRows = GetFormatDataRows(nCount);
        for (USHORT i = 0; i < nCount; ++i)
            pLast = pLast->pNext = NewEntry<FormatTable>(pRows[i].nLanguage, 1, 0);
        rHead = pFirst;
    }
    return static_cast<FormatEntry*>(rHead);
}

// Compares identifiers exactly and makes no record; null when there is no such entry.
template <class Record>
RegistryEntry<Record>* FindEntry(RegistryEntry<Record>* p, LanguageId eLanguage) {
    while (p && p->eLanguage != eLanguage) p = p->pNext;
    return p;
}

// Position 0 is the head itself; a position past the end runs off the list and gives null.
template <class Record>
RegistryEntry<Record>* EntryAt(RegistryEntry<Record>* p, USHORT nPos) {
    while (p && nPos--) p = p->pNext;
    return p;
}

template <class Record>
USHORT CountEntries(const RegistryEntry<Record>* p) {
    USHORT n = 0;
    for (; p; p = p->pNext) ++n;
    return n;
}

// The system language of a registry, never 0: the system entry must not copy itself.
LanguageId SystemLanguageFor(const LanguageTable*) {
    // The pointer parameter is never read. Its type picks the overload, which lets the templates
    // ask for the right system language or fallback of their record type.
    return GetSystemLanguage(0xFFFF);
}
LanguageId SystemLanguageFor(const FormatTable*) {
    return GetSystemFormatLanguage(0xFFFF);
}
LanguageId FallbackFor(const LanguageTable*) {
    return LANGUAGE_ENGLISH;
}
LanguageId FallbackFor(const FormatTable*) {
    return LANGUAGE_ENGLISH_US;
}
void Fill(LanguageTable& r, LanguageId e) {
    FillLanguageTable(r, e);
}
void Fill(FormatTable& r, LanguageId e) {
    FillFormatTable(r, e);
}

// Returns the record of an entry, making it on first use; null for an identifier without an entry.
// A built-in entry starts from a fresh record and is filled from its own data. The system entry
// starts from a copy of another entry's record, which the nested call makes if need be. Only the
// head is created with bSystem set, so the nested call takes the plain branch and the recursion
// ends there.
template <class Record>
Record* Lookup(RegistryEntry<Record>* pHead, LanguageId eLanguage) {
    RegistryEntry<Record>* pEntry = FindEntry(pHead, eLanguage);
    if (!pEntry) return nullptr;
    if (pEntry->pRecord) return pEntry->pRecord;

    Record* pRecord;
    LanguageId eSystem = LANGUAGE_DONTKNOW;
    if (pEntry->bBuiltin || !pEntry->bSystem) {
        pRecord = new Record;
    } else {
        eSystem = SystemLanguageFor(static_cast<Record*>(nullptr));
        // A system language without a registry record of its own (1023 included, which is
        // looked up as 1024 and so finds nothing) takes the English or US record.
        Record* pBase = nullptr;
        // Either value would be no use as a base: LANGUAGE_SYSTEM would find this same entry,
        // still without a record, and recurse without end.
        if (eSystem != LANGUAGE_DONTKNOW && eSystem != LANGUAGE_SYSTEM)
            pBase = Lookup(pHead, eSystem);
        if (!pBase) pBase = Lookup(pHead, FallbackFor(static_cast<Record*>(nullptr)));
        pRecord = pBase ? new Record(*pBase) : new Record;
    }
    pEntry->pRecord = pRecord;
    // A copied record carries the identifier of its base, so it is set back to that of the entry.
    // The Fill functions leave this field alone.
    pRecord->eLanguage = pEntry->eLanguage;
    if (pEntry->bBuiltin) Fill(*pRecord, pEntry->eLanguage);
    // Built-in data for eSystem, if there is any, goes over the copy. Without it Fill returns at
    // once and the copied content, for instance that of the fallback, stays.
    if (pEntry->bSystem) Fill(*pRecord, eSystem);
    return pRecord;
}

// Replaces the record of a known identifier at its old position or appends a new entry. The table
// is copied, and the result refers to the registry's own copy.
template <class Record>
Record& Register(RegistryEntry<Record>* pHead, const Record& rTable) {
    RegistryEntry<Record>* pEntry = FindEntry(pHead, rTable.eLanguage);
    if (!pEntry) {
        RegistryEntry<Record>* pLast = pHead;
        while (pLast->pNext) pLast = pLast->pNext;
        pEntry = pLast->pNext = NewEntry<Record>(rTable.eLanguage, 0, 0);
    }
    // From here on the caller's data counts: with bSystem cleared, a table registered for
    // LANGUAGE_SYSTEM is no longer overwritten by RefillSystemEntries.
    pEntry->bBuiltin = 0;
    pEntry->bSystem = 0;
    // Assigned in place rather than replaced, which keeps the address that earlier lookups handed
    // out.
    if (pEntry->pRecord)
        *pEntry->pRecord = rTable;
    else
        pEntry->pRecord = new Record(rTable);
    return *pEntry->pRecord;
}

// System entries not looked up yet are skipped, as Lookup asks for the system language itself when
// it makes their record.
template <class Record>
void RefillSystemEntries(RegistryEntry<Record>* p) {
    for (; p; p = p->pNext)
        if (p->bSystem && p->pRecord) Fill(*p->pRecord, SystemLanguageFor(p->pRecord));
}

template <class Record>
void FreeList(void*& rHead) {
    auto* p = static_cast<RegistryEntry<Record>*>(rHead);
    while (p) {
        // Read before the entry is deleted.
        RegistryEntry<Record>* pNext = p->pNext;
        delete p->pRecord;
        delete p;
        p = pNext;
    }
    // With the slot null again, the next access builds a new list from the built-in data;
    // registered tables are gone by then.
    rHead = nullptr;
}

// The three functions are declared weak, so the address of one that is not linked in is null, the
// same result as for a set without a comparison.
IntnCompareFunc BuiltinCompareFunc(BuiltinCompare eCompare) {
    switch (eCompare) {
        case BUILTIN_COMPARE_FRENCH:
            return &IntnCompareFrench;
        case BUILTIN_COMPARE_GERMAN:
            return &IntnCompareGerman;
        case BUILTIN_COMPARE_SPANISH:
            return &IntnCompareSpanish;
        case BUILTIN_COMPARE_NONE:
            break;
    }
    return nullptr;
}

}  // namespace

LanguageTable* LookupLanguageRecord(LanguageId eLanguage) {
    return Lookup(LanguageHead(), eLanguage);
}

FormatTable* LookupFormatRecord(LanguageId eFormatLanguage) {
    return Lookup(FormatHead(), eFormatLanguage);
}

void FillLanguageTable(LanguageTable& rTable, LanguageId eLanguage) {
    const LanguageData* pData = FindLanguageData(eLanguage);
    // An identifier without data leaves the table untouched, which Lookup relies on to keep a
    // copied fallback.
    if (!pData) return;
    for (int i = 0; i < 7; ++i) {
        rTable.aDayText[i] = pData->aDayText[i];
        rTable.aAbbrevDayText[i] = pData->aAbbrevDayText[i];
    }
    for (int i = 0; i < 12; ++i) {
        rTable.aMonthText[i] = pData->aMonthText[i];
        rTable.aAbbrevMonthText[i] = pData->aAbbrevMonthText[i];
    }
    for (int i = 0; i < 2; ++i) rTable.aFollowingPageText[i] = pData->aFollowingPageText[i];
    for (int i = 0; i < 8; ++i) rTable.aQuotationMark[i] = pData->aQuotationMark[i];
    // A set decides the comparison too: null for the sets without one, so that a system record
    // refilled for another language does not keep the previous language's comparison.
    rTable.pCompareFunc = BuiltinCompareFunc(pData->eCompare);
}

// Not every field is set: bNumTrailingZeros, cCurrZeroChar, nPercentFormat and aTimeStr, which the
// formatters read, keep the value the record had from its construction, its base or its previous
// language.
void FillFormatTable(FormatTable& r, LanguageId eFormatLanguage) {
    const FormatData* p = FindFormatData(eFormatLanguage);
    if (!p) return;
    // The rows hold plain numbers that are cast unchecked, so they must match the enumerator
    // values.
    r.eWeekStart = DayOfWeek(p->nWeekStart);
    r.eWeekCountStart = WeekCountStart(p->nWeekCountStart);
    r.eDateFormat = DateFormat(p->nDateFormat);
    r.cDateSep = p->cDateSep;
    r.bDateDayLeadingZero = p->bDateDayLeadingZero;
    r.bDateMonthLeadingZero = p->bDateMonthLeadingZero;
    r.bDateCentury = p->bDateCentury;
    r.eLongDateFormat = DateFormat(p->nLongDateFormat);
    r.eLongDateDayOfWeekFormat = DayOfWeekFormat(p->nLongDateDayOfWeekFormat);
    r.bLongDateDayLeadingZero = p->bLongDateDayLeadingZero;
    r.aLongDateDayOfWeekSep = p->pLongDateDayOfWeekSep;
    r.aLongDateDaySep = p->pLongDateDaySep;
    r.aLongDateMonthSep = p->pLongDateMonthSep;
    r.aLongDateYearSep = p->pLongDateYearSep;
    r.eLongDateMonthFormat = MonthFormat(p->nLongDateMonthFormat);
    r.bLongDateCentury = p->bLongDateCentury;
    r.eTimeFormat = TimeFormat(p->nTimeFormat);
    r.cTimeSep = p->cTimeSep;
    r.cTime100SecSep = p->cTime100SecSep;
    r.bTimeLeadingZero = p->bTimeLeadingZero;
    r.aTimeAM = p->pTimeAM;
    r.aTimePM = p->pTimePM;
    r.cNumThousandSep = p->cNumThousandSep;
    r.bNumThousandSep = p->bNumThousandSep;
    r.cNumDecimalSep = p->cNumDecimalSep;
    r.bNumLeadingZero = p->bNumLeadingZero;
    r.nCurrPositiveFormat = p->nCurrPositiveFormat;
    r.nCurrNegativeFormat = p->nCurrNegativeFormat;
    r.aCurrSymbol = p->pCurrSymbol;
    r.aCurrIsoCode = p->pCurrIsoCode;
    r.nCurrDigits = p->nCurrDigits;
    r.cListSep = p->cListSep;
    r.nFormatOption = p->nFormatOption;
}

// True as soon as an entry exists, even if its record has not been made.
BOOL International::IsLanguageAvailable(LanguageId eLanguage) {
    return FindEntry(LanguageHead(), eLanguage) != nullptr;
}

BOOL International::IsFormatAvailable(LanguageId eFormatLanguage) {
    return FindEntry(FormatHead(), eFormatLanguage) != nullptr;
}

// Counts the system entry too. With 3 built-in identifiers and nothing registered the result is 4:
// position 0 is LANGUAGE_SYSTEM, 1 to 3 are the built-in ones, and GetAvailableLanguage(4) gives
// LANGUAGE_DONTKNOW.
USHORT International::GetAvailableLanguageCount() {
    return CountEntries(LanguageHead());
}
USHORT International::GetAvailableFormatCount() {
    return CountEntries(FormatHead());
}

LanguageId International::GetAvailableLanguage(USHORT nPos) {
    LanguageEntry* p = EntryAt(LanguageHead(), nPos);
    return p ? p->eLanguage : LANGUAGE_DONTKNOW;
}

LanguageId International::GetAvailableFormat(USHORT nPos) {
    FormatEntry* p = EntryAt(FormatHead(), nPos);
    return p ? p->eLanguage : LANGUAGE_DONTKNOW;
}

const LanguageTable& International::RegisterLanguageData(const LanguageTable& rTable) {
    return Register(LanguageHead(), rTable);
}

const FormatTable& International::RegisterFormatData(const FormatTable& rTable) {
    return Register(FormatHead(), rTable);
}

namespace {

// The core data block when it exists; neither operation below needs to make one.
QuarnData* ExistingQuarnData() {
    return static_cast<QuarnData*>(*GetAppData(SHL_QUARN));
}

}  // namespace

void UpdateInternationalSystemTables() {
    // Must come before the refill, which asks for the system language again through
    // SystemLanguageFor.
    ResetSystemLanguageCache();
    if (QuarnData* pData = ExistingQuarnData()) {
        // A registry not built yet has a null head, and the loop then does nothing.
        RefillSystemEntries(static_cast<LanguageEntry*>(pData->pFirstLanguageRecord));
        RefillSystemEntries(static_cast<FormatEntry*>(pData->pFirstFormatRecord));
    }
}

void DeleteInternationalTables() {
    if (QuarnData* pData = ExistingQuarnData()) QuarnDeInitInternationalTables(*pData);
}

// Deletes every record of both registries, so pointers and references obtained from lookups or
// registration end here.
void QuarnDeInitInternationalTables(QuarnData& rData) {
    FreeList<LanguageTable>(rData.pFirstLanguageRecord);
    FreeList<FormatTable>(rData.pFirstFormatRecord);
}
