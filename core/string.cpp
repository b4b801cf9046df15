// String blocks, construction, assignment, editing, case, comparison and buffer access.
#include <quarn/core/string.hpp>
#include <quarn/core/textenc.hpp>

#include <fen/fen.hpp>

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "core/string_impl.hpp"

using namespace stringimpl;

StringData String::maEmptyData = {0, 0, {0}};

// ---- Blocks ------------------------------------------------------------------------------

namespace stringimpl {

__thread SmallBlockCache tCache __attribute__((tls_model("initial-exec")));

namespace {

struct SmallBlockCloser {
    bool mbUsed = false;
    ~SmallBlockCloser() {
        SmallBlockCache& c = tCache;
        if (c.mnSpare > SPARE_EMPTY) kvt_freeMemory(reinterpret_cast<void*>(c.mnSpare));
        c.mnSpare = SPARE_OFF;
        c.mnLimit = 0;
        c.mbClosed = true;
        while (c.mnCount) kvt_freeMemory(c.maBlocks[--c.mnCount]);
    }
};
thread_local SmallBlockCloser tCloser;

inline bool IsSmallText(const StringData* p) {
    return p->mnLen <= SMALL_BLOCK_SIZE - HEADER_SIZE - 1;
}

// FreeBlock's rarer cases: the first block this thread gives back (which sets up the closer),
// a full cache, a thread that is ending, a longer text.
[[gnu::noinline]] void FreeBlockSlow(StringData* p) {
    SmallBlockCache& c = tCache;
    if (IsSmallText(p)) {
        if (c.mnCount < c.mnLimit) {
            c.maBlocks[c.mnCount++] = p;
            return;
        }
        if (c.mnLimit == 0 && !c.mbClosed) {
            tCloser.mbUsed = true;  // constructs the closer, which runs at thread end
            c.mnLimit = CACHE_SLOTS;
            c.mnSpare = reinterpret_cast<std::uintptr_t>(p);
            return;
        }
    }
    kvt_freeMemory(p);
}

// Gives a block's memory back: a short text's block to this thread's cache while it has room,
// any other to the allocator.
inline void FreeBlock(StringData* p) {
    SmallBlockCache& c = tCache;
    if (__builtin_expect(c.mnSpare == SPARE_EMPTY && IsSmallText(p), 1)) {
        c.mnSpare = reinterpret_cast<std::uintptr_t>(p);
        return;
    }
    FreeBlockSlow(p);
}

}  // namespace

StringData* AllocBlockSlow(std::size_t nSize) {
    return static_cast<StringData*>(kvt_allocateMemory(BlockSize(nSize)));
}

StringData* ReallocBlock(StringData* p, std::size_t nSize) {
    return static_cast<StringData*>(kvt_reallocateMemory(p, BlockSize(nSize)));
}

StringData* NewData(const char* pStr, USHORT nLen) {
    StringData* p = AllocData(nLen);
    std::memcpy(p->maStr, pStr, nLen);
    return p;
}

namespace {

// ReleaseData for a block that other handles may share, a grown block, or the static empty
// block.
[[gnu::noinline]] void ReleaseRare(StringData* p) {
    LONG nCount = RefCount(p);
    if (nCount == 0) return;  // the static empty block
    if (nCount == 1 || (pdm_decrementInterlockedCount(&p->mnRefCount) & REF_COUNTMASK) == 0)
        FreeBlock(p);
}

}  // namespace

void ReleaseData(StringData* p) {
    // The commonest case in one test: the sole handle of a block made at its size.
    if (__builtin_expect(RefWord(p) == 1, 1)) return FreeBlock(p);
    ReleaseRare(p);
}

StringData* ShareData(StringData* p) {
    LONG nCount = RefCount(p);
    if (nCount == 0) return p;
    if (nCount < REF_SHARECAP) {
        // Two threads may pass the test above together; the one that overshoots backs out.
        if ((pdm_incrementInterlockedCount(&p->mnRefCount) & REF_COUNTMASK) <= REF_SHARECAP)
            return p;
        pdm_decrementInterlockedCount(&p->mnRefCount);
    }
    return NewData(p->maStr, p->mnLen);
}

}  // namespace stringimpl

