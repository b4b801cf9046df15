// The collation of the character services: texts sort by base letters (and the classes of
// digits and punctuation) first; ties are settled by accents, then ligatures, case, ignorable
// characters and control characters, in that order.  The built-in French, German and Spanish
// comparisons are this collation with a French accent rule or a Spanish hook.
//
// The walk reads both texts in place through a small table per encoding (made once) and keeps a
// handful of counters, so a comparison takes no memory of its own.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <initializer_list>

#include "intl/charsvc_impl.hpp"
#include "intl/intn_impl.hpp"

namespace {

// What the walk needs of one byte of an encoding, worked out once per encoding.
enum : BYTE { BYTE_COMPARED = 0, BYTE_CONTROL = 1, BYTE_IGNORABLE = 2 };
struct CollationByte {
    USHORT nCode;      // the code point
    USHORT aValue[2];  // compared value: as it is, and with case ignored
    BYTE nKind;
};
struct CollationBytes {
    CollationByte a[256];
};

bool IsIgnorable(BYTE nPrimary) {
    return nPrimary == CHARPRIMARY_BLANK || nPrimary == CHARPRIMARY_QUOTE ||
           nPrimary == CHARPRIMARY_HYPHEN || nPrimary == CHARPRIMARY_APOSTROPHE;
}

void FillCollationBytes(CollationBytes& r, const USHORT* pTable) {
    for (int b = 0; b < 256; ++b) {
        CollationByte& rByte = r.a[b];
        USHORT u = CharSvcCodePoint(pTable, static_cast<unsigned char>(b));
        const CharAttr& rAttr = GetCharAttr(u);
        rByte.nCode = u;
        bool bKnown = rAttr.nLower != CHARATTR_NONE;
        rByte.aValue[0] = bKnown ? u : CHARATTR_NONE;
        rByte.aValue[1] = bKnown ? rAttr.nLower : CHARATTR_NONE;
        rByte.nKind = rAttr.nPrimary == CHARPRIMARY_CONTROL ? BYTE_CONTROL
                      : IsIgnorable(rAttr.nPrimary)         ? BYTE_IGNORABLE
                                                            : BYTE_COMPARED;
    }
}

// The byte tables depend only on the encoding, so they are kept for the life of the process:
// one slot per encoding number below kCachedEncodings, and one shared by every encoding
// without a Unicode table.  A slot is filled once; a thread that loses the race to fill it
// drops its own copy.
constexpr USHORT kCachedEncodings = 1024;
std::atomic<const CollationBytes*> gCollationBytes[kCachedEncodings + 1];

const CollationBytes* PublishCollationBytes(std::atomic<const CollationBytes*>& rSlot,
                                            const USHORT* pTable) {
    auto* pNew = new CollationBytes;
    FillCollationBytes(*pNew, pTable);
    const CollationBytes* pOld = nullptr;
    if (rSlot.compare_exchange_strong(pOld, pNew, std::memory_order_acq_rel)) return pNew;
    delete pNew;
    return pOld;
}

// The byte table of an encoding; rLocal holds it for an encoding without a slot.
const CollationBytes* GetCollationBytes(TextEncoding eEncoding, CollationBytes& rLocal) {
    if (eEncoding < kCachedEncodings) {
        if (const CollationBytes* p = gCollationBytes[eEncoding].load(std::memory_order_acquire))
            return p;
    }
    const USHORT* pTable = CharSvcUnicodeTable(eEncoding);
    if (!pTable) {
        // Not kept per encoding: a table that cannot be built now may be built later.
        std::atomic<const CollationBytes*>& rSlot = gCollationBytes[kCachedEncodings];
        if (const CollationBytes* p = rSlot.load(std::memory_order_acquire)) return p;
        return PublishCollationBytes(rSlot, nullptr);
    }
    if (eEncoding < kCachedEncodings)
        return PublishCollationBytes(gCollationBytes[eEncoding], pTable);
    FillCollationBytes(rLocal, pTable);
    return &rLocal;
}

// One text's position in the walk.
struct CollationSide {
    const unsigned char* p;
    const unsigned char* pEnd;
    USHORT nPrev = 0;     // the compared value of the previous character
    USHORT nPending = 0;  // second letter of an expanded ligature, 0 when none
    USHORT nCode = 0;     // the current character's code point
    USHORT nValue = 0;    // the current character's compared value
    USHORT nIgnorable = 0;
    USHORT nControl = 0;

