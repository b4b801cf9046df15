// UniString: the library's UTF-16 text, a small handle to a shared, counted block.
//
// It works as String does (copy on write, indices clipped, 0xFFFF for "not found" and "up to
// the end"), with 16-bit units in place of bytes and at most UNISTRING_MAXLEN (32759) units.
// Its block is the platform's Unicode string block, so a UniString and a kvt::OUString can
// share one block.  Every change makes an exact block; every empty UniString refers to one
// static block, counted like any other.
//
//   UniString aText("Gr\xC3\xBC\xC3\x9F""e", TEXTENCODING_UTF8, TEXTCONV_TOUNICODE_DEFAULT);
//   aText += UniString(USHORT('!'));
//   kvt::OUString aPlatform = aText;        // shares the block
//   String aLatin1(aText, TEXTENCODING_ISO_8859_1, TEXTCONV_FROMUNICODE_DEFAULT);
//
// Threads: handles sharing a block may be copied and destroyed on different threads (the
// count is interlocked), but one handle must not be changed while another thread copies it.
// Nothing here reports an error; allocation failure goes to the process's new handler.
#ifndef QUARN_CORE_UNISTRING_HPP
#define QUARN_CORE_UNISTRING_HPP

#include <fen/fen.hpp>
#include <quarn/core/string.hpp>
#include <quarn/core/textenc.hpp>

// The longest text a UniString holds.
constexpr USHORT UNISTRING_MAXLEN = 0x7FF7;

// The block: {count, length, units, zero unit}, the platform's Unicode string block.
typedef kvt_uString UniStringData;

class UniString {
public:
    // ---- Construction ----------------------------------------------------------------------
    UniString();
    UniString(const UniString& rStr);
    // A zero-terminated text, at most the first UNISTRING_MAXLEN units; null or empty: empty.
    UniString(const USHORT* pUniStr);
    // nLen units, zero units included; STRING_LEN measures the text; clipped to the limit.
    UniString(const USHORT* pUniStr, USHORT nLen);
    // A zero-terminated text of 32-bit characters: characters beyond U+FFFF become surrogate
    // pairs, values that are no character (surrogates, above U+10FFFF) U+FFFD.  A pair that
    // would pass the limit is left out whole.
    UniString(const wchar_t* pWideStr);
    // One unit; 0 gives the empty string.
    UniString(USHORT c);
    // 8-bit text converted from eSource (TEXTENCODING_SYSTEM: the system character set) with
    // the flag word nFlags (TEXTCONV_TOUNICODE_*); cut at the limit.  A C string is measured up
    // to its zero byte; null gives the empty string.
    UniString(const String& rStr, TextEncoding eSource, ULONG nFlags);
    UniString(const char* pCharStr, TextEncoding eSource, ULONG nFlags);
    // Shares the platform string's block.
    UniString(const kvt::OUString& rStr);
    ~UniString();
    // A platform string sharing this block.
    operator kvt::OUString() const;

    // UTF-8 bytes read with the flag word 0x333 (for the resource readers).
    void InitFromUtf8(const char* pUtf8, ULONG nLen);

    // ---- Assignment and appending ----------------------------------------------------------
    UniString& operator=(const UniString& rStr);
    // Overwrites in place when the block is this handle's alone and has the same length.
    UniString& operator=(const USHORT* pUniStr);
    // An empty string shares the other's block.
    UniString& operator+=(const UniString& rStr);
    UniString& operator+=(const USHORT* pUniStr);
    // Unit 0, or a string at the limit: no change.
    UniString& operator+=(USHORT c);

    // ---- Access ----------------------------------------------------------------------------
    USHORT Len() const { return static_cast<USHORT>(mpData->length); }
    BOOL IsEmpty() const { return mpData->length == 0; }
    // The units, zero-terminated; valid until the string next changes.
    const USHORT* GetBuffer() const { return mpData->buffer; }
    // The block this handle refers to: two strings share a block exactly when these are equal.
    const UniStringData* GetData() const { return mpData; }
    // The one block that every empty string made by a constructor, an assignment or an erase
    // refers to.
    static const UniStringData* GetEmptyData();
    // A writable reference to the unit at nIndex (within the text, or the terminator's
    // position), after giving the string a block of its own.
    USHORT& operator[](USHORT nIndex);

