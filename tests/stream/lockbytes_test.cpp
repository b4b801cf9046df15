// The open and asynchronous byte stores: reads and writes clipped at the filled size with
// 0x31D while data is missing, FillAppend, the filled size as a seek target, Terminate, and a
// stream reading from a store that is still being filled.  (The basic store's tests sit with
// the stream's, in stream_test.cpp.)
#include <quarn/stream/lockbytes.hpp>
#include <quarn/stream/memstream.hpp>
#include <quarn/stream/stream.hpp>

#include <gtest/gtest.h>

#include <string>

namespace {

// An asynchronous store over an owned memory stream holding `bytes`, filled up to `filled`.
struct Async {
    RkMemoryStream* inner;
    RkAsyncLockBytes* store;
    RkLockBytesRef ref;
    Async(const std::string& bytes, ULONG filled)
        : inner(new RkMemoryStream(0, 64)), store(new RkAsyncLockBytes(inner, TRUE)), ref(store) {
        inner->Write(bytes.data(), ULONG(bytes.size()));
        inner->Flush();
        store->Seek(filled);
    }
};

const std::string kTwenty = "abcdefghijklmnopqrst";

TEST(AsyncByteStore, ReadsAreClippedAtTheFilledSizeUntilTerminate) {
    struct Case {
        ULONG pos, count;
        ErrorCode filling;  // while filling (filled size 10)
        ULONG readFilling;
        ULONG readTerminated;  // after Terminate: what the 20-byte stream holds
    } cases[] = {
        {8, 4, ERRCODE_IO_PENDING, 2, 4},
        {2, 4, ERRCODE_NONE, 4, 4},
        {12, 4, ERRCODE_IO_PENDING, 0, 4},
        {12, 0, ERRCODE_NONE, 0, 0},
        {0, 0, ERRCODE_NONE, 0, 0},
        {0, 10, ERRCODE_NONE, 10, 10},
        {10, 1, ERRCODE_IO_PENDING, 0, 1},
        {18, 4, ERRCODE_IO_PENDING, 0, 2},
        // pos + count passes 2^32: still clipped to the bytes below the filled size.
        {5, 0xFFFFFFFF, ERRCODE_IO_PENDING, 5, 15},
        {0xFFFFFFF0, 0x20, ERRCODE_IO_PENDING, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("read " + std::to_string(c.count) + " at " + std::to_string(c.pos));
        Async a(kTwenty, 10);
        std::string buf(64, '.');
        // Huge counts are only clipped, never copied: the destination is big enough for what
        // the store can deliver.
        ULONG n = 99;
        EXPECT_EQ(a.store->ReadAt(c.pos, &buf[0], c.count, &n), c.filling);
        EXPECT_EQ(n, c.readFilling);
        EXPECT_EQ(buf.substr(0, n), kTwenty.substr(c.pos < 20 ? c.pos : 20, n));

        a.store->Terminate();
        EXPECT_TRUE(a.store->IsTerminated());
        n = 99;
        a.inner->ResetError();
        const ErrorCode e = a.store->ReadAt(c.pos, &buf[0], c.count, &n);
        EXPECT_EQ(e, ERRCODE_NONE);
        EXPECT_EQ(n, c.readTerminated);
        EXPECT_EQ(buf.substr(0, n), kTwenty.substr(c.pos < 20 ? c.pos : 20, n));
    }
}

TEST(AsyncByteStore, WritesAreClippedTheSameWay) {
    Async a(kTwenty, 10);
    ULONG n = 99;
    EXPECT_EQ(a.store->WriteAt(8, "WXYZ", 4, &n), ERRCODE_IO_PENDING);
    EXPECT_EQ(n, 2u);
    EXPECT_EQ(a.store->WriteAt(0, "AB", 2, &n), ERRCODE_NONE);
    EXPECT_EQ(n, 2u);
    // Nothing below the filled size: the stream is not even positioned (a memory stream would
    // grow with zeros up to the position).
    EXPECT_EQ(a.store->WriteAt(30, "Q", 1, &n), ERRCODE_IO_PENDING);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(a.inner->GetEndOfData(), 20u);
    a.store->Terminate();
    EXPECT_EQ(a.store->WriteAt(18, "uvw", 3, &n), ERRCODE_NONE);
    EXPECT_EQ(n, 3u);
    EXPECT_EQ(std::string(a.inner->GetBlock(), a.inner->GetEndOfData()), "ABcdefghWXklmnopqruvw");
}

TEST(AsyncByteStore, FillAppendAndTheFilledSize) {
    RkMemoryStream* inner = new RkMemoryStream(0, 64);
    RkAsyncLockBytes* store = new RkAsyncLockBytes(inner, TRUE);
    RkLockBytesRef ref(store);
    ULONG n = 99;
    EXPECT_EQ(store->GetFilledSize(), 0u);
    EXPECT_FALSE(store->IsTerminated());
    EXPECT_EQ(store->FillAppend("hello", 5, &n), ERRCODE_NONE);
    EXPECT_EQ(n, 5u);
    EXPECT_EQ(store->GetFilledSize(), 5u);
    EXPECT_EQ(store->Seek(STREAM_SEEK_TO_END), 5u) << "0xFFFFFFFF only asks";
    EXPECT_EQ(store->GetFilledSize(), 5u);
    EXPECT_EQ(store->Seek(3), 3u);
    EXPECT_EQ(store->FillAppend("LO", 2, nullptr), ERRCODE_NONE);
    EXPECT_EQ(store->GetFilledSize(), 5u);
    EXPECT_EQ(std::string(inner->GetBlock(), inner->GetEndOfData()), "helLO");

    // A failing stream leaves the filled size alone and its error reaches the caller.
    inner->SetError(ERRCODE_IO_CANTWRITE);
    EXPECT_EQ(store->FillAppend("xyz", 3, &n), ERRCODE_IO_CANTWRITE);
    EXPECT_EQ(store->GetFilledSize(), 5u);

    // Without a stream nothing is appended and nothing fails.
    RkAsyncLockBytes empty;
    n = 99;
    EXPECT_EQ(empty.FillAppend("abc", 3, &n), ERRCODE_NONE);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(empty.GetFilledSize(), 0u);
    char c;
    n = 99;
    EXPECT_EQ(empty.ReadAt(0, &c, 1, &n), ERRCODE_IO_PENDING);
    EXPECT_EQ(n, 0u);
}

// A consumer stream over a store that a producer fills: pending data is no end of file, and
// once the consumer has cleared the word the bytes that arrived since are read.
TEST(AsyncByteStore, AStreamReadsWhatHasArrived) {
    RkAsyncLockBytes* store = new RkAsyncLockBytes(new RkMemoryStream(0, 64), TRUE);
    RkLockBytesRef ref(store);
    store->FillAppend("ab", 2, nullptr);
    RkStream s(store);
    char buf[8] = {};
    EXPECT_EQ(s.Read(buf, 4), 2u);
    EXPECT_EQ(s.GetError(), ERRCODE_IO_PENDING);
    EXPECT_FALSE(s.IsEof());

    store->FillAppend("cdefgh", 6, nullptr);
    s.ResetError();
    EXPECT_EQ(s.Read(buf + 2, 4), 4u);
    EXPECT_EQ(s.GetError(), ERRCODE_NONE);
    EXPECT_EQ(std::string(buf, 6), "abcdef");

    store->Terminate();
    EXPECT_EQ(s.Read(buf, 8), 2u);
    EXPECT_TRUE(s.IsEof()) << "after Terminate a short read is the end";
    EXPECT_EQ(s.GetError(), ERRCODE_NONE);
}

TEST(AsyncByteStore, TypeInformationAndClose) {
    RkAsyncLockBytes async;
    EXPECT_EQ(async.Type(), RkAsyncLockBytes::StaticType());
    EXPECT_TRUE(async.IsA(RkOpenLockBytes::StaticType()));
    EXPECT_TRUE(async.IsA(RkLockBytes::StaticType()));
    EXPECT_TRUE(RkAsyncLockBytes::IsOf(RkOpenLockBytes::StaticType()));
    EXPECT_FALSE(RkAsyncLockBytes::IsOf(nullptr));
    EXPECT_TRUE(RkOpenLockBytes::IsOf(RkLockBytes::StaticType()));
    EXPECT_FALSE(RkOpenLockBytes::IsOf(RkAsyncLockBytes::StaticType()));
    EXPECT_FALSE(RkLockBytes::IsOf(RkOpenLockBytes::StaticType()));
    RkLockBytes plain;
    EXPECT_FALSE(plain.IsA(RkOpenLockBytes::StaticType()));

    // The last handle deletes the store, which deletes its owned stream.
    struct Watched : RkMemoryStream {
        bool* gone;
        explicit Watched(bool* g) : RkMemoryStream(0, 16), gone(g) {}
        ~Watched() override { *gone = true; }
    };
    bool gone = false;
    {
        RkLockBytesRef ref(new RkAsyncLockBytes(new Watched(&gone), TRUE));
        EXPECT_FALSE(gone);
    }
    EXPECT_TRUE(gone);
}

}  // namespace
