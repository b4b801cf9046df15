// RkStream's value operators that run out of line: C strings, String forms, stream copy, lines,
// text numbers and the scramble key.
#include <quarn/stream/stream.hpp>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

namespace {

constexpr ULONG COPY_BLOCK = 0x8000;
constexpr ULONG LINE_CHUNK = 256;
constexpr ULONG NUMBER_WINDOW = 20;
// Width and precision are at most 255, so the longest printf text of a number here (a double
// of 309 integer digits with 255 decimals) has 566 characters.
constexpr size_t NUMBER_TEXT = 1024;

// The character-set step of the String forms and of lines: nothing when the two sets are the
// same, else String's conversion with its table choice TRUE.
inline void ConvertCharSet(String& rText, TextEncoding eFrom, TextEncoding eTo) {
    if (eFrom != eTo) rText.Convert(eFrom, eTo, TRUE);
}

int RadixOf(BYTE nRadix) { return nRadix == 8 || nRadix == 16 ? nRadix : 10; }

// printf with the width and precision arguments that the format-argument mode asks for (passed
// as int, as '*' wants them).
template <typename T>
int FormatNumber(char* pBuf, const char* pFormat, BYTE nMode, int nWidth, int nPrecision, T aValue) {
    switch (nMode) {
        case 1: return std::snprintf(pBuf, NUMBER_TEXT, pFormat, nWidth, aValue);
        case 2: return std::snprintf(pBuf, NUMBER_TEXT, pFormat, nPrecision, aValue);
        case 3: return std::snprintf(pBuf, NUMBER_TEXT, pFormat, nWidth, nPrecision, aValue);
        default: return std::snprintf(pBuf, NUMBER_TEXT, pFormat, aValue);
    }
}

void CopyRest(RkStream& rSource, RkStream& rTarget) {
    if (&rSource == &rTarget) return;
    char* pBlock = new (std::nothrow) char[COPY_BLOCK];
    if (!pBlock) {
        rTarget.SetError(ERRCODE_IO_OUTOFMEMORY);
        return;
    }
    for (;;) {
        const ULONG n = rSource.Read(pBlock, COPY_BLOCK);
        if (n && rTarget.Write(pBlock, n) < n) break;
        if (n < COPY_BLOCK) break;
    }
    delete[] pBlock;
}

}  // namespace

// ---- C strings and String ------------------------------------------------------------------

RkStream& RkStream::operator<<(const char* pText) {
    if (pText) Write(pText, ULONG(std::strlen(pText)));
    return *this;
}

RkStream& RkStream::operator<<(const unsigned char* pText) {
    return *this << reinterpret_cast<const char*>(pText);
}

RkStream& RkStream::WriteConverted(const String& rStr) {
    String aText(rStr);
    ConvertCharSet(aText, eMemoryCharSet, eStreamCharSet);
    const USHORT nLen = aText.Len();
    *this << nLen;
    if (nLen) Write(aText.GetBuffer(), nLen);
    return *this;
}

RkStream& RkStream::ReadText(String& rStr, USHORT nLen) {
    if (!nLen) {
        rStr = String();
        return *this;
    }
    // No String holds more than STRING_MAXLEN bytes: the few bytes beyond are read past.
    const USHORT nTake = nLen > STRING_MAXLEN ? STRING_MAXLEN : nLen;
    // The bytes go straight into a new block of the length announced; only a short read has
    // to cut it.
    char* pText = rStr.AllocBuffer(nTake);
    const ULONG nGot = Read(pText, nTake);
    if (nGot != nTake) rStr.ReleaseBufferAccess(USHORT(nGot));
    if (nGot == nTake && nLen > nTake) {
        char aSkip[0x10000 - STRING_MAXLEN];
        Read(aSkip, ULONG(nLen - nTake));
    }
    ConvertCharSet(rStr, eStreamCharSet, eMemoryCharSet);
    return *this;
}

// ---- Stream copy -----------------------------------------------------------------------------

RkStream& RkStream::operator<<(RkStream& rSource) {
    CopyRest(rSource, *this);
    return *this;
}

RkStream& RkStream::operator>>(RkStream& rTarget) {
    CopyRest(*this, rTarget);
    return *this;
}

// ---- Lines -----------------------------------------------------------------------------------

