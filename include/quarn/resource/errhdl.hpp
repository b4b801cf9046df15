// The error handler chain: turning an error code into text and showing it.
//
// Error contexts say what the program is doing (the action text) and which window a dialog
// belongs to; they stack while they live.  Error handlers build the error text; they chain,
// newest first, and the first that accepts an error writes its text.  A display function shows
// the texts; the default one, installed by the first handler, shows nothing, so a client that
// wants errors shown registers its own.
//
//   class SaveContext : public ErrorContext {
//   public:
//       SaveContext() : ErrorContext(nullptr) {}
//       BOOL GetActionText(ULONG, String& rText) override {
//           rText = "Saving the document";
//           return TRUE;
//       }
//   };
//
//   SimpleErrorHandler aHandler;               // accepts everything
//   ErrorHandler::RegisterDisplay(&MyDialog);  // shows the texts
//   {
//       SaveContext aContext;
//       ErrorHandler::HandleError(ERRCODE_IO_CANTWRITE);
//   }
//
// Contexts and handlers link themselves in when they are made and out when they are destroyed,
// wherever they stand in their list.  The lists and the display are process-wide and unlocked:
// keep one thread in them at a time.
#ifndef QUARN_RESOURCE_ERRHDL_HPP
#define QUARN_RESOURCE_ERRHDL_HPP

#include <quarn/core/string.hpp>
#include <quarn/core/types.hpp>
#include <quarn/resource/errinf.hpp>

// The client's window type; the chain only stores and passes the pointer on.
class Window;

// A display that takes the parent window and the working flags; its result is what HandleError
// returns.
typedef USHORT (*WindowDisplayFunc)(Window* pParent, USHORT nFlags, const String& rErrorText,
                                    const String& rActionText);
// A display that takes the texts only.
typedef void (*BasicDisplayFunc)(const String& rErrorText, const String& rActionText);

// The working flags for an error and for a warning, unless a dynamic error gives its own mask.
constexpr USHORT ERRHDL_FLAGS_ERROR = 0x1101;
constexpr USHORT ERRHDL_FLAGS_WARNING = 0x2101;
// The flags argument of HandleError that keeps the working flags.
constexpr USHORT ERRHDL_FLAGS_KEEP = 0xFFFF;

// The action in progress.  A context exists from its construction (which puts it in front of
// the context list) to its destruction (which takes it out wherever it stands).
class ErrorContext {
public:
    explicit ErrorContext(Window* pParent = nullptr);
    virtual ~ErrorContext();
    ErrorContext(const ErrorContext&) = delete;
    ErrorContext& operator=(const ErrorContext&) = delete;

    // Writes the text of the action in progress for the (untagged) code.  Only the newest
    // context is asked; its result is not used.
    virtual BOOL GetActionText(ULONG nErrorCode, String& rActionText) = 0;

    Window* GetParent() const { return m_pParent; }
    // The next older context, null for the oldest.
    ErrorContext* GetNext() const { return m_pNext; }
    // The newest context, null when there is none.
    static ErrorContext* GetContext();

private:
    ErrorContext* m_pNext;
    Window* m_pParent;
};

struct ErrorHandler_Impl;

// A link of the handler chain.  A handler exists from its construction (which puts it in front
// of the chain and, when no display is installed yet, installs the default display) to its
// destruction (which takes it out wherever it stands; the display stays).
class ErrorHandler {
public:
    ErrorHandler();
    virtual ~ErrorHandler();
    ErrorHandler(const ErrorHandler&) = delete;
    ErrorHandler& operator=(const ErrorHandler&) = delete;

    // Reports an error: builds the texts through the contexts and handlers and shows them.
    // Codes 0 and 0x11B (cancelled) do nothing.  A dynamic code hands its information object
    // over to the chain, which deletes it.  A code that no handler accepts is reported once
    // more as code 1.  nFlags other than 0xFFFF replace the working flags passed to a window
    // display.  Returns the window display's result, 0 otherwise.
    static USHORT HandleError(ULONG nErrorCode, USHORT nFlags = ERRHDL_FLAGS_KEEP);

    // Installs a window display in place of any display.
    static void RegisterDisplay(WindowDisplayFunc pDisplay);

protected:
    // Writes the error text for the information and may change the working flags.  Returns
    // TRUE when this handler accepts the error.
    virtual BOOL MakeErrorText(const ErrorInfo* pInfo, String& rErrorText, USHORT& rFlags) = 0;

    // Asks the handlers behind this one, in order; TRUE when one accepts.
    BOOL ForwardError(const ErrorInfo* pInfo, String& rErrorText, USHORT& rFlags);

private:
    ErrorHandler_Impl* m_pImpl;
    friend struct ErrorHandler_Impl;
};

// A handler that accepts every error with a text built from the code's fields:
//   "Id <code> only handled by SimpleErrorHandler\nErrorCode: <code & 0xFF>
//    \nErrorClass: <class>\nErrorArea: <area>", then "\nDId <tagged code>" for a dynamic error
//   and "\nXId <extended id>" for a standard one (all numbers unsigned decimal).
class SimpleErrorHandler : public ErrorHandler {
public:
    SimpleErrorHandler();
    ~SimpleErrorHandler() override;

protected:
    BOOL MakeErrorText(const ErrorInfo* pInfo, String& rErrorText, USHORT& rFlags) override;
};

#endif
