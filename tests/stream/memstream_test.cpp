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

// ---- Working in the block -----------------------------------------------------------------

// The same stream with the fast paths kept out of its block: every transfer goes through the
// buffer and the data operations, as the plain buffered stream does.
class BufferedMemoryStream : public RkMemoryStream {
public:
    using RkMemoryStream::RkMemoryStream;

protected:
    char* GetDirectData(BOOL, ULONG&, ULONG&) override { return nullptr; }
};

struct StreamPair {
    RkMemoryStream& rDirect;
    RkMemoryStream& rBuffered;
};

// Applies the same random operations to both streams and checks that everything a caller can
// see agrees after each: what reads deliver, position, end of file, error word, and after a
// flush the data, its length and the block size.  `nFixedSize` is the size of a block that never
// grows (0 for a growing one).
void RunSameOperations(StreamPair s, ULONG nFixedSize, unsigned nSeed, int nSteps) {
    unsigned x = nSeed;
    auto Next = [&x](unsigned n) {
        x = x * 1103515245u + 12345u;
        return (x >> 8) % n;
    };
    // Every fourth run scrambles what it stores.  (A key set later applies to whatever is still
    // buffered: it belongs before the first byte.)
    // A seek past the end grows the block by another rule than a write does; whether a seek
    // past the data flushed so far reaches the block at all depends on what the buffer holds.
    // After such a seek the block sizes may differ (the data may not).
    bool bSizesMayPart = false;
    if (nSeed % 4 == 0) {
        s.rDirect.SetKey(String("key"));
        s.rBuffered.SetKey(String("key"));
    }
    for (int nStep = 0; nStep < nSteps; ++nStep) {
        const unsigned nOp = Next(12);
        SCOPED_TRACE("seed " + std::to_string(nSeed) + " step " + std::to_string(nStep) +
                     " op " + std::to_string(nOp));
        RkMemoryStream* aBoth[2] = {&s.rDirect, &s.rBuffered};
        std::string aRead[2];
        ULONG aCount[2] = {0, 0};
        ULONG nWriting = 0;  // the most bytes this step writes
        switch (nOp) {
            case 0: case 1: {  // raw bytes, short and longer than the stream buffer
                std::string aData(1 + Next(nOp ? 150 : 12), char('A' + Next(26)));
                nWriting = ULONG(aData.size());
                for (RkMemoryStream* m : aBoth) m->Write(aData.data(), ULONG(aData.size()));
                break;
            }
            case 2: {  // values of every width
                const ULONG v = x;
                const unsigned nKind = Next(4);
                nWriting = 8;
                for (RkMemoryStream* m : aBoth) {
                    if (nKind == 0) *m << ULONG(v);
                    else if (nKind == 1) *m << USHORT(v);
                    else if (nKind == 2) *m << char(v);
                    else *m << double(v);
                }
                break;
            }
            case 3: case 4: {  // raw reads
                const ULONG n = 1 + Next(nOp == 3 ? 12 : 150);
                for (int i = 0; i < 2; ++i) {
                    aRead[i].assign(n, '\0');
                    aCount[i] = aBoth[i]->Read(&aRead[i][0], n);
                }
                break;
            }
            case 5: {  // values and single bytes
                for (int i = 0; i < 2; ++i) {
                    ULONG v = 0;
                    char c = 0;
                    *aBoth[i] >> v >> c;
                    aRead[i] = std::to_string(v) + c;
                }
                break;
            }
            case 6: {  // positions inside, at and past the end
                const ULONG nEnd = s.rBuffered.GetEndOfData();
                s.rDirect.Flush();  // as GetEndOfData did
                const ULONG nPos = Next(5) == 0 ? STREAM_SEEK_TO_END : Next(nEnd + 40);
                if (nPos != STREAM_SEEK_TO_END && nPos > nEnd) bSizesMayPart = true;
                for (int i = 0; i < 2; ++i) aCount[i] = aBoth[i]->Seek(nPos);
                break;
            }
            case 7: {  // a byte read and another given back, which only the one-byte reader sees
                for (int i = 0; i < 2; ++i) {
                    char b = 0, c = 0, d = 0;
                    aCount[i] = aBoth[i]->Read(&b, 1);
                    if (!aCount[i]) continue;
                    aBoth[i]->PutBack('#');
                    *aBoth[i] >> c;
                    aBoth[i]->Read(&d, 1);
                    aRead[i] = std::string(1, c) + d;
                }
                break;
            }
            case 8: {  // texts
                String aText(std::string(Next(40), char('a' + Next(26))).c_str());
                const bool bRead = Next(2);
                if (!bRead) nWriting = 2 + aText.Len();
                for (int i = 0; i < 2; ++i) {
                    if (bRead) {
                        String t;
                        *aBoth[i] >> t;
                        aRead[i] = std::string(t.GetBuffer(), t.Len());
                    } else {
                        *aBoth[i] << aText;
                    }
                }
                break;
            }
            case 9: {  // a warning, which stops no writing, and its reset
                const bool bSet = Next(2) != 0;
                for (RkMemoryStream* m : aBoth) {
                    if (bSet)
                        m->SetError(ERRCODE_WARNING_MASK | ERRCODE_IO_GENERAL);
                    else
                        m->ResetError();
                }
                break;
            }
            case 10: {  // the buffer's size, or the byte order from here on
                if (Next(2)) {
                    const USHORT nSize = USHORT(Next(3) * 64);
                    for (RkMemoryStream* m : aBoth) m->SetBufferSize(nSize);
                } else {
                    const USHORT nFormat =
                        Next(2) ? NUMBERFORMAT_INT_LITTLEENDIAN : NUMBERFORMAT_INT_BIGENDIAN;
                    for (RkMemoryStream* m : aBoth) m->SetNumberFormatInt(nFormat);
                }
                break;
            }
            default: {  // the data so far
                for (int i = 0; i < 2; ++i) {
                    aCount[i] = aBoth[i]->GetEndOfData();
                    const char* p = aBoth[i]->GetBlock();
                    aRead[i] = p ? std::string(p, aCount[i]) : std::string();
                }
                if (!bSizesMayPart) {
                    ASSERT_EQ(s.rDirect.GetBlockSize(), s.rBuffered.GetBlockSize());
                }
                break;
            }
        }
        ASSERT_EQ(aCount[0], aCount[1]);
        ASSERT_EQ(aRead[0], aRead[1]);
        ASSERT_EQ(s.rDirect.Tell(), s.rBuffered.Tell());
        ASSERT_EQ(s.rDirect.IsEof(), s.rBuffered.IsEof());
        ASSERT_EQ(s.rDirect.GetError(), s.rBuffered.GetError());
        // Bytes that the block refuses (after an error, or past the end of a block that does not
        // grow) may still be read back, and their refusal reported, from wherever the buffer
        // happened to hold them: the two ways part there, and the run ends.
        if (IsErrorCodeError(s.rDirect.GetError())) break;
        if (nFixedSize && s.rBuffered.Tell() + nWriting > nFixedSize) break;
    }
    ASSERT_EQ(Contents(s.rDirect), Contents(s.rBuffered));
    if (!bSizesMayPart) {
        ASSERT_EQ(s.rDirect.GetBlockSize(), s.rBuffered.GetBlockSize());
    }
}

