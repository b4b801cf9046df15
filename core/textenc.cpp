// The system character set, the language-code table, the block conversions between String
// and UniString blocks, and the cached 256-entry tables of the single-byte encodings.
#include <langinfo.h>
#include <locale.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fen/fen.hpp>
#include <fen/textcvt.hpp>
#include <quarn/core/textenc.hpp>

#include "core/quarndata_impl.hpp"
#include "core/string_impl.hpp"
#include "core/textenc_impl.hpp"

namespace {

// Kept for the life of the process; the library keeps one thread here at a time.
// Determined once; relaxed atomic so that first conversions on several threads do not race on
// the word (each would find the same value).
std::atomic<TextEncoding> gnSystemCharSet{0};

constexpr ULONG FLAG_FLUSH = 0x8000;

struct EncodingSizes {
    BYTE nMax = 1;
    BYTE nAverage = 1;
    bool bKnown = false;
    // Converted without state from character to character by the library's own code: a
    // conversion cut short by a full target goes on from where it stopped just as a new one
    // of the whole text would.
    bool bResumable = false;
};

EncodingSizes GetSizes(TextEncoding e) {
    EncodingSizes a;
    kvt_TextEncodingInfo aInfo{};
    aInfo.structSize = sizeof aInfo;
    if (kvt_getTextEncodingInfo(e, &aInfo)) {
        a.bKnown = true;
        a.nMax = aInfo.maximumCharSize ? aInfo.maximumCharSize : 1;
        a.nAverage = aInfo.averageCharSize ? aInfo.averageCharSize : 1;
        a.bResumable =
            (aInfo.flags & KVT_INFO_FLAG_UNICODE) && !(aInfo.flags & KVT_INFO_FLAG_STATEFUL);
    }
    return a;
}

inline TextEncoding Resolve(TextEncoding e) {
    return e == TEXTENCODING_SYSTEM ? GetSystemCharSet() : e;
}

// 8-bit to Unicode node of list 3 and 8-bit to 8-bit node of list 4.
struct CharToUniNode {
    USHORT nEncoding;
    USHORT aTable[256];
    CharToUniNode* pNext;
};

struct CharToCharNode {
    USHORT nSource;
    USHORT nTarget;
    BYTE aTableA[256];
    BYTE aTableB[256];
    CharToCharNode* pNext;
};

struct ByteValues {
    char a[256];
    constexpr ByteValues() : a() {
        for (int i = 0; i < 256; ++i) a[i] = static_cast<char>(i);
    }
};
constexpr ByteValues aByteValues;

size_t ToUnicode(TextEncoding e, const char* p, size_t n, USHORT* pOut, size_t nCap, ULONG nFlags,
                 ULONG& rInfo, size_t& rUsed) {
    kvt_TextToUnicodeConverter c = kvt_createTextToUnicodeConverter(e);
    rInfo = 0;
    rUsed = 0;
    size_t nOut = kvt_convertTextToUnicode(c, nullptr, p, n, pOut, nCap, nFlags, &rInfo, &rUsed);
    kvt_destroyTextToUnicodeConverter(c);
    return nOut;
}

size_t FromUnicode(TextEncoding e, const USHORT* p, size_t n, char* pOut, size_t nCap, ULONG nFlags,
                   ULONG& rInfo, size_t& rUsed) {
    kvt_UnicodeToTextConverter c = kvt_createUnicodeToTextConverter(e);
    rInfo = 0;
    rUsed = 0;
    size_t nOut = kvt_convertUnicodeToText(c, nullptr, p, n, pOut, nCap, nFlags, &rInfo, &rUsed);
    kvt_destroyUnicodeToTextConverter(c);
    return nOut;
}

}  // namespace

// ---- System character set ----------------------------------------------------------------

TextEncoding ImplCodeSetEncoding(const char* pCodeSet) {
    if (!pCodeSet) return 0;
    std::size_t nLow = 0, nHigh = nImplCodeSets;
    while (nLow < nHigh) {
        std::size_t nMid = (nLow + nHigh) / 2;
        int n = kvt_str_compareIgnoreCase(pCodeSet, aImplCodeSets[nMid].pName);
        if (n == 0) return aImplCodeSets[nMid].eEncoding;
        if (n < 0)
            nHigh = nMid;
        else
            nLow = nMid + 1;
    }
    return 0;
}

TextEncoding GetSystemCharSet() {
    if (TextEncoding e = gnSystemCharSet.load(std::memory_order_relaxed)) return e;
    if (const char* pCharSet = std::getenv("LC_CHARSET")) {
        if (TextEncoding e = kvt_getTextEncodingFromUnixCharset(pCharSet)) {
            gnSystemCharSet.store(e, std::memory_order_relaxed);
            return e;
        }
    }
    // The name setlocale returns lives in a buffer the next call may reuse: keep a copy.
    char aLocale[256] = {0};
    if (const char* pLocale = setlocale(LC_CTYPE, "")) {
        std::strncpy(aLocale, pLocale, sizeof aLocale - 1);
    }
    char aCodeSet[64] = {0};
    if (const char* pCodeSet = nl_langinfo(CODESET))
        std::strncpy(aCodeSet, pCodeSet, sizeof aCodeSet - 1);
    if (aLocale[0]) setlocale(LC_CTYPE, aLocale);
    TextEncoding e = ImplCodeSetEncoding(aCodeSet);
    if (!e) e = TEXTENCODING_ISO_8859_1;
    gnSystemCharSet.store(e, std::memory_order_relaxed);
    return e;
}

