// String: the library's 8-bit text, a small handle to a shared, reference-counted block.
//
// Copying a String shares its block; every change first gives the handle a block of its own
// (copy on write), so copies are cheap and independent.  All empty strings share one static
// block and never allocate.  A text holds at most STRING_MAXLEN (65527) bytes: every operation
// that would make a longer text cuts it there.  Positions, lengths and counts are 16 bits wide;
// STRING_NOTFOUND (0xFFFF) as a result means "not found", and STRING_LEN (0xFFFF) as a count
// means "up to the end".  Indices out of range are clipped, never reported.  The bytes carry no
// encoding of their own; the caller knows which TextEncoding the text is in.
//
//   String aName("report");
//   aName += '-';
//   aName += 2024;                         // "report-2024"
//   String aCopy(aName);                   // shares the block
//   aCopy.ToUpper();                       // aCopy gets its own block; aName is unchanged
//   USHORT nPos = aName.Search("20");      // 7
//   USHORT nIdx = 0;
//   String aFirst = aName.GetToken(0, '-', nIdx);   // "report", nIdx now 7
//
// Threads: handles that share a block may be copied and destroyed on different threads (the
// count is interlocked), but one handle must not be changed on one thread while another thread
// reads or copies it.  Nothing here reports an error; allocation failure goes to the process's
// new handler and never returns a null block.
#ifndef QUARN_CORE_STRING_HPP
#define QUARN_CORE_STRING_HPP

#include <quarn/core/types.hpp>

#include <cstring>

// The library calls that the inline members make on every construction and destruction: made
// through the loaded address directly, without the linker's call stub.
#if defined(__GNUC__) && !defined(__clang__)
#define QUARN_STRING_DIRECT_CALL __attribute__((noplt))
#else
#define QUARN_STRING_DIRECT_CALL
#endif

class UniString;

// As a count argument: up to the end of the text (or measure a C string).
constexpr USHORT STRING_LEN = 0xFFFF;
// As a position result: nothing found.
constexpr USHORT STRING_NOTFOUND = 0xFFFF;
// The longest text a String holds.
constexpr USHORT STRING_MAXLEN = 0xFFF7;

// The shared block behind a String.  The reference word holds the number of handles in bits
// 0-14 (0 only for the static empty block) and, in bit 15, the flag of a block made with spare
// room by operator+=(char).  The text is followed by a zero byte.
struct StringData {
    LONG mnRefCount;
    USHORT mnLen;
    char maStr[1];
};

class String {
public:
    // ---- Construction ----------------------------------------------------------------------
    String() : mpData(&maEmptyData) {}
    String(const String& rStr)
        : mpData(rStr.mpData == &maEmptyData ? &maEmptyData : ImplShare(rStr.mpData)) {}
    // The part (nPos, nLen) of rStr, nLen clipped to its end; always a new block.
    String(const String& rStr, USHORT nPos, USHORT nLen);
    // A zero-terminated text; null or "" gives the empty string; cut at STRING_MAXLEN.
    String(const char* pCharStr);
    // The first nLen bytes, zero bytes included; STRING_LEN measures up to the zero byte.
    String(const char* pCharStr, USHORT nLen);
    // One character; the character 0 gives the empty string.
    String(char c);
    String(unsigned char c);
    // Decimal text of a number ("-12", "0", "4294967295").
    String(LONG n) : mpData(ImplNumberData(n)) {}
    String(short n) : String(static_cast<LONG>(n)) {}
    String(ULONG n) : mpData(ImplNumberData(n)) {}
    String(USHORT n) : String(static_cast<ULONG>(n)) {}
    String(long n) : String(static_cast<LONG>(n)) {}
    String(unsigned long n) : String(static_cast<ULONG>(n)) {}
    ~String() {
        if (mpData != &maEmptyData) ImplRelease(mpData);
    }

    // ---- Assignment and appending ----------------------------------------------------------
    String& operator=(const String& rStr);
    String& operator=(const char* pCharStr);
    String& operator+=(const String& rStr);
    String& operator+=(const char* pCharStr);
    // Appends one character; 0, or a text already STRING_MAXLEN long, changes nothing.  A string
    // built up character by character allocates once per 16 characters.
    String& operator+=(char c);
    String& operator+=(LONG n);
    String& operator+=(ULONG n);
    String& operator+=(short n);
    String& operator+=(USHORT n);
    String& operator+=(long n) { return *this += static_cast<LONG>(n); }
    String& operator+=(unsigned long n) { return *this += static_cast<ULONG>(n); }

