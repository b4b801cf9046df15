// Container: entries in a doubly linked list of pointer blocks with a current position.
#include <quarn/core/container.hpp>

#include "core/container_impl.hpp"

#include <cstring>

namespace {

// The slots start uninitialised and the block unlinked; the caller fills them, sets nCount and
// links the block.
ContainerBlock* NewBlock(USHORT nSize) {
    ContainerBlock* p = new ContainerBlock;
    p->pPrev = nullptr;
    p->pNext = nullptr;
    p->nSize = nSize;
    p->nCount = 0;
    p->pNodes = new void*[nSize];
    return p;
}

// Frees the block and its slot array but not the objects the entries point to. The neighbours'
// links are left alone, so the caller has to take the block out of the chain or drop the chain.
void DeleteBlock(ContainerBlock* p) {
    delete[] p->pNodes;
    delete p;
}

// Gives the block an array of nNewSize slots holding its entries.
void ResizeBlock(ContainerBlock* p, USHORT nNewSize) {
    // The new size must be at least nCount, since the copy below does not check it. Callers that
    // shrink a block therefore lower nCount first.
    void** pNew = new void*[nNewSize];
    if (p->nCount) std::memcpy(pNew, p->pNodes, p->nCount * sizeof(void*));
    delete[] p->pNodes;
    p->pNodes = pNew;
    p->nSize = nNewSize;
}

// The old predecessor is used before pBlock->pPrev is overwritten, as it is the only way to reach
// the block in front. rFirst changes only when pBlock headed the list.
void LinkBefore(ContainerBlock* pNew, ContainerBlock* pBlock, ContainerBlock*& rFirst) {
    pNew->pNext = pBlock;
    pNew->pPrev = pBlock->pPrev;
    if (pBlock->pPrev)
        pBlock->pPrev->pNext = pNew;
    else
        rFirst = pNew;
    pBlock->pPrev = pNew;
}

// Callers pass pLastBlock both as pBlock and as rLast. pBlock is a copy of the pointer, so it
// still means the old last block after rLast has been changed.
void LinkAfter(ContainerBlock* pNew, ContainerBlock* pBlock, ContainerBlock*& rLast) {
    pNew->pPrev = pBlock;
    pNew->pNext = pBlock->pNext;
    if (pBlock->pNext)
        pBlock->pNext->pPrev = pNew;
    else
        rLast = pNew;
    pBlock->pNext = pNew;
}

}  // namespace

// Brings the three sizes into line, in an order that matters: the block size is bounded first, the
// step is fitted to it, and the initial size is fitted to both. Block size and initial size end as
// multiples of the step, so a block growing by steps from its initial size lands exactly on the
// block size. Sizes 10, 7 and 3 become 9, 6 and 3.
Container::Container(USHORT nBSize, USHORT nISize, USHORT nRSize)
    : pFirstBlock(nullptr),
      pCurBlock(nullptr),
      pLastBlock(nullptr),
      nCurIndex(0),
      nCount(0) {
    if (nBSize < 4)
        nBSize = 4;
    else if (nBSize >= CONTAINER_MAXBLOCKSIZE)
        nBSize = CONTAINER_MAXBLOCKSIZE;

    if (nRSize >= nBSize) {
        // With a step as large as the block, the initial size below also becomes the block size,
        // so the first block is allocated at full size.
        nRSize = nBSize;
    } else {
        if (nRSize < 2) nRSize = 2;
        // Blocks grow and shrink by the step, so the block size is a multiple of it; rounding
        // down can only undercut the minimum of 4 for a step of 3.
        if (nBSize % nRSize) {
            nBSize = USHORT(nBSize - nBSize % nRSize);
            // A block size of 5 with step 3 is rounded down to 3 and then raised to 6.
            if (nBSize < 4) nBSize = USHORT(nBSize + nRSize);
        }
    }

    if (nISize <= nRSize)
        nISize = nRSize;
    else if (nISize >= nBSize)
        nISize = nBSize;
    else
        nISize = USHORT(nISize - nISize % nRSize);

    nBlockSize = nBSize;
    nInitSize = nISize;
    nReSize = nRSize;
}

// Starts with nSize null entries and the first one current; a size of 0 allocates no block.
Container::Container(ULONG nSize)
    : pFirstBlock(nullptr),
      pCurBlock(nullptr),
      pLastBlock(nullptr),
      nCurIndex(0),
      nBlockSize(CONTAINER_MAXBLOCKSIZE),
      nInitSize(1),
      nReSize(1),
      nCount(0) {
    if (nSize) ImpAppendNulls(nSize);
}

