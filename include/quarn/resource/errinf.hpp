// Error information objects: what the error handler chain knows about an error code.
//
// A plain code stands for itself: ErrorInfo::GetErrorInfo makes an ErrorInfo holding it.  A
// client that wants to pass more than the code (an argument text, an extended id, the kind of
// dialog to show) makes a DynamicErrorInfo or one of its subclasses on the heap; the object
// registers itself under a tag (1..31, kept in bits 26-30 of its tagged code) and the client
// passes the tagged code on in place of the plain one.  Reporting the tagged code through
// ErrorHandler::HandleError hands the object over: the chain deletes it when it is done.
//
//   StringErrorInfo* p = new StringErrorInfo(ERRCODE_IO_NOTEXISTS, aFileName);
//   ErrorCode e = *p;                          // tagged code
//   ...
//   ErrorHandler::HandleError(e);              // finds p through its tag and deletes it
//
// The registry keeps the 31 most recent registrations: the 32nd deletes the object registered
// 31 registrations before it if that still exists, so dynamic objects live on the heap and are
// not deleted by their creator once their code has been passed on.  An ErrorInfo obtained from
// GetErrorInfo belongs to the caller, also when it is the registered object itself.
//
// The family carries the library's own type information (quarn/stream/rtti.hpp), rooted in
// ErrorInfo:
//   if (pInfo->IsA(DynamicErrorInfo::StaticType())) ...
//
// The registry is process-wide and unlocked: keep one thread in it at a time.
#ifndef QUARN_RESOURCE_ERRINF_HPP
#define QUARN_RESOURCE_ERRINF_HPP

#include <quarn/core/errcode.hpp>
#include <quarn/core/string.hpp>
#include <quarn/core/types.hpp>
#include <quarn/stream/rtti.hpp>

class ErrorInfo {
public:
    RK_DECLARE_TYPEINFO_ROOT();

    explicit ErrorInfo(ULONG nErrorCode) : m_nErrorCode(nErrorCode) {}
    virtual ~ErrorInfo();

    // The (untagged) error code.
    ULONG GetErrorCode() const { return m_nErrorCode; }

    // The information for a code, a new object that the caller deletes:
    // - a code without a tag gives a new ErrorInfo holding the code;
    // - a tagged code whose registered object is still alive gives that object itself (the
    //   caller now owns it);
    // - a tagged code whose object has gone (deleted, or its slot reused) gives a new ErrorInfo
    //   holding the code less its tag.
    // Never fails.
    static ErrorInfo* GetErrorInfo(ULONG nErrorCode);

private:
    ULONG m_nErrorCode;
};

struct DynamicErrorInfo_Impl;

// An information object registered under a tag for as long as it lives.  A tag already present
// in the code given is replaced by the new one.
class DynamicErrorInfo : public ErrorInfo {
public:
    RK_DECLARE_TYPEINFO();

    // Registers the object and keeps the tagged code and the dialog mask (0: the chain chooses
    // the dialog from the warning bit).
    explicit DynamicErrorInfo(ULONG nErrorCode, USHORT nDialogMask = 0);
    // Leaves the registry (when its slot still holds this object).
    ~DynamicErrorInfo() override;
    DynamicErrorInfo(const DynamicErrorInfo&) = delete;
    DynamicErrorInfo& operator=(const DynamicErrorInfo&) = delete;

    // The tagged code: the value to pass on in place of the plain code.
    operator ULONG() const;
    USHORT GetDialogMask() const;

private:
    DynamicErrorInfo_Impl* m_pImpl;
};

// A dynamic error with an extended id (shown by the simple handler as "XId").
class StandardErrorInfo : public DynamicErrorInfo {
public:
    RK_DECLARE_TYPEINFO();

    StandardErrorInfo(ULONG nErrorCode, ULONG nExtendedErrorCode, USHORT nDialogMask = 0);
    ~StandardErrorInfo() override;

    ULONG GetExtendedErrorCode() const { return m_nExtendedErrorCode; }

private:
    ULONG m_nExtendedErrorCode;
};

// A dynamic error with one argument text (a file name, say).
class StringErrorInfo : public DynamicErrorInfo {
public:
    RK_DECLARE_TYPEINFO();

    StringErrorInfo(ULONG nErrorCode, const String& rErrorString, USHORT nDialogMask = 0);
    ~StringErrorInfo() override;

    const String& GetErrorString() const { return m_aString; }

private:
    String m_aString;
};

// A dynamic error with two argument texts.
class TwoStringErrorInfo : public DynamicErrorInfo {
public:
    RK_DECLARE_TYPEINFO();

    TwoStringErrorInfo(ULONG nErrorCode, const String& rArg1, const String& rArg2,
                       USHORT nDialogMask = 0);
    ~TwoStringErrorInfo() override;

    const String& GetArg1() const { return m_aArg1; }
    const String& GetArg2() const { return m_aArg2; }

private:
    String m_aArg1;
    String m_aArg2;
};

// A dynamic error that carries a message text of its own.
class MessageInfo : public DynamicErrorInfo {
public:
    RK_DECLARE_TYPEINFO();

    MessageInfo(ULONG nErrorCode, const String& rMessage, USHORT nDialogMask = 0);
    ~MessageInfo() override;

    const String& GetMessage() const { return m_aMessage; }

private:
    String m_aMessage;
};

#endif
