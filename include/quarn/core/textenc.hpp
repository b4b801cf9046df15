// Text encodings: the system character set, the encoding of a language code and the flag words
// with which the library converts between String (8-bit text) and UniString (UTF-16).
//
// TEXTENCODING_SYSTEM (9) stands for the system character set wherever an encoding is passed:
// the first conversion that names it finds that set (from "LC_CHARSET", else from the
// locale's code set, ISO-8859-1 when neither is known) and keeps it for the life of the
// process.  Finding it sets the process's LC_CTYPE category from the environment.
//
//   UniString aText("gr\xFC\xDF", TEXTENCODING_ISO_8859_1, TEXTCONV_TOUNICODE_DEFAULT);
//   String aUtf8(aText, TEXTENCODING_UTF8, TEXTCONV_FROMUNICODE_DEFAULT);   // "gr\xC3\xBC\xC3\x9F"
//   String aName("caf\xE9");
//   aName.Convert(TEXTENCODING_ISO_8859_1, TEXTENCODING_UTF8, TRUE);          // "caf\xC3\xA9"
//
// Nothing here reports an error: text an encoding cannot hold becomes a substitute or is left
// out, as the flag word says, and a text beyond the length limit of its type is cut.
#ifndef QUARN_CORE_TEXTENC_HPP
#define QUARN_CORE_TEXTENC_HPP

#include <quarn/core/types.hpp>

// Flag words for the conversion constructors of String and UniString.  An 8-bit to Unicode
// word says what becomes of a byte without a character (0x3: U+FFFD); a Unicode to 8-bit word
// what becomes of a character the encoding lacks (0x6: "?"; 0x3: left out; 0x1: the text ends
// there).  The full set of bits is that of the platform's converters (fen/textcvt.hpp).
constexpr ULONG TEXTCONV_TOUNICODE_DEFAULT = 0x333;     // U+FFFD for what cannot be read
constexpr ULONG TEXTCONV_TOUNICODE_STRICT = 0x111;      // stop at what cannot be read
constexpr ULONG TEXTCONV_FROMUNICODE_DEFAULT = 0x1F66;  // "?" for a missing character
constexpr ULONG TEXTCONV_FROMUNICODE_OMIT = 0x1833;     // missing characters left out
constexpr ULONG TEXTCONV_FROMUNICODE_STRICT = 0x311;    // stop at a missing character

// The system character set; never 0 once found.  Not thread-safe on its first call.
TextEncoding GetSystemCharSet();

// The encoding usual for a language code: 7 -> 34 (windows-1251), 30 -> 35, 48 -> 33, 81 -> 60,
// 82 -> 62, 86 -> 61, 88 -> 63, 90 -> 36, 96 -> 38, 97 -> 37; every other code -> 1
// (windows-1252).
TextEncoding Langcode2TextEncoding(USHORT nLangcode);

#endif