Container::Container(const Container& r)
    : pFirstBlock(nullptr),
      pCurBlock(nullptr),
      pLastBlock(nullptr),
      nCurIndex(0),
      nBlockSize(r.nBlockSize),
      nInitSize(r.nInitSize),
      nReSize(r.nReSize),
      nCount(0) {
    ImpCopy(r);
}

Container::~Container() {
    Clear();
}

Container& Container::operator=(const Container& r) {
    if (this != &r) {
        // ImpCopy appends to the existing chain, so the old blocks have to go first. The
        // self-assignment test keeps this from emptying the source.
        Clear();
        nBlockSize = r.nBlockSize;
        nInitSize = r.nInitSize;
        nReSize = r.nReSize;
        ImpCopy(r);
    }
    return *this;
}

// Copies block by block with the same capacities and counts. The pointers are copied, not the
// objects behind them, so both containers refer to the same objects. This container must have no
// blocks on entry.
void Container::ImpCopy(const Container& r) {
    for (const ContainerBlock* pSrc = r.pFirstBlock; pSrc; pSrc = pSrc->pNext) {
        ContainerBlock* p = NewBlock(pSrc->nSize);
        p->nCount = pSrc->nCount;
        if (p->nCount) std::memcpy(p->pNodes, pSrc->pNodes, p->nCount * sizeof(void*));
        if (pLastBlock)
            LinkAfter(p, pLastBlock, pLastBlock);
        else
            pFirstBlock = pLastBlock = p;
        // Finds the copy's current block by its place in the chain. nCurIndex can then be taken
        // over unchanged because the blocks are divided alike.
        if (pSrc == r.pCurBlock) pCurBlock = p;
    }
    nCurIndex = r.nCurIndex;
    nCount = r.nCount;
}

// The block, initial and step sizes survive, so the container can be filled again under the same
// settings.
void Container::Clear() {
    ContainerBlock* p = pFirstBlock;
    while (p) {
        ContainerBlock* pNext = p->pNext;
        DeleteBlock(p);
        p = pNext;
    }
    pFirstBlock = pCurBlock = pLastBlock = nullptr;
    nCurIndex = 0;
    nCount = 0;
}

// Turns a position in the container into a block and an index within it. nIndex must be below
// nCount, which also guarantees that a last block exists. With blocks of 4, 4 and 3 entries,
// position 9 is index 1 of the last block, and position 5 is found by walking to index 1 of the
// second.
ContainerBlock* Container::ImpLocate(ULONG nIndex, USHORT& rInBlock) const {
    // Appending and reading near the end are common, so the last block is tried first.
    ULONG nBeforeLast = nCount - pLastBlock->nCount;
    if (nIndex >= nBeforeLast) {
        rInBlock = USHORT(nIndex - nBeforeLast);
        return pLastBlock;
    }
    ContainerBlock* p = pFirstBlock;
    // A position equal to the count belongs to the start of the next block, unlike in Insert,
    // where it means the end of this one.
    while (nIndex >= p->nCount) {
        nIndex -= p->nCount;
        p = p->pNext;
    }
    rInBlock = USHORT(nIndex);
    return p;
}

// Puts p in front of slot nIndex, or behind the last entry when nIndex equals the block's count.
// The current position keeps naming the same entry, whichever slot or block that entry ends up in.
void Container::ImpInsert(ContainerBlock* pBlock, USHORT nIndex, void* p) {
    // pBlock and nIndex are ignored while the container is empty, so callers may pass the null
    // block pointers of a container without blocks.
    if (nCount == 0) {
        // The first entry goes into the one block, made now unless an emptied one was kept.
        if (!pFirstBlock) pFirstBlock = pLastBlock = NewBlock(nInitSize);
        pCurBlock = pFirstBlock;
        pFirstBlock->pNodes[0] = p;
        pFirstBlock->nCount = 1;
        nCurIndex = 0;
        nCount = 1;
        return;
    }

    if (pBlock->nCount < nBlockSize) {
        // With the array full, the entries are copied around the gap straight into the larger
        // array, so the tail is moved once.
        if (pBlock->nCount == pBlock->nSize) {
            void** pNew = new void*[pBlock->nSize + nReSize];
            std::memcpy(pNew, pBlock->pNodes, nIndex * sizeof(void*));
            std::memcpy(pNew + nIndex + 1, pBlock->pNodes + nIndex,
                        (pBlock->nCount - nIndex) * sizeof(void*));
            delete[] pBlock->pNodes;
            pBlock->pNodes = pNew;
            pBlock->nSize = USHORT(pBlock->nSize + nReSize);
        } else {
            std::memmove(pBlock->pNodes + nIndex + 1, pBlock->pNodes + nIndex,
                         (pBlock->nCount - nIndex) * sizeof(void*));
        }
        pBlock->pNodes[nIndex] = p;
        pBlock->nCount++;
        // Entries from nIndex on have moved up one slot, and the current index moves with them.
        if (pBlock == pCurBlock && nCurIndex >= nIndex) nCurIndex++;
    } else {
        // ImpSplit corrects the current position itself but not the total, which is raised below
        // for both branches.
        ImpSplit(pBlock, nIndex, p);
    }
    nCount++;
}