    CollationSide(const String& rStr)
        : p(reinterpret_cast<const unsigned char*>(rStr.GetBuffer())), pEnd(p + rStr.Len()) {}

    bool HasMore() const { return p < pEnd || nPending != 0; }
};

// Moves to the side's next character to compare (a pending ligature letter first), counting
// the control and ignorable characters skipped; false at the end of the text.
inline bool NextCharacter(CollationSide& s, const CollationBytes& rBytes, int nCase) {
    if (s.nPending) {
        s.nCode = s.nValue = s.nPending;
        s.nPending = 0;
        return true;
    }
    for (; s.p < s.pEnd; ++s.p) {
        const CollationByte& r = rBytes.a[*s.p];
        if (r.nKind == BYTE_COMPARED) {
            s.nCode = r.nCode;
            s.nValue = r.aValue[nCase];
            return true;
        }
        if (r.nKind == BYTE_CONTROL) {
            ++s.nControl;
        } else {
            ++s.nIgnorable;
            s.nPrev = r.aValue[nCase];
        }
    }
    return false;
}

// The two letters of each ligature.
struct Ligature {
    USHORT c, cFirst, cSecond;
};
const Ligature kLigatures[] = {
    {0x00C6, 'A', 'E'}, {0x00E6, 'a', 'e'}, {0x00DF, 's', 's'}, {0x0132, 'I', 'J'},
    {0x0133, 'i', 'j'}, {0x0152, 'O', 'E'}, {0x0153, 'o', 'e'},
};

// Replaces a ligature by its first letter and leaves the second pending.
void ExpandLigature(CollationSide& s) {
    for (const Ligature& r : kLigatures) {
        if (r.c == s.nValue) {
            s.nValue = r.cFirst;
            s.nPending = r.cSecond;
            return;
        }
    }
}

// The first of two counts that differ sorts first.
void SettleCount(StringCompare& rResult, USHORT n1, USHORT n2) {
    if (rResult == COMPARE_EQUAL && n1 != n2) rResult = n1 < n2 ? COMPARE_LESS : COMPARE_GREATER;
}

bool IsCh(USHORT cPrev, USHORT c) {
    return (c == 'h' || c == 'H') && (cPrev == 'c' || cPrev == 'C');
}
bool IsLl(USHORT cPrev, USHORT c) {
    return (c == 'l' || c == 'L') && (cPrev == 'l' || cPrev == 'L');
}
bool IsEnye(USHORT c) {
    return c == 0xF1 || c == 0xD1;
}

}  // namespace

