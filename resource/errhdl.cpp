// Error contexts, the handler chain, HandleError and the simple handler.
#include <quarn/resource/errhdl.hpp>

#include "resource/errreg_impl.hpp"

#include <cstdio>

// Turns an error code into text and shows it. Handlers and contexts link themselves in at the head
// of registry lists when constructed and unlink when destroyed, so the newest comes first.
// HandleError fetches the info object for a code, takes action text and a parent window from the
// contexts, then asks the handlers in order until one supplies the error text. The text goes to
// the one registered display, and an error that gets no handler or no display is reported again
// under a generic code.
struct ErrorHandler_Impl {
    ErrorHandler* pNext;  // the next older handler

    // Asks the handlers from pFirst on, in order; TRUE when one accepts.
    static BOOL Ask(ErrorHandler* pFirst, const ErrorInfo* pInfo, String& rErrorText,
                    USHORT& rFlags) {
        for (ErrorHandler* p = pFirst; p; p = p->m_pImpl->pNext)
            if (p->MakeErrorText(pInfo, rErrorText, rFlags))
                return TRUE;
        return FALSE;
    }
};

namespace {

// The display that the first handler installs: it shows nothing.
void DefaultErrorDisplay(const String&, const String&) {}

// Unlinks pItem from the singly linked list whose head is rpHead; nothing when it is absent.
template <typename T, typename NextOf>
void Unlink(T*& rpHead, T* pItem, NextOf aNextOf) {
    // Walks the links themselves rather than the items, so removing the head needs no special
    // case. With A -> B, removing B rewrites A's link, and removing A rewrites rpHead. Items may
    // therefore be destroyed in any order.
    for (T** pp = &rpHead; *pp; pp = &aNextOf(*pp)) {
        if (*pp == pItem) {
            *pp = aNextOf(pItem);
            return;
        }
    }
}

void AppendNumber(String& rText, const char* pLabel, ULONG nValue) {
    // A 32-bit value has at most 10 digits (4294967295), so 16 bytes hold it with its terminator.
    char aBuffer[16];
    std::snprintf(aBuffer, sizeof aBuffer, "%lu", static_cast<unsigned long>(nValue));
    rText += pLabel;
    rText += aBuffer;
}

}  // namespace

// --- ErrorContext --------------------------------------------------------------------------

ErrorContext::ErrorContext(Window* pParent) : m_pNext(nullptr), m_pParent(pParent) {
    ErrorRegistry* pRegistry = GetErrorRegistry();
    m_pNext = pRegistry->pFirstContext;
    pRegistry->pFirstContext = this;
}

ErrorContext::~ErrorContext() {
    Unlink(GetErrorRegistry()->pFirstContext, this,
           [](ErrorContext* p) -> ErrorContext*& { return p->m_pNext; });
}

ErrorContext* ErrorContext::GetContext() { return GetErrorRegistry()->pFirstContext; }

// --- ErrorHandler --------------------------------------------------------------------------

ErrorHandler::ErrorHandler() : m_pImpl(new ErrorHandler_Impl{nullptr}) {
    ErrorRegistry* pRegistry = GetErrorRegistry();
    m_pImpl->pNext = pRegistry->pFirstHandler;
    pRegistry->pFirstHandler = this;
    // A display registered before the first handler is kept; the silent default only fills an
    // empty place.
    if (!HasErrorDisplay(pRegistry)) {
        pRegistry->bWindowDisplay = 0;
        pRegistry->aDisplay.pBasic = &DefaultErrorDisplay;
    }
}

ErrorHandler::~ErrorHandler() {
    Unlink(GetErrorRegistry()->pFirstHandler, this,
           [](ErrorHandler* p) -> ErrorHandler*& { return p->m_pImpl->pNext; });
    // Must follow the unlinking, which reads the next link out of this block.
    delete m_pImpl;
}

void ErrorHandler::RegisterDisplay(WindowDisplayFunc pDisplay) {
    ErrorRegistry* pRegistry = GetErrorRegistry();
    // Both display pointers share one union, so the flag must change together with the pointer: it
    // decides which member is read and called.
    pRegistry->bWindowDisplay = 1;
    pRegistry->aDisplay.pWindow = pDisplay;
}

