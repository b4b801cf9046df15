// String search, replacement, tokens, prefix match and line ends.
#include <quarn/core/string.hpp>

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/string_impl.hpp"

using namespace stringimpl;

namespace {

// A pattern made ready for searching: the bytes that are compared at each position, and the
// length a match must fit within the text.  Substring search compares as the C library's
// strncmp does at each position: a zero byte inside the pattern ends the comparison.
struct Pattern {
    const char* mpBytes;
    USHORT mnCompare;  // bytes compared at each position, at least 1
    USHORT mnLen;      // the pattern's whole length, at least 1

    Pattern(const char* pPat, USHORT nPatLen) : mpBytes(pPat), mnLen(nPatLen) {
        // strncmp compares up to and including the pattern's first zero byte.
        mnCompare = ZeroLen(pPat, nPatLen);
        if (mnCompare < nPatLen) ++mnCompare;
    }

    // The first position at or behind nFrom where the pattern occurs in the nLen bytes at
    // pText, or STRING_NOTFOUND.
    USHORT Find(const char* pText, USHORT nLen, USHORT nFrom) const {
        if (nFrom >= nLen || mnLen > nLen) return STRING_NOTFOUND;
        return FindBytes(pText, nFrom, static_cast<USHORT>(nLen - mnLen));
    }

private:
    USHORT FindBytes(const char* pText, USHORT nFrom, USHORT nLast) const;
};

#if defined(__SSE2__)
// The candidates among the sixteen positions from pAt: where both the first and the last byte
// of a pattern of m bytes are at their places.
inline unsigned PairMask(const char* pAt, size_t m, __m128i aFirst, __m128i aLast) {
    __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pAt));
    __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pAt + m - 1));
    return static_cast<unsigned>(
        _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, aFirst), _mm_cmpeq_epi8(b, aLast))));
}

// The first candidate in nMask (bit i for the position pAt + i) whose middle bytes match too,
// or null.
inline const char* CheckMask(const char* pAt, unsigned nMask, const char* pNeedle, size_t m) {
    for (; nMask; nMask &= nMask - 1) {
        const char* q = pAt + __builtin_ctz(nMask);
        if (m == 2 || std::memcmp(q + 1, pNeedle + 1, m - 2) == 0) return q;
    }
    return nullptr;
}

// The first position in [pFrom, pLast] where the m >= 2 bytes of pNeedle occur, or null, for at
// least sixteen positions.  Only candidates compare the bytes between the first and the last.
// The loads at p and p + m - 1 end at pLast + m - 1 at most, inside the text.
const char* FindPairs(const char* pFrom, const char* pLast, const char* pNeedle, size_t m) {
    const __m128i aFirst = _mm_set1_epi8(pNeedle[0]);
    const __m128i aLast = _mm_set1_epi8(pNeedle[m - 1]);
    const char* p = pFrom;
    // Thirty-two positions a round, with one test for both halves.
    for (; pLast - p >= 31; p += 32) {
        unsigned nLow = PairMask(p, m, aFirst, aLast);
        unsigned nHigh = PairMask(p + 16, m, aFirst, aLast);
        if (__builtin_expect((nLow | nHigh) != 0, 0)) {
            if (const char* q = CheckMask(p, nLow | nHigh << 16, pNeedle, m)) return q;
        }
    }
    for (; pLast - p >= 15; p += 16) {
        if (const char* q = CheckMask(p, PairMask(p, m, aFirst, aLast), pNeedle, m)) return q;
    }
    if (p <= pLast) {
        // The last sixteen positions, of which those before p were done already.
        const char* pStart = pLast - 15;
        unsigned nMask = PairMask(pStart, m, aFirst, aLast) & (~0u << (p - pStart));
        return CheckMask(pStart, nMask, pNeedle, m);
    }
    return nullptr;
}
#endif