StringCompare CollateStrings(const String& rStr1, const String& rStr2, USHORT nFlags,
                             USHORT nEncoding, CollationHook pHook, bool bFrenchAccents) {
    CollationBytes aLocal;
    const CollationBytes& rBytes = *GetCollationBytes(CharSvcResolveEncoding(nEncoding), aLocal);
    const int nCase = (nFlags & INTN_COMPARE_IGNORECASE) ? 1 : 0;
    CollationSide s1(rStr1), s2(rStr2);
    StringCompare eAccent = COMPARE_EQUAL, eLigature = COMPARE_EQUAL, eCase = COMPARE_EQUAL;
    StringCompare eIgnorable = COMPARE_EQUAL, eControl = COMPARE_EQUAL;

    // Over a common run of equal bytes both walks go in step and decide nothing, so they may
    // start behind it, with the run's last compared or ignorable character as the previous
    // one (a control character leaves that unchanged: step back over them).
    std::size_t nSame = 0;
    std::size_t nShorter = std::min(s1.pEnd - s1.p, s2.pEnd - s2.p);
    while (nSame < nShorter && s1.p[nSame] == s2.p[nSame]) ++nSame;
    if (s1.p + nSame == s1.pEnd && s2.p + nSame == s2.pEnd) return COMPARE_EQUAL;
    while (nSame > 0 && rBytes.a[s1.p[nSame - 1]].nKind == BYTE_CONTROL) --nSame;
    if (nSame > 0) {
        s1.nPrev = s2.nPrev = rBytes.a[s1.p[nSame - 1]].aValue[nCase];
        s1.p += nSame;
        s2.p += nSame;
    }

    while (true) {
        s1.nIgnorable = s2.nIgnorable = s1.nControl = s2.nControl = 0;
        bool bHave1 = NextCharacter(s1, rBytes, nCase);
        bool bHave2 = NextCharacter(s2, rBytes, nCase);
        SettleCount(eIgnorable, s1.nIgnorable, s2.nIgnorable);
        SettleCount(eControl, s1.nControl, s2.nControl);
        if (!bHave1 || !bHave2) break;

        if (s1.nCode != s2.nCode) {
            const CharAttr* pAttr1 = &GetCharAttr(s1.nValue);
            const CharAttr* pAttr2 = &GetCharAttr(s2.nValue);
            if (pAttr1->nPrimary < CHARPRIMARY_FIRSTLETTER ||
                pAttr2->nPrimary < CHARPRIMARY_FIRSTLETTER) {
                if (pAttr1->nPrimary != pAttr2->nPrimary)
                    return pAttr1->nPrimary < pAttr2->nPrimary ? COMPARE_LESS : COMPARE_GREATER;
                return s1.nCode < s2.nCode ? COMPARE_LESS : COMPARE_GREATER;
            }

            // Two letters: accents and ligatures are remembered, the base letters decide.
            BYTE a1 = pAttr1->nSecondary, a2 = pAttr2->nSecondary;
            bool bAccentOpen = bFrenchAccents || eAccent == COMPARE_EQUAL;
            if (a1 != a2) {
                if (a1 == CHARACCENT_LIGATURE) {
                    if (eLigature == COMPARE_EQUAL)
                        eLigature = s1.nValue == 0xDF ? COMPARE_LESS : COMPARE_GREATER;
                    if (a2 != 0 && bAccentOpen) eAccent = COMPARE_LESS;
                    ExpandLigature(s1);
                } else if (a2 == CHARACCENT_LIGATURE) {
                    if (eLigature == COMPARE_EQUAL)
                        eLigature = s2.nValue == 0xDF ? COMPARE_GREATER : COMPARE_LESS;
                    if (a1 != 0 && bAccentOpen) eAccent = COMPARE_GREATER;
                    ExpandLigature(s2);
                } else if (bAccentOpen) {
                    eAccent = a1 < a2 ? COMPARE_LESS : COMPARE_GREATER;
                }
            }
            if (pHook) {
                StringCompare r = pHook(s1.nPrev, s2.nPrev, s1.nValue, s2.nValue, s1.nPending,
                                        s2.nPending, eLigature);
                if (r != COMPARE_EQUAL) return r;
            }
            pAttr1 = &GetCharAttr(s1.nValue);
            pAttr2 = &GetCharAttr(s2.nValue);
            if (pAttr1->nPrimary != pAttr2->nPrimary)
                return pAttr1->nPrimary < pAttr2->nPrimary ? COMPARE_LESS : COMPARE_GREATER;
            if (eCase == COMPARE_EQUAL && pAttr1->nFlags != pAttr2->nFlags)
                eCase = (pAttr1->nFlags & CHARTYPE_LOWER) ? COMPARE_LESS : COMPARE_GREATER;
        }

        s1.nPrev = s1.nValue;
        s2.nPrev = s2.nValue;
        if (!s1.nPending) ++s1.p;
        if (!s2.nPending) ++s2.p;
        if (!s1.HasMore() || !s2.HasMore()) break;
    }

    if (s1.HasMore()) return COMPARE_GREATER;
    if (s2.HasMore()) return COMPARE_LESS;
    for (StringCompare e : {eAccent, eLigature, eCase, eIgnorable, eControl})
        if (e != COMPARE_EQUAL) return e;
    return COMPARE_EQUAL;
}

