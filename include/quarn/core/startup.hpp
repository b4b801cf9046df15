// Library start-up and shut-down, the build's version record, the per-application pointer
// slots and the memory functions of the streams and resource readers.
//
//   InitQuarn();
//   void** slot = GetAppData(20);          // a slot free for clients, null until set
//   *slot = myState;
//   ...
//   DeInitQuarn();                          // frees the locale and conversion caches
#ifndef QUARN_CORE_STARTUP_HPP
#define QUARN_CORE_STARTUP_HPP

#include <quarn/core/types.hpp>

// Does nothing; clients call it before their use of the library.
void InitQuarn();
// Frees the per-application data of the core and locale services (locale registries and text
// conversion caches).  Safe to call before any use and more than once; a later use of those
// services builds the caches again.  Not thread-safe: no other thread may use the locale or
// conversion services while it runs.
void DeInitQuarn();
// Does nothing.
void GlobalDeInitQuarn();

// The number of per-application slots.
constexpr USHORT QUARN_APPDATA_SLOTS = 53;
// Slots that the library uses itself.
constexpr USHORT SHL_QUARN = 6;     // the core data block
constexpr USHORT SHL_ERR = 10;      // the error registry
constexpr USHORT SHL_BASEURL = 37;  // the base-URL record

// The address of slot `index`, fixed for the life of the process; null for an index of
// QUARN_APPDATA_SLOTS or more.
void** GetAppData(USHORT index);

// The build's version record: a new 51-byte block that the caller releases with delete.
//   offset 0, 20 bytes: build time "hh:mm:ss", zero-terminated
//   offset 20, 20 bytes: build date "Mmm dd yyyy", zero-terminated
//   offset 40, 5 bytes: version as three digits, zero-terminated
//   offset 45, 1 byte: one character of the build
//   offset 46, 5 bytes: build number as four digits, zero-terminated
// Bytes behind a field's zero are not set.
struct VersionInfo {
    char aTime[20];
    char aDate[20];
    char aVersion[5];
    char cBuildChar;
    char aBuild[5];
};
static_assert(sizeof(VersionInfo) == 51, "the version record is 51 bytes");
extern "C" VersionInfo* GetVersionInfo();

// Memory for streams and resource blocks.  With bit 0 of `flags` set, a failed allocation
// returns null; without it, exhaustion runs the process's new handler until memory is found
// (and stops the process when no handler is installed).  The new handler is never changed.
void* RkMemAlloc(ULONG size, USHORT flags);
void RkMemFree(void* p);

#endif
