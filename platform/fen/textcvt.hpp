// fen text converters: 8-bit text of a numbered TextEncoding to UTF-16 and back.
//
// A converter is made for one encoding and one direction; a context carries the state of a
// stateful encoding (ISO-2022 shifts, UTF-7 runs, a character split between two calls) from
// one call to the next.  Without a context every call converts a whole text on its own.  What
// happens to a byte or a character the other side cannot hold is chosen per call by a flag
// word (KVT_TOUNICODE_* and KVT_FROMUNICODE_* below); what happened is told by the information
// word (KVT_INFO_*).  UTF-8, ISO-8859-1, US-ASCII and UTF-16 are converted directly; the other
// single-byte encodings through tables read once from the C library's converters; the
// multi-byte and stateful ones through the C library's converters (iconv).
//
//   kvt_TextToUnicodeConverter c = kvt_createTextToUnicodeConverter(76);   // UTF-8
//   USHORT out[16];
//   ULONG info = 0;
//   std::size_t used = 0;
//   std::size_t n = kvt_convertTextToUnicode(c, nullptr, "caf\xC3\xA9", 5, out, 16,
//                                            KVT_TOUNICODE_FLUSH | 0x333, &info, &used);
//   // n == 4, info == 0, used == 5
//   kvt_destroyTextToUnicodeConverter(c);
//
// When the target is too small a conversion writes what fits, sets KVT_INFO_DESTBUFFERTOSMALL
// and reports in *consumed how much of the source that covers; callers then grow the target
// and convert the whole source again (resetting a context first).
#ifndef QUARN_FEN_TEXTCVT_HPP
#define QUARN_FEN_TEXTCVT_HPP

#include <fen/fen.hpp>

// ---- Flag words ----
//
// 8-bit to Unicode.  Each group is a four-bit action: 1 stop with an error, 2 leave the input
// out silently, 3 or more write U+FFFD for it.  An action of 0 counts as 1.
constexpr ULONG KVT_TOUNICODE_UNDEFINED_MASK = 0x000F;  // a byte without a character
constexpr ULONG KVT_TOUNICODE_UNDEFINED_ERROR = 0x0001;
constexpr ULONG KVT_TOUNICODE_UNDEFINED_IGNORE = 0x0002;
constexpr ULONG KVT_TOUNICODE_UNDEFINED_REPLACE = 0x0003;
constexpr ULONG KVT_TOUNICODE_MBUNDEFINED_MASK = 0x00F0;   // a multi-byte code the C library
constexpr ULONG KVT_TOUNICODE_MBUNDEFINED_ERROR = 0x0010;  // converter cannot read
constexpr ULONG KVT_TOUNICODE_MBUNDEFINED_IGNORE = 0x0020;
constexpr ULONG KVT_TOUNICODE_MBUNDEFINED_REPLACE = 0x0030;
constexpr ULONG KVT_TOUNICODE_INVALID_MASK = 0x0F00;   // malformed UTF-8, UTF-16 or UCS-4, or
constexpr ULONG KVT_TOUNICODE_INVALID_ERROR = 0x0100;  // a character cut off at the end
constexpr ULONG KVT_TOUNICODE_INVALID_IGNORE = 0x0200;
constexpr ULONG KVT_TOUNICODE_INVALID_REPLACE = 0x0300;

// Unicode to 8-bit.  Each group is a four-bit action: 1 stop with an error, 2 leave the
// character out silently, 3 leave it out but report it (KVT_INFO_UNDEFINED or
// KVT_INFO_INVALID) and go on, 4 or more write the encoding's substitute ("?", or U+FFFD in
// UTF-8 and UTF-16).  An action of 0 counts as 1.  So 0x166 gives one byte for every unit in
// a single-byte encoding, 0x9833 gives no byte at all for a character the encoding lacks, and
// 0x311 fails on the first such character.  The bits 0x0100 to 0x4000 are accepted and have
// no effect.
constexpr ULONG KVT_FROMUNICODE_UNDEFINED_MASK = 0x000F;  // a character the encoding lacks
constexpr ULONG KVT_FROMUNICODE_UNDEFINED_ERROR = 0x0001;
constexpr ULONG KVT_FROMUNICODE_UNDEFINED_IGNORE = 0x0002;
constexpr ULONG KVT_FROMUNICODE_UNDEFINED_SKIP = 0x0003;
constexpr ULONG KVT_FROMUNICODE_UNDEFINED_REPLACE = 0x0006;
constexpr ULONG KVT_FROMUNICODE_INVALID_MASK = 0x00F0;  // a lone surrogate
constexpr ULONG KVT_FROMUNICODE_INVALID_ERROR = 0x0010;
constexpr ULONG KVT_FROMUNICODE_INVALID_IGNORE = 0x0020;
constexpr ULONG KVT_FROMUNICODE_INVALID_SKIP = 0x0030;
constexpr ULONG KVT_FROMUNICODE_INVALID_REPLACE = 0x0060;

// Both directions: the source ends the text.  A character cut off at its end is then invalid
// input, and a stateful encoding returns to its initial state.  Without it a context keeps a
// cut-off character for the next call; a call without a context always ends its text.
constexpr ULONG KVT_TOUNICODE_FLUSH = 0x8000;
constexpr ULONG KVT_FROMUNICODE_FLUSH = 0x8000;

