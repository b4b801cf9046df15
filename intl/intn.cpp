// The International handle: its shared block, copy on write and the record accessors.
#include <quarn/intl/intn.hpp>

#include "intl/intn_impl.hpp"

namespace {

// Implements a handle, cheap to copy, to two records: one with the texts and callbacks of a
// language, one with its formats. Copies of a handle point to one counted block, and a flag per
// record tells whether the block owns it or borrows it from the registry. Init chooses the records
// with fallbacks, and getters read straight through the block. Setters first call
// MakeUniqueLanguage or MakeUniqueFormat, so that a write reaches neither the other handles nor
// the registry.
constexpr USHORT kShareLimit = 0xFFFF;

// The text getters return a reference, so an index out of range needs a string that outlives the
// call. This one is built on first use and stays until the program ends.
const String& EmptyText() {
    static const String aEmpty;
    return aEmpty;
}

// Compares element by element, because == on two built-in arrays compares addresses only. The
// common N makes arrays of different lengths a compile error.
template <class T, std::size_t N>
bool EqualArrays(const T (&a)[N], const T (&b)[N]) {
    for (std::size_t i = 0; i < N; ++i)
        if (!(a[i] == b[i])) return false;
    return true;
}

// A block of its own for a handle whose block is shared: registry records are shared again,
// private records are copied.
International_Impl* NewPrivateBlock(const International_Impl& rOld) {
    // Count 0 stands for a single handle. The flags travel with the pointers because ReleaseBlock
    // deletes by them: a copied record has 0, a registry record keeps 1. The old block is not
    // touched, so a caller that leaves it must lower its count itself.
    return new International_Impl{
        rOld.bLanguageShared ? rOld.pLanguage : new LanguageTable(*rOld.pLanguage),
        rOld.bFormatShared ? rOld.pFormat : new FormatTable(*rOld.pFormat), 0, rOld.bLanguageShared,
        rOld.bFormatShared};
}

// Gives up one handle's hold. The count leaves out one handle: three handles make it 2, two
// releases bring it to 0, and the third release finds 0 and deletes the block.
void ReleaseBlock(International_Impl* p) {
    if (p->nRefCount > 0) {
        --p->nRefCount;
        return;
    }
    // Only owned records go with the block; a registry record may still be in use by other blocks.
    if (!p->bLanguageShared) delete p->pLanguage;
    if (!p->bFormatShared) delete p->pFormat;
    delete p;
}

// Returns the block the new handle must hold, which is not p when the limit is reached. One more
// increment would wrap the 16-bit count from 65535 to 0, and the next release would delete a block
// that others still use. So the 65,537th handle gets a block of its own with equal content.
International_Impl* ShareBlock(International_Impl* p) {
    if (p->nRefCount == kShareLimit) return NewPrivateBlock(*p);
    ++p->nRefCount;
    return p;
}

}  // namespace

// The identifier and the callbacks are tested before the texts, so different languages are told
// apart without comparing strings. Records with the same texts but different identifiers are
// unequal.
BOOL LanguageTable::operator==(const LanguageTable& r) const {
    return eLanguage == r.eLanguage && pCharTypeFunc == r.pCharTypeFunc &&
           pLowerFunc == r.pLowerFunc && pUpperFunc == r.pUpperFunc &&
           pCompareFunc == r.pCompareFunc && pIndexCharFunc == r.pIndexCharFunc &&
           EqualArrays(aDayText, r.aDayText) && EqualArrays(aAbbrevDayText, r.aAbbrevDayText) &&
           EqualArrays(aMonthText, r.aMonthText) &&
           EqualArrays(aAbbrevMonthText, r.aAbbrevMonthText) &&
           EqualArrays(aFollowingPageText, r.aFollowingPageText) &&
           EqualArrays(aQuotationMark, r.aQuotationMark);
}

