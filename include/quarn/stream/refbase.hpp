// Intrusive reference counting for shared objects.
//
// A class whose objects are shared by several owners derives from RkRefBase (byte stores and the
// content store's classes derive from it virtually, so an object reached through several bases
// keeps one count).  A new object is "never referenced": its creator may delete it directly, or
// hand it to an owner whose first AddRef starts the count.  The ReleaseReference that brings the
// count back to 0 deletes the object through QueryDelete.
//
//   class Store : public RkRefBase { ... };
//   Store* p = new Store;       // count word 0x80000000: never referenced
//   p->AddRef();                // 1
//   p->AddRef();                // 2
//   p->ReleaseReference();      // 1
//   p->ReleaseReference();      // 0: QueryDelete deletes the store
//
// RkRefBaseMemberList is a Container of counted objects that holds one reference to each entry:
//
//   RkRefBaseMemberList aList;
//   aList.Insert(new Store, CONTAINER_APPEND);   // the list's reference is the store's first
//   aList.Remove(0);                             // drops it: the store is deleted
//
// Counts are plain counters without locking: a counted object is used by one thread at a time.
#ifndef QUARN_STREAM_REFBASE_HPP
#define QUARN_STREAM_REFBASE_HPP

#include <quarn/core/container.hpp>
#include <quarn/core/types.hpp>

// Bit 31 of the count word: the object has never been referenced.
constexpr ULONG RKREF_NEVERREFERENCED = 0x80000000;
// The count word while QueryDelete destroys the object.
constexpr ULONG RKREF_DELETING = 0x40000000;

class RkRefBase {
public:
    RkRefBase() : m_nRefCount(RKREF_NEVERREFERENCED) {}
    // A copy is a new object: it starts never referenced, whatever the count of the original.
    RkRefBase(const RkRefBase&) : m_nRefCount(RKREF_NEVERREFERENCED) {}
    // Assigning the contents of a counted object leaves its own count alone.
    RkRefBase& operator=(const RkRefBase&) { return *this; }
    virtual ~RkRefBase();

    // Takes a reference.  The never-referenced mark is cleared first, so the first AddRef of a
    // new object yields 1.
    void AddRef() {
        if (m_nRefCount & RKREF_NEVERREFERENCED)
            m_nRefCount &= ~RKREF_NEVERREFERENCED;
        ++m_nRefCount;
    }
    // Gives a reference back; the release that brings the count to exactly 0 calls QueryDelete.
    // On a never-referenced object the count word becomes 0x7FFFFFFF and nothing is deleted.
    void ReleaseReference() {
        if (--m_nRefCount == 0)
            QueryDelete();
    }

    // Marks the object as being deleted (count word 0x40000000) and deletes it through its
    // virtual destructor.  The mark keeps a reference that is taken and given back while the
    // destructors run from deleting the object a second time.  Callers holding a pointer that
    // may be null test it before calling.
    virtual void QueryDelete();

    // The raw count word: 0x80000000 while never referenced, 0x40000000 (plus any references
    // taken meanwhile) while being deleted, otherwise the number of references held.
    ULONG GetRefCount() const { return m_nRefCount; }

private:
    ULONG m_nRefCount;
};

// The function that an RkCompatRefBase calls from its destructor; its result is ignored.
typedef LONG (*RkCompatReleaseFunc)(void* pArg);

// A counted object that hands a client's resource back when it dies: its destructor calls the
// release function once with the stored argument.  A null release function is not called.
//
//   RkCompatRefBase* p = new RkCompatRefBase(&FreeHandle, pHandle);
//   p->AddRef();
//   p->ReleaseReference();      // deletes p, which calls FreeHandle(pHandle)
class RkCompatRefBase : public RkRefBase {
public:
    RkCompatRefBase() : m_pRelease(nullptr), m_pReleaseArg(nullptr) {}
    RkCompatRefBase(RkCompatReleaseFunc pRelease, void* pArg)
        : m_pRelease(pRelease), m_pReleaseArg(pArg) {}
    // The release function runs exactly once, so the object cannot be copied.
    RkCompatRefBase(const RkCompatRefBase&) = delete;
    RkCompatRefBase& operator=(const RkCompatRefBase&) = delete;
    ~RkCompatRefBase() override;

    RkCompatReleaseFunc GetReleaseFunc() const { return m_pRelease; }
    void* GetReleaseArg() const { return m_pReleaseArg; }

private:
    RkCompatReleaseFunc m_pRelease;
    void* m_pReleaseArg;
};

