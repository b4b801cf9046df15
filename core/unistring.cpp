// UniString: blocks shared with the platform's Unicode strings, construction, editing, search,
// tokens and comparison.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <quarn/core/unistring.hpp>

#include "core/textenc_impl.hpp"

namespace {

// Count 1 of its own keeps it from ever being freed; every handle counts on top of that.
UniStringData aEmptyData = {1, 0, {0}};

// The acquire order keeps the writes or the freeing that follow a count of 1 from moving ahead of
// this load.
inline LONG Count(const UniStringData* p) {
    return __atomic_load_n(&p->refCount, __ATOMIC_ACQUIRE);
}

inline UniStringData* Acquire(UniStringData* p) {
    pdm_incrementInterlockedCount(&p->refCount);
    return p;
}

void Release(UniStringData* p) {
    // The empty block is static storage and must not reach kvt_freeMemory, so its count is lowered
    // and nothing else happens.
    if (p == &aEmptyData) {
        pdm_decrementInterlockedCount(&p->refCount);
        return;
    }
    // A count of 1 belongs to this handle alone: nobody can take a share while it frees.
    if (Count(p) == 1 || pdm_decrementInterlockedCount(&p->refCount) == 0) kvt_freeMemory(p);
}

UniStringData* NewData(const USHORT* p, USHORT n) {
    UniStringData* pData = kvt_uString_alloc(n);
    if (n) std::memcpy(pData->buffer, p, n * sizeof(USHORT));
    return pData;
}

// Units of a zero-terminated text, measured in full and clipped to the limit.
USHORT ClippedLen(const USHORT* p) {
    if (!p) return 0;
    // A USHORT counter would wrap: a text of 70000 units would measure 4464 instead of being
    // clipped to the limit.
    std::size_t n = 0;
    while (p[n]) ++n;
    return static_cast<USHORT>(std::min<std::size_t>(n, UNISTRING_MAXLEN));
}

// Index of the first zero unit, or n without one: the units a, b, 0, c give 2.
USHORT ZeroLen(const USHORT* p, USHORT n) {
    for (USHORT i = 0; i < n; ++i)
        if (!p[i]) return i;
    return n;
}

// First start in [nFrom, nLast] where the m units of pPat occur.
USHORT FindUnits(const USHORT* pText, USHORT nFrom, USHORT nLast, const USHORT* pPat, USHORT m) {
    // m must be at least 1, since the first unit is tested by itself before the other m - 1. The
    // size_t counter can step past nLast even when that is 0xFFFF.
    for (std::size_t p = nFrom; p <= nLast; ++p)
        if (pText[p] == pPat[0] && std::memcmp(pText + p + 1, pPat + 1, (m - 1u) * 2) == 0)
            return static_cast<USHORT>(p);
    return STRING_NOTFOUND;
}

}  // namespace

UniStringData* ImplAcquireEmptyUniStringData() {
    return Acquire(&aEmptyData);
}

// Gives the address without adding a count, unlike ImplAcquireEmptyUniStringData.
const UniStringData* UniString::GetEmptyData() {
    return &aEmptyData;
}

// ---- Blocks ------------------------------------------------------------------------------

void UniString::ImplSetEmpty() {
    Release(mpData);
    mpData = Acquire(&aEmptyData);
}

void UniString::ImplMakeUnique() {
    // A block may be written when this handle is its one holder. The static empty block is ruled
    // out by address, so an empty string gets a block of its own too.
    if (mpData != &aEmptyData && Count(mpData) == 1) return;
    UniStringData* pNew = NewData(mpData->buffer, Len());
    Release(mpData);
    mpData = pNew;
}

