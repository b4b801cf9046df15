// The text converters: direct code for the Unicode encodings, ISO-8859-1 and US-ASCII (every
// String and UniString conversion goes through them), tables read once from glibc's iconv for
// the other single-byte encodings, and iconv itself for the multi-byte and stateful ones.
#include <errno.h>
#include <iconv.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <cstring>
#include <mutex>

#include "textcvt_impl.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#if defined(__GNUC__) || defined(__clang__)
#include <tmmintrin.h>
#endif
#endif

namespace {

constexpr bool kLittleEndian = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;
const char* const kNativeUtf16 = kLittleEndian ? "UTF-16LE" : "UTF-16BE";
const iconv_t kNoCd = reinterpret_cast<iconv_t>(-1);

constexpr USHORT kNoUnit = 0xFFFF;  // table entry of a byte without a character
constexpr ULONG kReplacement = 0xFFFD;

inline bool IsHigh(ULONG u) {
    return u >= 0xD800 && u <= 0xDBFF;
}
inline bool IsLow(ULONG u) {
    return u >= 0xDC00 && u <= 0xDFFF;
}
inline ULONG Combine(ULONG hi, ULONG lo) {
    return 0x10000 + ((hi - 0xD800) << 10) + (lo - 0xDC00);
}

// The four-bit actions of the flag words.
enum Action { kError, kIgnore, kSkip, kReplace };

Action ToUnicodeAction(ULONG flags, ULONG mask, int shift) {
    ULONG a = (flags & mask) >> shift;
    return a <= 1 ? kError : a == 2 ? kIgnore : kReplace;
}

Action FromUnicodeAction(ULONG flags, ULONG mask, int shift) {
    ULONG a = (flags & mask) >> shift;
    return a <= 1 ? kError : a == 2 ? kIgnore : a == 3 ? kSkip : kReplace;
}

// Opening and closing descriptors loads and unloads the C library's converter modules; one
// lock around both keeps that to one thread at a time (the conversions themselves run
// unlocked, each descriptor on one thread).
std::mutex& CdMutex() {
    static std::mutex m;
    return m;
}

iconv_t LockedOpen(const char* to, const char* from) {
    std::lock_guard<std::mutex> g(CdMutex());
    return iconv_open(to, from);
}

void LockedClose(iconv_t cd) {
    if (cd == reinterpret_cast<iconv_t>(-1)) return;
    std::lock_guard<std::mutex> g(CdMutex());
    iconv_close(cd);
}

// Memory of the layer's own, which goes to the new handler on exhaustion and never throws.
void* ZeroedMemory(size_t n) {
    void* p = kvt_allocateMemory(n);
    kvt_zeroMemory(p, n);
    return p;
}

// ---- Single-byte tables ----

// The two directions of one single-byte encoding.  From Unicode a page per high byte of the
// unit holds byte + 1 (0: no byte), and only pages in use exist.
struct ByteTable {
    USHORT toUnicode[256];
    USHORT* pages[256];
};

USHORT ByteOf(const ByteTable* t, ULONG cp) {
    if (cp > 0xFFFF) return 0;
    const USHORT* page = t->pages[cp >> 8];
    return page ? page[cp & 0xFF] : 0;
}

// Reads each byte on its own through iconv, so that an encoding which composes characters
// (windows-1258) still gives a plain one-to-one table.
ByteTable* BuildByteTable(const char* name) {
    iconv_t cd = LockedOpen(kNativeUtf16, name);
    if (cd == kNoCd) return nullptr;
    auto* t = static_cast<ByteTable*>(ZeroedMemory(sizeof(ByteTable)));
    for (int b = 0; b < 256; ++b) {
        char in = static_cast<char>(b);
        USHORT out[4];
        char* ip = &in;
        size_t il = 1;
        char* op = reinterpret_cast<char*>(out);
        size_t ol = sizeof out;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        size_t r = iconv(cd, &ip, &il, &op, &ol);
        if (r != static_cast<size_t>(-1)) r = iconv(cd, nullptr, nullptr, &op, &ol);
        size_t units = (sizeof out - ol) / 2;
        bool one = r != static_cast<size_t>(-1) && il == 0 && units == 1 && !IsHigh(out[0]) &&
                   !IsLow(out[0]) && out[0] != kNoUnit;
        t->toUnicode[b] = one ? out[0] : kNoUnit;
    }
    LockedClose(cd);
    for (int b = 0; b < 256; ++b) {
        USHORT u = t->toUnicode[b];
        if (u == kNoUnit) continue;
        USHORT*& page = t->pages[u >> 8];
        if (!page) page = static_cast<USHORT*>(ZeroedMemory(256 * sizeof(USHORT)));
        if (!page[u & 0xFF]) page[u & 0xFF] = static_cast<USHORT>(b + 1);  // lowest byte wins
    }
    return t;
}

// Tables live for the process; they are built on first use, once, under std::call_once.
const ByteTable* GetByteTable(const kvt_TextConverter_Impl* e) {
    static std::once_flag once[81];
    static ByteTable* tables[81];
    if (e->encoding > 80) return nullptr;
    std::call_once(once[e->encoding], [e] { tables[e->encoding] = BuildByteTable(e->iconvName); });
    return tables[e->encoding];
}

// ---- iconv descriptors ----

iconv_t OpenCd(const kvt_TextConverter_Impl* e, bool toUnicode) {
    if (e->kind != KVT_KIND_ICONV) return kNoCd;
    return toUnicode ? LockedOpen(kNativeUtf16, e->iconvName)
                     : LockedOpen(e->iconvName, kNativeUtf16);
}

// A call without a context borrows a descriptor of its thread, kept for the next call of the
// same encoding; opening one costs more than most conversions.
struct CdCache {
    TextEncoding encoding = 0;
    iconv_t cd = kNoCd;
    ~CdCache() { LockedClose(cd); }
};

iconv_t BorrowCd(const kvt_TextConverter_Impl* e, bool toUnicode) {
    thread_local CdCache caches[2];
    CdCache& c = caches[toUnicode ? 1 : 0];
    if (c.cd != kNoCd && c.encoding == e->encoding) {
        iconv(c.cd, nullptr, nullptr, nullptr, nullptr);
        return c.cd;
    }
    LockedClose(c.cd);
    c.cd = OpenCd(e, toUnicode);
    c.encoding = e->encoding;
    return c.cd;
}

struct Result {
    size_t written = 0;
    size_t consumed = 0;
    size_t tail = 0;  // a cut-off character at the end, not consumed (only without flush)
    ULONG info = 0;
};

// ---- Runs of plain characters ----

// Narrows the leading units of s below `limit` (0x80 or 0x100) into bytes, at most m of them;
// returns how many.  Sixteen units at a time where the machine has SSE2, four at a time by
// words elsewhere, then one at a time up to the first other unit.
size_t NarrowRun(const USHORT* s, size_t m, BYTE* d, USHORT limit) {
    size_t k = 0;
#if defined(__SSE2__)
    const __m128i high = _mm_set1_epi16(static_cast<short>(~(limit - 1)));
    const __m128i zero = _mm_setzero_si128();
    while (m - k >= 16) {
        __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + k));
        __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + k + 8));
        __m128i any = _mm_and_si128(_mm_or_si128(a, b), high);
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(any, zero)) != 0xFFFF) break;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + k), _mm_packus_epi16(a, b));
        k += 16;
    }
#else
    const uint64_t high = 0x0001000100010001ull * static_cast<USHORT>(~(limit - 1));
    while (m - k >= 4) {
        uint64_t w;
        std::memcpy(&w, s + k, 8);
        if (w & high) break;
        d[k] = static_cast<BYTE>(s[k]);
        d[k + 1] = static_cast<BYTE>(s[k + 1]);
        d[k + 2] = static_cast<BYTE>(s[k + 2]);
        d[k + 3] = static_cast<BYTE>(s[k + 3]);
        k += 4;
    }
