// The block of a Container and a read-only view of a container's blocks for the tests.
#ifndef QUARN_CORE_CONTAINER_IMPL_HPP
#define QUARN_CORE_CONTAINER_IMPL_HPP

#include <quarn/core/container.hpp>

#include <string>
#include <utility>
#include <vector>

// One block: the entries in use are the first nCount slots of an array of nSize slots.
struct ContainerBlock {
    ContainerBlock* pPrev;
    ContainerBlock* pNext;
    USHORT nSize;
    USHORT nCount;
    void** pNodes;
};

struct ContainerInspector {
    static USHORT BlockSize(const Container& r) { return r.nBlockSize; }
    static USHORT InitSize(const Container& r) { return r.nInitSize; }
    static USHORT ReSize(const Container& r) { return r.nReSize; }

    // (count, capacity) of every block, first to last.
    static std::vector<std::pair<USHORT, USHORT>> Blocks(const Container& r) {
        std::vector<std::pair<USHORT, USHORT>> aBlocks;
        for (const ContainerBlock* p = r.pFirstBlock; p; p = p->pNext)
            aBlocks.emplace_back(p->nCount, p->nSize);
        return aBlocks;
    }

    // Where the current entry stands in its block: (index in block, block count, has a next block).
    static std::pair<USHORT, USHORT> CurInBlock(const Container& r) {
        return {r.nCurIndex, r.pCurBlock ? r.pCurBlock->nCount : USHORT(0)};
    }
    static bool CurBlockHasNext(const Container& r) { return r.pCurBlock && r.pCurBlock->pNext; }

    // Empty when the container's structure is sound, else what is wrong.
    static std::string Check(const Container& r) {
        if (!r.pFirstBlock) {
            if (r.pLastBlock || r.pCurBlock || r.nCount) return "no blocks but pointers or count";
            return "";
        }
        if (r.pFirstBlock->pPrev) return "first block has a predecessor";
        if (r.pLastBlock->pNext) return "last block has a successor";
        ULONG nSum = 0;
        bool bCurFound = false;
        const ContainerBlock* pPrev = nullptr;
        for (const ContainerBlock* p = r.pFirstBlock; p; p = p->pNext) {
            if (p->pPrev != pPrev) return "broken back link";
            if (p->nCount > p->nSize) return "count above capacity";
            if (p->nCount > r.nBlockSize) return "count above block size";
            if (p->nCount == 0 && (r.nCount != 0 || p != r.pFirstBlock || p->pNext))
                return "empty block";
            if (p == r.pCurBlock) bCurFound = true;
            nSum += p->nCount;
            pPrev = p;
        }
        if (pPrev != r.pLastBlock) return "last block pointer wrong";
        if (nSum != r.nCount) return "count differs from the blocks";
        if (!bCurFound) return "current block not in the list";
        if (r.nCount ? r.nCurIndex >= r.pCurBlock->nCount : r.nCurIndex != 0)
            return "current index outside its block";
        return "";
    }
};

#endif
