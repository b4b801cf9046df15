// ZCodec and GZCodec over zlib.
#include <quarn/stream/stream.hpp>
#include <quarn/stream/zcodec.hpp>

#define ZLIB_CONST
#include <zlib.h>

#include <cstring>
#include <new>

namespace {

constexpr ULONG kDefaultBufSize = 0x8000;
constexpr ULONG kDefaultMemLevel = 8;

// gzip member header (RFC 1952): flag bits and the fixed part.
constexpr BYTE kGzFlagHcrc = 0x02;
constexpr BYTE kGzFlagExtra = 0x04;
constexpr BYTE kGzFlagName = 0x08;
constexpr BYTE kGzFlagComment = 0x10;
constexpr BYTE kGzFlagsKnown = 0x1F;
constexpr ULONG kGzFixedHeader = 10;
constexpr ULONG kGzTrailer = 8;

ULONG Le32(const BYTE* p) {
    return ULONG(p[0]) | ULONG(p[1]) << 8 | ULONG(p[2]) << 16 | ULONG(p[3]) << 24;
}

// Reads exactly `n` bytes and folds them into the header CRC.
bool ReadHeaderBytes(RkStream& rIn, BYTE* p, ULONG n, uLong& rCrc) {
    if (rIn.Read(p, n) != n) return false;
    rCrc = crc32(rCrc, p, n);
    return true;
}

// Skips a zero-terminated field; false when the input ends first.
bool SkipHeaderText(RkStream& rIn, uLong& rCrc) {
    BYTE c;
    do {
        if (!ReadHeaderBytes(rIn, &c, 1, rCrc)) return false;
    } while (c != 0);
    return true;
}

ULONG Min(ULONG a, ULONG b) { return a < b ? a : b; }

// Bytes the stream holds after its current position (found by seeking to the end and back).
ULONG Available(RkStream& rIn) {
    const ULONG pos = rIn.Tell();
    const ULONG end = rIn.Seek(STREAM_SEEK_TO_END);
    rIn.Seek(pos);
    return end > pos ? end - pos : 0;
}

}  // namespace

ZCodec::ZCodec(ULONG nInBufSize_, ULONG nOutBufSize_, ULONG nMemLevel_)
    : nState(STATE_IDLE),
      bOk(TRUE),
      bFinished(FALSE),
      bStreamEnd(FALSE),
      bZlibInit(FALSE),
      nMemLevel(nMemLevel_),
      pIStm(nullptr),
      pInBuf(nullptr),
      nInBufSize(nInBufSize_ ? nInBufSize_ : 1),
      nInToRead(ZCODEC_NO_BREAK),
      pOStm(nullptr),
      pOutBlock(nullptr),
      pOutBuf(nullptr),
      nOutBufSize(nOutBufSize_ ? nOutBufSize_ : 1),
      nCRC_(0),
      nOutCRC(0),
      nTrailer(0),
      aTrailer(),
      nFlags(ZCODEC_DEFAULT),
      pZ(new (std::nothrow) z_stream()) {}

ZCodec::ZCodec() : ZCodec(kDefaultBufSize, kDefaultBufSize, kDefaultMemLevel) {}

ZCodec::~ZCodec() {
    Release();
    delete pZ;
}

void ZCodec::Release() {
    if (bZlibInit) {
        if (nState == STATE_COMPRESS)
            deflateEnd(pZ);
        else
            inflateEnd(pZ);
        bZlibInit = FALSE;
    }
    delete[] pInBuf;
    pInBuf = nullptr;
    delete[] pOutBlock;
    pOutBlock = nullptr;
    pOutBuf = nullptr;
    pIStm = nullptr;
    pOStm = nullptr;
    nState = STATE_IDLE;
}

void ZCodec::BeginCompression(ULONG nFlags_) {
    Release();
    if (pZ) *pZ = z_stream();
    nFlags = nFlags_;
    bOk = TRUE;
    bFinished = FALSE;
    bStreamEnd = FALSE;
    nInToRead = ZCODEC_NO_BREAK;
    nOutCRC = 0;
    nTrailer = 0;
}

// The output buffer sits between zlib's own blocks: deflate's pending buffer, allocated just
// before it, is copied into it, and inflate copies it into its window, allocated just after.
// Blocks that follow each other directly are 16 bytes apart modulo 4096, which makes those
// copies stall on 4K aliasing (about a tenth of the whole inflate time), so the buffer keeps
// half a page of distance on either side.
bool ZCodec::AllocOutBuf() {
    if (!pOutBlock) {
        const ULONG pad = 2048;
        const ULONG tail = ((pad - nOutBufSize) & 4095);
        pOutBlock = new (std::nothrow) BYTE[size_t(nOutBufSize) + pad + tail];
        pOutBuf = pOutBlock ? pOutBlock + pad : nullptr;
    }
    return pOutBuf != nullptr;
}