namespace {

// True when p points into the characters (or the terminator) of the block.
inline bool PointsInto(const StringData* pData, const char* p) {
    auto n = reinterpret_cast<std::uintptr_t>(p);
    auto nBegin = reinterpret_cast<std::uintptr_t>(pData->maStr);
    return n >= nBegin && n <= nBegin + pData->mnLen;
}

inline StringCompare ToCompare(int n) {
    // The result says where the argument lies: a positive n means it sorts before the string.
    return n == 0 ? COMPARE_EQUAL : (n < 0 ? COMPARE_GREATER : COMPARE_LESS);
}

// Lower-case map of every byte: 'A'-'Z' to 'a'-'z', every other byte to itself.
struct LowerTable {
    unsigned char maMap[256];
    constexpr LowerTable() : maMap() {
        for (int i = 0; i < 256; ++i)
            maMap[i] = static_cast<unsigned char>(i >= 'A' && i <= 'Z' ? i + 32 : i);
    }
};
constexpr LowerTable aLowerTable;

inline int LowerSigned(char c) {
    return static_cast<signed char>(aLowerTable.maMap[static_cast<unsigned char>(c)]);
}

inline const char* NotNull(const char* p) {
    return p ? p : "";
}

// The length of the leading part of two texts (both readable for n bytes) that is passed over
// in whole blocks because the blocks are equal when lower-cased and hold no zero byte in the
// first text.  The block that holds a difference or the end is left to the byte loop.
#if defined(__x86_64__) && defined(__GNUC__)
// 'A'-'Z' become 'a'-'z': adding 0x3F moves 'A'-'Z' to the 26 lowest signed byte values.
#define QUARN_LOWER_BYTES(type, v, add, cmpgt, and_, set1)                                    \
    add(v, and_(cmpgt(set1(char(-128 + 26)), add(v, set1(0x3F))), set1(0x20)))

// Lanes of all ones where the bytes of a and b are equal when lower-cased: where a is a
// letter, both with the case bit set must agree; elsewhere the bytes themselves.
__attribute__((target("avx2"))) inline __m256i SameAvx2(__m256i a, __m256i b) {
    const __m256i bit = _mm256_set1_epi8(0x20);
    // 'a'-'z' plus 0x1F are the 26 lowest signed byte values.
    __m256i lower = _mm256_or_si256(a, bit);
    __m256i letter = _mm256_cmpgt_epi8(_mm256_set1_epi8(char(-128 + 26)),
                                       _mm256_add_epi8(lower, _mm256_set1_epi8(0x1F)));
    __m256i caseBit = _mm256_and_si256(letter, bit);
    return _mm256_cmpeq_epi8(_mm256_or_si256(a, caseBit), _mm256_or_si256(b, caseBit));
}

__attribute__((target("avx2"))) inline __m256i Load32(const char* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

__attribute__((target("avx2"))) inline unsigned BadBytesAvx2(const char* p1, const char* p2) {
    __m256i a = Load32(p1);
    __m256i good = _mm256_andnot_si256(_mm256_cmpeq_epi8(a, _mm256_setzero_si256()),
                                       SameAvx2(a, Load32(p2)));
    return ~unsigned(_mm256_movemask_epi8(good));
}

__attribute__((target("avx2"))) size_t EqualBlocksAvx2(const char* p1, const char* p2,
                                                        size_t n) {
    if (n < 32) return 0;
    if (unsigned nBad = BadBytesAvx2(p1, p2)) return __builtin_ctz(nBad);
    // On from where p1 is aligned, so that its loads never straddle two cache lines (the
    // bytes between are passed over again, which is harmless).
    size_t i = 32 - (reinterpret_cast<std::uintptr_t>(p1) & 31);
    // 128 bytes a round: one zero test over the bytewise minimum and one mask for all four.
    for (; n - i >= 128; i += 128) {
        __m256i a0 = Load32(p1 + i), a1 = Load32(p1 + i + 32);
        __m256i a2 = Load32(p1 + i + 64), a3 = Load32(p1 + i + 96);
        __m256i good = _mm256_and_si256(
            _mm256_and_si256(SameAvx2(a0, Load32(p2 + i)), SameAvx2(a1, Load32(p2 + i + 32))),
            _mm256_and_si256(SameAvx2(a2, Load32(p2 + i + 64)),
                             SameAvx2(a3, Load32(p2 + i + 96))));
        __m256i least = _mm256_min_epu8(_mm256_min_epu8(a0, a1), _mm256_min_epu8(a2, a3));
        good = _mm256_andnot_si256(_mm256_cmpeq_epi8(least, _mm256_setzero_si256()), good);
        if (_mm256_movemask_epi8(good) != -1) break;
    }
    for (; n - i >= 32; i += 32) {
        if (unsigned nBad = BadBytesAvx2(p1 + i, p2 + i)) return i + __builtin_ctz(nBad);
    }
    // The last bytes in the block that ends at n (the bytes before i in it are known equal).
    if (i < n) {
        if (unsigned nBad = BadBytesAvx2(p1 + n - 32, p2 + n - 32))
            return n - 32 + __builtin_ctz(nBad);
        i = n;
    }
    return i;
}

// The C-string forms below know no lengths.  They read whole blocks that may hold bytes behind
// a text's terminator, but never a block that crosses into the next page of either text: the
// block that holds the terminator lies within a page that holds text, so every byte read is
// mapped.  Bytes behind the terminator never change the result (the terminator itself ends the
// comparison).  Such reads may leave the text's allocation, which the address
// and thread sanitisers would report; these functions are kept out of their instrumentation
// for that reason alone.
constexpr std::uintptr_t PAGE_BYTES = 4096;  // the least page size: larger pages are multiples

// The bytes from p to the end of its page.
inline size_t PageRoom(const char* p) {
    return PAGE_BYTES - (reinterpret_cast<std::uintptr_t>(p) & (PAGE_BYTES - 1));
}

// True when the bytes at i end the equal prefix: p1's terminator or a case-blind difference.
inline bool EndsPrefix(const char* p1, const char* p2, size_t i) {
    return !p1[i] || aLowerTable.maMap[static_cast<unsigned char>(p1[i])] !=
                         aLowerTable.maMap[static_cast<unsigned char>(p2[i])];
}

// The bytes of the 32 at p1 and p2 that end the equal prefix, as a mask.
__attribute__((target("avx2"), no_sanitize("address", "thread"))) inline unsigned CStrBadAvx2(
    const char* p1, const char* p2) {
    __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p1));
    __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p2));
    return ~unsigned(_mm256_movemask_epi8(
        _mm256_andnot_si256(_mm256_cmpeq_epi8(a, _mm256_setzero_si256()), SameAvx2(a, b))));
}