StringCompare CollateHookSpanishModern(USHORT&, USHORT&, USHORT& rValue1, USHORT& rValue2, USHORT&,
                                       USHORT&, StringCompare&) {
    if (!IsEnye(rValue1) && !IsEnye(rValue2)) return COMPARE_EQUAL;
    if (GetCharAttr(rValue1).nPrimary != GetCharAttr(rValue2).nPrimary) return COMPARE_EQUAL;
    return IsEnye(rValue1) ? COMPARE_GREATER : COMPARE_LESS;
}

StringCompare CollateHookSpanishTraditional(USHORT& rPrev1, USHORT& rPrev2, USHORT& rValue1,
                                            USHORT& rValue2, USHORT& rPending1, USHORT& rPending2,
                                            StringCompare& rLigature) {
    if (IsCh(rPrev1, rValue1)) return COMPARE_GREATER;
    if (IsCh(rPrev2, rValue2)) return COMPARE_LESS;
    if (IsLl(rPrev1, rValue1)) return COMPARE_GREATER;
    if (IsLl(rPrev2, rValue2)) return COMPARE_LESS;
    return CollateHookSpanishModern(rPrev1, rPrev2, rValue1, rValue2, rPending1, rPending2,
                                    rLigature);
}

// ---- The built-in language comparisons ---------------------------------------------------

StringCompare IntnCompareGerman(const String& rStr1, const String& rStr2, USHORT nFlags,
                                USHORT nEncoding, LanguageId) {
    return CollateStrings(rStr1, rStr2, nFlags, nEncoding, nullptr, false);
}

StringCompare IntnCompareFrench(const String& rStr1, const String& rStr2, USHORT nFlags,
                                USHORT nEncoding, LanguageId) {
    return CollateStrings(rStr1, rStr2, nFlags, nEncoding, nullptr, true);
}

// Spain (1034) and Mexico (2058) keep the traditional order of ch and ll.
StringCompare IntnCompareSpanish(const String& rStr1, const String& rStr2, USHORT nFlags,
                                 USHORT nEncoding, LanguageId eLanguage) {
    CollationHook pHook = (eLanguage == 1034 || eLanguage == 2058) ? &CollateHookSpanishTraditional
                                                                   : &CollateHookSpanishModern;
    return CollateStrings(rStr1, rStr2, nFlags, nEncoding, pHook, false);
}

// ---- International ----------------------------------------------------------------------

StringCompare International::Compare(const String& rStr1, const String& rStr2, USHORT nFlags,
                                     USHORT nEncoding) const {
    TextEncoding e = CharSvcResolveEncoding(nEncoding);
    if (CharSvcIsOff(e)) return rStr2.Compare(rStr1);
    const LanguageTable& rLang = GetLanguageTable();
    if (rLang.pCompareFunc) return rLang.pCompareFunc(rStr1, rStr2, nFlags, e, rLang.eLanguage);
    return CollateStrings(rStr1, rStr2, nFlags, e, nullptr, false);
}

BOOL International::CompareEqual(const String& rStr1, const String& rStr2, USHORT nFlags,
                                 USHORT nEncoding) const {
    TextEncoding e = CharSvcResolveEncoding(nEncoding);
    if (nFlags == 0 || CharSvcIsOff(e)) return rStr1 == rStr2;
    if (rStr1.Len() != rStr2.Len()) return FALSE;
    const char* p1 = rStr1.GetBuffer();
    const char* p2 = rStr2.GetBuffer();
    for (USHORT i = 0, n = rStr1.Len(); i < n; ++i)
        if (p1[i] != p2[i] && Lower(p1[i], e) != Lower(p2[i], e)) return FALSE;
    return TRUE;
}
