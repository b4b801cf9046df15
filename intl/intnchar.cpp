// International's character services: classification, case mapping, the index letter and the
// quotation characters of a language.
#include "intl/charsvc_impl.hpp"

namespace {

// Answers what a byte or text means in a language: its type, its other case, its index letter and
// the quotation characters to use. The type, case and index methods resolve the encoding, return a
// fixed answer or the unchanged input when it is off, and then prefer the callback of the language
// record. Without a callback they turn the byte into a code point and read the attribute table.
// Quotation characters come from the record's pairs instead, converted to whichever of two
// encodings has them.
BYTE CharTypeOf(unsigned char b, const USHORT* pTable) {
    const CharAttr& rAttr = GetCharAttr(CharSvcCodePoint(pTable, b));
    return rAttr.nLower == CHARATTR_NONE ? CHARTYPE_OTHER : rAttr.nFlags;
}

// Case mapping of one byte by the attribute table.  Without a Unicode table only the ASCII
// half is known; with one, the partner must exist as a single byte of the encoding.
char MapCase(char c, const USHORT* pTable, TextEncoding eEncoding, bool bUpper) {
    unsigned char b = static_cast<unsigned char>(c);
    if (!pTable) {
        // Without a table the meaning of the upper half is unknown, so those bytes stay as they
        // are.
        if (b >= 0x80) return c;
        const CharAttr& rAttr = kCharAttrLatin[b];
        return static_cast<char>(bUpper ? rAttr.nUpper : rAttr.nLower);
    }
    USHORT u = pTable[b];
    const CharAttr& rAttr = GetCharAttr(u);
    USHORT m = bUpper ? rAttr.nUpper : rAttr.nLower;
    if (m == CHARATTR_NONE || m == u) return c;
    // The conversion gives 0 instead of a substitute. If the upper case is U+0178 and the encoding
    // lacks it, the character keeps its old form.
    char r = CharSvcFromUnicode(m, eEncoding);
    return r ? r : c;
}

// Maps a text in place through the case callback or the table, copying a shared block only
// when a character really changes.  The mapping of each byte value is worked out once.
void MapText(String& rStr, const LanguageTable& rLang, USHORT nEncoding, bool bUpper) {
    TextEncoding e = CharSvcResolveEncoding(nEncoding);
    if (CharSvcIsOff(e) || rStr.IsEmpty()) return;
    IntnCaseFunc pFunc = bUpper ? rLang.pUpperFunc : rLang.pLowerFunc;
    const USHORT* pTable = pFunc ? nullptr : CharSvcUnicodeTable(e);
    // The entries are short because they hold 0 to 255 and also -1 for "not mapped yet". Only the
    // table route uses them; a callback is asked for every character.
    short aMapped[256];
    for (short& r : aMapped) r = -1;
    char* pWrite = nullptr;
    USHORT nLen = rStr.Len();
    for (USHORT i = 0; i < nLen; ++i) {
        // MakeUniqueAt may have moved the text to a new buffer, so after the first change reading
        // goes on there.
        char c = pWrite ? pWrite[i] : rStr.GetBuffer()[i];
        char m;
        if (pFunc) {
            m = pFunc(c, e, rLang.eLanguage);
        } else {
            short& rMapped = aMapped[static_cast<unsigned char>(c)];
            // The cast keeps the stored value from going negative: with a signed char, 0xE4 would
            // become -28 and look unmapped on each visit.
            if (rMapped < 0) rMapped = static_cast<unsigned char>(MapCase(c, pTable, e, bUpper));
            m = static_cast<char>(rMapped);
        }
        // A 0 is taken as no mapping and leaves the character alone. Skipping unchanged characters
        // before MakeUniqueAt lets a text that needs no change keep its buffer.
        if (m == 0 || m == c) continue;
        if (!pWrite) pWrite = rStr.MakeUniqueAt(0);
        pWrite[i] = m;
    }
}

// A quotation character of the record converted to a byte of an encoding; 0 when it has none.
char QuoteByte(QuotationMark c, USHORT nEncoding) {
    // The conversion takes 16 bits; cutting 0x1201C down to 0x201C would yield a different
    // character.
    if (c > 0xFFFF) return 0;
    return CharSvcFromUnicode(static_cast<USHORT>(c), CharSvcResolveEncoding(nEncoding));
}

// The start or end character of the first pair (main, then alternative; each tried in the
// first encoding, then in the second) whose two characters both convert.
char QuoteChar(const LanguageTable& rLang, int nFirst, bool bEnd, USHORT nEncoding1,
               USHORT nEncoding2, BYTE* pUsedSecond, char cDefault) {
    // With nFirst 4 the order is marks 4 and 5 in the first encoding, then in the second, then 6
    // and 7 likewise. The choice does not depend on bEnd, so start and end calls with the same
    // encodings get characters of one pair.
    for (int nPair = nFirst; nPair <= nFirst + 2; nPair += 2) {
        for (int nSecond = 0; nSecond < 2; ++nSecond) {
            USHORT nEncoding = nSecond ? nEncoding2 : nEncoding1;
            char cStart = QuoteByte(rLang.aQuotationMark[nPair], nEncoding);
            char cEnd = QuoteByte(rLang.aQuotationMark[nPair + 1], nEncoding);
            if (cStart && cEnd) {
                if (pUsedSecond) *pUsedSecond = static_cast<BYTE>(nSecond);
                return bEnd ? cEnd : cStart;
            }
        }
    }
    // Set here too, so that a caller's flag has a value when the default is used.
    if (pUsedSecond) *pUsedSecond = 0;
    return cDefault;
}

}  // namespace

