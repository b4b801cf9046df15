// MultiSelection: ranges, the selection operations and iteration.
#include <quarn/core/multisel.hpp>

#include <quarn/core/string.hpp>

#include <algorithm>
#include <string>

namespace {
// The largest index a LONG can hold; sums that may pass it are formed in INT64 and then limited to
// it.
constexpr LONG kMaxIndex = 0x7FFFFFFF;
}

// A maximum below the minimum makes the total range empty, so selecting a single index is refused
// until SetTotalRange or Insert widens it.
MultiSelection::MultiSelection() : MultiSelection(Range(0, -1)) {}

MultiSelection::MultiSelection(const Range& rTotRange)
    : aSels(1024, 16, 16),
      aTotRange(rTotRange),
      nCurSubSel(0),
      nCurIndex(0),
      nSelCount(0),
      bInverseCur(FALSE),
      bCurValid(FALSE),
      bSelectNew(FALSE) {}

MultiSelection::MultiSelection(const char* pText, ULONG nLen, char cRangeChar, char cSepChar)
    : MultiSelection(Range(0, kMaxIndex)) {
    // The total range set by the delegated constructor must be in place first, because Select
    // checks parsed indices against it.
    ImpParse(pText, nLen, cRangeChar, cSepChar);
}

MultiSelection::MultiSelection(const String& rText, char cRangeChar, char cSepChar)
    : MultiSelection(rText.GetBuffer(), rText.Len(), cRangeChar, cSepChar) {}

// Copies the ranges themselves, so the two objects share no Range. The cursor comes along only
// when valid; its position still fits because the ranges keep their order. bSelectNew starts
// FALSE, whatever the original holds.
MultiSelection::MultiSelection(const MultiSelection& rOrig)
    : aSels(1024, 16, 16),
      aTotRange(rOrig.aTotRange),
      nCurSubSel(0),
      nCurIndex(0),
      nSelCount(rOrig.nSelCount),
      bInverseCur(FALSE),
      bCurValid(rOrig.bCurValid),
      bSelectNew(FALSE) {
    if (bCurValid) {
        nCurSubSel = rOrig.nCurSubSel;
        nCurIndex = rOrig.nCurIndex;
        bInverseCur = rOrig.bInverseCur;
    }
    ImpCopyRanges(rOrig);
}

MultiSelection::~MultiSelection() { ImpClear(); }

MultiSelection& MultiSelection::operator=(const MultiSelection& rOrig) {
    if (this == &rOrig) return *this;
    // Frees the old ranges and zeroes nSelCount, so the new count has to be assigned after this
    // call. The target keeps its own bSelectNew.
    ImpClear();
    aTotRange = rOrig.aTotRange;
    bCurValid = rOrig.bCurValid;
    if (bCurValid) {
        nCurSubSel = rOrig.nCurSubSel;
        nCurIndex = rOrig.nCurIndex;
        bInverseCur = rOrig.bInverseCur;
    }
    ImpCopyRanges(rOrig);
    nSelCount = rOrig.nSelCount;
    return *this;
}

void MultiSelection::ImpCopyRanges(const MultiSelection& rOrig) {
    for (ULONG n = 0; n < rOrig.aSels.Count(); ++n)
        aSels.Insert(new Range(*rOrig.ImpRange(n)), CONTAINER_APPEND);
}

void MultiSelection::ImpClear() {
    // The container holds only pointers and the ranges belong to this object, so each is deleted
    // before the list is cleared.
    for (ULONG n = 0; n < aSels.Count(); ++n) delete ImpRange(n);
    aSels.Clear();
    nSelCount = 0;
}

const Range& MultiSelection::GetRange(ULONG nRange) const {
    // Stands in for a position without a range, so that the returned reference has an object to
    // refer to.
    static const Range aNone(0, -1);
    Range* p = ImpRange(nRange);
    return p ? *p : aNone;
}