// Starts behind this handler, so a handler can pass an error on from its own MakeErrorText without
// being asked again. The oldest handler gets FALSE.
BOOL ErrorHandler::ForwardError(const ErrorInfo* pInfo, String& rErrorText, USHORT& rFlags) {
    return ErrorHandler_Impl::Ask(m_pImpl->pNext, pInfo, rErrorText, rFlags);
}

USHORT ErrorHandler::HandleError(ULONG nErrorCode, USHORT nFlags) {
    String aErrorText;
    String aActionText;
    if (nErrorCode == ERRCODE_NONE || nErrorCode == ERRCODE_ABORT)
        return 0;

    ErrorRegistry* pRegistry = GetErrorRegistry();
    // This function deletes the object on both ways out. A dynamic object is thereby unregistered,
    // so handling the same tagged code again yields only a plain ErrorInfo.
    ErrorInfo* pInfo = ErrorInfo::GetErrorInfo(nErrorCode);

    // Only the newest context supplies the action text; the parent window is the first that
    // any context has, newest first.
    Window* pParent = nullptr;
    if (ErrorContext* pContext = pRegistry->pFirstContext) {
        pContext->GetActionText(pInfo->GetErrorCode(), aActionText);
        for (; pContext && !pParent; pContext = pContext->GetNext())
            pParent = pContext->GetParent();
    }

    // The flags are settled in steps: warning or error by the code, then a nonzero dialog mask,
    // then whatever the accepting handler writes, and last the caller's nFlags unless that is
    // ERRHDL_FLAGS_KEEP.
    USHORT nWorkFlags = (nErrorCode & ERRCODE_WARNING_MASK) ? ERRHDL_FLAGS_WARNING
                                                           : ERRHDL_FLAGS_ERROR;
    if (pInfo->IsA(DynamicErrorInfo::StaticType())) {
        USHORT nMask = static_cast<const DynamicErrorInfo*>(pInfo)->GetDialogMask();
        if (nMask)
            nWorkFlags = nMask;
    }

    // The handlers are asked even when no display is installed; their text is then dropped and the
    // error counts as unhandled.
    if (ErrorHandler_Impl::Ask(pRegistry->pFirstHandler, pInfo, aErrorText, nWorkFlags) &&
        HasErrorDisplay(pRegistry)) {
        delete pInfo;
        // The basic display gets neither parent nor flags and gives no answer, so the result is 0.
        if (!pRegistry->bWindowDisplay) {
            pRegistry->aDisplay.pBasic(aErrorText, aActionText);
            return 0;
        }
        if (nFlags != ERRHDL_FLAGS_KEEP)
            nWorkFlags = nFlags;
        return pRegistry->aDisplay.pWindow(pParent, nWorkFlags, aErrorText, aActionText);
    }

    // Nobody took it: say so once, as code 1, which is never re-reported itself.
    if (pInfo->GetErrorCode() != ERRCODE_UNHANDLED)
        HandleError(ERRCODE_UNHANDLED, ERRHDL_FLAGS_KEEP);
    delete pInfo;
    return 0;
}

// --- SimpleErrorHandler --------------------------------------------------------------------

SimpleErrorHandler::SimpleErrorHandler() = default;

SimpleErrorHandler::~SimpleErrorHandler() = default;

// Accepts everything, so handlers older than this one are asked only if a newer one forwards past
// it.
BOOL SimpleErrorHandler::MakeErrorText(const ErrorInfo* pInfo, String& rErrorText, USHORT&) {
    ULONG nCode = pInfo->GetErrorCode();
    rErrorText = "";
    AppendNumber(rErrorText, "Id ", nCode);
    rErrorText += " only handled by SimpleErrorHandler";
    AppendNumber(rErrorText, "\nErrorCode: ", GetErrorCodeCode(nCode));
    AppendNumber(rErrorText, "\nErrorClass: ", GetErrorCodeClass(nCode));
    AppendNumber(rErrorText, "\nErrorArea: ", GetErrorCodeArea(nCode));
    if (pInfo->IsA(DynamicErrorInfo::StaticType()))
        AppendNumber(rErrorText, "\nDId ", static_cast<ULONG>(*static_cast<const DynamicErrorInfo*>(pInfo)));
    if (pInfo->IsA(StandardErrorInfo::StaticType()))
        AppendNumber(rErrorText, "\nXId ",
                     static_cast<const StandardErrorInfo*>(pInfo)->GetExtendedErrorCode());
    return TRUE;
}