// Called for a block holding nBlockSize entries. An insert inside it divides the entries over two
// blocks, and the current position follows its entry.
void Container::ImpSplit(ContainerBlock* pBlock, USHORT nIndex, void* p) {
    const USHORT c = pBlock->nCount;
    if (nIndex == 0 || nIndex == c) {
        // At either end the full block stays as it is and the entry gets a block of its own.
        ContainerBlock* pNew = NewBlock(nReSize);
        pNew->pNodes[0] = p;
        pNew->nCount = 1;
        if (nIndex == 0)
            LinkBefore(pNew, pBlock, pFirstBlock);
        else
            LinkAfter(pNew, pBlock, pLastBlock);
        // No entry of pBlock has moved, so a current position in it stays right.
        return;
    }

    // Both halves get the smallest multiple of the step above half the entries: room for the
    // larger half plus the new entry.
    const USHORT nNewSize = USHORT(((c + 1) / 2 / nReSize + 1) * nReSize);
    const USHORT h = USHORT(c / 2);
    ContainerBlock* pNew = NewBlock(nNewSize);
    void** pOld = pBlock->pNodes;
    // An index equal to h goes the other way and becomes the end of the lower half.
    if (nIndex > h) {
        // The upper half moves into a new block behind.
        const USHORT nAt = USHORT(nIndex - h);
        // With 9 entries, h = 4 and nIndex = 6, nAt is 2 and the new block receives old entries 4,
        // 5, then p, then 6, 7, 8. The old block keeps 0 to 3.
        std::memcpy(pNew->pNodes, pOld + h, nAt * sizeof(void*));
        pNew->pNodes[nAt] = p;
        std::memcpy(pNew->pNodes + nAt + 1, pOld + nIndex, (c - nIndex) * sizeof(void*));
        pNew->nCount = USHORT(c - h + 1);
        pBlock->nCount = h;
        LinkAfter(pNew, pBlock, pLastBlock);
        if (pCurBlock == pBlock && nCurIndex >= h) {
            pCurBlock = pNew;
            // In the same case a current index of 7 becomes 7 - 4 + 1 = 4, where old entry 7 now
            // stands.
            nCurIndex = USHORT(nCurIndex - h + (nCurIndex >= nIndex ? 1 : 0));
        }
    } else {
        // The lower half moves into a new block in front.
        std::memcpy(pNew->pNodes, pOld, nIndex * sizeof(void*));
        pNew->pNodes[nIndex] = p;
        std::memcpy(pNew->pNodes + nIndex + 1, pOld + nIndex, (h - nIndex) * sizeof(void*));
        pNew->nCount = USHORT(h + 1);
        // Runs after the lower half has been copied out, because it overwrites those slots. Source
        // and target may overlap: with 9 entries, slots 4 to 8 move to 0 to 4, hence memmove.
        std::memmove(pOld, pOld + h, (c - h) * sizeof(void*));
        pBlock->nCount = USHORT(c - h);
        LinkBefore(pNew, pBlock, pFirstBlock);
        if (pCurBlock == pBlock) {
            // Entries below h went to the new block, one slot higher from nIndex on; the others
            // slid down by h in the old block.
            if (nCurIndex < h) {
                pCurBlock = pNew;
                if (nCurIndex >= nIndex) nCurIndex++;
            } else {
                nCurIndex = USHORT(nCurIndex - h);
            }
        }
    }
    // nCount already holds the reduced number, so just the entries that stayed are copied.
    if (pBlock->nSize != nNewSize) ResizeBlock(pBlock, nNewSize);
}

