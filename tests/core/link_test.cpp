// Link: calling through the stub and the equality rule.
#include <quarn/core/link.hpp>

#include <gtest/gtest.h>

namespace {

// The stubs are static because a Link holds a plain function and an untyped instance. Each casts
// the pointers back itself, so the caller must pass the types the stub expects.
struct Counter {
    LONG nSum = 0;
    static LONG LinkStubAdd(void* pThis, void* pArg) {
        Counter* p = static_cast<Counter*>(pThis);
        p->nSum += *static_cast<LONG*>(pArg);
        return p->nSum;
    }
    // Ignores the instance, so it also works in a Link whose instance is null.
    static LONG LinkStubNegate(void*, void* pArg) { return -*static_cast<LONG*>(pArg); }
};

// The sum lives in the Counter, so repeated calls add up to 5 and then 10.
TEST(Link, CallsStubWithInstanceAndArgument) {
    Counter a;
    Link aLink(&a, Counter::LinkStubAdd);
    EXPECT_TRUE(aLink.IsSet());
    EXPECT_FALSE(!aLink);
    LONG n = 5;
    EXPECT_EQ(aLink.Call(&n), 5);
    EXPECT_EQ(aLink.Call(&n), 10);
    EXPECT_EQ(a.nSum, 10);
    EXPECT_EQ(aLink.GetInstance(), &a);
    EXPECT_EQ(aLink.GetFunction(), &Counter::LinkStubAdd);

    Link aCopy = aLink;
    // The copy refers to the same Counter and carries on from 10.
    EXPECT_EQ(aCopy.Call(&n), 15);
}

// Calling an unset Link yields 0 and needs no check beforehand.
TEST(Link, UnsetLinkIsEmptyAndCallsNothing) {
    Link aEmpty;
    EXPECT_FALSE(aEmpty.IsSet());
    EXPECT_TRUE(!aEmpty);
    EXPECT_EQ(aEmpty.GetInstance(), nullptr);
    EXPECT_EQ(aEmpty.GetFunction(), nullptr);
    EXPECT_EQ(aEmpty.Call(nullptr), 0);
}

// Stubs are compared first, and the instance matters once a stub is set.
TEST(Link, Equality) {
    Counter a, b;
    struct Row {
        Link aLeft, aRight;
        bool bEqual;
    } const aRows[] = {
        {Link(&a, Counter::LinkStubAdd), Link(&a, Counter::LinkStubAdd), true},
        {Link(&a, Counter::LinkStubAdd), Link(&b, Counter::LinkStubAdd), false},
        {Link(&a, Counter::LinkStubAdd), Link(&a, Counter::LinkStubNegate), false},
        {Link(&a, Counter::LinkStubAdd), Link(), false},
        // Without a stub the instance does not matter.
        {Link(&a, nullptr), Link(&b, nullptr), true},
        {Link(&a, nullptr), Link(), true},
        {Link(nullptr, Counter::LinkStubNegate), Link(nullptr, Counter::LinkStubNegate), true},
    };
    for (const Row& r : aRows) {
        EXPECT_EQ(bool(r.aLeft == r.aRight), r.bEqual);
        // Swapping the sides must not change the answer, which matters for rows where one side is
        // unset.
        EXPECT_EQ(bool(r.aRight == r.aLeft), r.bEqual);
        EXPECT_EQ(bool(r.aLeft != r.aRight), !r.bEqual);
    }
}

}  // namespace