// The first start position p in [nFrom, nLast] at which the mnCompare bytes occur in pText.
// nLast + mnCompare <= the text's length, so no read passes the text's end.
USHORT Pattern::FindBytes(const char* pText, USHORT nFrom, USHORT nLast) const {
    if (nFrom > nLast) return STRING_NOTFOUND;
    const char* pNeedle = mpBytes;
    const size_t m = mnCompare;
#if defined(__SSE2__)
    if (m >= 2 && nLast - nFrom >= 15) {
        const char* q = FindPairs(pText + nFrom, pText + nLast, pNeedle, m);
        return q ? static_cast<USHORT>(q - pText) : STRING_NOTFOUND;
    }
#endif
    // memchr to each candidate for the first byte, then compare the rest.
    const char cFirst = pNeedle[0];
    const char* p = pText + nFrom;
    const char* pLast = pText + nLast;
    while (p <= pLast) {
        p = static_cast<const char*>(std::memchr(p, cFirst, static_cast<size_t>(pLast - p) + 1));
        if (!p) return STRING_NOTFOUND;
        if (std::memcmp(p + 1, pNeedle + 1, m - 1) == 0) return static_cast<USHORT>(p - pText);
        ++p;
    }
    return STRING_NOTFOUND;
}

// Substring search of a pattern of nPatLen bytes in a text of nLen bytes, from nIndex on.
USHORT FindPattern(const char* pText, USHORT nLen, USHORT nIndex, const char* pPat,
                   USHORT nPatLen) {
    if (!nPatLen || nIndex >= nLen || nPatLen > nLen) return STRING_NOTFOUND;
    return Pattern(pPat, nPatLen).Find(pText, nLen, nIndex);
}

// A set of bytes for the character-set searches (the set's zero terminator is no member).
struct ByteSet {
    bool maIn[256] = {};
    explicit ByteSet(const char* pChars) {
        if (pChars)
            for (; *pChars; ++pChars) maIn[static_cast<unsigned char>(*pChars)] = true;
    }
    bool Has(char c) const { return maIn[static_cast<unsigned char>(c)]; }
};

// Locates token nToken counted from nFrom: its first position and its end (the separator that
// ends it, or nLen).  False when fewer than nToken separators follow nFrom.
bool FindToken(const char* s, USHORT nLen, USHORT nToken, char cTok, USHORT nFrom, USHORT& rBegin,
               USHORT& rEnd) {
    if (nFrom > nLen) return false;
    USHORT p = nFrom;
    for (USHORT n = 0; n < nToken; ++n) {
        const void* pSep = std::memchr(s + p, cTok, nLen - p);
        if (!pSep) return false;
        p = static_cast<USHORT>(static_cast<const char*>(pSep) - s + 1);
    }
    rBegin = p;
    const void* pSep = std::memchr(s + p, cTok, nLen - p);
    rEnd = pSep ? static_cast<USHORT>(static_cast<const char*>(pSep) - s) : nLen;
    return true;
}

// Scanner of quoted sections: Step reports whether a character is a separator that counts,
// and keeps track of the section it may open or close.
class QuoteScanner {
public:
    QuoteScanner(const String& rQuotedPairs, char cTok)
        : mpPairs(rQuotedPairs.GetBuffer()), mnPairs(rQuotedPairs.Len()), mcTok(cTok) {}

    bool Step(char c) {
        if (mbInside) {
            if (c == mcClose) mbInside = false;
            return false;
        }
        for (USHORT i = 0; i < mnPairs; i += 2) {
            if (mpPairs[i] == c) {
                mbInside = true;
                mcClose = mpPairs[i + 1];  // the terminator when the set has an odd length
                break;
            }
        }
        return c == mcTok;
    }

private:
    const char* mpPairs;
    USHORT mnPairs;
    char mcTok;
    char mcClose = 0;
    bool mbInside = false;
};

enum LineEndForm { FORM_CR, FORM_LF, FORM_CRLF, FORM_LFCR };

}  // namespace

// ---- Search ------------------------------------------------------------------------------

USHORT String::Search(const String& rStr, USHORT nIndex) const {
    return FindPattern(mpData->maStr, mpData->mnLen, nIndex, rStr.mpData->maStr,
                       rStr.mpData->mnLen);
}

