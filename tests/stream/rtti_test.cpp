// Type information: the IsOf matrix of a small class tree, Type and IsA through base pointers,
// and TypeIds that stay distinct when the linker folds identical code.
#include <quarn/stream/rtti.hpp>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

// The classes live in a named namespace: the type operations are virtual, and members of classes
// in an unnamed namespace that no test calls directly would draw unused-function warnings.
namespace rttitree {

// RkRttiBase <- Shape <- Circle, Shape <- Square, RkRttiBase <- Label; Codec is a root of its
// own with Deflate below it.
class Shape : public RkRttiBase {
public:
    RK_DECLARE_TYPEINFO();
};
class Circle : public Shape {
public:
    RK_DECLARE_TYPEINFO();
};
class Square : public Shape {
public:
    RK_DECLARE_TYPEINFO();
};
class Label : public RkRttiBase {
public:
    RK_DECLARE_TYPEINFO();
};
class Codec {
public:
    RK_DECLARE_TYPEINFO_ROOT();
    virtual ~Codec() = default;
};
class Deflate : public Codec {
public:
    RK_DECLARE_TYPEINFO();
};

RK_IMPLEMENT_TYPEINFO(Shape, RkRttiBase);
RK_IMPLEMENT_TYPEINFO(Circle, Shape);
RK_IMPLEMENT_TYPEINFO(Square, Shape);
RK_IMPLEMENT_TYPEINFO(Label, RkRttiBase);
RK_IMPLEMENT_TYPEINFO_ROOT(Codec);
RK_IMPLEMENT_TYPEINFO(Deflate, Codec);

}  // namespace rttitree

namespace {

using namespace rttitree;

struct ClassRow {
    const char* pName;
    BOOL (*pIsOf)(TypeId);
    TypeId (*pStaticType)();
};
const ClassRow kClasses[] = {
    {"RkRttiBase", &RkRttiBase::IsOf, &RkRttiBase::StaticType},
    {"Shape", &Shape::IsOf, &Shape::StaticType},
    {"Circle", &Circle::IsOf, &Circle::StaticType},
    {"Square", &Square::IsOf, &Square::StaticType},
    {"Label", &Label::IsOf, &Label::StaticType},
    {"Codec", &Codec::IsOf, &Codec::StaticType},
    {"Deflate", &Deflate::IsOf, &Deflate::StaticType},
};
constexpr int kClassCount = sizeof(kClasses) / sizeof(kClasses[0]);

// kIsOf[row][column]: row's IsOf of column's StaticType; the last column is the null TypeId.
// clang-format off
const bool kIsOf[kClassCount][kClassCount + 1] = {
    //            Rtti   Shape  Circle Square Label  Codec  Deflt  null
    /* Rtti   */ {true,  false, false, false, false, false, false, false},
    /* Shape  */ {true,  true,  false, false, false, false, false, false},
    /* Circle */ {true,  true,  true,  false, false, false, false, false},
    /* Square */ {true,  true,  false, true,  false, false, false, false},
    /* Label  */ {true,  false, false, false, true,  false, false, false},
    /* Codec  */ {false, false, false, false, false, true,  false, false},
    /* Deflt  */ {false, false, false, false, false, true,  true,  false},
};
// clang-format on

TEST(TypeInfo, IsOfMatrixIncludingNull) {
    for (int row = 0; row < kClassCount; ++row) {
        for (int col = 0; col <= kClassCount; ++col) {
            TypeId arg = col < kClassCount ? kClasses[col].pStaticType() : nullptr;
            EXPECT_EQ(kClasses[row].pIsOf(arg) != FALSE, kIsOf[row][col])
                << kClasses[row].pName << "::IsOf("
                << (col < kClassCount ? kClasses[col].pName : "null") << ")";
            EXPECT_LE(kClasses[row].pIsOf(arg), TRUE);
        }
    }
}

TEST(TypeInfo, StaticTypesAreDistinctNonNullAndStable) {
    for (int i = 0; i < kClassCount; ++i) {
        TypeId t = kClasses[i].pStaticType();
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t, kClasses[i].pStaticType());
        EXPECT_STREQ(GetTypeName(t), kClasses[i].pName);
        for (int j = 0; j < i; ++j)
            EXPECT_NE(t, kClasses[j].pStaticType()) << kClasses[i].pName << " vs " << kClasses[j].pName;
    }
    EXPECT_STREQ(GetTypeName(nullptr), "");
}

