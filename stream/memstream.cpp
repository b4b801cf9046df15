// RkMemoryStream and RkSharedMemoryStream: the data operations over one block.
//
// Invariant: nPos <= nEndOfData <= nSize.  Bytes between the end of data and the block size are
// never exposed: a seek past the end zero-fills the gap it opens.
#include <quarn/stream/memstream.hpp>

#include <quarn/core/startup.hpp>

#include <cstring>

namespace {
constexpr USHORT MEMSTREAM_BUFFER = 64;
constexpr ULONG SHARED_DEFAULT_SIZE = 1024;
}  // namespace

RkMemoryStream::RkMemoryStream(char* block, ULONG size, StreamOpenMode mode)
    : nSize(block ? size : 0),
      nResize(0),
      nPos(0),
      nEndOfData(block ? size : 0),
      pBlock(block),
      bOwnsData(FALSE) {
    bIsWritable = (mode & STREAM_WRITE) ? TRUE : FALSE;
    SetBufferSize(0);
}

RkMemoryStream::RkMemoryStream(ULONG initSize, ULONG growth)
    : nSize(0), nResize(GrowthOf(growth)), nPos(0), nEndOfData(0), pBlock(nullptr),
      bOwnsData(TRUE) {
    bIsWritable = TRUE;
    // The allocated bytes are room, not data: the end of data stays 0. With initSize 0 the first
    // write allocates the block.
    if (initSize && !AllocateMemory(initSize)) SetError(ERRCODE_IO_OUTOFMEMORY);
    SetBufferSize(MEMSTREAM_BUFFER);
}

RkMemoryStream::~RkMemoryStream() {
    if (pBlock) {
        if (bOwnsData)
            FreeMemory();
        else
            Flush();
    }
}

USHORT RkMemoryStream::IsA() const { return 3; }

ULONG RkMemoryStream::GetData(char* p, ULONG n) {
    // Reading stops at the end of data, not at the end of the block; at the end it returns 0
    // without setting an error.
    ULONG avail = nEndOfData > nPos ? nEndOfData - nPos : 0;
    if (n > avail) n = avail;
    if (n) {
        std::memcpy(p, pBlock + nPos, n);
        nPos += n;
    }
    return n;
}

ULONG RkMemoryStream::PutData(const char* p, ULONG n) {
    if (IsErrorCodeError(GetError()) || n == 0) return 0;
    // Summed in 64 bits, since nPos + n could wrap in 32 and appear to fit.
    const UINT64 need = UINT64(nPos) + n;
    if (need > nSize) {
        if (nResize == 0) {
            // A block that cannot grow takes the part that fits and also reports the error.
            n = nSize > nPos ? nSize - nPos : 0;
            SetError(ERRCODE_IO_OUTOFMEMORY);
        } else {
            // A block larger than its growth doubles; a growth that cannot be had (beyond the
            // 32-bit sizes) is no growth.
            const UINT64 step = (nSize == 0 || nSize <= nResize) ? nResize : nSize;
            const UINT64 missing = need - nSize;
            // With nSize 100, nResize 64 and 10 bytes missing, delta is 100 and the block becomes
            // 200; with 100 missing it becomes 300. An empty block that needs 10 becomes 64.
            const UINT64 delta = missing < nResize ? step : missing + step;
            if (delta > 0x7FFFFFFF || !ReAllocateMemory(LONG(delta))) {
                SetError(ERRCODE_IO_CANTWRITE);
                // Unlike the fixed block, a failed growth writes nothing at all.
                return 0;
            }
        }
    }
    if (n) {
        std::memcpy(pBlock + nPos, p, n);
        nPos += n;
        if (nPos > nEndOfData) nEndOfData = nPos;
    }
    return n;
}

ULONG RkMemoryStream::SeekPos(ULONG pos) {
    if (pos <= nEndOfData) {
        // Up to the end itself no block needs to grow.
        nPos = pos;
    } else if (pos == STREAM_SEEK_TO_END) {
        nPos = nEndOfData;
    } else if (!bIsWritable && !bOwnsData) {
        // Extending the data means writing zeros into the caller's block.
        nPos = nEndOfData;
    } else {
        bool room = pos < nSize;
        if (!room && nResize) {
            // Seeking to 100 in a 64-byte block with growth 64 gives 36 + 1 + 64 = 101, so 165
            // bytes.
            const UINT64 delta = UINT64(pos) - nSize + 1 + nResize;
            room = delta <= 0x7FFFFFFF && ReAllocateMemory(LONG(delta));
        }
        if (room) {
            std::memset(pBlock + nEndOfData, 0, pos - nEndOfData);
            nPos = nEndOfData = pos;
        } else {
            // No error is set here; the caller sees from the returned position that the seek
            // stopped short.
            nPos = nEndOfData;
        }
    }
    return nPos;
}

void RkMemoryStream::FlushData() {}

char* RkMemoryStream::GetDirectData(BOOL, ULONG& rEnd, ULONG& rSize) {
    // Null denies direct access. A growth no larger than the stream buffer is denied, while 0, a
    // fixed block, is allowed.
    if (!pBlock || (nResize && nResize <= GetBufferSize())) return nullptr;
    rEnd = nEndOfData;
    rSize = nSize;
    return pBlock;
}

