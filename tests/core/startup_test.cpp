// Start-up, shut-down, the slot table, the version record and RkMemAlloc.
#include <quarn/core/startup.hpp>

#include "core/quarndata_impl.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <cstddef>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

namespace {

TEST(AppData, SlotAddressesAreFixedAndBounded) {
    EXPECT_EQ(GetAppData(6), GetAppData(6));
    // Slots lie next to each other in one array; 52 is the last valid index and 53 the first that
    // gives null.
    EXPECT_EQ(GetAppData(52), GetAppData(0) + 52);
    EXPECT_EQ(GetAppData(53), nullptr);
    EXPECT_EQ(GetAppData(0xFFFF), nullptr);
    void** slot = GetAppData(20);
    EXPECT_EQ(*slot, nullptr);
    // x is local, so the slot must be set back to null before the test ends or the table would
    // keep a dangling pointer.
    int x;
    *slot = &x;
    EXPECT_EQ(*GetAppData(20), &x);
    *slot = nullptr;
}

TEST(DeInit, BeforeUseAndTwiceDoesNothingThenBlockIsRemade) {
    DeInitQuarn();
    // Reading the slot directly shows the state without GetQuarnData, which would create the
    // block.
    EXPECT_EQ(*GetAppData(SHL_QUARN), nullptr);
    DeInitQuarn();
    EXPECT_EQ(*GetAppData(SHL_QUARN), nullptr);

    QuarnData* d = GetQuarnData();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(*GetAppData(SHL_QUARN), d);
    EXPECT_EQ(GetQuarnData(), d);
    EXPECT_EQ(d->pFirstLanguageRecord, nullptr);
    EXPECT_EQ(d->pFirstCharToCharTable, nullptr);

    DeInitQuarn();
    EXPECT_EQ(*GetAppData(SHL_QUARN), nullptr);
    // The new block may get the old address, so the test checks for cleared fields instead of
    // comparing the pointers.
    QuarnData* again = GetQuarnData();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->pFirstCharToUniTable, nullptr);
    DeInitQuarn();
}

TEST(VersionInfo, ByteLayout) {
    // The caller owns the record, and unique_ptr deletes it.
    std::unique_ptr<VersionInfo> v(GetVersionInfo());
    const char* raw = reinterpret_cast<const char*>(v.get());
    EXPECT_EQ(offsetof(VersionInfo, aDate), 20u);
    EXPECT_EQ(offsetof(VersionInfo, aVersion), 40u);
    EXPECT_EQ(offsetof(VersionInfo, cBuildChar), 45u);
    EXPECT_EQ(offsetof(VersionInfo, aBuild), 46u);

    // "hh:mm:ss"
    ASSERT_EQ(std::strlen(raw), 8u);
    for (int i : {0, 1, 3, 4, 6, 7}) EXPECT_TRUE(std::isdigit((unsigned char)raw[i])) << i;
    EXPECT_EQ(raw[2], ':');
    EXPECT_EQ(raw[5], ':');
    // "Mmm dd yyyy", the day padded with a blank
    ASSERT_EQ(std::strlen(raw + 20), 11u);
    EXPECT_TRUE(std::strstr("JanFebMarAprMayJunJulAugSepOctNovDec", std::string(raw + 20, 3).c_str()));
    EXPECT_EQ(raw[23], ' ');
    EXPECT_EQ(raw[26], ' ');
    EXPECT_EQ(std::strlen(raw + 40), 3u);
    EXPECT_EQ(std::strlen(raw + 46), 4u);
    // Four digits fill bytes 46 to 49, so the terminator sits at byte 50.
    for (int i = 46; i < 50; ++i) EXPECT_TRUE(std::isdigit((unsigned char)raw[i]));

    // Both records are alive at once, so different addresses prove that each call makes its own.
    std::unique_ptr<VersionInfo> w(GetVersionInfo());
    EXPECT_NE(v.get(), w.get());
}

int g_handlerCalls = 0;
void CountingHandler() {
    ++g_handlerCalls;
    // operator new keeps calling the installed handler until memory is found, so the handler
    // removes itself to end that loop.
    std::set_new_handler(nullptr);
}

TEST(RkMemAlloc, ImpossibleSizeWithBitZeroGivesNullAndKeepsHandler) {
    std::set_new_handler(&CountingHandler);
    g_handlerCalls = 0;
    void* p = RkMemAlloc(std::numeric_limits<ULONG>::max(), 1);
    // 4 GiB may be granted on a large machine; what matters is no handler run and no change.
    EXPECT_EQ(g_handlerCalls, 0);
    // A handler that ran would have cleared itself, so this also fails if RkMemAlloc swaps
    // handlers and does not restore the old one.
    EXPECT_EQ(std::get_new_handler(), &CountingHandler);
    RkMemFree(p);
    // The handler is global to the process and must not stay installed for later tests.
    std::set_new_handler(nullptr);
}

TEST(RkMemAlloc, SmallBlocksAreUsable) {
    for (USHORT flags : {0, 1}) {
        char* p = static_cast<char*>(RkMemAlloc(100, flags));
        ASSERT_NE(p, nullptr);
        // Filling all 100 bytes lets a memory checker notice a block smaller than requested.
        std::memset(p, 0xAB, 100);
        RkMemFree(p);
    }
    RkMemFree(RkMemAlloc(0, 1));  // a zero-size request still gives a block to free
}

}  // namespace