// The index of the first byte where p1 holds its terminator or p1 and p2 differ case-blind.
__attribute__((target("avx2"), no_sanitize("address", "thread"))) size_t CStrPrefixAvx2(const char* p1,
                                                                               const char* p2) {
    const __m256i zero = _mm256_setzero_si256();
    auto Bad = [p1, p2](size_t i) { return CStrBadAvx2(p1 + i, p2 + i); };
    size_t i = 0;
    if (std::min(PageRoom(p1), PageRoom(p2)) >= 32) {
        if (unsigned nBad = Bad(0)) return __builtin_ctz(nBad);
        // On from where p1 is aligned, so that its loads never straddle two cache lines.
        i = 32 - (reinterpret_cast<std::uintptr_t>(p1) & 31);
    }
    for (;;) {
        size_t nRoom = std::min(PageRoom(p1 + i), PageRoom(p2 + i));
        if (nRoom < 32) {
            // One text's page ends within the next block: the block that ends at that page end
            // (the bytes before i in it are known equal), or single bytes at the start.
            if (i + nRoom >= 32) {
                size_t j = i + nRoom - 32;
                if (unsigned nBad = Bad(j)) return j + __builtin_ctz(nBad);
                i += nRoom;
            } else {
                for (size_t nEnd = i + nRoom; i < nEnd; ++i)
                    if (EndsPrefix(p1, p2, i)) return i;
            }
            continue;
        }
        // 128 bytes a round while both pages have room: one zero test over the bytewise
        // minimum and one mask for all four blocks.
        for (; nRoom >= 128; nRoom -= 128, i += 128) {
            const char* a = p1 + i;
            const char* b = p2 + i;
            __m256i a0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a));
            __m256i a1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + 32));
            __m256i a2 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + 64));
            __m256i a3 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + 96));
            __m256i good = _mm256_and_si256(
                _mm256_and_si256(
                    SameAvx2(a0, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b))),
                    SameAvx2(a1, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + 32)))),
                _mm256_and_si256(
                    SameAvx2(a2, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + 64))),
                    SameAvx2(a3, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + 96)))));
            __m256i least = _mm256_min_epu8(_mm256_min_epu8(a0, a1), _mm256_min_epu8(a2, a3));
            good = _mm256_andnot_si256(_mm256_cmpeq_epi8(least, zero), good);
            if (_mm256_movemask_epi8(good) != -1) break;
        }
        for (; nRoom >= 32; nRoom -= 32, i += 32)
            if (unsigned nBad = Bad(i)) return i + __builtin_ctz(nBad);
    }
}

size_t EqualBlocksSse2(const char* p1, const char* p2, size_t n) {
    const __m128i zero = _mm_setzero_si128();
    size_t i = 0;
    for (; n - i >= 16; i += 16) {
        __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p1 + i));
        __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p2 + i));
        __m128i la = QUARN_LOWER_BYTES(__m128i, a, _mm_add_epi8, _mm_cmpgt_epi8, _mm_and_si128,
                                       _mm_set1_epi8);
        __m128i lb = QUARN_LOWER_BYTES(__m128i, b, _mm_add_epi8, _mm_cmpgt_epi8, _mm_and_si128,
                                       _mm_set1_epi8);
        __m128i good = _mm_andnot_si128(_mm_cmpeq_epi8(a, zero), _mm_cmpeq_epi8(la, lb));
        if (unsigned nBad = ~unsigned(_mm_movemask_epi8(good)) & 0xFFFF)
            return i + __builtin_ctz(nBad);
    }
    return i;
}

// The bytes of the 16 at p1 and p2 that end the equal prefix, as a mask.
__attribute__((no_sanitize("address", "thread"))) inline unsigned CStrBadSse2(const char* p1,
                                                                    const char* p2) {
    __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p1));
    __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p2));
    __m128i la = QUARN_LOWER_BYTES(__m128i, a, _mm_add_epi8, _mm_cmpgt_epi8, _mm_and_si128,
                                   _mm_set1_epi8);
    __m128i lb = QUARN_LOWER_BYTES(__m128i, b, _mm_add_epi8, _mm_cmpgt_epi8, _mm_and_si128,
                                   _mm_set1_epi8);
    __m128i good = _mm_andnot_si128(_mm_cmpeq_epi8(a, _mm_setzero_si128()), _mm_cmpeq_epi8(la, lb));
    return ~unsigned(_mm_movemask_epi8(good)) & 0xFFFF;
}

