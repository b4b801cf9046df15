// Fixed-width types shared by the whole library.
//
// The library's stream forms, file layouts and number ranges are those of a 32-bit build, where
// `long` is 32 bits wide.  These aliases keep those widths exact on every machine:
//
//   BYTE, SBYTE    8 bits            USHORT, SHORT   16 bits
//   ULONG, LONG    32 bits           BOOL            one byte holding 0 or 1
//
// The rule for `long`: where an interface of the library speaks of a 32-bit `long` it takes LONG
// (and ULONG for `unsigned long`).  Classes whose overload sets mix integer widths also accept the
// native `long` and `unsigned long` through inline forwarders that narrow to 32 bits, so a call
// with a plain `int` or `long` argument always picks exactly one overload:
//
//   String s(5);     // LONG overload
//   String t(5L);    // native long forwarder, narrowed to LONG
//
// TextEncoding, Langcode, StringCompare and LineEnd are the small shared value types that most
// families of the library pass around.
#ifndef QUARN_CORE_TYPES_HPP
#define QUARN_CORE_TYPES_HPP

#include <cstddef>
#include <cstdint>

typedef std::uint8_t BYTE;
typedef std::int8_t SBYTE;
typedef std::uint16_t USHORT;
typedef std::int16_t SHORT;
typedef std::uint32_t ULONG;
typedef std::int32_t LONG;
typedef std::uint64_t UINT64;
typedef std::int64_t INT64;
typedef BYTE BOOL;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

static_assert(sizeof(BOOL) == 1 && sizeof(USHORT) == 2 && sizeof(ULONG) == 4, "exact widths");

// A 16-bit encoding number of the text converters.
typedef USHORT TextEncoding;
constexpr TextEncoding TEXTENCODING_DONTKNOW = 0;     // conversions from or to it do nothing
constexpr TextEncoding TEXTENCODING_SYSTEM = 9;       // resolved to the system character set
constexpr TextEncoding TEXTENCODING_ISO_8859_1 = 12;  // the default system character set
constexpr TextEncoding TEXTENCODING_UTF7 = 75;
constexpr TextEncoding TEXTENCODING_UTF8 = 76;

// A language code of the telephone-number kind (33 French, 44 English, 49 German, ...).
typedef USHORT Langcode;

// The result of text comparisons.
enum StringCompare { COMPARE_EQUAL = 0, COMPARE_LESS = 1, COMPARE_GREATER = 2 };

// Line-end conventions; the system's own is LF.
enum LineEnd { LINEEND_CR = 0, LINEEND_LF = 1, LINEEND_CRLF = 2 };
constexpr LineEnd LINEEND_SYSTEM = LINEEND_LF;

#endif
