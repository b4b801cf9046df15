// The process-wide error registry, kept in per-application slot SHL_ERR.
#ifndef QUARN_RESOURCE_ERRREG_IMPL_HPP
#define QUARN_RESOURCE_ERRREG_IMPL_HPP

#include <quarn/core/errcode.hpp>
#include <quarn/resource/errhdl.hpp>
#include <quarn/resource/errinf.hpp>

struct ErrorRegistry {
    ErrorHandler* pFirstHandler;   // newest handler, null when there is none
    ErrorContext* pFirstContext;   // newest context, null when there is none
    union {
        WindowDisplayFunc pWindow;
        BasicDisplayFunc pBasic;
    } aDisplay;                    // null until a handler is made or a display registered
    BYTE bWindowDisplay;           // 1: aDisplay.pWindow is set; 0: aDisplay.pBasic (or none)
    DynamicErrorInfo* ppDynamic[ERRCODE_DYNAMIC_COUNT];  // registered objects by tag - 1
    USHORT nNextDynamic;           // the slot that the next registration takes, 0..30
};

// The registry, made (cleared) on first use and never freed.
ErrorRegistry* GetErrorRegistry();

// True when a display is installed.
inline bool HasErrorDisplay(const ErrorRegistry* p) {
    return p->bWindowDisplay ? p->aDisplay.pWindow != nullptr : p->aDisplay.pBasic != nullptr;
}

#endif