USHORT String::Search(const char* pCharStr, USHORT nIndex) const {
    if (!pCharStr) return STRING_NOTFOUND;
    size_t nPatLen = std::strlen(pCharStr);
    if (nPatLen > mpData->mnLen) return STRING_NOTFOUND;
    return FindPattern(mpData->maStr, mpData->mnLen, nIndex, pCharStr,
                       static_cast<USHORT>(nPatLen));
}

USHORT String::SearchBackward(char c, USHORT nIndex) const {
    nIndex = std::min(nIndex, mpData->mnLen);
    const void* p = memrchr(mpData->maStr, c, nIndex);
    return p ? static_cast<USHORT>(static_cast<const char*>(p) - mpData->maStr) : STRING_NOTFOUND;
}

USHORT String::SearchChar(const char* pChars, USHORT nIndex) const {
    ByteSet aSet(pChars);
    for (USHORT i = nIndex, nLen = mpData->mnLen; i < nLen; ++i)
        if (aSet.Has(mpData->maStr[i])) return i;
    return STRING_NOTFOUND;
}

USHORT String::SearchCharBackward(const char* pChars, USHORT nIndex) const {
    ByteSet aSet(pChars);
    for (USHORT i = std::min(nIndex, mpData->mnLen); i > 0; --i)
        if (aSet.Has(mpData->maStr[i - 1])) return static_cast<USHORT>(i - 1);
    return STRING_NOTFOUND;
}

// ---- Replace -----------------------------------------------------------------------------

USHORT String::SearchAndReplace(char c, char cRep, USHORT nIndex) {
    USHORT nPos = Search(c, nIndex);
    if (nPos != STRING_NOTFOUND) *MakeUniqueAt(nPos) = cRep;
    return nPos;
}

void String::SearchAndReplaceAll(char c, char cRep) {
    USHORT nPos = Search(c, 0);
    if (nPos == STRING_NOTFOUND || c == cRep) return;
    char* s = MakeUniqueAt(0);
    for (USHORT i = nPos, nLen = mpData->mnLen; i < nLen; ++i)
        if (s[i] == c) s[i] = cRep;
}

USHORT String::SearchAndReplace(const String& rStr, const String& rRepStr, USHORT nIndex) {
    USHORT nPatLen = rStr.mpData->mnLen;
    USHORT nPos = Search(rStr, nIndex);
    if (nPos != STRING_NOTFOUND) Replace(nPos, nPatLen, rRepStr);
    return nPos;
}

USHORT String::SearchAndReplace(const char* pCharStr, const String& rRepStr, USHORT nIndex) {
    USHORT nPos = Search(pCharStr, nIndex);
    if (nPos != STRING_NOTFOUND) Replace(nPos, static_cast<USHORT>(std::strlen(pCharStr)), rRepStr);
    return nPos;
}

