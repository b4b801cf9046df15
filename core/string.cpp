// String blocks, construction, assignment, editing, case, comparison and buffer access.
#include <quarn/core/string.hpp>
#include <quarn/core/textenc.hpp>

#include <fen/fen.hpp>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "core/string_impl.hpp"

using namespace stringimpl;

StringData String::maEmptyData = {0, 0, {0}};

// ---- Blocks ------------------------------------------------------------------------------

namespace stringimpl {

StringData* AllocData(USHORT nLen) {
    auto* p = static_cast<StringData*>(kvt_allocateMemory(HEADER_SIZE + nLen + 1));
    p->mnRefCount = 1;
    p->mnLen = nLen;
    p->maStr[nLen] = 0;
    return p;
}

StringData* NewData(const char* pStr, USHORT nLen) {
    StringData* p = AllocData(nLen);
    std::memcpy(p->maStr, pStr, nLen);
    return p;
}

void ReleaseData(StringData* p) {
    LONG nCount = RefCount(p);
    if (nCount == 0) return;  // the static empty block
    if (nCount == 1 || (pdm_decrementInterlockedCount(&p->mnRefCount) & REF_COUNTMASK) == 0)
        kvt_freeMemory(p);
}

StringData* ShareData(StringData* p) {
    LONG nCount = RefCount(p);
    if (nCount == 0) return p;
    if (nCount < REF_SHARECAP) {
        // Two threads may pass the test above together; the one that overshoots backs out.
        if ((pdm_incrementInterlockedCount(&p->mnRefCount) & REF_COUNTMASK) <= REF_SHARECAP)
            return p;
        pdm_decrementInterlockedCount(&p->mnRefCount);
    }
    return NewData(p->maStr, p->mnLen);
}

}  // namespace stringimpl

namespace {

// True when p points into the characters (or the terminator) of the block.
inline bool PointsInto(const StringData* pData, const char* p) {
    auto n = reinterpret_cast<std::uintptr_t>(p);
    auto nBegin = reinterpret_cast<std::uintptr_t>(pData->maStr);
    return n >= nBegin && n <= nBegin + pData->mnLen;
}

inline StringCompare ToCompare(int n) {
    // The result says where the argument lies: a positive n means it sorts before the string.
    return n == 0 ? COMPARE_EQUAL : (n < 0 ? COMPARE_GREATER : COMPARE_LESS);
}

// Lower-case map of every byte: 'A'-'Z' to 'a'-'z', every other byte to itself.
struct LowerTable {
    unsigned char maMap[256];
    constexpr LowerTable() : maMap() {
        for (int i = 0; i < 256; ++i)
            maMap[i] = static_cast<unsigned char>(i >= 'A' && i <= 'Z' ? i + 32 : i);
    }
};
constexpr LowerTable aLowerTable;

inline int LowerSigned(char c) {
    return static_cast<signed char>(aLowerTable.maMap[static_cast<unsigned char>(c)]);
}

int StrNICmp(const char* p1, const char* p2, USHORT nLen) {
    for (; nLen; --nLen, ++p1, ++p2) {
        int n1 = LowerSigned(*p1), n2 = LowerSigned(*p2);
        if (n1 != n2) return n1 - n2;
        if (!n1) break;
    }
    return 0;
}

inline const char* NotNull(const char* p) {
    return p ? p : "";
}

}  // namespace

void String::ImplMakeUnique() {
    if (RefCount(mpData) == 1) return;
    StringData* pNew = NewData(mpData->maStr, mpData->mnLen);
    ReleaseData(mpData);
    mpData = pNew;
}