TextEncoding Langcode2TextEncoding(USHORT nLangcode) {
    switch (nLangcode) {
        case 7:
            return 34;
        case 30:
            return 35;
        case 48:
            return 33;
        case 81:
            return 60;
        case 82:
            return 62;
        case 86:
            return 61;
        case 88:
            return 63;
        case 90:
            return 36;
        case 96:
            return 38;
        case 97:
            return 37;
        default:
            return 1;
    }
}

// ---- Block conversions -------------------------------------------------------------------

StringData* ImplUnicodeToStringData(const USHORT* pUnits, std::size_t nUnits, TextEncoding eTarget,
                                    ULONG nFlags) {
    StringData* pEmpty = const_cast<StringData*>(String::GetEmptyData());
    if (!nUnits || !pUnits) return pEmpty;
    eTarget = Resolve(eTarget);
    nFlags |= FLAG_FLUSH;
    EncodingSizes aSizes = GetSizes(eTarget);
    if (!aSizes.bKnown) return pEmpty;

    const std::size_t nMax = STRING_MAXLEN;
    // A resumable encoding gets room for its longest form at once: the text then takes one
    // pass, where the average size would mostly give a pass cut short, a grown block and the
    // rest; the block is made exact below either way.
    std::size_t nSize = nUnits * (aSizes.bResumable ? aSizes.nMax : aSizes.nAverage);
    if (nSize > nMax) nSize = nMax;
    StringData* pData = stringimpl::AllocData(static_cast<USHORT>(nSize));
    std::size_t nWritten = 0, nUsed = 0;
    for (;;) {
        ULONG nInfo;
        std::size_t nNowUsed;
        nWritten += FromUnicode(eTarget, pUnits + nUsed, nUnits - nUsed, pData->maStr + nWritten,
                                nSize - nWritten, nFlags, nInfo, nNowUsed);
        nUsed += nNowUsed;
        if (!(nInfo & KVT_INFO_DESTBUFFERTOSMALL) || nSize >= nMax) break;
        // Every retry is strictly larger, so that a stateful encoding, whose consumed count may
        // lag behind what it needs, can never retry for ever.
        std::size_t nRest = nUnits - nUsed;
        std::size_t nNext = nWritten + nRest * aSizes.nMax + nRest + 4;
        if (nNext <= nSize) nNext = nSize + nSize / 2 + 4;
        nSize = nNext < nMax ? nNext : nMax;
        if (aSizes.bResumable) {
            // What is written stays; the rest goes on in the grown block.
            pData = stringimpl::ReallocBlock(pData, offsetof(StringData, maStr) + nSize + 1);
        } else {
            // A stateful converter starts again from the beginning.
            kvt_freeMemory(pData);
            pData = stringimpl::AllocData(static_cast<USHORT>(nSize));
            nWritten = nUsed = 0;
        }
    }
    if (!nWritten) {
        kvt_freeMemory(pData);
        return pEmpty;
    }
    if (nSize > nWritten + 8) {
        // An exact block; shrinking in place keeps the bytes without copying them.
        pData = stringimpl::ReallocBlock(pData, offsetof(StringData, maStr) + nWritten + 1);
    }
    pData->mnLen = static_cast<USHORT>(nWritten);
    pData->maStr[nWritten] = 0;
    return pData;
}

UniStringData* ImplStringToUniStringData(const char* pBytes, std::size_t nBytes,
                                         TextEncoding eSource, ULONG nFlags) {
    if (!nBytes || !pBytes) return ImplAcquireEmptyUniStringData();
    eSource = Resolve(eSource);
    nFlags |= FLAG_FLUSH;
    EncodingSizes aSizes = GetSizes(eSource);
    if (!aSizes.bKnown) return ImplAcquireEmptyUniStringData();

    const std::size_t nMax = UNISTRING_MAXLEN;
    std::size_t nSize = nBytes / aSizes.nAverage;
    if (nSize > nMax) nSize = nMax;
    UniStringData* pData = kvt_uString_alloc(static_cast<LONG>(nSize));
    ULONG nInfo;
    std::size_t nUsed;
    std::size_t nWritten =
        ToUnicode(eSource, pBytes, nBytes, pData->buffer, nSize, nFlags, nInfo, nUsed);
    if ((nInfo & KVT_INFO_DESTBUFFERTOSMALL) && nSize < nMax) {
        // No encoding gives more units than bytes: one retry at that size is enough.
        kvt_freeMemory(pData);
        nSize = nBytes < nMax ? nBytes : nMax;
        pData = kvt_uString_alloc(static_cast<LONG>(nSize));
        nWritten = ToUnicode(eSource, pBytes, nBytes, pData->buffer, nSize, nFlags, nInfo, nUsed);
    }
    if (!nWritten) {
        kvt_freeMemory(pData);
        return ImplAcquireEmptyUniStringData();
    }
    if (nSize > nWritten + 8) {
        // An exact block; shrinking in place keeps the units without copying them.
        pData = static_cast<UniStringData*>(
            kvt_reallocateMemory(pData, kvt_uString_headerSize + (nWritten + 1) * sizeof(USHORT)));
    }
    pData->length = static_cast<LONG>(nWritten);
    pData->buffer[nWritten] = 0;
    return pData;
}

