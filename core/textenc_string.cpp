// The text-encoding members of String: conversion from UTF-16, re-encoding in place by table
// or through Unicode, and the single-character conversions.
#include <fen/fen.hpp>
#include <fen/textcvt.hpp>
#include <quarn/core/string.hpp>
#include <quarn/core/textenc.hpp>
#include <quarn/core/unistring.hpp>

#include "core/string_impl.hpp"
#include "core/textenc_impl.hpp"

namespace {

// Both encodings pass through here before they are compared, so TEXTENCODING_SYSTEM and the
// encoding it stands for count as equal.
inline TextEncoding Resolve(TextEncoding e) {
    return e == TEXTENCODING_SYSTEM ? GetSystemCharSet() : e;
}

// Encoding 10 converts only to and from UTF-7 and UTF-8.
inline bool Restricted(TextEncoding eSource, TextEncoding eTarget) {
    auto bUtf = [](TextEncoding e) { return e == TEXTENCODING_UTF7 || e == TEXTENCODING_UTF8; };
    return (eSource == 10 && !bUtf(eTarget)) || (eTarget == 10 && !bUtf(eSource));
}

}  // namespace

String::String(const UniString& rStr, TextEncoding eTarget, ULONG nFlags)
    : mpData(ImplUnicodeToStringData(rStr.GetBuffer(), rStr.Len(), eTarget, nFlags)) {}

// The static empty block is set first, so a null pointer leaves a valid empty string.
String::String(const USHORT* pUniStr, TextEncoding eTarget, ULONG nFlags) : mpData(&maEmptyData) {
    if (!pUniStr) return;
    // Counted in size_t, so a text longer than a USHORT can hold reaches the conversion whole and
    // is cut there by bytes.
    std::size_t n = 0;
    while (pUniStr[n]) ++n;
    mpData = ImplUnicodeToStringData(pUniStr, n, eTarget, nFlags);
}

void String::InitFromUniString(const UniString& rStr) {
    StringData* pNew =
        ImplUnicodeToStringData(rStr.GetBuffer(), rStr.Len(), TEXTENCODING_SYSTEM, 0x1F66);
    stringimpl::ReleaseData(mpData);
    mpData = pNew;
}

// Two routes: a pair of single-byte encodings goes byte for byte through a cached table and keeps
// its length; other pairs go through UTF-16 into a new block, whose length may differ. A zero,
// equal or restricted encoding leaves the text as it is.
void String::Convert(TextEncoding eSource, TextEncoding eTarget, BOOL bTable) {
    if (!eSource || !eTarget) return;
    eSource = Resolve(eSource);
    eTarget = Resolve(eTarget);
    if (eSource == eTarget || Restricted(eSource, eTarget)) return;

    if (const BYTE* pTable = GetCharSetConvertTable(eSource, eTarget, bTable)) {
        const char* s = mpData->maStr;
        USHORT nLen = stringimpl::ZeroLen(s, mpData->mnLen);
        // Looks for the first byte that the table changes. If there is none, the block stays
        // shared and nothing is copied.
        for (USHORT i = 0; i < nLen; ++i) {
            if (static_cast<char>(pTable[static_cast<BYTE>(s[i])]) != s[i]) {
                char* p = MakeUniqueAt(0);
                // Goes on from i in the block now owned, as the bytes before i map to themselves.
                for (; i < nLen; ++i) p[i] = static_cast<char>(pTable[static_cast<BYTE>(p[i])]);
                return;
            }
        }
        return;
    }

    USHORT nLen = mpData->mnLen;
    if (!nLen) return;
    // No encoding gives more units than bytes.
    auto* pUnits = static_cast<USHORT*>(kvt_allocateMemory(nLen * sizeof(USHORT)));
    kvt_TextToUnicodeConverter c = kvt_createTextToUnicodeConverter(eSource);
    ULONG nInfo = 0;
    std::size_t nUsed = 0;
    std::size_t nUnits = kvt_convertTextToUnicode(c, nullptr, mpData->maStr, nLen, pUnits, nLen,
                                                  0x8333, &nInfo, &nUsed);
    kvt_destroyTextToUnicodeConverter(c);
    StringData* pNew = ImplUnicodeToStringData(pUnits, nUnits, eTarget, 0x1F66);
    kvt_freeMemory(pUnits);
    // The old block is the source of the conversion, so it is released after the new one is built.
    stringimpl::ReleaseData(mpData);
    mpData = pNew;
}

// There is no way through Unicode here: a pair without a table gives 0, while equal encodings
// return c even when they are multi-byte.
char String::Convert(char c, TextEncoding eSource, TextEncoding eTarget, BOOL bTable) {
    if (!eSource || !eTarget) return 0;
    eSource = Resolve(eSource);
    eTarget = Resolve(eTarget);
    if (eSource == eTarget) return c;
    if (Restricted(eSource, eTarget)) return 0;
    const BYTE* pTable = GetCharSetConvertTable(eSource, eTarget, bTable);
    // The cast to BYTE keeps the index in 0 to 255: with a signed char, byte 0xE4 would index
    // entry -28.
    return pTable ? static_cast<char>(pTable[static_cast<BYTE>(c)]) : 0;
}

USHORT String::ConvertToUnicode(char c, TextEncoding eEncoding) {
    if (!eEncoding) return 0;
    eEncoding = Resolve(eEncoding);
    kvt_TextToUnicodeConverter cvt = kvt_createTextToUnicodeConverter(eEncoding);
    USHORT nUnit = 0;
    ULONG nInfo = 0;
    std::size_t nUsed = 0;
    std::size_t n =
        kvt_convertTextToUnicode(cvt, nullptr, &c, 1, &nUnit, 1, 0x8334, &nInfo, &nUsed);
    kvt_destroyTextToUnicodeConverter(cvt);
    // A byte that does not make exactly one unit by itself gives 0.
    return n == 1 ? nUnit : 0;
}

char String::ConvertFromUnicode(USHORT c, TextEncoding eEncoding, BOOL bSubstitute) {
    if (!eEncoding) return 0;
    eEncoding = Resolve(eEncoding);
    kvt_UnicodeToTextConverter cvt = kvt_createUnicodeToTextConverter(eEncoding);
    char aOut[30];
    ULONG nInfo = 0;
    std::size_t nUsed = 0;
    std::size_t n = kvt_convertUnicodeToText(cvt, nullptr, &c, 1, aOut, sizeof aOut,
                                             bSubstitute ? 0x9B66 : 0x9833, &nInfo, &nUsed);
    kvt_destroyUnicodeToTextConverter(cvt);
    // The buffer has room for longer results, so they show in n and give 0: U+00E9 in UTF-8 is the
    // two bytes 0xC3 0xA9.
    return n == 1 ? aOut[0] : 0;
}