// Appends nLen bytes (already cut to fit) at pStr, which may point into the own block.
void String::ImplAppend(const char* pStr, USHORT nLen) {
    USHORT nOld = mpData->mnLen;
    USHORT nNew = static_cast<USHORT>(nOld + nLen);
    if (RefCount(mpData) == 1 && !PointsInto(mpData, pStr)) {
        mpData = static_cast<StringData*>(kvt_reallocateMemory(mpData, HEADER_SIZE + nNew + 1));
        mpData->mnRefCount = 1;  // exact again, whatever room it had
    } else {
        StringData* pNew = AllocData(nNew);
        std::memcpy(pNew->maStr, mpData->maStr, nOld);
        std::memcpy(pNew->maStr + nOld, pStr, nLen);
        ReleaseData(mpData);
        mpData = pNew;
        return;
    }
    std::memcpy(mpData->maStr + nOld, pStr, nLen);
    mpData->mnLen = nNew;
    mpData->maStr[nNew] = 0;
}

// Makes the text: the first nIndex characters, then the nIns bytes at pIns, then nTail
// characters from nIndex + nDel.  The caller has clipped everything to the text and the limit;
// pIns may point into the own block.
void String::ImplSplice(USHORT nIndex, USHORT nDel, const char* pIns, USHORT nIns, USHORT nTail) {
    USHORT nOld = mpData->mnLen;
    USHORT nNew = static_cast<USHORT>(nIndex + nIns + nTail);
    if (nNew == 0) {
        ReleaseData(mpData);
        mpData = &maEmptyData;
        return;
    }
    if (RefCount(mpData) == 1 && !(nIns && PointsInto(mpData, pIns))) {
        if (nNew > nOld) {
            mpData = static_cast<StringData*>(kvt_reallocateMemory(mpData, HEADER_SIZE + nNew + 1));
            mpData->mnRefCount = 1;
        }
        char* s = mpData->maStr;
        std::memmove(s + nIndex + nIns, s + nIndex + nDel, nTail);
        if (nIns) std::memcpy(s + nIndex, pIns, nIns);
        mpData->mnLen = nNew;
        s[nNew] = 0;
        return;
    }
    StringData* pNew = AllocData(nNew);
    std::memcpy(pNew->maStr, mpData->maStr, nIndex);
    if (nIns) std::memcpy(pNew->maStr + nIndex, pIns, nIns);
    std::memcpy(pNew->maStr + nIndex + nIns, mpData->maStr + nIndex + nDel, nTail);
    ReleaseData(mpData);
    mpData = pNew;
}

// ---- Construction ------------------------------------------------------------------------

StringData* String::ImplShare(StringData* pData) {
    return ShareData(pData);
}

String::String(const String& rStr, USHORT nPos, USHORT nLen) : mpData(&maEmptyData) {
    USHORT nStrLen = rStr.mpData->mnLen;
    if (nPos >= nStrLen) return;
    nLen = std::min<USHORT>(nLen, nStrLen - nPos);
    if (nLen) mpData = NewData(rStr.mpData->maStr + nPos, nLen);
}

String::String(const char* pCharStr) : mpData(&maEmptyData) {
    USHORT nLen = ClippedLen(pCharStr);
    if (nLen) mpData = NewData(pCharStr, nLen);
}

String::String(const char* pCharStr, USHORT nLen) : mpData(&maEmptyData) {
    if (!pCharStr) return;
    nLen = nLen == STRING_LEN ? ClippedLen(pCharStr) : std::min(nLen, STRING_MAXLEN);
    if (nLen) mpData = NewData(pCharStr, nLen);
}

String::String(char c) : mpData(c ? NewData(&c, 1) : &maEmptyData) {}

String::String(unsigned char c) : String(static_cast<char>(c)) {}

void String::ImplRelease(StringData* pData) {
    ReleaseData(pData);
}

// ---- Assignment and appending ------------------------------------------------------------

String& String::operator=(const String& rStr) {
    if (mpData != rStr.mpData) {
        StringData* pNew = ShareData(rStr.mpData);
        ReleaseData(mpData);
        mpData = pNew;
    }
    return *this;
}

