// MultiSelection: a set of selected indices within a total range, kept as sorted, disjoint,
// never adjacent ranges, with iteration over the selected or the unselected indices and
// parsing from text such as "1-3;7".
//
//   MultiSelection aSel(Range(0, 99));
//   aSel.Select(Range(10, 19), TRUE);
//   aSel.Select(15, FALSE);                       // (10,14) and (16,19)
//   for (LONG n = aSel.FirstSelected(); n != SFX_ENDOFSELECTION; n = aSel.NextSelected())
//       ...
//
// No errors are reported: results are -1 (SFX_ENDOFSELECTION) or FALSE where nothing applies.
// An object is used by one thread at a time.
#ifndef QUARN_CORE_MULTISEL_HPP
#define QUARN_CORE_MULTISEL_HPP

#include <quarn/core/container.hpp>
#include <quarn/core/types.hpp>

class String;

constexpr LONG SFX_ENDOFSELECTION = -1;

// Two indices, minimum and maximum, both included.
struct Range {
    LONG nMin;
    LONG nMax;

    Range() : nMin(0), nMax(0) {}
    Range(LONG nFrom, LONG nTo) : nMin(nFrom), nMax(nTo) {}

    LONG& Min() { return nMin; }
    LONG& Max() { return nMax; }
    LONG Min() const { return nMin; }
    LONG Max() const { return nMax; }
    // The number of indices; 0 for a range whose maximum lies below its minimum.
    INT64 Len() const { return nMax < nMin ? 0 : INT64(nMax) - nMin + 1; }
    BOOL IsInside(LONG n) const { return nMin <= n && n <= nMax; }
    BOOL operator==(const Range& r) const { return nMin == r.nMin && nMax == r.nMax; }
};

class MultiSelection {
public:
    // An empty selection in the total range (0, -1).
    MultiSelection();
    // An empty selection in the given total range.
    explicit MultiSelection(const Range& rTotRange);
    // Parses a list of indices and ranges from nLen bytes of text: cRangeChar marks a range
    // ("1-3"; '-', '/' and ':' do too unless one is the separator), cSepChar separates items
    // ("1-3;7"), "5-" runs to 0x7FFFFFFF, "9-2" is (2, 9), an empty text selects 0; numbers
    // saturate at 0x7FFFFFFF.  The total range is (0, 0x7FFFFFFF).
    MultiSelection(const char* pText, ULONG nLen, char cRangeChar, char cSepChar);
    MultiSelection(const String& rText, char cRangeChar, char cSepChar);
    MultiSelection(const MultiSelection& rOrig);
    ~MultiSelection();
    MultiSelection& operator=(const MultiSelection& rOrig);

    // FALSE empties the selection; TRUE selects the whole total range.
    void SelectAll(BOOL bSelect = TRUE);
    // Selects or deselects one index; FALSE when it lies outside the total range or nothing
    // changes.
    BOOL Select(LONG nIndex, BOOL bSelect = TRUE);
    // Selects or deselects a range.  A range whose maximum lies below its minimum changes
    // nothing.
    void Select(const Range& rRange, BOOL bSelect = TRUE);
    BOOL IsSelected(LONG nIndex) const;

    // Makes room for nCount new indices at nIndex, shifting the ranges behind; the new indices
    // are selected only when SetSelectNew(TRUE) was set.
    void Insert(LONG nIndex, LONG nCount = 1);
    // Removes one index, shifting the ranges behind down by one.
    void Remove(LONG nIndex);

    // Iteration over the selected indices (bInverse FALSE) or the unselected ones within the
    // total range (TRUE); each returns -1 at the end.
    LONG FirstSelected(BOOL bInverse = FALSE);
    LONG LastSelected(BOOL bInverse = FALSE);
    LONG NextSelected();
    LONG PrevSelected();

    // Sets the total range and cuts the selection to it.
    void SetTotalRange(const Range& rTotRange);
    const Range& GetTotalRange() const { return aTotRange; }

    // The number of selected indices, at most 0x7FFFFFFF.
    LONG GetSelectCount() const { return nSelCount > 0x7FFFFFFF ? 0x7FFFFFFF : LONG(nSelCount); }
    // The selected ranges, ascending.
    ULONG GetRangeCount() const { return aSels.Count(); }
    const Range& GetRange(ULONG nRange) const;

    void SetSelectNew(BOOL bSelNew = TRUE) { bSelectNew = bSelNew; }
    BOOL IsSelectNew() const { return bSelectNew; }

private:
    Range* ImpRange(ULONG n) const { return static_cast<Range*>(aSels.GetObject(n)); }
    ULONG ImpFindSubSelection(LONG nIndex) const;
    void ImpClear();
    void ImpCopyRanges(const MultiSelection& rOrig);
    void ImpMergeAround(ULONG nRange);
    void ImpSelectInterval(INT64 nFrom, INT64 nTo, BOOL bSelect);
    void ImpRecount();
    void ImpParse(const char* pText, ULONG nLen, char cRangeChar, char cSepChar);
    LONG ImpFwdUnselected();
    LONG ImpBwdUnselected();

    Container aSels;  // Range*, owned
    Range aTotRange;
    ULONG nCurSubSel;
    LONG nCurIndex;
    INT64 nSelCount;  // 64 bits: a selection of (0, 0x7FFFFFFF) holds 2^31 indices
    BOOL bInverseCur;
    BOOL bCurValid;
    BOOL bSelectNew;
};

#endif