BYTE International::GetCharType(char c, USHORT nEncoding) const {
    TextEncoding e = CharSvcResolveEncoding(nEncoding);
    if (CharSvcIsOff(e)) return 0;
    const LanguageTable& rLang = GetLanguageTable();
    if (rLang.pCharTypeFunc) return rLang.pCharTypeFunc(c, e, rLang.eLanguage);
    return CharTypeOf(static_cast<unsigned char>(c), CharSvcUnicodeTable(e));
}

// Each character needs only one bit in common with nMask, and not the same bit as its neighbours.
// An empty text gives TRUE, but an encoding that is off gives FALSE even then.
BOOL International::IsStringType(const String& rStr, BYTE nMask, USHORT nEncoding) const {
    TextEncoding e = CharSvcResolveEncoding(nEncoding);
    if (CharSvcIsOff(e)) return FALSE;
    const LanguageTable& rLang = GetLanguageTable();
    const USHORT* pTable = rLang.pCharTypeFunc ? nullptr : CharSvcUnicodeTable(e);
    const char* p = rStr.GetBuffer();
    for (USHORT i = 0, n = rStr.Len(); i < n; ++i) {
        BYTE nType = rLang.pCharTypeFunc ? rLang.pCharTypeFunc(p[i], e, rLang.eLanguage)
                                         : CharTypeOf(static_cast<unsigned char>(p[i]), pTable);
        if (!(nType & nMask)) return FALSE;
    }
    return TRUE;
}

// A callback's answer is returned as it is, with no fallback to the table.
char International::Lower(char c, USHORT nEncoding) const {
    TextEncoding e = CharSvcResolveEncoding(nEncoding);
    if (CharSvcIsOff(e)) return c;
    const LanguageTable& rLang = GetLanguageTable();
    if (rLang.pLowerFunc) return rLang.pLowerFunc(c, e, rLang.eLanguage);
    return MapCase(c, CharSvcUnicodeTable(e), e, false);
}

char International::Upper(char c, USHORT nEncoding) const {
    TextEncoding e = CharSvcResolveEncoding(nEncoding);
    if (CharSvcIsOff(e)) return c;
    const LanguageTable& rLang = GetLanguageTable();
    if (rLang.pUpperFunc) return rLang.pUpperFunc(c, e, rLang.eLanguage);
    return MapCase(c, CharSvcUnicodeTable(e), e, true);
}

