// ZCodec and GZCodec: zlib compression between streams and memory.
//
// ZCodec compresses into the zlib format (RFC 1950) and decompresses zlib data; GZCodec
// decompresses gzip data (RFC 1952), whose member header it reads itself before inflating the
// raw deflate data behind it.  Both work on RkStream and do the actual coding through zlib.
//
//   ZCodec c;                                   // 32 KB buffers, memory level 8
//   c.BeginCompression(ZCODEC_DEFAULT);         // level 6, default strategy
//   c.Write(out, data, size);                   // or c.Compress(in, out)
//   if (c.EndCompression() < 0) ...             // finishes the data; -1 on any failure
//
//   GZCodec g;
//   g.BeginCompression(ZCODEC_DEFAULT);
//   LONG n;
//   while ((n = g.Read(in, buf, sizeof buf)) > 0) ...   // -1: bad or truncated data
//   BOOL whole = g.IsFinished();                // the end of the compressed data was reached
//   g.EndCompression();
//
// A codec runs one direction between BeginCompression and EndCompression; the first operation
// after BeginCompression fixes it, and operations of the other direction answer -1.  The input
// limit (SetBreak) bounds how many bytes decompression takes from the input stream, so that
// data arriving in pieces can be fed piece by piece: when the limit runs out the reading
// operations pause (they return what they produced, the codec not finished) instead of failing.
// Without a limit the input stream is taken to hold all of the data, and data that ends early
// is an error.
//
// Of gzip data the codec checks the header (and its CRC when present) and, at the end of the
// deflate data, the trailer's CRC-32 and length against what it produced; the trailer itself
// is never consumed.  Without a limit, bytes of it that no refill has taken yet are only looked
// at and stay in the input stream; bytes already taken, or taken under a limit, are held by
// the codec and counted by GetBreak.  Only the first member of a multi-member file is
// decompressed.
//
// Errors of the streams themselves stay in the streams; the codec notices them as data that
// went missing (a short read of the input, a short write of the output) and answers -1.
#ifndef QUARN_STREAM_ZCODEC_HPP
#define QUARN_STREAM_ZCODEC_HPP

#include <quarn/core/types.hpp>

class RkStream;
struct z_stream_s;

// Flags of BeginCompression: bits 0-7 the compression level, bits 8-15 the strategy.
constexpr ULONG ZCODEC_NO_COMPRESSION = 0x00000000;
constexpr ULONG ZCODEC_BEST_SPEED = 0x00000001;
constexpr ULONG ZCODEC_DEFAULT_COMPRESSION = 0x00000006;
constexpr ULONG ZCODEC_BEST_COMPRESSION = 0x00000009;
constexpr ULONG ZCODEC_DEFAULT_STRATEGY = 0x00000000;
constexpr ULONG ZCODEC_FILTERED = 0x00000100;
constexpr ULONG ZCODEC_HUFFMAN_ONLY = 0x00000200;
constexpr ULONG ZCODEC_RLE = 0x00000300;
constexpr ULONG ZCODEC_FIXED = 0x00000400;
// Keep a CRC of the compressed bytes (those written when compressing, those read when
// decompressing); see SetCRC.
constexpr ULONG ZCODEC_UPDATE_CRC = 0x00010000;
// The input is gzip data (GZCodec sets it).
constexpr ULONG ZCODEC_GZ_LIB = 0x00020000;
constexpr ULONG ZCODEC_DEFAULT = ZCODEC_DEFAULT_COMPRESSION | ZCODEC_DEFAULT_STRATEGY;

// The input limit that means "no limit".
constexpr ULONG ZCODEC_NO_BREAK = 0xFFFFFFFF;

class ZCodec {
public:
    // Buffer sizes for input and output (0 is taken as 1) and the memory level of compression
    // (1 to 9).  Buffers are allocated when a direction begins.  When the memory for zlib's
    // record cannot be had, every operation answers -1.
    ZCodec(ULONG nInBufSize, ULONG nOutBufSize, ULONG nMemLevel);
    // 32 KB buffers, memory level 8.
    ZCodec();
    ZCodec(const ZCodec&) = delete;
    ZCodec& operator=(const ZCodec&) = delete;
    // Releases zlib's state and the buffers of a direction still active, without touching its
    // streams: compressed data not finished with EndCompression is dropped.
    virtual ~ZCodec();

    // Makes the codec idle with `nFlags` (ZCODEC_* bits): no streams, no limit, not finished.
    // A direction still active is released first, as by the destructor.  The CRC is kept.
    virtual void BeginCompression(ULONG nFlags);
    // Ends the direction: compression writes the rest of the compressed data to the output
    // stream.  Returns the total count of input bytes (compression) or output bytes
    // (decompression), 0 for a codec that did nothing, -1 when anything failed.  Decompression
    // stopped before the end (see IsFinished) is not a failure here.
    virtual LONG EndCompression();

