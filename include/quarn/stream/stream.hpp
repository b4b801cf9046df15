// RkStream: the buffered binary stream of the library.
//
// A stream moves bytes between its caller and some underlying data through a buffer of up to
// 65535 bytes.  Subclasses supply the data through five virtual operations (GetData, PutData,
// SeekPos, FlushData, SetSize); the base class runs them over a byte store.  The stream keeps the
// first error that occurs (later ones are dropped until ResetError), an end-of-file flag, and a
// number format that decides the byte order of multi-byte values in the stream (little-endian
// unless the caller asks for big-endian), the same on every machine.
//
//   RkMemoryStream s(0, 64);                 // see memstream.hpp
//   USHORT v = 0x1234;
//   s.WriteOrdered(&v, 2);                   // 34 12 (little-endian by default)
//   s.Seek(0);
//   s.ReadOrdered(&v, 2);
//   if (s.GetError() || s.IsEof()) ...       // the first error stays until ResetError()
//
// Small reads and writes that fit in the buffer are served inline; everything else (refills,
// write-backs, transfers larger than the buffer, which bypass it) runs out of line.
#ifndef QUARN_STREAM_STREAM_HPP
#define QUARN_STREAM_STREAM_HPP

#include <quarn/core/errcode.hpp>
#include <quarn/core/types.hpp>
#include <quarn/stream/lockbytes.hpp>

#include <cstring>

// Open-mode bits of a stream.  The file stream interprets them; the memory stream over a
// caller's block takes STREAM_WRITE as "writable".
typedef USHORT StreamOpenMode;
constexpr StreamOpenMode STREAM_READ = 0x0001;
constexpr StreamOpenMode STREAM_WRITE = 0x0002;
constexpr StreamOpenMode STREAM_READWRITE = STREAM_READ | STREAM_WRITE;
constexpr StreamOpenMode STREAM_NOCREATE = 0x0004;
constexpr StreamOpenMode STREAM_TRUNC = 0x0008;
constexpr StreamOpenMode STREAM_SHARE_DENYREAD = 0x0200;
constexpr StreamOpenMode STREAM_SHARE_DENYWRITE = 0x0400;
constexpr StreamOpenMode STREAM_SHARE_DENYALL = 0x0800;

// Number formats (SetNumberFormatInt): any value other than the little-endian one means
// big-endian.
constexpr USHORT NUMBERFORMAT_INT_BIGENDIAN = 0x0000;
constexpr USHORT NUMBERFORMAT_INT_LITTLEENDIAN = 0xFFFF;

// The position argument of Seek that asks for the end of the data.
constexpr ULONG STREAM_SEEK_TO_END = 0xFFFFFFFF;

class RkStream {
public:
    // A stream with no byte store and no buffer; subclasses supply the data.
    RkStream();
    // A stream over a byte store, with a 256-byte buffer.  The stream holds one reference to the
    // store and takes over the error word of the store's own stream.
    explicit RkStream(RkLockBytes* pStore);
    RkStream(const RkStream&) = delete;
    RkStream& operator=(const RkStream&) = delete;

    // ---- Raw transfers --------------------------------------------------------------------
    // Reads up to `n` bytes; returns the number delivered.  A short read sets end of file,
    // except while the error word holds 0x31D (data pending in the underlying store); a complete
    // read clears a pending 0x31D.  While the error word holds an error the base data
    // operations deliver nothing.
    ULONG Read(void* p, ULONG n) {
        ULONG avail = nBufActualLen >= nBufActualPos ? ULONG(nBufActualLen - nBufActualPos) : 0;
        if (pBuf && (eState & STATE_CONSISTENT) && n - 1 < avail) {
            std::memcpy(p, pBufPos, n);
            pBufPos += n;
            nBufActualPos = USHORT(nBufActualPos + n);
            nBufFree = USHORT(avail - n);
            eState = BYTE((eState & ~(STATE_EOF | STATE_LAST_MASK)) | STATE_LAST_READ);
            if (nError == ERRCODE_IO_PENDING) nError = ERRCODE_NONE;
            return n;
        }
        return ReadSlow(p, n);
    }
    // Writes `n` bytes; returns the number accepted.  A stream that is not writable refuses with
    // 0xC10.  Data that the underlying store does not take in full (at write-back or in a
    // transfer that bypasses the buffer) sets 0xC10, so no byte is dropped silently.
    ULONG Write(const void* p, ULONG n) {
        if (pBuf && (eState & STATE_CONSISTENT) && bIsWritable && n - 1 < ULONG(nBufSize - nBufActualPos)) {
            std::memcpy(pBufPos, p, n);
            pBufPos += n;
            nBufActualPos = USHORT(nBufActualPos + n);
            if (nBufActualPos > nBufActualLen) nBufActualLen = nBufActualPos;
            nBufFree = USHORT(nBufSize - nBufActualPos);
            eState = BYTE((eState & ~STATE_LAST_MASK) | STATE_LAST_WRITE | STATE_DIRTY);
            return n;
        }
        return WriteSlow(p, n);
    }

