// The system abstraction layer: interlocked counts, re-entrant mutexes, memory and the string
// handles.
#include <fen/fen.hpp>

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

namespace {

// Exercises the platform calls and the string handles directly, each test on data of its own, so
// no test depends on another having run. The two threaded tests change one shared number from
// several threads and check its total after the joins, where a lost update shows as a wrong sum.
// The string tests look into the counted block itself, since only the pointer and refCount tell
// sharing from copying.
TEST(Interlocked, ReturnsNewValueAndIsExactUnderThreads) {
    LONG n = 0;
    EXPECT_EQ(pdm_incrementInterlockedCount(&n), 1);
    EXPECT_EQ(pdm_decrementInterlockedCount(&n), 0);
    EXPECT_EQ(pdm_decrementInterlockedCount(&n), -1);
    n = 0;
    std::vector<std::thread> ts;
    for (int t = 0; t < 8; ++t)
        ts.emplace_back([&] {
            for (int i = 0; i < 100000; ++i) {
                pdm_incrementInterlockedCount(&n);
                pdm_incrementInterlockedCount(&n);
                pdm_decrementInterlockedCount(&n);
            }
        });
    for (auto& t : ts) t.join();
    // Each round adds two and takes one, so 8 threads of 100000 rounds leave 800000.
    EXPECT_EQ(n, 800000);
}

TEST(PdmMutex, ReentrantAndExclusive) {
    pdm_MutexHandle m = pdm_createMutex();
    long shared = 0;
    std::vector<std::thread> ts;
    for (int t = 0; t < 4; ++t)
        ts.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                pdm_acquireMutex(m);
                pdm_acquireMutex(m);  // the holder takes it again
                // A plain long, so only the mutex keeps the threads apart. Both releases must
                // follow before another thread can get in.
                ++shared;
                pdm_releaseMutex(m);
                pdm_releaseMutex(m);
            }
        });
    for (auto& t : ts) t.join();
    EXPECT_EQ(shared, 80000);
    pdm_destroyMutex(m);
}

TEST(FenString, CaseBlindCompareAndLength) {
    struct Row { const char* a; const char* b; int sign; };
    // The last row fixes the direction of folding: '[' is 0x5B, below 'a' (0x61) but above 'A'
    // (0x41), so folding to upper case would turn the sign round.
    const Row rows[] = {{"abc", "ABC", 0}, {"abc", "abd", -1}, {"ABD", "abc", 1},
                        {"ab", "abc", -1}, {"", "", 0},       {"[", "a", -1}};
    for (const Row& r : rows) {
        int c = kvt_str_compareIgnoreCase(r.a, r.b);
        // Only the sign counts, so a result of 5 and one of 1 both become 1.
        EXPECT_EQ((c > 0) - (c < 0), r.sign) << r.a << " / " << r.b;
    }
    EXPECT_EQ(kvt_str_getLength("hello"), 5u);
    EXPECT_EQ(kvt_str_getLength(nullptr), 0u);
}

TEST(FenUString, BlockLayoutSharingAndRelease) {
    const USHORT text[] = {'h', 'i', 0x20AC, 0};
    kvt::OUString a(text);
    EXPECT_EQ(a.getLength(), 3);
    EXPECT_EQ(a.getStr()[2], 0x20AC);
    EXPECT_EQ(a.getStr()[3], 0) << "terminated";
    kvt_uString* block = a.pData();
    EXPECT_EQ(reinterpret_cast<char*>(block->buffer) - reinterpret_cast<char*>(block), 8);
    EXPECT_EQ(block->refCount, 1);
    {
        kvt::OUString b(a);
        EXPECT_EQ(b.pData(), block);
        EXPECT_EQ(block->refCount, 2);
        kvt::OUString c;
        c = b;
        c = *&c;  // self-assignment keeps the block alive
        // The handles a, b and c hold one reference each; the end of the scope takes back two.
        EXPECT_EQ(block->refCount, 3);
    }
    EXPECT_EQ(block->refCount, 1);
    kvt::OUString empty;
    EXPECT_EQ(empty.getLength(), 0);
    EXPECT_EQ(empty.getStr()[0], 0);
}

TEST(FenString, EightBitHandles) {
    kvt_string* s = nullptr;
    kvt_string_newFromStr(&s, "text");
    EXPECT_EQ(s->length, 4);
    EXPECT_STREQ(s->buffer, "text");
    kvt_string* t = nullptr;
    kvt_string_assign(&t, s);
    EXPECT_EQ(t, s);
    EXPECT_EQ(s->refCount, 2);
    kvt_string_newFromStr(&t, nullptr);  // releases the shared one, makes an empty one
    EXPECT_EQ(s->refCount, 1);
    EXPECT_EQ(t->length, 0);
    kvt_string_release(t);
    kvt_string_release(s);
}

TEST(FenMemory, MoveOverlapsAndHostName) {
    char buf[] = "abcdef";
    // Source and target share three bytes. A plain forward byte copy would read what it had just
    // written and give "aaaaaf".
    kvt_moveMemory(buf + 1, buf, 4);
    EXPECT_STREQ(buf, "aabcdf");
    void* p = kvt_allocateMemory(0);
    // A request for zero bytes must still give a block, which is then grown to 1000.
    ASSERT_NE(p, nullptr);
    p = kvt_reallocateMemory(p, 1000);
    kvt_zeroMemory(p, 1000);
    kvt_freeMemory(p);

    char host[256];
    ASSERT_TRUE(pdm_getLocalHostname(host, 255));
    EXPECT_GT(std::strlen(host), 0u);
}

}  // namespace