// As CStrPrefixAvx2, sixteen bytes at a time.
__attribute__((no_sanitize("address", "thread"))) size_t CStrPrefixSse2(const char* p1, const char* p2) {
    auto Bad = [p1, p2](size_t i) { return CStrBadSse2(p1 + i, p2 + i); };
    size_t i = 0;
    for (;;) {
        size_t nRoom = std::min(PageRoom(p1 + i), PageRoom(p2 + i));
        if (nRoom < 16) {
            if (i + nRoom >= 16) {
                size_t j = i + nRoom - 16;
                if (unsigned nBad = Bad(j)) return j + __builtin_ctz(nBad);
                i += nRoom;
            } else {
                for (size_t nEnd = i + nRoom; i < nEnd; ++i)
                    if (EndsPrefix(p1, p2, i)) return i;
            }
            continue;
        }
        for (; nRoom >= 16; nRoom -= 16, i += 16)
            if (unsigned nBad = Bad(i)) return i + __builtin_ctz(nBad);
    }
}
#undef QUARN_LOWER_BYTES

// Chosen when the library is loaded; the processor must be asked before its flags are read,
// since this may run before the runtime's own initialisation has.
size_t (*const pEqualBlocks)(const char*, const char*, size_t) = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") ? EqualBlocksAvx2 : EqualBlocksSse2;
}();

inline size_t EqualBlocks(const char* p1, const char* p2, size_t n) {
    return n >= 16 ? pEqualBlocks(p1, p2, n) : 0;
}

size_t (*const pCStrPrefix)(const char*, const char*) = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") ? CStrPrefixAvx2 : CStrPrefixSse2;
}();
inline size_t CStrPrefix(const char* p1, const char* p2) {
    return pCStrPrefix(p1, p2);
}
#else
inline size_t CStrPrefix(const char* p1, const char* p2) {
    size_t i = 0;
    while (p1[i] && aLowerTable.maMap[static_cast<unsigned char>(p1[i])] ==
                        aLowerTable.maMap[static_cast<unsigned char>(p2[i])])
        ++i;
    return i;
}

inline size_t EqualBlocks(const char*, const char*, size_t) {
    return 0;
}
#endif

// Case-blind comparison of two texts that are both readable for n bytes, stopping at the first
// zero byte: the C library's strncasecmp for ASCII, with bytes taken as signed.
int CaseBlindCompare(const char* p1, const char* p2, size_t n) {
    for (size_t i = EqualBlocks(p1, p2, n); i < n; ++i) {
        int n1 = LowerSigned(p1[i]), n2 = LowerSigned(p2[i]);
        if (n1 != n2) return n1 - n2;
        if (!n1) break;
    }
    return 0;
}

}  // namespace

void String::ImplMakeUnique() {
    if (RefCount(mpData) == 1) return;
    StringData* pNew = NewData(mpData->maStr, mpData->mnLen);
    ReleaseData(mpData);
    mpData = pNew;
}

// Appends nLen bytes (already cut to fit) at pStr, which may point into the own block.
void String::ImplAppend(const char* pStr, USHORT nLen) {
    USHORT nOld = mpData->mnLen;
    USHORT nNew = static_cast<USHORT>(nOld + nLen);
    if (RefCount(mpData) == 1 && !PointsInto(mpData, pStr)) {
        mpData = ReallocBlock(mpData, HEADER_SIZE + nNew + 1);
        mpData->mnRefCount = 1;  // exact again, whatever room it had
    } else {
        StringData* pNew = AllocData(nNew);
        std::memcpy(pNew->maStr, mpData->maStr, nOld);
        std::memcpy(pNew->maStr + nOld, pStr, nLen);
        ReleaseData(mpData);
        mpData = pNew;
        return;
    }
    std::memcpy(mpData->maStr + nOld, pStr, nLen);
    mpData->mnLen = nNew;
    mpData->maStr[nNew] = 0;
}

// Makes the text: the first nIndex characters, then the nIns bytes at pIns, then nTail
// characters from nIndex + nDel.  The caller has clipped everything to the text and the limit;
// pIns may point into the own block.
void String::ImplSplice(USHORT nIndex, USHORT nDel, const char* pIns, USHORT nIns, USHORT nTail) {
    USHORT nOld = mpData->mnLen;
    USHORT nNew = static_cast<USHORT>(nIndex + nIns + nTail);
    if (nNew == 0) {
        ReleaseData(mpData);
        mpData = &maEmptyData;
        return;
    }
    if (RefCount(mpData) == 1 && !(nIns && PointsInto(mpData, pIns))) {
        if (nNew > nOld) {
            mpData = ReallocBlock(mpData, HEADER_SIZE + nNew + 1);
            mpData->mnRefCount = 1;
        }
        char* s = mpData->maStr;
        std::memmove(s + nIndex + nIns, s + nIndex + nDel, nTail);
        if (nIns) std::memcpy(s + nIndex, pIns, nIns);
        mpData->mnLen = nNew;
        s[nNew] = 0;
        return;
    }
    StringData* pNew = AllocData(nNew);
    std::memcpy(pNew->maStr, mpData->maStr, nIndex);
    if (nIns) std::memcpy(pNew->maStr + nIndex, pIns, nIns);
    std::memcpy(pNew->maStr + nIndex + nIns, mpData->maStr + nIndex + nDel, nTail);
    ReleaseData(mpData);
    mpData = pNew;
}

