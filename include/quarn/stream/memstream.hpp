// Streams over one block of memory.
//
// RkMemoryStream keeps its data in a block that it allocates and grows itself, or in a caller's
// block of fixed size.  It is the library's scratch and message buffer: headers and bodies are
// built in it, received payloads are wrapped in it (SetBuffer), and a finished block can be
// taken over by the caller (SwitchBuffer).  RkSharedMemoryStream is the same stream with a
// larger default block; it uses no operating-system shared memory.
//
//   RkMemoryStream out(512, 64);             // owned block, grows by at least 64 bytes
//   out.Write("abc", 3);
//   const char* data = out.GetBlock();       // writes the stream buffer back first
//   ULONG size = out.GetEndOfData();         // 3
//
//   char fixed[8];
//   RkMemoryStream in(fixed, sizeof fixed, STREAM_READWRITE);
//   in.Write("0123456789", 10);              // 8 bytes stored, error 0x911
//
// Every block a memory stream owns, hands out (SwitchBuffer) or takes over (SetBuffer with the
// owner flag) comes from RkMemAlloc and is freed with RkMemFree, whichever of the two classes
// holds it.
//
// RkDataCopyStream is an abstract source or sink of data that derived classes define; the
// library holds only its type information.
#ifndef QUARN_STREAM_MEMSTREAM_HPP
#define QUARN_STREAM_MEMSTREAM_HPP

#include <quarn/stream/rtti.hpp>
#include <quarn/stream/stream.hpp>

class RkMemoryStream : public RkStream {
public:
    // A stream over a caller's block of `size` bytes, all of them data; writable when `mode`
    // has STREAM_WRITE.  The stream never grows, frees or resizes the block (SetStreamSize is
    // refused with 0x507); writes past its end store what fits and set 0x911.  Unbuffered, so
    // the block always holds what was written.
    RkMemoryStream(char* block, ULONG size, StreamOpenMode mode);
    // A writable stream over its own block of `initSize` bytes that grows by `growth` (0: never
    // grows; 1 to 15 are taken as 16).  A failed first allocation sets 0x911 and leaves the
    // block empty; the stream still grows on the first write.  A 64-byte stream buffer.
    RkMemoryStream(ULONG initSize, ULONG growth);
    // Frees an owned block (buffered data is dropped); flushes into a caller's block.
    ~RkMemoryStream() override;

    USHORT IsA() const override;

    // Replaces the block by a caller's one: `size` bytes, of which min(size, endOfData) are
    // data; the stream frees it later when `owner` is TRUE.  The stream is unbuffered and its
    // error word cleared afterwards.  Returns the previous block when the stream did not own it,
    // else null (the previous block has been freed, unless it is the one being set).
    char* SetBuffer(char* block, ULONG size, BOOL owner, ULONG endOfData);
    // Hands the owned block to the caller (to be freed with RkMemFree) and starts a new empty
    // one of `initSize` bytes growing by `growth`, with a 64-byte stream buffer.  Returns null
    // and changes nothing when the stream does not own its block.  A failed allocation of the
    // new block sets 0x911 (the stream still grows on the first write).
    char* SwitchBuffer(ULONG initSize, ULONG growth);

    // The block with everything written so far (the stream buffer is written back first); null
    // while the stream has no block.  It holds GetEndOfData() valid bytes.
    const char* GetBlock() {
        Flush();
        return pBlock;
    }
    // The number of valid bytes (the stream buffer is written back first).
    ULONG GetEndOfData() {
        Flush();
        return nEndOfData;
    }
    ULONG GetBlockSize() const { return nSize; }
    ULONG GetGrowth() const { return nResize; }
    BOOL IsOwner() const { return bOwnsData; }

protected:
    ULONG GetData(char* p, ULONG n) override;
    ULONG PutData(const char* p, ULONG n) override;
    ULONG SeekPos(ULONG pos) override;
    void FlushData() override;
    // Resizes an owned block; a caller's block is refused with 0x507.
    void SetSize(ULONG size) override;
    // The block, for the fast paths to work in.  Not while the growth step is no larger than
    // the stream buffer: the steps would then depend on where the buffer's write-backs fall,
    // which working in the block moves, so those streams keep to the buffer.
    char* GetDirectData(BOOL bWrite, ULONG& rEnd, ULONG& rSize) override;
    void SetDirectPos(ULONG nPos, BOOL bWritten) override;

    // Makes a new block of `size` bytes the stream's block (the old one is not freed); FALSE
    // and an empty block when the memory cannot be had.
    virtual BOOL AllocateMemory(ULONG size);
    // Changes the block size by `delta`: the data that fits is kept, the end of data and the
    // position are clipped to the new size, size 0 frees the block.  FALSE (nothing changed)
    // when the new size is out of range or the memory cannot be had.
    virtual BOOL ReAllocateMemory(LONG delta);
    // Frees the block and forgets it.
    virtual void FreeMemory();

    static ULONG GrowthOf(ULONG requested) { return requested && requested < 16 ? 16 : requested; }

    ULONG nSize;        // bytes allocated, or the caller block's size
    ULONG nResize;      // growth step; 0 = fixed size
    ULONG nPos;         // where the next GetData / PutData acts
    ULONG nEndOfData;   // number of valid bytes
    char* pBlock;
    BOOL bOwnsData;
};

class RkSharedMemoryStream : public RkMemoryStream {
public:
    RkSharedMemoryStream(char* block, ULONG size, StreamOpenMode mode);
    // As RkMemoryStream; an initial size of 0 is taken as 1024.
    RkSharedMemoryStream(ULONG initSize, ULONG growth);
    ~RkSharedMemoryStream() override;

    USHORT IsA() const override;
};

// An abstract data source or sink with the library's type information; derived classes supply
// the transfers, which nothing in the library calls.
class RkDataCopyStream {
public:
    RK_DECLARE_TYPEINFO_ROOT();
    virtual ~RkDataCopyStream();

    // Reads up to `n` bytes into `p`; returns the number read.
    virtual ULONG Read(void* p, ULONG n) = 0;
    // Writes `n` bytes from `p`; returns the number written.
    virtual ULONG Write(const void* p, ULONG n) = 0;
    // Starts the data over; the base does nothing.
    virtual void Reset();
};

#endif
