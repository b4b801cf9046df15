// The buffer state machine of RkStream: refills, write-backs, the bypass for large transfers,
// positioning and PutBack.
//
// The buffer mirrors the underlying data at the stream position nBufFilePos.  While it is
// "consistent" it may be written back (when dirty); after PutBack it is not, and it is reloaded
// before any reader other than the one-byte reader looks at it.  The last-transfer bits tell the
// inline value paths which way they may go; SetFastEnds turns them into the end pointers that
// the inline paths test.
#include <quarn/stream/stream.hpp>

#include <new>

namespace {

// The stream's light scrambler: exclusive-or with the mask, then exchange the two halves.
inline char Scramble(char c, BYTE mask) {
    BYTE b = BYTE(BYTE(c) ^ mask);
    return char(BYTE((b << 4) | (b >> 4)));
}
inline char Descramble(char c, BYTE mask) {
    BYTE b = BYTE(c);
    return char(BYTE(BYTE((b << 4) | (b >> 4)) ^ mask));
}

constexpr ULONG SCRAMBLE_PIECE = 1024;

}  // namespace

RkStream::RkStream()
    : eStreamMode(0),
      bIsWritable(TRUE),
      nStorePos(0),
      pBuf(nullptr),
      pStreamBuf(nullptr),
      pReadEnd(nullptr),
      pByteEnd(nullptr),
      pWriteEnd(nullptr),
      pWordReadEnd(nullptr),
      pWordWriteEnd(nullptr),
      pBufPos(nullptr),
      nBufSize(0),
      nBufActualLen(0),
      eState(STATE_CONSISTENT),
      nError(ERRCODE_NONE),
      nNumberFormatInt(NUMBERFORMAT_INT_LITTLEENDIAN),
      nCompressMode(0),
      eLineDelimiter(LINEEND_LF),
      eStreamCharSet(TEXTENCODING_SYSTEM),
      eMemoryCharSet(TEXTENCODING_SYSTEM),
      nCryptMask(0),
      cFiller(' '),
      nRadix(10),
      nPrecision(0),
      nWidth(0),
      nPrintfParams(0),
      bLeftJustify(FALSE),
      nVersion(0),
      nBufFilePos(0) {
    SetNumberFormatInt(NUMBERFORMAT_INT_LITTLEENDIAN);
    CreateFormatString();
}

RkStream::~RkStream() {
    // Only the base data operations run here; a subclass has flushed in its own destructor (and
    // may have freed the block the fast paths were working in).
    if (xLockBytes.Is()) Flush();
    delete[] pStreamBuf;
}

void RkStream::SetNumberFormatInt(USHORT format) {
    nNumberFormatInt = format;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    const bool swap = format == NUMBERFORMAT_INT_LITTLEENDIAN;
#else
    const bool swap = format != NUMBERFORMAT_INT_LITTLEENDIAN;
#endif
    if (swap)
        eState |= STATE_SWAP;
    else
        eState &= BYTE(~STATE_SWAP);
    SyncWordEnds();
}

void RkStream::ResetError() {
    eState &= BYTE(~STATE_EOF);
    nError = ERRCODE_NONE;
}

USHORT RkStream::IsA() const { return 1; }
void RkStream::AddMark(ULONG) {}
void RkStream::RemoveMark(ULONG) {}
char* RkStream::GetDirectData(BOOL, ULONG&, ULONG&) { return nullptr; }
void RkStream::SetDirectPos(ULONG, BOOL) {}