// ---- Construction ------------------------------------------------------------------------

StringData* String::ImplShare(StringData* pData) {
    return ShareData(pData);
}

String::String(const String& rStr, USHORT nPos, USHORT nLen) : mpData(&maEmptyData) {
    USHORT nStrLen = rStr.mpData->mnLen;
    if (nPos >= nStrLen) return;
    nLen = std::min<USHORT>(nLen, nStrLen - nPos);
    if (nLen) mpData = NewData(rStr.mpData->maStr + nPos, nLen);
}

String::String(const char* pCharStr) : mpData(&maEmptyData) {
    USHORT nLen = ClippedLen(pCharStr);
    if (nLen) mpData = NewData(pCharStr, nLen);
}

String::String(const char* pCharStr, USHORT nLen) : mpData(&maEmptyData) {
    if (!pCharStr) return;
    nLen = nLen == STRING_LEN ? ClippedLen(pCharStr) : std::min(nLen, STRING_MAXLEN);
    if (nLen) mpData = NewData(pCharStr, nLen);
}

String::String(char c) : mpData(c ? NewData(&c, 1) : &maEmptyData) {}

String::String(unsigned char c) : String(static_cast<char>(c)) {}

void String::ImplRelease(StringData* pData) {
    ReleaseData(pData);
}

// ---- Assignment and appending ------------------------------------------------------------

String& String::operator=(const String& rStr) {
    if (mpData != rStr.mpData) {
        StringData* pNew = ShareData(rStr.mpData);
        ReleaseData(mpData);
        mpData = pNew;
    }
    return *this;
}

String& String::operator=(const char* pCharStr) {
    USHORT nLen = ClippedLen(pCharStr);
    if (!nLen) {
        ReleaseData(mpData);
        mpData = &maEmptyData;
    } else if (RefWord(mpData) == 1 && mpData->mnLen == nLen) {
        std::memmove(mpData->maStr, pCharStr, nLen);
    } else {
        StringData* pNew = NewData(pCharStr, nLen);
        ReleaseData(mpData);
        mpData = pNew;
    }
    return *this;
}

String& String::operator+=(const String& rStr) {
    if (!mpData->mnLen) return *this = rStr;
    USHORT nLen = std::min<USHORT>(rStr.mpData->mnLen, STRING_MAXLEN - mpData->mnLen);
    if (nLen) ImplAppend(rStr.mpData->maStr, nLen);
    return *this;
}

String& String::operator+=(const char* pCharStr) {
    USHORT nLen = std::min<USHORT>(ClippedLen(pCharStr), STRING_MAXLEN - mpData->mnLen);
    if (nLen) ImplAppend(pCharStr, nLen);
    return *this;
}

String& String::operator+=(char c) {
    USHORT nLen = mpData->mnLen;
    if (!c || nLen >= STRING_MAXLEN) return *this;
    if (RefWord(mpData) == (REF_GROWN | 1) && (nLen & 0xF)) {
        mpData->maStr[nLen] = c;
        mpData->maStr[nLen + 1] = 0;
        mpData->mnLen = static_cast<USHORT>(nLen + 1);
        return *this;
    }
    StringData* pNew;
    if (nLen <= 0xFFE6) {
        USHORT nRoom = static_cast<USHORT>((nLen & 0xFFF0) + 17);
        pNew = AllocBlock(HEADER_SIZE + nRoom + 1);
        pNew->mnRefCount = REF_GROWN | 1;
    } else {
        pNew = AllocBlock(HEADER_SIZE + nLen + 2);
        pNew->mnRefCount = 1;
    }
    std::memcpy(pNew->maStr, mpData->maStr, nLen);
    pNew->maStr[nLen] = c;
    pNew->maStr[nLen + 1] = 0;
    pNew->mnLen = static_cast<USHORT>(nLen + 1);
    ReleaseData(mpData);
    mpData = pNew;
    return *this;
}

String operator+(const String& rStr1, const String& rStr2) {
    String aStr(rStr1);
    aStr += rStr2;
    return aStr;
}

String operator+(const String& rStr, const char* pCharStr) {
    String aStr(rStr);
    aStr += pCharStr;
    return aStr;
}

String operator+(const char* pCharStr, const String& rStr) {
    String aStr(pCharStr);
    aStr += rStr;
    return aStr;
}

// ---- Access ------------------------------------------------------------------------------

char& String::operator[](USHORT nIndex) {
    // Also the empty string gets a block of its own: a write through the reference must never
    // reach the block that every empty string shares.
    ImplMakeUnique();
    return mpData->maStr[nIndex];
}

