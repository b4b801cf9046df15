// Byte stores: reference-counted random-access blocks of bytes that a stream can sit on.
//
// RkLockBytes reads and writes at an offset, flushes, sets its size, locks regions and reports
// its size.  The basic store keeps its bytes in an RkStream (a memory or file stream, owned or
// borrowed); other stores (the content store's files and pages) override the operations.  A
// store is counted through RkRefBase and held by RkLockBytesRef handles; the last handle that
// lets go deletes it, and deleting it closes it, which deletes an owned stream.
//
//   RkLockBytesRef xStore(new RkLockBytes(new RkMemoryStream(0, 64), TRUE));
//   ULONG n = 0;
//   ErrorCode e = xStore->WriteAt(0, "abc", 3, &n);   // e: the stream's error word
//   RkStream s(xStore.Get());                          // a stream over the store
//
// Every data operation returns the error word of the store's stream (0 without a stream); the
// stream keeps its first error, so an earlier failure is reported again by each later call.
//
// RkAsyncLockBytes is a store that a producer fills from its end while readers already read it
// (a message body arriving from a socket).  Reads and writes stop at the filled size and answer
// 0x31D (data pending) while bytes are missing; after Terminate() they see the whole stream.
//
//   RkAsyncLockBytes* pBody = new RkAsyncLockBytes(new RkMemoryStream(0, 1024), TRUE);
//   RkLockBytesRef xBody(pBody);
//   pBody->FillAppend(chunk, chunkLen, nullptr);     // producer
//   RkStream aReader(pBody);                         // consumer: 0x31D while data is missing
//   ...
//   pBody->Terminate();                              // everything has arrived
#ifndef QUARN_STREAM_LOCKBYTES_HPP
#define QUARN_STREAM_LOCKBYTES_HPP

#include <quarn/core/errcode.hpp>
#include <quarn/core/types.hpp>
#include <quarn/stream/refbase.hpp>
#include <quarn/stream/rtti.hpp>

class RkStream;

// What Stat reports.  The basic store fills the size only.
struct RkLockBytesStat {
    ULONG nSize;
};

// What Stat is asked to fill; passed through to overriding stores.
enum RkLockBytesStatFlag { RKLOCKBYTES_STATFLAG_DEFAULT = 0 };

// The kind of a region lock; passed through to overriding stores.
enum LockType { LOCKTYPE_WRITE = 1, LOCKTYPE_EXCLUSIVE = 2, LOCKTYPE_ONLYONCE = 4 };

class RkLockBytes : public virtual RkRefBase {
public:
    RK_DECLARE_TYPEINFO_ROOT();

    // A store over `pStream` (may be null), which it deletes on close() when `bOwner` is TRUE.
    // The new store is never referenced until a handle takes it.
    explicit RkLockBytes(RkStream* pStream = nullptr, BOOL bOwner = FALSE)
        : m_pStream(pStream), m_bOwner(bOwner), m_bSync(FALSE) {}
    RkLockBytes(const RkLockBytes&) = delete;
    RkLockBytes& operator=(const RkLockBytes&) = delete;
    // close(), then the counted part.
    ~RkLockBytes() override;

    virtual RkStream* GetStream();
    // A flag kept for the store's users; nothing in the store tests it.
    virtual void SetSyncMode(BOOL bSync);
    virtual BOOL IsSyncMode();

    // Reads up to `count` bytes at `pos`; `*pRead` (when not null) receives the number read,
    // 0 without a stream.  Returns the stream's error word.
    virtual ErrorCode ReadAt(ULONG pos, void* pBuffer, ULONG count, ULONG* pRead) const;
    // Writes `count` bytes at `pos`; `*pWritten` receives the number written.
    virtual ErrorCode WriteAt(ULONG pos, const void* pBuffer, ULONG count, ULONG* pWritten);
    // Flushes the stream; returns its error word.
    virtual ErrorCode Flush() const;
    // Sets the stream's size; returns its error word.
    virtual ErrorCode SetSize(ULONG size);
    // Region locks; the basic store has none and answers 0.
    virtual ErrorCode LockRegion(ULONG pos, ULONG count, LockType eType);
    virtual ErrorCode UnlockRegion(ULONG pos, ULONG count, LockType eType);
    // Reports the size (the stream's end; its position is kept).  Always 0.
    virtual ErrorCode Stat(RkLockBytesStat* pStat, RkLockBytesStatFlag eFlag) const;