// The first nIndex units, then nIns units from pIns, then nTail units from nIndex + nDel; the
// caller has clipped everything.  pIns may point into the own block.
void UniString::ImplSplice(USHORT nIndex, USHORT nDel, const USHORT* pIns, USHORT nIns,
                           USHORT nTail) {
    // The caller's clipping keeps this sum within USHORT. With "abcdef", nIndex 2, nDel 3, "XY" to
    // insert and nTail 1, the new block takes "ab", "XY" and "f" from index 5: "abXYf".
    USHORT nNew = static_cast<USHORT>(nIndex + nIns + nTail);
    if (!nNew) {
        ImplSetEmpty();
        return;
    }
    UniStringData* pNew = kvt_uString_alloc(nNew);
    std::memcpy(pNew->buffer, mpData->buffer, nIndex * 2u);
    if (nIns) std::memcpy(pNew->buffer + nIndex, pIns, nIns * 2u);
    std::memcpy(pNew->buffer + nIndex + nIns, mpData->buffer + nIndex + nDel, nTail * 2u);
    // Released after the last copy, because both the kept text and pIns may lie in the old block.
    Release(mpData);
    mpData = pNew;
}

// ---- Construction ------------------------------------------------------------------------

UniString::UniString() : mpData(Acquire(&aEmptyData)) {}

// Copies no text: both handles share the block until one of them has to write.
UniString::UniString(const UniString& rStr) : mpData(Acquire(rStr.mpData)) {}

UniString::UniString(const USHORT* pUniStr) {
    USHORT n = ClippedLen(pUniStr);
    mpData = n ? NewData(pUniStr, n) : Acquire(&aEmptyData);
}

UniString::UniString(const USHORT* pUniStr, USHORT nLen) {
    if (!pUniStr) nLen = 0;
    // STRING_LEN asks for the text to be measured up to its zero unit. With another length the
    // units are taken as given, zero units among them.
    nLen = nLen == STRING_LEN ? ClippedLen(pUniStr) : std::min(nLen, UNISTRING_MAXLEN);
    mpData = nLen ? NewData(pUniStr, nLen) : Acquire(&aEmptyData);
}

UniString::UniString(const wchar_t* pWideStr) {
    // Measure in UTF-16 units first, each pair whole, then write.
    std::size_t nUnits = 0;
    if (pWideStr) {
        for (const wchar_t* p = pWideStr; *p; ++p) {
            auto c = static_cast<std::uint32_t>(*p);
            std::size_t n = c >= 0x10000 && c <= 0x10FFFF ? 2 : 1;
            // Stops before a pair that would not fit whole, so the limit cannot leave half a
            // surrogate pair at the end.
            if (nUnits + n > UNISTRING_MAXLEN) break;
            nUnits += n;
        }
    }
    if (!nUnits) {
        mpData = Acquire(&aEmptyData);
        return;
    }
    mpData = kvt_uString_alloc(static_cast<LONG>(nUnits));
    USHORT* pOut = mpData->buffer;
    // Runs up to the measured units, not to the terminator. Both loops must give each character
    // the same number of units, or this one would write past the block.
    for (std::size_t i = 0; i < nUnits; ++pWideStr) {
        auto c = static_cast<std::uint32_t>(*pWideStr);
        if (c >= 0x10000 && c <= 0x10FFFF) {
            // For U+1F600 the offset is 0xF600: its upper bits 0x3D give 0xD83D and its lower ten
            // bits 0x200 give 0xDE00.
            pOut[i++] = static_cast<USHORT>(0xD800 + ((c - 0x10000) >> 10));
            pOut[i++] = static_cast<USHORT>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            // Values above U+10FFFF and surrogate values are no characters by themselves; each
            // becomes one U+FFFD, which matches the one unit measured for it.
            bool bBad = c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF);
            pOut[i++] = static_cast<USHORT>(bBad ? 0xFFFD : c);
        }
    }
}

// A zero unit gives the empty string, not a text of length 1.
UniString::UniString(USHORT c) : mpData(c ? NewData(&c, 1) : Acquire(&aEmptyData)) {}

UniString::UniString(const String& rStr, TextEncoding eSource, ULONG nFlags)
    : mpData(ImplStringToUniStringData(rStr.GetBuffer(), rStr.Len(), eSource, nFlags)) {}