    // ---- Access ----------------------------------------------------------------------------
    USHORT Len() const { return mpData->mnLen; }
    BOOL IsEmpty() const { return mpData->mnLen == 0; }
    // The text, zero-terminated; valid until the string next changes.
    const char* GetBuffer() const { return mpData->maStr; }
    // The block this handle refers to: two strings share a block exactly when these are equal.
    const StringData* GetData() const { return mpData; }
    // The one block that every empty string shares.
    static const StringData* GetEmptyData() { return &maEmptyData; }

    // A writable reference to the character at nIndex (which must lie within the text, or be
    // the terminator's position), after giving the string a block of its own.
    char& operator[](USHORT nIndex);
    // Stores c at nIndex, which must lie within the text.
    void SetChar(USHORT nIndex, char c);
    // Gives the string a block of its own and returns the address of position nIndex in it.
    // For code that changes characters one by one and copies only at the first real change.
    char* MakeUniqueAt(USHORT nIndex);

    // ---- Editing ---------------------------------------------------------------------------
    // Inserts the part (nPos, nLen) of rStr at nIndex (clipped to the length).  A result over
    // STRING_MAXLEN keeps the text before nIndex, then as much inserted text, then as much of
    // the rest as fits.
    String& Insert(const String& rStr, USHORT nPos, USHORT nLen, USHORT nIndex = STRING_LEN);
    String& Insert(const char* pCharStr, USHORT nIndex = STRING_LEN);
    // At STRING_MAXLEN the character pushes the last one out (or is dropped at the end).
    String& Insert(char c, USHORT nIndex = STRING_LEN);
    // Overwrites from nIndex with rStr, as much as fits; never changes the length.
    String& Replace(const String& rStr, USHORT nIndex);
    // Replaces the part (nIndex, nCount) by rStr; at or past the end it appends.
    String& Replace(USHORT nIndex, USHORT nCount, const String& rStr);
    String& Erase(USHORT nIndex = 0, USHORT nCount = STRING_LEN);
    // The part (nIndex, nCount); the whole string shares the block.
    String Copy(USHORT nIndex = 0, USHORT nCount = STRING_LEN) const;
    // Copy of the part, which is then erased.
    String Cut(USHORT nIndex = 0, USHORT nCount = STRING_LEN);
    // nCount within the length: the first nCount characters become cFill; beyond it: the string
    // becomes nCount (at most STRING_MAXLEN) fill characters.
    String& Fill(USHORT nCount, char cFill = ' ');
    // Pads with cExpandChar up to nCount characters (at most STRING_MAXLEN).
    String& Expand(USHORT nCount, char cExpandChar = ' ');
    String& EraseLeadingChars(char c = ' ');
    String& EraseTrailingChars(char c = ' ');
    String& EraseAllChars(char c = ' ');
    String& Reverse();
    // Every ' ' up to the first zero byte becomes '0'.
    String& SpaceToZero();

    // ---- ASCII case and character classes (up to the first zero byte) ----------------------
    String& ToLower();
    String& ToUpper();
    String Lower() const;
    String Upper() const;
    BOOL IsLower() const;
    BOOL IsAlpha() const;
    BOOL IsNumeric() const;
    BOOL IsAlphaNumeric() const;
    // TRUE for bytes of 32 and above except 127; also 17-20 for encoding 2 and 20-21 for
    // encodings 3 to 8.  TEXTENCODING_SYSTEM stands for the system character set.
    static BOOL IsPrintable(char c, TextEncoding eEncoding);

    // ---- Comparison ------------------------------------------------------------------------
    // Where rStr lies relative to this string: COMPARE_LESS when it sorts before it,
    // COMPARE_GREATER after it.  nLen limits the characters compared (STRING_LEN: all).
    StringCompare Compare(const String& rStr, USHORT nLen = STRING_LEN) const;
    StringCompare Compare(const char* pCharStr, USHORT nLen = STRING_LEN) const;
    // The same, ignoring the case of 'A'-'Z'; nLen = 0 gives COMPARE_EQUAL.
    StringCompare ICompare(const String& rStr, USHORT nLen = STRING_LEN) const;
    StringCompare ICompare(const char* pCharStr, USHORT nLen = STRING_LEN) const;

