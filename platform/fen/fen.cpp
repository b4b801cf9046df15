// The system abstraction layer over POSIX, pthreads and the C library.
#include <fen/fen.hpp>

#include <malloc.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Runs the new handler until an allocation succeeds, as operator new does, but without
// throwing: with no handler there is no way to go on, so the process stops.
void* AllocOrHandle(void* old, std::size_t size) {
    // malloc(0) may return null and realloc(old, 0) may free the block, and the loop would take
    // either for exhaustion.
    if (size == 0) size = 1;
    for (;;) {
        // A failed realloc leaves the old block untouched, so the next round can pass the same
        // pointer again.
        void* p = old ? std::realloc(old, size) : std::malloc(size);
        if (p) return p;
        // Fetched anew each round, because a handler may install another one or remove itself.
        std::new_handler h = std::get_new_handler();
        if (!h) std::abort();
        h();
    }
}

}  // namespace

void* kvt_allocateMemory(std::size_t size) { return AllocOrHandle(nullptr, size); }
void* kvt_reallocateMemory(void* p, std::size_t size) { return AllocOrHandle(p, size); }
void kvt_freeMemory(void* p) { std::free(p); }
std::size_t kvt_getMemorySize(void* p) { return p ? malloc_usable_size(p) : 0; }
void kvt_copyMemory(void* target, const void* source, std::size_t n) {
    // Callers may pass a null source with zero bytes, as NewString does for an empty text; memcpy
    // must not be given null even then.
    if (n) std::memcpy(target, source, n);
}
void kvt_moveMemory(void* target, const void* source, std::size_t n) {
    if (n) std::memmove(target, source, n);
}
void kvt_zeroMemory(void* target, std::size_t n) {
    if (n) std::memset(target, 0, n);
}

int kvt_str_compareIgnoreCase(const char* a, const char* b) {
    for (;; ++a, ++b) {
        // Going through unsigned char makes bytes from 0x80 up sort after ASCII instead of turning
        // negative.
        int ca = static_cast<unsigned char>(*a), cb = static_cast<unsigned char>(*b);
        if (ca >= 'A' && ca <= 'Z') ca += 'a' - 'A';
        if (cb >= 'A' && cb <= 'Z') cb += 'a' - 'A';
        // Equal characters continue until the shared zero, which gives 0. For "Ab" and "aC" the
        // first pair matches and the second returns 'b' - 'c', or -1.
        if (ca != cb || ca == 0) return ca - cb;
    }
}

std::size_t kvt_str_getLength(const char* s) { return s ? std::strlen(s) : 0; }

// The counts live in plain LONG words inside shared blocks; atomic_ref is C++20, so the
// GCC builtins do the interlocked arithmetic on them.
LONG pdm_incrementInterlockedCount(LONG* count) {
    return __atomic_add_fetch(count, 1, __ATOMIC_ACQ_REL);
}
LONG pdm_decrementInterlockedCount(LONG* count) {
    // The acquire-release order makes other holders' earlier writes visible to the thread that
    // reaches 0 and frees the block.
    return __atomic_sub_fetch(count, 1, __ATOMIC_ACQ_REL);
}

struct pdm_Mutex {
    pthread_mutex_t m;
};

pdm_MutexHandle pdm_createMutex() {
    pdm_Mutex* h = new pdm_Mutex;
    pthread_mutexattr_t a;
    pthread_mutexattr_init(&a);
    pthread_mutexattr_settype(&a, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&h->m, &a);
    pthread_mutexattr_destroy(&a);
    return h;
}
void pdm_acquireMutex(pdm_MutexHandle h) {
    if (h) pthread_mutex_lock(&h->m);
}
void pdm_releaseMutex(pdm_MutexHandle h) {
    if (h) pthread_mutex_unlock(&h->m);
}
void pdm_destroyMutex(pdm_MutexHandle h) {
    if (!h) return;
    pthread_mutex_destroy(&h->m);
    delete h;
}