TEST(TypeInfo, TypeAndIsAFollowTheMostDerivedClass) {
    Circle circle;
    Label label;
    Deflate deflate;
    const RkRttiBase* pCircle = &circle;
    const RkRttiBase* pLabel = &label;
    const Codec* pDeflate = &deflate;

    EXPECT_EQ(pCircle->Type(), Circle::StaticType());
    EXPECT_EQ(pLabel->Type(), Label::StaticType());
    EXPECT_EQ(pDeflate->Type(), Deflate::StaticType());

    EXPECT_TRUE(pCircle->IsA(Circle::StaticType()));
    EXPECT_TRUE(pCircle->IsA(Shape::StaticType()));
    EXPECT_TRUE(pCircle->IsA(RkRttiBase::StaticType()));
    EXPECT_FALSE(pCircle->IsA(Square::StaticType()));
    EXPECT_FALSE(pCircle->IsA(nullptr));
    EXPECT_FALSE(pLabel->IsA(Shape::StaticType()));
    EXPECT_TRUE(pDeflate->IsA(Codec::StaticType()));
    EXPECT_FALSE(pDeflate->IsA(RkRttiBase::StaticType()));

    RkRttiBase plain;
    EXPECT_EQ(plain.Type(), RkRttiBase::StaticType());
    EXPECT_FALSE(plain.IsA(Shape::StaticType()));
}

TEST(TypeInfo, RttiBaseIsCounted) {
    auto* p = new Circle;
    EXPECT_EQ(p->GetRefCount(), RKREF_NEVERREFERENCED);
    p->AddRef();
    p->ReleaseReference();  // deleted; AddressSanitizer reports a leak otherwise
}

}  // namespace

namespace rttitree {

// Two classes whose type operations compile to identical code.  When the test is linked with
// identical-code folding, functions of equal bodies really share one address (checked first, so
// the test shows it has teeth), and the TypeIds must differ all the same.
class TwinA : public RkRttiBase {
public:
    RK_DECLARE_TYPEINFO();
};
class TwinB : public RkRttiBase {
public:
    RK_DECLARE_TYPEINFO();
};

// Equal bodies; a TypeId made from such function addresses would not survive folding.
__attribute__((noinline)) void* TwinFunctionA() { return nullptr; }
__attribute__((noinline)) void* TwinFunctionB() { return nullptr; }

RK_IMPLEMENT_TYPEINFO(TwinA, RkRttiBase);
RK_IMPLEMENT_TYPEINFO(TwinB, RkRttiBase);

}  // namespace rttitree

namespace {

TEST(TypeInfo, TypeIdsSurviveIdenticalCodeFolding) {
#ifdef QUARN_TEST_ICF
    void* (*volatile fa)() = &TwinFunctionA;
    void* (*volatile fb)() = &TwinFunctionB;
    EXPECT_EQ(reinterpret_cast<void*>(fa), reinterpret_cast<void*>(fb))
        << "the linker did not fold identical functions";
#endif
    EXPECT_NE(TwinA::StaticType(), TwinB::StaticType());
    EXPECT_TRUE(TwinA::IsOf(TwinA::StaticType()));
    EXPECT_FALSE(TwinA::IsOf(TwinB::StaticType()));
    EXPECT_FALSE(TwinB::IsOf(TwinA::StaticType()));
    TwinB b;
    EXPECT_FALSE(static_cast<RkRttiBase&>(b).IsA(TwinA::StaticType()));
}

}  // namespace