void String::SetChar(USHORT nIndex, char c) {
    ImplMakeUnique();
    mpData->maStr[nIndex] = c;
}

char* String::MakeUniqueAt(USHORT nIndex) {
    ImplMakeUnique();
    return mpData->maStr + nIndex;
}

// ---- Editing -----------------------------------------------------------------------------

String& String::Insert(const String& rStr, USHORT nPos, USHORT nLen, USHORT nIndex) {
    USHORT nStrLen = rStr.mpData->mnLen;
    if (nPos >= nStrLen) return *this;
    nLen = std::min<USHORT>(nLen, nStrLen - nPos);
    USHORT nOld = mpData->mnLen;
    nIndex = std::min(nIndex, nOld);
    USHORT nIns = std::min<USHORT>(nLen, STRING_MAXLEN - nIndex);
    if (!nIns) return *this;
    USHORT nTail = std::min<USHORT>(nOld - nIndex, STRING_MAXLEN - nIndex - nIns);
    ImplSplice(nIndex, 0, rStr.mpData->maStr + nPos, nIns, nTail);
    return *this;
}

String& String::Insert(const char* pCharStr, USHORT nIndex) {
    USHORT nLen = ClippedLen(pCharStr);
    USHORT nOld = mpData->mnLen;
    nIndex = std::min(nIndex, nOld);
    USHORT nIns = std::min<USHORT>(nLen, STRING_MAXLEN - nIndex);
    if (!nIns) return *this;
    USHORT nTail = std::min<USHORT>(nOld - nIndex, STRING_MAXLEN - nIndex - nIns);
    ImplSplice(nIndex, 0, pCharStr, nIns, nTail);
    return *this;
}

String& String::Insert(char c, USHORT nIndex) {
    if (!c) return *this;
    USHORT nOld = mpData->mnLen;
    nIndex = std::min(nIndex, nOld);
    if (nIndex >= STRING_MAXLEN) return *this;
    USHORT nTail = std::min<USHORT>(nOld - nIndex, STRING_MAXLEN - nIndex - 1);
    ImplSplice(nIndex, 0, &c, 1, nTail);
    return *this;
}

String& String::Replace(const String& rStr, USHORT nIndex) {
    USHORT nLen = mpData->mnLen;
    if (nIndex >= nLen || !rStr.mpData->mnLen) return *this;
    USHORT nCopy = std::min<USHORT>(rStr.mpData->mnLen, nLen - nIndex);
    ImplMakeUnique();  // when rStr is this string, rStr sees the new block too
    std::memmove(mpData->maStr + nIndex, rStr.mpData->maStr, nCopy);
    return *this;
}

String& String::Replace(USHORT nIndex, USHORT nCount, const String& rStr) {
    USHORT nStrLen = rStr.mpData->mnLen;
    if (!nCount && !nStrLen) return *this;
    USHORT nLen = mpData->mnLen;
    if (nIndex >= nLen) return *this += rStr;
    if (!nIndex && nCount >= nLen) return *this = rStr;
    nCount = std::min<USHORT>(nCount, nLen - nIndex);
    if (nCount == nStrLen) return Replace(rStr, nIndex);
    USHORT nIns = std::min<USHORT>(nStrLen, STRING_MAXLEN - (nLen - nCount));
    if (nStrLen && !nIns) return *this;
    ImplSplice(nIndex, nCount, rStr.mpData->maStr, nIns, nLen - nIndex - nCount);
    return *this;
}

String& String::Erase(USHORT nIndex, USHORT nCount) {
    USHORT nLen = mpData->mnLen;
    if (nIndex >= nLen || !nCount) return *this;
    nCount = std::min<USHORT>(nCount, nLen - nIndex);
    ImplSplice(nIndex, nCount, nullptr, 0, nLen - nIndex - nCount);
    return *this;
}

String String::Copy(USHORT nIndex, USHORT nCount) const {
    USHORT nLen = mpData->mnLen;
    if (nIndex >= nLen || !nCount) return String();
    nCount = std::min<USHORT>(nCount, nLen - nIndex);
    if (nCount == nLen) return *this;
    return String(mpData->maStr + nIndex, nCount);
}

String String::Cut(USHORT nIndex, USHORT nCount) {
    String aStr = Copy(nIndex, nCount);
    Erase(nIndex, nCount);
    return aStr;
}

String& String::Fill(USHORT nCount, char cFill) {
    if (!nCount) return *this;
    if (nCount <= mpData->mnLen) {
        ImplMakeUnique();
        std::memset(mpData->maStr, cFill, nCount);
    } else {
        nCount = std::min(nCount, STRING_MAXLEN);
        StringData* pNew = AllocData(nCount);
        std::memset(pNew->maStr, cFill, nCount);
        ReleaseData(mpData);
        mpData = pNew;
    }
    return *this;
}

String& String::Expand(USHORT nCount, char cExpandChar) {
    nCount = std::min(nCount, STRING_MAXLEN);
    USHORT nLen = mpData->mnLen;
    if (nLen >= nCount) return *this;
    StringData* pNew = AllocData(nCount);
    std::memcpy(pNew->maStr, mpData->maStr, nLen);
    std::memset(pNew->maStr + nLen, cExpandChar, nCount - nLen);
    ReleaseData(mpData);
    mpData = pNew;
    return *this;
}