BOOL RkStream::ReadLine(String& rLine) {
    const ULONG nStart = Tell();
    rLine = String();
    std::string aText;
    char aChunk[LINE_CHUNK];
    char cEnd = 0;      // the CR or LF that ended the line
    bool bFull = false;  // the line reached STRING_MAXLEN before its end
    while (!cEnd && !bFull && !IsErrorCodeError(nError)) {
        const ULONG n = Read(aChunk, LINE_CHUNK);
        if (!n) {
            if (aText.empty()) {
                eState |= STATE_EOF;
                return FALSE;
            }
            break;
        }
        ULONG i = 0;
        for (; i < n; ++i) {
            const char c = aChunk[i];
            if (c == '\r' || c == '\n') {
                cEnd = c;
                break;
            }
            if (aText.size() + i == STRING_MAXLEN) {
                bFull = true;
                break;
            }
        }
        // Bytes [0, i) belong to the line; a full line stops before the first that does not fit.
        aText.append(aChunk, i);
    }
    BOOL bFound = cEnd ? TRUE : FALSE;
    if (!cEnd && !IsErrorCodeError(nError)) bFound = aText.empty() ? FALSE : TRUE;

    // Behind the line, and behind its line end only when one was read: a line cut at
    // STRING_MAXLEN goes on with its next byte.
    const ULONG nBehind = nStart + ULONG(aText.size()) + (cEnd ? 1 : 0);
    Seek(nBehind);
    if (cEnd) {
        char c = 0;
        if (Read(&c, 1) != 1 || c != (cEnd == '\r' ? '\n' : '\r')) Seek(nBehind);
    }
    rLine = String(aText.data(), USHORT(aText.size()));
    ConvertCharSet(rLine, eStreamCharSet, eMemoryCharSet);
    if (bFound) eState &= BYTE(~STATE_EOF);
    return bFound;
}

BOOL RkStream::WriteLine(const String& rLine) {
    String aText(rLine);
    ConvertCharSet(aText, eMemoryCharSet, eStreamCharSet);
    if (aText.Len()) Write(aText.GetBuffer(), aText.Len());
    endl(*this);
    return nError == ERRCODE_NONE;
}

BOOL RkStream::WriteLines(const String& rLines) {
    // Each line end of the text (CR, LF, or a pair of the two different ones) is written as the
    // delimiter, the way endl writes it; the text between them as it is.
    const char* p = rLines.GetBuffer();
    const ULONG nLen = rLines.Len();
    ULONG nFrom = 0;
    for (ULONG i = 0; i < nLen; ++i) {
        const char c = p[i];
        if (c != '\r' && c != '\n') continue;
        if (i > nFrom) Write(p + nFrom, i - nFrom);
        endl(*this);
        if (i + 1 < nLen && (p[i + 1] == '\r' || p[i + 1] == '\n') && p[i + 1] != c) ++i;
        nFrom = i + 1;
    }
    if (nLen > nFrom) Write(p + nFrom, nLen - nFrom);
    endl(*this);
    return nError == ERRCODE_NONE;
}

RkStream& endl(RkStream& rStr) {
    switch (rStr.GetLineDelimiter()) {
        case LINEEND_CR: rStr << '\r'; break;
        case LINEEND_LF: rStr << '\n'; break;
        default: rStr << '\r' << '\n'; break;
    }
    return rStr;
}

// ---- Text numbers ----------------------------------------------------------------------------

void RkStream::CreateFormatString() {
    char* p = aFormatPrefix;
    *p++ = '%';
    nPrintfParams = 0;
    if (bLeftJustify) *p++ = '-';
    if (nWidth) {
        if (cFiller != ' ') *p++ = '0';
        *p++ = '*';
        nPrintfParams = 1;
    }
    if (nPrecision) {
        *p++ = '.';
        *p++ = '*';
        nPrintfParams = nWidth ? 3 : 2;
    }
    *p = 0;
}

void RkStream::WriteNumberText(const char* pText, int nLen) {
    if (nLen <= 0) return;
    if (size_t(nLen) >= NUMBER_TEXT) nLen = int(NUMBER_TEXT - 1);
    Write(pText, ULONG(nLen));
}

RkStream& RkStream::WriteNumber(LONG n) {
    char aFormat[16];
    char aText[NUMBER_TEXT];
    const int nRadixHere = RadixOf(nRadix);
    std::snprintf(aFormat, sizeof aFormat, "%sl%c", aFormatPrefix,
                  nRadixHere == 16 ? 'x' : nRadixHere == 8 ? 'o' : 'd');
    int nLen;
    if (nRadixHere == 10)
        nLen = FormatNumber(aText, aFormat, nPrintfParams, nWidth, nPrecision, long(n));
    else  // the 32-bit pattern, as a 32-bit long prints it
        nLen = FormatNumber(aText, aFormat, nPrintfParams, nWidth, nPrecision,
                            static_cast<unsigned long>(ULONG(n)));
    WriteNumberText(aText, nLen);
    return *this;
}

