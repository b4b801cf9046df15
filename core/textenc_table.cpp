// The code set names that the locale reports (nl_langinfo(CODESET)) and their encodings.
//
// The first names are those of Solaris; the glibc spellings of the same code sets
// ("ANSI_X3.4-1968", "ISO-8859-15", "EUC-JP" ...) map as those do.  Sorted by the names
// lower-cased (as kvt_str_compareIgnoreCase orders them), for the binary search.
#include "core/textenc_impl.hpp"

// clang-format off
const ImplCodeSet aImplCodeSets[] = {
    {"5601", 0}, {"646", 12}, {"ANSI-1251", 34},
    {"ANSI_X3.4-1968", 12}, {"BIG5", 68}, {"CNS11643", 71},
    {"CP1251", 34}, {"DAX_EU_GREEK", 18}, {"EUC-JP", 69},
    {"EUC-KR", 0}, {"EUC-TW", 71}, {"EUCJP", 69},
    {"GB2312", 70}, {"GBK", 67}, {"ISO-8859-1", 12},
    {"ISO-8859-13", 0}, {"ISO-8859-14", 21}, {"ISO-8859-15", 22},
    {"ISO-8859-2", 13}, {"ISO-8859-3", 14}, {"ISO-8859-4", 15},
    {"ISO-8859-5", 16}, {"ISO-8859-6", 17}, {"ISO-8859-7", 18},
    {"ISO-8859-8", 19}, {"ISO-8859-9", 20}, {"ISO8859-1", 12},
    {"ISO8859-13", 0}, {"ISO8859-14", 21}, {"ISO8859-15", 22},
    {"ISO8859-2", 13}, {"ISO8859-3", 14}, {"ISO8859-4", 15},
    {"ISO8859-5", 16}, {"ISO8859-6", 17}, {"ISO8859-7", 18},
    {"ISO8859-8", 19}, {"ISO8859-9", 20}, {"KOI8-R", 74},
    {"PCK", 60}, {"SHIFT_JIS", 60}, {"TIS-620", 0},
    {"TIS620.2533", 0}, {"UTF-8", 76},
};
// clang-format on

const std::size_t nImplCodeSets = sizeof aImplCodeSets / sizeof aImplCodeSets[0];