String& String::EraseLeadingChars(char c) {
    const char* s = mpData->maStr;
    USHORT nLen = mpData->mnLen, n = 0;
    while (n < nLen && s[n] == c) ++n;
    return Erase(0, n);
}

String& String::EraseTrailingChars(char c) {
    const char* s = mpData->maStr;
    USHORT nLen = mpData->mnLen, n = nLen;
    while (n && s[n - 1] == c) --n;
    return Erase(n, static_cast<USHORT>(nLen - n));
}

String& String::EraseAllChars(char c) {
    USHORT nLen = mpData->mnLen;
    const char* pFirst = static_cast<const char*>(std::memchr(mpData->maStr, c, nLen));
    if (!pFirst) return *this;
    USHORT nFirst = static_cast<USHORT>(pFirst - mpData->maStr);
    char* s = MakeUniqueAt(0);
    USHORT nOut = nFirst;
    for (USHORT i = nFirst; i < nLen; ++i)
        if (s[i] != c) s[nOut++] = s[i];
    if (!nOut) {
        ReleaseData(mpData);
        mpData = &maEmptyData;
    } else {
        mpData->mnLen = nOut;
        s[nOut] = 0;
    }
    return *this;
}

String& String::Reverse() {
    if (mpData->mnLen < 2) return *this;
    ImplMakeUnique();
    std::reverse(mpData->maStr, mpData->maStr + mpData->mnLen);
    return *this;
}

