// UniqueIndex: numbered slots with a cyclic free-slot search; UniqueIdContainer: counted
// identifier records in such slots.
#include <quarn/core/uniqueindex.hpp>

#include "core/uniqueindex_impl.hpp"

namespace {

// Slot numbers stay below 0xFFFFFFFF, the not-found value.
ULONG MaxSlots(ULONG nStartIndex) {
    return 0xFFFFFFFF - nStartIndex;
}

void Release(ImpUniqueId* p) {
    if (p && --p->nRefCount == 0) delete p;
}

}  // namespace

UniqueIndex::UniqueIndex(ULONG nStart, ULONG nInitSize, ULONG nStep)
    : Container(nInitSize < MaxSlots(nStart) ? nInitSize : MaxSlots(nStart)),
      nReSize(nStep ? nStep : 1),
      nStartIndex(nStart),
      nUniqIndex(0),
      nCount(0) {}

ULONG UniqueIndex::Insert(void* p) {
    if (!p) return UNIQUEINDEX_ENTRY_NOTFOUND;
    ULONG nSlots = Container::Count();
    if (nCount == nSlots) {
        const ULONG nMax = MaxSlots(nStartIndex);
        if (nSlots >= nMax) return UNIQUEINDEX_ENTRY_NOTFOUND;
        nSlots += nReSize < nMax - nSlots ? nReSize : nMax - nSlots;
        Container::SetSize(nSlots);
    }
    // A free slot exists, as the used count is below the slot count.
    ULONG nSlot = nUniqIndex % nSlots;
    while (Container::GetObject(nSlot)) nSlot = nSlot + 1 < nSlots ? nSlot + 1 : 0;
    Container::Replace(p, nSlot);
    nCount++;
    nUniqIndex = nSlot + 1;
    return nStartIndex + nSlot;
}

ULONG UniqueIndex::InsertAt(ULONG nIndex, void* p) {
    if (!p || nIndex < nStartIndex || nIndex == UNIQUEINDEX_ENTRY_NOTFOUND)
        return UNIQUEINDEX_ENTRY_NOTFOUND;
    const ULONG nSlot = nIndex - nStartIndex;
    if (nSlot >= Container::Count()) {
        // At least up to the slot, and the step beyond it where numbers are left.
        const ULONG nMax = MaxSlots(nStartIndex);
        Container::SetSize(nReSize < nMax - nSlot ? nSlot + nReSize : nMax);
    }
    if (!Container::Replace(p, nSlot)) nCount++;
    return nIndex;
}

void* UniqueIndex::Remove(ULONG nIndex) {
    if (nIndex < nStartIndex || nIndex - nStartIndex >= Container::Count()) return nullptr;
    void* p = Container::Replace(nullptr, nIndex - nStartIndex);
    if (p) nCount--;
    return p;
}

void* UniqueIndex::Get(ULONG nIndex) const {
    if (nIndex < nStartIndex) return nullptr;
    return Container::GetObject(nIndex - nStartIndex);
}

BOOL UniqueIndex::IsIndexValid(ULONG nIndex) const {
    return Get(nIndex) != nullptr;
}

ULONG UniqueIndex::GetIndex(const void* p) const {
    if (!p) return UNIQUEINDEX_ENTRY_NOTFOUND;
    const ULONG nPos = Container::GetPos(p);
    return nPos == CONTAINER_ENTRY_NOTFOUND ? UNIQUEINDEX_ENTRY_NOTFOUND : nStartIndex + nPos;
}

ULONG UniqueIndex::GetCurIndex() const {
    if (!Container::GetCurObject()) return UNIQUEINDEX_ENTRY_NOTFOUND;
    return nStartIndex + Container::GetCurPos();
}

void* UniqueIndex::SeekIndex(ULONG nIndex) {
    if (!IsIndexValid(nIndex)) return nullptr;
    return Container::Seek(nIndex - nStartIndex);
}

void* UniqueIndex::Seek(void* p) {
    if (!p) return nullptr;
    const ULONG nPos = Container::GetPos(p);
    if (nPos == CONTAINER_ENTRY_NOTFOUND) return nullptr;
    return Container::Seek(nPos);
}

void* UniqueIndex::First() {
    return SeekNonNull(0, TRUE);
}

void* UniqueIndex::Last() {
    const ULONG nSlots = Container::Count();
    return nSlots ? SeekNonNull(nSlots - 1, FALSE) : nullptr;
}

