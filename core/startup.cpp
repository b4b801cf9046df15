// Start-up and shut-down, the per-application slots, the version record and RkMemAlloc.
#include <quarn/core/startup.hpp>

#include "core/quarndata_impl.hpp"

#include <cstdlib>
#include <cstring>
#include <new>

// Owners that are not linked in leave their hooks null.
#pragma weak QuarnDeInitInternationalTables
#pragma weak QuarnDeInitCharSetTables

namespace {

// Static storage starts each slot as null, which GetQuarnData takes as not made yet and
// DeInitQuarn as nothing to free.
void* g_appData[QUARN_APPDATA_SLOTS];

// The digits of the version number, fixed when the library is configured.
#ifndef QUARN_VERSION_MAJOR
#define QUARN_VERSION_MAJOR 1
#define QUARN_VERSION_MINOR 0
#define QUARN_VERSION_PATCH 0
#endif
constexpr char kBuildChar = 'q';
constexpr char kBuildNumber[] = "0001";

}  // namespace

void InitQuarn() {}
void GlobalDeInitQuarn() {}

void** GetAppData(USHORT index) {
    return index < QUARN_APPDATA_SLOTS ? &g_appData[index] : nullptr;
}

QuarnData* GetQuarnData() {
    void** slot = GetAppData(SHL_QUARN);
    // The empty braces zero the list heads; a plain new would leave them indeterminate.
    if (!*slot) *slot = new QuarnData{};
    return static_cast<QuarnData*>(*slot);
}

void DeInitQuarn() {
    void** slot = GetAppData(SHL_QUARN);
    auto* data = static_cast<QuarnData*>(*slot);
    if (!data) return;
    // A weak hook that is not linked has a null address, hence the test before the call. The hooks
    // run before the delete because the list heads they clear lie in the block.
    if (&QuarnDeInitInternationalTables) QuarnDeInitInternationalTables(*data);
    if (&QuarnDeInitCharSetTables) QuarnDeInitCharSetTables(*data);
    delete data;
    *slot = nullptr;
}

extern "C" VersionInfo* GetVersionInfo() {
    auto* v = new VersionInfo;
    std::strcpy(v->aTime, __TIME__);
    std::strcpy(v->aDate, __DATE__);
    // Each part gets one character, so only its last decimal digit is kept: 12 gives '2'.
    v->aVersion[0] = char('0' + QUARN_VERSION_MAJOR % 10);
    v->aVersion[1] = char('0' + QUARN_VERSION_MINOR % 10);
    v->aVersion[2] = char('0' + QUARN_VERSION_PATCH % 10);
    v->aVersion[3] = 0;
    v->cBuildChar = kBuildChar;
    std::memcpy(v->aBuild, kBuildNumber, sizeof kBuildNumber);
    return v;
}

void* RkMemAlloc(ULONG size, USHORT flags) {
    // malloc(0) may return null, which the loop would take for a failure.
    std::size_t n = size ? size : 1;
    for (;;) {
        if (void* p = std::malloc(n)) return p;
        if (flags & 1) return nullptr;
        // Fetched again each round, since a handler may install another one before it returns.
        std::new_handler h = std::get_new_handler();
        if (!h) std::abort();
        h();
    }
}

void RkMemFree(void* p) { std::free(p); }
