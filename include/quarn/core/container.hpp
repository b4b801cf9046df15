// The general ordered container of untyped pointers.
//
// Entries live in a doubly linked list of blocks, each an array of pointers, so inserting and
// removing in a large container moves only the entries of one block.  A container has a current
// entry, moved by the seeking operations and kept in place across insertions.  It never owns
// what its entries point to: callers free their objects themselves.
//
//   Container aList(1024, 16, 16);
//   aList.Insert(pA, CONTAINER_APPEND);
//   aList.Insert(pB, CONTAINER_APPEND);
//   for (void* p = aList.First(); p; p = aList.Next())
//       ...                                   // a list without null entries
//   void* pSecond = aList.GetObject(1);       // null when there is no such entry
//
// Positions are unsigned 32-bit; CONTAINER_ENTRY_NOTFOUND (0xFFFFFFFF) is returned where no
// position exists.  Entries may be null, and null is also what the accessors return when there
// is no entry, so a stored null cannot be told from a missing one: use Count() and positions
// where that matters.  No operation reports an error; an index out of range gives null (or
// CONTAINER_ENTRY_NOTFOUND) and changes nothing.
#ifndef QUARN_CORE_CONTAINER_HPP
#define QUARN_CORE_CONTAINER_HPP

#include <quarn/core/types.hpp>

constexpr ULONG CONTAINER_ENTRY_NOTFOUND = 0xFFFFFFFF;
// As an index of Insert: behind the last entry.
constexpr ULONG CONTAINER_APPEND = 0xFFFFFFFF;
// The largest number of entries in one block.
constexpr USHORT CONTAINER_MAXBLOCKSIZE = 16368;

struct ContainerBlock;
struct ContainerInspector;

class Container {
public:
    // An empty container; no block is made until the first insert.  The block size (the number
    // of entries at which a block is split) is held between 4 and CONTAINER_MAXBLOCKSIZE, the
    // resize step (by which a block's array grows and shrinks) between 2 and the block size,
    // and the block size and the initial size (the capacity of the first block) are rounded
    // down to multiples of the step.  Most lists use (1024, 16, 16).
    Container(USHORT nBlockSize, USHORT nInitSize, USHORT nReSize);
    // A container of nCount null entries, the first of them current: full blocks of
    // CONTAINER_MAXBLOCKSIZE entries and a last block with the rest; resize step 1.
    explicit Container(ULONG nCount);
    // Copies the blocks (the pointers, not what they point to), the sizes, the count and the
    // current position.
    Container(const Container& rContainer);
    ~Container();
    Container& operator=(const Container& rContainer);

    // Inserts before the current entry; in an empty container the entry becomes the only and
    // current one.  Insertion never changes which entry is current.
    void Insert(void* p);
    // Inserts so that p gets index nIndex; an index at or beyond Count() appends.  Here and
    // below, an index of native width that is negative or of 2^32 or more is out of range.
    void Insert(void* p, ULONG nIndex);
    void Insert(void* p, int nIndex) { Insert(p, ImpIndex(long(nIndex))); }
    void Insert(void* p, long nIndex) { Insert(p, ImpIndex(nIndex)); }
    void Insert(void* p, unsigned long nIndex) { Insert(p, ImpIndex(nIndex)); }
    // Inserts before the first entry equal to pOldObject; does nothing when there is none
    // (GetPos tells beforehand).
    void Insert(void* p, void* pOldObject);