#endif
    while (k < m && s[k] < limit) {
        d[k] = static_cast<BYTE>(s[k]);
        ++k;
    }
    return k;
}

// ---- Vector paths ----
//
// The UTF-8 paths come in three kinds: one character at a time (what any machine runs), the
// same with runs of plain ASCII eight or sixteen units at a time (SSE2, on every x86-64), and
// whole blocks of any characters without branches on their kinds (SSSE3, where the machine
// has it).  Each path gives the same bytes, counts and reports as the others.

#if defined(__SSE2__) && (defined(__GNUC__) || defined(__clang__))
#define KVT_HAVE_SSSE3_PATHS 1
#endif

std::atomic<int> gnVectorLimit{KVT_VECTOR_SSSE3};

int MachineVectorPath() {
#if defined(KVT_HAVE_SSSE3_PATHS)
    static const int level = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("ssse3") ? KVT_VECTOR_SSSE3 : KVT_VECTOR_SSE2;
    }();
    return level;
#elif defined(__SSE2__)
    return KVT_VECTOR_SSE2;
#else
    return KVT_VECTOR_NONE;
#endif
}

inline int VectorPath() {
    int limit = gnVectorLimit.load(std::memory_order_relaxed);
    int machine = MachineVectorPath();
    return limit < machine ? limit : machine;
}

#if defined(KVT_HAVE_SSSE3_PATHS)

// Shuffles that gather the UTF-8 bytes of a block out of fixed lanes, laid out so that a few
// stores of fixed width, overlapping one another, write exactly the block's bytes and nothing
// past them (bytes past the written count stay as the caller left them).
//
// Two-byte table: eight units in 16-bit lanes, index bit j set when unit j takes two bytes
// (lanes 2j and 2j+1) rather than one (lane 2j); the block's 8 to 16 bytes are written as its
// first eight and its last eight.  Three-byte table: four units in 32-bit lanes (lanes 4j to
// 4j+2), index bit j set when unit j takes two bytes or more, bit 4+j when it takes three; the 4
// to 12 bytes are written as three pieces of four, at 0, at `middle` and at count - 4.
struct Utf8Shuffles {
    BYTE two[256][16];
    BYTE twoCount[256];
    BYTE three[256][16];
    BYTE threeCount[256];
    BYTE threeMiddle[256];
    constexpr Utf8Shuffles() : two(), twoCount(), three(), threeCount(), threeMiddle() {
        for (int m = 0; m < 256; ++m) {
            BYTE seq[16] = {};
            int k = 0;
            for (int j = 0; j < 8; ++j) {
                seq[k++] = static_cast<BYTE>(2 * j);
                if (m & (1 << j)) seq[k++] = static_cast<BYTE>(2 * j + 1);
            }
            twoCount[m] = static_cast<BYTE>(k);
            for (int l = 0; l < 8; ++l) {
                two[m][l] = seq[l];
                two[m][8 + l] = seq[k - 8 + l];
            }
            k = 0;
            for (int j = 0; j < 4; ++j) {
                int len = 1 + ((m >> j) & 1) + ((m >> (4 + j)) & 1);
                for (int b = 0; b < len; ++b) seq[k++] = static_cast<BYTE>(4 * j + b);
            }
            int middle = k - 4 < 4 ? k - 4 : 4;
            threeCount[m] = static_cast<BYTE>(k);
            threeMiddle[m] = static_cast<BYTE>(middle);
            for (int l = 0; l < 4; ++l) {
                three[m][l] = seq[l];
                three[m][4 + l] = seq[middle + l];
                three[m][8 + l] = seq[k - 4 + l];
                three[m][12 + l] = 0x80;
            }
        }
    }
};
constexpr Utf8Shuffles kUtf8Shuffles;

inline void Store32(BYTE* d, __m128i v) {
    int w = _mm_cvtsi128_si32(v);
    std::memcpy(d, &w, 4);
}

// Writes the bytes of four units gathered by the three-byte table; returns their count.
__attribute__((target("ssse3"))) inline size_t StoreQuarter(BYTE* d, __m128i words,
                                                            unsigned index) {
    __m128i v = _mm_shuffle_epi8(
        words, _mm_loadu_si128(reinterpret_cast<const __m128i*>(kUtf8Shuffles.three[index])));
    size_t count = kUtf8Shuffles.threeCount[index];
    Store32(d, v);
    Store32(d + kUtf8Shuffles.threeMiddle[index], _mm_shuffle_epi32(v, 1));
    Store32(d + count - 4, _mm_shuffle_epi32(v, 2));
    return count;
}

// Encodes blocks of eight units of s[i..n) as UTF-8 into d[o..cap) while the target has room
// for the most a block can give (24 bytes); stops at the first surrogate (the units before it
// are done) and near the end of the source or the target.
__attribute__((target("ssse3"))) void Utf8BlocksSsse3(const USHORT* s, size_t n, BYTE* d,
                                                      size_t cap, size_t& ri, size_t& ro) {
    size_t i = ri, o = ro;
    const __m128i zero = _mm_setzero_si128();
    const __m128i ones = _mm_cmpeq_epi16(zero, zero);
    const __m128i k3F = _mm_set1_epi16(0x3F), k80 = _mm_set1_epi16(0x80);
    while (n - i >= 8 && cap - o >= 24) {
        __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        __m128i ascii = _mm_cmpeq_epi16(_mm_and_si128(a, _mm_set1_epi16(0xFF80)), zero);
        if (_mm_movemask_epi8(ascii) == 0xFFFF) {
            _mm_storel_epi64(reinterpret_cast<__m128i*>(d + o), _mm_packus_epi16(a, a));
            i += 8;
            o += 8;
            continue;
        }
        __m128i top = _mm_and_si128(a, _mm_set1_epi16(static_cast<short>(0xF800)));
        unsigned surrogates = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_cmpeq_epi16(top, _mm_set1_epi16(static_cast<short>(0xD800)))));
        if (surrogates) {
            // The units before the first surrogate one by one (the room is there).
            for (size_t k = static_cast<size_t>(__builtin_ctz(surrogates)) / 2; k; --k, ++i) {
                ULONG u = s[i];
                if (u < 0x80) {
                    d[o++] = static_cast<BYTE>(u);
                } else if (u < 0x800) {
                    d[o] = static_cast<BYTE>(0xC0 | (u >> 6));
                    d[o + 1] = static_cast<BYTE>(0x80 | (u & 0x3F));
                    o += 2;
                } else {
                    d[o] = static_cast<BYTE>(0xE0 | (u >> 12));
                    d[o + 1] = static_cast<BYTE>(0x80 | ((u >> 6) & 0x3F));
                    d[o + 2] = static_cast<BYTE>(0x80 | (u & 0x3F));
                    o += 3;
                }
            }
            break;
        }
        __m128i multi = _mm_xor_si128(ascii, ones);
        __m128i trail = _mm_or_si128(_mm_and_si128(a, k3F), k80);
        __m128i lead2 = _mm_or_si128(_mm_srli_epi16(a, 6), _mm_set1_epi16(0xC0));
        __m128i two = _mm_or_si128(lead2, _mm_slli_epi16(trail, 8));
        unsigned multiBits = static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(multi, zero)));
        __m128i upTo2 = _mm_cmpeq_epi16(top, zero);
        if (_mm_movemask_epi8(upTo2) == 0xFFFF) {
            // One or two bytes each: the lead (or the ASCII byte) and the trail in 16-bit lanes.
            __m128i w = _mm_or_si128(_mm_and_si128(multi, two), _mm_andnot_si128(multi, a));
            __m128i v = _mm_shuffle_epi8(
                w, _mm_loadu_si128(reinterpret_cast<const __m128i*>(kUtf8Shuffles.two[multiBits])));
            size_t count = kUtf8Shuffles.twoCount[multiBits];
            _mm_storel_epi64(reinterpret_cast<__m128i*>(d + o), v);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(d + o + count - 8), _mm_srli_si128(v, 8));
            i += 8;
            o += count;
            continue;
        }
        // Some of three bytes: 32-bit lanes, the low half of each from the first two bytes and
        // the high half from the third.
        __m128i three = _mm_xor_si128(upTo2, ones);
        unsigned threeBits = static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(three, zero)));
        __m128i lead3 = _mm_or_si128(_mm_srli_epi16(a, 12), _mm_set1_epi16(0xE0));
        __m128i mid3 = _mm_or_si128(_mm_and_si128(_mm_srli_epi16(a, 6), k3F), k80);
        __m128i low3 = _mm_or_si128(lead3, _mm_slli_epi16(mid3, 8));
        __m128i low = _mm_or_si128(_mm_and_si128(three, low3), _mm_andnot_si128(three, two));
        low = _mm_or_si128(_mm_and_si128(multi, low), _mm_andnot_si128(multi, a));
        __m128i high = _mm_and_si128(three, trail);
        unsigned first = (multiBits & 0xF) | ((threeBits & 0xF) << 4);
        unsigned second = (multiBits >> 4) | (threeBits & 0xF0);
        size_t count = StoreQuarter(d + o, _mm_unpacklo_epi16(low, high), first);
        count += StoreQuarter(d + o + count, _mm_unpackhi_epi16(low, high), second);
        i += 8;
        o += count;
    }
    ri = i;
    ro = o;
}

