// RkMemoryStream and RkSharedMemoryStream: growth, fixed blocks, seeking past the end, resizing,
// and handing blocks in and out.
#include <quarn/stream/memstream.hpp>

#include <quarn/core/startup.hpp>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

std::string Contents(RkMemoryStream& m) {
    ULONG n = m.GetEndOfData();
    const char* p = m.GetBlock();
    return p ? std::string(p, n) : std::string();
}

TEST(MemoryStreamGrowth, SmallBlocksGrowByTheStepThenDouble) {
    RkMemoryStream m(0, 5);
    EXPECT_EQ(m.GetGrowth(), 16u) << "a step below 16 is 16";
    EXPECT_EQ(m.GetBufferSize(), 64u);
    EXPECT_EQ(m.GetBlockSize(), 0u);
    m.Write("0123456789", 10);
    EXPECT_EQ(m.GetBlockSize(), 0u) << "the stream buffer holds the bytes until a flush";
    m.Flush();
    EXPECT_EQ(m.GetBlockSize(), 16u);
    m.Write("abcdefghij", 10);
    m.Flush();
    EXPECT_EQ(m.GetBlockSize(), 32u);
    EXPECT_EQ(Contents(m), "0123456789abcdefghij");
    EXPECT_EQ(m.GetError(), ERRCODE_NONE);
}

TEST(MemoryStreamGrowth, ALargeGapGrowsByTheGapPlusTheBlock) {
    RkMemoryStream m(100, 16);
    EXPECT_EQ(m.GetBlockSize(), 100u);
    std::vector<char> first(90, 'a'), second(50, 'b');
    m.Write(first.data(), 90);
    m.Write(second.data(), 50);
    m.Flush();
    // missing 40 (at least the growth) plus the step 100 (the block exceeds its growth)
    EXPECT_EQ(m.GetBlockSize(), 240u);
    EXPECT_EQ(m.GetEndOfData(), 140u);
    EXPECT_EQ(Contents(m), std::string(90, 'a') + std::string(50, 'b'));
}

TEST(MemoryStreamGrowth, GrowthSizesNeverWrapAround) {
    for (ULONG target : {0xFFFFFFFEu, 0xFFFFFFF0u, 0x90000000u}) {
        SCOPED_TRACE(target);
        RkMemoryStream m(24, 16);
        m.Write("hello", 5);
        EXPECT_EQ(m.Seek(target), 5u) << "a growth that cannot be had is no growth";
        EXPECT_EQ(m.GetBlockSize(), 24u);
        m.Write("!", 1);
        EXPECT_EQ(Contents(m), "hello!");
        EXPECT_EQ(m.GetError(), ERRCODE_NONE);
    }
}

TEST(MemoryStreamFixed, WritingPastACallerBlockStoresWhatFits) {
    char block[8] = {};
    {
        RkMemoryStream m(block, sizeof block, STREAM_READWRITE);
        EXPECT_EQ(m.GetBufferSize(), 0u);
        EXPECT_EQ(m.GetEndOfData(), 8u) << "a caller's block is all data";
        EXPECT_EQ(m.Write("0123456789", 10), 8u);
        EXPECT_EQ(m.GetError(), ERRCODE_IO_OUTOFMEMORY);
        EXPECT_EQ(std::string(block, 8), "01234567");
        EXPECT_EQ(m.Seek(STREAM_SEEK_TO_END), 8u);
        EXPECT_EQ(m.Seek(30), 8u) << "a fixed block keeps the position inside the data";
    }
    EXPECT_EQ(std::string(block, 8), "01234567") << "the destructor must not free the block";
}

TEST(MemoryStreamFixed, OverflowOverBufferSizesKeepsWhatFitsAndTheFirstError) {
    for (USHORT bs : {0, 1, 2, 3, 5, 7, 13, 32, 1024}) {
        SCOPED_TRACE(bs);
        char block[8] = {};
        RkMemoryStream m(block, sizeof block, STREAM_READWRITE);
        m.SetBufferSize(bs);
        m.Write("01234", 5);
        m.Write("56789", 5);
        m.Flush();
        EXPECT_EQ(std::string(block, 8), "01234567");
        EXPECT_EQ(m.GetError(), ERRCODE_IO_OUTOFMEMORY);
        m.ResetError();
        m.Seek(2);
        char got[8] = {};
        EXPECT_EQ(m.Read(got, 8), 6u);
        EXPECT_EQ(std::string(got, 6), "234567");
        EXPECT_TRUE(m.IsEof());
    }
}

