// A table of untyped pointers under unique unsigned 32-bit keys, kept in key order.
//
// The pairs stand as consecutive entries of a Container (the key at an even position, the
// pointer behind it); small tables insert with a linear scan, larger ones search in
// logarithmic time.  The table never owns what its pointers point to.
//
//   Table aTable(16, 16);
//   aTable.Insert(42, pObject);               // FALSE when 42 is taken
//   void* p = aTable.Get(42);                 // null when absent
//   for (void* q = aTable.First(); q; q = aTable.Next()) ...   // ascending keys, no null pointers
//
// No operation reports an error: missing keys give null, FALSE or TABLE_ENTRY_NOTFOUND.
#ifndef QUARN_CORE_TABLE_HPP
#define QUARN_CORE_TABLE_HPP

#include <quarn/core/container.hpp>
#include <quarn/core/types.hpp>

constexpr ULONG TABLE_ENTRY_NOTFOUND = 0xFFFFFFFF;

class Table : private Container {
public:
    // An empty table whose first block holds nInitSize pairs and whose blocks grow and shrink
    // by nReSize pairs.
    Table(USHORT nInitSize = 16, USHORT nReSize = 16);

    // Inserts the pair at its place in key order and returns TRUE; returns FALSE and changes
    // nothing when the key exists.
    BOOL Insert(ULONG nKey, void* p);
    // Removes the key's pair and returns its pointer; null when absent.
    void* Remove(ULONG nKey);
    // Stores p under an existing key and returns the old pointer; null (nothing stored, nothing
    // inserted) when the key is absent.
    void* Replace(ULONG nKey, void* p);
    // The pointer stored under the key; null when absent.
    void* Get(ULONG nKey) const;
    BOOL IsKeyValid(ULONG nKey) const;
    // When the key exists: its pair index, also stored through pPos.  Otherwise
    // TABLE_ENTRY_NOTFOUND, with the pair index at which the key would be inserted stored
    // through pPos.  pPos may be null.
    ULONG SearchKey(ULONG nKey, ULONG* pPos = nullptr) const;
    // The key of the first pair (in key order) whose pointer is p; TABLE_ENTRY_NOTFOUND when
    // none.  0xFFFFFFFF is also a valid key: IsKeyValid tells the two apart.
    ULONG GetKey(const void* p) const;

    // The number of pairs.
    ULONG Count() const { return nCount; }
    // The key of the current pair; TABLE_ENTRY_NOTFOUND when empty.
    ULONG GetCurKey() const;
    // The pointer of the current pair; null when empty.
    void* GetCurObject() const;
    // Makes the key's pair current and returns its pointer; null, the position unchanged, when
    // the key is absent.
    void* Seek(ULONG nKey);
    // Native-width keys: a negative key is taken as its 32-bit pattern (-1 is 0xFFFFFFFF); a
    // key beyond 32 bits exists nowhere and gives null.
    void* Seek(int nKey) { return Seek(ULONG(nKey)); }
    void* Seek(long nKey) {
        return nKey < -0x80000000L || nKey > 0xFFFFFFFFL ? nullptr : Seek(ULONG(nKey));
    }
    void* Seek(unsigned long nKey) { return nKey > 0xFFFFFFFFUL ? nullptr : Seek(ULONG(nKey)); }
    // Makes the first pair holding p current and returns p; null when none.
    void* Seek(void* p);
    // Make the first or last pair current and return its pointer; null when empty.
    void* First();
    void* Last();
    // Make the following or preceding pair current and return its pointer; null at either end,
    // the current pair staying where it was.
    void* Next();
    void* Prev();

private:
    ULONG ImpKey(ULONG nPair) const;
    ULONG ImpBinarySearch(ULONG nKey, ULONG& rPos) const;
    ULONG ImpPairOf(const void* p) const;

    ULONG nCount;
};

#endif