// A field added to the record has to be added here too, or handles that differ only in it would
// compare equal.
BOOL FormatTable::operator==(const FormatTable& r) const {
    return eLanguage == r.eLanguage && eWeekStart == r.eWeekStart &&
           eWeekCountStart == r.eWeekCountStart && eDateFormat == r.eDateFormat &&
           cDateSep == r.cDateSep && bDateDayLeadingZero == r.bDateDayLeadingZero &&
           bDateMonthLeadingZero == r.bDateMonthLeadingZero && bDateCentury == r.bDateCentury &&
           eLongDateFormat == r.eLongDateFormat &&
           eLongDateDayOfWeekFormat == r.eLongDateDayOfWeekFormat &&
           bLongDateDayLeadingZero == r.bLongDateDayLeadingZero &&
           aLongDateDayOfWeekSep == r.aLongDateDayOfWeekSep &&
           aLongDateDaySep == r.aLongDateDaySep && aLongDateMonthSep == r.aLongDateMonthSep &&
           aLongDateYearSep == r.aLongDateYearSep &&
           eLongDateMonthFormat == r.eLongDateMonthFormat &&
           bLongDateCentury == r.bLongDateCentury && eTimeFormat == r.eTimeFormat &&
           cTimeSep == r.cTimeSep && cTime100SecSep == r.cTime100SecSep &&
           bTimeLeadingZero == r.bTimeLeadingZero && aTimeAM == r.aTimeAM && aTimePM == r.aTimePM &&
           aTimeStr == r.aTimeStr && cNumThousandSep == r.cNumThousandSep &&
           bNumThousandSep == r.bNumThousandSep && cNumDecimalSep == r.cNumDecimalSep &&
           bNumLeadingZero == r.bNumLeadingZero && nNumDigits == r.nNumDigits &&
           bNumTrailingZeros == r.bNumTrailingZeros &&
           nCurrPositiveFormat == r.nCurrPositiveFormat &&
           nCurrNegativeFormat == r.nCurrNegativeFormat && aCurrSymbol == r.aCurrSymbol &&
           aCurrIsoCode == r.aCurrIsoCode && aCurrText3 == r.aCurrText3 &&
           aCurrText4 == r.aCurrText4 && nCurrDigits == r.nCurrDigits &&
           cCurrZeroChar == r.cCurrZeroChar && cListSep == r.cListSep &&
           nPercentFormat == r.nPercentFormat && nFormatOption == r.nFormatOption;
}

// The pointer must be null before Init runs, because Init releases whatever block it finds there.
International::International() : mpImpl(nullptr) {
    Init(LANGUAGE_SYSTEM, LANGUAGE_SYSTEM);
}

International::International(LanguageId eLanguage, LanguageId eFormatLanguage) : mpImpl(nullptr) {
    Init(eLanguage, eFormatLanguage);
}

// Normally this only raises the count; copying records is put off until one of the handles is
// changed.
International::International(const International& rIntn) : mpImpl(ShareBlock(rIntn.mpImpl)) {}

International::~International() {
    ReleaseBlock(mpImpl);
}

International& International::operator=(const International& rIntn) {
    // Covers self-assignment and two handles on one block; there is nothing to do for either. When
    // the blocks differ, rIntn keeps its own alive, so ours can be released first.
    if (mpImpl != rIntn.mpImpl) {
        ReleaseBlock(mpImpl);
        mpImpl = ShareBlock(rIntn.mpImpl);
    }
    return *this;
}

// Each record is looked up by its exact identifier, then by the neutral form, then as the system
// language. For 2055 (0x807) the neutral form is 1031 (0x407), whose data serve when 2055 has no
// entry. Language and format fall back independently of each other.
void International::Init(LanguageId eLanguage, LanguageId eFormatLanguage) {
    LanguageTable* pLanguage = LookupLanguageRecord(eLanguage);
    if (!pLanguage) pLanguage = LookupLanguageRecord(GetNeutralLanguage(eLanguage));
    // The result is used below without a null test, so this last lookup has to succeed.
    if (!pLanguage) pLanguage = LookupLanguageRecord(LANGUAGE_SYSTEM);
    FormatTable* pFormat = LookupFormatRecord(eFormatLanguage);
    if (!pFormat) pFormat = LookupFormatRecord(GetNeutralLanguage(eFormatLanguage));
    if (!pFormat) pFormat = LookupFormatRecord(LANGUAGE_SYSTEM);

    // Both records start as borrowed from the registry; a flag drops to 0 below only when its
    // record is replaced by a copy.
    auto* pNew = new International_Impl{pLanguage, pFormat, 0, 1, 1};
    // A fallback record carries another identifier than the one asked for. Writing the requested
    // one into the registry record would change it for its other users, so a private copy takes
    // it, while the rest of the data stays that of the fallback.
    if (pLanguage->eLanguage != eLanguage) {
        pNew->pLanguage = new LanguageTable(*pLanguage);
        pNew->pLanguage->eLanguage = eLanguage;
        pNew->bLanguageShared = 0;
    }
    if (pFormat->eLanguage != eFormatLanguage) {
        pNew->pFormat = new FormatTable(*pFormat);
        pNew->pFormat->eLanguage = eFormatLanguage;
        pNew->bFormatShared = 0;
    }
    // The old block goes last, when the new one is complete. Other handles on the old block keep
    // it with their settings.
    if (mpImpl) ReleaseBlock(mpImpl);
    mpImpl = pNew;
}