// Changes the caller's text in place; the handle is only read, so the method can be const.
void International::ToLower(String& rStr, USHORT nEncoding) const {
    MapText(rStr, GetLanguageTable(), nEncoding, false);
}

void International::ToUpper(String& rStr, USHORT nEncoding) const {
    MapText(rStr, GetLanguageTable(), nEncoding, true);
}

// The in-place method works on the copy, so rStr keeps its content.
String International::Lower(const String& rStr, USHORT nEncoding) const {
    String aCopy(rStr);
    ToLower(aCopy, nEncoding);
    return aCopy;
}

String International::Upper(const String& rStr, USHORT nEncoding) const {
    String aCopy(rStr);
    ToUpper(aCopy, nEncoding);
    return aCopy;
}

// Finds the letter a text is filed under. The result is 0 for an encoding that is off or an empty
// text, and 1 when the first character that counts is no Latin letter or when nothing but skipped
// characters is found. A callback comes before the empty test, so it must cope with an empty text.
char International::GetIndexChar(const String& rStr, USHORT nArg, USHORT nEncoding) const {
    TextEncoding e = CharSvcResolveEncoding(nEncoding);
    if (CharSvcIsOff(e)) return 0;
    const LanguageTable& rLang = GetLanguageTable();
    if (rLang.pIndexCharFunc) return rLang.pIndexCharFunc(rStr, nArg, e, rLang.eLanguage);
    if (rStr.IsEmpty()) return 0;
    const USHORT* pTable = CharSvcUnicodeTable(e);
    const char* p = rStr.GetBuffer();
    for (USHORT i = 0, n = rStr.Len(); i < n; ++i) {
        USHORT u = CharSvcCodePoint(pTable, static_cast<unsigned char>(p[i]));
        BYTE nPrimary = GetCharAttr(u).nPrimary;
        switch (nPrimary) {
            // The continue belongs to the for loop, so these characters are passed over: a text
            // such as '-abc is judged by its a.
            case CHARPRIMARY_CONTROL:
            case CHARPRIMARY_BLANK:
            case CHARPRIMARY_QUOTE:
            case CHARPRIMARY_HYPHEN:
            case CHARPRIMARY_APOSTROPHE:
                continue;
            default:
                break;
        }
        if (u > 383 || nPrimary < CHARPRIMARY_FIRSTLETTER || nPrimary > CHARPRIMARY_LASTLATIN)
            return 1;
        // The primary value shifted by 15 is the resulting character: 50 would give 65, the ASCII
        // code of A.
        return static_cast<char>(nPrimary + 15);
    }
    return 1;
}

// Starts at pair 0, the single marks, and falls back to an apostrophe.
char International::GetQuotationMarkStartChar(USHORT nEncoding1, USHORT nEncoding2,
                                              BYTE* pUsedSecond) const {
    return QuoteChar(GetLanguageTable(), 0, false, nEncoding1, nEncoding2, pUsedSecond, '\'');
}

char International::GetQuotationMarkEndChar(USHORT nEncoding1, USHORT nEncoding2,
                                            BYTE* pUsedSecond) const {
    return QuoteChar(GetLanguageTable(), 0, true, nEncoding1, nEncoding2, pUsedSecond, '\'');
}

// Starts at pair 4, the double marks, and falls back to the plain double quote.
char International::GetDoubleQuotationMarkStartChar(USHORT nEncoding1, USHORT nEncoding2,
                                                    BYTE* pUsedSecond) const {
    return QuoteChar(GetLanguageTable(), 4, false, nEncoding1, nEncoding2, pUsedSecond, '"');
}

char International::GetDoubleQuotationMarkEndChar(USHORT nEncoding1, USHORT nEncoding2,
                                                  BYTE* pUsedSecond) const {
    return QuoteChar(GetLanguageTable(), 4, true, nEncoding1, nEncoding2, pUsedSecond, '"');
}