// The value operators move a few bytes each: through a buffer, every buffer's worth costs a
// write-back or a refill through the data operations.  For data that is one block of memory
// the fast paths work in the block itself instead, from the first transfer that needs the data
// onwards, with exactly the outcome of the buffered way: the block must hold what is to be
// read or written there (no growth, no scrambling, no error that would refuse the write), and
// any other operation first returns to the buffer (LeaveDirect).
BOOL RkStream::EnterDirect(BOOL bWrite, ULONG pos, ULONG n) {
    if (nCryptMask || !(eState & STATE_CONSISTENT) || (bWrite && IsErrorCodeError(nError)))
        return FALSE;
    ULONG end = 0, size = 0;
    char* const pBlock = GetDirectData(bWrite, end, size);
    if (!pBlock || pos > end || n > (bWrite ? size : end) - pos) return FALSE;
    pBuf = pBlock;
    pBufPos = pBlock + pos;
    nBufFilePos = 0;
    nBufActualLen = 0;
    eState = BYTE((eState & ~(STATE_LAST_MASK | STATE_DIRTY)) | STATE_DIRECT |
                  (bWrite ? STATE_LAST_WRITE : STATE_LAST_READ));
    pReadEnd = pByteEnd = bWrite ? pBlock : pBlock + end;
    pWriteEnd = bWrite ? pBlock + size : pBlock;
    SyncWordEnds();
    return TRUE;
}

inline ULONG RkStream::ReadDirect(char* p, ULONG n) {
    std::memcpy(p, pBufPos, n);
    pBufPos += n;
    eState &= BYTE(~STATE_EOF);
    if (nError == ERRCODE_IO_PENDING) nError = ERRCODE_NONE;
    return n;
}

inline ULONG RkStream::WriteDirect(const char* p, ULONG n) {
    std::memcpy(pBufPos, p, n);
    pBufPos += n;
    return n;
}

void RkStream::LeaveDirect() {
    const ULONG pos = ULONG(pBufPos - pBuf);
    const bool bWrote = (eState & STATE_LAST_MASK) == STATE_LAST_WRITE;
    pBuf = pBufPos = pStreamBuf;
    nBufActualLen = 0;
    nBufFilePos = pos;
    eState &= BYTE(~(STATE_DIRECT | STATE_LAST_MASK));
    SetFastEnds(0);
    // An unbuffered stream reads and writes on from the data's own position.
    SetDirectPos(pos, bWrote ? TRUE : FALSE);
}

// GetData, then undo the scrambling of what arrived.
inline ULONG RkStream::GetDataPlain(char* p, ULONG n) {
    ULONG count = GetData(p, n);
    if (nCryptMask)
        for (ULONG i = 0; i < count; ++i) p[i] = Descramble(p[i], nCryptMask);
    return count;
}

// PutData through the scrambler; sets 0xC10 when the data is not taken in full.  With the
// scrambler the data goes in pieces; a short piece ends the transfer, for the next piece would
// land at the wrong place.
inline ULONG RkStream::PutDataChecked(const char* p, ULONG n) {
    ULONG count = 0;
    if (!nCryptMask) {
        count = PutData(p, n);
    } else {
        char piece[SCRAMBLE_PIECE];
        while (count < n) {
            ULONG len = n - count < SCRAMBLE_PIECE ? n - count : SCRAMBLE_PIECE;
            for (ULONG i = 0; i < len; ++i) piece[i] = Scramble(p[count + i], nCryptMask);
            ULONG done = PutData(piece, len);
            count += done < len ? done : len;
            if (done < len) break;
        }
    }
    if (count < n) SetError(ERRCODE_IO_CANTWRITE);
    return count;
}


inline void RkStream::WriteBack() {
    if ((eState & (STATE_DIRTY | STATE_CONSISTENT)) == (STATE_DIRTY | STATE_CONSISTENT)) {
        SettleBufLen();
        // A clean buffer takes writes through Write, which marks it dirty again.
        pWriteEnd = pBuf;
        SyncWordEnds();
        SeekPos(nBufFilePos);
        const ULONG done = PutDataChecked(pBuf, nBufActualLen);
        if (done < nBufActualLen) {
            // The bytes that the data did not take are no data: readers must not be served them
            // from the buffer.
            nBufActualLen = USHORT(done);
            if ((eState & STATE_LAST_MASK) == STATE_LAST_READ) {
                const USHORT pos = BufPos();
                pReadEnd = pByteEnd = pos < nBufActualLen ? pBuf + nBufActualLen : pBufPos;
                SyncWordEnds();
            }
        }
        eState &= BYTE(~STATE_DIRTY);
    }
}