// Handles on one block are equal without a look at the records. Otherwise the content decides, so
// a private copy equals a registry record with the same data; counts and flags play no part.
BOOL International::operator==(const International& rIntn) const {
    if (mpImpl == rIntn.mpImpl) return 1;
    return *mpImpl->pLanguage == *rIntn.mpImpl->pLanguage &&
           *mpImpl->pFormat == *rIntn.mpImpl->pFormat;
}

// Before a setter: leave a shared block, then replace a registry record by a private copy.
// Only the record that is about to change is copied.
void International::MakeUniqueLanguage() {
    // A count above 0 means that other handles would see the write. NewPrivateBlock also copies a
    // format record that the old block owns, since two blocks cannot both delete it. The old count
    // drops only once the new block exists; it was at least 1, so nothing has to be deleted here.
    if (mpImpl->nRefCount > 0) {
        International_Impl* pOld = mpImpl;
        mpImpl = NewPrivateBlock(*pOld);
        --pOld->nRefCount;
    }
    // Still set only for a registry record. If the old block owned its record, the step above has
    // already copied it and the flag is 0, so it is not copied twice.
    if (mpImpl->bLanguageShared) {
        mpImpl->pLanguage = new LanguageTable(*mpImpl->pLanguage);
        mpImpl->bLanguageShared = 0;
    }
}

// The same two steps for the format record. A language record from the registry stays borrowed,
// with only its pointer carried over.
void International::MakeUniqueFormat() {
    if (mpImpl->nRefCount > 0) {
        International_Impl* pOld = mpImpl;
        mpImpl = NewPrivateBlock(*pOld);
        --pOld->nRefCount;
    }
    // Once the flag is 0 and the block is unshared, further setters write in place without
    // copying.
    if (mpImpl->bFormatShared) {
        mpImpl->pFormat = new FormatTable(*mpImpl->pFormat);
        mpImpl->bFormatShared = 0;
    }
}

// Gives the identifier passed to Init even when the data came from a fallback, because Init writes
// it into the copy.
LanguageId International::GetLanguage() const {
    return mpImpl->pLanguage->eLanguage;
}
LanguageId International::GetFormatLanguage() const {
    return mpImpl->pFormat->eLanguage;
}
// The reference leads into the current record. A setter, Init or an assignment may move the handle
// to another record, so fetch it again after such a call.
const LanguageTable& International::GetLanguageTable() const {
    return *mpImpl->pLanguage;
}
const FormatTable& International::GetFormatTable() const {
    return *mpImpl->pFormat;
}

// Language record accessors.
#define QUARN_INTN_QUOTE(Name, Index)                    \
    void International::Set##Name(QuotationMark c) {     \
        MakeUniqueLanguage();                            \
        mpImpl->pLanguage->aQuotationMark[Index] = c;    \
    }                                                    \
    QuotationMark International::Get##Name() const {     \
        return mpImpl->pLanguage->aQuotationMark[Index]; \
    }
// The marks lie in start and end pairs: 0 to 3 single, 4 to 7 double, in each group the main pair
// before the alternative. QuoteChar in intl/intnchar.cpp walks the pairs by index and relies on
// this order.
QUARN_INTN_QUOTE(QuotationMarkStart, 0)
QUARN_INTN_QUOTE(QuotationMarkEnd, 1)
QUARN_INTN_QUOTE(QuotationMarkAltStart, 2)
QUARN_INTN_QUOTE(QuotationMarkAltEnd, 3)
QUARN_INTN_QUOTE(DoubleQuotationMarkStart, 4)
QUARN_INTN_QUOTE(DoubleQuotationMarkEnd, 5)
QUARN_INTN_QUOTE(DoubleQuotationMarkAltStart, 6)
QUARN_INTN_QUOTE(DoubleQuotationMarkAltEnd, 7)
#undef QUARN_INTN_QUOTE

// Text arrays indexed from `First`; an index out of range changes nothing.
#define QUARN_INTN_TEXT(Name, IndexType, Array, First, Count)             \
    void International::Set##Name(IndexType nIndex, const String& rStr) { \
        const unsigned n = unsigned(nIndex) - (First);                    \
        if (n >= (Count)) return;                                         \
        MakeUniqueLanguage();                                             \
        mpImpl->pLanguage->Array[n] = rStr;                               \
    }                                                                     \
    const String& International::Get##Name(IndexType nIndex) const {      \
        const unsigned n = unsigned(nIndex) - (First);                    \
        return n < (Count) ? mpImpl->pLanguage->Array[n] : EmptyText();   \
    }