UniString::UniString(const char* pCharStr, TextEncoding eSource, ULONG nFlags)
    : mpData(ImplStringToUniStringData(pCharStr, pCharStr ? std::strlen(pCharStr) : 0, eSource,
                                       nFlags)) {}

// Shares the platform string's block instead of copying it; the added count is the one that the
// destructor gives back.
UniString::UniString(const kvt::OUString& rStr) : mpData(rStr.pData()) {
    kvt_uString_acquire(mpData);
}

UniString::~UniString() {
    Release(mpData);
}

UniString::operator kvt::OUString() const {
    kvt_uString_acquire(mpData);
    return kvt::OUString(mpData, true);
}

void UniString::InitFromUtf8(const char* pUtf8, ULONG nLen) {
    // The conversion is complete before the old block is released.
    UniStringData* pNew = ImplStringToUniStringData(pUtf8, nLen, TEXTENCODING_UTF8, 0x333);
    Release(mpData);
    mpData = pNew;
}

// ---- Assignment and appending ------------------------------------------------------------

UniString& UniString::operator=(const UniString& rStr) {
    // Handles that already share a block need no change, which covers self-assignment as well.
    if (mpData != rStr.mpData) {
        UniStringData* pNew = Acquire(rStr.mpData);
        Release(mpData);
        mpData = pNew;
    }
    return *this;
}

UniString& UniString::operator=(const USHORT* pUniStr) {
    USHORT n = ClippedLen(pUniStr);
    if (!n) {
        ImplSetEmpty();
    } else if (mpData != &aEmptyData && Count(mpData) == 1 && Len() == n) {
        // A block that is held alone and has the right length is reused. memmove, because pUniStr
        // may point into this very block.
        std::memmove(mpData->buffer, pUniStr, n * 2u);
    } else {
        // Copied before the release, as pUniStr may point into the old block.
        UniStringData* pNew = NewData(pUniStr, n);
        Release(mpData);
        mpData = pNew;
    }
    return *this;
}

UniString& UniString::operator+=(const UniString& rStr) {
    // An empty string takes a share of the other block instead of copying its text.
    if (!Len()) return *this = rStr;
    // What does not fit under the limit is cut from the appended text. Appending a string to
    // itself works, as ImplSplice reads the old block before it releases it.
    USHORT n = std::min<USHORT>(rStr.Len(), UNISTRING_MAXLEN - Len());
    if (n) ImplSplice(Len(), 0, rStr.mpData->buffer, n, 0);
    return *this;
}

UniString& UniString::operator+=(const USHORT* pUniStr) {
    USHORT n = std::min<USHORT>(ClippedLen(pUniStr), UNISTRING_MAXLEN - Len());
    if (n) ImplSplice(Len(), 0, pUniStr, n, 0);
    return *this;
}

UniString& UniString::operator+=(USHORT c) {
    // A zero unit is not appended, and a full string stays as it is.
    if (!c || Len() >= UNISTRING_MAXLEN) return *this;
    ImplSplice(Len(), 0, &c, 1, 0);
    return *this;
}

// ---- Access and editing ------------------------------------------------------------------

USHORT& UniString::operator[](USHORT nIndex) {
    // Also an empty string gets a block of its own: a write through the reference must never
    // reach the block that every empty string shares.
    ImplMakeUnique();
    return mpData->buffer[nIndex];
}