RkStream& RkStream::WriteNumber(ULONG n) {
    char aFormat[16];
    char aText[NUMBER_TEXT];
    const int nRadixHere = RadixOf(nRadix);
    std::snprintf(aFormat, sizeof aFormat, "%sl%c", aFormatPrefix,
                  nRadixHere == 16 ? 'x' : nRadixHere == 8 ? 'o' : 'u');
    WriteNumberText(aText, FormatNumber(aText, aFormat, nPrintfParams, nWidth, nPrecision,
                                        static_cast<unsigned long>(n)));
    return *this;
}

RkStream& RkStream::WriteNumber(const double& d) {
    char aFormat[16];
    char aText[NUMBER_TEXT];
    std::snprintf(aFormat, sizeof aFormat, "%slf", aFormatPrefix);
    WriteNumberText(aText, FormatNumber(aText, aFormat, nPrintfParams, nWidth, nPrecision, d));
    return *this;
}

// Skips white space and reads the window of a number into pText (NUMBER_WINDOW + 1 bytes, zero
// filled); FALSE with 0x20D when there is nothing to read.
BOOL RkStream::ReadNumberText(char* pText, ULONG& rStart) {
    EatWhite();
    if (IsEof() || nError != ERRCODE_NONE) {
        SetError(ERRCODE_IO_GENERAL);
        return FALSE;
    }
    rStart = Tell();
    std::memset(pText, 0, NUMBER_WINDOW + 1);
    if (!Read(pText, NUMBER_WINDOW) || nError != ERRCODE_NONE) {
        SetError(ERRCODE_IO_GENERAL);
        return FALSE;
    }
    return TRUE;
}

void RkStream::EndNumberText(ULONG nStart, ULONG nUsed) {
    Seek(nStart + nUsed);
    eState &= BYTE(~STATE_EOF);
}

RkStream& RkStream::ReadNumber(LONG& r) {
    char aText[NUMBER_WINDOW + 1];
    ULONG nStart = 0;
    if (!ReadNumberText(aText, nStart)) return *this;
    char* pEnd = aText;
    const long n = std::strtol(aText, &pEnd, RadixOf(nRadix));
    // Saturated at the 32-bit limits, as the C library of a 32-bit long does.
    r = n > 0x7FFFFFFFL ? LONG(0x7FFFFFFF) : n < -0x7FFFFFFFL - 1 ? LONG(-0x7FFFFFFF - 1) : LONG(n);
    EndNumberText(nStart, ULONG(pEnd - aText));
    return *this;
}

RkStream& RkStream::ReadNumber(ULONG& r) {
    char aText[NUMBER_WINDOW + 1];
    ULONG nStart = 0;
    if (!ReadNumberText(aText, nStart)) return *this;
    char* pEnd = aText;
    errno = 0;
    const unsigned long n = std::strtoul(aText, &pEnd, RadixOf(nRadix));
    // A 32-bit conversion: a magnitude beyond 32 bits saturates, a '-' negates in 32 bits.
    const char* p = aText;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    const bool bNegative = *p == '-';
    const unsigned long nMagnitude = bNegative ? 0UL - n : n;
    if (errno == ERANGE || nMagnitude > 0xFFFFFFFFUL)
        r = 0xFFFFFFFF;
    else
        r = bNegative ? ULONG(0u - ULONG(nMagnitude)) : ULONG(nMagnitude);
    EndNumberText(nStart, ULONG(pEnd - aText));
    return *this;
}

RkStream& RkStream::ReadNumber(double& r) {
    char aText[NUMBER_WINDOW + 1];
    ULONG nStart = 0;
    if (!ReadNumberText(aText, nStart)) return *this;
    char* pEnd = aText;
    r = std::strtod(aText, &pEnd);
    EndNumberText(nStart, ULONG(pEnd - aText));
    return *this;
}

// ---- Scramble key ----------------------------------------------------------------------------

void RkStream::SetKey(const String& rKey) {
    aKey = rKey;
    const BYTE* p = reinterpret_cast<const BYTE*>(aKey.GetBuffer());
    const USHORT nLen = aKey.Len();
    BYTE nMask = 0;
    if (nLen) {
        for (USHORT i = 0; i < nLen; ++i) {
            nMask = BYTE(nMask ^ p[i]);
            if (nVersion > RKSTREAM_KEY_VERSION_THRESHOLD) nMask = BYTE((nMask << 1) | (nMask >> 7));
        }
        if (!nMask) nMask = RKSTREAM_KEY_DEFAULT_MASK;
    }
    SetCryptMask(nMask);
}