String& String::operator=(const char* pCharStr) {
    USHORT nLen = ClippedLen(pCharStr);
    if (!nLen) {
        ReleaseData(mpData);
        mpData = &maEmptyData;
    } else if (RefWord(mpData) == 1 && mpData->mnLen == nLen) {
        std::memmove(mpData->maStr, pCharStr, nLen);
    } else {
        StringData* pNew = NewData(pCharStr, nLen);
        ReleaseData(mpData);
        mpData = pNew;
    }
    return *this;
}

String& String::operator+=(const String& rStr) {
    if (!mpData->mnLen) return *this = rStr;
    USHORT nLen = std::min<USHORT>(rStr.mpData->mnLen, STRING_MAXLEN - mpData->mnLen);
    if (nLen) ImplAppend(rStr.mpData->maStr, nLen);
    return *this;
}

String& String::operator+=(const char* pCharStr) {
    USHORT nLen = std::min<USHORT>(ClippedLen(pCharStr), STRING_MAXLEN - mpData->mnLen);
    if (nLen) ImplAppend(pCharStr, nLen);
    return *this;
}

String& String::operator+=(char c) {
    USHORT nLen = mpData->mnLen;
    if (!c || nLen >= STRING_MAXLEN) return *this;
    if (RefWord(mpData) == (REF_GROWN | 1) && (nLen & 0xF)) {
        mpData->maStr[nLen] = c;
        mpData->maStr[nLen + 1] = 0;
        mpData->mnLen = static_cast<USHORT>(nLen + 1);
        return *this;
    }
    StringData* pNew;
    if (nLen <= 0xFFE6) {
        USHORT nRoom = static_cast<USHORT>((nLen & 0xFFF0) + 17);
        pNew = static_cast<StringData*>(kvt_allocateMemory(HEADER_SIZE + nRoom + 1));
        pNew->mnRefCount = REF_GROWN | 1;
    } else {
        pNew = static_cast<StringData*>(kvt_allocateMemory(HEADER_SIZE + nLen + 2));
        pNew->mnRefCount = 1;
    }
    std::memcpy(pNew->maStr, mpData->maStr, nLen);
    pNew->maStr[nLen] = c;
    pNew->maStr[nLen + 1] = 0;
    pNew->mnLen = static_cast<USHORT>(nLen + 1);
    ReleaseData(mpData);
    mpData = pNew;
    return *this;
}

String operator+(const String& rStr1, const String& rStr2) {
    String aStr(rStr1);
    aStr += rStr2;
    return aStr;
}

String operator+(const String& rStr, const char* pCharStr) {
    String aStr(rStr);
    aStr += pCharStr;
    return aStr;
}

String operator+(const char* pCharStr, const String& rStr) {
    String aStr(pCharStr);
    aStr += rStr;
    return aStr;
}

// ---- Access ------------------------------------------------------------------------------

char& String::operator[](USHORT nIndex) {
    // Also the empty string gets a block of its own: a write through the reference must never
    // reach the block that every empty string shares.
    ImplMakeUnique();
    return mpData->maStr[nIndex];
}

void String::SetChar(USHORT nIndex, char c) {
    ImplMakeUnique();
    mpData->maStr[nIndex] = c;
}

char* String::MakeUniqueAt(USHORT nIndex) {
    ImplMakeUnique();
    return mpData->maStr + nIndex;
}

// ---- Editing -----------------------------------------------------------------------------

String& String::Insert(const String& rStr, USHORT nPos, USHORT nLen, USHORT nIndex) {
    USHORT nStrLen = rStr.mpData->mnLen;
    if (nPos >= nStrLen) return *this;
    nLen = std::min<USHORT>(nLen, nStrLen - nPos);
    USHORT nOld = mpData->mnLen;
    nIndex = std::min(nIndex, nOld);
    USHORT nIns = std::min<USHORT>(nLen, STRING_MAXLEN - nIndex);
    if (!nIns) return *this;
    USHORT nTail = std::min<USHORT>(nOld - nIndex, STRING_MAXLEN - nIndex - nIns);
    ImplSplice(nIndex, 0, rStr.mpData->maStr + nPos, nIns, nTail);
    return *this;
}

