// Block management shared by the String sources: allocation, sharing and release of the
// reference-counted blocks, and the byte tables of the ASCII character classes.
#ifndef QUARN_CORE_STRING_IMPL_HPP
#define QUARN_CORE_STRING_IMPL_HPP

#include <quarn/core/string.hpp>

#include <cstddef>
#include <cstdint>
#include <cstring>

// Internal to the library: hidden, so that calls between its sources go straight to the code.
namespace [[gnu::visibility("hidden")]] stringimpl {

constexpr LONG REF_GROWN = 0x8000;  // block made with spare room by operator+=(char)
constexpr LONG REF_COUNTMASK = 0x7FFF;
constexpr LONG REF_SHARECAP = 0x7FFE;  // a block is never shared by more handles
constexpr std::size_t HEADER_SIZE = offsetof(StringData, maStr);

// The whole reference word.  Read with acquire order: a handle that finds itself the sole owner
// writes the block in place, and must see every earlier reader's release first.
inline LONG RefWord(const StringData* p) {
    return __atomic_load_n(&p->mnRefCount, __ATOMIC_ACQUIRE);
}
inline LONG RefCount(const StringData* p) {
    return RefWord(p) & REF_COUNTMASK;
}

// Every block has room for at least SMALL_BLOCK_SIZE bytes, header included (the C library's
// least block holds no fewer), so that the freed block of any short text can serve any other.
// Each thread keeps a few such blocks for reuse: short texts come and go far more often than
// the allocator needs to hear of it.
constexpr std::size_t SMALL_BLOCK_SIZE = 24;

// The bytes allocated for a block that needs nNeed: at least SMALL_BLOCK_SIZE, and otherwise
// 8 bytes short of a multiple of 16, the sizes a 64-bit C library's allocator hands out anyway.
// Every block gets at least the size for its length, also after the length went down, so the
// room of any block follows from its length (see String::AllocBuffer).
constexpr std::size_t BlockSize(std::size_t nNeed) {
    return nNeed <= SMALL_BLOCK_SIZE ? SMALL_BLOCK_SIZE : ((nNeed + 7) | 15) - 7;
}

// The blocks of short texts that this thread has freed, for its next short texts.  Plain data
// in the static thread-local area (declared in the C way, as data that needs no constructor),
// so that reaching it costs neither a call nor an initialisation check; a closer empties it when
// the thread ends (see FreeBlock).
//
// The block given back last waits in mnSpare, apart from the stack of the others: a thread that
// makes and drops one short text after another, the commonest case, then moves one word each
// way, with no count to keep and no slot to find from it.
// mnSpare is SPARE_OFF until the closer is set up and again once the thread is ending,
// SPARE_EMPTY when no block waits there, and otherwise the block's address.  mnLimit is the
// number of blocks the stack takes: 0 until the closer is set up and once the thread is ending.
constexpr unsigned CACHE_SLOTS = 16;
constexpr std::uintptr_t SPARE_OFF = 0;
constexpr std::uintptr_t SPARE_EMPTY = 1;
struct SmallBlockCache {
    std::uintptr_t mnSpare;
    void* maBlocks[CACHE_SLOTS];
    unsigned mnCount;
    unsigned mnLimit;
    bool mbClosed;  // the thread is ending: nothing more is cached
};
extern __thread SmallBlockCache tCache __attribute__((tls_model("initial-exec")));

// The spare block of this thread, or null when none waits there.
inline StringData* TakeSpareBlock() {
    SmallBlockCache& c = tCache;
    const std::uintptr_t n = c.mnSpare;
    if (__builtin_expect(n <= SPARE_EMPTY, 0)) return nullptr;
    c.mnSpare = SPARE_EMPTY;
    return reinterpret_cast<StringData*>(n);
}

// A block of SMALL_BLOCK_SIZE bytes that this thread keeps, or null when it has none.
inline StringData* TakeCachedBlock() {
    if (StringData* p = TakeSpareBlock()) return p;
    SmallBlockCache& c = tCache;
    return c.mnCount ? static_cast<StringData*>(c.maBlocks[--c.mnCount]) : nullptr;
}

// Memory for a new block from the allocator, at least SMALL_BLOCK_SIZE bytes.
StringData* AllocBlockSlow(std::size_t nSize);

// Memory for a block of nSize bytes (header included), at least SMALL_BLOCK_SIZE.
inline StringData* AllocBlock(std::size_t nSize) {
    if (nSize <= SMALL_BLOCK_SIZE)
        if (StringData* p = TakeCachedBlock()) return p;
    return AllocBlockSlow(nSize);
}

// A new exact block of nLen characters, count 1, with the zero byte stored behind them.
inline StringData* AllocData(USHORT nLen) {
    StringData* p = AllocBlock(offsetof(StringData, maStr) + nLen + 1);
    p->mnRefCount = 1;
    p->mnLen = nLen;
    p->maStr[nLen] = 0;
    return p;
}
// Resizes a block that no other handle shares to nSize bytes (header included).
StringData* ReallocBlock(StringData* p, std::size_t nSize);
// A new exact block holding a copy of the nLen bytes at pStr.
StringData* NewData(const char* pStr, USHORT nLen);
// Drops one handle's reference; frees the block when it was the last.
void ReleaseData(StringData* p);
// The block a new handle to p refers to: p itself, or a private copy at the share cap.
StringData* ShareData(StringData* p);

// Length of a C string clipped to STRING_MAXLEN (0 for null).
inline USHORT ClippedLen(const char* p) {
    return p ? static_cast<USHORT>(strnlen(p, STRING_MAXLEN)) : 0;
}

// Length of the text up to its first zero byte, within nLen.
inline USHORT ZeroLen(const char* p, USHORT nLen) {
    const void* pEnd = std::memchr(p, 0, nLen);
    return pEnd ? static_cast<USHORT>(static_cast<const char*>(pEnd) - p) : nLen;
}

inline char AsciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}
inline char AsciiUpper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}

}  // namespace stringimpl

#endif