// Takes out one entry and returns it. When the current entry goes, its successor becomes current,
// but if it stood last in a block that keeps other entries, the one before it does.
void* Container::ImpRemove(ContainerBlock* pBlock, USHORT nIndex) {
    void* p = pBlock->pNodes[nIndex];
    if (nCount == 1) {
        // The last entry goes; its block is kept for the next insert.
        pBlock->nCount = 0;
        nCurIndex = 0;
        nCount = 0;
        return p;
    }

    // A block losing its only entry is unlinked, since a list that holds entries must not contain
    // an empty block.
    if (pBlock->nCount == 1) {
        if (pBlock->pPrev)
            pBlock->pPrev->pNext = pBlock->pNext;
        else
            pFirstBlock = pBlock->pNext;
        if (pBlock->pNext)
            pBlock->pNext->pPrev = pBlock->pPrev;
        else
            pLastBlock = pBlock->pPrev;
        // Runs before the block is deleted because it still needs the block's links. Other entries
        // exist at this point, so without a next block there must be a previous one.
        if (pBlock == pCurBlock) {
            if (pBlock->pNext) {
                pCurBlock = pBlock->pNext;
                nCurIndex = 0;
            } else {
                pCurBlock = pBlock->pPrev;
                nCurIndex = USHORT(pCurBlock->nCount - 1);
            }
        }
        DeleteBlock(pBlock);
    } else {
        std::memmove(pBlock->pNodes + nIndex, pBlock->pNodes + nIndex + 1,
                     (pBlock->nCount - nIndex - 1) * sizeof(void*));
        pBlock->nCount--;
        // Gives back one step once a step plus 4 slots are free, leaving 4 spare so that the next
        // inserts need no new array. With step 4, a block of 16 slots shrinks to 12 when its count
        // falls to 8.
        if (pBlock->nSize - pBlock->nCount == nReSize + 4)
            ResizeBlock(pBlock, USHORT(pBlock->nSize - nReSize));
        // Removing an earlier entry moves the current one down a slot. Removing the current entry
        // at the block's end steps back to the one before it.
        if (pBlock == pCurBlock && (nIndex < nCurIndex || nCurIndex == pBlock->nCount)) nCurIndex--;
    }
    nCount--;
    return p;
}

// Inserts in front of the current entry, which stays current. In an empty container p itself
// becomes current.
void Container::Insert(void* p) {
    ImpInsert(pCurBlock, nCurIndex, p);
}

void Container::Insert(void* p, ULONG nIndex) {
    if (nCount == 0) {
        ImpInsert(pFirstBlock, 0, p);
    } else if (nIndex >= nCount) {
        ImpInsert(pLastBlock, pLastBlock->nCount, p);
    } else {
        // An index equal to a block's count stays in that block, at its end.
        ContainerBlock* pBlock = pFirstBlock;
        // With two blocks of 4, index 4 means the end of the first block. If that block is full,
        // ImpSplit gives the entry a block of its own between the two.
        while (nIndex > pBlock->nCount) {
            nIndex -= pBlock->nCount;
            pBlock = pBlock->pNext;
        }
        ImpInsert(pBlock, USHORT(nIndex), p);
    }
}

// Inserts in front of the first entry equal to pOldObject; without a match nothing is inserted.
void Container::Insert(void* p, void* pOldObject) {
    for (ContainerBlock* pBlock = pFirstBlock; pBlock; pBlock = pBlock->pNext) {
        for (USHORT i = 0; i < pBlock->nCount; ++i) {
            if (pBlock->pNodes[i] == pOldObject) {
                ImpInsert(pBlock, i, p);
                // Leaves at once because the insert may have divided the block being scanned.
                return;
            }
        }
    }
}

// Null means an empty container, but it is also what a stored null entry gives.
void* Container::Remove() {
    if (nCount == 0) return nullptr;
    return ImpRemove(pCurBlock, nCurIndex);
}

void* Container::Remove(ULONG nIndex) {
    if (nIndex >= nCount) return nullptr;
    USHORT nInBlock;
    ContainerBlock* pBlock = ImpLocate(nIndex, nInBlock);
    return ImpRemove(pBlock, nInBlock);
}

void* Container::Replace(void* p) {
    if (nCount == 0) return nullptr;
    void* pOld = pCurBlock->pNodes[nCurIndex];
    pCurBlock->pNodes[nCurIndex] = p;
    return pOld;
}

