// Error information: the type information of the family and the ring of 31 dynamic registrations with its tags.
#include <quarn/core/errcode.hpp>
#include <quarn/resource/errinf.hpp>

#include "resource/errreg_impl.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// The shared registry starts wherever earlier tests in this process left it; each test reads
// the slot that its first registration takes instead of assuming slot 0.
ULONG NextTag() { return GetErrorRegistry()->nNextDynamic + 1u; }

// A dynamic error that counts its deletions, so a test can see the ring delete it without
// touching the object afterwards.
class Counted : public DynamicErrorInfo {
public:
    Counted(ULONG nCode, int* pDeleted) : DynamicErrorInfo(nCode), m_pDeleted(pDeleted) {}
    ~Counted() override { ++*m_pDeleted; }

private:
    int* m_pDeleted;
};

TEST(ErrorInfo, PlainCodeGivesNewPlainInformation) {
    for (ULONG code : {0x20Du, 0x80000801u, 0x83FFE000u}) {
        std::unique_ptr<ErrorInfo> p(ErrorInfo::GetErrorInfo(code));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->GetErrorCode(), code);
        EXPECT_EQ(p->Type(), ErrorInfo::StaticType());
        EXPECT_FALSE(p->IsA(DynamicErrorInfo::StaticType()));
    }
}

TEST(DynamicErrorInfo, TagsCountUpAndFindTheLiveObject) {
    ULONG tag = NextTag();
    auto* a = new DynamicErrorInfo(0x20D, 0x4321);
    auto* b = new DynamicErrorInfo(0x80000302);
    ULONG tagB = tag % 31 + 1;

    EXPECT_EQ(a->GetErrorCode(), 0x20Du);  // the plain code stays untagged
    EXPECT_EQ(static_cast<ULONG>(*a), 0x20Du | tag << 26);
    EXPECT_EQ(static_cast<ULONG>(*b), 0x80000302u | tagB << 26);
    EXPECT_EQ(a->GetDialogMask(), 0x4321);
    EXPECT_EQ(b->GetDialogMask(), 0);

    // The registered object itself comes back; it now belongs to the caller.
    ErrorInfo* pFound = ErrorInfo::GetErrorInfo(*a);
    EXPECT_EQ(pFound, a);
    delete pFound;  // unregisters a

    // Its tag now finds nothing and degrades to the plain code.
    std::unique_ptr<ErrorInfo> pGone(ErrorInfo::GetErrorInfo(0x20D | tag << 26));
    EXPECT_NE(pGone.get(), static_cast<ErrorInfo*>(b));
    EXPECT_EQ(pGone->GetErrorCode(), 0x20Du);
    EXPECT_EQ(pGone->Type(), ErrorInfo::StaticType());

    // A tagged code that matches the slot's object in the tag only is not that object.
    std::unique_ptr<ErrorInfo> pOther(ErrorInfo::GetErrorInfo(0x80000303u | tagB << 26));
    EXPECT_NE(pOther.get(), static_cast<ErrorInfo*>(b));
    EXPECT_EQ(pOther->GetErrorCode(), 0x80000303u);

    EXPECT_EQ(ErrorInfo::GetErrorInfo(*b), b);
    delete b;
    EXPECT_EQ(GetErrorRegistry()->ppDynamic[tagB - 1], nullptr);
}

TEST(DynamicErrorInfo, ThirtySecondRegistrationRetiresTheOldest) {
    int deleted[32] = {};
    std::vector<Counted*> made;
    std::vector<ULONG> codes;
    for (int i = 0; i < 32; ++i) {
        made.push_back(new Counted(0x300 + i, &deleted[i]));
        codes.push_back(*made.back());
        for (int j = 0; j <= i; ++j)
            EXPECT_EQ(deleted[j], j == 0 && i == 31 ? 1 : 0) << "after registration " << i;
    }
    // The first and the 32nd share a tag; the first is gone and its code is plain again.
    EXPECT_EQ(GetErrorCodeDynamic(codes[0]), GetErrorCodeDynamic(codes[31]));
    std::unique_ptr<ErrorInfo> pFirst(ErrorInfo::GetErrorInfo(codes[0]));
    EXPECT_EQ(pFirst->GetErrorCode(), 0x300u);
    EXPECT_EQ(pFirst->Type(), ErrorInfo::StaticType());
    EXPECT_EQ(ErrorInfo::GetErrorInfo(codes[31]), made[31]);

    // Deleting the survivors empties their slots; nothing is deleted twice (AddressSanitizer).
    for (int i = 1; i < 32; ++i)
        delete made[i];
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(deleted[i], 1);
    for (DynamicErrorInfo* p : GetErrorRegistry()->ppDynamic)
        EXPECT_EQ(p, nullptr);
}