TEST(MemoryStreamFixed, ResizingACallerBlockIsRefused) {
    char block[16];
    std::memset(block, 'k', sizeof block);
    RkMemoryStream m(block, sizeof block, STREAM_READWRITE);
    EXPECT_FALSE(m.SetStreamSize(4));
    EXPECT_EQ(m.GetError(), ERRCODE_IO_ACCESSDENIED);
    EXPECT_FALSE(m.SetStreamSize(0));
    EXPECT_EQ(m.GetBlock(), block);
    EXPECT_EQ(m.GetEndOfData(), 16u);
    EXPECT_EQ(std::string(block, 16), std::string(16, 'k'));
}

TEST(MemoryStreamFixed, DestructorFlushesABufferedCallerBlock) {
    char block[8] = {};
    {
        RkMemoryStream m(block, sizeof block, STREAM_READWRITE);
        m.SetBufferSize(32);
        m.Write("abc", 3);
        EXPECT_EQ(block[0], 0);
    }
    EXPECT_EQ(std::string(block, 3), "abc");
}

TEST(MemoryStreamFixed, ReadOnlyBlockReadsAndNeverChanges) {
    const char text[] = "read me";
    std::vector<char> block(text, text + 7);
    RkMemoryStream m(block.data(), 7, STREAM_READ);
    char buf[16] = {};
    EXPECT_EQ(m.Read(buf, 16), 7u);
    EXPECT_TRUE(m.IsEof());
    EXPECT_EQ(std::string(buf, 7), "read me");
    EXPECT_EQ(m.Seek(100), 7u);
    EXPECT_EQ(m.Write("x", 1), 0u);
    EXPECT_EQ(std::string(block.begin(), block.end()), "read me");
}

TEST(MemoryStreamSeek, EndAndPastTheEndOnGrowingBlocks) {
    RkMemoryStream m(24, 16);
    std::vector<char> twenty(20, 'z');
    m.Write(twenty.data(), 20);
    EXPECT_EQ(m.Seek(STREAM_SEEK_TO_END), 20u);
    EXPECT_EQ(m.Seek(30), 30u);
    EXPECT_GT(m.GetBlockSize(), 30u);
    EXPECT_EQ(m.GetEndOfData(), 30u);
    EXPECT_EQ(Contents(m), std::string(20, 'z') + std::string(10, '\0'));
}

TEST(MemoryStreamSeek, TheGapPastTheEndIsZeroFilled) {
    // A block whose bytes past the end of data hold old contents.
    char* block = static_cast<char*>(RkMemAlloc(64, 0));
    std::memset(block, 0xAA, 64);
    RkMemoryStream m(0, 16);
    EXPECT_EQ(m.SetBuffer(block, 64, TRUE, 3), nullptr);
    EXPECT_EQ(m.Seek(40), 40u);
    m.Write("!", 1);
    std::string data = Contents(m);
    ASSERT_EQ(data.size(), 41u);
    EXPECT_EQ(data.substr(0, 3), std::string(3, char(0xAA)));
    EXPECT_EQ(data.substr(3, 37), std::string(37, '\0')) << "old bytes became data";
    EXPECT_EQ(data[40], '!');
}

TEST(MemoryStreamSize, ShrinkingKeepsTheDataThatFits) {
    struct Case {
        ULONG newSize;
        ULONG keep;
    };
    for (const Case& c : {Case{10, 10}, Case{19, 19}, Case{25, 20}, Case{1, 1}}) {
        SCOPED_TRACE(c.newSize);
        RkMemoryStream m(0, 16);
        m.Write("abcdefghijklmnopqrst", 20);
        EXPECT_TRUE(m.SetStreamSize(c.newSize));
        EXPECT_EQ(m.GetBlockSize(), c.newSize);
        EXPECT_EQ(Contents(m), std::string("abcdefghijklmnopqrst", c.keep));
        m.Seek(0);
        char buf[32];
        EXPECT_EQ(m.Read(buf, 32), c.keep);
    }
}