UniString& UniString::Replace(USHORT nIndex, USHORT nCount, const UniString& rStr) {
    USHORT nStrLen = rStr.Len();
    if (!nCount && !nStrLen) return *this;
    USHORT nLen = Len();
    // A position at or behind the end appends, and replacing the whole text becomes an assignment
    // that shares the block.
    if (nIndex >= nLen) return *this += rStr;
    if (!nIndex && nCount >= nLen) return *this = rStr;
    nCount = std::min<USHORT>(nCount, nLen - nIndex);
    // With equal lengths nothing moves, so the units are overwritten in place once the block is
    // this handle's own.
    if (nCount == nStrLen) {
        UniString aHold(rStr);  // rStr may be this string
        ImplMakeUnique();
        std::memmove(mpData->buffer + nIndex, aHold.mpData->buffer, nStrLen * 2u);
        return *this;
    }
    // The limit less the units that stay is the room for the insertion, so the inserted text is
    // cut and the tail is kept whole.
    USHORT nIns = std::min<USHORT>(nStrLen, UNISTRING_MAXLEN - (nLen - nCount));
    if (nStrLen && !nIns) return *this;
    UniString aHold(rStr);
    ImplSplice(nIndex, nCount, aHold.mpData->buffer, nIns,
               static_cast<USHORT>(nLen - nIndex - nCount));
    return *this;
}

UniString& UniString::Erase(USHORT nIndex, USHORT nCount) {
    USHORT nLen = Len();
    if (nIndex >= nLen || !nCount) return *this;
    nCount = std::min<USHORT>(nCount, nLen - nIndex);
    // An empty insertion joins the head and the tail. When nothing is left, ImplSplice switches to
    // the shared empty block.
    ImplSplice(nIndex, nCount, nullptr, 0, static_cast<USHORT>(nLen - nIndex - nCount));
    return *this;
}

UniString UniString::Copy(USHORT nIndex, USHORT nCount) const {
    USHORT nLen = Len();
    if (nIndex >= nLen || !nCount) return UniString();
    nCount = std::min<USHORT>(nCount, nLen - nIndex);
    // After the clipping this holds only for nIndex 0, so the whole text is wanted and the block
    // can be shared.
    if (nCount == nLen) return *this;
    return UniString(mpData->buffer + nIndex, nCount);
}

UniString UniString::Cut(USHORT nIndex, USHORT nCount) {
    // The part is copied before it is erased; both calls clip the range in the same way.
    UniString aStr = Copy(nIndex, nCount);
    Erase(nIndex, nCount);
    return aStr;
}

// Up to the present length the first units are overwritten and the rest stays: "abcd" filled with
// 2 x gives "xxcd". A larger count replaces the whole text: 6 gives "xxxxxx".
UniString& UniString::Fill(USHORT nCount, USHORT cFill) {
    if (!nCount) return *this;
    if (nCount <= Len()) {
        ImplMakeUnique();
        std::fill(mpData->buffer, mpData->buffer + nCount, cFill);
    } else {
        nCount = std::min(nCount, UNISTRING_MAXLEN);
        UniStringData* pNew = kvt_uString_alloc(nCount);
        std::fill(pNew->buffer, pNew->buffer + nCount, cFill);
        Release(mpData);
        mpData = pNew;
    }
    return *this;
}

UniString& UniString::EraseLeadingChars(USHORT c) {
    USHORT nLen = Len(), n = 0;
    while (n < nLen && mpData->buffer[n] == c) ++n;
    // With no leading match n is 0, and Erase returns without touching the block.
    return Erase(0, n);
}

UniString& UniString::EraseTrailingChars(USHORT c) {
    USHORT nLen = Len(), n = nLen;
    while (n && mpData->buffer[n - 1] == c) --n;
    return Erase(n, static_cast<USHORT>(nLen - n));
}

UniString& UniString::EraseAllChars(USHORT c) {
    USHORT nLen = Len();
    // Searching first avoids copying a shared block when c does not occur.
    USHORT nFirst = Search(c, 0);
    if (nFirst == STRING_NOTFOUND) return *this;
    ImplMakeUnique();
    USHORT* s = mpData->buffer;
    USHORT nOut = nFirst;
    // Closes the gaps in place: nOut never passes i, so no unit is overwritten before it is read.
    // In "a-b--c" without "-" the walk starts at 1 and ends with nOut 3, "abc".
    for (USHORT i = nFirst; i < nLen; ++i)
        if (s[i] != c) s[nOut++] = s[i];
    if (!nOut) {
        ImplSetEmpty();
    } else {
        // The block keeps its size. The length and the zero unit must move together, as Compare
        // and others stop at that unit.
        mpData->length = nOut;
        s[nOut] = 0;
    }
    return *this;
}