// Fixes the direction on the first operation after BeginCompression.  False when the codec
// already runs the other direction.
bool ZCodec::BeginDirection(ULONG nNewState, RkStream* pIn) {
    if (nState != STATE_IDLE) return nState == nNewState;
    nState = nNewState;
    if (!pZ) {
        bOk = FALSE;
        return true;
    }
    if (nNewState == STATE_COMPRESS) {
        const int level = int(nFlags & 0xFF);
        const int strategy = int((nFlags >> 8) & 0xFF);
        bOk = deflateInit2(pZ, level, Z_DEFLATED, MAX_WBITS, int(nMemLevel), strategy) == Z_OK;
        bZlibInit = bOk;
        if (bOk && !AllocOutBuf()) bOk = FALSE;
        if (bOk) {
            pZ->next_out = pOutBuf;
            pZ->avail_out = nOutBufSize;
        }
        return true;
    }
    const bool gzip = (nFlags & ZCODEC_GZ_LIB) != 0;
    if (gzip) bOk = ReadGzHeader(*pIn);
    if (bOk) {
        bOk = (gzip ? inflateInit2(pZ, -MAX_WBITS) : inflateInit(pZ)) == Z_OK;
        bZlibInit = bOk;
    }
    if (bOk) {
        pInBuf = new (std::nothrow) BYTE[nInBufSize];
        if (!pInBuf) bOk = FALSE;
    }
    return true;
}

// The gzip member header: magic, method 8, no unknown flags, then the optional fields.  The
// FEXTRA length is two little-endian bytes whatever the stream's number format; FHCRC, when
// present, must match the low 16 bits of the CRC-32 of the header before it.
bool ZCodec::ReadGzHeader(RkStream& rIn) {
    uLong crc = crc32(0, Z_NULL, 0);
    BYTE h[kGzFixedHeader];
    if (!ReadHeaderBytes(rIn, h, kGzFixedHeader, crc)) return false;
    if (h[0] != 0x1F || h[1] != 0x8B || h[2] != Z_DEFLATED || h[3] > kGzFlagsKnown) return false;
    const BYTE flg = h[3];
    if (flg & kGzFlagExtra) {
        BYTE len[2];
        if (!ReadHeaderBytes(rIn, len, 2, crc)) return false;
        ULONG xlen = ULONG(len[0]) | ULONG(len[1]) << 8;
        BYTE skip[256];
        while (xlen) {
            const ULONG n = Min(xlen, sizeof skip);
            if (!ReadHeaderBytes(rIn, skip, n, crc)) return false;
            xlen -= n;
        }
    }
    if ((flg & kGzFlagName) && !SkipHeaderText(rIn, crc)) return false;
    if ((flg & kGzFlagComment) && !SkipHeaderText(rIn, crc)) return false;
    if (flg & kGzFlagHcrc) {
        BYTE c[2];
        if (rIn.Read(c, 2) != 2) return false;
        if ((ULONG(c[0]) | ULONG(c[1]) << 8) != (crc & 0xFFFF)) return false;
    }
    return true;
}

// Gives zlib the next piece of input, as much as the buffer and the limit allow.  For
// ReadAsynchron only what the stream already holds is read; false (and 0x31D on the stream)
// when it holds nothing.
bool ZCodec::Refill(bool bAsync) {
    ULONG ask = Min(nInBufSize, nInToRead);
    if (bAsync) {
        const ULONG avail = Available(*pIStm);
        if (!avail) {
            pIStm->SetError(ERRCODE_IO_PENDING);
            return false;
        }
        ask = Min(ask, avail);
    }
    const ULONG got = pIStm->Read(pInBuf, ask);
    pZ->next_in = pInBuf;
    pZ->avail_in = got;
    if (nInToRead != ZCODEC_NO_BREAK) nInToRead -= ask;
    if (nFlags & ZCODEC_UPDATE_CRC) nCRC_ = ULONG(~crc32_z(~uLong(nCRC_) & 0xFFFFFFFF, pInBuf, got));
    return true;
}

