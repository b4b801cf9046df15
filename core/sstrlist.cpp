// SStringList: the bisection and the sorted insert.
#include <quarn/core/sstrlist.hpp>

#include <quarn/core/string.hpp>

SStringList::SStringList() : aList(1024, 16, 16) {}
SStringList::~SStringList() = default;

// The position of an entry equal to rStr when there is one, else the number of entries that
// sort before it less one (0 when none does).
ULONG SStringList::ImpSearch(const String& rStr) const {
    const ULONG nCount = aList.Count();
    if (nCount == 0) return 0;
    ULONG nLower = 0, nUpper = nCount, nProbe = nCount / 2;
    for (;;) {
        // The entry's Compare answers where rStr lies: COMPARE_LESS means the entry is greater.
        const StringCompare eCmp = GetString(nProbe)->Compare(rStr);
        if (eCmp == COMPARE_EQUAL) return nProbe;
        const ULONG nLast = nProbe;
        if (eCmp == COMPARE_LESS) {
            nUpper = nProbe;
            nProbe = (nProbe + nLower) / 2;
        } else {
            nLower = nProbe;
            nProbe = (nUpper + nProbe) / 2;
        }
        if (nProbe == nLower || nProbe == nUpper) return nLower;
        if (nProbe == nLast) return nProbe;
    }
}

ULONG SStringList::PutString(String* pStr) {
    if (aList.Count() == 0) {
        aList.Insert(pStr, ULONG(0));
        return 0;
    }
    if (GetString(0)->Compare(*pStr) == COMPARE_LESS) {  // sorts before the first entry
        aList.Insert(pStr, ULONG(0));
        return 0;
    }
    const ULONG nPos = ImpSearch(*pStr);
    if (GetString(nPos)->Compare(*pStr) == COMPARE_EQUAL) return SSTRLIST_NOTFOUND;
    aList.Insert(pStr, nPos + 1);
    return nPos + 1;
}

ULONG SStringList::IsString(String* pStr) {
    if (aList.Count() == 0) return SSTRLIST_NOTFOUND;
    const ULONG nPos = ImpSearch(*pStr);
    return GetString(nPos)->Compare(*pStr) == COMPARE_EQUAL ? nPos : SSTRLIST_NOTFOUND;
}
