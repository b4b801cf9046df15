// The encoding numbers of the text converters, their byte counts and the C library's names
// for them, and the UNIX character set names that lead to them.
//
// The numbers are the library's fixed TextEncoding values; each name is a converter of glibc's
// iconv.  Byte counts are per character, or per UTF-16 unit for the Unicode encodings; the
// stateful encodings count the worst case of a shift on each side of one character.
#include "textcvt_impl.hpp"

namespace {

// Fixed table of text encodings, looked up by number. Each row tells a converter its kind, byte
// counts, info flags and, where the C library does the work, the name to open. kvt_findEncoding
// returns pointers straight into the table, through an array for the numbers up to 80 and by
// position for the two large ones, so rows must stay where they are for the life of the process.
// The character set names further down lead to the same numbers. This flag is left off the symbol
// font, SHIFT_JIS, the stateful encodings and the two big-endian Unicode rows.
constexpr ULONG A = KVT_INFO_FLAG_ASCII;
// Goes with a byte count that varies, not with one above 1: each row that has it has a maximum
// larger than its minimum. The fixed-width rows 0xFFFE (4, 4, 4) and 0xFFFF (2, 2, 2) therefore do
// without it.
constexpr ULONG M = KVT_INFO_FLAG_MULTIBYTE;
// Rows with this flag have a maximum that includes the shifts. For ISO-2022-JP that is a 3-byte
// escape, a 2-byte character and a 3-byte escape back, 8 in all; for UTF-7 it is '+', three base64
// characters for 16 bits, and '-', 5 in all.
constexpr ULONG S = KVT_INFO_FLAG_STATEFUL;
// Set on UTF-7, UTF-8 and the two big-endian rows. Of these only UTF-7 goes through the C library;
// the others are converted directly and have a null iconvName.
constexpr ULONG U = KVT_INFO_FLAG_UNICODE;

// clang-format off
const kvt_TextConverter_Impl kEncodings[] = {
    {  1, KVT_KIND_TABLE,   1, 1, 1, A,         "CP1252" },
    {  2, KVT_KIND_TABLE,   1, 1, 1, A,         "MACINTOSH" },
    {  3, KVT_KIND_TABLE,   1, 1, 1, A,         "IBM437" },
    {  4, KVT_KIND_TABLE,   1, 1, 1, A,         "IBM850" },
    {  5, KVT_KIND_TABLE,   1, 1, 1, A,         "IBM860" },
    {  6, KVT_KIND_TABLE,   1, 1, 1, A,         "IBM861" },
    {  7, KVT_KIND_TABLE,   1, 1, 1, A,         "IBM863" },
    {  8, KVT_KIND_TABLE,   1, 1, 1, A,         "IBM865" },
    { 10, KVT_KIND_SYMBOL,  1, 1, 1, 0,         nullptr },
    { 11, KVT_KIND_ASCII,   1, 1, 1, A,         "ANSI_X3.4-1968" },
    { 12, KVT_KIND_LATIN1,  1, 1, 1, A,         "ISO-8859-1" },
    { 13, KVT_KIND_TABLE,   1, 1, 1, A,         "ISO-8859-2" },
    { 14, KVT_KIND_TABLE,   1, 1, 1, A,         "ISO-8859-3" },
    { 15, KVT_KIND_TABLE,   1, 1, 1, A,         "ISO-8859-4" },
    { 16, KVT_KIND_TABLE,   1, 1, 1, A,         "ISO-8859-5" },
    { 17, KVT_KIND_TABLE,   1, 1, 1, A,         "ISO-8859-6" },
    { 18, KVT_KIND_TABLE,   1, 1, 1, A,         "ISO-8859-7" },
    { 19, KVT_KIND_TABLE,   1, 1, 1, A,         "ISO-8859-8" },
    { 20, KVT_KIND_TABLE,   1, 1, 1, A,         "ISO-8859-9" },
    { 21, KVT_KIND_TABLE,   1, 1, 1, A,         "ISO-8859-14" },
    { 22, KVT_KIND_TABLE,   1, 1, 1, A,         "ISO-8859-15" },
    { 23, KVT_KIND_TABLE,   1, 1, 1, A,         "CP737" },
    { 24, KVT_KIND_TABLE,   1, 1, 1, A,         "IBM775" },
    { 25, KVT_KIND_TABLE,   1, 1, 1, A,         "IBM852" },
    { 26, KVT_KIND_TABLE,   1, 1, 1, A,         "IBM855" },
    { 27, KVT_KIND_TABLE,   1, 1, 1, A,         "IBM857" },
    { 28, KVT_KIND_TABLE,   1, 1, 1, A,         "IBM862" },
    { 29, KVT_KIND_TABLE,   1, 1, 1, A,         "IBM864" },
    { 30, KVT_KIND_TABLE,   1, 1, 1, A,         "IBM866" },
    { 31, KVT_KIND_TABLE,   1, 1, 1, A,         "IBM869" },
    { 32, KVT_KIND_TABLE,   1, 1, 1, A,         "CP874" },
    { 33, KVT_KIND_TABLE,   1, 1, 1, A,         "CP1250" },
    { 34, KVT_KIND_TABLE,   1, 1, 1, A,         "CP1251" },
    { 35, KVT_KIND_TABLE,   1, 1, 1, A,         "CP1253" },
    { 36, KVT_KIND_TABLE,   1, 1, 1, A,         "CP1254" },
    { 37, KVT_KIND_TABLE,   1, 1, 1, A,         "CP1255" },
    { 38, KVT_KIND_TABLE,   1, 1, 1, A,         "CP1256" },
    { 39, KVT_KIND_TABLE,   1, 1, 1, A,         "CP1257" },
    { 40, KVT_KIND_TABLE,   1, 1, 1, A,         "CP1258" },
    { 42, KVT_KIND_TABLE,   1, 1, 1, A,         "MAC-CENTRALEUROPE" },
    { 44, KVT_KIND_TABLE,   1, 1, 1, A,         "MAC-CYRILLIC" },
    { 60, KVT_KIND_ICONV,   1, 2, 2, A | M,     "CP932" },
    { 61, KVT_KIND_ICONV,   1, 2, 2, A | M,     "CP936" },
    { 62, KVT_KIND_ICONV,   1, 2, 2, A | M,     "CP949" },
    { 63, KVT_KIND_ICONV,   1, 2, 2, A | M,     "CP950" },
    { 64, KVT_KIND_ICONV,   1, 2, 2, M,         "SHIFT_JIS" },
    { 65, KVT_KIND_ICONV,   1, 2, 2, A | M,     "EUC-CN" },
    { 67, KVT_KIND_ICONV,   1, 2, 2, A | M,     "GBK" },
    { 68, KVT_KIND_ICONV,   1, 2, 2, A | M,     "BIG5" },
    { 69, KVT_KIND_ICONV,   1, 3, 2, A | M,     "EUC-JP" },
    { 70, KVT_KIND_ICONV,   1, 2, 2, A | M,     "EUC-CN" },
    { 71, KVT_KIND_ICONV,   1, 4, 2, A | M,     "EUC-TW" },
    { 72, KVT_KIND_ICONV,   1, 8, 2, M | S,     "ISO-2022-JP" },
    { 73, KVT_KIND_ICONV,   1, 8, 2, M | S,     "ISO-2022-CN" },
    { 74, KVT_KIND_TABLE,   1, 1, 1, A,         "KOI8-R" },
    { 75, KVT_KIND_ICONV,   1, 5, 1, M | S | U, "UTF-7" },
    { 76, KVT_KIND_UTF8,    1, 4, 1, A | M | U, nullptr },
    { 77, KVT_KIND_TABLE,   1, 1, 1, A,         "ISO-8859-10" },
    { 78, KVT_KIND_TABLE,   1, 1, 1, A,         "ISO-8859-13" },
    { 79, KVT_KIND_ICONV,   1, 2, 2, A | M,     "EUC-KR" },
    { 80, KVT_KIND_ICONV,   1, 8, 2, M | S,     "ISO-2022-KR" },
    { 0xFFFE, KVT_KIND_UCS4BE,  4, 4, 4, U,     nullptr },
    { 0xFFFF, KVT_KIND_UTF16BE, 2, 2, 2, U,     nullptr },
};
// clang-format on

// Direct index of the numbers 0 to 80 into kEncodings; built on first use.
struct Index {
    // 81 slots, so that 80 is the last valid index. The empty braces make each slot null, and
    // numbers without a row (0, 9, 41, 43, 45 to 59, 66) stay that way. A row with a number above
    // 80 needs this size and both tests against 80 changed together.
    const kvt_TextConverter_Impl* byNumber[81] = {};
    // Reads only kEncodings, which is constant data and so is ready even when the first lookup
    // comes from another file's static initialiser.
    Index() {
        // The loop variable must be a reference: the address stored is that of the table row, and
        // a copy would be gone after its pass. The row for 10 is the ninth in the table, and its
        // address goes into byNumber[10]. The test keeps 0xFFFE and 0xFFFF from writing far past
        // the array.
        for (const auto& e : kEncodings)
            if (e.encoding <= 80) byNumber[e.encoding] = &e;
    }
};

}  // namespace