String& String::Insert(const char* pCharStr, USHORT nIndex) {
    USHORT nLen = ClippedLen(pCharStr);
    USHORT nOld = mpData->mnLen;
    nIndex = std::min(nIndex, nOld);
    USHORT nIns = std::min<USHORT>(nLen, STRING_MAXLEN - nIndex);
    if (!nIns) return *this;
    USHORT nTail = std::min<USHORT>(nOld - nIndex, STRING_MAXLEN - nIndex - nIns);
    ImplSplice(nIndex, 0, pCharStr, nIns, nTail);
    return *this;
}

String& String::Insert(char c, USHORT nIndex) {
    if (!c) return *this;
    USHORT nOld = mpData->mnLen;
    nIndex = std::min(nIndex, nOld);
    if (nIndex >= STRING_MAXLEN) return *this;
    USHORT nTail = std::min<USHORT>(nOld - nIndex, STRING_MAXLEN - nIndex - 1);
    ImplSplice(nIndex, 0, &c, 1, nTail);
    return *this;
}

String& String::Replace(const String& rStr, USHORT nIndex) {
    USHORT nLen = mpData->mnLen;
    if (nIndex >= nLen || !rStr.mpData->mnLen) return *this;
    USHORT nCopy = std::min<USHORT>(rStr.mpData->mnLen, nLen - nIndex);
    ImplMakeUnique();  // when rStr is this string, rStr sees the new block too
    std::memmove(mpData->maStr + nIndex, rStr.mpData->maStr, nCopy);
    return *this;
}

String& String::Replace(USHORT nIndex, USHORT nCount, const String& rStr) {
    USHORT nStrLen = rStr.mpData->mnLen;
    if (!nCount && !nStrLen) return *this;
    USHORT nLen = mpData->mnLen;
    if (nIndex >= nLen) return *this += rStr;
    if (!nIndex && nCount >= nLen) return *this = rStr;
    nCount = std::min<USHORT>(nCount, nLen - nIndex);
    if (nCount == nStrLen) return Replace(rStr, nIndex);
    USHORT nIns = std::min<USHORT>(nStrLen, STRING_MAXLEN - (nLen - nCount));
    if (nStrLen && !nIns) return *this;
    ImplSplice(nIndex, nCount, rStr.mpData->maStr, nIns, nLen - nIndex - nCount);
    return *this;
}

String& String::Erase(USHORT nIndex, USHORT nCount) {
    USHORT nLen = mpData->mnLen;
    if (nIndex >= nLen || !nCount) return *this;
    nCount = std::min<USHORT>(nCount, nLen - nIndex);
    ImplSplice(nIndex, nCount, nullptr, 0, nLen - nIndex - nCount);
    return *this;
}

String String::Copy(USHORT nIndex, USHORT nCount) const {
    USHORT nLen = mpData->mnLen;
    if (nIndex >= nLen || !nCount) return String();
    nCount = std::min<USHORT>(nCount, nLen - nIndex);
    if (nCount == nLen) return *this;
    return String(mpData->maStr + nIndex, nCount);
}

String String::Cut(USHORT nIndex, USHORT nCount) {
    String aStr = Copy(nIndex, nCount);
    Erase(nIndex, nCount);
    return aStr;
}

String& String::Fill(USHORT nCount, char cFill) {
    if (!nCount) return *this;
    if (nCount <= mpData->mnLen) {
        ImplMakeUnique();
        std::memset(mpData->maStr, cFill, nCount);
    } else {
        nCount = std::min(nCount, STRING_MAXLEN);
        StringData* pNew = AllocData(nCount);
        std::memset(pNew->maStr, cFill, nCount);
        ReleaseData(mpData);
        mpData = pNew;
    }
    return *this;
}

