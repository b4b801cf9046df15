// Pointers in numbered slots, and unique identifiers handed out as counted handles.
//
// UniqueIndex stores untyped pointers in slots numbered from a base; Insert picks a free slot
// (searching on cyclically from the slot behind the last one filled) and returns its number,
// and freed slots are used again, so numbers stay small.  It never owns what its pointers
// point to.  UniqueIdContainer hands out identifiers as UniqueItemId handles and collects the
// identifiers that no handle holds any more.
//
//   UniqueIndex aIndex(1, 16, 16);
//   ULONG nId = aIndex.Insert(pObject);       // 1, 2, ...; UNIQUEINDEX_ENTRY_NOTFOUND for null
//   void* p = aIndex.Get(nId);
//   aIndex.Remove(nId);                       // nId is free for a later Insert
//
//   UniqueIdContainer aIds(1, 16, 16);
//   UniqueItemId aId = aIds.CreateId();       // aId.GetId() stays reserved while aId lives
//
// No operation reports an error: missing numbers give null, FALSE or UNIQUEINDEX_ENTRY_NOTFOUND.
#ifndef QUARN_CORE_UNIQUEINDEX_HPP
#define QUARN_CORE_UNIQUEINDEX_HPP

#include <quarn/core/container.hpp>
#include <quarn/core/types.hpp>

constexpr ULONG UNIQUEINDEX_ENTRY_NOTFOUND = 0xFFFFFFFF;

class UniqueIndex : private Container {
public:
    // Slots numbered from nStartIndex, nInitSize of them to begin with (all empty), growing by
    // nReSize (a step of 0 grows by one slot) when every slot is used.
    UniqueIndex(ULONG nStartIndex, ULONG nInitSize, ULONG nReSize);
    // Copies the slots (the pointers, not what they point to) and the position.
    UniqueIndex(const UniqueIndex& rIndex) = default;
    UniqueIndex& operator=(const UniqueIndex& rIndex) = default;

    // Stores p in a free slot and returns its number; a null pointer is refused with
    // UNIQUEINDEX_ENTRY_NOTFOUND, and so is an insert when no number below 0xFFFFFFFF is left.
    ULONG Insert(void* p);
    // Stores p in the slot numbered nIndex, adding slots when it lies beyond the last one, and
    // returns nIndex.  A null pointer, a number below the base or the number 0xFFFFFFFF is
    // refused with UNIQUEINDEX_ENTRY_NOTFOUND.  A slot that holds a pointer gets the new one.
    ULONG InsertAt(ULONG nIndex, void* p);
    // Empties the slot and returns its pointer; null when out of range or already empty.
    void* Remove(ULONG nIndex);
    // The pointer in the slot; null when out of range or empty.
    void* Get(ULONG nIndex) const;
    // TRUE when the number is in range and its slot holds a pointer.
    BOOL IsIndexValid(ULONG nIndex) const;
    // The number of the first slot holding p; UNIQUEINDEX_ENTRY_NOTFOUND for null or absent.
    ULONG GetIndex(const void* p) const;

    // The number of slots that hold a pointer.
    ULONG Count() const { return nCount; }
    // The number of slot 0.
    ULONG GetStartIndex() const { return nStartIndex; }

    // The number of the current slot when it holds a pointer; UNIQUEINDEX_ENTRY_NOTFOUND
    // otherwise.
    ULONG GetCurIndex() const;
    // Makes the slot current and returns its pointer when IsIndexValid; null otherwise.
    void* SeekIndex(ULONG nIndex);
    // Makes the slot of p current and returns p; null when p is null or absent.
    void* Seek(void* p);
    // Move to the first, last, following or preceding slot that holds a pointer and return the
    // pointer; null, the position unchanged, when there is none.
    void* First();
    void* Last();
    void* Next();
    void* Prev();

protected:
    // The number of slots, used and empty.
    ULONG GetSlotCount() const { return Container::Count(); }

private:
    ULONG nReSize;
    ULONG nStartIndex;
    ULONG nUniqIndex;  // where the search for a free slot begins
    ULONG nCount;
};

struct ImpUniqueId;
struct UniqueIdInspector;

// A counted handle to an identifier.  While a handle lives its identifier stays reserved in
// the container that made it.
class UniqueItemId {
public:
    // An empty handle; GetId() gives UNIQUEINDEX_ENTRY_NOTFOUND.
    UniqueItemId() : pId(nullptr) {}
    UniqueItemId(const UniqueItemId& rId);
    UniqueItemId& operator=(const UniqueItemId& rId);
    ~UniqueItemId();

    // The identifier; UNIQUEINDEX_ENTRY_NOTFOUND for an empty handle.
    ULONG GetId() const;

private:
    friend class UniqueIdContainer;
    friend struct UniqueIdInspector;
    // Takes one reference to the record.
    explicit UniqueItemId(ImpUniqueId* p);

    ImpUniqueId* pId;
};

class UniqueIdContainer : private UniqueIndex {
public:
    // Identifiers numbered from nStartIndex, in slots as UniqueIndex gives them.
    UniqueIdContainer(ULONG nStartIndex, ULONG nInitSize = 16, ULONG nReSize = 16);
    // Shares the other's records, each gaining a reference for this container.
    UniqueIdContainer(const UniqueIdContainer& rContainer);
    // Drops this container's references; handles keep their records alive.
    ~UniqueIdContainer();
    // Drops this container's references, then copies the index and the creation counter,
    // each shared record gaining a reference; the current slot is kept as copied.
    UniqueIdContainer& operator=(const UniqueIdContainer& rContainer);

    // A new identifier.  Every 51 creations the identifiers that only the container still
    // holds are collected first.  An empty handle when no number is left.
    UniqueItemId CreateId();
    // A handle to a new record with identifier nId that belongs to no container.
    static UniqueItemId CreateFreeId(ULONG nId);
    // A handle to the record with identifier nId, making the identifier when it is not in use
    // (the identifiers made on the way stay reserved until the next collection).  An identifier
    // below the start index, or one that cannot be reached, gives an empty handle.
    UniqueItemId CreateIdProt(ULONG nId);
    // With FALSE removes the records that only the container still holds; with TRUE removes
    // all records (those still held by handles live on).
    void Clear(BOOL bAll);

    // TRUE while the container holds the identifier.
    using UniqueIndex::IsIndexValid;
    // The number of identifiers the container holds.
    using UniqueIndex::Count;
    using UniqueIndex::GetStartIndex;

private:
    friend struct UniqueIdInspector;
    void ImpAcquireAll();

    USHORT nCollectCount;
};

#endif
