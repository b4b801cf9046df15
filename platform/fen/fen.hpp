// fen: the library's system abstraction layer (memory, interlocked counts, re-entrant mutexes,
// the host name and reference-counted 8-bit and Unicode string handles).
//
// It is a function interface in the style of a C system library; the string handle classes
// kvt::OString and kvt::OUString wrap the handles for C++ callers.  The text converters are in
// fen/textcvt.hpp.
//
//   kvt_uString* s = nullptr;
//   kvt_uString_newFromStr(&s, u"text");    // count 1
//   kvt_uString_acquire(s);                  // count 2, the block is shared
//   kvt_uString_release(s);
//   kvt_uString_release(s);                  // count 0: freed
#ifndef QUARN_FEN_FEN_HPP
#define QUARN_FEN_FEN_HPP

#include <quarn/core/types.hpp>

// Memory.  kvt_allocateMemory never returns null: on exhaustion it runs the process's new
// handler, as the allocation operators do, and aborts when there is none, so callers need not
// test the result.
void* kvt_allocateMemory(std::size_t size);
void* kvt_reallocateMemory(void* p, std::size_t size);
void kvt_freeMemory(void* p);
// The bytes a block from kvt_allocateMemory/kvt_reallocateMemory may hold: at least the size
// asked for, more where the allocator rounded it up.
std::size_t kvt_getMemorySize(void* p);
void kvt_copyMemory(void* target, const void* source, std::size_t n);
void kvt_moveMemory(void* target, const void* source, std::size_t n);  // ranges may overlap
void kvt_zeroMemory(void* target, std::size_t n);

// ASCII-case-blind order of two zero-terminated strings: below 0, 0 or above 0.
int kvt_str_compareIgnoreCase(const char* a, const char* b);
std::size_t kvt_str_getLength(const char* s);

// Atomic +1 and -1 on a 32-bit word; each returns the new value.
LONG pdm_incrementInterlockedCount(LONG* count);
LONG pdm_decrementInterlockedCount(LONG* count);

// Re-entrant mutexes: the holding thread may acquire again and releases as often.
typedef struct pdm_Mutex* pdm_MutexHandle;
pdm_MutexHandle pdm_createMutex();
void pdm_acquireMutex(pdm_MutexHandle m);
void pdm_releaseMutex(pdm_MutexHandle m);
void pdm_destroyMutex(pdm_MutexHandle m);

// The local host name, zero-terminated, into a buffer of at least size + 1 bytes.
// Returns false (and an empty text) when the name cannot be read.
bool pdm_getLocalHostname(char* buffer, std::size_t size);

// 8-bit string handle: one block {count, length, bytes, 0} from kvt_allocateMemory.
struct kvt_string {
    LONG refCount;
    LONG length;
    char buffer[1];
};

// Unicode string handle.  The layout {32-bit count, 32-bit length, UTF-16 units, 0} is shared
// with UniString's data block, so the two convert by handing over the block.
struct kvt_uString {
    LONG refCount;
    LONG length;
    USHORT buffer[1];
};

constexpr std::size_t kvt_string_headerSize = offsetof(kvt_string, buffer);
constexpr std::size_t kvt_uString_headerSize = offsetof(kvt_uString, buffer);

// Each function that makes a handle releases the one that *out held before.
void kvt_string_new(kvt_string** out);                                      // empty text
void kvt_string_newFromStr(kvt_string** out, const char* text);             // null: empty
void kvt_string_newFromStrLen(kvt_string** out, const char* text, LONG len);
void kvt_string_assign(kvt_string** out, kvt_string* source);               // shares source
void kvt_string_acquire(kvt_string* s);
void kvt_string_release(kvt_string* s);                                     // freed at 0

void kvt_uString_new(kvt_uString** out);
void kvt_uString_newFromStr(kvt_uString** out, const USHORT* text);
void kvt_uString_newFromStrLen(kvt_uString** out, const USHORT* text, LONG len);
void kvt_uString_assign(kvt_uString** out, kvt_uString* source);
void kvt_uString_acquire(kvt_uString* s);
void kvt_uString_release(kvt_uString* s);

// Allocates an uninitialised Unicode block for len units with count 1, length len and the
// terminating zero written.
kvt_uString* kvt_uString_alloc(LONG len);

namespace kvt {

// Owning handle on a Unicode block.  Copying shares the block.
class OUString {
public:
    OUString() : m_pData(nullptr) { kvt_uString_new(&m_pData); }
    explicit OUString(const USHORT* text) : m_pData(nullptr) { kvt_uString_newFromStr(&m_pData, text); }
    OUString(const USHORT* text, LONG len) : m_pData(nullptr) {
        kvt_uString_newFromStrLen(&m_pData, text, len);
    }
    // Takes over one reference the caller holds on the block.
    OUString(kvt_uString* block, bool /*takeOver*/) : m_pData(block) {}
    OUString(const OUString& o) : m_pData(o.m_pData) { kvt_uString_acquire(m_pData); }
    OUString& operator=(const OUString& o) {
        kvt_uString_assign(&m_pData, o.m_pData);
        return *this;
    }
    ~OUString() { kvt_uString_release(m_pData); }

    LONG getLength() const { return m_pData->length; }
    const USHORT* getStr() const { return m_pData->buffer; }
    kvt_uString* pData() const { return m_pData; }

private:
    kvt_uString* m_pData;
};

// Owning handle on an 8-bit block.  Copying shares the block.
class OString {
public:
    OString() : m_pData(nullptr) { kvt_string_new(&m_pData); }
    explicit OString(const char* text) : m_pData(nullptr) { kvt_string_newFromStr(&m_pData, text); }
    OString(const OString& o) : m_pData(o.m_pData) { kvt_string_acquire(m_pData); }
    OString& operator=(const OString& o) {
        kvt_string_assign(&m_pData, o.m_pData);
        return *this;
    }
    ~OString() { kvt_string_release(m_pData); }

    LONG getLength() const { return m_pData->length; }
    const char* getStr() const { return m_pData->buffer; }
    kvt_string* pData() const { return m_pData; }

private:
    kvt_string* m_pData;
};

}  // namespace kvt

#endif