inline void RkStream::SetFastEnds(ULONG nFree) {
    char* const pEnd = pBufPos + nFree;
    char* pRead = pBuf;
    char* pByte = pBuf;
    char* pWrite = pBuf;
    switch (eState & STATE_LAST_MASK) {
        case STATE_LAST_READ:
            pRead = pByte = pEnd;
            break;
        case STATE_LAST_WRITE:
            // The fast writer marks nothing dirty, so it runs only on a dirty buffer.
            if ((eState & (STATE_DIRTY | STATE_CONSISTENT)) == (STATE_DIRTY | STATE_CONSISTENT))
                pWrite = pEnd;
            break;
        default:
            // A byte given back is served by the one-byte reader only.
            if (!(eState & STATE_CONSISTENT)) pByte = pEnd;
            break;
    }
    pReadEnd = pRead;
    pByteEnd = pByte;
    pWriteEnd = pWrite;
    SyncWordEnds();
}

ULONG RkStream::ReadSlow(void* pv, ULONG n) {
    char* p = static_cast<char*>(pv);
    if (eState & STATE_DIRECT) LeaveDirect();
    SettleBufLen();
    if (!(eState & STATE_CONSISTENT)) RefreshBuffer();

    ULONG count;
    if (!pBuf) {
        if (n && EnterDirect(FALSE, nBufFilePos, n)) return ReadDirect(p, n);
        count = n ? GetDataPlain(p, n) : 0;
        nBufFilePos += count;
    } else {
        eState = BYTE((eState & ~STATE_LAST_MASK) | STATE_LAST_READ);
        const USHORT pos = BufPos();
        ULONG avail = nBufActualLen >= pos ? ULONG(nBufActualLen - pos) : 0;
        if (n <= avail) {
            if (n) std::memcpy(p, pBufPos, n);
            pBufPos += n;
            count = n;
        } else {
            WriteBack();
            const ULONG cur = nBufFilePos + pos;
            if (EnterDirect(FALSE, cur, n)) return ReadDirect(p, n);
            if (n > nBufSize) {
                // Larger than the whole buffer: straight into the caller's memory.
                eState &= BYTE(~STATE_LAST_MASK);
                SeekPos(cur);
                nBufActualLen = 0;
                pBufPos = pBuf;
                count = GetDataPlain(p, n);
                nBufFilePos = cur + count;
            } else {
                nBufFilePos = cur;
                SeekPos(cur);
                ULONG got = GetDataPlain(pBuf, nBufSize);
                nBufActualLen = USHORT(got);
                count = got < n ? got : n;
                std::memcpy(p, pBuf, count);
                pBufPos = pBuf + count;
            }
        }
    }

    eState &= BYTE(~STATE_EOF);
    const USHORT pos = BufPos();
    SetFastEnds(nBufActualLen >= pos ? ULONG(nBufActualLen - pos) : 0);
    if (count < n && nError != ERRCODE_IO_PENDING) eState |= STATE_EOF;
    if (count == n && nError == ERRCODE_IO_PENDING) nError = ERRCODE_NONE;
    return count;
}