String& String::Expand(USHORT nCount, char cExpandChar) {
    nCount = std::min(nCount, STRING_MAXLEN);
    USHORT nLen = mpData->mnLen;
    if (nLen >= nCount) return *this;
    StringData* pNew = AllocData(nCount);
    std::memcpy(pNew->maStr, mpData->maStr, nLen);
    std::memset(pNew->maStr + nLen, cExpandChar, nCount - nLen);
    ReleaseData(mpData);
    mpData = pNew;
    return *this;
}

String& String::EraseLeadingChars(char c) {
    const char* s = mpData->maStr;
    USHORT nLen = mpData->mnLen, n = 0;
    while (n < nLen && s[n] == c) ++n;
    return Erase(0, n);
}

String& String::EraseTrailingChars(char c) {
    const char* s = mpData->maStr;
    USHORT nLen = mpData->mnLen, n = nLen;
    while (n && s[n - 1] == c) --n;
    return Erase(n, static_cast<USHORT>(nLen - n));
}

String& String::EraseAllChars(char c) {
    USHORT nLen = mpData->mnLen;
    const char* pFirst = static_cast<const char*>(std::memchr(mpData->maStr, c, nLen));
    if (!pFirst) return *this;
    USHORT nFirst = static_cast<USHORT>(pFirst - mpData->maStr);
    char* s = MakeUniqueAt(0);
    USHORT nOut = nFirst;
    for (USHORT i = nFirst; i < nLen; ++i)
        if (s[i] != c) s[nOut++] = s[i];
    if (!nOut) {
        ReleaseData(mpData);
        mpData = &maEmptyData;
    } else {
        mpData->mnLen = nOut;
        s[nOut] = 0;
    }
    return *this;
}

String& String::Reverse() {
    if (mpData->mnLen < 2) return *this;
    ImplMakeUnique();
    std::reverse(mpData->maStr, mpData->maStr + mpData->mnLen);
    return *this;
}