void RkMemoryStream::SetDirectPos(ULONG nNewPos, BOOL bWritten) {
    nPos = nNewPos;
    // Moving past the end without having written does not turn the bytes there into data.
    if (bWritten && nNewPos > nEndOfData) nEndOfData = nNewPos;
}

void RkMemoryStream::SetSize(ULONG size) {
    if (!bOwnsData) {
        // The caller's block is neither ours to free nor to replace.
        SetError(ERRCODE_IO_ACCESSDENIED);
        return;
    }
    // Changes the size of the block, not the end of data, unless shrinking cuts it off. The
    // difference is taken in 64 bits because it must be checked before it is narrowed to LONG.
    const INT64 delta = INT64(size) - INT64(nSize);
    if (delta < INT64(-0x7FFFFFFF - 1) || delta > 0x7FFFFFFF || !ReAllocateMemory(LONG(delta)))
        SetError(ERRCODE_IO_OUTOFMEMORY);
}

// Overwrites pBlock without freeing it, so callers must hold no block at this point.
BOOL RkMemoryStream::AllocateMemory(ULONG size) {
    pBlock = static_cast<char*>(RkMemAlloc(size, 1));
    nSize = pBlock ? size : 0;
    return pBlock != nullptr;
}

BOOL RkMemoryStream::ReAllocateMemory(LONG delta) {
    const INT64 wanted = INT64(nSize) + delta;
    if (wanted < 0 || wanted > INT64(0xFFFFFFFF)) return FALSE;
    const ULONG newSize = ULONG(wanted);
    if (newSize == 0) {
        FreeMemory();
        nSize = nEndOfData = nPos = 0;
        return TRUE;
    }
    char* fresh = static_cast<char*>(RkMemAlloc(newSize, 1));
    // The old block is still in place, so a failed allocation leaves the stream as it was.
    if (!fresh) return FALSE;
    if (pBlock) std::memcpy(fresh, pBlock, newSize < nSize ? newSize : nSize);
    // The end is cut before the position, which is then held to the new end; this order keeps the
    // invariant.
    if (newSize < nEndOfData) nEndOfData = newSize;
    if (nPos > nEndOfData) nPos = nEndOfData;
    FreeMemory();
    pBlock = fresh;
    nSize = newSize;
    return TRUE;
}

// Leaves the sizes and positions alone; callers must reset or replace them.
void RkMemoryStream::FreeMemory() {
    RkMemFree(pBlock);
    pBlock = nullptr;
}

char* RkMemoryStream::SetBuffer(char* block, ULONG size, BOOL owner, ULONG endOfData) {
    SetBufferSize(0);
    Seek(0);
    char* previous = nullptr;
    if (bOwnsData) {
        // Passing the block already in use keeps it alive, so its size or ownership can be
        // changed. An owned block that is replaced is freed and null returned; a borrowed one goes
        // back to the caller.
        if (pBlock != block) FreeMemory();
    } else {
        previous = pBlock;
    }
    pBlock = block;
    nPos = 0;
    nSize = block ? size : 0;
    // Writes cannot enlarge the new block, even when the stream owns it.
    nResize = 0;
    bOwnsData = owner ? TRUE : FALSE;
    nEndOfData = nSize < endOfData ? nSize : endOfData;
    ResetError();
    return previous;
}

char* RkMemoryStream::SwitchBuffer(ULONG initSize, ULONG growth) {
    // Pending writes must reach the block before it is handed out.
    Flush();
    if (!bOwnsData) return nullptr;
    Seek(0);
    StopDirect();  // the block goes
    char* detached = pBlock;
    pBlock = nullptr;
    nSize = nEndOfData = nPos = 0;
    nResize = GrowthOf(growth);
    ResetError();
    if (initSize && !AllocateMemory(initSize)) SetError(ERRCODE_IO_OUTOFMEMORY);
    // Drops the stream buffer, which still mirrors the detached block.
    SetBufferSize(MEMSTREAM_BUFFER);
    // The stream no longer knows this block, so releasing it is up to the caller.
    return detached;
}

RkSharedMemoryStream::RkSharedMemoryStream(char* block, ULONG size, StreamOpenMode mode)
    : RkMemoryStream(block, size, mode) {}

// A size of 0 is replaced by the default, so this stream tries to allocate a block at once.
RkSharedMemoryStream::RkSharedMemoryStream(ULONG initSize, ULONG growth)
    : RkMemoryStream(initSize ? initSize : SHARED_DEFAULT_SIZE, growth) {}

RkSharedMemoryStream::~RkSharedMemoryStream() {
    if (pBlock) {
        if (bOwnsData)
            FreeMemory();
        else
            Flush();
    }
}

USHORT RkSharedMemoryStream::IsA() const { return 4; }

RK_IMPLEMENT_TYPEINFO_ROOT(RkDataCopyStream);

RkDataCopyStream::~RkDataCopyStream() {}

void RkDataCopyStream::Reset() {}