USHORT* UniString::GetBufferAccess() {
    // Text gets a block of its own before the address is given out, so writes through it do not
    // reach other handles.
    if (Len()) ImplMakeUnique();
    return mpData->buffer;
}

USHORT* UniString::AllocBuffer(USHORT nLen) {
    // The old text is dropped, not carried over; the caller fills the new buffer.
    Release(mpData);
    mpData = kvt_uString_alloc(std::min(nLen, UNISTRING_MAXLEN));
    return mpData->buffer;
}

// ---- Search, replace, tokens, match and comparison ---------------------------------------

USHORT UniString::Search(USHORT c, USHORT nIndex) const {
    const USHORT* s = mpData->buffer;
    for (USHORT i = nIndex, nLen = Len(); i < nLen; ++i)
        if (s[i] == c) return i;
    return STRING_NOTFOUND;
}

USHORT UniString::Search(const UniString& rStr, USHORT nIndex) const {
    USHORT nLen = Len(), nPatLen = rStr.Len();
    // An empty pattern is not found anywhere. The length test also keeps nLen - nPatLen below from
    // going under zero.
    if (!nPatLen || nIndex >= nLen || nPatLen > nLen) return STRING_NOTFOUND;
    // As a unit-wise strncmp: the pattern's first zero unit, where the text has one too, ends
    // the comparison.
    USHORT nCompare = ZeroLen(rStr.mpData->buffer, nPatLen);
    // Takes in the zero unit itself, so the count is at least 1 as FindUnits needs. The pattern a,
    // b, 0, c compares three units and is found in x, a, b, 0, d at 1, though the last start still
    // allows for all four.
    if (nCompare < nPatLen) ++nCompare;
    return FindUnits(mpData->buffer, nIndex, static_cast<USHORT>(nLen - nPatLen),
                     rStr.mpData->buffer, nCompare);
}

USHORT UniString::SearchAndReplace(USHORT c, USHORT cRep, USHORT nIndex) {
    USHORT nPos = Search(c, nIndex);
    // operator[] detaches a shared block, so this is done only after a hit.
    if (nPos != STRING_NOTFOUND) (*this)[nPos] = cRep;
    return nPos;
}

USHORT UniString::SearchAndReplace(const UniString& rStr, const UniString& rRepStr, USHORT nIndex) {
    USHORT nPatLen = rStr.Len();
    USHORT nPos = Search(rStr, nIndex);
    if (nPos != STRING_NOTFOUND) Replace(nPos, nPatLen, rRepStr);
    return nPos;
}

void UniString::SearchAndReplaceAll(const UniString& rStr, const UniString& rRepStr) {
    UniString aPat(rStr), aRep(rRepStr);  // either may be this string
    USHORT nPos = Search(aPat, 0);
    while (nPos != STRING_NOTFOUND) {
        Replace(nPos, aPat.Len(), aRep);
        // The search resumes behind the inserted text, so a replacement that contains the pattern
        // is not replaced again: "a" by "aa" in "a-a" hits at 0 and 3 and ends with "aa-aa". The
        // int holds a sum that may exceed USHORT.
        int nNext = static_cast<int>(nPos) + aRep.Len();
        if (nNext >= Len()) break;
        nPos = Search(aPat, static_cast<USHORT>(nNext));
    }
}

USHORT UniString::GetTokenCount(USHORT cTok) const {
    USHORT nLen = Len();
    if (!nLen) return 0;
    // Separators behind the first zero unit do not count. A text has one token more than
    // separators: "a;;b" has 3, and an empty string has 0.
    nLen = ZeroLen(mpData->buffer, nLen);
    USHORT nCount = 1;
    for (USHORT i = 0; i < nLen; ++i)
        if (mpData->buffer[i] == cTok) ++nCount;
    return nCount;
}

