// The error handler chain: which handlers and contexts are asked, the working flags, the
// displays, the re-report of unhandled errors, the simple handler's text, and contexts and
// handlers linked in and out of order.
#include <quarn/resource/errhdl.hpp>

#include "resource/errreg_impl.hpp"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

namespace {

// What the displays, handlers and contexts of a test saw, in order.
struct Journal {
    // Both handler questions and context questions land in this one list, next to the display
    // calls, so a single comparison checks who was asked and in what order.
    std::vector<std::string> aEvents;
    // Only the displays write the fields from here down. Each call overwrites them, so after
    // several reports they hold what the last display call received.
    Window* pParent = nullptr;
    USHORT nFlags = 0;
    std::string aErrorText, aActionText;
};
// Null outside a running test. Log and the displays dereference it unchecked, so handlers,
// contexts and displays of this file may only be asked between SetUp and TearDown.
Journal* g_pJournal = nullptr;

void Log(const std::string& rEvent) { g_pJournal->aEvents.push_back(rEvent); }

USHORT RecordingWindowDisplay(Window* pParent, USHORT nFlags, const String& rError,
                              const String& rAction) {
    Log("window display");
    g_pJournal->pParent = pParent;
    g_pJournal->nFlags = nFlags;
    g_pJournal->aErrorText = rError.GetBuffer();
    g_pJournal->aActionText = rAction.GetBuffer();
    // A value that differs from 0, which HandleError returns when no window display supplies a
    // result, so the tests can see that the display's answer is passed through.
    return 0x5A5A;
}

void RecordingBasicDisplay(const String& rError, const String& rAction) {
    Log("basic display");
    g_pJournal->aErrorText = rError.GetBuffer();
    g_pJournal->aActionText = rAction.GetBuffer();
}

// A handler that logs each question and accepts the codes it is told to, or forwards them.
class RecordingHandler : public ErrorHandler {
public:
    // The base class links the object into the global chain on construction and unlinks it on
    // destruction, so the order of declarations in a test is the order of the chain, with the last
    // one asked first. An nAccept of 0 accepts nothing.
    explicit RecordingHandler(const char* pName, ULONG nAccept = 0, bool bForward = false,
                              USHORT nSetFlags = 0)
        : m_aName(pName), m_nAccept(nAccept), m_bForward(bForward), m_nSetFlags(nSetFlags) {}

protected:
    BOOL MakeErrorText(const ErrorInfo* pInfo, String& rText, USHORT& rFlags) override {
        // Logged before the decision, so declined questions show up too. The flags are those on
        // entry, in decimal: 4353 is 0x1101. The code is the one without the dynamic tag, which
        // lets nAccept match dynamic errors as well.
        Log(m_aName + " " + std::to_string(pInfo->GetErrorCode()) + " flags " +
            std::to_string(rFlags));
        if (m_nAccept && pInfo->GetErrorCode() == m_nAccept) {
            rText = m_aName.c_str();
            if (m_nSetFlags)
                rFlags = m_nSetFlags;
            return TRUE;
        }
        // Returning FALSE without forwarding still lets the caller go on to older handlers.
        // Forwarding asks them from inside this call and hands their answer back as its own.
        return m_bForward ? ForwardError(pInfo, rText, rFlags) : FALSE;
    }

private:
    std::string m_aName;
    ULONG m_nAccept;
    bool m_bForward;
    USHORT m_nSetFlags;
};

class RecordingContext : public ErrorContext {
public:
    explicit RecordingContext(const char* pName, Window* pParent = nullptr)
        : ErrorContext(pParent), m_aName(pName) {}
    // Always answers TRUE with its own name, so the action text a display receives tells which
    // context was asked.
    BOOL GetActionText(ULONG nCode, String& rText) override {
        Log(m_aName + " action " + std::to_string(nCode));
        rText = m_aName.c_str();
        return TRUE;
    }

private:
    std::string m_aName;
};

// Distinct made-up pointers such as 0x1000 and 0x2000. They are good for comparing and must not be
// dereferenced; the recording displays just store them.
Window* FakeWindow(int n) { return reinterpret_cast<Window*>(static_cast<std::uintptr_t>(0x1000 * n)); }

class HandlerChain : public ::testing::Test {
protected:
    void SetUp() override {
        g_pJournal = &m_aJournal;
        // The registry is global and outlives each test. The two assertions catch a handler or
        // context left linked by an earlier test, which would otherwise add events or be called
        // after its death.
        ErrorRegistry* p = GetErrorRegistry();
        ASSERT_EQ(p->pFirstHandler, nullptr);
        ASSERT_EQ(p->pFirstContext, nullptr);
        // The display has to be cleared by hand, because a registered display stays after the last
        // handler is gone.
        p->aDisplay.pWindow = nullptr;
        p->bWindowDisplay = 0;
    }
    void TearDown() override {
        // Locals of the test body are already destroyed here. The display is dropped together with
        // the journal, since a recording display called later would log through a null pointer.
        g_pJournal = nullptr;
        GetErrorRegistry()->aDisplay.pWindow = nullptr;
        GetErrorRegistry()->bWindowDisplay = 0;
    }
    std::vector<std::string>& Events() { return m_aJournal.aEvents; }
    Journal m_aJournal;
};

TEST_F(HandlerChain, NoneAndAbortCodesAskNobody) {
    RecordingHandler h("h", 0x11B);
    RecordingContext c("c");
    // With a handler, a context and a display all in place, an empty journal shows that none of
    // the three was reached.
    ErrorHandler::RegisterDisplay(&RecordingWindowDisplay);
    EXPECT_EQ(ErrorHandler::HandleError(ERRCODE_NONE), 0);
    EXPECT_EQ(ErrorHandler::HandleError(ERRCODE_ABORT, 0x1234), 0);
    EXPECT_TRUE(Events().empty());
}

TEST_F(HandlerChain, ReportWithNoHandlerIsReReportedOnceAsCodeOne) {
    // The context's action text shows each report: the error, then code 1, and nothing else.
    RecordingContext c("c");
    // The display is there to be missed: it would log "window display" if an unhandled report got
    // as far as showing something.
    ErrorHandler::RegisterDisplay(&RecordingWindowDisplay);
    EXPECT_EQ(ErrorHandler::HandleError(0x20D), 0);
    EXPECT_EQ(Events(), (std::vector<std::string>{"c action 525", "c action 1"}));

    // Code 1 itself is not re-reported.
    Events().clear();
    EXPECT_EQ(ErrorHandler::HandleError(ERRCODE_UNHANDLED), 0);
    EXPECT_EQ(Events(), (std::vector<std::string>{"c action 1"}));
}

TEST_F(HandlerChain, UnhandledDynamicErrorIsConsumed) {
    // No handler: the dynamic object is still freed exactly once (LeakSanitizer and
    // AddressSanitizer watch), and its slot is empty afterwards.
    auto* p = new StringErrorInfo(0x302, "lost.txt");
    // The conversion yields the code with the slot number in its tag. It must be read now, because
    // HandleError consumes the object and p dangles afterwards.
    ULONG tagged = *p;
    EXPECT_EQ(ErrorHandler::HandleError(tagged), 0);
    // Tags count from 1 and the table from 0, as tag 0 means no dynamic object. Tag 1 is therefore
    // looked up in ppDynamic[0].
    EXPECT_EQ(GetErrorRegistry()->ppDynamic[GetErrorCodeDynamic(tagged) - 1], nullptr);
}

TEST_F(HandlerChain, NewestHandlerFirstAndForwardingAsksTheOlderOnes) {
    RecordingHandler oldest("oldest", 0x20D);
    RecordingHandler middle("middle", 0, /*bForward=*/false);
    RecordingHandler newest("newest", 0, /*bForward=*/true);
    ErrorHandler::RegisterDisplay(&RecordingWindowDisplay);
    EXPECT_EQ(ErrorHandler::HandleError(0x20D), 0x5A5A);
    // newest forwards: middle is asked (declines) and then oldest accepts inside the forward.
    EXPECT_EQ(Events(), (std::vector<std::string>{"newest 525 flags 4353", "middle 525 flags 4353",
                                                  "oldest 525 flags 4353", "window display"}));
    EXPECT_EQ(m_aJournal.aErrorText, "oldest");
}

TEST_F(HandlerChain, DeclinedByAllIsReReportedToTheSameChain) {
    // Declines 0x20D but accepts code 1, so the first report fails and its re-report succeeds.
    RecordingHandler only("only", ERRCODE_UNHANDLED);
    ErrorHandler::RegisterDisplay(&RecordingWindowDisplay);
    // The result is 0 although the display ran and returned 0x5A5A: the outcome of the re-report
    // is not passed out.
    EXPECT_EQ(ErrorHandler::HandleError(0x20D, 0x0042), 0);
    EXPECT_EQ(Events(), (std::vector<std::string>{"only 525 flags 4353", "only 1 flags 4353",
                                                  "window display"}));
    // The re-report passes 0xFFFF, so the display gets the working flags.
    EXPECT_EQ(m_aJournal.nFlags, 0x1101);
}

// The working flags start at 0x1101, or 0x2101 if the warning bit is set, and a nonzero mask of a
// dynamic error replaces them. The handler sees that value and may change it. An argument other
// than 0xFFFF then overrides everything for the display. In the last row the handler sees 0x1101
// and sets 0x0777, yet the display gets 0x0042. An argument of 0 is a real value, not a default.
TEST_F(HandlerChain, WorkingFlagsFromWarningBitMaskAndArgument) {
    struct Row {
        ULONG nCode;
        bool bDynamic;
        USHORT nMask;
        USHORT nFlagsArg;
        USHORT nHandlerSets;  // 0: the handler leaves the flags alone
        USHORT nHandlerSees;
        USHORT nDisplaySees;
    };
    // clang-format off
    const Row rows[] = {
        {0x0000020D, false, 0,      0xFFFF, 0,      0x1101, 0x1101},
        {0x8000020D, false, 0,      0xFFFF, 0,      0x2101, 0x2101},
        {0x0000020D, true,  0,      0xFFFF, 0,      0x1101, 0x1101},
        {0x8000020D, true,  0,      0xFFFF, 0,      0x2101, 0x2101},
        {0x0000020D, true,  0x4321, 0xFFFF, 0,      0x4321, 0x4321},
        {0x0000020D, false, 0,      0x0042, 0,      0x1101, 0x0042},
        {0x0000020D, true,  0x4321, 0x0000, 0,      0x4321, 0x0000},
        {0x0000020D, false, 0,      0xFFFF, 0x0777, 0x1101, 0x0777},
        {0x0000020D, false, 0,      0x0042, 0x0777, 0x1101, 0x0042},
    };
    // clang-format on
    for (const Row& r : rows) {
        SCOPED_TRACE(::testing::Message() << std::hex << r.nCode << " mask " << r.nMask
                                          << " arg " << r.nFlagsArg);
        // Lives for one row, so the chain holds a single handler each time round.
        RecordingHandler h("h", r.nCode, false, r.nHandlerSets);
        ErrorHandler::RegisterDisplay(&RecordingWindowDisplay);
        ULONG code = r.nCode;
        // HandleError takes over the heap object through its tagged code, so there is no delete
        // here.
        if (r.bDynamic)
            code = *new DynamicErrorInfo(r.nCode, r.nMask);
        Events().clear();
        EXPECT_EQ(ErrorHandler::HandleError(code, r.nFlagsArg), 0x5A5A);
        // Fatal on purpose, because the next check indexes the list. The two events are the
        // handler's question and the display.
        ASSERT_EQ(Events().size(), 2u);
        EXPECT_EQ(Events()[0], "h " + std::to_string(r.nCode) + " flags " +
                                   std::to_string(r.nHandlerSees));
        EXPECT_EQ(m_aJournal.nFlags, r.nDisplaySees);
    }
}

TEST_F(HandlerChain, ActionTextFromNewestContextAndParentFromFirstWithAWindow) {
    RecordingHandler h("h", 0x20D);
    ErrorHandler::RegisterDisplay(&RecordingWindowDisplay);
    // The newest context has no window, so the search for a parent goes on to middle and stops
    // there, before reaching oldest. The action text does not follow that search: it comes from
    // newest.
    RecordingContext oldest("oldest", FakeWindow(2));
    RecordingContext middle("middle", FakeWindow(1));
    RecordingContext newest("newest");
    auto* p = new DynamicErrorInfo(0x20D);
    EXPECT_EQ(ErrorHandler::HandleError(*p), 0x5A5A);
    // Only the newest is asked, with the untagged code.
    EXPECT_EQ(Events(), (std::vector<std::string>{"newest action 525", "h 525 flags 4353",
                                                  "window display"}));
    EXPECT_EQ(m_aJournal.aActionText, "newest");
    EXPECT_EQ(m_aJournal.pParent, FakeWindow(1));
}

TEST_F(HandlerChain, NoContextGivesEmptyActionAndNullParent) {
    RecordingHandler h("h", 0x20D);
    ErrorHandler::RegisterDisplay(&RecordingWindowDisplay);
    // Preset to something other than null, so the check below proves that the display was really
    // given a null parent.
    m_aJournal.pParent = FakeWindow(9);
    EXPECT_EQ(ErrorHandler::HandleError(0x20D), 0x5A5A);
    EXPECT_EQ(m_aJournal.pParent, nullptr);
    EXPECT_EQ(m_aJournal.aActionText, "");
}

TEST_F(HandlerChain, FirstHandlerInstallsTheSilentDefaultDisplayWhichStays) {
    ErrorRegistry* reg = GetErrorRegistry();
    EXPECT_FALSE(HasErrorDisplay(reg));
    {
        SimpleErrorHandler h;
        EXPECT_TRUE(HasErrorDisplay(reg));
        EXPECT_EQ(reg->bWindowDisplay, 0);
        RecordingContext c("c");
        // The default display shows nothing and HandleError returns 0.
        EXPECT_EQ(ErrorHandler::HandleError(0x20D, 0x1234), 0);
        // A single event: the simple handler accepts the error, so no re-report with code 1
        // follows.
        EXPECT_EQ(Events(), (std::vector<std::string>{"c action 525"}));
    }
    EXPECT_TRUE(HasErrorDisplay(reg));  // destroying the last handler keeps the display

    // A window display replaces it; a later handler leaves the registered display alone.
    ErrorHandler::RegisterDisplay(&RecordingWindowDisplay);
    SimpleErrorHandler h2;
    EXPECT_EQ(reg->bWindowDisplay, 1);
    EXPECT_EQ(reg->aDisplay.pWindow, &RecordingWindowDisplay);
}

TEST_F(HandlerChain, BasicDisplayGetsTheTextsAndHandleErrorReturnsZero) {
    RecordingHandler h("error text", 0x20D);
    // Set after the handler is built, since the first handler installs a default display.
    // bWindowDisplay tells which kind of function is registered, and 0 selects the basic one.
    GetErrorRegistry()->aDisplay.pBasic = &RecordingBasicDisplay;
    GetErrorRegistry()->bWindowDisplay = 0;
    RecordingContext c("action text");
    auto* p = new StandardErrorInfo(0x20D, 5, 0x4321);
    // A basic display takes no flags and returns nothing, so neither the mask 0x4321 nor the
    // argument 0x0042 shows up anywhere, and the result is 0.
    EXPECT_EQ(ErrorHandler::HandleError(*p, 0x0042), 0);
    EXPECT_EQ(Events().back(), "basic display");
    EXPECT_EQ(m_aJournal.aErrorText, "error text");
    EXPECT_EQ(m_aJournal.aActionText, "action text");
}

TEST_F(HandlerChain, SimpleHandlerText) {
    SimpleErrorHandler h;
    ErrorHandler::RegisterDisplay(&RecordingWindowDisplay);
    const std::string head = " only handled by SimpleErrorHandler";

    // A warning with class 8 and code 1.
    ErrorHandler::HandleError(0x80000801);
    EXPECT_EQ(m_aJournal.aErrorText,
              "Id 2147485697" + head + "\nErrorCode: 1\nErrorClass: 8\nErrorArea: 0");

    // Area 0x1FFFF, class 0x1F, code 0xFF; the text uses the untagged code, then the tag.
    auto* pDyn = new DynamicErrorInfo(0x03FFFFFF);
    // The tag depends on the slot the object was given, so the expected DId line is built from
    // this value instead of a literal.
    ULONG tagged = *pDyn;
    ErrorHandler::HandleError(tagged);
    EXPECT_EQ(m_aJournal.aErrorText, "Id 67108863" + head +
                                         "\nErrorCode: 255\nErrorClass: 31\nErrorArea: 8191" +
                                         "\nDId " + std::to_string(tagged));

    // 4000000000 does not fit a signed 32-bit number, so the XId line also proves that the extra
    // value is printed unsigned.
    auto* pStd = new StandardErrorInfo(0x20D, 4000000000u);
    tagged = *pStd;
    ErrorHandler::HandleError(tagged);
    EXPECT_EQ(m_aJournal.aErrorText, "Id 525" + head +
                                         "\nErrorCode: 13\nErrorClass: 2\nErrorArea: 0" +
                                         "\nDId " + std::to_string(tagged) +
                                         "\nXId 4000000000");
    EXPECT_EQ(m_aJournal.nFlags, 0x1101);  // the simple handler leaves the flags alone
}

// Lists the linked contexts from newest to oldest by asking each for its text, which is its name.
// Each question is also logged, so a journal must be set.
std::vector<std::string> ContextNames() {
    std::vector<std::string> names;
    String text;
    for (ErrorContext* p = ErrorContext::GetContext(); p; p = p->GetNext()) {
        p->GetActionText(0, text);
        names.push_back(text.GetBuffer());
    }
    return names;
}

TEST_F(HandlerChain, ContextsPushedAndPoppedInAndOutOfOrder) {
    Journal scratch;  // ContextNames logs through the contexts
    // Allocated on the heap because locals would be destroyed strictly in reverse order, and this
    // test needs to unlink from the middle and the end as well.
    auto* a = new RecordingContext("a");
    auto* b = new RecordingContext("b");
    auto* c = new RecordingContext("c");
    auto* d = new RecordingContext("d");
    EXPECT_EQ(ContextNames(), (std::vector<std::string>{"d", "c", "b", "a"}));
    delete b;  // from the middle
    EXPECT_EQ(ContextNames(), (std::vector<std::string>{"d", "c", "a"}));
    delete a;  // the oldest
    EXPECT_EQ(ContextNames(), (std::vector<std::string>{"d", "c"}));
    auto* e = new RecordingContext("e");
    delete e;  // the newest, in order
    EXPECT_EQ(ContextNames(), (std::vector<std::string>{"d", "c"}));
    // Removes the head while an older context remains, so the chain must now start at c.
    delete d;
    EXPECT_EQ(ContextNames(), (std::vector<std::string>{"c"}));
    delete c;
    EXPECT_EQ(ErrorContext::GetContext(), nullptr);
}

TEST_F(HandlerChain, HandlersUnlinkedOutOfOrder) {
    ErrorHandler::RegisterDisplay(&RecordingWindowDisplay);
    auto* a = new RecordingHandler("a");
    auto* b = new RecordingHandler("b");
    auto* c = new RecordingHandler("c");
    // Unlinks from the middle: c has to lead straight to a, or the next report would reach a
    // deleted handler.
    delete b;
    ErrorHandler::HandleError(0x20D);
    // Neither handler accepts, so the pair is asked again with code 1, and no display event
    // follows.
    EXPECT_EQ(Events(), (std::vector<std::string>{"c 525 flags 4353", "a 525 flags 4353",
                                                  "c 1 flags 4353", "a 1 flags 4353"}));
    delete c;
    Events().clear();
    ErrorHandler::HandleError(0x20D);
    EXPECT_EQ(Events(), (std::vector<std::string>{"a 525 flags 4353", "a 1 flags 4353"}));
    delete a;
    EXPECT_EQ(GetErrorRegistry()->pFirstHandler, nullptr);
}

// A context with a member of its own; deleting it through the base must run its destructor.
class OwningContext : public ErrorContext {
public:
    explicit OwningContext(const char* p) : m_aText(p) {}
    BOOL GetActionText(ULONG, String& rText) override {
        rText = m_aText.GetBuffer();
        return TRUE;
    }

private:
    String m_aText;
};

TEST_F(HandlerChain, ContextDeletedThroughBaseRunsDerivedDestructor) {
    static_assert(std::has_virtual_destructor<ErrorContext>::value, "contexts are deleted polymorphically");
    // The text is long so that the string needs a heap block, whose loss a leak checker can
    // notice.
    ErrorContext* p = new OwningContext("a long action text that lives on the heap, not inline");
    delete p;  // LeakSanitizer reports the string's block if the derived destructor is skipped
    // The base part of the destructor has run too, as the context is no longer linked.
    EXPECT_EQ(ErrorContext::GetContext(), nullptr);
}

}  // namespace
