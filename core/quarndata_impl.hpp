// The core data block kept in per-application slot 6, and the load-time hooks.
#ifndef QUARN_CORE_QUARNDATA_IMPL_HPP
#define QUARN_CORE_QUARNDATA_IMPL_HPP

#include <quarn/core/startup.hpp>

// Four list heads, all null when the block is made.  The lists belong to their owners.
struct QuarnData {
    void* pFirstLanguageRecord;  // language records of International
    void* pFirstFormatRecord;    // format records of International
    void* pFirstCharToUniTable;  // cached 8-bit to Unicode tables
    void* pFirstCharToCharTable; // cached 8-bit to 8-bit table pairs
};

// The core data block, made on first use.  Not thread-safe (see DeInitQuarn).
QuarnData* GetQuarnData();

// Clean-up hooks that DeInitQuarn calls, in this order, once their owners are linked into the
// library; each frees its lists of the block and sets their heads to null.
void QuarnDeInitInternationalTables(QuarnData& data);  // lists 1 and 2
void QuarnDeInitCharSetTables(QuarnData& data);        // lists 3 and 4

// The library's static initialisers, run in this order when it is loaded, and its
// finalisers, run in the same order when it is unloaded.  Each is defined by its owner when
// that subsystem is built; until then the slot is empty.  A hook may rely only on its own
// function-local statics, since the order of other translation units' statics is not fixed.
void QuarnInitFSysHost();          void QuarnDeInitFSysHost();        // mount-table cache
void QuarnInitPathStatics();       void QuarnDeInitPathStatics();     // temporary-name base
void QuarnInitUrlStatics();                                           // file-handler link
void QuarnInitRangeLockList();     void QuarnDeInitRangeLockList();   // file range locks
                                   void QuarnDeInitStoreDaemon();     // daemon's mutex
void QuarnInitResMgrGlobals();                                        // resource managers
void QuarnInitInetHeaderTables();  void QuarnDeInitInetHeaderTables();
void QuarnInitVirtualPaths();      void QuarnDeInitVirtualPaths();
void QuarnInitNotifierFolders();   void QuarnDeInitNotifierFolders();
void QuarnInitShortcutValue();     void QuarnDeInitShortcutValue();

#endif