#endif  // KVT_HAVE_SSSE3_PATHS

// Encodes the leading units of s[i..n) as UTF-8 into d[o..cap), surrogate pairs included, as
// long as each character fits whole; stops at a lone surrogate, at a high surrogate that ends
// the source, and at the first character without room.
void Utf8Run(const USHORT* s, size_t n, BYTE* d, size_t cap, size_t& ri, size_t& ro) {
    size_t i = ri, o = ro;
    [[maybe_unused]] const int path = VectorPath();
    while (i < n) {
#if defined(KVT_HAVE_SSSE3_PATHS)
        if (path >= KVT_VECTOR_SSSE3 && n - i >= 8 && cap - o >= 24) {
            Utf8BlocksSsse3(s, n, d, cap, i, o);
            if (i == n) break;
        }
#endif
        ULONG u = s[i];
        if (u < 0x80) {
#if defined(__SSE2__)
            if (path >= KVT_VECTOR_SSE2 && n - i >= 8 && cap - o >= 8) {
                // Eight units at a time; of a mixed block, the leading ASCII units.
                __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
                __m128i high = _mm_and_si128(a, _mm_set1_epi16(static_cast<short>(0xFF80)));
                unsigned mask = static_cast<unsigned>(
                    _mm_movemask_epi8(_mm_cmpeq_epi16(high, _mm_setzero_si128())));
                if (mask == 0xFFFF) {
                    _mm_storel_epi64(reinterpret_cast<__m128i*>(d + o), _mm_packus_epi16(a, a));
                    i += 8;
                    o += 8;
                    continue;
                }
                size_t k = static_cast<size_t>(__builtin_ctz(~mask)) / 2;
                for (size_t j = 0; j < k; ++j) d[o + j] = static_cast<BYTE>(s[i + j]);
                i += k;
                o += k;
                continue;
            }
#endif
            if (o == cap) break;
            d[o++] = static_cast<BYTE>(u);
            ++i;
        } else if (u < 0x800) {
            if (cap - o < 2) break;
            d[o] = static_cast<BYTE>(0xC0 | (u >> 6));
            d[o + 1] = static_cast<BYTE>(0x80 | (u & 0x3F));
            o += 2;
            ++i;
        } else if (u - 0xD800 >= 0x800) {
            if (cap - o < 3) break;
            d[o] = static_cast<BYTE>(0xE0 | (u >> 12));
            d[o + 1] = static_cast<BYTE>(0x80 | ((u >> 6) & 0x3F));
            d[o + 2] = static_cast<BYTE>(0x80 | (u & 0x3F));
            o += 3;
            ++i;
        } else {
            // A surrogate: a pair goes on here, anything else is the caller's.
            if (!IsHigh(u) || n - i < 2 || !IsLow(s[i + 1]) || cap - o < 4) break;
            ULONG cp = Combine(u, s[i + 1]);
            d[o] = static_cast<BYTE>(0xF0 | (cp >> 18));
            d[o + 1] = static_cast<BYTE>(0x80 | ((cp >> 12) & 0x3F));
            d[o + 2] = static_cast<BYTE>(0x80 | ((cp >> 6) & 0x3F));
            d[o + 3] = static_cast<BYTE>(0x80 | (cp & 0x3F));
            o += 4;
            i += 2;
        }
    }
    ri = i;
    ro = o;
}

#if defined(KVT_HAVE_SSSE3_PATHS)

// Shuffles for decoding: of sixteen bytes, the 16-bit units that the lead bytes among eight of
// them give, packed to the high end of a vector (index bit j: byte j leads a character), so
// that with the last units already written in the low lanes one store of eight units writes
// exactly the new ones after them; and the moves that bring those last units down.
struct Utf8Picks {
    BYTE toEnd[256][16];
    BYTE count[256];
    BYTE keep[9][16];  // keep[k]: units k..7 of a vector to lanes 0..7-k
    constexpr Utf8Picks() : toEnd(), count(), keep() {
        for (int m = 0; m < 256; ++m) {
            int k = 0;
            for (int j = 0; j < 8; ++j) k += (m >> j) & 1;
            count[m] = static_cast<BYTE>(k);
            for (int l = 0; l < 16; ++l) toEnd[m][l] = 0x80;
            int lane = 8 - k;
            for (int j = 0; j < 8; ++j)
                if (m & (1 << j)) {
                    toEnd[m][2 * lane] = static_cast<BYTE>(2 * j);
                    toEnd[m][2 * lane + 1] = static_cast<BYTE>(2 * j + 1);
                    ++lane;
                }
        }
        for (int k = 0; k <= 8; ++k)
            for (int l = 0; l < 8; ++l) {
                bool in = l + k < 8;
                keep[k][2 * l] = in ? static_cast<BYTE>(2 * (l + k)) : 0x80;
                keep[k][2 * l + 1] = in ? static_cast<BYTE>(2 * (l + k) + 1) : 0x80;
            }
    }
};
constexpr Utf8Picks kUtf8Picks;

// Appends the units of the lead bytes marked in `leads` (of eight lanes of `units`) at d,
// rewriting the eight units before d with what they hold (`last`, updated), and returns the
// count: one store, and nothing past the new units changes.
__attribute__((target("ssse3"))) inline size_t AppendUnits(USHORT* d, __m128i units, unsigned leads,
                                                           __m128i& last) {
    size_t k = kUtf8Picks.count[leads];
    __m128i mine = _mm_shuffle_epi8(
        units, _mm_loadu_si128(reinterpret_cast<const __m128i*>(kUtf8Picks.toEnd[leads])));
    __m128i before = _mm_shuffle_epi8(
        last, _mm_loadu_si128(reinterpret_cast<const __m128i*>(kUtf8Picks.keep[k])));
    last = _mm_or_si128(before, mine);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + k - 8), last);
    return k;
}

// The units of the bytes v that lead characters of one, two or three bytes (v1 and v2: the
// bytes after each): their low bytes and their high bytes, side by side in byte lanes.
inline void LeadUnits(__m128i v, __m128i v1, __m128i v2, __m128i ascii, __m128i lead2,
                      __m128i lead3, __m128i& lo, __m128i& hi) {
    const __m128i k3F = _mm_set1_epi8(0x3F);
    const __m128i kC0 = _mm_set1_epi8(static_cast<char>(0xC0));
    __m128i lo2 = _mm_or_si128(_mm_and_si128(_mm_slli_epi16(v, 6), kC0), _mm_and_si128(v1, k3F));
    __m128i lo3 = _mm_or_si128(_mm_and_si128(_mm_slli_epi16(v1, 6), kC0), _mm_and_si128(v2, k3F));
    __m128i hi2 = _mm_and_si128(_mm_srli_epi16(v, 2), _mm_set1_epi8(0x07));
    __m128i hi3 =
        _mm_or_si128(_mm_and_si128(_mm_slli_epi16(v, 4), _mm_set1_epi8(static_cast<char>(0xF0))),
                     _mm_and_si128(_mm_srli_epi16(v1, 2), _mm_set1_epi8(0x0F)));
    __m128i wide = _mm_or_si128(_mm_and_si128(lead2, lo2), _mm_andnot_si128(lead2, lo3));
    lo = _mm_or_si128(_mm_and_si128(ascii, v), _mm_andnot_si128(ascii, wide));
    hi = _mm_or_si128(_mm_and_si128(lead2, hi2), _mm_and_si128(lead3, hi3));
}