ULONG RkStream::WriteSlow(const void* pv, ULONG n) {
    const char* p = static_cast<const char*>(pv);
    if (eState & STATE_DIRECT) LeaveDirect();
    SettleBufLen();
    if (n == 0) return 0;
    if (!bIsWritable) {
        SetError(ERRCODE_IO_CANTWRITE);
        return 0;
    }
    if (!(eState & STATE_CONSISTENT)) RefreshBuffer();

    if (!pBuf) {
        if (EnterDirect(TRUE, nBufFilePos, n)) return WriteDirect(p, n);
        ULONG count = PutDataChecked(p, n);
        nBufFilePos += count;
        return count;
    }

    ULONG result = n;
    eState = BYTE((eState & ~STATE_LAST_MASK) | STATE_LAST_WRITE);
    if (n <= ULONG(nBufSize - BufPos())) {
        std::memcpy(pBufPos, p, n);
        pBufPos += n;
        if (BufPos() > nBufActualLen) nBufActualLen = BufPos();
        eState |= STATE_DIRTY;
    } else {
        WriteBack();
        nBufFilePos += BufPos();
        if (EnterDirect(TRUE, nBufFilePos, n)) return WriteDirect(p, n);
        if (n > nBufSize) {
            // Larger than the whole buffer: straight from the caller's memory.
            eState &= BYTE(~STATE_LAST_MASK);
            nBufActualLen = 0;
            pBufPos = pBuf;
            SeekPos(nBufFilePos);
            result = PutDataChecked(p, n);
            nBufFilePos += result;
        } else {
            // The rest of the buffer is not read from the underlying data: only the bytes
            // written are valid.
            std::memcpy(pBuf, p, n);
            nBufActualLen = USHORT(n);
            pBufPos = pBuf + n;
            eState |= STATE_DIRTY;
        }
    }
    SetFastEnds(ULONG(nBufSize - BufPos()));
    return result;
}

ULONG RkStream::Seek(ULONG pos) {
    if (eState & STATE_DIRECT) {
        // Within the data of the block nothing moves either.
        const bool bWrote = (eState & STATE_LAST_MASK) == STATE_LAST_WRITE;
        if (bWrote) SetDirectPos(ULONG(pBufPos - pBuf), TRUE);
        ULONG end = 0, size = 0;
        if (GetDirectData(bWrote, end, size) == pBuf) {
            if (pos == STREAM_SEEK_TO_END) pos = end;
            if (pos <= end) {
                pBufPos = pBuf + pos;
                eState &= BYTE(~STATE_EOF);
                if (!bWrote) pReadEnd = pByteEnd = pBuf + end;
                SyncWordEnds();
                return pos;
            }
        }
        LeaveDirect();
    }
    SettleBufLen();
    eState &= BYTE(~(STATE_EOF | STATE_LAST_MASK));
    if (!pBuf) {
        nBufFilePos = SeekPos(pos);
        return nBufFilePos;
    }
    if (pos != STREAM_SEEK_TO_END && pos >= nBufFilePos && pos - nBufFilePos <= nBufActualLen) {
        pBufPos = pBuf + (pos - nBufFilePos);
        SetFastEnds(ULONG(nBufActualLen - BufPos()));
        return pos;
    }
    WriteBack();
    nBufActualLen = 0;
    pBufPos = pBuf;
    SetFastEnds(0);
    nBufFilePos = SeekPos(pos);
    return nBufFilePos;
}

ULONG RkStream::SeekRel(LONG offset) {
    INT64 target = INT64(Tell()) + offset;
    if (target < 0) target = 0;
    if (target > INT64(STREAM_SEEK_TO_END)) target = STREAM_SEEK_TO_END;
    return Seek(ULONG(target));
}

void RkStream::Flush() {
    if (eState & STATE_DIRECT) {
        // The block holds everything: only its end of data has to hear of what was written.
        if ((eState & STATE_LAST_MASK) == STATE_LAST_WRITE) SetDirectPos(Tell(), TRUE);
    } else {
        WriteBack();
    }
    if (bIsWritable) FlushData();
}

void RkStream::RefreshBuffer() {
    if (eState & STATE_DIRECT) LeaveDirect();
    WriteBack();
    SeekPos(nBufFilePos);
    if (pBuf) {
        nBufActualLen = USHORT(GetDataPlain(pBuf, nBufSize));
        if (nBufActualLen && nError == ERRCODE_IO_PENDING) nError = ERRCODE_NONE;
    }
    eState = BYTE((eState | STATE_CONSISTENT) & ~STATE_LAST_MASK);
    SetFastEnds(0);
}

