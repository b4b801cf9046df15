// Reference counting: the out-of-line parts of RkRefBase and RkCompatRefBase.
#include <quarn/stream/refbase.hpp>

RkRefBase::~RkRefBase() = default;

void RkRefBase::QueryDelete() {
    m_nRefCount = RKREF_DELETING;
    delete this;
}

RkCompatRefBase::~RkCompatRefBase() {
    if (m_pRelease)
        m_pRelease(m_pReleaseArg);
}