TEST(MemoryStreamDirect, GrowingStreamsAgreeWithTheBufferedWay) {
    struct Case {
        ULONG nInit, nGrowth;
    };
    // Growth steps above, at and below the stream buffer's size (the last two keep writing
    // through the buffer), and a fixed owned block.
    const Case aCases[] = {{0, 100}, {100, 0x100}, {5000, 0x10000}, {0, 64}, {10, 16}, {200, 0}};
    for (const Case& c : aCases) {
        for (unsigned nSeed = 1; nSeed <= 40; ++nSeed) {
            RkMemoryStream aDirect(c.nInit, c.nGrowth);
            BufferedMemoryStream aBuffered(c.nInit, c.nGrowth);
            SCOPED_TRACE("init " + std::to_string(c.nInit) + " growth " +
                         std::to_string(c.nGrowth));
            RunSameOperations({aDirect, aBuffered}, c.nGrowth ? 0 : c.nInit, nSeed, 300);
            if (HasFatalFailure()) return;
        }
    }
}

TEST(MemoryStreamDirect, CallerBlocksAgreeWithTheBufferedWay) {
    for (StreamOpenMode eMode : {STREAM_READ, STREAM_READWRITE}) {
        for (unsigned nSeed = 1; nSeed <= 40; ++nSeed) {
            std::vector<char> aBlock1(300), aBlock2(300);
            for (size_t i = 0; i < aBlock1.size(); ++i) aBlock1[i] = aBlock2[i] = char('0' + i % 10);
            RkMemoryStream aDirect(aBlock1.data(), ULONG(aBlock1.size()), eMode);
            BufferedMemoryStream aBuffered(aBlock2.data(), ULONG(aBlock2.size()), eMode);
            RunSameOperations({aDirect, aBuffered}, ULONG(aBlock1.size()), nSeed, 300);
            if (HasFatalFailure()) return;
            // A stream over a caller's block is unbuffered: the block holds every write at once.
            ASSERT_EQ(aBlock1, aBlock2);
        }
    }
}