QUARN_INTN_TEXT(DayText, DayOfWeek, aDayText, 0, 7)
QUARN_INTN_TEXT(AbbrevDayText, DayOfWeek, aAbbrevDayText, 0, 7)
QUARN_INTN_TEXT(MonthText, USHORT, aMonthText, 1, 12)
QUARN_INTN_TEXT(AbbrevMonthText, USHORT, aAbbrevMonthText, 1, 12)
QUARN_INTN_TEXT(FollowingPageText, USHORT, aFollowingPageText, 0, 2)
#undef QUARN_INTN_TEXT

IntnCharTypeFunc International::GetCharTypeFunc() const {
    // This callback and the case and index ones may be null; the character services then work from
    // their attribute tables.
    return mpImpl->pLanguage->pCharTypeFunc;
}
IntnCaseFunc International::GetLowerFunc() const {
    return mpImpl->pLanguage->pLowerFunc;
}
IntnCaseFunc International::GetUpperFunc() const {
    return mpImpl->pLanguage->pUpperFunc;
}
// When null, International::Compare uses the general collation without the French accent rule or a
// Spanish hook.
IntnCompareFunc International::GetCompareFunc() const {
    return mpImpl->pLanguage->pCompareFunc;
}
IntnIndexCharFunc International::GetIndexCharFunc() const {
    return mpImpl->pLanguage->pIndexCharFunc;
}

// Format record accessors: the setter stores its argument unchanged.
#define QUARN_INTN_FORMAT(SetName, GetName, Type, Field) \
    void International::SetName(Type v) {                \
        MakeUniqueFormat();                              \
        mpImpl->pFormat->Field = v;                      \
    }                                                    \
    Type International::GetName() const {                \
        return mpImpl->pFormat->Field;                   \
    }
// The getter's string lives in the record, so copy it if it must survive a later change of the
// handle.
#define QUARN_INTN_FORMAT_TEXT(SetName, GetName, Field) \
    void International::SetName(const String& rStr) {   \
        MakeUniqueFormat();                             \
        mpImpl->pFormat->Field = rStr;                  \
    }                                                   \
    const String& International::GetName() const {      \
        return mpImpl->pFormat->Field;                  \
    }

// Each use makes a setter and a getter for one field. A setter leaves a shared block or registry
// record even when the new value equals the old. The Is getters return the stored byte, so a 2
// that was set comes back as 2, not as 1.
QUARN_INTN_FORMAT(SetWeekStart, GetWeekStart, DayOfWeek, eWeekStart)
QUARN_INTN_FORMAT(SetWeekCountStart, GetWeekCountStart, WeekCountStart, eWeekCountStart)
QUARN_INTN_FORMAT(SetDateFormat, GetDateFormat, DateFormat, eDateFormat)
QUARN_INTN_FORMAT(SetDateSep, GetDateSep, char, cDateSep)
QUARN_INTN_FORMAT(SetDateDayLeadingZero, IsDateDayLeadingZero, BYTE, bDateDayLeadingZero)
QUARN_INTN_FORMAT(SetDateMonthLeadingZero, IsDateMonthLeadingZero, BYTE, bDateMonthLeadingZero)
QUARN_INTN_FORMAT(SetDateCentury, IsDateCentury, BYTE, bDateCentury)
QUARN_INTN_FORMAT(SetLongDateFormat, GetLongDateFormat, DateFormat, eLongDateFormat)
QUARN_INTN_FORMAT(SetLongDateDayOfWeekFormat, GetLongDateDayOfWeekFormat, DayOfWeekFormat,
                  eLongDateDayOfWeekFormat)
QUARN_INTN_FORMAT(SetLongDateDayLeadingZero, IsLongDateDayLeadingZero, BYTE,
                  bLongDateDayLeadingZero)