    // ---- Direct buffer access --------------------------------------------------------------
    // A writable pointer to the characters of a block of the string's own.  For the empty
    // string it points at the shared empty text, which must not be written.
    char* GetBufferAccess();
    // Ends a buffer access and sets the length to nLen: an nLen above the length is replaced by
    // the length up to the first zero byte; 0 gives the empty string.  A zero byte is stored
    // behind the new length.
    void ReleaseBufferAccess(USHORT nLen = STRING_LEN);
    // Replaces the text by a block of nLen unset characters (zero-terminated) and returns it;
    // 0 gives the empty string.
    char* AllocBuffer(USHORT nLen);

    // ---- Numbers from text (up to the first zero byte; no number gives 0) ------------------
    // Leading white space and a sign allowed; values beyond 32 bits saturate at the 32-bit
    // limits, as the C library's conversion does on a 32-bit machine.
    operator int() const;
    operator long() const;
    // As operator int, then cut to 16 bits.
    operator short() const;
    // The leading decimal digits only (no white space, no sign), wrapped modulo 2^16 or 2^32.
    operator unsigned short() const;
    operator unsigned long() const;

    // ---- Search, replace, tokens and prefix match ------------------------------------------
    // First position at or after nIndex, or STRING_NOTFOUND.
    // Inline: a character search is memchr over the text and nothing more.
    USHORT Search(char c, USHORT nIndex = 0) const {
        const USHORT nLen = mpData->mnLen;
        if (nIndex >= nLen) return STRING_NOTFOUND;
        const void* p = std::memchr(mpData->maStr + nIndex, c, nLen - nIndex);
        return p ? static_cast<USHORT>(static_cast<const char*>(p) - mpData->maStr) : STRING_NOTFOUND;
    }
    USHORT Search(const String& rStr, USHORT nIndex = 0) const;
    USHORT Search(const char* pCharStr, USHORT nIndex = 0) const;
    // Last position strictly before nIndex (clipped to the length), or STRING_NOTFOUND.
    USHORT SearchBackward(char c, USHORT nIndex = STRING_LEN) const;
    // Positions of any character of the set pChars.
    USHORT SearchChar(const char* pChars, USHORT nIndex = 0) const;
    USHORT SearchCharBackward(const char* pChars, USHORT nIndex = STRING_LEN) const;
    // Replace the first occurrence at or after nIndex; return its position or STRING_NOTFOUND.
    USHORT SearchAndReplace(char c, char cRep, USHORT nIndex = 0);
    USHORT SearchAndReplace(const String& rStr, const String& rRepStr, USHORT nIndex = 0);
    USHORT SearchAndReplace(const char* pCharStr, const String& rRepStr, USHORT nIndex = 0);
    // Replace every occurrence; text put in by a replacement is not searched again.
    void SearchAndReplaceAll(char c, char cRep);
    void SearchAndReplaceAll(const String& rStr, const String& rRepStr);
    void SearchAndReplaceAll(const char* pCharStr, const String& rRepStr);
    // First position where this string differs from rStr, or STRING_NOTFOUND when this string
    // is a prefix of rStr (or equal to it).
    USHORT Match(const String& rStr) const;
    USHORT Match(const char* pCharStr) const;

    // Tokens: n separators give n + 1 tokens; the empty string has none.
    USHORT GetTokenCount(char cTok = ';') const;
    // Token nToken counted from rIndex; rIndex is set just behind the token's separator, or to
    // STRING_NOTFOUND at the end of the text or when the token does not exist (empty result).
    String GetToken(USHORT nToken, char cTok, USHORT& rIndex) const;
    // Replaces token nToken (counted from nIndex) by rStr; nothing when it does not exist.
    void SetToken(USHORT nToken, char cTok, const String& rStr, USHORT nIndex = 0);
    // As the token operations, but separators between a pair of quote characters of rQuotedPairs
    // (opening, closing, opening, closing ...) do not count; the quotes belong to the token.
    USHORT GetQuotedTokenCount(const String& rQuotedPairs, char cTok) const;
    String GetQuotedToken(USHORT nToken, const String& rQuotedPairs, char cTok,
                          USHORT& rIndex) const;

