/*
 * Calls a function pointer with its stored instance, and compares such pairs.
 */
#include <quarn/core/link.hpp>

LONG Link::Call(void* pArgument) const {
    return pFunc ? pFunc(pInst, pArgument) : 0;
}

BOOL Link::operator==(const Link& rLink) const {
    if (pFunc != rLink.pFunc) return FALSE;
    // Two links without a function are equal whatever their instances.
    return pFunc == nullptr || pInst == rLink.pInst;
}