    // ---- Fixed-size values (the building blocks of the value operators) -------------------
    // Raw bytes of a value of `n` (1 to 8) bytes: straight from or into the buffer while the
    // last transfer went the same way and the buffer holds enough, else through Read / Write.
    void ReadValue(void* p, USHORT n) {
        if ((eState & STATE_LAST_MASK) == STATE_LAST_READ && nBufFree >= n) {
            std::memcpy(p, pBufPos, n);
            pBufPos += n;
            nBufActualPos = USHORT(nBufActualPos + n);
            nBufFree = USHORT(nBufFree - n);
        } else {
            Read(p, n);
        }
    }
    void WriteValue(const void* p, USHORT n) {
        if ((eState & STATE_LAST_MASK) == STATE_LAST_WRITE && nBufFree >= n) {
            std::memcpy(pBufPos, p, n);
            pBufPos += n;
            nBufActualPos = USHORT(nBufActualPos + n);
            nBufFree = USHORT(nBufFree - n);
            if (nBufActualPos > nBufActualLen) nBufActualLen = nBufActualPos;
            eState |= STATE_DIRTY;
        } else {
            Write(p, n);
        }
    }
    // One byte.  The reader also serves a byte given back with PutBack.
    void ReadByte(char& c) {
        if (nBufFree && ((eState & STATE_LAST_MASK) == STATE_LAST_READ ||
                         !(eState & STATE_CONSISTENT))) {
            c = *pBufPos++;
            ++nBufActualPos;
            --nBufFree;
        } else {
            Read(&c, 1);
        }
    }
    void WriteByte(char c) { WriteValue(&c, 1); }
    // A multi-byte integer or double of `n` (2, 4 or 8) bytes in the stream's number format:
    // the bytes are reversed when the format differs from the machine's own order.
    void ReadOrdered(void* p, USHORT n) {
        ReadValue(p, n);
        if (eState & STATE_SWAP) Reverse(static_cast<char*>(p), n);
    }
    void WriteOrdered(const void* p, USHORT n) {
        if (eState & STATE_SWAP) {
            char tmp[8];
            if (n > sizeof tmp) n = sizeof tmp;
            std::memcpy(tmp, p, n);
            Reverse(tmp, n);
            WriteValue(tmp, n);
        } else {
            WriteValue(p, n);
        }
    }

    // ---- Value operators, strings, lines and text numbers ---------------------------------
    // Built inline on ReadOrdered / WriteOrdered (integers, double), ReadValue / WriteValue
    // (float, raw blocks) and ReadByte / WriteByte (characters).

    // ---- Positioning and buffer control ---------------------------------------------------
    // Moves to `pos` (STREAM_SEEK_TO_END asks for the end); returns the position reached.
    // A position inside the buffered range moves no data.
    ULONG Seek(ULONG pos);
    // Seek relative to the current position; a target before the start is taken as 0.
    ULONG SeekRel(LONG offset);
    // The current position.
    ULONG Tell() const { return nBufFilePos + nBufActualPos; }
    // Writes a dirty buffer back (0xC10 when the store takes less), then FlushData() when the
    // stream is writable.
    void Flush();
    // Replaces the buffer by one of `size` bytes (0: unbuffered), writing back a dirty buffer
    // first.  When the memory for the buffer cannot be had, the stream goes unbuffered.
    void SetBufferSize(USHORT size);
    USHORT GetBufferSize() const { return nBufSize; }
    // Forgets the buffered data without writing it (position 0, end of file cleared).
    void ClearBuffer();
    // Writes back a dirty buffer and reloads it from the underlying data at the same place.
    void RefreshBuffer();
    // ClearBuffer(), then takes `pos` as the position (for subclasses that moved the
    // underlying position themselves).
    void SyncRkStream(ULONG pos);
    // Flush(), then moves the underlying data to the current position.
    void SyncStorePosition() {
        Flush();
        SeekPos(Tell());
    }
    // Sets the size of the underlying data; TRUE when the error word is 0 afterwards.
    BOOL SetStreamSize(ULONG size);
    // Gives one byte back: the one-byte reader (ReadByte) delivers `c` next.  Read and the other
    // readers reload the buffer first and see the stored byte.  0x20D when there is nothing to
    // step back over (no buffer, an empty buffer, or position 0).
    RkStream& PutBack(char c);
    // Skips white space (space, tab, LF, VT, FF, CR) and stops at the first other byte.
    void EatWhite();

    // ---- The byte store of the base data operations -------------------------------------
    // Puts the stream on another store and reloads the buffer from it; returns 0.
    ErrorCode SetLockBytes(RkLockBytesRef& rStore);
    RkLockBytes* GetLockBytes() const { return xLockBytes.Get(); }