    // Rewrites every line end (CR, LF, CR LF or LF CR) to eLineEnd; does nothing when the result
    // would reach STRING_MAXLEN characters.
    String& ConvertLineEnd(LineEnd eLineEnd = LINEEND_SYSTEM);

    // ---- Text encodings --------------------------------------------------------------------
    // (This section belongs to the text-encoding family: include/quarn/core/textenc.hpp,
    // defined in core/textenc_string.cpp.)
    //
    // The UTF-16 text converted into eTarget (TEXTENCODING_SYSTEM: the system character set)
    // with the flag word nFlags (TEXTCONV_FROMUNICODE_*); cut at STRING_MAXLEN bytes.  A
    // zero-terminated text is measured in full; null gives the empty string.
    String(const UniString& rStr, TextEncoding eTarget, ULONG nFlags);
    String(const USHORT* pUniStr, TextEncoding eTarget, ULONG nFlags);
    // Re-encodes the text in place.  Between two single-byte encodings it goes through a
    // cached 256-byte table: bTable TRUE puts "?" for a character the target lacks, FALSE a
    // zero byte; the block is copied only at the first byte that really changes.  Otherwise it
    // goes through Unicode.  Either encoding 0, equal encodings, or encoding 10 with anything
    // but UTF-7 and UTF-8 leave the text alone.
    void Convert(TextEncoding eSource, TextEncoding eTarget, BOOL bTable = TRUE);
    // One byte by the table of the pair; 0 when it cannot be converted.
    static char Convert(char c, TextEncoding eSource, TextEncoding eTarget, BOOL bTable);
    // The UTF-16 unit of one byte; 0 when the byte alone is no single unit.
    static USHORT ConvertToUnicode(char c, TextEncoding eEncoding);
    // The byte of one UTF-16 unit; 0 unless exactly one byte results.  bSubstitute TRUE lets
    // a missing character become "?"; FALSE gives 0 for it.
    static char ConvertFromUnicode(USHORT c, TextEncoding eEncoding, BOOL bSubstitute = TRUE);
    // Replaces the text by the UniString converted into the system character set with the
    // flag word 0x1F66 (for the resource readers).
    void InitFromUniString(const UniString& rStr);

private:
    QUARN_STRING_DIRECT_CALL static StringData* ImplShare(StringData* pData);
    QUARN_STRING_DIRECT_CALL static void ImplRelease(StringData* pData);
    void ImplMakeUnique();
    void ImplAppend(const char* pStr, USHORT nLen);
    void ImplSplice(USHORT nIndex, USHORT nDel, const char* pIns, USHORT nIns, USHORT nTail);
    void ImplAppendNumber(ULONG nAbs, bool bNegative);
    // A new block holding the decimal text of the number.
    QUARN_STRING_DIRECT_CALL static StringData* ImplNumberData(LONG n);
    QUARN_STRING_DIRECT_CALL static StringData* ImplNumberData(ULONG n);

    StringData* mpData;
    static StringData maEmptyData;
};

String operator+(const String& rStr1, const String& rStr2);
String operator+(const String& rStr, const char* pCharStr);
String operator+(const char* pCharStr, const String& rStr);

// Both share one block, or both have the same length and the same text up to the first zero.
BOOL operator==(const String& rStr1, const String& rStr2);
BOOL operator==(const String& rStr, const char* pCharStr);
BOOL operator==(const char* pCharStr, const String& rStr);
inline BOOL operator!=(const String& rStr1, const String& rStr2) {
    return !(rStr1 == rStr2);
}
inline BOOL operator!=(const String& rStr, const char* pCharStr) {
    return !(rStr == pCharStr);
}
inline BOOL operator!=(const char* pCharStr, const String& rStr) {
    return !(rStr == pCharStr);
}
// Byte order of the C library (bytes as unsigned); FALSE for two handles of one block.
BOOL operator<(const String& rStr1, const String& rStr2);
BOOL operator>(const String& rStr1, const String& rStr2);
BOOL operator<(const String& rStr, const char* pCharStr);

// ASCII-case-blind order of two C strings: the difference of the first pair of lower-cased
// bytes that differ, taken as signed bytes; 0 when both end together.
int rkstricmp(const char* pStr1, const char* pStr2);

// The system's line end: LINEEND_LF.
LineEnd GetSystemLineEnd();

#endif