// ---- Cached tables -----------------------------------------------------------------------

const USHORT* GetCharSetToUnicodeTable(TextEncoding eEncoding) {
    eEncoding = Resolve(eEncoding);
    QuarnData* pQuarn = GetQuarnData();
    for (auto* p = static_cast<CharToUniNode*>(pQuarn->pFirstCharToUniTable); p; p = p->pNext)
        if (p->nEncoding == eEncoding) return p->aTable;
    EncodingSizes aSizes = GetSizes(eEncoding);
    if (!aSizes.bKnown || aSizes.nMax != 1) return nullptr;

    auto* pNode = static_cast<CharToUniNode*>(kvt_allocateMemory(sizeof(CharToUniNode)));
    pNode->nEncoding = eEncoding;
    ULONG nInfo;
    std::size_t nUsed;
    std::size_t n =
        ToUnicode(eEncoding, aByteValues.a, 256, pNode->aTable, 256, 0x333, nInfo, nUsed);
    if (n != 256 || nUsed != 256) {
        kvt_freeMemory(pNode);  // nothing is cached, so a later call tries again
        return nullptr;
    }
    pNode->pNext = static_cast<CharToUniNode*>(pQuarn->pFirstCharToUniTable);
    pQuarn->pFirstCharToUniTable = pNode;
    return pNode->aTable;
}

const BYTE* GetCharSetConvertTable(TextEncoding eSource, TextEncoding eTarget, BOOL bTableB) {
    eSource = Resolve(eSource);
    eTarget = Resolve(eTarget);
    QuarnData* pQuarn = GetQuarnData();
    for (auto* p = static_cast<CharToCharNode*>(pQuarn->pFirstCharToCharTable); p; p = p->pNext)
        if (p->nSource == eSource && p->nTarget == eTarget)
            return bTableB ? p->aTableB : p->aTableA;
    EncodingSizes aSource = GetSizes(eSource), aTarget = GetSizes(eTarget);
    if (!aSource.bKnown || !aTarget.bKnown || aSource.nMax != 1 || aTarget.nMax != 1)
        return nullptr;

    USHORT aUnits[256];
    ULONG nInfo;
    std::size_t nUsed;
    if (ToUnicode(eSource, aByteValues.a, 256, aUnits, 256, 0x334, nInfo, nUsed) != 256 ||
        nUsed != 256)
        return nullptr;

    auto* pNode = static_cast<CharToCharNode*>(kvt_allocateMemory(sizeof(CharToCharNode)));
    pNode->nSource = eSource;
    pNode->nTarget = eTarget;
    // Table A unit by unit: a character the target lacks gives no byte under its flag word, and
    // converting the page at once would shift every later entry out of its place.
    for (int i = 0; i < 256; ++i) {
        char aOut[8];
        std::size_t n = FromUnicode(eTarget, aUnits + i, 1, aOut, sizeof aOut, 0x63, nInfo, nUsed);
        pNode->aTableA[i] = n == 1 ? static_cast<BYTE>(aOut[0]) : 0;
    }
    std::size_t nB = FromUnicode(eTarget, aUnits, 256, reinterpret_cast<char*>(pNode->aTableB), 256,
                                 0x166, nInfo, nUsed);
    if (nB != 256 || nUsed != 256) {
        kvt_freeMemory(pNode);
        return nullptr;
    }
    pNode->pNext = static_cast<CharToCharNode*>(pQuarn->pFirstCharToCharTable);
    pQuarn->pFirstCharToCharTable = pNode;
    return bTableB ? pNode->aTableB : pNode->aTableA;
}

void QuarnDeInitCharSetTables(QuarnData& rData) {
    for (auto* p = static_cast<CharToUniNode*>(rData.pFirstCharToUniTable); p;) {
        CharToUniNode* pNext = p->pNext;
        kvt_freeMemory(p);
        p = pNext;
    }
    rData.pFirstCharToUniTable = nullptr;
    for (auto* p = static_cast<CharToCharNode*>(rData.pFirstCharToCharTable); p;) {
        CharToCharNode* pNext = p->pNext;
        kvt_freeMemory(p);
        p = pNext;
    }
    rData.pFirstCharToCharTable = nullptr;
}

void DeleteCharSetTables() {
    QuarnDeInitCharSetTables(*GetQuarnData());
}