// Checks the gzip trailer once the deflate data has ended: 1 it matches, 0 not all of it is
// there yet (the limit ran out or the data is pending), -1 it differs or the input ended
// before it.  The trailer is never treated as consumed: the bytes the codec holds count in
// GetBreak.  Without a limit the bytes it does not hold yet are only looked at, and the
// stream is put back where it was; with a limit (input handed over in pieces, the stream
// reused for the next piece) they are taken like a refill and kept until all eight are there.
int ZCodec::CheckTrailer(bool bAsync) {
    while (nTrailer < kGzTrailer && pZ->avail_in) {
        aTrailer[nTrailer++] = *pZ->next_in++;
        --pZ->avail_in;
    }
    BYTE t[kGzTrailer];
    std::memcpy(t, aTrailer, nTrailer);
    if (nTrailer < kGzTrailer) {
        const ULONG need = kGzTrailer - nTrailer;
        const ULONG ask = Min(need, nInToRead);
        if (!ask) return 0;
        if (bAsync && Available(*pIStm) < ask) {
            pIStm->SetError(ERRCODE_IO_PENDING);
            return 0;
        }
        const ULONG pos = pIStm->Tell();
        const ULONG got = pIStm->Read(t + nTrailer, ask);
        const bool pending = pIStm->GetError() == ERRCODE_IO_PENDING;
        if (nInToRead == ZCODEC_NO_BREAK) {
            pIStm->Seek(pos);
            if (got < ask) return pending ? 0 : -1;
        } else {
            nInToRead -= ask;
            if (nFlags & ZCODEC_UPDATE_CRC) nCRC_ = UpdateCRC(nCRC_, t + nTrailer, LONG(got));
            std::memcpy(aTrailer + nTrailer, t + nTrailer, got);
            nTrailer += got;
            if (nTrailer < kGzTrailer) return got < ask && nInToRead && !pending ? -1 : 0;
        }
    }
    return Le32(t) == nOutCRC && Le32(t + 4) == ULONG(pZ->total_out) ? 1 : -1;
}

// Hands what zlib has produced to the output stream and gives zlib the whole buffer again.
void ZCodec::FlushOutput() {
    const ULONG have = nOutBufSize - pZ->avail_out;
    if (have) {
        if (nState == STATE_COMPRESS && (nFlags & ZCODEC_UPDATE_CRC))
            nCRC_ = ULONG(~crc32_z(~uLong(nCRC_) & 0xFFFFFFFF, pOutBuf, have));
        if (pOStm->Write(pOutBuf, have) != have) bOk = FALSE;
    }
    pZ->next_out = pOutBuf;
    pZ->avail_out = nOutBufSize;
}

// The decompression loop shared by Decompress (output into the codec's buffer, written out
// whenever it is full) and Read / ReadAsynchron (output into the caller's memory until full).
void ZCodec::InflateInto(RkStream& rIn, bool bAsync, bool bToStream) {
    const bool gzip = (nFlags & ZCODEC_GZ_LIB) != 0;
    while (bOk) {
        if (bStreamEnd) {
            const int r = CheckTrailer(bAsync);
            if (r < 0) bOk = FALSE;
            if (r > 0) bFinished = TRUE;
            break;
        }
        if (!pZ->avail_out) {
            if (!bToStream) break;
            FlushOutput();
            if (!bOk) break;
        }
        bool pending = false;
        if (!pZ->avail_in && nInToRead) pending = !Refill(bAsync);
        const Bytef* before = pZ->next_out;
        const int err = inflate(pZ, Z_NO_FLUSH);
        if (gzip) nOutCRC = ULONG(crc32_z(nOutCRC, before, size_t(pZ->next_out - before)));
        if (err == Z_STREAM_END) {
            bStreamEnd = TRUE;
            if (!gzip) {
                bFinished = TRUE;
                break;
            }
            continue;
        }
        if (err == Z_BUF_ERROR) {
            // No progress without more input.  A pause while the limit has run out or the
            // input is still arriving; otherwise the input stream has ended before the
            // compressed data did.
            if (!pZ->avail_in && nInToRead && !pending && rIn.GetError() != ERRCODE_IO_PENDING)
                bOk = FALSE;
            break;
        }
        // Anything else (corrupt data, a preset dictionary we do not have, no memory) is fatal.
        if (err != Z_OK) bOk = FALSE;
    }
}

LONG ZCodec::Decompress(RkStream& rIn, RkStream& rOut) {
    if (nState == STATE_COMPRESS) return -1;
    if (bFinished) return 0;
    pIStm = &rIn;
    pOStm = &rOut;
    if (!BeginDirection(STATE_DECOMPRESS, &rIn) || !bOk) return -1;
    if (!AllocOutBuf()) {
        bOk = FALSE;
        return -1;
    }
    pZ->next_out = pOutBuf;
    pZ->avail_out = nOutBufSize;
    const uLong start = pZ->total_out;
    InflateInto(rIn, false, true);
    FlushOutput();
    return bOk ? LONG(pZ->total_out - start) : -1;
}

LONG ZCodec::Read(RkStream& rIn, BYTE* pData, ULONG nSize) {
    if (nState == STATE_COMPRESS) return -1;
    if (bFinished) return 0;
    pIStm = &rIn;
    if (!BeginDirection(STATE_DECOMPRESS, &rIn) || !bOk) return -1;
    pZ->next_out = pData;
    pZ->avail_out = pData ? nSize : 0;
    InflateInto(rIn, false, false);
    const ULONG produced = (pData ? nSize : 0) - pZ->avail_out;
    pZ->next_out = nullptr;
    pZ->avail_out = 0;
    return bOk ? LONG(produced) : -1;
}