// Decodes s[i..n) into d[o..cap) sixteen bytes at a time: of each block, every character of
// one to three well-formed bytes up to the first byte that is anything else (a four-byte or
// malformed sequence, which the caller reads), a character that runs past the block read with
// the bytes after it.  Needs eight units written before d[o] (it rewrites them unchanged) and
// stops near the end of the source or the target.
__attribute__((target("ssse3"))) void Utf8DecodeBlocksSsse3(const BYTE* s, size_t n, USHORT* d,
                                                            size_t cap, size_t& ri, size_t& ro) {
    size_t i = ri, o = ro;
    const __m128i zero = _mm_setzero_si128();
    const __m128i contTop = _mm_set1_epi8(-64);  // bytes below it (signed) are 0x80-0xBF
    __m128i last = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + o - 8));
    while (n - i >= 18 && cap - o >= 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        unsigned high = static_cast<unsigned>(_mm_movemask_epi8(v));
        if (!high) {
            __m128i lo = _mm_unpacklo_epi8(v, zero);
            last = _mm_unpackhi_epi8(v, zero);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + o), lo);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + o + 8), last);
            i += 16;
            o += 16;
            continue;
        }
        __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 1));
        __m128i v2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 2));
        __m128i lead2 = _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8(-63)),
                                      _mm_cmpgt_epi8(_mm_set1_epi8(-32), v));  // C2-DF
        __m128i lead3 = _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8(-33)),
                                      _mm_cmpgt_epi8(_mm_set1_epi8(-16), v));  // E0-EF
        // E0 needs A0-BF after it (no overlong forms), ED 80-9F (no surrogates).
        __m128i shortForm =
            _mm_or_si128(_mm_and_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(0xE0))),
                                       _mm_cmpgt_epi8(_mm_set1_epi8(-96), v1)),
                         _mm_and_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(0xED))),
                                       _mm_cmpgt_epi8(v1, _mm_set1_epi8(-97))));
        __m128i cont = _mm_cmpgt_epi8(contTop, v);
        __m128i wide = _mm_or_si128(lead2, lead3);
        // A byte that is bad, or a lead without its continuation bytes (those past the block
        // read ahead), or a continuation byte that no lead expects.
        __m128i expected = _mm_or_si128(_mm_slli_si128(wide, 1), _mm_slli_si128(lead3, 2));
        __m128i other = _mm_andnot_si128(_mm_or_si128(cont, wide), _mm_cmpgt_epi8(zero, v));
        __m128i bads = _mm_or_si128(
            _mm_or_si128(_mm_andnot_si128(_mm_cmpgt_epi8(contTop, v1), wide),
                         _mm_andnot_si128(_mm_cmpgt_epi8(contTop, v2), lead3)),
            _mm_or_si128(_mm_or_si128(other, shortForm), _mm_xor_si128(cont, expected)));
        unsigned bad = static_cast<unsigned>(_mm_movemask_epi8(bads));
        unsigned l3 = static_cast<unsigned>(_mm_movemask_epi8(lead3));
        unsigned lw = static_cast<unsigned>(_mm_movemask_epi8(wide));
        unsigned leads = ~static_cast<unsigned>(_mm_movemask_epi8(cont)) & 0xFFFF;
        // A block without a bad byte ends with its last character, which may run on by one or
        // two bytes; otherwise every character that starts before the first bad byte is whole
        // and well formed.  (The step of a good block does not wait for the whole check.)
        size_t step = 16 + ((l3 >> 15) ? 2 : (((lw >> 15) | (l3 >> 14)) & 1));
        if (bad) {
            unsigned end = static_cast<unsigned>(__builtin_ctz(bad));
            if (!end) break;
            leads &= (1u << end) - 1;
            step = end;
        }

        __m128i lo, hi;
        LeadUnits(v, v1, v2, _mm_cmpgt_epi8(v, _mm_set1_epi8(-1)), lead2, lead3, lo, hi);
        __m128i unitsLo = _mm_unpacklo_epi8(lo, hi), unitsHi = _mm_unpackhi_epi8(lo, hi);
        o += AppendUnits(d + o, unitsLo, leads & 0xFF, last);
        o += AppendUnits(d + o, unitsHi, leads >> 8, last);
        i += step;
    }
    ri = i;
    ro = o;
}

#endif  // KVT_HAVE_SSSE3_PATHS

// Decodes the leading well-formed UTF-8 of s[i..n) into d[o..cap): ASCII, sixteen bytes at a
// time where the machine has SSE2, and two- and three-byte characters; stops at a character
// without room and at anything else (four-byte characters, malformed or cut-off sequences),
// which the caller reads one by one.
void Utf8DecodeRun(const BYTE* s, size_t n, USHORT* d, size_t cap, size_t& ri, size_t& ro) {
    size_t i = ri, o = ro;
    [[maybe_unused]] const int path = VectorPath();
    while (i < n && o < cap) {
#if defined(KVT_HAVE_SSSE3_PATHS)
        if (path >= KVT_VECTOR_SSSE3 && n - i >= 18 && cap - o >= 16 && o >= 8) {
            Utf8DecodeBlocksSsse3(s, n, d, cap, i, o);
            if (i == n || o == cap) break;
        }
#endif
        BYTE b0 = s[i];
        if (b0 < 0x80) {
#if defined(__SSE2__)
            if (path >= KVT_VECTOR_SSE2 && n - i >= 16 && cap - o >= 16) {
                __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
                unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(a));
                if (!mask) {
                    const __m128i zero = _mm_setzero_si128();
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + o), _mm_unpacklo_epi8(a, zero));
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + o + 8),
                                     _mm_unpackhi_epi8(a, zero));
                    i += 16;
                    o += 16;
                    continue;
                }
                // Of a mixed block, the leading ASCII bytes.
                size_t k = static_cast<size_t>(__builtin_ctz(mask));
                for (size_t j = 0; j < k; ++j) d[o + j] = s[i + j];
                i += k;
                o += k;
                continue;
            }
#endif
            d[o++] = b0;
            ++i;
            continue;
        }
        if (n - i < 2) break;
        BYTE b1 = s[i + 1];
        if (b0 >= 0xC2 && b0 < 0xE0 && (b1 & 0xC0) == 0x80) {
            d[o++] = static_cast<USHORT>(((b0 & 0x1F) << 6) | (b1 & 0x3F));
            i += 2;
            continue;
        }
        if (n - i < 3) break;
        BYTE b2 = s[i + 2];
        if (b0 >= 0xE1 && b0 < 0xF0 && b0 != 0xED && (b1 & 0xC0) == 0x80 && (b2 & 0xC0) == 0x80) {
            d[o++] = static_cast<USHORT>(((b0 & 0x0F) << 12) | ((b1 & 0x3F) << 6) | (b2 & 0x3F));
            i += 3;
            continue;
        }
        break;
    }
    ri = i;
    ro = o;
}

// ---- 8-bit to Unicode ----

enum Step { kOk, kBad, kShort };

