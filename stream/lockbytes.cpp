// RkLockBytes: the basic byte store, whose bytes live in a stream, and the asynchronous store
// that is filled from its end.
#include <quarn/stream/lockbytes.hpp>

#include <quarn/stream/stream.hpp>

// Offers reads and writes at absolute positions on top of a stream. The base class seeks and
// transfers, and treats a missing stream as an empty store that reports no error. The asynchronous
// store adds a filled size: until Terminate is called, ReadAt and WriteAt reach only the bytes
// below it and report ERRCODE_IO_PENDING for the rest. FillAppend adds data at that mark and moves
// it forward.
RK_IMPLEMENT_TYPEINFO_ROOT(RkLockBytes);
RK_IMPLEMENT_TYPEINFO(RkOpenLockBytes, RkLockBytes);
RK_IMPLEMENT_TYPEINFO(RkAsyncLockBytes, RkOpenLockBytes);

RkLockBytes::~RkLockBytes() { close(); }

void RkLockBytes::close() {
    // A stream that is not owned is only let go. Clearing the pointer afterwards makes a second
    // close harmless, as happens when derived and base destructors both call it.
    if (m_bOwner && m_pStream) delete m_pStream;
    m_pStream = nullptr;
}

RkStream* RkLockBytes::GetStream() { return m_pStream; }
void RkLockBytes::SetSyncMode(BOOL bSync) { m_bSync = bSync; }
BOOL RkLockBytes::IsSyncMode() { return m_bSync; }

ErrorCode RkLockBytes::ReadAt(ULONG pos, void* pBuffer, ULONG count, ULONG* pRead) const {
    ULONG done = 0;
    if (m_pStream) {
        // The stream's position is moved and not put back, so other users of the same stream must
        // seek for themselves.
        m_pStream->Seek(pos);
        done = m_pStream->Read(pBuffer, count);
    }
    // Without a stream the caller still learns that nothing was read.
    if (pRead) *pRead = done;
    return m_pStream ? m_pStream->GetError() : ERRCODE_NONE;
}

ErrorCode RkLockBytes::WriteAt(ULONG pos, const void* pBuffer, ULONG count, ULONG* pWritten) {
    ULONG done = 0;
    if (m_pStream) {
        m_pStream->Seek(pos);
        done = m_pStream->Write(pBuffer, count);
    }
    if (pWritten) *pWritten = done;
    return m_pStream ? m_pStream->GetError() : ERRCODE_NONE;
}

ErrorCode RkLockBytes::Flush() const {
    if (!m_pStream) return ERRCODE_NONE;
    m_pStream->Flush();
    return m_pStream->GetError();
}

ErrorCode RkLockBytes::SetSize(ULONG size) {
    if (!m_pStream) return ERRCODE_NONE;
    m_pStream->SetStreamSize(size);
    return m_pStream->GetError();
}

// No lock is taken; both calls simply report success.
ErrorCode RkLockBytes::LockRegion(ULONG, ULONG, LockType) { return ERRCODE_NONE; }
ErrorCode RkLockBytes::UnlockRegion(ULONG, ULONG, LockType) { return ERRCODE_NONE; }

ErrorCode RkLockBytes::Stat(RkLockBytesStat* pStat, RkLockBytesStatFlag) const {
    if (!pStat) return ERRCODE_NONE;
    if (!m_pStream) {
        pStat->nSize = 0;
        return ERRCODE_NONE;
    }
    // The size is found by seeking to the end, so the position is saved and restored around it.
    const ULONG cur = m_pStream->Tell();
    pStat->nSize = m_pStream->Seek(STREAM_SEEK_TO_END);
    m_pStream->Seek(cur);
    return ERRCODE_NONE;
}

// ---- RkOpenLockBytes, RkAsyncLockBytes ---------------------------------------------------------

RkOpenLockBytes::~RkOpenLockBytes() { close(); }
RkAsyncLockBytes::~RkAsyncLockBytes() { close(); }

// Compared as `count > filled - pos`, which cannot wrap as `pos + count` would in 32 bits.
ULONG RkAsyncLockBytes::Allowed(ULONG pos, ULONG count) const {
    // This test also keeps the subtraction below from wrapping. With 100 bytes filled, 50 bytes at
    // 80 are cut to 20, and at 100 nothing is allowed.
    if (pos >= m_nFilled) return 0;
    return count > m_nFilled - pos ? m_nFilled - pos : count;
}

// Nothing of the transfer lies below the filled size.  The stream is not positioned for it:
// a seek past the end of a memory stream would make zeros part of its data.
ErrorCode RkAsyncLockBytes::Untouched(ULONG count, ULONG* pDone) const {
    if (pDone) *pDone = 0;
    RkStream* pStream = const_cast<RkAsyncLockBytes*>(this)->GetStream();
    const ErrorCode e = pStream ? pStream->GetError() : ERRCODE_NONE;
    // A stream error takes precedence over pending, and an empty request is complete at once.
    if (IsErrorCodeError(e) || count == 0) return e;
    return ERRCODE_IO_PENDING;
}

ErrorCode RkAsyncLockBytes::ReadAt(ULONG pos, void* pBuffer, ULONG count, ULONG* pRead) const {
    if (m_bTerminated) return RkLockBytes::ReadAt(pos, pBuffer, count, pRead);
    const ULONG allowed = Allowed(pos, count);
    if (!allowed) return Untouched(count, pRead);
    const ErrorCode e = RkLockBytes::ReadAt(pos, pBuffer, allowed, pRead);
    // A partly served request has transferred its first bytes and still returns pending, so the
    // caller must look at *pRead to know where to go on.
    if (IsErrorCodeError(e) || count == 0 || allowed == count) return e;
    return ERRCODE_IO_PENDING;
}

// Overwrites filled bytes only; before Terminate the store grows through FillAppend.
ErrorCode RkAsyncLockBytes::WriteAt(ULONG pos, const void* pBuffer, ULONG count, ULONG* pWritten) {
    if (m_bTerminated) return RkLockBytes::WriteAt(pos, pBuffer, count, pWritten);
    const ULONG allowed = Allowed(pos, count);
    if (!allowed) return Untouched(count, pWritten);
    const ErrorCode e = RkLockBytes::WriteAt(pos, pBuffer, allowed, pWritten);
    if (IsErrorCodeError(e) || count == 0 || allowed == count) return e;
    return ERRCODE_IO_PENDING;
}

ErrorCode RkAsyncLockBytes::FillAppend(const void* pBuffer, ULONG count, ULONG* pWritten) {
    ULONG done = 0;
    // Calls the base version directly, since the override would refuse everything at the filled
    // size.
    const ErrorCode e = RkLockBytes::WriteAt(m_nFilled, pBuffer, count, &done);
    // Any other result, even a warning, leaves the mark where it was, so the next append starts at
    // the same position.
    if (e == ERRCODE_NONE) m_nFilled += done;
    if (pWritten) *pWritten = done;
    return e;
}

ULONG RkAsyncLockBytes::GetFilledSize() { return m_nFilled; }

ULONG RkAsyncLockBytes::Seek(ULONG pos) {
    // Moves the filled mark, not the stream position. STREAM_SEEK_TO_END changes nothing and just
    // asks for the mark.
    if (pos != STREAM_SEEK_TO_END) m_nFilled = pos;
    return m_nFilled;
}

// From here on the filled size no longer limits transfers, and requests go to the stream in full.
void RkAsyncLockBytes::Terminate() { m_bTerminated = TRUE; }
