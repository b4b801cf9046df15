// Feeds arbitrary text to the selection parser; the first two bytes choose the range and
// separator characters.  The ranges must be sorted, disjoint and never adjacent, agree with
// the count, the membership test and the iteration, and the selection written out as text
// must parse back to the same ranges.
#include <quarn/core/multisel.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size > 4096) return 0;
    MultiSelection s(reinterpret_cast<const char*>(data + 2), ULONG(size - 2), char(data[0]),
                     char(data[1]));
    LONG n = 0;
    LONG nPrev = -1;
    for (LONG i = s.FirstSelected(TRUE); i != SFX_ENDOFSELECTION && n < 64; i = s.NextSelected()) {
        if (i <= nPrev || s.IsSelected(i)) __builtin_trap();
        nPrev = i;
        ++n;
    }
    INT64 nCount = 0;
    std::string aText;
    for (ULONG r = 0; r < s.GetRangeCount(); ++r) {
        const Range& rRange = s.GetRange(r);
        if (rRange.nMin < 0 || rRange.nMax < rRange.nMin) __builtin_trap();
        if (r && rRange.nMin <= s.GetRange(r - 1).nMax + 1LL) __builtin_trap();
        if (!s.IsSelected(rRange.nMin) || !s.IsSelected(rRange.nMax)) __builtin_trap();
        if (rRange.nMin > 0 && s.IsSelected(rRange.nMin - 1)) __builtin_trap();
        if (rRange.nMax < 0x7FFFFFFF && s.IsSelected(rRange.nMax + 1)) __builtin_trap();
        nCount += rRange.Len();
        char aItem[32];
        std::snprintf(aItem, sizeof aItem, "%s%ld-%ld", r ? ";" : "", long(rRange.nMin),
                      long(rRange.nMax));
        aText += aItem;
    }
    if (s.GetSelectCount() != (nCount > 0x7FFFFFFF ? 0x7FFFFFFF : LONG(nCount))) __builtin_trap();
    if (s.GetRangeCount()) {
        if (s.FirstSelected() != s.GetRange(0).nMin) __builtin_trap();
        if (s.LastSelected() != s.GetRange(s.GetRangeCount() - 1).nMax) __builtin_trap();
        MultiSelection t(aText.data(), ULONG(aText.size()), '-', ';');
        if (t.GetRangeCount() != s.GetRangeCount()) __builtin_trap();
        for (ULONG r = 0; r < s.GetRangeCount(); ++r)
            if (!(t.GetRange(r) == s.GetRange(r))) __builtin_trap();
    }
    return 0;
}