// Constant-time lookup. The same number gives the same pointer on each call, and the record is
// static, so the caller never frees it.
const kvt_TextConverter_Impl* kvt_findEncoding(TextEncoding encoding) {
    // Initialisation of a local static is thread-safe, so threads that make the first call
    // together see one fully built index.
    static const Index index;
    // May itself give null, as for 9 or 66, so a small number is no proof that a record exists.
    if (encoding <= 80) return index.byNumber[encoding];
    // Taken by position, without a look at the row's number: 0xFFFE must stay the last row but
    // one. A new row goes before these two, never after them.
    if (encoding == 0xFFFE) return &kEncodings[sizeof kEncodings / sizeof kEncodings[0] - 2];
    // Likewise relies on 0xFFFF being the very last row.
    if (encoding == 0xFFFF) return &kEncodings[sizeof kEncodings / sizeof kEncodings[0] - 1];
    // Reached by the numbers from 81 to 0xFFFD, none of which has a row.
    return nullptr;
}

// The spellings of the C libraries of several UNIX systems, and of the X11 and MIME names,
// for the character sets above.
// clang-format off
const kvt_UnixCharsetName kvt_unixCharsetNames[] = {
    { "ansix341968", 11 }, { "ansix341986", 11 }, { "ascii", 11 }, { "usascii", 11 },
    { "646", 11 }, { "iso646us", 11 }, { "us", 11 },
    { "iso88591", 12 }, { "latin1", 12 }, { "l1", 12 }, { "iso885911987", 12 },
    { "iso88592", 13 }, { "latin2", 13 },
    { "iso88593", 14 }, { "latin3", 14 },
    { "iso88594", 15 }, { "latin4", 15 },
    { "iso88595", 16 }, { "cyrillic", 16 },
    { "iso88596", 17 }, { "arabic", 17 },
    { "iso88597", 18 }, { "greek", 18 }, { "daxeugreek", 18 },
    { "iso88598", 19 }, { "hebrew", 19 },
    { "iso88599", 20 }, { "latin5", 20 },
    { "iso885914", 21 }, { "latin8", 21 },
    { "iso885915", 22 }, { "latin9", 22 },
    { "iso885910", 77 }, { "latin6", 77 },
    { "iso885913", 78 }, { "latin7", 78 },
    { "cp1252", 1 }, { "windows1252", 1 }, { "ansi1252", 1 },
    { "cp1250", 33 }, { "windows1250", 33 }, { "ansi1250", 33 },
    { "cp1251", 34 }, { "windows1251", 34 }, { "ansi1251", 34 },
    { "cp1253", 35 }, { "windows1253", 35 }, { "ansi1253", 35 },
    { "cp1254", 36 }, { "windows1254", 36 }, { "ansi1254", 36 },
    { "cp1255", 37 }, { "windows1255", 37 }, { "ansi1255", 37 },
    { "cp1256", 38 }, { "windows1256", 38 }, { "ansi1256", 38 },
    { "cp1257", 39 }, { "windows1257", 39 }, { "ansi1257", 39 },
    { "cp1258", 40 }, { "windows1258", 40 }, { "ansi1258", 40 },
    { "cp874", 32 }, { "windows874", 32 },
    { "macintosh", 2 }, { "mac", 2 }, { "macroman", 2 },
    { "ibm437", 3 }, { "cp437", 3 }, { "ibm850", 4 }, { "cp850", 4 },
    { "ibm860", 5 }, { "cp860", 5 }, { "ibm861", 6 }, { "cp861", 6 },
    { "ibm863", 7 }, { "cp863", 7 }, { "ibm865", 8 }, { "cp865", 8 },
    { "cp737", 23 }, { "ibm775", 24 }, { "cp775", 24 }, { "ibm852", 25 }, { "cp852", 25 },
    { "ibm855", 26 }, { "cp855", 26 }, { "ibm857", 27 }, { "cp857", 27 },
    { "ibm862", 28 }, { "cp862", 28 }, { "ibm864", 29 }, { "cp864", 29 },
    { "ibm866", 30 }, { "cp866", 30 }, { "ibm869", 31 }, { "cp869", 31 },
    { "koi8r", 74 },
    { "pck", 60 }, { "cp932", 60 }, { "windows31j", 60 },
    { "cp936", 61 }, { "cp949", 62 }, { "uhc", 62 }, { "cp950", 63 },
    { "sjis", 64 }, { "shiftjis", 64 }, { "mskanji", 64 },
    { "gb2312", 70 }, { "euccn", 70 }, { "gbk", 67 }, { "big5", 68 },
    { "eucjp", 69 }, { "ujis", 69 }, { "euctw", 71 }, { "cns11643", 71 },
    { "iso2022jp", 72 }, { "iso2022cn", 73 }, { "euckr", 79 }, { "iso2022kr", 80 },
    { "utf7", 75 }, { "utf8", 76 },
    { "ucs4be", 0xFFFE }, { "utf32be", 0xFFFE }, { "utf16be", 0xFFFF },
    { nullptr, 0 },
};
// clang-format on