TEST(DynamicErrorInfo, DeletingARetiredObjectLeavesItsSuccessorRegistered) {
    // An object whose slot has been taken over is deleted by the ring; the creator keeps only
    // its code.  A newer object in the same slot must not be unregistered by anyone else.
    auto* a = new DynamicErrorInfo(0x111);
    ULONG tagA = GetErrorCodeDynamic(*a);
    delete a;
    auto* b = new DynamicErrorInfo(0x222);
    ULONG tagB = GetErrorCodeDynamic(*b);
    EXPECT_NE(tagA, tagB);
    EXPECT_EQ(GetErrorRegistry()->ppDynamic[tagB - 1], b);
    delete b;
}

TEST(DynamicErrorInfo, TagInTheGivenCodeIsReplacedNotAddedTo) {
    // A code that already carries tag 31 would otherwise overflow into the warning bit.
    ULONG code = 0x7C00020D;
    auto* p = new DynamicErrorInfo(code);
    EXPECT_EQ(p->GetErrorCode(), 0x20Du);
    EXPECT_EQ(StripErrorCodeDynamic(*p), 0x20Du);
    EXPECT_FALSE(IsErrorCodeWarning(*p));
    EXPECT_EQ(ErrorInfo::GetErrorInfo(*p), p);
    delete p;
}

TEST(ErrorInfo, SubclassesKeepTheirArguments) {
    auto* pStd = new StandardErrorInfo(0x20D, 77, 0x11);
    auto* pStr = new StringErrorInfo(0x302, "file.txt");
    auto* pTwo = new TwoStringErrorInfo(0x403, "from", "to", 0x22);
    auto* pMsg = new MessageInfo(0xD17, "disk on fire");
    EXPECT_EQ(pStd->GetExtendedErrorCode(), 77u);
    EXPECT_EQ(pStd->GetDialogMask(), 0x11);
    EXPECT_EQ(pStr->GetErrorString(), "file.txt");
    EXPECT_EQ(pTwo->GetArg1(), "from");
    EXPECT_EQ(pTwo->GetArg2(), "to");
    EXPECT_EQ(pTwo->GetDialogMask(), 0x22);
    EXPECT_EQ(pMsg->GetMessage(), "disk on fire");
    // Each is registered and found through its own tagged code.
    for (DynamicErrorInfo* p : std::vector<DynamicErrorInfo*>{pStd, pStr, pTwo, pMsg})
        EXPECT_EQ(ErrorInfo::GetErrorInfo(*p), p);
    // Deleting through the root runs the whole destructor chain (LeakSanitizer checks the
    // strings).
    for (ErrorInfo* p : std::vector<ErrorInfo*>{pStd, pStr, pTwo, pMsg})
        delete p;
}

TEST(ErrorInfo, TypeInformationOfTheFamily) {
    std::vector<std::unique_ptr<ErrorInfo>> objects;
    objects.emplace_back(new ErrorInfo(1));
    objects.emplace_back(new DynamicErrorInfo(1));
    objects.emplace_back(new StandardErrorInfo(1, 2));
    objects.emplace_back(new StringErrorInfo(1, "a"));
    objects.emplace_back(new TwoStringErrorInfo(1, "a", "b"));
    objects.emplace_back(new MessageInfo(1, "m"));
    const TypeId types[] = {ErrorInfo::StaticType(),         DynamicErrorInfo::StaticType(),
                            StandardErrorInfo::StaticType(), StringErrorInfo::StaticType(),
                            TwoStringErrorInfo::StaticType(), MessageInfo::StaticType(),
                            nullptr};
    // isA[object][type]: every object is an ErrorInfo, each dynamic one a DynamicErrorInfo,
    // and each of its own class; none is of the null type.
    // clang-format off
    const bool isA[6][7] = {
        {true, false, false, false, false, false, false},
        {true, true,  false, false, false, false, false},
        {true, true,  true,  false, false, false, false},
        {true, true,  false, true,  false, false, false},
        {true, true,  false, false, true,  false, false},
        {true, true,  false, false, false, true,  false},
    };
    // clang-format on
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(objects[i]->Type(), types[i]);
        for (int j = 0; j < 7; ++j)
            EXPECT_EQ(objects[i]->IsA(types[j]) != FALSE, isA[i][j])
                << GetTypeName(objects[i]->Type()) << " IsA " << GetTypeName(types[j]);
    }
    EXPECT_FALSE(ErrorInfo::IsOf(RkRttiBase::StaticType()));
}

}  // namespace