    // Removes the current entry and returns it; null when the container is empty.  The next
    // entry of its block becomes current, or the previous one when it was the block's last.
    void* Remove();
    // Removes the entry at nIndex and returns it; null for an index at or beyond Count().
    void* Remove(ULONG nIndex);
    void* Remove(int nIndex) { return Remove(ImpIndex(long(nIndex))); }
    void* Remove(long nIndex) { return Remove(ImpIndex(nIndex)); }
    void* Remove(unsigned long nIndex) { return Remove(ImpIndex(nIndex)); }
    // Stores p in the current entry and returns the old one; null (nothing stored) when empty.
    void* Replace(void* p);
    // Stores p at nIndex and returns the old entry; null (nothing stored) when out of range.
    void* Replace(void* p, ULONG nIndex);
    void* Replace(void* p, int nIndex) { return Replace(p, ImpIndex(long(nIndex))); }
    void* Replace(void* p, long nIndex) { return Replace(p, ImpIndex(nIndex)); }
    void* Replace(void* p, unsigned long nIndex) { return Replace(p, ImpIndex(nIndex)); }

    // Truncates to nNewSize entries or appends null entries up to it; 0 clears.  When the
    // current entry goes, the new last entry becomes current.
    void SetSize(ULONG nNewSize);
    // Frees all blocks; the count becomes 0.
    void Clear();

    // The number of entries.
    ULONG Count() const { return nCount; }

    // The current entry; null when empty.
    void* GetCurObject() const;
    // The index of the current entry; CONTAINER_ENTRY_NOTFOUND when empty.
    ULONG GetCurPos() const;
    // The entry at nIndex; null for an index at or beyond Count().
    void* GetObject(ULONG nIndex) const;
    void* GetObject(int nIndex) const { return GetObject(ImpIndex(long(nIndex))); }
    void* GetObject(long nIndex) const { return GetObject(ImpIndex(nIndex)); }
    void* GetObject(unsigned long nIndex) const { return GetObject(ImpIndex(nIndex)); }
    // The index of the first entry equal to p; CONTAINER_ENTRY_NOTFOUND when absent.
    ULONG GetPos(const void* p) const;

    // Makes nIndex current and returns its entry; for an index at or beyond Count() returns
    // null and leaves the position.
    void* Seek(ULONG nIndex);
    void* Seek(int nIndex) { return Seek(ImpIndex(long(nIndex))); }
    void* Seek(long nIndex) { return Seek(ImpIndex(nIndex)); }
    void* Seek(unsigned long nIndex) { return Seek(ImpIndex(nIndex)); }
    // Make the first or last entry current and return it; null when empty.
    void* First();
    void* Last();
    // Move one entry forward or back and return it; at either end return null and leave the
    // position (compare GetCurPos() when entries may be null).
    void* Next();
    void* Prev();

    // TRUE when both hold the same number of entries with equal pointers at every index.
    BOOL operator==(const Container& rContainer) const;
    BOOL operator!=(const Container& rContainer) const { return !(*this == rContainer); }

protected:
    // Makes the first non-null entry at or after nStart (bForward) or at or before it current
    // and returns it; null, with the position left, when there is none or nStart is out of
    // range.  Used by containers that keep empty slots.
    void* SeekNonNull(ULONG nStart, BOOL bForward);

private:
    friend struct ContainerInspector;

    // Indices of native width: negative values and values of 2^32 or more are out of range.
    static ULONG ImpIndex(long n) { return n < 0 || n >= 0xFFFFFFFFL ? CONTAINER_APPEND : ULONG(n); }
    static ULONG ImpIndex(unsigned long n) { return n >= 0xFFFFFFFFUL ? CONTAINER_APPEND : ULONG(n); }

    ContainerBlock* ImpLocate(ULONG nIndex, USHORT& rInBlock) const;
    void ImpInsert(ContainerBlock* pBlock, USHORT nIndex, void* p);
    void ImpSplit(ContainerBlock* pBlock, USHORT nIndex, void* p);
    void* ImpRemove(ContainerBlock* pBlock, USHORT nIndex);
    void ImpCopy(const Container& rContainer);
    void ImpAppendNulls(ULONG nAdd);

    ContainerBlock* pFirstBlock;
    ContainerBlock* pCurBlock;
    ContainerBlock* pLastBlock;
    USHORT nCurIndex;
    USHORT nBlockSize;
    USHORT nInitSize;
    USHORT nReSize;
    ULONG nCount;
};

#endif