QUARN_INTN_FORMAT_TEXT(SetLongDateDayOfWeekSep, GetLongDateDayOfWeekSep, aLongDateDayOfWeekSep)
QUARN_INTN_FORMAT_TEXT(SetLongDateDaySep, GetLongDateDaySep, aLongDateDaySep)
QUARN_INTN_FORMAT_TEXT(SetLongDateMonthSep, GetLongDateMonthSep, aLongDateMonthSep)
QUARN_INTN_FORMAT_TEXT(SetLongDateYearSep, GetLongDateYearSep, aLongDateYearSep)
QUARN_INTN_FORMAT(SetLongDateMonthFormat, GetLongDateMonthFormat, MonthFormat, eLongDateMonthFormat)
QUARN_INTN_FORMAT(SetLongDateCentury, IsLongDateCentury, BYTE, bLongDateCentury)
QUARN_INTN_FORMAT(SetTimeFormat, GetTimeFormat, TimeFormat, eTimeFormat)
QUARN_INTN_FORMAT(SetTimeSep, GetTimeSep, char, cTimeSep)
QUARN_INTN_FORMAT(SetTime100SecSep, GetTime100SecSep, char, cTime100SecSep)
QUARN_INTN_FORMAT(SetTimeLeadingZero, IsTimeLeadingZero, BYTE, bTimeLeadingZero)
QUARN_INTN_FORMAT_TEXT(SetTimeAM, GetTimeAM, aTimeAM)
QUARN_INTN_FORMAT_TEXT(SetTimePM, GetTimePM, aTimePM)
QUARN_INTN_FORMAT_TEXT(SetTimeStr, GetTimeStr, aTimeStr)
QUARN_INTN_FORMAT(SetNumThousandSep, GetNumThousandSep, char, cNumThousandSep)
QUARN_INTN_FORMAT(EnableNumThousandSep, IsNumThousandSep, BYTE, bNumThousandSep)
QUARN_INTN_FORMAT(SetNumDecimalSep, GetNumDecimalSep, char, cNumDecimalSep)
QUARN_INTN_FORMAT(SetNumLeadingZero, IsNumLeadingZero, BYTE, bNumLeadingZero)
QUARN_INTN_FORMAT(SetNumDigits, GetNumDigits, USHORT, nNumDigits)
QUARN_INTN_FORMAT(SetNumTrailingZeros, IsNumTrailingZeros, BYTE, bNumTrailingZeros)
QUARN_INTN_FORMAT(SetCurrPositiveFormat, GetCurrPositiveFormat, USHORT, nCurrPositiveFormat)
QUARN_INTN_FORMAT(SetCurrNegativeFormat, GetCurrNegativeFormat, USHORT, nCurrNegativeFormat)
QUARN_INTN_FORMAT_TEXT(SetCurrSymbol, GetCurrSymbol, aCurrSymbol)
QUARN_INTN_FORMAT_TEXT(SetCurrIsoCode, GetCurrIsoCode, aCurrIsoCode)
QUARN_INTN_FORMAT_TEXT(SetCurrText3, GetCurrText3, aCurrText3)
QUARN_INTN_FORMAT_TEXT(SetCurrText4, GetCurrText4, aCurrText4)
QUARN_INTN_FORMAT(SetCurrDigits, GetCurrDigits, USHORT, nCurrDigits)
QUARN_INTN_FORMAT(SetCurrZeroChar, GetCurrZeroChar, char, cCurrZeroChar)
QUARN_INTN_FORMAT(SetListSep, GetListSep, char, cListSep)
QUARN_INTN_FORMAT(SetPercentFormat, GetPercentFormat, USHORT, nPercentFormat)
QUARN_INTN_FORMAT(SetFormatOption, GetFormatOption, ULONG, nFormatOption)
#undef QUARN_INTN_FORMAT
#undef QUARN_INTN_FORMAT_TEXT

LanguageId International::GetNeutralLanguage(LanguageId eLanguage) {
    // The low ten bits hold the primary language. An identifier with the highest of them set comes
    // back unchanged.
    if (eLanguage & 0x200) return eLanguage;
    const LanguageId ePrimary = LanguageId(eLanguage & 0x3FF);
    switch (ePrimary) {
        // These three lose their sublanguage bits altogether: 3081 (0xC09) gives 9, not 1033.
        case 4:   // Chinese
        case 9:   // English
        case 20:  // Norwegian
            return ePrimary;
        // The default rule would give 22 | 0x400 = 1046, which is Brazil's identifier, hence the
        // separate case.
        case 22:  // Portuguese: the neutral form is Portugal's
            return 2070;
        default:
            // Sublanguage 1 serves as the neutral form: 2060 (0x80C) has the primary 12 and gives
            // 0x40C, which is 1036.
            return LanguageId(ePrimary | 0x400);
    }
}

LanguageId International::GetEffectiveLanguage(LanguageId eLanguage) {
    // The order matters: if the system language itself comes back as unknown, the next line still
    // turns it into US English.
    if (eLanguage == LANGUAGE_SYSTEM) eLanguage = GetSystemLanguage(0xFFFF);
    return eLanguage == LANGUAGE_DONTKNOW ? LANGUAGE_ENGLISH_US : eLanguage;
}