    // ---- Errors and end of file -----------------------------------------------------------
    ErrorCode GetError() const { return nError; }
    // Stores `code` only when the error word is 0: the first error (or warning) stays.
    void SetError(ErrorCode code) {
        if (nError == ERRCODE_NONE) nError = code;
    }
    // Clears end of file and the error word.
    virtual void ResetError();
    BOOL IsEof() const { return (eState & STATE_EOF) != 0; }
    // The class number: 1 stream, 2 file stream, 3 memory stream, 4 shared-memory stream, 6
    // persist stream.
    virtual USHORT IsA() const;
    // Hooks for streams that keep marks; the base does nothing.
    virtual void AddMark(ULONG pos);
    virtual void RemoveMark(ULONG pos);

    // ---- Settings -------------------------------------------------------------------------
    // NUMBERFORMAT_INT_LITTLEENDIAN (the default) or any other value for big-endian.
    void SetNumberFormatInt(USHORT format);
    USHORT GetNumberFormatInt() const { return nNumberFormatInt; }
    // TRUE when multi-byte values are reversed on their way to and from the stream.
    BOOL IsSwap() const { return (eState & STATE_SWAP) != 0; }
    // 0xFFFF selects the compact stream forms of colours, pairs and rectangles.
    void SetCompressMode(USHORT mode) { nCompressMode = mode; }
    USHORT GetCompressMode() const { return nCompressMode; }
    void SetLineDelimiter(LineEnd eLineEnd) { eLineDelimiter = eLineEnd; }
    LineEnd GetLineDelimiter() const { return eLineDelimiter; }
    void SetStreamCharSet(TextEncoding e) { eStreamCharSet = e; }
    TextEncoding GetStreamCharSet() const { return eStreamCharSet; }
    void SetMemoryCharSet(TextEncoding e) { eMemoryCharSet = e; }
    TextEncoding GetMemoryCharSet() const { return eMemoryCharSet; }
    // The version of the data format that a client reads or writes.
    void SetVersion(ULONG n) { nVersion = n; }
    ULONG GetVersion() const { return nVersion; }
    StreamOpenMode GetStreamMode() const { return eStreamMode; }
    BOOL IsWritable() const { return bIsWritable; }

    // Writes a dirty buffer back when a byte store is set and frees the buffer.  Subclasses
    // flush and close in their own destructors.
    virtual ~RkStream();

protected:
    // ---- The underlying data (virtual slots 0-4) ------------------------------------------
    // Each returns what it did; errors go into the error word.
    virtual ULONG GetData(char* p, ULONG n);
    virtual ULONG PutData(const char* p, ULONG n);
    // Moves the underlying position; returns the position reached.
    virtual ULONG SeekPos(ULONG pos);
    virtual void FlushData();
    virtual void SetSize(ULONG size);

    // The scramble mask applied between the buffer and the underlying data (0: none).
    void SetCryptMask(BYTE mask) { nCryptMask = mask; }
    BYTE GetCryptMask() const { return nCryptMask; }

    StreamOpenMode eStreamMode;  // kept by subclasses
    BOOL bIsWritable;            // Write refuses with 0xC10 when FALSE

private:
    enum : BYTE {
        STATE_EOF = 0x04,
        STATE_SWAP = 0x08,
        STATE_CONSISTENT = 0x10,
        STATE_DIRTY = 0x20,
        STATE_LAST_READ = 0x40,
        STATE_LAST_WRITE = 0x80,
        STATE_LAST_MASK = 0xC0
    };

    static void Reverse(char* p, USHORT n) {
        for (USHORT i = 0, j = USHORT(n - 1); i < j; ++i, --j) {
            char t = p[i];
            p[i] = p[j];
            p[j] = t;
        }
    }

    ULONG ReadSlow(void* p, ULONG n);
    ULONG WriteSlow(const void* p, ULONG n);
    void WriteBack();
    ULONG GetDataPlain(char* p, ULONG n);
    ULONG PutDataChecked(const char* p, ULONG n);

    RkLockBytesRef xLockBytes;  // the store of the base data operations
    ULONG nStorePos;         // where the base GetData/PutData act next in the byte store
    char* pBuf;              // the stream buffer (array allocation), null when unbuffered
    char* pBufPos;           // the current place in the buffer
    USHORT nBufSize;         // bytes allocated; 0 = unbuffered
    USHORT nBufActualLen;    // bytes of the buffer that hold data
    USHORT nBufActualPos;    // the current position relative to the first buffer byte
    USHORT nBufFree;         // bytes left for the fast paths in the current direction
    BYTE eState;             // STATE_* bits
    ErrorCode nError;        // the kept error word
    USHORT nNumberFormatInt;
    USHORT nCompressMode;
    LineEnd eLineDelimiter;
    TextEncoding eStreamCharSet;
    TextEncoding eMemoryCharSet;
    BYTE nCryptMask;
    // Text-number settings of the value operators.
    char cFiller;
    BYTE nRadix;
    BYTE nPrecision;
    BYTE nWidth;
    BYTE nPrintfParams;
    BOOL bLeftJustify;
    ULONG nVersion;      // file-format version
    ULONG nBufFilePos;   // stream position of the first buffer byte
};

#endif