void String::SearchAndReplaceAll(const String& rStr, const String& rRepStr) {
    // Hold both texts: either may be this string itself.
    String aPat(rStr), aRep(rRepStr);
    const USHORT nPatLen = aPat.Len(), nRepLen = aRep.Len(), nLen = Len();
    if (!nPatLen) return;
    // The pattern is made ready once for all the searches below.
    const Pattern aFind(aPat.GetBuffer(), nPatLen);
    USHORT nPos = aFind.Find(GetBuffer(), nLen, 0);
    if (nPos == STRING_NOTFOUND) return;

    // Find every match of the old text (each search resumes behind the replaced part, which is
    // the same text as behind the replacement).  When the result fits, build it in one pass.
    // The first positions found are kept, so that the second pass need not search for them
    // again.
    constexpr int KEPT = 64;
    USHORT aKept[KEPT];
    int nMatches = 0;
    for (USHORT p = nPos; p != STRING_NOTFOUND;
         p = static_cast<int>(p) + nPatLen >= nLen
                 ? STRING_NOTFOUND
                 : aFind.Find(GetBuffer(), nLen, static_cast<USHORT>(p + nPatLen))) {
        if (nMatches < KEPT) aKept[nMatches] = p;
        ++nMatches;
    }
    long nNewLen = static_cast<long>(nLen) + static_cast<long>(nMatches) * (nRepLen - nPatLen);
    if (nNewLen <= STRING_MAXLEN) {
        if (nMatches == 1 && nPos == 0 && nPatLen == nLen) {
            *this = aRep;
            return;
        }
        if (nNewLen == 0) {
            ReleaseData(mpData);
            mpData = &maEmptyData;
            return;
        }
        String aOld(*this);
        const char* pOld = aOld.GetBuffer();
        const char* pRep = aRep.GetBuffer();
        char* pOut = AllocBuffer(static_cast<USHORT>(nNewLen));
        USHORT nDone = 0;  // characters of the old text copied or replaced
        for (int n = 0; n < nMatches; ++n) {
            USHORT p = n < KEPT ? aKept[n] : aFind.Find(pOld, nLen, nDone);
            std::memcpy(pOut, pOld + nDone, p - nDone);
            pOut += p - nDone;
            std::memcpy(pOut, pRep, nRepLen);
            pOut += nRepLen;
            nDone = static_cast<USHORT>(p + nPatLen);
        }
        std::memcpy(pOut, pOld + nDone, nLen - nDone);
        return;
    }
    // The result would pass the limit: replace one by one, so each replacement is cut as
    // Replace cuts it.
    while (nPos != STRING_NOTFOUND) {
        Replace(nPos, nPatLen, aRep);
        int nNext = static_cast<int>(nPos) + nRepLen;
        if (nNext >= Len()) break;
        nPos = aFind.Find(GetBuffer(), Len(), static_cast<USHORT>(nNext));
    }
}

void String::SearchAndReplaceAll(const char* pCharStr, const String& rRepStr) {
    if (!pCharStr || !*pCharStr) return;
    size_t nPatLen = std::strlen(pCharStr);
    if (nPatLen > Len()) return;
    SearchAndReplaceAll(String(pCharStr, static_cast<USHORT>(nPatLen)), rRepStr);
}

// ---- Prefix match ------------------------------------------------------------------------

USHORT String::Match(const String& rStr) const {
    const char* s = mpData->maStr;
    const char* t = rStr.mpData->maStr;
    USHORT nLen = mpData->mnLen, nOther = rStr.mpData->mnLen;
    // The other text's zero byte takes part; positions behind it always differ.
    USHORT nCommon = std::min<USHORT>(nLen, static_cast<USHORT>(nOther + 1));
    for (USHORT i = 0; i < nCommon; ++i)
        if (s[i] != t[i]) return i;
    return nLen > nCommon ? nCommon : STRING_NOTFOUND;
}

USHORT String::Match(const char* pCharStr) const {
    pCharStr = pCharStr ? pCharStr : "";
    const char* s = mpData->maStr;
    USHORT nLen = mpData->mnLen;
    for (USHORT i = 0; i < nLen; ++i) {
        if (s[i] != pCharStr[i]) return i;
        if (!pCharStr[i]) return static_cast<USHORT>(i + 1 < nLen ? i + 1 : STRING_NOTFOUND);
    }
    return STRING_NOTFOUND;
}

// ---- Tokens ------------------------------------------------------------------------------

USHORT String::GetTokenCount(char cTok) const {
    USHORT nLen = ZeroLen(mpData->maStr, mpData->mnLen);
    if (!mpData->mnLen) return 0;
    USHORT nCount = 1;
    const char* p = mpData->maStr;
    const char* pEnd = p + nLen;
    while ((p = static_cast<const char*>(std::memchr(p, cTok, static_cast<size_t>(pEnd - p))))) {
        ++nCount;
        ++p;
    }
    return nCount;
}

String String::GetToken(USHORT nToken, char cTok, USHORT& rIndex) const {
    USHORT nBegin, nEnd, nLen = mpData->mnLen;
    if (rIndex == STRING_NOTFOUND ||
        !FindToken(mpData->maStr, nLen, nToken, cTok, rIndex, nBegin, nEnd)) {
        rIndex = STRING_NOTFOUND;
        return String();
    }
    rIndex = nEnd < nLen ? static_cast<USHORT>(nEnd + 1) : STRING_NOTFOUND;
    return Copy(nBegin, static_cast<USHORT>(nEnd - nBegin));
}

