// The conversion core shared by String, UniString and the character services: the block
// conversions with their growth rules and the cached 256-entry tables of the single-byte
// encodings, which live in the core data block (lists 3 and 4).
#ifndef QUARN_CORE_TEXTENC_IMPL_HPP
#define QUARN_CORE_TEXTENC_IMPL_HPP

#include <cstddef>
#include <quarn/core/string.hpp>
#include <quarn/core/textenc.hpp>
#include <quarn/core/unistring.hpp>

// The code set names of the locales of several UNIX systems (glibc's spellings among them),
// in ascending order compared without regard to ASCII case; encoding 0: no usable encoding.
struct ImplCodeSet {
    const char* pName;
    TextEncoding eEncoding;
};
extern const ImplCodeSet aImplCodeSets[];
extern const std::size_t nImplCodeSets;

// The encoding of a code set name of the locale (nl_langinfo(CODESET)) by the code set table,
// compared without regard to ASCII case; 0 when the name is not in it or has no encoding.
TextEncoding ImplCodeSetEncoding(const char* pCodeSet);

// A new String block (count 1, or the static empty block) with nUnits UTF-16 units converted
// into eTarget; the flag word gets 0x8000 added.  Cut at STRING_MAXLEN bytes.
StringData* ImplUnicodeToStringData(const USHORT* pUnits, std::size_t nUnits, TextEncoding eTarget,
                                    ULONG nFlags);

// A new UniString block (count 1, or the static empty block counted once more) with nBytes
// bytes converted from eSource; the flag word gets 0x8000 added.  Cut at UNISTRING_MAXLEN.
UniStringData* ImplStringToUniStringData(const char* pBytes, std::size_t nBytes,
                                         TextEncoding eSource, ULONG nFlags);

// The static empty UniString block, counted once more for a new handle.
UniStringData* ImplAcquireEmptyUniStringData();

// For a single-byte encoding its cached table of 256 UTF-16 units (entry n: byte n); null for
// any other encoding or when the table cannot be built.  TEXTENCODING_SYSTEM is resolved.
const USHORT* GetCharSetToUnicodeTable(TextEncoding eEncoding);

// For two single-byte encodings the cached 256-byte table from the source to the target:
// table B (bTableB TRUE: a character the target lacks becomes "?") or table A (FALSE: it
// becomes 0).  Null when either encoding is not single-byte or the pair cannot be built.
const BYTE* GetCharSetConvertTable(TextEncoding eSource, TextEncoding eTarget, BOOL bTableB);

// Frees both caches of the core data block and sets their heads to null.
void DeleteCharSetTables();

#endif
