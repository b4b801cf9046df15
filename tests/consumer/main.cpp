// Links the installed library and calls it, the way a client does.
#include <quarn/quarn.hpp>

#include <cstdio>

int main() {
    InitQuarn();
    VersionInfo* v = GetVersionInfo();
    std::printf("quarn %s built %s %s\n", v->aVersion, v->aDate, v->aTime);
    delete v;
    DeInitQuarn();
    return GetAppData(SHL_QUARN) != nullptr ? 0 : 1;
}