Step DecodeUtf8(const BYTE* s, size_t n, ULONG* cp, size_t* len) {
    ULONG b0 = s[0];
    size_t need;
    BYTE lo = 0x80, hi = 0xBF;
    if (b0 < 0x80) {
        *cp = b0;
        *len = 1;
        return kOk;
    }
    if (b0 < 0xC2) {
        *len = 1;
        return kBad;
    }
    if (b0 < 0xE0) {
        need = 2;
        *cp = b0 & 0x1F;
    } else if (b0 < 0xF0) {
        need = 3;
        *cp = b0 & 0x0F;
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F;  // no surrogates
    } else if (b0 < 0xF5) {
        need = 4;
        *cp = b0 & 0x07;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
    } else {
        *len = 1;
        return kBad;
    }
    for (size_t i = 1; i < need; ++i) {
        if (i >= n) {
            *len = i;
            return kShort;
        }
        BYTE c = s[i];
        if (c < lo || c > hi) {
            *len = i;  // the maximal well-formed part counts as one bad sequence
            return kBad;
        }
        lo = 0x80;
        hi = 0xBF;
        *cp = (*cp << 6) | (c & 0x3F);
    }
    *len = need;
    return kOk;
}

Step DecodeUtf16be(const BYTE* s, size_t n, ULONG* cp, size_t* len) {
    if (n < 2) return kShort;
    ULONG u = (ULONG(s[0]) << 8) | s[1];
    *len = 2;
    if (IsLow(u)) return kBad;
    if (!IsHigh(u)) {
        *cp = u;
        return kOk;
    }
    if (n < 4) return kShort;
    ULONG v = (ULONG(s[2]) << 8) | s[3];
    if (!IsLow(v)) return kBad;
    *cp = Combine(u, v);
    *len = 4;
    return kOk;
}

Step DecodeUcs4be(const BYTE* s, size_t n, ULONG* cp, size_t* len) {
    if (n < 4) return kShort;
    *len = 4;
    *cp = (ULONG(s[0]) << 24) | (ULONG(s[1]) << 16) | (ULONG(s[2]) << 8) | s[3];
    return *cp > 0x10FFFF || IsHigh(*cp) || IsLow(*cp) ? kBad : kOk;
}

Result BytesToUnicode(const kvt_TextConverter_Impl* e, const BYTE* s, size_t n, USHORT* d,
                      size_t cap, ULONG flags) {
    Result r;
    size_t i = 0, o = 0;
    if (e->kind == KVT_KIND_LATIN1) {
        size_t m = n < cap ? n : cap;
        for (; i < m; ++i) d[i] = s[i];
        if (m < n) r.info |= KVT_INFO_DESTBUFFERTOSMALL;
        r.written = r.consumed = m;
        return r;
    }
    const ByteTable* t = e->kind == KVT_KIND_TABLE ? GetByteTable(e) : nullptr;
    if (e->kind == KVT_KIND_TABLE && !t) {
        r.info = KVT_INFO_UNKNOWNENCODING | KVT_INFO_ERROR;
        return r;
    }
    for (; i < n; ++i) {
        BYTE b = s[i];
        USHORT u;
        if (t)
            u = t->toUnicode[b];
        else if (e->kind == KVT_KIND_ASCII)
            u = b < 0x80 ? b : kNoUnit;
        else  // symbol: control codes stay themselves, so line ends remain line ends
            u = b < 0x20 ? b : static_cast<USHORT>(0xF000 + b);
        if (u == kNoUnit) {
            Action a = ToUnicodeAction(flags, KVT_TOUNICODE_UNDEFINED_MASK, 0);
            if (a == kError) {
                r.info |= KVT_INFO_UNDEFINED | KVT_INFO_ERROR;
                break;
            }
            if (a == kIgnore) continue;
            u = static_cast<USHORT>(kReplacement);
        }
        if (o == cap) {
            r.info |= KVT_INFO_DESTBUFFERTOSMALL;
            break;
        }
        d[o++] = u;
    }
    r.written = o;
    r.consumed = i;
    return r;
}

Result WideToUnicode(const kvt_TextConverter_Impl* e, const BYTE* s, size_t n, USHORT* d,
                     size_t cap, ULONG flags, bool flush) {
    Result r;
    size_t i = 0, o = 0;
    Step (*decode)(const BYTE*, size_t, ULONG*, size_t*) = e->kind == KVT_KIND_UTF8 ? DecodeUtf8
                                                           : e->kind == KVT_KIND_UTF16BE
                                                               ? DecodeUtf16be
                                                               : DecodeUcs4be;
    bool utf8 = e->kind == KVT_KIND_UTF8;
    while (i < n) {
        if (utf8) {
            // The common characters in one tight loop; what it leaves, below one by one.
            Utf8DecodeRun(s, n, d, cap, i, o);
            if (i == n) break;
        }
        ULONG cp = 0;
        size_t len = 0;
        Step st = decode(s + i, n - i, &cp, &len);
        if (st == kShort) {
            if (!flush) {
                r.tail = n - i;
                break;
            }
            st = kBad;
            len = n - i;
        }
        if (st == kBad) {
            Action a = ToUnicodeAction(flags, KVT_TOUNICODE_INVALID_MASK, 8);
            if (a == kError) {
                r.info |= KVT_INFO_INVALID | KVT_INFO_ERROR;
                break;
            }
            if (a == kIgnore) {
                i += len;
                continue;
            }
            cp = kReplacement;
        }
        size_t need = cp >= 0x10000 ? 2 : 1;
        if (cap - o < need) {
            r.info |= KVT_INFO_DESTBUFFERTOSMALL;
            break;
        }
        if (need == 2) {
            d[o++] = static_cast<USHORT>(0xD800 + ((cp - 0x10000) >> 10));
            d[o++] = static_cast<USHORT>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            d[o++] = static_cast<USHORT>(cp);
        }
        i += len;
    }
    r.written = o;
    r.consumed = i;
    return r;
}

Result IconvToUnicode(iconv_t cd, const BYTE* s, size_t n, USHORT* d, size_t cap, ULONG flags,
                      bool flush) {
    Result r;
    char* in = const_cast<char*>(reinterpret_cast<const char*>(s));
    size_t inLeft = n;
    char* out = reinterpret_cast<char*>(d);
    size_t outLeft = cap * 2;
    bool stopped = false;
    while (!stopped) {
        if (iconv(cd, &in, &inLeft, &out, &outLeft) != static_cast<size_t>(-1)) break;
        int err = errno;
        if (err == E2BIG) {
            r.info |= KVT_INFO_DESTBUFFERTOSMALL;
            stopped = true;
            break;
        }
        if (err == EINVAL && !flush) {
            r.tail = inLeft;
            stopped = true;  // the state stays as it is for the next call
            break;
        }
        if (err != EILSEQ && err != EINVAL) {
            r.info |= KVT_INFO_INVALID | KVT_INFO_ERROR;
            stopped = true;
            break;
        }
        // A code the converter cannot read, or a character cut off at the end of the text.
        bool cut = err == EINVAL;
        Action a = cut ? ToUnicodeAction(flags, KVT_TOUNICODE_INVALID_MASK, 8)
                       : ToUnicodeAction(flags, KVT_TOUNICODE_MBUNDEFINED_MASK, 4);
        if (a == kError) {
            r.info |= (cut ? KVT_INFO_INVALID : KVT_INFO_UNDEFINED) | KVT_INFO_ERROR;
            stopped = true;
            break;
        }
        if (a == kReplace) {
            if (outLeft < 2) {
                r.info |= KVT_INFO_DESTBUFFERTOSMALL;
                stopped = true;
                break;
            }
            USHORT rep = static_cast<USHORT>(kReplacement);
            std::memcpy(out, &rep, 2);
            out += 2;
            outLeft -= 2;
        }
        // Some converters report a bad code with the whole input taken (CP949 does for
        // "\xA2\xE8"): nothing is left to skip then.
        if (!inLeft) break;
        size_t skip = cut ? inLeft : 1;
        in += skip;
        inLeft -= skip;
    }
    if (!stopped && flush && iconv(cd, nullptr, nullptr, &out, &outLeft) == static_cast<size_t>(-1))
        r.info |= KVT_INFO_DESTBUFFERTOSMALL;
    r.written = (cap * 2 - outLeft) / 2;
    r.consumed = n - inLeft;  // a kept tail is what is left
    return r;
}

