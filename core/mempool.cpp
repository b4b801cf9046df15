// FixedMemPool: blocks of elements with a free list linked through each free element's first
// 16 bits.
#include <quarn/core/mempool.hpp>

#include <cstring>
#include <new>

// A block is one allocation: this header, then the element area.  Sizes are kept in size_t so
// that large elements times large counts cannot wrap.
struct FixedMemPool::Block_Impl {
    std::size_t nAreaSize;  // bytes in the element area
    USHORT nFree;           // free elements
    USHORT nFirstFree;      // index of the first free element
    Block_Impl* pNext;

    char* Area() { return reinterpret_cast<char*>(this + 1); }
    bool Contains(const char* p) { return p >= Area() && p < Area() + nAreaSize; }
};

namespace {

USHORT RoundElemSize(USHORT n) {
    if (n <= 2) return 2;
    if (n <= 4) return 4;
    return static_cast<USHORT>(n + 3 > 0xFFFF ? 0xFFFC : (n + 3) & ~3u);
}

inline USHORT LinkOf(const char* elem) {
    USHORT v;
    std::memcpy(&v, elem, sizeof v);
    return v;
}
inline void SetLink(char* elem, USHORT v) { std::memcpy(elem, &v, sizeof v); }

}  // namespace

FixedMemPool::FixedMemPool(USHORT elemSize, USHORT initCount, USHORT growCount)
    : m_pFirst(nullptr),
      m_nElemSize(RoundElemSize(elemSize)),
      m_nInitCount(initCount),
      m_nGrowCount(growCount) {}

FixedMemPool::~FixedMemPool() {
    while (m_pFirst) {
        Block_Impl* next = m_pFirst->pNext;
        delete[] reinterpret_cast<char*>(m_pFirst);
        m_pFirst = next;
    }
}

FixedMemPool::Block_Impl* FixedMemPool::NewBlock(USHORT count) {
    std::size_t area = std::size_t(m_nElemSize) * count;
    char* raw = new (std::nothrow) char[sizeof(Block_Impl) + area];
    if (!raw) return nullptr;
    auto* b = reinterpret_cast<Block_Impl*>(raw);
    b->nAreaSize = area;
    b->nFree = count;
    b->nFirstFree = 0;
    b->pNext = nullptr;
    char* e = b->Area();
    for (USHORT i = 0; i < count; ++i, e += m_nElemSize) SetLink(e, static_cast<USHORT>(i + 1));
    return b;
}

void* FixedMemPool::Alloc() {
    Block_Impl* b = m_pFirst;
    if (!b) {
        if (m_nInitCount == 0) return nullptr;
        b = m_pFirst = NewBlock(m_nInitCount);
        if (!b) return nullptr;
    } else {
        while (b && b->nFree == 0) b = b->pNext;
        if (!b) {
            if (m_nGrowCount == 0) return nullptr;
            b = NewBlock(m_nGrowCount);
            if (!b) return nullptr;
            b->pNext = m_pFirst->pNext;  // new blocks go directly behind the first
            m_pFirst->pNext = b;
        }
    }
    char* e = b->Area() + std::size_t(b->nFirstFree) * m_nElemSize;
    b->nFirstFree = LinkOf(e);
    --b->nFree;
    return e;
}

void FixedMemPool::Free(void* p) {
    if (!p) return;
    char* e = static_cast<char*>(p);
    Block_Impl* prev = nullptr;
    Block_Impl* b = m_pFirst;
    while (b && !b->Contains(e)) {
        prev = b;
        b = b->pNext;
    }
    if (!b) return;  // not from this pool
    std::size_t offset = std::size_t(e - b->Area());
    if (offset % m_nElemSize != 0) return;  // not the start of an element

    SetLink(e, b->nFirstFree);
    b->nFirstFree = static_cast<USHORT>(offset / m_nElemSize);
    ++b->nFree;
    if (b == m_pFirst) return;

    // Other blocks: an empty one goes back to the heap; one with room moves to the front of
    // the chain (behind the first block), so that free elements are found early.
    prev->pNext = b->pNext;
    if (std::size_t(b->nFree) * m_nElemSize == b->nAreaSize) {
        delete[] reinterpret_cast<char*>(b);
    } else {
        b->pNext = m_pFirst->pNext;
        m_pFirst->pNext = b;
    }
}
