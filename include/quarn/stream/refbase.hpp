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
// Counts are plain counters without locking: a counted object is used by one thread at a time.
#ifndef QUARN_STREAM_REFBASE_HPP
#define QUARN_STREAM_REFBASE_HPP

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

#endif
