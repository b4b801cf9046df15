// The encoding table behind the text converters (data in textenc_table.cpp).
#ifndef QUARN_FEN_TEXTCVT_IMPL_HPP
#define QUARN_FEN_TEXTCVT_IMPL_HPP

#include <fen/textcvt.hpp>

// How an encoding is converted.
enum kvt_ConvertKind : BYTE {
    KVT_KIND_NONE = 0,  // no converter
    KVT_KIND_ASCII,     // US-ASCII, direct
    KVT_KIND_LATIN1,    // ISO-8859-1, direct
    KVT_KIND_UTF8,      // direct
    KVT_KIND_UTF16BE,   // direct
    KVT_KIND_UCS4BE,    // direct
    KVT_KIND_SYMBOL,    // bytes of a symbol font, 0x20-0xFF as U+F020-U+F0FF
    KVT_KIND_TABLE,     // single-byte, by tables read once from the C library's converter
    KVT_KIND_ICONV,     // multi-byte or stateful, by the C library's converter
};

// One converter per encoding number.  The converter handles point at these records.
struct kvt_TextConverter_Impl {
    TextEncoding encoding;
    kvt_ConvertKind kind;
    BYTE minimumCharSize;
    BYTE maximumCharSize;
    BYTE averageCharSize;
    ULONG infoFlags;        // KVT_INFO_FLAG_*
    const char* iconvName;  // the C library's name of the encoding (tables and multi-byte)
};

// The record of an encoding, or null when there is none.
const kvt_TextConverter_Impl* kvt_findEncoding(TextEncoding encoding);

// UNIX character set names in their compared form (lower case, without '-', '_', '.' and
// blanks), ended by a null name.
struct kvt_UnixCharsetName {
    const char* name;
    TextEncoding encoding;
};
extern const kvt_UnixCharsetName kvt_unixCharsetNames[];

// The paths of the UTF-8 converters, each giving the same results: one character at a time;
// with runs of ASCII by SSE2; with whole blocks by SSSE3.  The converters take the fullest path
// the machine has, at most the limit set here.
enum kvt_VectorPath : int {
    KVT_VECTOR_NONE = 0,
    KVT_VECTOR_SSE2 = 1,
    KVT_VECTOR_SSSE3 = 2,
};

// Sets the limit (KVT_VECTOR_SSSE3 at start) and returns the one before.  For tests, which so
// reach every path on one machine; not meant to change while conversions run.
int kvt_limitVectorPath(int limit);

#endif
