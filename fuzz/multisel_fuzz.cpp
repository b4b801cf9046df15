// Feeds arbitrary text to the selection parser; the first two bytes choose the range and
// separator characters.
#include <quarn/core/multisel.hpp>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size > 4096) return 0;
    MultiSelection s(reinterpret_cast<const char*>(data + 2), ULONG(size - 2), char(data[0]),
                     char(data[1]));
    LONG n = 0;
    for (LONG i = s.FirstSelected(TRUE); i != SFX_ENDOFSELECTION && n < 64; i = s.NextSelected()) ++n;
    for (ULONG r = 1; r < s.GetRangeCount(); ++r)
        if (s.GetRange(r).nMin <= s.GetRange(r - 1).nMax + 1LL) __builtin_trap();
    return 0;
}