// ---- Information word ----
constexpr ULONG KVT_INFO_UNDEFINED = 0x0001;          // input without a counterpart met
constexpr ULONG KVT_INFO_INVALID = 0x0002;            // malformed input met
constexpr ULONG KVT_INFO_DESTBUFFERTOSMALL = 0x0004;  // target full; convert again, larger
constexpr ULONG KVT_INFO_SRCBUFFERTOSMALL = 0x0008;   // the source ends inside a character
constexpr ULONG KVT_INFO_ERROR = 0x0010;              // stopped at the input *consumed names
constexpr ULONG KVT_INFO_UNKNOWNENCODING = 0x0020;    // no converter (null handle)

// ---- Converters and contexts ----
//
// Converters are cheap to make (no memory is taken) and may be shared between threads; a
// context belongs to one thread at a time.  A create function gives null for an encoding the
// layer does not know (TEXTENCODING_SYSTEM, 9, is none of its own: callers resolve it first); every other function accepts null handles (a null converter converts
// nothing and reports KVT_INFO_UNKNOWNENCODING | KVT_INFO_ERROR).
typedef const struct kvt_TextConverter_Impl* kvt_TextToUnicodeConverter;
typedef const struct kvt_TextConverter_Impl* kvt_UnicodeToTextConverter;
typedef struct kvt_TextToUnicodeContext_Impl* kvt_TextToUnicodeContext;
typedef struct kvt_UnicodeToTextContext_Impl* kvt_UnicodeToTextContext;

kvt_TextToUnicodeConverter kvt_createTextToUnicodeConverter(TextEncoding encoding);
void kvt_destroyTextToUnicodeConverter(kvt_TextToUnicodeConverter converter);
kvt_TextToUnicodeContext kvt_createTextToUnicodeContext(kvt_TextToUnicodeConverter converter);
void kvt_resetTextToUnicodeContext(kvt_TextToUnicodeConverter converter,
                                   kvt_TextToUnicodeContext context);
void kvt_destroyTextToUnicodeContext(kvt_TextToUnicodeConverter converter,
                                     kvt_TextToUnicodeContext context);

// Converts srcBytes bytes into at most destChars units and returns the count written.
// *info gets the KVT_INFO_* bits (0: all converted) and *consumed the count of source bytes
// the result covers (including a cut-off character the context now keeps).  info and consumed
// may be null.
std::size_t kvt_convertTextToUnicode(kvt_TextToUnicodeConverter converter,
                                     kvt_TextToUnicodeContext context, const char* src,
                                     std::size_t srcBytes, USHORT* dest, std::size_t destChars,
                                     ULONG flags, ULONG* info, std::size_t* consumed);

kvt_UnicodeToTextConverter kvt_createUnicodeToTextConverter(TextEncoding encoding);
void kvt_destroyUnicodeToTextConverter(kvt_UnicodeToTextConverter converter);
kvt_UnicodeToTextContext kvt_createUnicodeToTextContext(kvt_UnicodeToTextConverter converter);
void kvt_resetUnicodeToTextContext(kvt_UnicodeToTextConverter converter,
                                   kvt_UnicodeToTextContext context);
void kvt_destroyUnicodeToTextContext(kvt_UnicodeToTextConverter converter,
                                     kvt_UnicodeToTextContext context);

// Converts srcChars UTF-16 units into at most destBytes bytes; as above.
std::size_t kvt_convertUnicodeToText(kvt_UnicodeToTextConverter converter,
                                     kvt_UnicodeToTextContext context, const USHORT* src,
                                     std::size_t srcChars, char* dest, std::size_t destBytes,
                                     ULONG flags, ULONG* info, std::size_t* consumed);

// ---- Encoding information ----

// Set structSize to the size of the record (16) before the call; the layer fills the fields
// that fit into that size.  maximumCharSize and averageCharSize count bytes per character
// (per UTF-16 unit for the Unicode encodings); 1 as maximum marks a single-byte encoding.
struct kvt_TextEncodingInfo {
    ULONG structSize;      // bytes 0-3
    BYTE minimumCharSize;  // byte 4
    BYTE maximumCharSize;  // byte 5
    BYTE averageCharSize;  // byte 6
    BYTE reserved;         // byte 7
    ULONG flags;           // bytes 8-11: KVT_INFO_FLAG_*
    ULONG reserved2;       // bytes 12-15
};
static_assert(sizeof(kvt_TextEncodingInfo) == 16, "fixed record layout");

constexpr ULONG KVT_INFO_FLAG_ASCII = 0x0001;      // bytes 0x00-0x7F are US-ASCII
constexpr ULONG KVT_INFO_FLAG_MULTIBYTE = 0x0002;  // characters of more than one byte
constexpr ULONG KVT_INFO_FLAG_STATEFUL = 0x0004;   // shifts carry over between characters
constexpr ULONG KVT_INFO_FLAG_UNICODE = 0x0008;    // holds every Unicode character

// False (and the record untouched beyond structSize) for an unknown encoding, a null record
// or a structSize below 7.
bool kvt_getTextEncodingInfo(TextEncoding encoding, kvt_TextEncodingInfo* info);

// The encoding of a UNIX character set name ("ISO8859-15", "eucJP", "UTF-8", "ANSI_X3.4-1968"
// ...), compared without regard to case, '-', '_', '.' and blanks; 0 when not recognised.
TextEncoding kvt_getTextEncodingFromUnixCharset(const char* name);

// ---- String handles by conversion ----
//
// Each makes a new handle with the converted text (releasing the one *out held before).  The
// target grows until the whole text fits; an encoding without a converter gives an empty
// text.  flags is the flag word of the conversion (KVT_*_FLUSH is added).
void kvt_string2UString(kvt_uString** out, const char* text, LONG length, TextEncoding encoding,
                        ULONG flags);
void kvt_uString2String(kvt_string** out, const USHORT* text, LONG length, TextEncoding encoding,
                        ULONG flags);

#endif
