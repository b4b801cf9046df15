// FixedMemPool: an allocator of equal-sized elements carved from chained blocks, for clients
// that make and drop many small objects of one size.
//
//   FixedMemPool pool(sizeof(Node), 64, 32);   // 64 in the first block, then blocks of 32
//   void* p = pool.Alloc();                      // null when none is free or memory runs out
//   ...
//   pool.Free(p);
//
// Element sizes are rounded: 0 to 2 become 2, 3 and 4 become 4, larger sizes a multiple of 4;
// elements are aligned to 4 bytes.  The pool is used by one thread at a time.
#ifndef QUARN_CORE_MEMPOOL_HPP
#define QUARN_CORE_MEMPOOL_HPP

#include <quarn/core/types.hpp>

class FixedMemPool {
public:
    // elemSize: the size of one element; initCount: elements of the first block (0 gives a
    // pool that never hands out anything); growCount: elements of each further block (0: the
    // pool never grows).  No block is made yet.
    FixedMemPool(USHORT elemSize, USHORT initCount, USHORT growCount);
    FixedMemPool(const FixedMemPool&) = delete;
    FixedMemPool& operator=(const FixedMemPool&) = delete;
    // Frees every block, elements still in use included.
    ~FixedMemPool();

    // An element; null when none is free and the pool may not grow, or memory is exhausted.
    void* Alloc();
    // Returns an element to the pool.  Null, and any pointer that is not an element of this
    // pool, is ignored.
    void Free(void* p);

    USHORT GetElementSize() const { return m_nElemSize; }

private:
    struct Block_Impl;
    Block_Impl* NewBlock(USHORT count);

    Block_Impl* m_pFirst;
    USHORT m_nElemSize;
    USHORT m_nInitCount;
    USHORT m_nGrowCount;
};

#endif