TEST(MemoryStreamSize, SizeZeroFreesTheBlockAndTheStreamWritesAgain) {
    RkMemoryStream m(0, 16);
    m.Write("some data", 9);
    EXPECT_TRUE(m.SetStreamSize(0));
    EXPECT_EQ(m.GetBlockSize(), 0u);
    EXPECT_EQ(m.GetBlock(), nullptr);
    m.Seek(0);
    m.Write("xy", 2);
    EXPECT_EQ(Contents(m), "xy");
    EXPECT_EQ(m.GetError(), ERRCODE_NONE);
}

TEST(MemoryStreamBlocks, SetBufferReturnsTheCallersBlockOrNull) {
    char first[4] = {'a', 'b', 'c', 'd'};
    char second[6] = {'1', '2', '3', '4', '5', '6'};
    RkMemoryStream m(first, 4, STREAM_READWRITE);
    m.SetError(ERRCODE_IO_GENERAL);
    EXPECT_EQ(m.SetBuffer(second, 6, FALSE, 4), first);
    EXPECT_EQ(m.GetError(), ERRCODE_NONE);
    EXPECT_EQ(m.GetBufferSize(), 0u);
    EXPECT_EQ(m.GetEndOfData(), 4u) << "the smaller of size and end of data";
    EXPECT_EQ(m.GetGrowth(), 0u);
    EXPECT_EQ(Contents(m), "1234");

    RkMemoryStream owner(0, 16);
    owner.Write("x", 1);
    EXPECT_EQ(owner.SetBuffer(second, 6, FALSE, 100), nullptr) << "the owned block is freed";
    EXPECT_EQ(owner.GetBufferSize(), 0u);
    EXPECT_EQ(Contents(owner), "123456");
}

TEST(MemoryStreamBlocks, SwitchBufferHandsTheBlockOver) {
    char caller[4] = {'a', 'b', 'c', 'd'};
    RkMemoryStream fixed(caller, 4, STREAM_READWRITE);
    fixed.Seek(2);
    EXPECT_EQ(fixed.SwitchBuffer(32, 16), nullptr);
    EXPECT_EQ(fixed.Tell(), 2u);
    EXPECT_EQ(fixed.GetBlock(), caller);

    RkMemoryStream m(0, 16);
    m.Write("payload", 7);
    char* taken = m.SwitchBuffer(32, 3);
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(std::string(taken, 7), "payload");
    RkMemFree(taken);
    EXPECT_EQ(m.GetBlockSize(), 32u);
    EXPECT_EQ(m.GetGrowth(), 16u);
    EXPECT_EQ(m.GetBufferSize(), 64u);
    EXPECT_EQ(m.Tell(), 0u);
    EXPECT_EQ(m.GetEndOfData(), 0u);
    m.Write("next", 4);
    EXPECT_EQ(Contents(m), "next");
}

TEST(MemoryStreamData, ReadsIgnoreTheErrorWordButWritesStop) {
    RkMemoryStream m(0, 16);
    m.Write("abc", 3);
    m.SetBufferSize(0);  // so that the reads reach the block
    m.Seek(0);
    m.SetError(ERRCODE_IO_GENERAL);
    char buf[3] = {};
    EXPECT_EQ(m.Read(buf, 3), 3u);
    EXPECT_EQ(std::string(buf, 3), "abc");
    m.Seek(3);
    m.Write("def", 3);
    m.Flush();
    EXPECT_EQ(Contents(m), "abc");
}

TEST(MemoryStreamClasses, ClassNumbersAndTheSharedDefaultSize) {
    RkMemoryStream m(0, 16);
    RkSharedMemoryStream s(0, 16);
    RkSharedMemoryStream sized(10, 0);
    char block[2];
    RkSharedMemoryStream over(block, 2, STREAM_READ);
    EXPECT_EQ(m.IsA(), 3u);
    EXPECT_EQ(s.IsA(), 4u);
    EXPECT_EQ(s.GetBlockSize(), 1024u);
    EXPECT_EQ(sized.GetBlockSize(), 10u);
    EXPECT_EQ(sized.GetGrowth(), 0u);
    EXPECT_EQ(over.GetEndOfData(), 2u);
    // The shared stream's block is handed out to be freed with RkMemFree like any other.
    s.Write("shared", 6);
    char* taken = s.SwitchBuffer(0, 16);
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(std::string(taken, 6), "shared");
    RkMemFree(taken);
}

}  // namespace
