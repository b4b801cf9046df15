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
// write-backs, transfers larger than the buffer, which bypass it) runs out of line.  A stream
// whose data is one block of memory lets the inline paths work in that block itself (see
// GetDirectData), with the same outcome as through the buffer.
//
// The value operators write and read the binary forms that the library's stored formats are
// made of, and a few text forms:
//
//   s << USHORT(7) << LONG(-1) << 2.5 << String("name");   // 2 + 4 + 8 + (2 + 4) bytes
//   s.WriteLine(String("a line"));                         // text and the line delimiter
//   s.Seek(0);
//   USHORT n; LONG l; double d; String t;
//   s >> n >> l >> d >> t;
//   while (s.ReadLine(t)) ...                               // CR, LF, CR LF or LF CR
#ifndef QUARN_STREAM_STREAM_HPP
#define QUARN_STREAM_STREAM_HPP

#include <quarn/core/errcode.hpp>
#include <quarn/core/string.hpp>
#include <quarn/core/types.hpp>
#include <quarn/stream/lockbytes.hpp>

#include <cstddef>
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

// The scrambler's choice of key derivation and its mask for keys that derive 0.  They are part
// of every scrambled file: changing them makes data scrambled before unreadable.
constexpr ULONG RKSTREAM_KEY_VERSION_THRESHOLD = 0x00000100;
constexpr BYTE RKSTREAM_KEY_DEFAULT_MASK = 0xE7;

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
        // While the last transfer was a read the bytes up to pReadEnd are the data's: in the
        // buffer, or in the block itself (see GetDirectData).  (On the order of the steps of
        // the fast paths here, see the value paths below.)
        char* const pAt = pBufPos;
        if (pReadEnd - pAt >= std::ptrdiff_t(n) && n) {
            CopyBytes(static_cast<char*>(p), pAt, n);
            pBufPos = pAt + n;
            eState &= BYTE(~STATE_EOF);
            if (nError == ERRCODE_IO_PENDING) nError = ERRCODE_NONE;
            return n;
        }
        // A length that is stale while the fast writer runs (see BufLen) gives the same room
        // here: it is only behind when the position is at or past it.  (Working in a block, the
        // valid length is 0: nothing is served here.)
        const ULONG pos = ULONG(pBufPos - pBuf);
        const ULONG avail = nBufActualLen >= pos ? ULONG(nBufActualLen - pos) : 0;
        if (pBuf && (eState & STATE_CONSISTENT) && n - 1 < avail) {
            std::memcpy(p, pBufPos, n);
            pBufPos += n;
            eState = BYTE((eState & ~(STATE_EOF | STATE_LAST_MASK)) | STATE_LAST_READ);
            pReadEnd = pByteEnd = pBuf + nBufActualLen;
            pWriteEnd = pBuf;
            SyncWordEnds();
            if (nError == ERRCODE_IO_PENDING) nError = ERRCODE_NONE;
            return n;
        }
        return ReadSlow(p, n);
    }
    // Writes `n` bytes; returns the number accepted.  A stream that is not writable refuses with
    // 0xC10.  Data that the underlying store does not take in full (at write-back or in a
    // transfer that bypasses the buffer) sets 0xC10, so no byte is dropped silently.
    ULONG Write(const void* p, ULONG n) {
        // While the last transfer was a write, up to pWriteEnd (in the buffer or the block).
        char* const pAt = pBufPos;
        if (pWriteEnd - pAt >= std::ptrdiff_t(n) && n) {
            CopyBytes(pAt, static_cast<const char*>(p), n);
            pBufPos = pAt + n;
            return n;
        }
        if (pBuf && (eState & (STATE_CONSISTENT | STATE_DIRECT)) == STATE_CONSISTENT &&
            bIsWritable && n - 1 < ULONG(nBufSize - (pBufPos - pBuf))) {
            std::memcpy(pBufPos, p, n);
            pBufPos += n;
            const USHORT pos = USHORT(pBufPos - pBuf);
            if (pos > nBufActualLen) nBufActualLen = pos;
            eState = BYTE((eState & ~STATE_LAST_MASK) | STATE_LAST_WRITE | STATE_DIRTY);
            pWriteEnd = pBuf + nBufSize;
            pReadEnd = pByteEnd = pBuf;
            SyncWordEnds();
            return n;
        }
        return WriteSlow(p, n);
    }

    // ---- Fixed-size values (the building blocks of the value operators) -------------------
    // Raw bytes of a value of `n` (1 to 8) bytes: straight from or into the buffer while the
    // last transfer went the same way and the buffer holds enough, else through Read / Write.
    //
    // The fast paths take the current place into a register first and store the new place
    // from there.  A byte copy may, for all the compiler knows, change any object, the stream's
    // own pointers too: a place advanced in memory after the copy would be read back first,
    // which puts a store and a load on the way from each value to the next.
    void ReadValue(void* p, USHORT n) {
        char* const pAt = pBufPos;
        if (n == 0) {
            if ((eState & STATE_LAST_MASK) != STATE_LAST_READ) Read(p, 0);
        } else if (__builtin_expect(pReadEnd - pAt >= std::ptrdiff_t(n), 1)) {
            std::memcpy(p, pAt, n);
            pBufPos = pAt + n;
        } else {
            Read(p, n);
        }
    }
    void WriteValue(const void* p, USHORT n) {
        char* const pAt = pBufPos;
        if (n == 0) {
            if ((eState & STATE_LAST_MASK) == STATE_LAST_WRITE) eState |= STATE_DIRTY;
        } else if (__builtin_expect(pWriteEnd - pAt >= std::ptrdiff_t(n), 1)) {
            std::memcpy(pAt, p, n);
            pBufPos = pAt + n;
        } else {
            Write(p, n);
        }
    }
    // One byte.  The reader also serves a byte given back with PutBack.
    void ReadByte(char& c) {
        char* const pAt = pBufPos;
        if (__builtin_expect(pByteEnd > pAt, 1)) {
            c = *pAt;
            pBufPos = pAt + 1;
        } else {
            Read(&c, 1);
        }
    }
    void WriteByte(char c) { WriteValue(&c, 1); }
    // A multi-byte integer or double of `n` (2, 4 or 8) bytes in the stream's number format:
    // the bytes are reversed when the format differs from the machine's own order.
    void ReadOrdered(void* p, USHORT n) {
        ReadValue(p, n);
        if (IsSwapped()) Reverse(static_cast<char*>(p), n);
    }
    void WriteOrdered(const void* p, USHORT n) {
        if (IsSwapped()) {
            char tmp[8];
            if (n > sizeof tmp) n = sizeof tmp;
            std::memcpy(tmp, p, n);
            Reverse(tmp, n);
            WriteValue(tmp, n);
        } else {
            WriteValue(p, n);
        }
    }

    // ---- Value operators --------------------------------------------------------------------
    // The binary forms every stored format of the library is made of:
    //   unsigned short, short                      2 bytes in the number format's order
    //   LONG, ULONG (int, unsigned int), long,     4 bytes in the number format's order; a
    //   unsigned long                              native 64-bit long is narrowed to 32 bits
    //   char, signed char, unsigned char           1 byte
    //   float                                      4 bytes in the machine's own order (the
    //                                              number format does not apply)
    //   double                                     8 IEEE 754 bytes in the number format's order
    // Each operator returns the stream so that calls chain.  They report nothing themselves: a
    // short read leaves the value partly unset and sets end of file, and the error word keeps
    // what the transfer met.  Values that fit in the buffer move without a call.
    RkStream& operator<<(USHORT n) {
        WriteWord(n);
        return *this;
    }
    RkStream& operator<<(SHORT n) { return *this << USHORT(n); }
    RkStream& operator<<(ULONG n) {
        WriteWord(n);
        return *this;
    }
    RkStream& operator<<(LONG n) { return *this << ULONG(n); }
    RkStream& operator<<(long n) { return *this << ULONG(n); }
    RkStream& operator<<(unsigned long n) { return *this << ULONG(n); }
    RkStream& operator<<(char c) {
        WriteByte(c);
        return *this;
    }
    RkStream& operator<<(signed char c) { return *this << char(c); }
    RkStream& operator<<(unsigned char c) { return *this << char(c); }
    RkStream& operator<<(float f) {
        WriteValue(&f, 4);
        return *this;
    }
    RkStream& operator<<(const double& d) {
        UINT64 u;
        std::memcpy(&u, &d, 8);
        WriteWord(u);
        return *this;
    }
    // The bytes of a zero-terminated text up to the zero, raw: no length, no terminator, no
    // character-set conversion.  Null writes nothing.
    RkStream& operator<<(const char* pText);
    RkStream& operator<<(const unsigned char* pText);
    // A 16-bit length in the number format's order, then the bytes without a terminating zero.
    // When the memory and stream character sets differ the text is converted first, and the
    // length written is that of the converted text.
    RkStream& operator<<(const String& rStr) {
        if (eMemoryCharSet != eStreamCharSet) return WriteConverted(rStr);
        // Nothing to convert: the caller's text goes out as it is, without a copy, in one step
        // when the length and the bytes both fit (what the two writes below would do).
        const USHORT nLen = rStr.Len();
        char* const pAt = pBufPos;
        if (__builtin_expect(pWordWriteEnd - pAt >= std::ptrdiff_t(2 + nLen), 1)) {
            std::memcpy(pAt, &nLen, 2);
            if (nLen) CopyBytes(pAt + 2, rStr.GetBuffer(), nLen);
            pBufPos = pAt + 2 + nLen;
            return *this;
        }
        *this << nLen;
        if (nLen) Write(rStr.GetBuffer(), nLen);
        return *this;
    }
    // Copies the rest of `rSource` (from its position to its end) into this stream, 0x8000
    // bytes at a time; stops early when this stream takes less than it is given.  A stream
    // copied into itself is left alone.  0x911 on this stream when no copy block can be had.
    RkStream& operator<<(RkStream& rSource);
    // Runs a manipulator such as endl.
    RkStream& operator<<(RkStream& (*pManip)(RkStream&)) { return pManip(*this); }

    RkStream& operator>>(USHORT& r) {
        ReadWord(r);
        return *this;
    }
    RkStream& operator>>(SHORT& r) {
        USHORT n = USHORT(r);
        *this >> n;
        r = SHORT(n);
        return *this;
    }
    RkStream& operator>>(ULONG& r) {
        ReadWord(r);
        return *this;
    }
    RkStream& operator>>(LONG& r) {
        ULONG n = ULONG(r);
        *this >> n;
        r = LONG(n);
        return *this;
    }
    // 32 bits from the stream, sign- or zero-extended into the native long.
    RkStream& operator>>(long& r) {
        ULONG n = ULONG(r);
        *this >> n;
        r = LONG(n);
        return *this;
    }
    RkStream& operator>>(unsigned long& r) {
        ULONG n = ULONG(r);
        *this >> n;
        r = n;
        return *this;
    }
    RkStream& operator>>(char& r) {
        ReadByte(r);
        return *this;
    }
    RkStream& operator>>(signed char& r) {
        char c = char(r);
        ReadByte(c);
        r = static_cast<signed char>(c);
        return *this;
    }
    RkStream& operator>>(unsigned char& r) {
        char c = char(r);
        ReadByte(c);
        r = static_cast<unsigned char>(c);
        return *this;
    }
    RkStream& operator>>(float& r) {
        ReadValue(&r, 4);
        return *this;
    }
    RkStream& operator>>(double& r) {
        UINT64 u;
        std::memcpy(&u, &r, 8);
        ReadWord(u);
        std::memcpy(&r, &u, 8);
        return *this;
    }
    // Reads the 16-bit length and that many bytes, converted from the stream to the memory
    // character set when the two differ; a length of 0 gives the empty string.  When fewer
    // bytes arrive the string holds those that did (end of file is set).  A length beyond
    // STRING_MAXLEN gives the first STRING_MAXLEN bytes and the rest are skipped, so the next
    // value is read from its own place.
    RkStream& operator>>(String& rStr) {
        // In one step when the length and the bytes are both at hand (what the reads below
        // would do).
        const char* const pAt = pBufPos;
        if (__builtin_expect(pWordReadEnd - pAt >= 2 && eMemoryCharSet == eStreamCharSet, 1)) {
            USHORT nAt;
            std::memcpy(&nAt, pAt, 2);
            if (nAt && nAt <= STRING_MAXLEN && pWordReadEnd - pAt >= std::ptrdiff_t(2 + nAt)) {
                pBufPos = const_cast<char*>(pAt) + 2 + nAt;
                eState &= BYTE(~STATE_EOF);
                if (nError == ERRCODE_IO_PENDING) nError = ERRCODE_NONE;
                CopyBytes(rStr.AllocBuffer(nAt), pAt + 2, nAt);
                return *this;
            }
        }
        USHORT nLen = 0;
        *this >> nLen;
        if (nLen == 0 || nLen > STRING_MAXLEN || eMemoryCharSet != eStreamCharSet)
            return ReadText(rStr, nLen);
        // The bytes go straight into the string's block; only a short read has to cut it.
        char* pText = rStr.AllocBuffer(nLen);
        const ULONG nGot = Read(pText, nLen);
        if (nGot != nLen) rStr.ReleaseBufferAccess(USHORT(nGot));
        return *this;
    }
    // Copies the rest of this stream into `rTarget` (see operator<<(RkStream&)).
    RkStream& operator>>(RkStream& rTarget);

    // ---- Lines ------------------------------------------------------------------------------
    // Reads one line: the bytes up to a CR or LF.  CR LF and LF CR are one line end, CR CR and
    // LF LF two (the second ends an empty line).  TRUE when a line was found (an empty line
    // before a line end counts); end of file is then cleared, and a last line without a line
    // end counts too.  FALSE with end of file when nothing is left; FALSE when an error (also
    // 0x31D, data pending) ends the reading, with `rLine` holding what was read.  A line longer
    // than STRING_MAXLEN is delivered in pieces: the next call goes on where this one stopped.
    BOOL ReadLine(String& rLine);
    // Writes the text (converted to the stream character set when the two differ) and the line
    // delimiter; TRUE when the error word is 0 afterwards (a warning also gives FALSE).
    BOOL WriteLine(const String& rLine);
    // Writes the text with each of its line ends (CR, LF, CR LF or LF CR) written as the line
    // delimiter, and a line delimiter after it; no character-set conversion.  TRUE when the
    // error word is 0 afterwards.
    BOOL WriteLines(const String& rLines);

    // ---- Text numbers -----------------------------------------------------------------------
    // Numbers as text in the C library's printf forms.  Width and precision (0: none) apply to
    // every number; the radix (8, 10 or 16; any other value counts as 10) to integers; a fill
    // character other than ' ' pads with '0'.  Each setter rebuilds the format prefix.
    //
    //   s.SetWidth(5); s.SetFillChar('0'); s.SetRadix(16);
    //   s.WriteNumber(255);                    // "000ff"
    void SetFillChar(char c) {
        cFiller = c;
        CreateFormatString();
    }
    char GetFillChar() const { return cFiller; }
    void SetRadix(BYTE n) {
        nRadix = n;
        CreateFormatString();
    }
    BYTE GetRadix() const { return nRadix; }
    void SetPrecision(BYTE n) {
        nPrecision = n;
        CreateFormatString();
    }
    BYTE GetPrecision() const { return nPrecision; }
    void SetWidth(BYTE n) {
        nWidth = n;
        CreateFormatString();
    }
    BYTE GetWidth() const { return nWidth; }
    void SetLeftJustify(BOOL bLeft) {
        bLeftJustify = bLeft ? TRUE : FALSE;
        CreateFormatString();
    }
    BOOL IsLeftJustify() const { return bLeftJustify; }
    // Builds the printf prefix ("%", then "-", "0", "*", ".*" as the settings ask) and notes
    // which of width and precision the format takes.
    void CreateFormatString();
    // The prefix built by CreateFormatString.
    const char* GetFormatString() const { return aFormatPrefix; }

    // Writes the number as text (no terminating zero).  A LONG in radix 8 or 16 is written as
    // its 32-bit pattern ("ffffffff" for -1).  A double takes no radix; its text is bounded.
    RkStream& WriteNumber(LONG n);
    RkStream& WriteNumber(ULONG n);
    RkStream& WriteNumber(const double& d);
    RkStream& WriteNumber(long n) { return WriteNumber(LONG(n)); }
    RkStream& WriteNumber(unsigned long n) { return WriteNumber(ULONG(n)); }
    // Skips white space and reads a number as the C library's conversion in the stream's radix
    // does, from a window of at most 20 characters, and leaves the position behind it.  Values
    // beyond 32 bits saturate.  A text with no number gives 0 and leaves the position alone,
    // without an error.  0x20D (value unchanged) when the stream is at its end or holds an
    // error before the number.
    RkStream& ReadNumber(LONG& r);
    RkStream& ReadNumber(ULONG& r);
    RkStream& ReadNumber(double& r);
    RkStream& ReadNumber(long& r) {
        LONG n = LONG(r);
        ReadNumber(n);
        r = n;
        return *this;
    }
    RkStream& ReadNumber(unsigned long& r) {
        ULONG n = ULONG(r);
        ReadNumber(n);
        r = n;
        return *this;
    }

    // ---- Scrambling -------------------------------------------------------------------------
    // Sets the key of the stream's light scrambler, which keeps stored bytes from being read
    // at a glance.  It is an obfuscation with a one-byte mask, not a protection of any kind.
    // The mask is derived from the key's bytes, in the way the file-format version
    // (SetVersion, set beforehand) chooses: up to RKSTREAM_KEY_VERSION_THRESHOLD all bytes
    // combined by exclusive-or, above it each byte combined and the mask rotated left by one
    // bit.  A derivation that gives 0 takes RKSTREAM_KEY_DEFAULT_MASK; an empty key switches
    // the scrambler off.  The buffer always holds plain bytes; they are scrambled on their
    // way to the underlying data and unscrambled on their way back.
    void SetKey(const String& rKey);
    const String& GetKey() const { return aKey; }

    // ---- Positioning and buffer control ---------------------------------------------------
    // Moves to `pos` (STREAM_SEEK_TO_END asks for the end); returns the position reached.
    // A position inside the buffered range moves no data.
    ULONG Seek(ULONG pos);
    // Seek relative to the current position; a target before the start is taken as 0.
    ULONG SeekRel(LONG offset);
    // The current position.
    ULONG Tell() const { return nBufFilePos + ULONG(pBufPos - pBuf); }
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
    // Puts the stream on another store and reloads the buffer from it; returns 0.  Bytes
    // written for the old store are flushed to it first.
    ErrorCode SetLockBytes(RkLockBytesRef& rStore);
    RkLockBytes* GetLockBytes() const { return xLockBytes.Get(); }

    // ---- Errors and end of file -----------------------------------------------------------
    ErrorCode GetError() const { return nError; }
    // Stores `code` only when the error word is 0: the first error (or warning) stays.
    void SetError(ErrorCode code) {
        if (nError == ERRCODE_NONE) {
            nError = code;
            // Bytes written straight into a block stop here, as the data operations would now
            // refuse them (see GetDirectData).
            if (eState & STATE_DIRECT) pWriteEnd = pWordWriteEnd = pBuf;
        }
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
    void SetCryptMask(BYTE mask) {
        if (eState & STATE_DIRECT) LeaveDirect();
        nCryptMask = mask;
    }

    // ---- Working straight in a block of memory --------------------------------------------
    // A stream whose data is one block of plain memory answers that block (with its number of
    // valid bytes and its size), so that once a transfer needs the data the fast paths read or
    // write the block itself instead of refilling and writing back the buffer.  Reading there
    // must deliver what GetData would; writing (`bWrite`) must store what PutData would, with
    // the block's end of data raised to where the writing stopped (SetDirectPos) and no growth:
    // a write that does not fit goes through the buffer and PutData as before.  Null (the
    // default) when the data cannot be reached that way.  Every other operation of the stream
    // leaves the block first (Seek and Flush stay in it), so the subclass sees its block only from
    // the data operations and after Flush.
    virtual char* GetDirectData(BOOL bWrite, ULONG& rEnd, ULONG& rSize);
    // Told the block position at which the fast paths stopped working in the block, and whether
    // they wrote there (the end of data is then raised to it); the base does nothing.
    virtual void SetDirectPos(ULONG nPos, BOOL bWritten);
    // For a subclass about to replace or free its block outside the data operations.
    void StopDirect() {
        if (eState & STATE_DIRECT) LeaveDirect();
    }
    BYTE GetCryptMask() const { return nCryptMask; }

    StreamOpenMode eStreamMode;  // kept by subclasses
    BOOL bIsWritable;            // Write refuses with 0xC10 when FALSE

private:
    enum : BYTE {
        STATE_DIRECT = 0x01,  // the fast paths work in the data's own block (see GetDirectData)
        STATE_EOF = 0x04,
        STATE_SWAP = 0x08,
        STATE_CONSISTENT = 0x10,
        STATE_DIRTY = 0x20,
        STATE_LAST_READ = 0x40,
        STATE_LAST_WRITE = 0x80,
        STATE_LAST_MASK = 0xC0
    };

    // A 2-, 4- or 8-byte word (USHORT, ULONG, UINT64) in the number format's order.  The fast
    // paths move the machine's own order (see ReadValue on their order of steps) up to the
    // word ends, which are those of the byte paths unless the order is reversed; reversed
    // order and the end of the buffer go out of line, which keeps the value in a register.
    void SyncWordEnds() {
        const bool bReversed = (eState & STATE_SWAP) != 0;
        pWordReadEnd = bReversed ? pBuf : pReadEnd;
        pWordWriteEnd = bReversed ? pBuf : pWriteEnd;
    }
    static USHORT Swap(USHORT v) { return __builtin_bswap16(v); }
    static ULONG Swap(ULONG v) { return __builtin_bswap32(v); }
    static UINT64 Swap(UINT64 v) { return __builtin_bswap64(v); }
    template <class T>
    void WriteWord(T v) {
        char* const pAt = pBufPos;
        if (__builtin_expect(pWordWriteEnd - pAt >= std::ptrdiff_t(sizeof v), 1)) {
            std::memcpy(pAt, &v, sizeof v);
            pBufPos = pAt + sizeof v;
        } else {
            WriteWordSlow(v);
        }
    }
    template <class T>
    [[gnu::noinline]] void WriteWordSlow(T v) {
        if (eState & STATE_SWAP) v = Swap(v);
        WriteValue(&v, sizeof v);
    }
    template <class T>
    void ReadWord(T& r) {
        char* const pAt = pBufPos;
        if (__builtin_expect(pWordReadEnd - pAt >= std::ptrdiff_t(sizeof r), 1)) {
            std::memcpy(&r, pAt, sizeof r);
            pBufPos = pAt + sizeof r;
        } else {
            ReadWordSlow(r);
        }
    }
    template <class T>
    [[gnu::noinline]] void ReadWordSlow(T& r) {
        ReadValue(&r, sizeof r);
        if (eState & STATE_SWAP) r = Swap(r);
    }

    // Copies n bytes (at least 1).  Texts and short records are mostly a few dozen bytes, for
    // which a call of the C library's copy costs more than the copy: up to 32 bytes move as two
    // overlapping words from each end (all loads before the stores).  (Inlined into a caller
    // that copies a few bytes into a small array, the wider branches, which never run there,
    // look to the compiler like accesses past the array: hence the pragmas.)
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#pragma GCC diagnostic ignored "-Wstringop-overread"
#endif
    static void CopyBytes(char* pTo, const char* pFrom, ULONG n) {
        if (__builtin_constant_p(n) || n > 32) {
            std::memcpy(pTo, pFrom, n);
        } else if (n >= 16) {
            CopyEnds<16>(pTo, pFrom, n);
        } else if (n >= 8) {
            CopyEnds<8>(pTo, pFrom, n);
        } else if (n >= 4) {
            CopyEnds<4>(pTo, pFrom, n);
        } else {
            const char a = pFrom[0], b = pFrom[n / 2], c = pFrom[n - 1];
            pTo[0] = a;
            pTo[n / 2] = b;
            pTo[n - 1] = c;
        }
    }
    template <unsigned W>
    static void CopyEnds(char* pTo, const char* pFrom, ULONG n) {
        char aHead[W], aTail[W];
        std::memcpy(aHead, pFrom, W);
        std::memcpy(aTail, pFrom + n - W, W);
        std::memcpy(pTo, aHead, W);
        std::memcpy(pTo + n - W, aTail, W);
    }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

    // Reversed byte order is the rare case: the test stays a predicted branch, not a select.
    bool IsSwapped() const { return __builtin_expect((eState & STATE_SWAP) != 0, 0); }

    static void Reverse(char* p, USHORT n) {
        for (USHORT i = 0, j = USHORT(n - 1); i < j; ++i, --j) {
            char t = p[i];
            p[i] = p[j];
            p[j] = t;
        }
    }

    // The buffer offset.
    USHORT BufPos() const { return USHORT(pBufPos - pBuf); }
    // The fast writer moves only the current pointer: while it is enabled the valid bytes reach
    // at least to the current place.
    USHORT BufLen() const {
        const USHORT pos = BufPos();
        return pWriteEnd != pBuf && pos > nBufActualLen ? pos : nBufActualLen;
    }
    void SettleBufLen() { nBufActualLen = BufLen(); }
    // Sets the limits of the fast paths from the state bits and the bytes left in the current
    // direction.  The valid length must be settled first.
    void SetFastEnds(ULONG nFree);
    ULONG ReadSlow(void* p, ULONG n);
    // operator<<(const String&) between two character sets.
    RkStream& WriteConverted(const String& rStr);
    // The rest of operator>>(String&) once its length `nLen` has been read: any length, and
    // the conversion between two character sets.
    RkStream& ReadText(String& rStr, USHORT nLen);
    // Moves the fast paths into the block that GetDirectData answers, at position `pos`, when
    // the block holds the `n` bytes to be transferred there; FALSE leaves everything as it was.
    // The buffer must hold nothing dirty.
    BOOL EnterDirect(BOOL bWrite, ULONG pos, ULONG n);
    // Back to the buffer, empty at the position reached in the block.
    void LeaveDirect();
    // The transfers that EnterDirect has just placed in the block.
    ULONG ReadDirect(char* p, ULONG n);
    ULONG WriteDirect(const char* p, ULONG n);
    BOOL ReadNumberText(char* pText, ULONG& rStart);
    void EndNumberText(ULONG nStart, ULONG nUsed);
    void WriteNumberText(const char* pText, int nLen);
    ULONG WriteSlow(const void* p, ULONG n);
    // The buffer machinery of stream.cpp, inlined there into the slow paths.
    void WriteBack();
    ULONG GetDataPlain(char* p, ULONG n);
    ULONG PutDataChecked(const char* p, ULONG n);

    RkLockBytesRef xLockBytes;  // the store of the base data operations
    ULONG nStorePos;         // where the base GetData/PutData act next in the byte store
    // The origin of the fast paths: the stream buffer, or the data's block while the stream works
    // in it (then the buffer stream position is 0 and the buffer offset is the block position).
    char* pBuf;
    char* pStreamBuf;        // the stream buffer (array allocation), null when unbuffered
    // The ends of the fast paths; each equals pBuf while its path is off.  ReadValue reads up to
    // pReadEnd (while the last transfer was a read), ReadByte up to pByteEnd (the same, or the
    // valid bytes after PutBack), WriteValue writes up to pWriteEnd (while the last transfer was
    // a write into a dirty buffer).
    char* pReadEnd;
    char* pByteEnd;
    char* pWriteEnd;
    // pReadEnd and pWriteEnd for the word paths, off (pBuf) while the byte order is reversed;
    // SyncWordEnds sets them after every change of the ends or of the order.
    char* pWordReadEnd;
    char* pWordWriteEnd;
    // The current place in the buffer; its offset is the buffer offset.  (Kept apart from pBuf:
    // a wide load of both right after the place moved would wait for the store.)
    char* pBufPos;
    USHORT nBufSize;         // bytes allocated; 0 = unbuffered
    USHORT nBufActualLen;    // bytes of the buffer that hold data (see BufLen)
    BYTE eState;             // STATE_* bits
    ErrorCode nError;        // the kept error word
    USHORT nNumberFormatInt;
    USHORT nCompressMode;
    LineEnd eLineDelimiter;
    TextEncoding eStreamCharSet;
    TextEncoding eMemoryCharSet;
    BYTE nCryptMask;
    String aKey;  // the scramble key text
    // Text-number settings of the value operators.
    char cFiller;
    BYTE nRadix;
    BYTE nPrecision;
    BYTE nWidth;
    BYTE nPrintfParams;
    BOOL bLeftJustify;
    char aFormatPrefix[8];  // "%" and the flags of the settings; at most "%-0*.*"
    ULONG nVersion;      // file-format version
    ULONG nBufFilePos;   // stream position of the first buffer byte
};

// Writes the line delimiter: CR, LF, or CR LF for any other value.
RkStream& endl(RkStream& rStr);

#endif
