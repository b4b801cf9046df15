// RkLockBytes: the basic byte store, whose bytes live in a stream.
#include <quarn/stream/lockbytes.hpp>

#include <quarn/stream/stream.hpp>

RK_IMPLEMENT_TYPEINFO_ROOT(RkLockBytes);

RkLockBytes::~RkLockBytes() { close(); }

void RkLockBytes::close() {
    if (m_bOwner && m_pStream) delete m_pStream;
    m_pStream = nullptr;
}

RkStream* RkLockBytes::GetStream() { return m_pStream; }
void RkLockBytes::SetSyncMode(BOOL bSync) { m_bSync = bSync; }
BOOL RkLockBytes::IsSyncMode() { return m_bSync; }

ErrorCode RkLockBytes::ReadAt(ULONG pos, void* pBuffer, ULONG count, ULONG* pRead) const {
    ULONG done = 0;
    if (m_pStream) {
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

ErrorCode RkLockBytes::LockRegion(ULONG, ULONG, LockType) { return ERRCODE_NONE; }
ErrorCode RkLockBytes::UnlockRegion(ULONG, ULONG, LockType) { return ERRCODE_NONE; }

ErrorCode RkLockBytes::Stat(RkLockBytesStat* pStat, RkLockBytesStatFlag) const {
    if (!pStat) return ERRCODE_NONE;
    if (!m_pStream) {
        pStat->nSize = 0;
        return ERRCODE_NONE;
    }
    const ULONG cur = m_pStream->Tell();
    pStat->nSize = m_pStream->Seek(STREAM_SEEK_TO_END);
    m_pStream->Seek(cur);
    return ERRCODE_NONE;
}