// A Container of counted objects (null entries allowed) that holds one reference to every
// entry: inserting takes a reference, removing or replacing drops it.  A removing or replacing
// operation returns the pointer that left the list; when the list held the last reference that
// object has been deleted by then, so the pointer only tells that something left.  Every new
// reference is taken before an old one is dropped, so replacing an entry by itself keeps it
// alive.  No operation fails; a position with no entry gives null and changes nothing.
class RkRefBaseMemberList : public Container {
public:
    explicit RkRefBaseMemberList(USHORT nBlockSize = 1024, USHORT nInitSize = 16,
                                 USHORT nReSize = 16);
    // Copies the entries and takes a reference to each.
    RkRefBaseMemberList(const RkRefBaseMemberList& rList);
    // Drops every reference (Clear).
    ~RkRefBaseMemberList();
    // Takes the other list's references, drops this list's, then copies the entries.
    // Assigning a list to itself changes nothing.
    RkRefBaseMemberList& operator=(const RkRefBaseMemberList& rList);

    // Insertion as Container's, plus a reference to the entry when it was inserted.
    void Insert(RkRefBase* pEntry);                       // before the current entry
    void Insert(RkRefBase* pEntry, ULONG nPos);           // at a position; at/after the end appends
    void Insert(RkRefBase* pEntry, int nPos) { Insert(pEntry, ImpIndex(long(nPos))); }
    void Insert(RkRefBase* pEntry, long nPos) { Insert(pEntry, ImpIndex(nPos)); }
    void Insert(RkRefBase* pEntry, unsigned long nPos) { Insert(pEntry, ImpIndex(nPos)); }
    void Insert(RkRefBase* pEntry, RkRefBase* pBefore);   // before an entry; nothing when absent
    // Appends each entry of the other list (which may be this one), in order, with a
    // reference to each.
    void Append(const RkRefBaseMemberList& rList);

    // Removes every entry, last first, dropping each reference.
    void Clear();
    // Removes the current entry, the one at a position, or the given one (its first
    // occurrence), dropping its reference; null when there is no such entry.
    RkRefBase* Remove();
    RkRefBase* Remove(ULONG nPos);
    RkRefBase* Remove(int nPos) { return Remove(ImpIndex(long(nPos))); }
    RkRefBase* Remove(long nPos) { return Remove(ImpIndex(nPos)); }
    RkRefBase* Remove(unsigned long nPos) { return Remove(ImpIndex(nPos)); }
    RkRefBase* Remove(RkRefBase* pEntry);
    // Puts pNew in place of the current entry, of the one at a position, or of pOld (its first
    // occurrence); returns the entry replaced, or null (nothing stored, no reference taken)
    // when there is none.  Replace(pNew, pOld) returns pOld.
    RkRefBase* Replace(RkRefBase* pNew);
    RkRefBase* Replace(RkRefBase* pNew, ULONG nPos);
    RkRefBase* Replace(RkRefBase* pNew, int nPos) { return Replace(pNew, ImpIndex(long(nPos))); }
    RkRefBase* Replace(RkRefBase* pNew, long nPos) { return Replace(pNew, ImpIndex(nPos)); }
    RkRefBase* Replace(RkRefBase* pNew, unsigned long nPos) { return Replace(pNew, ImpIndex(nPos)); }
    RkRefBase* Replace(RkRefBase* pNew, RkRefBase* pOld);

    // Positions also come as native int, long and unsigned long, so that a plain literal picks
    // exactly one overload (0 would otherwise match a position and a null pointer alike).

    // Container's accessors, typed.
    RkRefBase* GetObject(ULONG nPos) const { return Cast(Container::GetObject(nPos)); }
    RkRefBase* GetCurObject() const { return Cast(Container::GetCurObject()); }
    ULONG GetPos(const RkRefBase* pEntry) const { return Container::GetPos(pEntry); }
    RkRefBase* Seek(ULONG nPos) { return Cast(Container::Seek(nPos)); }
    RkRefBase* First() { return Cast(Container::First()); }
    RkRefBase* Last() { return Cast(Container::Last()); }
    RkRefBase* Next() { return Cast(Container::Next()); }
    RkRefBase* Prev() { return Cast(Container::Prev()); }

    // Truncating or padding would lose or invent references.
    void SetSize(ULONG) = delete;

private:
    // Native positions: a negative one or one of 2^32 or more names no entry (Insert appends).
    static ULONG ImpIndex(long n) {
        return n < 0 || n >= 0xFFFFFFFFL ? CONTAINER_ENTRY_NOTFOUND : ULONG(n);
    }
    static ULONG ImpIndex(unsigned long n) {
        return n >= 0xFFFFFFFFUL ? CONTAINER_ENTRY_NOTFOUND : ULONG(n);
    }
    static RkRefBase* Cast(void* p) { return static_cast<RkRefBase*>(p); }
    static void Acquire(RkRefBase* p) {
        if (p)
            p->AddRef();
    }
    static void Drop(RkRefBase* p) {
        if (p)
            p->ReleaseReference();
    }
};

#endif