// Blocks handed out or replaced while the fast paths work in them: the caller gets all that was
// written, and the stream goes on in its new block (ASan watches the old one).
TEST(MemoryStreamDirect, BlocksHandedOverKeepEverythingWritten) {
    RkMemoryStream m(0, 0x100);
    for (ULONG i = 0; i < 200; ++i) m << i;
    ASSERT_EQ(m.GetEndOfData(), 800u);
    for (ULONG i = 200; i < 300; ++i) m << i;
    char* pOld = m.SwitchBuffer(0, 0x100);
    ASSERT_NE(pOld, nullptr);
    for (ULONG i = 0; i < 300; ++i) {
        ULONG n;
        std::memcpy(&n, pOld + 4 * i, 4);
        ASSERT_EQ(n, i);
    }
    RkMemFree(pOld);
    m << ULONG(7);
    EXPECT_EQ(m.GetEndOfData(), 4u);

    char aMine[8] = "abcdefg";
    for (ULONG i = 0; i < 100; ++i) m << i;
    m.Seek(40);
    ULONG n = 0;
    m >> n;
    EXPECT_EQ(n, 9u);
    EXPECT_EQ(m.SetBuffer(aMine, 8, FALSE, 8), nullptr);
    char c = 0;
    m >> c;
    EXPECT_EQ(c, 'a');
    EXPECT_EQ(m.Tell(), 1u);
}

// Short transfers take the inline copy, long ones the C library's: every length across its
// steps arrives whole and in place, in the buffer and in the block, with the bytes around it
// untouched.
TEST(MemoryStreamDirect, EveryShortLengthArrivesWhole) {
    std::string aSource;
    for (int i = 0; i < 80; ++i) aSource += char('!' + i);
    for (ULONG nGrowth : {ULONG(16), ULONG(0x1000)}) {  // through the buffer, in the block
        for (ULONG n = 1; n <= 70; ++n) {
            RkMemoryStream m(0, nGrowth);
            m.Write("<", 1);
            m.Write(aSource.data(), n);
            m.Write(aSource.data(), n);  // the fast writer is on from the first write
            m.Write(">", 1);
            const std::string aWant = "<" + aSource.substr(0, n) + aSource.substr(0, n) + ">";
            ASSERT_EQ(Contents(m), aWant) << n;
            m.Seek(0);
            std::string aBack(2 * n + 2, '#');
            char c;
            m.Read(&c, 1);
            ASSERT_EQ(m.Read(&aBack[1], n), n);
            ASSERT_EQ(m.Read(&aBack[1 + n], n), n);
            aBack[0] = c;
            m.Read(&aBack[2 * n + 1], 1);
            ASSERT_EQ(aBack, aWant) << n;
        }
    }
}

// The byte order switched between values applies from the next value on, whichever path it
// takes.
TEST(MemoryStreamDirect, ByteOrderSwitchedBetweenValues) {
    const std::string aWant("\x04\x03\x02\x01\x01\x02\x03\x04\x04\x03\x02\x01\x0B\x0A", 14);
    for (ULONG nGrowth : {ULONG(16), ULONG(0x1000)}) {
        RkMemoryStream m(0, nGrowth);
        for (int i = 0; i < 40; ++i) m << char(i);  // the fast paths are on by now
        m << ULONG(0x01020304);
        m.SetNumberFormatInt(NUMBERFORMAT_INT_BIGENDIAN);
        m << ULONG(0x01020304);
        m.SetNumberFormatInt(NUMBERFORMAT_INT_LITTLEENDIAN);
        m << ULONG(0x01020304) << USHORT(0x0A0B);
        ASSERT_EQ(Contents(m).substr(40), aWant) << nGrowth;
        m.Seek(40);
        ULONG a = 0, b = 0, c = 0;
        USHORT d = 0;
        m >> a;
        m.SetNumberFormatInt(NUMBERFORMAT_INT_BIGENDIAN);
        m >> b;
        m.SetNumberFormatInt(NUMBERFORMAT_INT_LITTLEENDIAN);
        m >> c >> d;
        EXPECT_EQ(a, 0x01020304u);
        EXPECT_EQ(b, 0x01020304u);
        EXPECT_EQ(c, 0x01020304u);
        EXPECT_EQ(d, 0x0A0B);
    }
}

}  // namespace