Result ToUnicode(const kvt_TextConverter_Impl* e, iconv_t cd, const BYTE* s, size_t n, USHORT* d,
                 size_t cap, ULONG flags, bool flush) {
    switch (e->kind) {
        case KVT_KIND_UTF8:
        case KVT_KIND_UTF16BE:
        case KVT_KIND_UCS4BE:
            return WideToUnicode(e, s, n, d, cap, flags, flush);
        case KVT_KIND_ICONV:
            return IconvToUnicode(cd, s, n, d, cap, flags, flush);
        default:
            return BytesToUnicode(e, s, n, d, cap, flags);
    }
}

// ---- Unicode to 8-bit ----

// The bytes of one code point in a directly converted encoding; 0 when it has none.
int EncodeDirect(const kvt_TextConverter_Impl* e, const ByteTable* t, ULONG cp, BYTE* out) {
    switch (e->kind) {
        case KVT_KIND_ASCII:
            if (cp >= 0x80) return 0;
            out[0] = static_cast<BYTE>(cp);
            return 1;
        case KVT_KIND_LATIN1:
            if (cp >= 0x100) return 0;
            out[0] = static_cast<BYTE>(cp);
            return 1;
        case KVT_KIND_SYMBOL:
            if (cp < 0x20 || (cp >= 0xF020 && cp <= 0xF0FF)) {
                out[0] = static_cast<BYTE>(cp);
                return 1;
            }
            return 0;
        case KVT_KIND_TABLE: {
            USHORT b = ByteOf(t, cp);
            if (!b) return 0;
            out[0] = static_cast<BYTE>(b - 1);
            return 1;
        }
        case KVT_KIND_UTF8:
            if (cp < 0x80) {
                out[0] = static_cast<BYTE>(cp);
                return 1;
            }
            if (cp < 0x800) {
                out[0] = static_cast<BYTE>(0xC0 | (cp >> 6));
                out[1] = static_cast<BYTE>(0x80 | (cp & 0x3F));
                return 2;
            }
            if (cp < 0x10000) {
                out[0] = static_cast<BYTE>(0xE0 | (cp >> 12));
                out[1] = static_cast<BYTE>(0x80 | ((cp >> 6) & 0x3F));
                out[2] = static_cast<BYTE>(0x80 | (cp & 0x3F));
                return 3;
            }
            out[0] = static_cast<BYTE>(0xF0 | (cp >> 18));
            out[1] = static_cast<BYTE>(0x80 | ((cp >> 12) & 0x3F));
            out[2] = static_cast<BYTE>(0x80 | ((cp >> 6) & 0x3F));
            out[3] = static_cast<BYTE>(0x80 | (cp & 0x3F));
            return 4;
        case KVT_KIND_UTF16BE:
            if (cp >= 0x10000) {
                ULONG hi = 0xD800 + ((cp - 0x10000) >> 10), lo = 0xDC00 + ((cp - 0x10000) & 0x3FF);
                out[0] = static_cast<BYTE>(hi >> 8);
                out[1] = static_cast<BYTE>(hi);
                out[2] = static_cast<BYTE>(lo >> 8);
                out[3] = static_cast<BYTE>(lo);
                return 4;
            }
            out[0] = static_cast<BYTE>(cp >> 8);
            out[1] = static_cast<BYTE>(cp);
            return 2;
        case KVT_KIND_UCS4BE:
            out[0] = static_cast<BYTE>(cp >> 24);
            out[1] = static_cast<BYTE>(cp >> 16);
            out[2] = static_cast<BYTE>(cp >> 8);
            out[3] = static_cast<BYTE>(cp);
            return 4;
        default:
            return 0;
    }
}

// What a character without a byte becomes under a replacing flag word.
int SubstituteDirect(const kvt_TextConverter_Impl* e, const ByteTable* t, BYTE* out) {
    switch (e->kind) {
        case KVT_KIND_UTF8:
        case KVT_KIND_UTF16BE:
        case KVT_KIND_UCS4BE:
            return EncodeDirect(e, t, kReplacement, out);
        case KVT_KIND_SYMBOL:
            out[0] = '?';
            return 1;
        default:
            return EncodeDirect(e, t, '?', out);
    }
}

// Whether the unit at s[i] starts a lone surrogate; *len is the units of the character.
// Returns false with *len 0 for a high surrogate at the end of the source.
bool ReadUnit(const USHORT* s, size_t i, size_t n, ULONG* cp, size_t* len, bool* bad) {
    ULONG u = s[i];
    *cp = u;
    *len = 1;
    *bad = false;
    if (IsHigh(u)) {
        if (i + 1 >= n) {
            *len = 0;
            return false;
        }
        if (IsLow(s[i + 1])) {
            *cp = Combine(u, s[i + 1]);
            *len = 2;
        } else {
            *bad = true;
        }
    } else if (IsLow(u)) {
        *bad = true;
    }
    return true;
}

Result UnicodeToDirect(const kvt_TextConverter_Impl* e, const USHORT* s, size_t n, BYTE* d,
                       size_t cap, ULONG flags, bool flush) {
    Result r;
    const ByteTable* t = e->kind == KVT_KIND_TABLE ? GetByteTable(e) : nullptr;
    if (e->kind == KVT_KIND_TABLE && !t) {
        r.info = KVT_INFO_UNKNOWNENCODING | KVT_INFO_ERROR;
        return r;
    }
    bool asciiSame = e->kind != KVT_KIND_SYMBOL && e->kind != KVT_KIND_UTF16BE &&
                     e->kind != KVT_KIND_UCS4BE && (e->infoFlags & KVT_INFO_FLAG_ASCII);
    // Units that stand for themselves as one byte each: ASCII, or all of Latin-1.
    const USHORT same = !asciiSame ? 0 : e->kind == KVT_KIND_LATIN1 ? 0x100 : 0x80;
    const bool utf8 = e->kind == KVT_KIND_UTF8;
    size_t i = 0, o = 0;
    while (i < n) {
        if (utf8) {
            // Every character without a table; what the run leaves is a lone surrogate (or one
            // that ends the source), treated below, or a character without room.
            Utf8Run(s, n, d, cap, i, o);
            if (i == n) break;
            if (!IsHigh(s[i]) && !IsLow(s[i])) {
                r.info |= KVT_INFO_DESTBUFFERTOSMALL;
                break;
            }
        }
        ULONG u = s[i];
        if (u < same) {
            size_t m = std::min(n - i, cap - o);
            if (!m) {
                r.info |= KVT_INFO_DESTBUFFERTOSMALL;
                break;
            }
            size_t k = NarrowRun(s + i, m, d + o, same);
            i += k;
            o += k;
            continue;
        }
        ULONG cp;
        size_t len;
        bool bad;
        if (!ReadUnit(s, i, n, &cp, &len, &bad)) {
            if (!flush) {
                r.tail = 1;
                break;
            }
            bad = true;
            len = 1;
        }
        BYTE buf[4];
        int k = bad ? 0 : EncodeDirect(e, t, cp, buf);
        if (k == 0) {
            Action a = bad ? FromUnicodeAction(flags, KVT_FROMUNICODE_INVALID_MASK, 4)
                           : FromUnicodeAction(flags, KVT_FROMUNICODE_UNDEFINED_MASK, 0);
            ULONG what = bad ? KVT_INFO_INVALID : KVT_INFO_UNDEFINED;
            if (a == kError) {
                r.info |= what | KVT_INFO_ERROR;
                break;
            }
            if (a != kReplace) {
                if (a == kSkip) r.info |= what;
                i += len;
                continue;
            }
            k = SubstituteDirect(e, t, buf);
        }
        if (cap - o < static_cast<size_t>(k)) {
            r.info |= KVT_INFO_DESTBUFFERTOSMALL;
            break;
        }
        std::memcpy(d + o, buf, k);
        o += k;
        i += len;
    }
    r.written = o;
    r.consumed = i;
    return r;
}