void RkStream::SetBufferSize(USHORT size) {
    if (eState & STATE_DIRECT) LeaveDirect();
    const ULONG cur = Tell();
    const bool hadBuffer = pBuf != nullptr;
    if ((eState & (STATE_DIRTY | STATE_CONSISTENT)) == (STATE_DIRTY | STATE_CONSISTENT) &&
        bIsWritable)
        Flush();
    if (pBuf) {
        delete[] pBuf;
        pBuf = pStreamBuf = nullptr;
        nBufFilePos = cur;
    }
    nBufActualLen = 0;
    nBufSize = 0;
    if (size) {
        pBuf = pStreamBuf = new (std::nothrow) char[size];
        if (pBuf) nBufSize = size;
    }
    pBufPos = pBuf;
    eState = BYTE((eState | STATE_CONSISTENT) & ~(STATE_LAST_MASK | STATE_DIRTY));
    SetFastEnds(0);
    if (hadBuffer) SeekPos(cur);
}

void RkStream::ClearBuffer() {
    if (eState & STATE_DIRECT) LeaveDirect();
    nBufActualLen = 0;
    nBufFilePos = 0;
    pBufPos = pBuf;
    eState = BYTE((eState | STATE_CONSISTENT) & ~(STATE_DIRTY | STATE_LAST_MASK | STATE_EOF));
    SetFastEnds(0);
}

void RkStream::SyncRkStream(ULONG pos) {
    ClearBuffer();
    nBufFilePos = pos;
}

BOOL RkStream::SetStreamSize(ULONG size) {
    const USHORT old = nBufSize;
    SetBufferSize(0);
    SetSize(size);
    SetBufferSize(old);
    return nError == ERRCODE_NONE;
}

RkStream& RkStream::PutBack(char c) {
    if (eState & STATE_DIRECT) {
        // The buffer would hold the bytes around the position: load it from one byte before.
        LeaveDirect();
        if (pBuf && nBufFilePos > 0) {
            --nBufFilePos;
            SeekPos(nBufFilePos);
            nBufActualLen = USHORT(GetDataPlain(pBuf, nBufSize));
            if (nBufActualLen)
                pBufPos = pBuf + 1;
            else
                ++nBufFilePos;
        }
    }
    SettleBufLen();
    if (!pBuf || nBufActualLen == 0 || Tell() == 0) {
        SetError(ERRCODE_IO_GENERAL);
        return *this;
    }
    WriteBack();
    // This buffer now differs from the underlying data and must never be written back.
    eState &= BYTE(~STATE_CONSISTENT);
    if (BufPos() > 0) {
        --pBufPos;
        *pBufPos = c;
    } else {
        if (nBufActualLen == nBufSize) {
            std::memmove(pBuf + 1, pBuf, nBufSize - 1u);  // the last byte drops out
        } else {
            std::memmove(pBuf + 1, pBuf, nBufActualLen);
            ++nBufActualLen;
        }
        --nBufFilePos;
        *pBuf = c;
    }
    eState &= BYTE(~(STATE_LAST_MASK | STATE_EOF));
    const USHORT pos = BufPos();
    SetFastEnds(nBufActualLen >= pos ? ULONG(nBufActualLen - pos) : 0);
    return *this;
}

void RkStream::EatWhite() {
    char c;
    // A read that delivers nothing ends the scan whether or not it set end of file (data may be
    // pending), so the loop cannot spin.
    while (Read(&c, 1) == 1) {
        switch (c) {
            case ' ': case '\t': case '\n': case '\v': case '\f': case '\r':
                continue;
            default:
                SeekRel(-1);
                return;
        }
    }
}
