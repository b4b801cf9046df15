// The library's callback value: an object pointer paired with a static stub function.
//
// A handler class gives itself a static stub that casts the instance back and calls the member;
// a `Link` of the two is stored by value in handler members and handler lists.
//
//   class Watcher {
//   public:
//       static LONG LinkStubChanged(void* pThis, void* pCaller) {
//           return static_cast<Watcher*>(pThis)->Changed(pCaller);
//       }
//       LONG Changed(void* pCaller);
//   };
//   Watcher aWatcher;
//   Link aLink(&aWatcher, Watcher::LinkStubChanged);
//   if (aLink.IsSet()) aLink.Call(pSomething);
#ifndef QUARN_CORE_LINK_HPP
#define QUARN_CORE_LINK_HPP

#include <quarn/core/types.hpp>

// The stub of a link: called with the link's instance and the call's argument.
typedef LONG (*PSTUB)(void*, void*);

class Link {
public:
    // An empty link: both words null.
    Link() : pInst(nullptr), pFunc(nullptr) {}
    Link(void* pInstance, PSTUB pStub) : pInst(pInstance), pFunc(pStub) {}

    // Calls stub(instance, argument) and yields its result.  An unset link calls nothing and
    // yields 0.
    LONG Call(void* pArgument) const;

    // TRUE when the stub is not null.
    BOOL IsSet() const { return pFunc != nullptr; }
    BOOL operator!() const { return pFunc == nullptr; }

    void* GetInstance() const { return pInst; }
    PSTUB GetFunction() const { return pFunc; }

    // Equal when the stubs are equal and either the stub is null or the instances are equal,
    // so every unset link equals every other.
    BOOL operator==(const Link& rLink) const;
    BOOL operator!=(const Link& rLink) const { return !(*this == rLink); }

private:
    void* pInst;
    PSTUB pFunc;
};

#endif
