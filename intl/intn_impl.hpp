// The shared block of International and the registry services behind it.
#ifndef QUARN_INTL_INTN_IMPL_HPP
#define QUARN_INTL_INTN_IMPL_HPP

#include <quarn/intl/intn.hpp>

// One block, shared by a handle and its copies.
struct International_Impl {
    LanguageTable* pLanguage;
    FormatTable* pFormat;
    USHORT nRefCount;      // further handles sharing the block; 0xFFFF: not shared further
    BOOL bLanguageShared;  // 1: pLanguage is a registry record, never freed by a handle
    BOOL bFormatShared;
};

// The registry record of an identifier, made on first use; null when the registry has no
// entry for it.  Lookup of 0 always succeeds.
LanguageTable* LookupLanguageRecord(LanguageId eLanguage);
FormatTable* LookupFormatRecord(LanguageId eFormatLanguage);

// Writes the built-in data of an identifier into a record; no change when it has none.  The
// record's own identifier is left alone.
void FillLanguageTable(LanguageTable& rTable, LanguageId eLanguage);
void FillFormatTable(FormatTable& rTable, LanguageId eFormatLanguage);

// The collation callbacks of the built-in French, German and Spanish texts.  The character
// services define them; while they are not linked into the library these hooks stay
// undefined (weak) and the built-in records carry no compare callback.
StringCompare IntnCompareFrench(const String& rStr1, const String& rStr2, USHORT nFlags,
                                USHORT nEncoding, LanguageId eLanguage);
StringCompare IntnCompareGerman(const String& rStr1, const String& rStr2, USHORT nFlags,
                                USHORT nEncoding, LanguageId eLanguage);
StringCompare IntnCompareSpanish(const String& rStr1, const String& rStr2, USHORT nFlags,
                                 USHORT nEncoding, LanguageId eLanguage);

#endif
