// Reference counting: the out-of-line parts of RkRefBase and RkCompatRefBase.
#include <quarn/stream/refbase.hpp>

// Keeps objects alive through reference counts held by lists. Each pointer stored in an
// RkRefBaseMemberList owns one reference: the adding paths pair a Container insert with Acquire,
// and the removing paths pair a Container removal with Drop. Copying and assignment take
// references for the copied pointers too, and the destructor gives them back through Clear.
RkRefBase::~RkRefBase() = default;

void RkRefBase::QueryDelete() {
    // The marker is set before the destructors run, so code they reach sees an object being
    // deleted.
    m_nRefCount = RKREF_DELETING;
    delete this;
}

RkCompatRefBase::~RkCompatRefBase() {
    if (m_pRelease)
        m_pRelease(m_pReleaseArg);
}

// --- RkRefBaseMemberList -------------------------------------------------------------------

RkRefBaseMemberList::RkRefBaseMemberList(USHORT nBlockSize, USHORT nInitSize, USHORT nReSize)
    : Container(nBlockSize, nInitSize, nReSize) {}

// The Container copy brings over only the pointers, so each one still needs its own reference.
RkRefBaseMemberList::RkRefBaseMemberList(const RkRefBaseMemberList& rList) : Container(rList) {
    for (ULONG i = 0, n = Count(); i < n; ++i)
        Acquire(GetObject(i));
}

RkRefBaseMemberList::~RkRefBaseMemberList() { Clear(); }

RkRefBaseMemberList& RkRefBaseMemberList::operator=(const RkRefBaseMemberList& rList) {
    // Taking the other list's references, then dropping our own, would leave a list assigned
    // to itself empty while its former entries kept the extra reference.
    if (&rList == this)
        return *this;
    // An object in both lists must gain its new reference before Clear drops the old one, or its
    // count could reach zero in between.
    for (ULONG i = 0, n = rList.Count(); i < n; ++i)
        Acquire(rList.GetObject(i));
    Clear();
    Container::operator=(rList);
    return *this;
}

void RkRefBaseMemberList::Insert(RkRefBase* pEntry) {
    Container::Insert(pEntry);
    Acquire(pEntry);
}

void RkRefBaseMemberList::Insert(RkRefBase* pEntry, ULONG nPos) {
    Container::Insert(pEntry, nPos);
    Acquire(pEntry);
}

void RkRefBaseMemberList::Insert(RkRefBase* pEntry, RkRefBase* pBefore) {
    ULONG nPos = GetPos(pBefore);
    if (nPos == CONTAINER_ENTRY_NOTFOUND)
        return;
    Container::Insert(pEntry, nPos);
    Acquire(pEntry);
}

void RkRefBaseMemberList::Append(const RkRefBaseMemberList& rList) {
    // The count is taken first, so appending a list to itself copies each entry once.
    for (ULONG i = 0, n = rList.Count(); i < n; ++i) {
        RkRefBase* p = rList.GetObject(i);
        // New entries go to the end, so index i stays valid when rList is this list.
        Container::Insert(p, CONTAINER_APPEND);
        Acquire(p);
    }
}

void RkRefBaseMemberList::Clear() {
    if (Count() == 0)
        return;
    Container::Last();
    while (Count() != 0)
        Drop(Cast(Container::Remove()));
}

RkRefBase* RkRefBaseMemberList::Remove() {
    RkRefBase* p = Cast(Container::Remove());
    // The list's reference is gone after this, so the returned pointer carries none.
    Drop(p);
    return p;
}

RkRefBase* RkRefBaseMemberList::Remove(ULONG nPos) {
    RkRefBase* p = Cast(Container::Remove(nPos));
    Drop(p);
    return p;
}

RkRefBase* RkRefBaseMemberList::Remove(RkRefBase* pEntry) {
    ULONG nPos = GetPos(pEntry);
    if (nPos == CONTAINER_ENTRY_NOTFOUND)
        return nullptr;
    return Remove(nPos);
}

RkRefBase* RkRefBaseMemberList::Replace(RkRefBase* pNew) {
    if (Count() == 0)
        return nullptr;
    // Taken before the old entry is dropped: replacing an entry by itself goes from 1 to 2 and
    // back to 1, never through 0.
    Acquire(pNew);
    RkRefBase* pOld = Cast(Container::Replace(pNew));
    Drop(pOld);
    return pOld;
}

RkRefBase* RkRefBaseMemberList::Replace(RkRefBase* pNew, ULONG nPos) {
    // Refused before Acquire, so pNew's count stays unchanged; with 3 entries, position 3 is
    // refused.
    if (nPos >= Count())
        return nullptr;
    Acquire(pNew);
    RkRefBase* pOld = Cast(Container::Replace(pNew, nPos));
    Drop(pOld);
    return pOld;
}

RkRefBase* RkRefBaseMemberList::Replace(RkRefBase* pNew, RkRefBase* pOld) {
    ULONG nPos = GetPos(pOld);
    if (nPos == CONTAINER_ENTRY_NOTFOUND)
        return nullptr;
    Replace(pNew, nPos);
    return pOld;
}