    // ---- Editing ---------------------------------------------------------------------------
    // Replaces the part (nIndex, nCount) by rStr; at or past the end it appends; the result is
    // cut at the limit.
    UniString& Replace(USHORT nIndex, USHORT nCount, const UniString& rStr);
    UniString& Erase(USHORT nIndex = 0, USHORT nCount = STRING_LEN);
    UniString Copy(USHORT nIndex = 0, USHORT nCount = STRING_LEN) const;
    UniString Cut(USHORT nIndex = 0, USHORT nCount = STRING_LEN);
    // nCount within the length: the first nCount units become cFill; beyond it: the string
    // becomes nCount (at most the limit) fill units.
    UniString& Fill(USHORT nCount, USHORT cFill = ' ');
    UniString& EraseLeadingChars(USHORT c = ' ');
    UniString& EraseTrailingChars(USHORT c = ' ');
    UniString& EraseAllChars(USHORT c = ' ');

    // ---- Direct buffer access --------------------------------------------------------------
    // A writable pointer to the units of a block of the string's own.  For the empty string it
    // points at the shared empty text, which must not be written.
    USHORT* GetBufferAccess();
    // Replaces the text by a block of nLen unset units (zero-terminated) and returns it; 0
    // gives a private block of length 0.
    USHORT* AllocBuffer(USHORT nLen);

    // ---- Search, replace, tokens, match and comparison -------------------------------------
    // First position at or after nIndex, or STRING_NOTFOUND.  A text pattern compares as many
    // units as it has, and matches early where both have a zero unit.
    USHORT Search(USHORT c, USHORT nIndex = 0) const;
    USHORT Search(const UniString& rStr, USHORT nIndex = 0) const;
    // Replace the first occurrence at or after nIndex; return its position or STRING_NOTFOUND.
    USHORT SearchAndReplace(USHORT c, USHORT cRep, USHORT nIndex = 0);
    USHORT SearchAndReplace(const UniString& rStr, const UniString& rRepStr, USHORT nIndex = 0);
    // Replace every occurrence; text put in by a replacement is not searched again.
    void SearchAndReplaceAll(const UniString& rStr, const UniString& rRepStr);
    // Tokens: n separators give n + 1 tokens; the empty string has none.
    USHORT GetTokenCount(USHORT cTok = ';') const;
    // Token nToken counted from rIndex; rIndex is set just behind the token's separator, or to
    // STRING_NOTFOUND at the end of the text or when the token does not exist (empty result).
    UniString GetToken(USHORT nToken, USHORT cTok, USHORT& rIndex) const;
    // First position where this string differs from rStr, or STRING_NOTFOUND when it is a
    // prefix of rStr (or equal to it).
    USHORT Match(const UniString& rStr) const;
    // Where rStr lies relative to this string: COMPARE_LESS when it sorts before it.  Units
    // compare as unsigned values up to where both have a zero unit, or at most nLen units.
    StringCompare Compare(const UniString& rStr, USHORT nLen = STRING_LEN) const;

private:
    explicit UniString(UniStringData* pData) : mpData(pData) {}
    void ImplMakeUnique();
    void ImplSplice(USHORT nIndex, USHORT nDel, const USHORT* pIns, USHORT nIns, USHORT nTail);
    void ImplSetEmpty();

    UniStringData* mpData;

    friend class String;
};

// Both share one block, or both have the same length and the same units.
BOOL operator==(const UniString& rStr1, const UniString& rStr2);
// The units are equal up to the zero unit.
BOOL operator==(const UniString& rStr, const USHORT* pUniStr);
inline BOOL operator!=(const UniString& rStr1, const UniString& rStr2) {
    return !(rStr1 == rStr2);
}
inline BOOL operator!=(const UniString& rStr, const USHORT* pUniStr) {
    return !(rStr == pUniStr);
}

#endif