void* UniqueIndex::Next() {
    const ULONG nPos = Container::GetCurPos();
    if (nPos == CONTAINER_ENTRY_NOTFOUND) return nullptr;
    return SeekNonNull(nPos + 1, TRUE);
}

void* UniqueIndex::Prev() {
    const ULONG nPos = Container::GetCurPos();
    if (nPos == CONTAINER_ENTRY_NOTFOUND || nPos == 0) return nullptr;
    return SeekNonNull(nPos - 1, FALSE);
}

UniqueItemId::UniqueItemId(ImpUniqueId* p) : pId(p) {
    if (pId) pId->nRefCount++;
}

UniqueItemId::UniqueItemId(const UniqueItemId& r) : pId(r.pId) {
    if (pId) pId->nRefCount++;
}

UniqueItemId& UniqueItemId::operator=(const UniqueItemId& r) {
    if (r.pId) r.pId->nRefCount++;
    Release(pId);
    pId = r.pId;
    return *this;
}

UniqueItemId::~UniqueItemId() {
    Release(pId);
}

ULONG UniqueItemId::GetId() const {
    return pId ? pId->nId : UNIQUEINDEX_ENTRY_NOTFOUND;
}

UniqueIdContainer::UniqueIdContainer(ULONG nStartIndex, ULONG nInitSize, ULONG nReSize)
    : UniqueIndex(nStartIndex, nInitSize, nReSize), nCollectCount(0) {}

UniqueIdContainer::UniqueIdContainer(const UniqueIdContainer& r)
    : UniqueIndex(r), nCollectCount(r.nCollectCount) {
    ImpAcquireAll();
}

UniqueIdContainer::~UniqueIdContainer() {
    Clear(TRUE);
}

UniqueIdContainer& UniqueIdContainer::operator=(const UniqueIdContainer& r) {
    if (this != &r) {
        Clear(TRUE);
        UniqueIndex::operator=(r);
        nCollectCount = r.nCollectCount;
        ImpAcquireAll();
    }
    return *this;
}

// Takes this container's reference to every record it now shares, by number, so the current
// slot stays as copied.
void UniqueIdContainer::ImpAcquireAll() {
    const ULONG nStart = GetStartIndex();
    const ULONG nSlots = GetSlotCount();
    for (ULONG i = 0; i < nSlots; ++i) {
        ImpUniqueId* p = static_cast<ImpUniqueId*>(Get(nStart + i));
        if (p) p->nRefCount++;
    }
}

UniqueItemId UniqueIdContainer::CreateId() {
    if (nCollectCount > 50) {
        Clear(FALSE);
        nCollectCount = 0;
    }
    nCollectCount++;
    ImpUniqueId* p = new ImpUniqueId{0, 1};
    const ULONG nId = Insert(p);
    if (nId == UNIQUEINDEX_ENTRY_NOTFOUND) {
        delete p;
        return UniqueItemId();
    }
    p->nId = nId;
    return UniqueItemId(p);
}

UniqueItemId UniqueIdContainer::CreateFreeId(ULONG nId) {
    return UniqueItemId(new ImpUniqueId{nId, 0});
}

UniqueItemId UniqueIdContainer::CreateIdProt(ULONG nId) {
    // Below the start index no insertion could ever reach the identifier.
    if (nId < GetStartIndex() || nId == UNIQUEINDEX_ENTRY_NOTFOUND) return UniqueItemId();
    ImpUniqueId* p = static_cast<ImpUniqueId*>(Get(nId));
    if (p) return UniqueItemId(p);
    // Free slots are filled in turn until the wanted one is reached; the records made on the
    // way are held by the container alone and go at the next collection.
    for (;;) {
        p = new ImpUniqueId{0, 1};
        const ULONG nGot = Insert(p);
        if (nGot == UNIQUEINDEX_ENTRY_NOTFOUND) {
            delete p;
            return UniqueItemId();
        }
        p->nId = nGot;
        if (nGot == nId) return UniqueItemId(p);
    }
}

void UniqueIdContainer::Clear(BOOL bAll) {
    // Records held by more than the limit are in use by handles and stay.  With TRUE nothing is
    // above the limit.
    const ULONG nLimit = bAll ? 0xFFFFFFFF : 1;
    const ULONG nStart = GetStartIndex();
    for (ULONG i = GetSlotCount(); i-- > 0;) {
        ImpUniqueId* p = static_cast<ImpUniqueId*>(Get(nStart + i));
        if (p && p->nRefCount <= nLimit) {
            Remove(nStart + i);
            Release(p);
        }
    }
}