LONG ZCodec::ReadAsynchron(RkStream& rIn, BYTE* pData, ULONG nSize) {
    if (nState == STATE_COMPRESS) return -1;
    if (bFinished) return 0;
    pIStm = &rIn;
    if (!BeginDirection(STATE_DECOMPRESS, &rIn) || !bOk) return -1;
    pZ->next_out = pData;
    pZ->avail_out = pData ? nSize : 0;
    InflateInto(rIn, true, false);
    const ULONG produced = (pData ? nSize : 0) - pZ->avail_out;
    pZ->next_out = nullptr;
    pZ->avail_out = 0;
    return bOk ? LONG(produced) : -1;
}

LONG ZCodec::Compress(RkStream& rIn, RkStream& rOut) {
    if (nState == STATE_DECOMPRESS) return -1;
    pIStm = &rIn;
    pOStm = &rOut;
    if (!BeginDirection(STATE_COMPRESS, nullptr) || !bOk) return -1;
    if (!pInBuf) pInBuf = new (std::nothrow) BYTE[nInBufSize];
    if (!pInBuf) {
        bOk = FALSE;
        return -1;
    }
    ULONG total = 0;
    while (bOk) {
        const ULONG got = rIn.Read(pInBuf, nInBufSize);
        if (!got) break;
        total += got;
        pZ->next_in = pInBuf;
        pZ->avail_in = got;
        while (pZ->avail_in && bOk) {
            if (!pZ->avail_out) {
                FlushOutput();
                if (!bOk) break;
            }
            if (deflate(pZ, Z_NO_FLUSH) < 0) bOk = FALSE;
        }
    }
    pZ->avail_in = 0;
    return bOk ? LONG(total) : -1;
}

LONG ZCodec::Write(RkStream& rOut, const BYTE* pData, ULONG nSize) {
    if (nState == STATE_DECOMPRESS) return -1;
    pOStm = &rOut;
    if (!BeginDirection(STATE_COMPRESS, nullptr) || !bOk) return -1;
    if (!pData) nSize = 0;
    pZ->next_in = pData;
    pZ->avail_in = nSize;
    while (pZ->avail_in && bOk) {
        if (!pZ->avail_out) {
            FlushOutput();
            if (!bOk) break;
        }
        if (deflate(pZ, Z_NO_FLUSH) < 0) bOk = FALSE;
    }
    if (bOk && !pZ->avail_out) FlushOutput();
    pZ->next_in = nullptr;
    pZ->avail_in = 0;
    return bOk ? LONG(nSize) : -1;
}

LONG ZCodec::EndCompression() {
    if (nState == STATE_IDLE) return 0;
    LONG result = 0;
    if (nState == STATE_COMPRESS) {
        if (bOk && bZlibInit) {
            FlushOutput();
            while (bOk) {
                const int err = deflate(pZ, Z_FINISH);
                if (err == Z_STREAM_END) break;
                if (err < 0) {
                    bOk = FALSE;
                    break;
                }
                FlushOutput();
            }
            if (bOk) FlushOutput();
        }
        if (pZ) result = LONG(pZ->total_in);
    } else if (pZ) {
        result = LONG(pZ->total_out);
    }
    Release();
    return bOk ? result : -1;
}

void ZCodec::SetBreak(ULONG nInToRead_) { nInToRead = nInToRead_; }

ULONG ZCodec::GetBreak() const {
    if (nInToRead == ZCODEC_NO_BREAK) return ZCODEC_NO_BREAK;
    const ULONG held = nState == STATE_DECOMPRESS && pZ ? ULONG(pZ->avail_in) + nTrailer : 0;
    return nInToRead + held;
}

ULONG ZCodec::UpdateCRC(ULONG nCRC, ULONG nValue) {
    const BYTE b[4] = {BYTE(nValue >> 24), BYTE(nValue >> 16), BYTE(nValue >> 8), BYTE(nValue)};
    return UpdateCRC(nCRC, b, 4);
}

// zlib's crc32 inverts on the way in and out; undoing both gives the plain table CRC.
ULONG ZCodec::UpdateCRC(ULONG nCRC, const BYTE* pData, LONG nSize) {
    if (nSize <= 0 || !pData) return nCRC;
    return ULONG(~crc32_z(~uLong(nCRC) & 0xFFFFFFFF, pData, size_t(nSize)));
}

GZCodec::~GZCodec() = default;

void GZCodec::BeginCompression(ULONG nFlags_) { ZCodec::BeginCompression(nFlags_ | ZCODEC_GZ_LIB); }
