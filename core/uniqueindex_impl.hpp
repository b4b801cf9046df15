// The identifier record shared by a UniqueIdContainer and its handles, and a view for the tests.
#ifndef QUARN_CORE_UNIQUEINDEX_IMPL_HPP
#define QUARN_CORE_UNIQUEINDEX_IMPL_HPP

#include <quarn/core/uniqueindex.hpp>

// Counted in 32 bits: a 16-bit count would wrap at 65536 handles and free a record in use.
struct ImpUniqueId {
    ULONG nId;
    ULONG nRefCount;
};

struct UniqueIdInspector {
    static ULONG RefCount(const UniqueItemId& r) { return r.pId ? r.pId->nRefCount : 0; }
    // The count of the record that the container holds under nId; 0 when it holds none.
    static ULONG RefCountOf(const UniqueIdContainer& r, ULONG nId) {
        const ImpUniqueId* p = static_cast<const ImpUniqueId*>(r.Get(nId));
        return p ? p->nRefCount : 0;
    }
    static USHORT CollectCount(const UniqueIdContainer& r) { return r.nCollectCount; }
};

#endif