void String::SetToken(USHORT nToken, char cTok, const String& rStr, USHORT nIndex) {
    USHORT nBegin, nEnd;
    if (FindToken(mpData->maStr, mpData->mnLen, nToken, cTok, nIndex, nBegin, nEnd))
        Replace(nBegin, static_cast<USHORT>(nEnd - nBegin), rStr);
}

USHORT String::GetQuotedTokenCount(const String& rQuotedPairs, char cTok) const {
    if (!mpData->mnLen) return 0;
    QuoteScanner aScan(rQuotedPairs, cTok);
    USHORT nCount = 1;
    for (const char* p = mpData->maStr; *p; ++p)
        if (aScan.Step(*p)) ++nCount;
    return nCount;
}

String String::GetQuotedToken(USHORT nToken, const String& rQuotedPairs, char cTok,
                              USHORT& rIndex) const {
    USHORT nLen = mpData->mnLen;
    if (rIndex > nLen) {
        rIndex = STRING_NOTFOUND;
        return String();
    }
    QuoteScanner aScan(rQuotedPairs, cTok);
    const char* s = mpData->maStr;
    USHORT i = rIndex;
    for (USHORT n = 0; n < nToken; ++n) {
        while (i < nLen && !aScan.Step(s[i])) ++i;
        if (i >= nLen) {
            rIndex = STRING_NOTFOUND;
            return String();
        }
        ++i;  // behind the separator
    }
    USHORT nBegin = i;
    while (i < nLen && !aScan.Step(s[i])) ++i;
    rIndex = i < nLen ? static_cast<USHORT>(i + 1) : STRING_NOTFOUND;
    return Copy(nBegin, static_cast<USHORT>(i - nBegin));
}

// ---- Line ends ---------------------------------------------------------------------------

String& String::ConvertLineEnd(LineEnd eLineEnd) {
    const char* s = mpData->maStr;
    const USHORT nLen = mpData->mnLen;
    const LineEndForm eWanted =
        eLineEnd == LINEEND_CR ? FORM_CR : (eLineEnd == LINEEND_LF ? FORM_LF : FORM_CRLF);
    const int nEndLen = eLineEnd == LINEEND_CRLF ? 2 : 1;

    // A line end is CR, LF, or a pair of the two different ones (CR LF or LF CR).
    auto Form = [&](USHORT i, USHORT& rWidth) {
        bool bPair = i + 1 < nLen && (s[i + 1] == '\r' || s[i + 1] == '\n') && s[i + 1] != s[i];
        rWidth = bPair ? 2 : 1;
        if (s[i] == '\r') return bPair ? FORM_CRLF : FORM_CR;
        return bPair ? FORM_LFCR : FORM_LF;
    };

    long nNewLen = 0;
    bool bDiffers = false;
    for (USHORT i = 0; i < nLen;) {
        if (s[i] == '\r' || s[i] == '\n') {
            USHORT nWidth;
            if (Form(i, nWidth) != eWanted) bDiffers = true;
            nNewLen += nEndLen;
            i = static_cast<USHORT>(i + nWidth);
        } else {
            ++nNewLen;
            ++i;
        }
    }
    if (!bDiffers || nNewLen >= STRING_MAXLEN) return *this;

    StringData* pNew = AllocData(static_cast<USHORT>(nNewLen));
    char* pOut = pNew->maStr;
    for (USHORT i = 0; i < nLen;) {
        if (s[i] == '\r' || s[i] == '\n') {
            USHORT nWidth;
            Form(i, nWidth);
            if (eLineEnd == LINEEND_CR)
                *pOut++ = '\r';
            else if (eLineEnd == LINEEND_LF)
                *pOut++ = '\n';
            else {
                *pOut++ = '\r';
                *pOut++ = '\n';
            }
            i = static_cast<USHORT>(i + nWidth);
        } else {
            *pOut++ = s[i++];
        }
    }
    ReleaseData(mpData);
    mpData = pNew;
    return *this;
}

LineEnd GetSystemLineEnd() {
    return LINEEND_SYSTEM;
}