// Out of range returns null and stores nothing; the current position does not move.
void* Container::Replace(void* p, ULONG nIndex) {
    if (nIndex >= nCount) return nullptr;
    USHORT nInBlock;
    ContainerBlock* pBlock = ImpLocate(nIndex, nInBlock);
    void* pOld = pBlock->pNodes[nInBlock];
    pBlock->pNodes[nInBlock] = p;
    return pOld;
}

// Fills up the last block, then adds blocks allocated at exactly the size needed. With block size
// 16, 10 entries in the last block and 30 to add, 6 go into that block, and new blocks of 16 and 8
// follow.
void Container::ImpAppendNulls(ULONG nAdd) {
    nCount += nAdd;
    ContainerBlock* pBlock = pLastBlock;
    // This may be the emptied block that ImpRemove keeps. It is already the current block with
    // index 0, so the current position needs no change then.
    if (pBlock) {
        const ULONG nRoom = ULONG(nBlockSize - pBlock->nCount);
        if (nAdd <= nRoom) {
            const USHORT nNew = USHORT(pBlock->nCount + nAdd);
            if (pBlock->nSize < nNew) ResizeBlock(pBlock, nNew);
            std::memset(pBlock->pNodes + pBlock->nCount, 0, nAdd * sizeof(void*));
            pBlock->nCount = nNew;
            return;
        }
        if (pBlock->nSize < nBlockSize) ResizeBlock(pBlock, nBlockSize);
        std::memset(pBlock->pNodes + pBlock->nCount, 0, nRoom * sizeof(void*));
        pBlock->nCount = nBlockSize;
        nAdd -= nRoom;
    }
    // Noted before the loop, which sets pFirstBlock itself.
    const bool bHadBlocks = pFirstBlock != nullptr;
    while (nAdd) {
        const USHORT n = USHORT(nAdd < nBlockSize ? nAdd : nBlockSize);
        ContainerBlock* pNew = NewBlock(n);
        std::memset(pNew->pNodes, 0, n * sizeof(void*));
        pNew->nCount = n;
        if (pLastBlock)
            LinkAfter(pNew, pLastBlock, pLastBlock);
        else
            pFirstBlock = pLastBlock = pNew;
        nAdd -= n;
    }
    if (!bHadBlocks) {
        pCurBlock = pFirstBlock;
        nCurIndex = 0;
    }
}

// Grows with null entries or cuts off the tail. Entries that are cut are dropped without being
// returned; size 0 also frees a kept empty block.
void Container::SetSize(ULONG nNewSize) {
    if (nNewSize == 0) {
        Clear();
    } else if (nNewSize > nCount) {
        ImpAppendNulls(nNewSize - nCount);
    } else if (nNewSize < nCount) {
        USHORT nInBlock;
        // Looks up the last entry to keep rather than the first to drop, so a cut between blocks
        // leaves no empty one. Cutting blocks of 4 and 4 to size 4 finds index 3 in the first
        // block and deletes the second.
        ContainerBlock* pBlock = ImpLocate(nNewSize - 1, nInBlock);
        const USHORT nKeep = USHORT(nInBlock + 1);
        bool bCurGone = pCurBlock == pBlock && nCurIndex >= nKeep;
        ContainerBlock* p = pBlock->pNext;
        while (p) {
            ContainerBlock* pNext = p->pNext;
            // Compared before the block is deleted, while the pointer still denotes it.
            if (p == pCurBlock) bCurGone = true;
            DeleteBlock(p);
            p = pNext;
        }
        pBlock->pNext = nullptr;
        pLastBlock = pBlock;
        pBlock->nCount = nKeep;
        if (pBlock->nSize != nKeep) ResizeBlock(pBlock, nKeep);
        // A current position in the removed tail moves to the new last entry.
        if (bCurGone) {
            pCurBlock = pBlock;
            nCurIndex = USHORT(nKeep - 1);
        }
        nCount = nNewSize;
    }
}

void* Container::GetCurObject() const {
    return nCount ? pCurBlock->pNodes[nCurIndex] : nullptr;
}

// Adds up the counts of the blocks in front, so the cost grows with the number of blocks before
// the current one.
ULONG Container::GetCurPos() const {
    if (nCount == 0) return CONTAINER_ENTRY_NOTFOUND;
    ULONG nPos = nCurIndex;
    for (const ContainerBlock* p = pFirstBlock; p != pCurBlock; p = p->pNext) nPos += p->nCount;
    return nPos;
}

void* Container::GetObject(ULONG nIndex) const {
    if (nIndex >= nCount) return nullptr;
    if (nIndex < pFirstBlock->nCount) return pFirstBlock->pNodes[nIndex];
    USHORT nInBlock;
    const ContainerBlock* pBlock = ImpLocate(nIndex, nInBlock);
    return pBlock->pNodes[nInBlock];
}