namespace {

// Applies f to every character up to the first zero byte, making the block private only at the
// first character that really changes.
template <typename F>
void MapChars(String& rStr, F f) {
    const char* s = rStr.GetBuffer();
    USHORT nLen = ZeroLen(s, rStr.Len());
    for (USHORT i = 0; i < nLen; ++i) {
        if (f(s[i]) != s[i]) {
            char* p = rStr.MakeUniqueAt(0);
            for (; i < nLen; ++i) p[i] = f(p[i]);
            return;
        }
    }
}

template <typename F>
BOOL AllChars(const String& rStr, F f) {
    const char* s = rStr.GetBuffer();
    for (; *s; ++s)
        if (!f(*s)) return FALSE;
    return TRUE;
}

inline bool IsAsciiAlpha(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
inline bool IsAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

String& String::SpaceToZero() {
    MapChars(*this, [](char c) { return c == ' ' ? '0' : c; });
    return *this;
}

// ---- Case and character classes ----------------------------------------------------------

String& String::ToLower() {
    MapChars(*this, AsciiLower);
    return *this;
}

String& String::ToUpper() {
    MapChars(*this, AsciiUpper);
    return *this;
}

String String::Lower() const {
    String aStr(*this);
    return aStr.ToLower();
}

String String::Upper() const {
    String aStr(*this);
    return aStr.ToUpper();
}

BOOL String::IsLower() const {
    return AllChars(*this, [](char c) { return !(c >= 'A' && c <= 'Z'); });
}

BOOL String::IsAlpha() const {
    return AllChars(*this, IsAsciiAlpha);
}

BOOL String::IsNumeric() const {
    return AllChars(*this, IsAsciiDigit);
}

BOOL String::IsAlphaNumeric() const {
    return AllChars(*this, [](char c) { return IsAsciiAlpha(c) || IsAsciiDigit(c); });
}

BOOL String::IsPrintable(char c, TextEncoding eEncoding) {
    unsigned char n = static_cast<unsigned char>(c);
    if (n >= 32 && n != 127) return TRUE;
    if (eEncoding == TEXTENCODING_SYSTEM) eEncoding = GetSystemCharSet();
    if (eEncoding == 2) return n >= 17 && n <= 20;
    if (eEncoding >= 3 && eEncoding <= 8) return n == 20 || n == 21;
    return FALSE;
}

// ---- Comparison --------------------------------------------------------------------------

StringCompare String::Compare(const char* pCharStr, USHORT nLen) const {
    pCharStr = NotNull(pCharStr);
    return ToCompare(nLen == STRING_LEN ? std::strcmp(mpData->maStr, pCharStr)
                                        : std::strncmp(mpData->maStr, pCharStr, nLen));
}

StringCompare String::Compare(const String& rStr, USHORT nLen) const {
    return Compare(rStr.mpData->maStr, nLen);
}

StringCompare String::ICompare(const char* pCharStr, USHORT nLen) const {
    pCharStr = NotNull(pCharStr);
    // The comparison ends at this text's terminator at the latest; the other text is readable
    // up to its own terminator, which strnlen finds within that bound.
    size_t n = mpData->mnLen + size_t(1);
    if (nLen != STRING_LEN) n = std::min<size_t>(n, nLen);
    size_t nOther = strnlen(pCharStr, n);
    if (nOther < n) n = nOther + 1;
    return ToCompare(CaseBlindCompare(mpData->maStr, pCharStr, n));
}

StringCompare String::ICompare(const String& rStr, USHORT nLen) const {
    // Both blocks end in a zero byte, so the comparison ends at the shorter one's terminator
    // at the latest, and both are readable up to it.
    size_t n = std::min(mpData->mnLen, rStr.mpData->mnLen) + size_t(1);
    if (nLen != STRING_LEN) n = std::min<size_t>(n, nLen);
    return ToCompare(CaseBlindCompare(mpData->maStr, rStr.mpData->maStr, n));
}

int rkstricmp(const char* pStr1, const char* pStr2) {
    pStr1 = NotNull(pStr1);
    pStr2 = NotNull(pStr2);
    // One pass up to the first difference or pStr1's terminator (a terminator in pStr2 alone is
    // a difference).
    size_t i = CStrPrefix(pStr1, pStr2);
    return LowerSigned(pStr1[i]) - LowerSigned(pStr2[i]);
}

BOOL operator==(const String& rStr1, const String& rStr2) {
    const StringData* p1 = rStr1.GetData();
    const StringData* p2 = rStr2.GetData();
    if (p1 == p2) return TRUE;
    if (p1->mnLen != p2->mnLen) return FALSE;
    // Equal bytes are the common case; a difference only counts before the first zero byte.
    return std::memcmp(p1->maStr, p2->maStr, p1->mnLen) == 0 ||
           std::strcmp(p1->maStr, p2->maStr) == 0;
}

BOOL operator==(const String& rStr, const char* pCharStr) {
    return std::strcmp(rStr.GetBuffer(), NotNull(pCharStr)) == 0;
}

BOOL operator==(const char* pCharStr, const String& rStr) {
    return rStr == pCharStr;
}

BOOL operator<(const String& rStr1, const String& rStr2) {
    return rStr1.GetData() != rStr2.GetData() &&
           std::strcmp(rStr1.GetBuffer(), rStr2.GetBuffer()) < 0;
}

BOOL operator>(const String& rStr1, const String& rStr2) {
    return rStr1.GetData() != rStr2.GetData() &&
           std::strcmp(rStr1.GetBuffer(), rStr2.GetBuffer()) > 0;
}

BOOL operator<(const String& rStr, const char* pCharStr) {
    return std::strcmp(rStr.GetBuffer(), NotNull(pCharStr)) < 0;
}

// ---- Direct buffer access ----------------------------------------------------------------

char* String::GetBufferAccess() {
    if (mpData->mnLen) ImplMakeUnique();
    return mpData->maStr;
}

void String::ReleaseBufferAccess(USHORT nLen) {
    USHORT nOld = mpData->mnLen;
    if (nLen > nOld) nLen = ZeroLen(mpData->maStr, nOld);
    if (!nLen) {
        ReleaseData(mpData);
        mpData = &maEmptyData;
        return;
    }
    if (nLen + 8 < nOld) {
        StringData* pNew = NewData(mpData->maStr, nLen);
        ReleaseData(mpData);
        mpData = pNew;
        return;
    }
    ImplMakeUnique();  // never change the length of a block that others share
    mpData->mnLen = nLen;
    mpData->maStr[nLen] = 0;
}

namespace {

// AllocBuffer past its commonest case: a block grown for appending, a text that may still fit
// the block though not the room its length tells, a shared block, the empty one, no block yet.
[[gnu::noinline]] char* AllocBufferRest(StringData*& rData, USHORT nLen) {
    nLen = std::min(nLen, STRING_MAXLEN);
    StringData* const p = rData;
    const std::size_t nNeed = HEADER_SIZE + nLen + 1;
    // Taken on the allocator's word only when the block holds the room the new length will
    // promise (BlockSize of it): an allocator whose sizes are not the ones asked for may give
    // less than that, and the next text read in would run past the block.
    if (nLen && RefCount(p) == 1 &&
        (nNeed <= BlockSize(HEADER_SIZE + p->mnLen + 1) ||
         BlockSize(nNeed) <= kvt_getMemorySize(p))) {
        p->mnRefCount = 1;  // a block grown for appending loses its mark, whose spare room is
                            // reckoned from the length
        p->mnLen = nLen;
        p->maStr[nLen] = 0;
        return p->maStr;
    }
    ReleaseData(p);
    rData = nLen ? AllocData(nLen) : const_cast<StringData*>(String::GetEmptyData());
    return rData->maStr;
}

}  // namespace

// A block that no other handle shares takes the new text when it has the room: reading texts
// one after another into one String then costs no allocation.  Its length tells the least room
// it has (the static empty block has no handle count and is never taken); for a longer text
// the allocator is asked, as the block may have held a longer text before.
char* String::AllocBuffer(USHORT nLen) {
    StringData* const p = mpData;
    if (nLen && nLen <= STRING_MAXLEN && RefWord(p) == 1 &&
        HEADER_SIZE + nLen + 1 <= BlockSize(HEADER_SIZE + p->mnLen + 1)) {
        p->mnLen = nLen;
        p->maStr[nLen] = 0;
        return p->maStr;
    }
    return AllocBufferRest(mpData, nLen);
}