Result UnicodeToIconv(iconv_t cd, const USHORT* s, size_t n, BYTE* d, size_t cap, ULONG flags,
                      bool flush) {
    Result r;
    char* in = const_cast<char*>(reinterpret_cast<const char*>(s));
    size_t inLeft = n * 2;
    char* out = reinterpret_cast<char*>(d);
    size_t outLeft = cap;
    bool stopped = false;
    while (!stopped) {
        if (iconv(cd, &in, &inLeft, &out, &outLeft) != static_cast<size_t>(-1)) break;
        int err = errno;
        if (err == E2BIG) {
            r.info |= KVT_INFO_DESTBUFFERTOSMALL;
            stopped = true;
            break;
        }
        if (inLeft < 2) break;  // a failure reported with the whole input taken
        size_t i = n - inLeft / 2;
        ULONG cp;
        size_t len;
        bool bad;
        if (!ReadUnit(s, i, n, &cp, &len, &bad)) {  // a high surrogate at the end
            if (!flush) {
                r.tail = 1;
                stopped = true;
                break;
            }
            bad = true;
            len = 1;
        }
        if (err != EILSEQ && err != EINVAL) bad = true;
        Action a = bad ? FromUnicodeAction(flags, KVT_FROMUNICODE_INVALID_MASK, 4)
                       : FromUnicodeAction(flags, KVT_FROMUNICODE_UNDEFINED_MASK, 0);
        ULONG what = bad ? KVT_INFO_INVALID : KVT_INFO_UNDEFINED;
        if (a == kError) {
            r.info |= what | KVT_INFO_ERROR;
            stopped = true;
            break;
        }
        if (a == kSkip) r.info |= what;
        if (a == kReplace) {
            // Through the converter, so that a stateful encoding shifts back first.
            USHORT q = '?';
            char* qp = reinterpret_cast<char*>(&q);
            size_t ql = 2;
            char* save = out;
            size_t saveLeft = outLeft;
            if (iconv(cd, &qp, &ql, &out, &outLeft) == static_cast<size_t>(-1)) {
                out = save;
                outLeft = saveLeft;
                r.info |= errno == E2BIG ? KVT_INFO_DESTBUFFERTOSMALL
                                         : (KVT_INFO_UNDEFINED | KVT_INFO_ERROR);
                stopped = true;
                break;
            }
        }
        in += len * 2;
        inLeft -= len * 2;
    }
    if (!stopped && flush && iconv(cd, nullptr, nullptr, &out, &outLeft) == static_cast<size_t>(-1))
        r.info |= KVT_INFO_DESTBUFFERTOSMALL;
    r.written = cap - outLeft;
    r.consumed = n - inLeft / 2;
    return r;
}

Result FromUnicode(const kvt_TextConverter_Impl* e, iconv_t cd, const USHORT* s, size_t n, BYTE* d,
                   size_t cap, ULONG flags, bool flush) {
    if (e->kind == KVT_KIND_ICONV) return UnicodeToIconv(cd, s, n, d, cap, flags, flush);
    return UnicodeToDirect(e, s, n, d, cap, flags, flush);
}

void Report(const Result& r, size_t consumed, ULONG* info, size_t* consumedOut) {
    if (info) *info = r.info;
    if (consumedOut) *consumedOut = consumed;
}

// A source joined to what a context kept from the last call; small joins stay on the stack.
template <typename T>
struct Joined {
    T local[64];
    T* p = local;
    Joined(const T* head, size_t nh, const T* rest, size_t nr) {
        if (nh + nr > 64) p = static_cast<T*>(kvt_allocateMemory((nh + nr) * sizeof(T)));
        std::memcpy(p, head, nh * sizeof(T));
        if (nr) std::memcpy(p + nh, rest, nr * sizeof(T));
    }
    ~Joined() {
        if (p != local) kvt_freeMemory(p);
    }
    Joined(const Joined&) = delete;
    Joined& operator=(const Joined&) = delete;
};

}  // namespace

struct kvt_TextToUnicodeContext_Impl {
    const kvt_TextConverter_Impl* converter;
    iconv_t cd;
    BYTE pending[16];
    size_t pendingCount;
};

struct kvt_UnicodeToTextContext_Impl {
    const kvt_TextConverter_Impl* converter;
    iconv_t cd;
    USHORT pendingHigh;
    bool hasPending;
};

// ---- 8-bit to Unicode, public ----

kvt_TextToUnicodeConverter kvt_createTextToUnicodeConverter(TextEncoding encoding) {
    return kvt_findEncoding(encoding);
}

void kvt_destroyTextToUnicodeConverter(kvt_TextToUnicodeConverter) {}

kvt_TextToUnicodeContext kvt_createTextToUnicodeContext(kvt_TextToUnicodeConverter converter) {
    if (!converter) return nullptr;
    auto* c = static_cast<kvt_TextToUnicodeContext_Impl*>(
        ZeroedMemory(sizeof(kvt_TextToUnicodeContext_Impl)));
    c->converter = converter;
    c->cd = OpenCd(converter, true);
    c->pendingCount = 0;
    return c;
}

void kvt_resetTextToUnicodeContext(kvt_TextToUnicodeConverter, kvt_TextToUnicodeContext context) {
    if (!context) return;
    context->pendingCount = 0;
    if (context->cd != kNoCd) iconv(context->cd, nullptr, nullptr, nullptr, nullptr);
}

void kvt_destroyTextToUnicodeContext(kvt_TextToUnicodeConverter, kvt_TextToUnicodeContext context) {
    if (!context) return;
    LockedClose(context->cd);
    kvt_freeMemory(context);
}

std::size_t kvt_convertTextToUnicode(kvt_TextToUnicodeConverter converter,
                                     kvt_TextToUnicodeContext context, const char* src,
                                     std::size_t srcBytes, USHORT* dest, std::size_t destChars,
                                     ULONG flags, ULONG* info, std::size_t* consumed) {
    Result r;
    if (!src) srcBytes = 0;
    if (!dest) destChars = 0;
    if (context && context->converter != converter) context = nullptr;
    iconv_t cd = kNoCd;
    if (converter && converter->kind == KVT_KIND_ICONV)
        cd = context ? context->cd : BorrowCd(converter, true);
    if (!converter || (converter->kind == KVT_KIND_ICONV && cd == kNoCd)) {
        r.info = KVT_INFO_UNKNOWNENCODING | KVT_INFO_ERROR;
        Report(r, 0, info, consumed);
        return 0;
    }
    bool flush = !context || (flags & KVT_TOUNICODE_FLUSH);
    const BYTE* s = reinterpret_cast<const BYTE*>(src);
    size_t used;
    if (context && context->pendingCount) {
        size_t np = context->pendingCount;
        Joined<BYTE> j(context->pending, np, s, srcBytes);
        r = ToUnicode(converter, cd, j.p, np + srcBytes, dest, destChars, flags, flush);
        context->pendingCount = 0;
        if (r.tail) {
            if (r.tail <= sizeof context->pending) {
                std::memcpy(context->pending, j.p + r.consumed, r.tail);
                context->pendingCount = r.tail;
                used = srcBytes;
            } else {
                used = r.consumed > np ? r.consumed - np : 0;
            }
            r.info |= KVT_INFO_SRCBUFFERTOSMALL;
        } else if (r.consumed >= np) {
            used = r.consumed - np;
        } else {
            std::memmove(context->pending, context->pending + r.consumed, np - r.consumed);
            context->pendingCount = np - r.consumed;
            used = 0;
        }
    } else {
        r = ToUnicode(converter, cd, s, srcBytes, dest, destChars, flags, flush);
        used = r.consumed;
        if (r.tail) {
            if (context && r.tail <= sizeof context->pending) {
                std::memcpy(context->pending, s + r.consumed, r.tail);
                context->pendingCount = r.tail;
                used += r.tail;
            }
            r.info |= KVT_INFO_SRCBUFFERTOSMALL;
        }
    }
    Report(r, used, info, consumed);
    return r.written;
}

