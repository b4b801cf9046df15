// Table: key and pointer as consecutive entries of a Container, in ascending key order.
#include <quarn/core/table.hpp>

#include <cstdint>

namespace {

// The key's value is stored in the pointer slot itself, so a key entry must never be dereferenced.
// WordKey turns it back.
void* KeyWord(ULONG nKey) {
    return reinterpret_cast<void*>(static_cast<std::uintptr_t>(nKey));
}

ULONG WordKey(const void* p) {
    return ULONG(reinterpret_cast<std::uintptr_t>(p));
}

// Two entries per pair; the container keeps sizes in 16 bits.
USHORT Twice(USHORT n) {
    // 0x7FFF still doubles to 0xFFFE, but 0x8000 would wrap to 0, so larger counts are clamped.
    return n > 0x7FFF ? USHORT(0xFFFF) : USHORT(2 * n);
}

// Below this many pairs an insertion scans from the front.
constexpr ULONG TABLE_LINEAR_INSERT = 25;

}  // namespace

Table::Table(USHORT nInitSize, USHORT nReSize)
    : Container(CONTAINER_MAXBLOCKSIZE, Twice(nInitSize), Twice(nReSize)), nCount(0) {}

ULONG Table::ImpKey(ULONG nPair) const {
    return WordKey(Container::GetObject(2 * nPair));
}

// Returns the index of the pair, not of its entry. On a miss rPos is where the key belongs: with
// keys 10, 20, 30 and nKey 25, the probes at 1 and 2 leave nLow at 2, in front of 30.
ULONG Table::ImpBinarySearch(ULONG nKey, ULONG& rPos) const {
    rPos = 0;
    if (nCount == 0 || nKey < ImpKey(0)) return TABLE_ENTRY_NOTFOUND;
    INT64 nLow = 0, nHigh = INT64(nCount) - 1;
    while (nLow <= nHigh) {
        const ULONG nMid = ULONG((nLow + nHigh) / 2);
        const ULONG nMidKey = ImpKey(nMid);
        if (nMidKey == nKey) {
            rPos = nMid;
            return nMid;
        }
        if (nMidKey < nKey)
            nLow = INT64(nMid) + 1;
        else
            nHigh = INT64(nMid) - 1;
    }
    rPos = ULONG(nLow);
    return TABLE_ENTRY_NOTFOUND;
}

// Scans the pointer entries in key order, so a pointer stored under several keys yields the pair
// with the lowest key.
ULONG Table::ImpPairOf(const void* p) const {
    for (ULONG i = 0; i < nCount; ++i)
        if (Container::GetObject(2 * i + 1) == p) return i;
    return TABLE_ENTRY_NOTFOUND;
}

BOOL Table::Insert(ULONG nKey, void* p) {
    ULONG nPos = 0;
    if (nCount < TABLE_LINEAR_INSERT) {
        while (nPos < nCount && ImpKey(nPos) < nKey) ++nPos;
        // The scan stopped at the first key not below nKey, so a duplicate can only be here.
        // Refusing it keeps the keys unique, as the binary search expects.
        if (nPos < nCount && ImpKey(nPos) == nKey) return FALSE;
    } else if (ImpBinarySearch(nKey, nPos) != TABLE_ENTRY_NOTFOUND) {
        return FALSE;
    }
    // The key goes in first, so that its pointer can follow directly behind it: pair 1 takes
    // entries 2 and 3.
    Container::Insert(KeyWord(nKey), 2 * nPos);
    Container::Insert(p, 2 * nPos + 1);
    nCount++;
    return TRUE;
}

void* Table::Remove(ULONG nKey) {
    ULONG nPos;
    if (ImpBinarySearch(nKey, nPos) == TABLE_ENTRY_NOTFOUND) return nullptr;
    // Once the key is gone its pointer has moved down into the same place, so the second call uses
    // the same index and yields the pointer to return.
    Container::Remove(2 * nPos);
    void* p = Container::Remove(2 * nPos);
    nCount--;
    // Removing the current pair can leave a pointer entry current; its pair's key takes over.
    if (nCount) {
        const ULONG nCur = Container::GetCurPos();
        // GetCurKey reads the current entry as a key and GetCurObject the one behind it, so the
        // position must be even: 5 goes back to 4.
        if (nCur & 1) Container::Seek(nCur - 1);
    }
    return p;
}

void* Table::Replace(ULONG nKey, void* p) {
    ULONG nPos;
    if (ImpBinarySearch(nKey, nPos) == TABLE_ENTRY_NOTFOUND) return nullptr;
    return Container::Replace(p, 2 * nPos + 1);
}

void* Table::Get(ULONG nKey) const {
    ULONG nPos;
    if (ImpBinarySearch(nKey, nPos) == TABLE_ENTRY_NOTFOUND) return nullptr;
    return Container::GetObject(2 * nPos + 1);
}

BOOL Table::IsKeyValid(ULONG nKey) const {
    ULONG nPos;
    return ImpBinarySearch(nKey, nPos) != TABLE_ENTRY_NOTFOUND;
}

ULONG Table::SearchKey(ULONG nKey, ULONG* pPos) const {
    ULONG nPos;
    const ULONG nFound = ImpBinarySearch(nKey, nPos);
    // The position is written on a miss too, and is then the pair index at which the key would be
    // inserted.
    if (pPos) *pPos = nPos;
    return nFound;
}

ULONG Table::GetKey(const void* p) const {
    const ULONG nPair = ImpPairOf(p);
    return nPair == TABLE_ENTRY_NOTFOUND ? TABLE_ENTRY_NOTFOUND : ImpKey(nPair);
}

ULONG Table::GetCurKey() const {
    return nCount ? WordKey(Container::GetCurObject()) : TABLE_ENTRY_NOTFOUND;
}

void* Table::GetCurObject() const {
    return nCount ? Container::GetObject(Container::GetCurPos() + 1) : nullptr;
}

void* Table::Seek(ULONG nKey) {
    ULONG nPos;
    // An absent key leaves the current pair as it was.
    if (ImpBinarySearch(nKey, nPos) == TABLE_ENTRY_NOTFOUND) return nullptr;
    Container::Seek(2 * nPos);
    return Container::GetObject(2 * nPos + 1);
}

void* Table::Seek(void* p) {
    // By pair rather than through GetKey, whose not-found value is also a valid key.
    const ULONG nPair = ImpPairOf(p);
    if (nPair == TABLE_ENTRY_NOTFOUND) return nullptr;
    Container::Seek(2 * nPair);
    return p;
}

void* Table::First() {
    if (nCount == 0) return nullptr;
    Container::First();
    return Container::GetObject(1);
}

void* Table::Last() {
    if (nCount == 0) return nullptr;
    Container::Seek(2 * nCount - 2);
    return Container::GetObject(2 * nCount - 1);
}

void* Table::Next() {
    if (nCount == 0) return nullptr;
    const ULONG nCur = Container::GetCurPos();
    // At the last pair the position stays put: with three pairs and nCur 4, 6 >= 6 gives null.
    // From 2 it moves to key entry 4 and returns entry 5.
    if (nCur + 2 >= 2 * nCount) return nullptr;
    Container::Seek(nCur + 2);
    return Container::GetObject(nCur + 3);
}

void* Table::Prev() {
    if (nCount == 0) return nullptr;
    const ULONG nCur = Container::GetCurPos();
    if (nCur < 2) return nullptr;
    Container::Seek(nCur - 2);
    return Container::GetObject(nCur - 1);
}
