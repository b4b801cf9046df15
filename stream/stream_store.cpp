// RkStream over a byte store: the base data operations and the store's handle.
//
// The data operations assign the store's result to the error word (a warning is overwritten
// and a pending 0x31D kept).  While the word holds an error they transfer nothing and SeekPos
// only records the position asked for.  A stream with neither a store nor a subclass that
// supplies the data has no data: reads deliver nothing, writes take nothing (so they report
// 0xC10), the end is at 0 and the size cannot change (0xC10).
#include <quarn/stream/stream.hpp>

#include <quarn/stream/lockbytes.hpp>

namespace {
constexpr USHORT STORE_BUFFER = 256;
}  // namespace

RkStream::RkStream(RkLockBytes* pStore) : RkStream() {
    xLockBytes = pStore;
    if (pStore) {
        if (RkStream* pInner = pStore->GetStream()) SetError(pInner->GetError());
    }
    SetBufferSize(STORE_BUFFER);
}

ErrorCode RkStream::SetLockBytes(RkLockBytesRef& rStore) {
    // Bytes written for the old store go to it before the switch: the refill below writes a
    // dirty buffer back to whatever store is set, which would lose them from the old store and
    // overwrite the new one.
    if (xLockBytes.Is()) Flush();
    xLockBytes = rStore;
    RefreshBuffer();
    return ERRCODE_NONE;
}

ULONG RkStream::GetData(char* p, ULONG n) {
    if (IsErrorCodeError(nError) || !xLockBytes.Is()) return 0;
    ULONG count = 0;
    nError = xLockBytes->ReadAt(nStorePos, p, n, &count);
    nStorePos += count;
    return count;
}

ULONG RkStream::PutData(const char* p, ULONG n) {
    if (IsErrorCodeError(nError) || !xLockBytes.Is()) return 0;
    ULONG count = 0;
    nError = xLockBytes->WriteAt(nStorePos, p, n, &count);
    nStorePos += count;
    return count;
}

ULONG RkStream::SeekPos(ULONG pos) {
    if (IsErrorCodeError(nError) || pos != STREAM_SEEK_TO_END) {
        nStorePos = pos;
    } else if (xLockBytes.Is()) {
        RkLockBytesStat aStat = {0};
        xLockBytes->Stat(&aStat, RKLOCKBYTES_STATFLAG_DEFAULT);
        nStorePos = aStat.nSize;
    } else {
        nStorePos = 0;
    }
    return nStorePos;
}

void RkStream::FlushData() {
    if (!IsErrorCodeError(nError) && xLockBytes.Is()) nError = xLockBytes->Flush();
}

void RkStream::SetSize(ULONG size) {
    if (xLockBytes.Is())
        nError = xLockBytes->SetSize(size);
    else
        SetError(ERRCODE_IO_CANTWRITE);
}
