// The mapping between the bytes of an encoding and Unicode values for the character services.
//
// The 256-entry tables are built once per single-byte encoding through the platform's text
// converters and kept for the life of the process; a missing character converts back to no
// byte at all, so that callers can fall back to something the encoding has.
#include <atomic>
#include <cstdlib>
#include <fen/textcvt.hpp>
#include <mutex>

#include "intl/charsvc_impl.hpp"

namespace {

struct UnicodeTableNode {
    TextEncoding eEncoding;
    USHORT aTable[256];
    UnicodeTableNode* pNext;
};

std::atomic<UnicodeTableNode*> gTableHead{nullptr};
std::mutex gTableMutex;

const USHORT* FindTable(UnicodeTableNode* pNode, TextEncoding eEncoding) {
    for (; pNode; pNode = pNode->pNext)
        if (pNode->eEncoding == eEncoding) return pNode->aTable;
    return nullptr;
}

// Null unless every byte gives exactly one unit.
UnicodeTableNode* BuildTable(TextEncoding eEncoding) {
    kvt_TextEncodingInfo aInfo{};
    aInfo.structSize = sizeof aInfo;
    if (!kvt_getTextEncodingInfo(eEncoding, &aInfo) || aInfo.maximumCharSize != 1) return nullptr;
    kvt_TextToUnicodeConverter hConv = kvt_createTextToUnicodeConverter(eEncoding);
    if (!hConv) return nullptr;
    char aBytes[256];
    for (int i = 0; i < 256; ++i) aBytes[i] = static_cast<char>(i);
    UnicodeTableNode* pNode = new UnicodeTableNode{eEncoding, {}, nullptr};
    ULONG nInfo = 0;
    std::size_t nUsed = 0;
    std::size_t n = kvt_convertTextToUnicode(hConv, nullptr, aBytes, 256, pNode->aTable, 256,
                                             KVT_TOUNICODE_UNDEFINED_REPLACE |
                                                 KVT_TOUNICODE_MBUNDEFINED_REPLACE |
                                                 KVT_TOUNICODE_INVALID_REPLACE,
                                             &nInfo, &nUsed);
    kvt_destroyTextToUnicodeConverter(hConv);
    if (n != 256 || nUsed != 256) {
        delete pNode;
        return nullptr;
    }
    return pNode;
}

}  // namespace

TextEncoding CharSvcResolveEncoding(USHORT nEncoding) {
    if (nEncoding != TEXTENCODING_SYSTEM) return nEncoding;
    static const TextEncoding eSystem = [] {
        TextEncoding e = kvt_getTextEncodingFromUnixCharset(std::getenv("LC_CHARSET"));
        return e ? e : TEXTENCODING_ISO_8859_1;
    }();
    return eSystem;
}

const USHORT* CharSvcUnicodeTable(TextEncoding eEncoding) {
    if (const USHORT* p = FindTable(gTableHead.load(std::memory_order_acquire), eEncoding))
        return p;
    std::lock_guard<std::mutex> aGuard(gTableMutex);
    if (const USHORT* p = FindTable(gTableHead.load(std::memory_order_relaxed), eEncoding))
        return p;
    UnicodeTableNode* pNode = BuildTable(eEncoding);
    if (!pNode) return nullptr;  // not cached: a later call tries again
    pNode->pNext = gTableHead.load(std::memory_order_relaxed);
    gTableHead.store(pNode, std::memory_order_release);
    return pNode->aTable;
}

char CharSvcFromUnicode(USHORT cUnicode, TextEncoding eEncoding) {
    if (eEncoding == 0) return 0;
    kvt_UnicodeToTextConverter hConv = kvt_createUnicodeToTextConverter(eEncoding);
    if (!hConv) return 0;
    char aOut[30];
    std::size_t n = kvt_convertUnicodeToText(hConv, nullptr, &cUnicode, 1, aOut, sizeof aOut,
                                             0x9833, nullptr, nullptr);
    kvt_destroyUnicodeToTextConverter(hConv);
    return n == 1 ? aOut[0] : 0;
}