namespace {

// Applies f to every character up to the first zero byte, making the block private only at the
// first character that really changes.
template <typename F>
void MapChars(String& rStr, F f) {
    const char* s = rStr.GetBuffer();
    USHORT nLen = ZeroLen(s, rStr.Len());
    for (USHORT i = 0; i < nLen; ++i) {
        if (f(s[i]) != s[i]) {
            char* p = rStr.MakeUniqueAt(0);
            for (; i < nLen; ++i) p[i] = f(p[i]);
            return;
        }
    }
}

template <typename F>
BOOL AllChars(const String& rStr, F f) {
    const char* s = rStr.GetBuffer();
    for (; *s; ++s)
        if (!f(*s)) return FALSE;
    return TRUE;
}

inline bool IsAsciiAlpha(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
inline bool IsAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

String& String::SpaceToZero() {
    MapChars(*this, [](char c) { return c == ' ' ? '0' : c; });
    return *this;
}

// ---- Case and character classes ----------------------------------------------------------

String& String::ToLower() {
    MapChars(*this, AsciiLower);
    return *this;
}

String& String::ToUpper() {
    MapChars(*this, AsciiUpper);
    return *this;
}

String String::Lower() const {
    String aStr(*this);
    return aStr.ToLower();
}

String String::Upper() const {
    String aStr(*this);
    return aStr.ToUpper();
}

BOOL String::IsLower() const {
    return AllChars(*this, [](char c) { return !(c >= 'A' && c <= 'Z'); });
}

BOOL String::IsAlpha() const {
    return AllChars(*this, IsAsciiAlpha);
}

BOOL String::IsNumeric() const {
    return AllChars(*this, IsAsciiDigit);
}

BOOL String::IsAlphaNumeric() const {
    return AllChars(*this, [](char c) { return IsAsciiAlpha(c) || IsAsciiDigit(c); });
}

BOOL String::IsPrintable(char c, TextEncoding eEncoding) {
    unsigned char n = static_cast<unsigned char>(c);
    if (n >= 32 && n != 127) return TRUE;
    if (eEncoding == TEXTENCODING_SYSTEM) eEncoding = GetSystemCharSet();
    if (eEncoding == 2) return n >= 17 && n <= 20;
    if (eEncoding >= 3 && eEncoding <= 8) return n == 20 || n == 21;
    return FALSE;
}

// ---- Comparison --------------------------------------------------------------------------

StringCompare String::Compare(const char* pCharStr, USHORT nLen) const {
    pCharStr = NotNull(pCharStr);
    return ToCompare(nLen == STRING_LEN ? std::strcmp(mpData->maStr, pCharStr)
                                        : std::strncmp(mpData->maStr, pCharStr, nLen));
}

StringCompare String::Compare(const String& rStr, USHORT nLen) const {
    return Compare(rStr.mpData->maStr, nLen);
}

StringCompare String::ICompare(const char* pCharStr, USHORT nLen) const {
    pCharStr = NotNull(pCharStr);
    return ToCompare(nLen == STRING_LEN ? rkstricmp(mpData->maStr, pCharStr)
                                        : StrNICmp(mpData->maStr, pCharStr, nLen));
}

StringCompare String::ICompare(const String& rStr, USHORT nLen) const {
    return ICompare(rStr.mpData->maStr, nLen);
}

int rkstricmp(const char* pStr1, const char* pStr2) {
    pStr1 = NotNull(pStr1);
    pStr2 = NotNull(pStr2);
    for (;; ++pStr1, ++pStr2) {
        int n1 = LowerSigned(*pStr1), n2 = LowerSigned(*pStr2);
        if (n1 != n2) return n1 - n2;
        if (!n1) return 0;
    }
}

BOOL operator==(const String& rStr1, const String& rStr2) {
    const StringData* p1 = rStr1.GetData();
    const StringData* p2 = rStr2.GetData();
    if (p1 == p2) return TRUE;
    if (p1->mnLen != p2->mnLen) return FALSE;
    // Equal bytes are the common case; a difference only counts before the first zero byte.
    return std::memcmp(p1->maStr, p2->maStr, p1->mnLen) == 0 ||
           std::strcmp(p1->maStr, p2->maStr) == 0;
}

BOOL operator==(const String& rStr, const char* pCharStr) {
    return std::strcmp(rStr.GetBuffer(), NotNull(pCharStr)) == 0;
}

BOOL operator==(const char* pCharStr, const String& rStr) {
    return rStr == pCharStr;
}

BOOL operator<(const String& rStr1, const String& rStr2) {
    return rStr1.GetData() != rStr2.GetData() &&
           std::strcmp(rStr1.GetBuffer(), rStr2.GetBuffer()) < 0;
}

BOOL operator>(const String& rStr1, const String& rStr2) {
    return rStr1.GetData() != rStr2.GetData() &&
           std::strcmp(rStr1.GetBuffer(), rStr2.GetBuffer()) > 0;
}

BOOL operator<(const String& rStr, const char* pCharStr) {
    return std::strcmp(rStr.GetBuffer(), NotNull(pCharStr)) < 0;
}

// ---- Direct buffer access ----------------------------------------------------------------

char* String::GetBufferAccess() {
    if (mpData->mnLen) ImplMakeUnique();
    return mpData->maStr;
}

void String::ReleaseBufferAccess(USHORT nLen) {
    USHORT nOld = mpData->mnLen;
    if (nLen > nOld) nLen = ZeroLen(mpData->maStr, nOld);
    if (!nLen) {
        ReleaseData(mpData);
        mpData = &maEmptyData;
        return;
    }
    if (nLen + 8 < nOld) {
        StringData* pNew = NewData(mpData->maStr, nLen);
        ReleaseData(mpData);
        mpData = pNew;
        return;
    }
    ImplMakeUnique();  // never change the length of a block that others share
    mpData->mnLen = nLen;
    mpData->maStr[nLen] = 0;
}

char* String::AllocBuffer(USHORT nLen) {
    ReleaseData(mpData);
    nLen = std::min(nLen, STRING_MAXLEN);
    mpData = nLen ? AllocData(nLen) : &maEmptyData;
    return mpData->maStr;
}