    // Compresses everything `rIn` delivers into `rOut`; returns the count of input bytes taken
    // by this call, -1 on failure.
    LONG Compress(RkStream& rIn, RkStream& rOut);
    // Compresses `nSize` bytes into `rOut`; returns nSize, -1 on failure.
    LONG Write(RkStream& rOut, const BYTE* pData, ULONG nSize);

    // Decompresses from `rIn` into `rOut` until the end of the compressed data or of the input
    // limit; returns the count of output bytes of this call, 0 once finished, -1 for bad,
    // truncated or unreadable data or a short write to `rOut`.
    LONG Decompress(RkStream& rIn, RkStream& rOut);
    // Decompresses up to `nSize` bytes into `pData`; returns the count produced, 0 once
    // finished, -1 for bad or truncated data.  A count below nSize with the codec not finished
    // means the input limit ran out (or `rIn` holds 0x31D, data pending): feed more and read
    // again.
    LONG Read(RkStream& rIn, BYTE* pData, ULONG nSize);
    // As Read, but takes from `rIn` only bytes that it already holds: when it holds none, sets
    // 0x31D (data pending) on `rIn` and returns the count produced so far.
    LONG ReadAsynchron(RkStream& rIn, BYTE* pData, ULONG nSize);

    // The input limit of decompression: bytes still allowed to be read from the input stream
    // (ZCODEC_NO_BREAK: none).  The gzip header is read outside the limit and in one go, by
    // ReadAsynchron too: the first piece of input must hold all of it, else the reading
    // operations answer -1.
    void SetBreak(ULONG nInToRead);
    // The limit plus the input bytes the codec holds but has not decompressed yet;
    // ZCODEC_NO_BREAK while no limit is set.
    ULONG GetBreak() const;
    // TRUE once decompression reached the end of the compressed data (for gzip: with a
    // matching trailer).
    BOOL IsFinished() const { return bFinished; }

    // The CRC kept under ZCODEC_UPDATE_CRC: seed it here, read it when done.  The CRC is that
    // of ISO 3309 / ITU-T V.42 without the initial and final inversion, so seeding with
    // 0xFFFFFFFF and inverting the result gives the usual CRC-32.
    void SetCRC(ULONG nCRC) { nCRC_ = nCRC; }
    ULONG GetCRC() const { return nCRC_; }
    // The CRC (as above) of the four bytes of `nValue`, most significant first.
    static ULONG UpdateCRC(ULONG nCRC, ULONG nValue);
    // The CRC of `nSize` bytes (nothing when nSize <= 0).
    static ULONG UpdateCRC(ULONG nCRC, const BYTE* pData, LONG nSize);

private:
    enum : ULONG { STATE_IDLE = 0, STATE_DECOMPRESS = 1, STATE_COMPRESS = 3 };

    bool BeginDirection(ULONG nState, RkStream* pIn);
    bool ReadGzHeader(RkStream& rIn);
    bool AllocOutBuf();
    bool Refill(bool bAsync);
    int CheckTrailer(bool bAsync);
    void FlushOutput();
    void InflateInto(RkStream& rIn, bool bAsync, bool bToStream);
    void Release();

    ULONG nState;
    BOOL bOk;
    BOOL bFinished;
    BOOL bStreamEnd;   // zlib reached the end of the deflate data (gzip: trailer still to check)
    BOOL bZlibInit;    // zlib's state was set up and must be ended
    ULONG nMemLevel;
    RkStream* pIStm;
    BYTE* pInBuf;
    ULONG nInBufSize;
    ULONG nInToRead;
    RkStream* pOStm;
    BYTE* pOutBlock;   // the allocation holding pOutBuf
    BYTE* pOutBuf;
    ULONG nOutBufSize;
    ULONG nCRC_;
    ULONG nOutCRC;     // CRC-32 of the output of gzip data, for the trailer
    ULONG nTrailer;    // bytes of the gzip trailer held in aTrailer
    BYTE aTrailer[8];
    ULONG nFlags;
    z_stream_s* pZ;
};

// The codec for gzip input: BeginCompression adds ZCODEC_GZ_LIB.  Compression still writes
// the zlib format.
class GZCodec : public ZCodec {
public:
    GZCodec() = default;
    GZCodec(ULONG nInBufSize, ULONG nOutBufSize, ULONG nMemLevel)
        : ZCodec(nInBufSize, nOutBufSize, nMemLevel) {}
    ~GZCodec() override;
    void BeginCompression(ULONG nFlags) override;
};

#endif
