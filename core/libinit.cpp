// The library's load-time initialisers and unload-time finalisers, in their fixed order.
#include "core/quarndata_impl.hpp"

#pragma weak QuarnInitFSysHost
#pragma weak QuarnInitPathStatics
#pragma weak QuarnInitUrlStatics
#pragma weak QuarnInitRangeLockList
#pragma weak QuarnInitResMgrGlobals
#pragma weak QuarnInitInetHeaderTables
#pragma weak QuarnInitVirtualPaths
#pragma weak QuarnInitNotifierFolders
#pragma weak QuarnInitShortcutValue
#pragma weak QuarnDeInitFSysHost
#pragma weak QuarnDeInitPathStatics
#pragma weak QuarnDeInitRangeLockList
#pragma weak QuarnDeInitStoreDaemon
#pragma weak QuarnDeInitInetHeaderTables
#pragma weak QuarnDeInitVirtualPaths
#pragma weak QuarnDeInitNotifierFolders
#pragma weak QuarnDeInitShortcutValue

namespace {

// A hook takes nothing and returns nothing, so it has no way to report failure to RunAll.
typedef void (*Hook)();

// Runs the hooks in array order. A weak function that nothing defines has a null address, so the
// test skips it instead of calling through null.
void RunAll(const Hook* hooks, int n) {
    for (int i = 0; i < n; ++i)
        if (hooks[i]) hooks[i]();
}

// The loader calls this when the library is loaded, before main if the program links to it
// directly.
__attribute__((constructor)) void QuarnLoad() {
    static const Hook init[] = {
        &QuarnInitFSysHost,         &QuarnInitPathStatics,  &QuarnInitUrlStatics,
        &QuarnInitRangeLockList,    &QuarnInitResMgrGlobals, &QuarnInitInetHeaderTables,
        &QuarnInitVirtualPaths,     &QuarnInitNotifierFolders, &QuarnInitShortcutValue,
    };
    RunAll(init, sizeof init / sizeof *init);
}

__attribute__((destructor)) void QuarnUnload() {
    // The finalisers have their own order, not the reverse of loading: QuarnDeInitFSysHost comes
    // first here, as QuarnInitFSysHost does in the other list.
    static const Hook fini[] = {
        &QuarnDeInitFSysHost,       &QuarnDeInitPathStatics,    &QuarnDeInitRangeLockList,
        &QuarnDeInitStoreDaemon,    &QuarnDeInitInetHeaderTables, &QuarnDeInitVirtualPaths,
        &QuarnDeInitNotifierFolders, &QuarnDeInitShortcutValue,
    };
    RunAll(fini, sizeof fini / sizeof *fini);
}

}  // namespace