// The position of the first range whose maximum is at or above nIndex (the count when none).
ULONG MultiSelection::ImpFindSubSelection(LONG nIndex) const {
    // Binary search that relies on the ranges being sorted and disjoint. The result need not
    // contain nIndex: with 2-4 and 8-9, index 5 gives position 1, so callers also test nMin.
    ULONG lo = 0, hi = aSels.Count();
    while (lo < hi) {
        ULONG mid = lo + (hi - lo) / 2;
        if (ImpRange(mid)->nMax < nIndex)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

// Rebuilds the count from the ranges, for operations that shift or clip many of them at once.
void MultiSelection::ImpRecount() {
    nSelCount = 0;
    for (ULONG n = 0; n < aSels.Count(); ++n) nSelCount += ImpRange(n)->Len();
}

// Joins range n with its neighbours where they touch or overlap.
void MultiSelection::ImpMergeAround(ULONG n) {
    if (n >= aSels.Count()) return;
    // Stepping back to a touching left neighbour lets the loop below gather everything into the
    // leftmost range. INT64 keeps the + 1 from overflowing at the largest index.
    if (n > 0 && INT64(ImpRange(n - 1)->nMax) + 1 >= ImpRange(n)->nMin) --n;
    while (n + 1 < aSels.Count() && INT64(ImpRange(n)->nMax) + 1 >= ImpRange(n + 1)->nMin) {
        Range* pNext = static_cast<Range*>(aSels.Remove(n + 1));
        // The maximum is needed because the absorbed range may end before the one that takes it
        // in.
        ImpRange(n)->nMax = std::max(ImpRange(n)->nMax, pNext->nMax);
        delete pNext;
    }
}

void MultiSelection::SelectAll(BOOL bSelect) {
    ImpClear();
    bCurValid = FALSE;
    if (bSelect && aTotRange.Len() > 0) {
        aSels.Insert(new Range(aTotRange), CONTAINER_APPEND);
        nSelCount = aTotRange.Len();
    }
}

// Returns TRUE only if the state of nIndex changed; an index outside the total range, or one
// already in the wanted state, gives FALSE. Each change keeps the ranges sorted with a gap between
// neighbours.
BOOL MultiSelection::Select(LONG nIndex, BOOL bSelect) {
    if (!aTotRange.IsInside(nIndex)) return FALSE;
    ULONG p = ImpFindSubSelection(nIndex);
    Range* pRange = ImpRange(p);
    const bool bInside = pRange && pRange->IsInside(nIndex);
    if (bSelect) {
        if (bInside) return FALSE;
        ++nSelCount;
        Range* pPrev = p > 0 ? ImpRange(p - 1) : nullptr;
        if (pPrev && INT64(pPrev->nMax) + 1 == nIndex) {
            pPrev->nMax = nIndex;
            // The new index may have filled a gap of one: with 2-4 and 6-8, selecting 5 gives 2-5,
            // which then joins 6-8 to become 2-8.
            ImpMergeAround(p - 1);
        } else if (pRange && INT64(pRange->nMin) - 1 == nIndex) {
            pRange->nMin = nIndex;
        } else {
            aSels.Insert(new Range(nIndex, nIndex), p);
            // The insertion pushes the ranges from p on up by one, so a cursor position at or past
            // p moves with them.
            if (bCurValid && nCurSubSel >= p) ++nCurSubSel;
        }
        return TRUE;
    }
    if (!bInside) return FALSE;
    --nSelCount;
    if (pRange->nMin == pRange->nMax) {
        delete static_cast<Range*>(aSels.Remove(p));
    } else if (pRange->nMin == nIndex) {
        ++pRange->nMin;
    } else if (pRange->nMax == nIndex) {
        --pRange->nMax;
    } else {
        // An index in the middle splits the range: deselecting 5 in 2-8 inserts 2-4 at p and
        // leaves 6-8 behind it.
        aSels.Insert(new Range(pRange->nMin, nIndex - 1), p);
        pRange->nMin = nIndex + 1;
    }
    return TRUE;
}

// Selects or deselects [nFrom, nTo] as one interval: the ranges it touches are joined or cut.
void MultiSelection::ImpSelectInterval(INT64 nFrom, INT64 nTo, BOOL bSelect) {
    // Clipping to the total range in the caller can leave an empty interval.
    if (nFrom > nTo) return;
    // p: the first range that touches or overlaps the interval from the left.
    ULONG p = ImpFindSubSelection(LONG(std::max<INT64>(nFrom - 1, -0x80000000LL)));
    if (bSelect) {
        // Each range that overlaps or touches is removed and its bounds absorbed. Selecting 4-8
        // with 1-3, 5-6 and 10-12 present removes the first two and inserts 1-8; the count goes
        // from 8 to 3, then to 11.
        INT64 nMin = nFrom, nMax = nTo;
        while (p < aSels.Count() && ImpRange(p)->nMin <= nTo + 1) {
            Range* r = static_cast<Range*>(aSels.Remove(p));
            nSelCount -= r->Len();
            nMin = std::min<INT64>(nMin, r->nMin);
            nMax = std::max<INT64>(nMax, r->nMax);
            delete r;
        }
        // The absorbed ranges were removed at p, so inserting there keeps the order.
        aSels.Insert(new Range(LONG(nMin), LONG(nMax)), p);
        nSelCount += nMax - nMin + 1;
        return;
    }
    while (p < aSels.Count() && ImpRange(p)->nMin <= nTo) {
        Range* r = ImpRange(p);
        // The search began at nFrom - 1, so the first range may only touch the interval; it loses
        // nothing.
        if (r->nMax < nFrom) {
            ++p;
            continue;
        }
        // Only the overlap leaves the count: deselecting 5-7 from 6-9 cuts 6-7, two indices, and
        // leaves 8-9.
        const INT64 nCutFrom = std::max<INT64>(nFrom, r->nMin), nCutTo = std::min<INT64>(nTo, r->nMax);
        nSelCount -= nCutTo - nCutFrom + 1;
        if (r->nMin < nFrom && r->nMax > nTo) {  // the interval lies inside: split
            aSels.Insert(new Range(r->nMin, LONG(nFrom - 1)), p);
            r->nMin = LONG(nTo + 1);
            return;
        }
        if (r->nMin < nFrom) {
            r->nMax = LONG(nFrom - 1);
            ++p;
        } else if (r->nMax > nTo) {
            r->nMin = LONG(nTo + 1);
            return;
        } else {
            delete static_cast<Range*>(aSels.Remove(p));
        }
    }
}

// Compares the range with the ends of the present selection. Covering it, lying in front and lying
// behind are handled directly; what remains goes to ImpSelectInterval. A reversed range is
// ignored.
void MultiSelection::Select(const Range& rRange, BOOL bSelect) {
    if (rRange.nMax < rRange.nMin) return;
    // These two calls move the cursor, so an iteration in progress does not survive a call to this
    // method.
    const LONG nFirst = FirstSelected(FALSE);
    const LONG nLast = LastSelected(FALSE);
    // The bounds are compared as unsigned values, so a negative index ranks above the positive
    // ones.
    const ULONG nMin = ULONG(rRange.nMin), nMax = ULONG(rRange.nMax);
    const INT64 nLen = rRange.Len();

    if (nMin <= ULONG(nFirst) && nMax >= ULONG(nLast)) {  // covers the whole selection
        ImpClear();
        if (bSelect) {
            aSels.Insert(new Range(rRange), CONTAINER_APPEND);
            nSelCount = nLen;
        }
        bCurValid = FALSE;
        return;
    }
    if (nMax < ULONG(nFirst)) {  // wholly in front
        if (!bSelect) return;
        Range* pFirst = ImpRange(0);
        // A range that ends right before the first one extends it, since touching ranges must not
        // stay separate: 2-4 in front of 5-8 gives 2-8.
        if (pFirst && INT64(rRange.nMax) + 1 == pFirst->nMin)
            pFirst->nMin = rRange.nMin;
        else
            aSels.Insert(new Range(rRange), ULONG(0));
        nSelCount += nLen;
        bCurValid = FALSE;
        return;
    }
    if (nMin > ULONG(nLast)) {  // wholly behind
        if (!bSelect) return;
        Range* pLast = ImpRange(aSels.Count() - 1);
        if (pLast && INT64(pLast->nMax) + 1 == rRange.nMin)
            pLast->nMax = rRange.nMax;
        else
            aSels.Insert(new Range(rRange), CONTAINER_APPEND);
        nSelCount += nLen;
        bCurValid = FALSE;
        return;
    }
    // Overlapping the selection: the same result as selecting each index of the range that lies
    // in the total range, computed as one interval.
    ImpSelectInterval(std::max<INT64>(rRange.nMin, aTotRange.nMin),
                      std::min<INT64>(rRange.nMax, aTotRange.nMax), bSelect);
}

BOOL MultiSelection::IsSelected(LONG nIndex) const {
    Range* r = ImpRange(ImpFindSubSelection(nIndex));
    // The range found ends at or after nIndex but may begin after it, hence the second test.
    return r && r->IsInside(nIndex);
}

// Makes room for nCount indices at nIndex. A range that straddles nIndex is split first, so that
// only its upper part moves: inserting 3 at 5 into 2-8 gives 2-4 and 8-11. If bSelectNew is set,
// 5-7 is then selected and all join to 2-11.
void MultiSelection::Insert(LONG nIndex, LONG nCount) {
    if (nCount <= 0) return;
    ULONG p = ImpFindSubSelection(nIndex);
    if (Range* r = ImpRange(p); r && r->nMin < nIndex) {
        aSels.Insert(new Range(r->nMin, nIndex - 1), p);
        r->nMin = nIndex;
        ++p;
    }
    // Shift every range from p up; indices pushed past the largest index drop out.
    while (p < aSels.Count()) {
        Range* r = ImpRange(p);
        const INT64 nNewMin = INT64(r->nMin) + nCount, nNewMax = INT64(r->nMax) + nCount;
        // The ranges ascend, so once one starts past the largest index, those behind it do too and
        // are deleted with it.
        if (nNewMin > kMaxIndex) {
            while (p < aSels.Count()) delete static_cast<Range*>(aSels.Remove(p));
            break;
        }
        r->nMin = LONG(nNewMin);
        r->nMax = LONG(std::min<INT64>(nNewMax, kMaxIndex));
        ++p;
    }
    aTotRange.nMax = LONG(std::min<INT64>(INT64(aTotRange.nMax) + nCount, kMaxIndex));
    // Clipped and dropped ranges may have lost indices, so the count is rebuilt before the new
    // indices are added to it.
    ImpRecount();
    if (bSelectNew) ImpSelectInterval(nIndex, std::min<INT64>(INT64(nIndex) + nCount - 1, kMaxIndex), TRUE);
    bCurValid = FALSE;
}

// Takes index nIndex out of the numbering, so that everything above it moves down by one. With 2-4
// and 6-8, removing 5 shifts the second range to 5-7, and the two merge into 2-7 with the count
// unchanged.
void MultiSelection::Remove(LONG nIndex) {
    ULONG p = ImpFindSubSelection(nIndex);
    ULONG nShiftFrom = p;
    if (Range* r = ImpRange(p); r && r->nMin <= nIndex) {
        if (r->nMin == r->nMax) {
            delete static_cast<Range*>(aSels.Remove(p));
        } else {
            // Losing one index and moving the rest down shortens the range at its end, wherever
            // nIndex lies in it. The range itself must then be left out of the shift below.
            --r->nMax;
            ++nShiftFrom;
        }
        --nSelCount;
    }
    for (ULONG n = nShiftFrom; n < aSels.Count(); ++n) {
        --ImpRange(n)->nMin;
        --ImpRange(n)->nMax;
    }
    // Closing the gap can make two ranges touch; they become one.
    if (p < aSels.Count()) ImpMergeAround(p);
    --aTotRange.nMax;
    bCurValid = FALSE;
}

// Drops the ranges outside the new total range and trims those that cross its ends: 2-4 and 8-12
// within 3-10 become 3-4 and 8-10, a count of 5.
void MultiSelection::SetTotalRange(const Range& rTotRange) {
    aTotRange = rTotRange;
    ULONG n = 0;
    while (n < aSels.Count()) {
        Range* r = ImpRange(n);
        if (r->nMax < aTotRange.nMin || r->nMin > aTotRange.nMax) {
            delete static_cast<Range*>(aSels.Remove(n));
            // n stays put because the next range has moved into this position.
            continue;
        }
        r->nMin = std::max(r->nMin, aTotRange.nMin);
        r->nMax = std::min(r->nMax, aTotRange.nMax);
        ++n;
    }
    ImpRecount();
    bCurValid = FALSE;
    nCurIndex = 0;
}

// ---- iteration ----

// Moves nCurIndex forward past every selected range it has reached.
LONG MultiSelection::ImpFwdUnselected() {
    // On leaving the loop, the ranges before nCurSubSel lie below nCurIndex and the others above
    // it. ImpBwdUnselected keeps the same rule. With 0-2 and 5-6 selected, a start at 0 moves to 3
    // and nCurSubSel to 1.
    while (nCurSubSel < aSels.Count() && nCurIndex >= ImpRange(nCurSubSel)->nMin) {
        Range* r = ImpRange(nCurSubSel);
        if (nCurIndex <= r->nMax) {
            // Nothing unselected follows a range that reaches the end. Testing first also keeps
            // nMax + 1 from overflowing.
            if (r->nMax >= aTotRange.nMax) return SFX_ENDOFSELECTION;
            nCurIndex = r->nMax + 1;
        }
        ++nCurSubSel;
    }
    return nCurIndex > aTotRange.nMax ? SFX_ENDOFSELECTION : nCurIndex;
}

// Moves nCurIndex backward below every selected range it has fallen into.
LONG MultiSelection::ImpBwdUnselected() {
    // nCurSubSel is one past the range examined. With 5-9 selected in a total of 0-9, a start at 9
    // moves to 4 and nCurSubSel to 0.
    while (nCurSubSel > 0 && nCurIndex <= ImpRange(nCurSubSel - 1)->nMax) {
        Range* r = ImpRange(nCurSubSel - 1);
        if (nCurIndex >= r->nMin) {
            if (r->nMin <= aTotRange.nMin) return SFX_ENDOFSELECTION;
            nCurIndex = r->nMin - 1;
        }
        --nCurSubSel;
    }
    return nCurIndex < aTotRange.nMin ? SFX_ENDOFSELECTION : nCurIndex;
}

// Starts a walk and fixes its kind: bInverse visits the unselected indices of the total range.
// NextSelected and PrevSelected return SFX_ENDOFSELECTION while bCurValid is FALSE, so this or
// LastSelected has to come first.
LONG MultiSelection::FirstSelected(BOOL bInverse) {
    bInverseCur = bInverse;
    nCurSubSel = 0;
    if (bInverse) {
        // An inverse walk needs at least one unselected index, judged by comparing the counts.
        bCurValid = nSelCount < aTotRange.Len();
        if (!bCurValid) return SFX_ENDOFSELECTION;
        // The walk starts at the total range's own minimum, so it never yields an index
        // outside the range.
        nCurIndex = aTotRange.nMin;
        return ImpFwdUnselected();
    }
    bCurValid = aSels.Count() > 0;
    if (!bCurValid) return SFX_ENDOFSELECTION;
    nCurIndex = ImpRange(0)->nMin;
    return nCurIndex;
}

LONG MultiSelection::LastSelected(BOOL bInverse) {
    bInverseCur = bInverse;
    if (bInverse) {
        bCurValid = nSelCount < aTotRange.Len();
        if (!bCurValid) return SFX_ENDOFSELECTION;
        // One past the last range, as ImpBwdUnselected looks at the range before nCurSubSel.
        nCurSubSel = aSels.Count();
        nCurIndex = aTotRange.nMax;
        return ImpBwdUnselected();
    }
    bCurValid = aSels.Count() > 0;
    if (!bCurValid) return SFX_ENDOFSELECTION;
    nCurSubSel = aSels.Count() - 1;
    nCurIndex = ImpRange(nCurSubSel)->nMax;
    return nCurIndex;
}

LONG MultiSelection::NextSelected() {
    if (!bCurValid) return SFX_ENDOFSELECTION;
    if (bInverseCur) {
        // Tested before the increment, which could overflow at the largest index.
        if (nCurIndex >= aTotRange.nMax) return SFX_ENDOFSELECTION;
        ++nCurIndex;
        return ImpFwdUnselected();
    }
    Range* r = ImpRange(nCurSubSel);
    if (!r) return SFX_ENDOFSELECTION;
    if (nCurIndex < r->nMax) return ++nCurIndex;
    // The cursor stays on the last selected index, so PrevSelected can still walk back from there.
    if (nCurSubSel + 1 >= aSels.Count()) return SFX_ENDOFSELECTION;
    ++nCurSubSel;
    nCurIndex = ImpRange(nCurSubSel)->nMin;
    return nCurIndex;
}

LONG MultiSelection::PrevSelected() {
    if (!bCurValid) return SFX_ENDOFSELECTION;
    if (bInverseCur) {
        if (nCurIndex <= aTotRange.nMin) return SFX_ENDOFSELECTION;
        --nCurIndex;
        return ImpBwdUnselected();
    }
    Range* r = ImpRange(nCurSubSel);
    if (!r) return SFX_ENDOFSELECTION;
    if (nCurIndex > r->nMin) return --nCurIndex;
    // The cursor stays on the first selected index, so NextSelected can still go forward.
    if (nCurSubSel == 0) return SFX_ENDOFSELECTION;
    --nCurSubSel;
    nCurIndex = ImpRange(nCurSubSel)->nMax;
    return nCurIndex;
}

// ---- parsing ----

// Rewrites the text into digits, '-' (a range mark) and ';' (an item separator), then selects
// each item.  Numbers saturate at 0x7FFFFFFF.
void MultiSelection::ImpParse(const char* pText, ULONG nLen, char cRangeChar, char cSepChar) {
    ImpClear();
    std::string aNorm;
    aNorm.reserve(nLen);
    // A separator is written only when a digit follows it, so leading, trailing and repeated ones
    // vanish: "1, 3 - 5;" becomes "1;3-5".
    bool bSepPending = false;
    for (ULONG i = 0; i < nLen; ++i) {
        const char c = pText[i];
        const bool bAfterMark = !aNorm.empty() && aNorm.back() == '-';
        if (c >= '0' && c <= '9') {
            if (bSepPending) aNorm += ';';
            bSepPending = false;
            aNorm += c;
        } else if (c == cRangeChar || ((c == '-' || c == '/' || c == ':') && c != cSepChar)) {
            // A mark binds the numbers around it: "4 - 6" is one range.
            bSepPending = false;
            // Marks in a row count as one, so "4--6" reads as "4-6".
            if (!bAfterMark) aNorm += '-';
        } else if (c == ' ' && bAfterMark) {
            // a blank behind a range mark does not separate
        } else {
            bSepPending = true;
        }
    }

    std::size_t i = 0;
    // The body runs once even when no digit or mark was found; the number is then 0, so index 0 is
    // selected.
    do {
        // A missing first number counts as 0, so "-5" selects 0-5.
        INT64 aNum[2] = {0, 0};
        int nPart = 0;
        bool bRange = false;
        for (; i < aNorm.size() && aNorm[i] != ';'; ++i) {
            if (aNorm[i] == '-') {
                if (bRange) nPart = 2;  // a second mark in one item ends its numbers
                else bRange = true, nPart = 1;
            } else if (nPart < 2) {
                // Limiting after each digit keeps the product within INT64 however long the number
                // is.
                aNum[nPart] = std::min<INT64>(aNum[nPart] * 10 + (aNorm[i] - '0'), kMaxIndex);
            }
        }
        const bool bHasSecond = bRange && i > 0 && aNorm[i - 1] != '-';
        if (bRange) {
            // An open end runs to the largest index, so "7-" selects from 7 up. Ordering the two
            // bounds lets "6-4" select 4-6.
            const LONG a = LONG(aNum[0]), b = bHasSecond ? LONG(aNum[1]) : kMaxIndex;
            Select(Range(std::min(a, b), std::max(a, b)), TRUE);
        } else {
            Select(LONG(aNum[0]), TRUE);
        }
        ++i;  // behind the ';'
    } while (i < aNorm.size());
}
