// The fields of an error code and what makes it an error or a warning.
#include <quarn/core/errcode.hpp>

#include <gtest/gtest.h>

namespace {

TEST(ErrorCode, FieldsAndKind) {
    struct Row {
        ErrorCode nCode;
        ULONG nField, nClass, nArea, nDynamic;
        bool bError, bWarning;
    };
    // clang-format off
    const Row rows[] = {
        {0x00000000, 0x00, 0x00, 0x00000, 0,  false, false},
        {0x0000020D, 0x0D, 0x02, 0x00000, 0,  true,  false},
        {0x00001F15, 0x15, 0x1F, 0x00000, 0,  true,  false},
        {0x80000801, 0x01, 0x08, 0x00000, 0,  false, true },
        {0x40000000, 0x00, 0x00, 0x00000, 16, false, false},  // bit 30 alone is no error
        {0x0400E20D, 0x0D, 0x02, 0x02007, 1,  true,  false},
        {0x7C00020D, 0x0D, 0x02, 0x1E000, 31, true,  false},
        {0x3FFFE000, 0x00, 0x00, 0x1FFFF, 15, true,  false},
        {0xFFFFFFFF, 0xFF, 0x1F, 0x1FFFF, 31, false, true },
    };
    // clang-format on
    for (const Row& r : rows) {
        SCOPED_TRACE(::testing::Message() << std::hex << r.nCode);
        EXPECT_EQ(GetErrorCodeCode(r.nCode), r.nField);
        EXPECT_EQ(GetErrorCodeClass(r.nCode), r.nClass);
        EXPECT_EQ(GetErrorCodeArea(r.nCode), r.nArea);
        EXPECT_EQ(GetErrorCodeDynamic(r.nCode), r.nDynamic);
        EXPECT_EQ(IsErrorCodeError(r.nCode), r.bError);
        EXPECT_EQ(IsErrorCodeWarning(r.nCode), r.bWarning);
        EXPECT_EQ(StripErrorCodeDynamic(r.nCode), r.nCode & 0x83FFFFFF);
        EXPECT_EQ(MakeErrorCode(r.nArea, r.nClass, r.nField), r.nCode & 0x3FFFFFFF);
    }
    EXPECT_EQ(MakeErrorCode(0, 2, 0x0D), ERRCODE_IO_GENERAL);
    EXPECT_EQ(MakeErrorCode(0x20000, 0x20, 0x100), 0u);  // each field cut to its width
}

}  // namespace