    // Deletes an owned stream and forgets the stream in every case; a second call does nothing.
    void close();

private:
    RkStream* m_pStream;
    BOOL m_bOwner;
    BOOL m_bSync;
};

// A store filled from its end while it is being read.
class RkOpenLockBytes : public RkLockBytes {
public:
    RK_DECLARE_TYPEINFO();

    explicit RkOpenLockBytes(RkStream* pStream = nullptr, BOOL bOwner = FALSE)
        : RkLockBytes(pStream, bOwner) {}
    ~RkOpenLockBytes() override;

    // Appends `count` bytes after the bytes filled so far; `*pWritten` (when not null) receives
    // the number appended.  Returns the store's error word.
    virtual ErrorCode FillAppend(const void* pBuffer, ULONG count, ULONG* pWritten) = 0;
    // How many bytes from offset 0 are valid so far.
    virtual ULONG GetFilledSize() = 0;
    // Sets the filled size (STREAM_SEEK_TO_END, 0xFFFFFFFF, only asks); returns it.
    virtual ULONG Seek(ULONG pos) = 0;
    // Marks that all data has arrived.
    virtual void Terminate() = 0;
};

// The open store over a stream: a filled size and a terminated flag.  Until Terminate(), reads
// and writes are clipped at the filled size and answer 0x31D (data pending, not stored in the
// stream) when they were clipped; `*pRead` / `*pWritten` tell how many bytes did pass.
class RkAsyncLockBytes : public RkOpenLockBytes {
public:
    RK_DECLARE_TYPEINFO();

    explicit RkAsyncLockBytes(RkStream* pStream = nullptr, BOOL bOwner = FALSE)
        : RkOpenLockBytes(pStream, bOwner), m_nFilled(0), m_bTerminated(FALSE) {}
    ~RkAsyncLockBytes() override;

    ErrorCode ReadAt(ULONG pos, void* pBuffer, ULONG count, ULONG* pRead) const override;
    ErrorCode WriteAt(ULONG pos, const void* pBuffer, ULONG count, ULONG* pWritten) override;

    // Writes at the filled size (never clipped) and, when that succeeds, raises the filled size
    // by the number of bytes written.  Returns the stream's error word.
    ErrorCode FillAppend(const void* pBuffer, ULONG count, ULONG* pWritten) override;
    ULONG GetFilledSize() override;
    // Moves the filled size, so a producer can also shrink the valid length.
    ULONG Seek(ULONG pos) override;
    void Terminate() override;
    BOOL IsTerminated() const { return m_bTerminated; }

private:
    // How many of `count` bytes at `pos` lie below the filled size.
    ULONG Allowed(ULONG pos, ULONG count) const;
    ErrorCode Untouched(ULONG count, ULONG* pDone) const;

    ULONG m_nFilled;
    BOOL m_bTerminated;
};

// A handle holding one reference to a byte store (or none).
class RkLockBytesRef {
public:
    RkLockBytesRef() : m_pObj(nullptr) {}
    RkLockBytesRef(RkLockBytes* pObj) : m_pObj(pObj) {
        if (m_pObj) m_pObj->AddRef();
    }
    RkLockBytesRef(const RkLockBytesRef& rRef) : m_pObj(rRef.m_pObj) {
        if (m_pObj) m_pObj->AddRef();
    }
    ~RkLockBytesRef() {
        if (m_pObj) m_pObj->ReleaseReference();
    }
    // Takes the new reference before giving the old one back, so assigning a handle to itself
    // (or to another handle of the same store) is harmless.
    RkLockBytesRef& operator=(const RkLockBytesRef& rRef) {
        RkLockBytes* pNew = rRef.m_pObj;
        if (pNew) pNew->AddRef();
        RkLockBytes* pOld = m_pObj;
        m_pObj = pNew;
        if (pOld) pOld->ReleaseReference();
        return *this;
    }
    RkLockBytesRef& operator=(RkLockBytes* pObj) { return *this = RkLockBytesRef(pObj); }

    RkLockBytes* Get() const { return m_pObj; }
    BOOL Is() const { return m_pObj != nullptr; }
    RkLockBytes* operator->() const { return m_pObj; }
    RkLockBytes& operator*() const { return *m_pObj; }
    bool operator==(const RkLockBytesRef& rRef) const { return m_pObj == rRef.m_pObj; }
    bool operator!=(const RkLockBytesRef& rRef) const { return m_pObj != rRef.m_pObj; }

private:
    RkLockBytes* m_pObj;
};

#endif