// Compares pointers, not what they point to, and returns the first match. Searching for null finds
// the first null entry.
ULONG Container::GetPos(const void* p) const {
    ULONG nPos = 0;
    for (const ContainerBlock* pBlock = pFirstBlock; pBlock; pBlock = pBlock->pNext) {
        for (USHORT i = 0; i < pBlock->nCount; ++i)
            if (pBlock->pNodes[i] == p) return nPos + i;
        nPos += pBlock->nCount;
    }
    return CONTAINER_ENTRY_NOTFOUND;
}

// An index out of range leaves the current position where it was.
void* Container::Seek(ULONG nIndex) {
    if (nIndex >= nCount) return nullptr;
    USHORT nInBlock;
    pCurBlock = ImpLocate(nIndex, nInBlock);
    nCurIndex = nInBlock;
    return pCurBlock->pNodes[nCurIndex];
}

void* Container::First() {
    if (nCount == 0) return nullptr;
    pCurBlock = pFirstBlock;
    nCurIndex = 0;
    return pCurBlock->pNodes[0];
}

void* Container::Last() {
    if (nCount == 0) return nullptr;
    pCurBlock = pLastBlock;
    nCurIndex = USHORT(pCurBlock->nCount - 1);
    return pCurBlock->pNodes[nCurIndex];
}

// At the last entry it returns null and stays there, so a following Prev gives the last but one. A
// null entry also returns null although the position has moved, so a loop that stops on null ends
// there too.
void* Container::Next() {
    if (nCount == 0) return nullptr;
    if (nCurIndex + 1 < pCurBlock->nCount) {
        nCurIndex++;
    } else if (pCurBlock->pNext) {
        pCurBlock = pCurBlock->pNext;
        nCurIndex = 0;
    } else {
        return nullptr;
    }
    return pCurBlock->pNodes[nCurIndex];
}

void* Container::Prev() {
    if (nCount == 0) return nullptr;
    if (nCurIndex > 0) {
        nCurIndex--;
    } else if (pCurBlock->pPrev) {
        pCurBlock = pCurBlock->pPrev;
        nCurIndex = USHORT(pCurBlock->nCount - 1);
    } else {
        return nullptr;
    }
    return pCurBlock->pNodes[nCurIndex];
}

// Finds the nearest non-null entry from nStart on, nStart included, and makes it current. Without
// one the current position is unchanged.
void* Container::SeekNonNull(ULONG nStart, BOOL bForward) {
    if (nStart >= nCount) return nullptr;
    USHORT nInBlock;
    ContainerBlock* pBlock = ImpLocate(nStart, nInBlock);
    // Signed, because the backward scan runs down to -1 when the block holds no match.
    LONG i = nInBlock;
    while (pBlock) {
        if (bForward) {
            for (; i < pBlock->nCount; ++i)
                if (pBlock->pNodes[i]) break;
        } else {
            for (; i >= 0; --i)
                if (pBlock->pNodes[i]) break;
        }
        // Tells a scan that stopped at an entry from one that ran off either end of the block.
        if (i >= 0 && i < pBlock->nCount) {
            pCurBlock = pBlock;
            nCurIndex = USHORT(i);
            return pBlock->pNodes[i];
        }
        pBlock = bForward ? pBlock->pNext : pBlock->pPrev;
        // Enters the next block at its near end: the first slot going forward, the last going
        // backward.
        if (pBlock) i = bForward ? 0 : pBlock->nCount - 1;
    }
    return nullptr;
}

// Compares the sequence of pointers and ignores block division, sizes and current position, so
// blocks of 4 and 4 can equal blocks of 3 and 5. Each side therefore walks with its own block and
// index.
BOOL Container::operator==(const Container& r) const {
    if (nCount != r.nCount) return FALSE;
    const ContainerBlock* pA = pFirstBlock;
    const ContainerBlock* pB = r.pFirstBlock;
    USHORT a = 0, b = 0;
    for (ULONG n = 0; n < nCount; ++n) {
        // Steps on just when another entry is due; with equal totals a next block must then exist.
        while (a == pA->nCount) {
            pA = pA->pNext;
            a = 0;
        }
        while (b == pB->nCount) {
            pB = pB->pNext;
            b = 0;
        }
        if (pA->pNodes[a++] != pB->pNodes[b++]) return FALSE;
    }
    return TRUE;
}