bool pdm_getLocalHostname(char* buffer, std::size_t size) {
    if (!buffer) return false;
    // Clears size + 1 bytes, so size must not count the byte kept for the terminator.
    std::memset(buffer, 0, size + 1);
    if (gethostname(buffer, size) != 0) {
        buffer[0] = 0;
        return false;
    }
    // gethostname need not terminate a name it had to cut.
    buffer[size] = 0;
    return true;
}

// ---- 8-bit string handles ----

namespace {

kvt_string* NewString(const char* text, LONG len) {
    if (len < 0) len = 0;
    // The extra byte holds the terminator: length 3 takes the header plus 4 bytes.
    auto* s = static_cast<kvt_string*>(kvt_allocateMemory(kvt_string_headerSize + len + 1));
    s->refCount = 1;
    s->length = len;
    kvt_copyMemory(s->buffer, text, len);
    s->buffer[len] = 0;
    return s;
}

}  // namespace

void kvt_string_new(kvt_string** out) { kvt_string_newFromStrLen(out, nullptr, 0); }
void kvt_string_newFromStr(kvt_string** out, const char* text) {
    kvt_string_newFromStrLen(out, text, text ? static_cast<LONG>(std::strlen(text)) : 0);
}
void kvt_string_newFromStrLen(kvt_string** out, const char* text, LONG len) {
    kvt_string* n = NewString(text, text ? len : 0);
    // Released only after the copy is made, so text may point into the old block. *out must be
    // null or a valid handle on entry.
    if (*out) kvt_string_release(*out);
    *out = n;
}
void kvt_string_assign(kvt_string** out, kvt_string* source) {
    kvt_string_acquire(source);  // before the release: source may be *out
    if (*out) kvt_string_release(*out);
    *out = source;
}
void kvt_string_acquire(kvt_string* s) { pdm_incrementInterlockedCount(&s->refCount); }
void kvt_string_release(kvt_string* s) {
    if (pdm_decrementInterlockedCount(&s->refCount) == 0) kvt_freeMemory(s);
}

// ---- Unicode string handles ----

kvt_uString* kvt_uString_alloc(LONG len) {
    if (len < 0) len = 0;
    // Units are two bytes and the terminator is one unit: length 3 takes the header plus 8 bytes.
    auto* s = static_cast<kvt_uString*>(
        kvt_allocateMemory(kvt_uString_headerSize + (static_cast<std::size_t>(len) + 1) * 2));
    s->refCount = 1;
    s->length = len;
    s->buffer[len] = 0;
    return s;
}

void kvt_uString_new(kvt_uString** out) { kvt_uString_newFromStrLen(out, nullptr, 0); }
void kvt_uString_newFromStr(kvt_uString** out, const USHORT* text) {
    LONG len = 0;
    if (text)
        while (text[len]) ++len;
    kvt_uString_newFromStrLen(out, text, len);
}
void kvt_uString_newFromStrLen(kvt_uString** out, const USHORT* text, LONG len) {
    kvt_uString* n = kvt_uString_alloc(text ? len : 0);
    // Uses the length stored in the block, where a negative len has already become 0.
    if (text) kvt_copyMemory(n->buffer, text, static_cast<std::size_t>(n->length) * 2);
    if (*out) kvt_uString_release(*out);
    *out = n;
}
void kvt_uString_assign(kvt_uString** out, kvt_uString* source) {
    // Acquiring first keeps the block alive when source is already *out and holds the last
    // reference.
    kvt_uString_acquire(source);
    if (*out) kvt_uString_release(*out);
    *out = source;
}
void kvt_uString_acquire(kvt_uString* s) { pdm_incrementInterlockedCount(&s->refCount); }
void kvt_uString_release(kvt_uString* s) {
    if (pdm_decrementInterlockedCount(&s->refCount) == 0) kvt_freeMemory(s);
}