UniString UniString::GetToken(USHORT nToken, USHORT cTok, USHORT& rIndex) const {
    USHORT nLen = Len();
    // rIndex is both the start and the place to go on from. It may equal the length, where the
    // empty token behind a final separator begins.
    if (rIndex == STRING_NOTFOUND || rIndex > nLen) {
        rIndex = STRING_NOTFOUND;
        return UniString();
    }
    USHORT p = rIndex;
    for (USHORT n = 0; n < nToken; ++n) {
        USHORT nSep = Search(cTok, p);
        if (nSep == STRING_NOTFOUND) {
            rIndex = STRING_NOTFOUND;
            return UniString();
        }
        p = static_cast<USHORT>(nSep + 1);
    }
    USHORT nEnd = Search(cTok, p);
    if (nEnd == STRING_NOTFOUND) nEnd = nLen;
    // In "a;b" the first call gives "a" and sets rIndex to 2; the next gives "b" and sets
    // STRING_NOTFOUND, which ends the walk.
    rIndex = nEnd < nLen ? static_cast<USHORT>(nEnd + 1) : STRING_NOTFOUND;
    return Copy(p, static_cast<USHORT>(nEnd - p));
}

// Gives the first position that differs, or STRING_NOTFOUND when this whole text begins the other:
// "abc" against "ab" gives 2, "ab" against "abc" STRING_NOTFOUND.
USHORT UniString::Match(const UniString& rStr) const {
    const USHORT* s = mpData->buffer;
    const USHORT* t = rStr.mpData->buffer;
    USHORT nLen = Len(), nOther = rStr.Len();
    // The other text's zero unit takes part; positions behind it always differ.
    USHORT nCommon = std::min<USHORT>(nLen, static_cast<USHORT>(nOther + 1));
    for (USHORT i = 0; i < nCommon; ++i)
        if (s[i] != t[i]) return i;
    return nLen > nCommon ? nCommon : STRING_NOTFOUND;
}

// The result says how rStr stands to this string: "b" compared with "a" gives COMPARE_LESS. The
// order is that of UTF-16 units, so a surrogate pair sorts before U+FF5E.
StringCompare UniString::Compare(const UniString& rStr, USHORT nLen) const {
    const USHORT* s = mpData->buffer;
    const USHORT* t = rStr.mpData->buffer;
    // Both texts end in a zero unit, so the walk stops within both blocks.
    for (USHORT i = 0; nLen == STRING_LEN || i < nLen; ++i) {
        if (s[i] != t[i]) return t[i] < s[i] ? COMPARE_LESS : COMPARE_GREATER;
        if (!s[i]) break;
    }
    return COMPARE_EQUAL;
}

BOOL operator==(const UniString& rStr1, const UniString& rStr2) {
    if (rStr1.GetData() == rStr2.GetData()) return TRUE;
    // The lengths are compared first and zero units inside the text count, unlike in Compare,
    // which stops at a common zero unit.
    return rStr1.Len() == rStr2.Len() &&
           std::memcmp(rStr1.GetBuffer(), rStr2.GetBuffer(), rStr1.Len() * 2u) == 0;
}

BOOL operator==(const UniString& rStr, const USHORT* pUniStr) {
    static const USHORT nZero = 0;
    const USHORT* s = rStr.GetBuffer();
    // A null pointer compares as an empty text.
    const USHORT* t = pUniStr ? pUniStr : &nZero;
    for (;; ++s, ++t) {
        // Tested before the end check, so a shorter text differs at its zero unit and neither
        // pointer runs past its end: "ab" and "abc" part at index 2.
        if (*s != *t) return FALSE;
        if (!*s) return TRUE;
    }
}