// ---- Unicode to 8-bit, public ----

kvt_UnicodeToTextConverter kvt_createUnicodeToTextConverter(TextEncoding encoding) {
    return kvt_findEncoding(encoding);
}

void kvt_destroyUnicodeToTextConverter(kvt_UnicodeToTextConverter) {}

kvt_UnicodeToTextContext kvt_createUnicodeToTextContext(kvt_UnicodeToTextConverter converter) {
    if (!converter) return nullptr;
    auto* c = static_cast<kvt_UnicodeToTextContext_Impl*>(
        ZeroedMemory(sizeof(kvt_UnicodeToTextContext_Impl)));
    c->converter = converter;
    c->cd = OpenCd(converter, false);
    c->hasPending = false;
    c->pendingHigh = 0;
    return c;
}

void kvt_resetUnicodeToTextContext(kvt_UnicodeToTextConverter, kvt_UnicodeToTextContext context) {
    if (!context) return;
    context->hasPending = false;
    if (context->cd != kNoCd) iconv(context->cd, nullptr, nullptr, nullptr, nullptr);
}

void kvt_destroyUnicodeToTextContext(kvt_UnicodeToTextConverter, kvt_UnicodeToTextContext context) {
    if (!context) return;
    LockedClose(context->cd);
    kvt_freeMemory(context);
}

std::size_t kvt_convertUnicodeToText(kvt_UnicodeToTextConverter converter,
                                     kvt_UnicodeToTextContext context, const USHORT* src,
                                     std::size_t srcChars, char* dest, std::size_t destBytes,
                                     ULONG flags, ULONG* info, std::size_t* consumed) {
    Result r;
    if (!src) srcChars = 0;
    if (!dest) destBytes = 0;
    if (context && context->converter != converter) context = nullptr;
    iconv_t cd = kNoCd;
    if (converter && converter->kind == KVT_KIND_ICONV)
        cd = context ? context->cd : BorrowCd(converter, false);
    if (!converter || (converter->kind == KVT_KIND_ICONV && cd == kNoCd)) {
        r.info = KVT_INFO_UNKNOWNENCODING | KVT_INFO_ERROR;
        Report(r, 0, info, consumed);
        return 0;
    }
    bool flush = !context || (flags & KVT_FROMUNICODE_FLUSH);
    BYTE* d = reinterpret_cast<BYTE*>(dest);
    size_t used;
    if (context && context->hasPending) {
        Joined<USHORT> j(&context->pendingHigh, 1, src, srcChars);
        r = FromUnicode(converter, cd, j.p, srcChars + 1, d, destBytes, flags, flush);
        if (r.tail) {
            context->pendingHigh = j.p[r.consumed];
            used = srcChars;
            r.info |= KVT_INFO_SRCBUFFERTOSMALL;
        } else if (r.consumed == 0) {
            used = 0;  // stopped before the kept unit: it stays kept
        } else {
            context->hasPending = false;
            used = r.consumed - 1;
        }
    } else {
        r = FromUnicode(converter, cd, src, srcChars, d, destBytes, flags, flush);
        used = r.consumed;
        if (r.tail) {
            if (context) {
                context->hasPending = true;
                context->pendingHigh = src[r.consumed];
                used += 1;
            }
            r.info |= KVT_INFO_SRCBUFFERTOSMALL;
        }
    }
    Report(r, used, info, consumed);
    return r.written;
}

// ---- Vector paths ----

int kvt_limitVectorPath(int limit) {
    return gnVectorLimit.exchange(limit, std::memory_order_relaxed);
}

// ---- Encoding information ----

bool kvt_getTextEncodingInfo(TextEncoding encoding, kvt_TextEncodingInfo* info) {
    if (!info || info->structSize < 7) return false;
    const kvt_TextConverter_Impl* e = kvt_findEncoding(encoding);
    if (!e) return false;
    kvt_TextEncodingInfo full{};
    full.structSize = info->structSize;
    full.minimumCharSize = e->minimumCharSize;
    full.maximumCharSize = e->maximumCharSize;
    full.averageCharSize = e->averageCharSize;
    full.flags = e->infoFlags;
    size_t n = info->structSize < sizeof full ? info->structSize : sizeof full;
    std::memcpy(info, &full, n);
    return true;
}

TextEncoding kvt_getTextEncodingFromUnixCharset(const char* name) {
    if (!name) return 0;
    char key[64];
    size_t k = 0;
    for (const char* p = name; *p; ++p) {
        char c = *p;
        if (c == '-' || c == '_' || c == '.' || c == ' ') continue;
        if (k + 1 >= sizeof key) return 0;
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        key[k++] = c;
    }
    key[k] = 0;
    if (k == 0) return 0;
    for (const kvt_UnixCharsetName* n = kvt_unixCharsetNames; n->name; ++n)
        if (std::strcmp(n->name, key) == 0) return n->encoding;
    return 0;
}

// ---- String handles by conversion ----

void kvt_string2UString(kvt_uString** out, const char* text, LONG length, TextEncoding encoding,
                        ULONG flags) {
    kvt_TextToUnicodeConverter c = kvt_createTextToUnicodeConverter(encoding);
    if (!text || length <= 0 || !c) {
        kvt_uString_new(out);
        return;
    }
    // No encoding gives more units than bytes, so the first size fits; the loop is a guard.
    size_t cap = static_cast<size_t>(length);
    for (;;) {
        kvt_uString* s = kvt_uString_alloc(static_cast<LONG>(cap));
        ULONG info = 0;
        size_t used = 0;
        size_t n =
            kvt_convertTextToUnicode(c, nullptr, text, static_cast<size_t>(length), s->buffer, cap,
                                     flags | KVT_TOUNICODE_FLUSH, &info, &used);
        if ((info & KVT_INFO_DESTBUFFERTOSMALL) && cap < static_cast<size_t>(INT32_MAX) / 2) {
            kvt_freeMemory(s);
            cap = cap * 2 + 16;
            continue;
        }
        if (n < cap)
            s = static_cast<kvt_uString*>(
                kvt_reallocateMemory(s, kvt_uString_headerSize + (n + 1) * sizeof(USHORT)));
        s->length = static_cast<LONG>(n);
        s->buffer[n] = 0;
        if (*out) kvt_uString_release(*out);
        *out = s;
        return;
    }
}

void kvt_uString2String(kvt_string** out, const USHORT* text, LONG length, TextEncoding encoding,
                        ULONG flags) {
    kvt_UnicodeToTextConverter c = kvt_createUnicodeToTextConverter(encoding);
    if (!text || length <= 0 || !c) {
        kvt_string_new(out);
        return;
    }
    const size_t limit = static_cast<size_t>(INT32_MAX) - kvt_string_headerSize - 1;
    size_t len = static_cast<size_t>(length);
    size_t cap = len * c->averageCharSize;
    if (cap > limit) cap = limit;
    for (;;) {
        auto* s = static_cast<kvt_string*>(kvt_allocateMemory(kvt_string_headerSize + cap + 1));
        ULONG info = 0;
        size_t used = 0;
        size_t n = kvt_convertUnicodeToText(c, nullptr, text, len, s->buffer, cap,
                                            flags | KVT_FROMUNICODE_FLUSH, &info, &used);
        if ((info & KVT_INFO_DESTBUFFERTOSMALL) && cap < limit) {
            // Each retry is strictly larger, so a stateful encoding cannot loop for ever.
            size_t rest = len - used;
            size_t next = n + rest * c->maximumCharSize + rest + 4;
            if (next <= cap) next = cap + 4;
            cap = next < limit ? next : limit;
            kvt_freeMemory(s);
            continue;
        }
        if (n < cap)
            s = static_cast<kvt_string*>(kvt_reallocateMemory(s, kvt_string_headerSize + n + 1));
        s->refCount = 1;
        s->length = static_cast<LONG>(n);
        s->buffer[n] = 0;
        if (*out) kvt_string_release(*out);
        *out = s;
        return;
    }
}
