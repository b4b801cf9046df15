// Error information objects and the registry of dynamic ones.
#include <quarn/core/startup.hpp>
#include <quarn/resource/errinf.hpp>

#include "resource/errreg_impl.hpp"

// Creates the error registry on first use and turns error codes into information objects. Each
// dynamic object registers itself in a ring of slots as it is constructed and puts its slot
// number, plus one, into its code as a tag. That tagged code can travel as a plain number, and
// GetErrorInfo leads it back to the object until the object is deleted or its slot is reused. The
// subclasses only add data to this scheme.
ErrorRegistry* GetErrorRegistry() {
    void** ppSlot = GetAppData(SHL_ERR);
    if (!*ppSlot)
        *ppSlot = new ErrorRegistry();  // value-initialised: every pointer null, next slot 0
    return static_cast<ErrorRegistry*>(*ppSlot);
}

// --- ErrorInfo -----------------------------------------------------------------------------

RK_IMPLEMENT_TYPEINFO_ROOT(ErrorInfo);

ErrorInfo::~ErrorInfo() = default;

ErrorInfo* ErrorInfo::GetErrorInfo(ULONG nErrorCode) {
    // Tag 0 means that no object was registered, so slots are addressed as tag - 1.
    ULONG nTag = GetErrorCodeDynamic(nErrorCode);
    if (nTag == 0)
        return new ErrorInfo(nErrorCode);
    DynamicErrorInfo* pDynamic = GetErrorRegistry()->ppDynamic[nTag - 1];
    // The whole code is compared because the slot may by now hold a newer object with the same
    // tag. On a mismatch the caller gets a plain object without the extra data.
    if (pDynamic && static_cast<ULONG>(*pDynamic) == nErrorCode)
        return pDynamic;
    return new ErrorInfo(StripErrorCodeDynamic(nErrorCode));
}

// --- DynamicErrorInfo ----------------------------------------------------------------------

struct DynamicErrorInfo_Impl {
    // Stays 0 until the constructor has picked a slot.
    ULONG nTaggedCode;
    USHORT nDialogMask;
};

RK_IMPLEMENT_TYPEINFO(DynamicErrorInfo, ErrorInfo);

DynamicErrorInfo::DynamicErrorInfo(ULONG nErrorCode, USHORT nDialogMask)
    // A code that already carries a tag would have its tag added to, not replaced: the sum
    // reaches into the warning bit.  The plain code is the code without any tag.
    : ErrorInfo(StripErrorCodeDynamic(nErrorCode)),
      m_pImpl(new DynamicErrorInfo_Impl{0, nDialogMask}) {
    ErrorRegistry* pRegistry = GetErrorRegistry();
    USHORT nSlot = pRegistry->nNextDynamic;
    // Slot 0 gives tag 1 and slot 30 gives tag 31, which keeps 0 free for untagged codes.
    m_pImpl->nTaggedCode = GetErrorCode() | (static_cast<ULONG>(nSlot + 1) << ERRCODE_DYNAMIC_SHIFT);

    // The slot's older object goes; its destructor clears the slot.
    if (DynamicErrorInfo* pOld = pRegistry->ppDynamic[nSlot])
        delete pOld;
    pRegistry->ppDynamic[nSlot] = this;
    // After slot 30 comes (30 + 1) % 31 = 0, so the next registration deletes the oldest entry if
    // it still exists.
    pRegistry->nNextDynamic = static_cast<USHORT>((nSlot + 1) % ERRCODE_DYNAMIC_COUNT);
}

DynamicErrorInfo::~DynamicErrorInfo() {
    ULONG nTag = GetErrorCodeDynamic(m_pImpl->nTaggedCode);
    ErrorRegistry* pRegistry = GetErrorRegistry();
    // Clears the slot only while it still points here, so that another object's registration
    // survives.
    if (nTag != 0 && pRegistry->ppDynamic[nTag - 1] == this)
        pRegistry->ppDynamic[nTag - 1] = nullptr;
    delete m_pImpl;
}

// The tagged code, unlike GetErrorCode, which gives the plain one; only this value finds the
// object again.
DynamicErrorInfo::operator ULONG() const { return m_pImpl->nTaggedCode; }

// 0 means no preference: HandleError then keeps the flags it chose from the warning bits.
USHORT DynamicErrorInfo::GetDialogMask() const { return m_pImpl->nDialogMask; }

// --- the dynamic subclasses ----------------------------------------------------------------

RK_IMPLEMENT_TYPEINFO(StandardErrorInfo, DynamicErrorInfo);

// The base constructor registers the object before the extended code is stored.
StandardErrorInfo::StandardErrorInfo(ULONG nErrorCode, ULONG nExtendedErrorCode,
                                     USHORT nDialogMask)
    : DynamicErrorInfo(nErrorCode, nDialogMask), m_nExtendedErrorCode(nExtendedErrorCode) {}

StandardErrorInfo::~StandardErrorInfo() = default;

RK_IMPLEMENT_TYPEINFO(StringErrorInfo, DynamicErrorInfo);

StringErrorInfo::StringErrorInfo(ULONG nErrorCode, const String& rErrorString,
                                 USHORT nDialogMask)
    : DynamicErrorInfo(nErrorCode, nDialogMask), m_aString(rErrorString) {}

StringErrorInfo::~StringErrorInfo() = default;

RK_IMPLEMENT_TYPEINFO(TwoStringErrorInfo, DynamicErrorInfo);

TwoStringErrorInfo::TwoStringErrorInfo(ULONG nErrorCode, const String& rArg1,
                                       const String& rArg2, USHORT nDialogMask)
    : DynamicErrorInfo(nErrorCode, nDialogMask), m_aArg1(rArg1), m_aArg2(rArg2) {}

TwoStringErrorInfo::~TwoStringErrorInfo() = default;

RK_IMPLEMENT_TYPEINFO(MessageInfo, DynamicErrorInfo);

MessageInfo::MessageInfo(ULONG nErrorCode, const String& rMessage, USHORT nDialogMask)
    : DynamicErrorInfo(nErrorCode, nDialogMask), m_aMessage(rMessage) {}

MessageInfo::~MessageInfo() = default;
