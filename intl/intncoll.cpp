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

// A character as the walk compares it: its code point, its compared value (the code point,
// or its lower case when case is ignored; CHARATTR_NONE for an unknown character) and the
// attributes of that value.  Eight bytes, read in one go.
enum : BYTE { BYTE_COMPARED = 0, BYTE_CONTROL = 1, BYTE_IGNORABLE = 2 };
struct CollationChar {
    USHORT nCode;
    USHORT nValue;
    BYTE nKind;  // BYTE_*: compared, or skipped as a control or ignorable character
    BYTE nPrimary;
    BYTE nSecondary;
    BYTE nFlags;
};

// A letter (of a ligature) taken as it is.
CollationChar LetterChar(USHORT c) {
    const CharAttr& r = GetCharAttr(c);
    return CollationChar{c, c, BYTE_COMPARED, r.nPrimary, r.nSecondary, r.nFlags};
}

// Every byte of one encoding, with case kept [0] and ignored [1]; made once per encoding.
struct CollationBytes {
    CollationChar a[2][256];
};

bool IsIgnorable(BYTE nPrimary) {
    return nPrimary == CHARPRIMARY_BLANK || nPrimary == CHARPRIMARY_QUOTE ||
           nPrimary == CHARPRIMARY_HYPHEN || nPrimary == CHARPRIMARY_APOSTROPHE;
}

void FillCollationBytes(CollationBytes& r, const USHORT* pTable) {
    for (int b = 0; b < 256; ++b) {
        USHORT u = CharSvcCodePoint(pTable, static_cast<unsigned char>(b));
        const CharAttr& rAttr = GetCharAttr(u);
        bool bKnown = rAttr.nLower != CHARATTR_NONE;
        BYTE nKind = rAttr.nPrimary == CHARPRIMARY_CONTROL ? BYTE_CONTROL
                     : IsIgnorable(rAttr.nPrimary)         ? BYTE_IGNORABLE
                                                           : BYTE_COMPARED;
        for (int k = 0; k < 2; ++k) {
            USHORT nValue = !bKnown ? CHARATTR_NONE : k ? rAttr.nLower : u;
            const CharAttr& rValue = GetCharAttr(nValue);
            r.a[k][b] =
                CollationChar{u, nValue, nKind, rValue.nPrimary, rValue.nSecondary, rValue.nFlags};
        }
    }
}

// The byte tables depend only on the encoding, so they are kept for the life of the process:
// one slot per encoding number below kCachedEncodings, one shared by every encoding without a
// Unicode table, and a list for the rare others.  A slot is filled once; a thread that loses
// the race to fill it drops its own copy.
constexpr USHORT kCachedEncodings = 1024;
std::atomic<const CollationBytes*> gCollationBytes[kCachedEncodings];
std::atomic<const CollationBytes*> gCollationBytesNoTable{nullptr};

struct CollationBytesNode {
    TextEncoding eEncoding;
    CollationBytes aBytes;
    CollationBytesNode* pNext;
};
std::atomic<CollationBytesNode*> gCollationBytesList{nullptr};

const CollationBytes* PublishCollationBytes(std::atomic<const CollationBytes*>& rSlot,
                                            const USHORT* pTable) {
    auto* pNew = new CollationBytes;
    FillCollationBytes(*pNew, pTable);
    const CollationBytes* pOld = nullptr;
    if (rSlot.compare_exchange_strong(pOld, pNew, std::memory_order_acq_rel)) return pNew;
    delete pNew;
    return pOld;
}

const CollationBytes* FindListedCollationBytes(TextEncoding eEncoding) {
    for (CollationBytesNode* p = gCollationBytesList.load(std::memory_order_acquire); p;
         p = p->pNext)
        if (p->eEncoding == eEncoding) return &p->aBytes;
    return nullptr;
}

const CollationBytes* MakeCollationBytes(TextEncoding eEncoding) {
    const USHORT* pTable = CharSvcUnicodeTable(eEncoding);
    if (!pTable) {
        // Not kept per encoding: a table that cannot be built now may be built later.
        if (const CollationBytes* p = gCollationBytesNoTable.load(std::memory_order_acquire))
            return p;
        return PublishCollationBytes(gCollationBytesNoTable, nullptr);
    }
    if (eEncoding < kCachedEncodings)
        return PublishCollationBytes(gCollationBytes[eEncoding], pTable);
    if (const CollationBytes* p = FindListedCollationBytes(eEncoding)) return p;
    auto* pNode = new CollationBytesNode;
    pNode->eEncoding = eEncoding;
    FillCollationBytes(pNode->aBytes, pTable);
    pNode->pNext = gCollationBytesList.load(std::memory_order_relaxed);
    while (!gCollationBytesList.compare_exchange_weak(pNode->pNext, pNode,
                                                      std::memory_order_acq_rel)) {
    }
    return &pNode->aBytes;
}

inline const CollationBytes& GetCollationBytes(TextEncoding eEncoding) {
    if (eEncoding < kCachedEncodings) {
        if (const CollationBytes* p = gCollationBytes[eEncoding].load(std::memory_order_acquire))
            return *p;
    } else if (const CollationBytes* p = FindListedCollationBytes(eEncoding)) {
        return *p;
    }
    return *MakeCollationBytes(eEncoding);
}

// One text's position in the walk.
struct CollationSide {
    const unsigned char* p;
    const unsigned char* pEnd;
    USHORT nPrev;     // the compared value of the previous character
    USHORT nPending;  // second letter of an expanded ligature, 0 when none

    bool HasMore() const { return p < pEnd || nPending != 0; }
};

// Moves to the side's next character to compare (a pending ligature letter first, taken as
// it is), counting the control and ignorable characters skipped; false at the end.
inline bool NextCharacter(CollationSide& s, CollationChar& c, const CollationChar* pBytes,
                          USHORT& rIgnorable, USHORT& rControl) {
    if (s.nPending) {
        c = LetterChar(s.nPending);
        s.nPending = 0;
        return true;
    }
    for (; s.p < s.pEnd; ++s.p) {
        c = pBytes[*s.p];
        if (c.nKind == BYTE_COMPARED) return true;
        if (c.nKind == BYTE_CONTROL) {
            ++rControl;
        } else {
            ++rIgnorable;
            s.nPrev = c.nValue;
        }
    }
    return false;
}

// The two letters of a ligature: its first letter (with the ligature's code point) and the
// second one, pending; a character that is no ligature stays as it is.
CollationChar ExpandLigature(const CollationChar& c, USHORT& rPending) {
    struct Ligature {
        USHORT c, cFirst, cSecond;
    };
    static const Ligature kLigatures[] = {
        {0x00C6, 'A', 'E'}, {0x00E6, 'a', 'e'}, {0x00DF, 's', 's'}, {0x0132, 'I', 'J'},
        {0x0133, 'i', 'j'}, {0x0152, 'O', 'E'}, {0x0153, 'o', 'e'},
    };
    for (const Ligature& r : kLigatures) {
        if (r.c == c.nValue) {
            CollationChar aFirst = LetterChar(r.cFirst);
            aFirst.nCode = c.nCode;
            rPending = r.cSecond;
            return aFirst;
        }
    }
    return c;
}

// The character with another compared value, given to it by a hook.
CollationChar WithValue(const CollationChar& c, USHORT nValue) {
    CollationChar aNew = LetterChar(nValue);
    aNew.nCode = c.nCode;
    return aNew;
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

// The collation; nEncoding is already resolved.
StringCompare Collate(const String& rStr1, const String& rStr2, USHORT nFlags,
                      TextEncoding eEncoding, CollationHook pHook, bool bFrenchAccents) {
    const CollationChar* pBytes =
        GetCollationBytes(eEncoding).a[(nFlags & INTN_COMPARE_IGNORECASE) ? 1 : 0];
    const auto* p1 = reinterpret_cast<const unsigned char*>(rStr1.GetBuffer());
    const auto* p2 = reinterpret_cast<const unsigned char*>(rStr2.GetBuffer());
    CollationSide s1{p1, p1 + rStr1.Len(), 0, 0}, s2{p2, p2 + rStr2.Len(), 0, 0};
    StringCompare eAccent = COMPARE_EQUAL, eLigature = COMPARE_EQUAL, eCase = COMPARE_EQUAL;
    StringCompare eIgnorable = COMPARE_EQUAL, eControl = COMPARE_EQUAL;

    CollationChar c1, c2;
    while (true) {
        // Over a run of equal bytes both walks go in step and decide nothing: they may jump
        // behind the run's last compared character (which becomes the previous one), as if
        // they had compared it.  Skipped characters after it are walked as usual.
        if (!s1.nPending && !s2.nPending) {
            const unsigned char* q1 = s1.p;
            const unsigned char* q2 = s2.p;
            while (q1 < s1.pEnd && q2 < s2.pEnd && *q1 == *q2) ++q1, ++q2;
            while (q1 > s1.p && pBytes[q1[-1]].nKind != BYTE_COMPARED) --q1, --q2;
            if (q1 != s1.p) {
                s1.nPrev = s2.nPrev = pBytes[q1[-1]].nValue;
                s1.p = q1;
                s2.p = q2;
                if (!s1.HasMore() || !s2.HasMore()) break;
            }
            // The common case: two characters that are neither skipped nor ligatures (and no
            // hook that could decide first) make a pass of their own.
            if (!pHook && s1.p < s1.pEnd && s2.p < s2.pEnd) {
                const CollationChar& x1 = pBytes[*s1.p];
                const CollationChar& x2 = pBytes[*s2.p];
                if (x1.nKind == BYTE_COMPARED && x2.nKind == BYTE_COMPARED &&
                    x1.nSecondary != CHARACCENT_LIGATURE && x2.nSecondary != CHARACCENT_LIGATURE) {
                    if (x1.nPrimary != x2.nPrimary)
                        return x1.nPrimary < x2.nPrimary ? COMPARE_LESS : COMPARE_GREATER;
                    if (x1.nCode != x2.nCode) {
                        if (x1.nPrimary < CHARPRIMARY_FIRSTLETTER)
                            return x1.nCode < x2.nCode ? COMPARE_LESS : COMPARE_GREATER;
                        if (x1.nSecondary != x2.nSecondary &&
                            (bFrenchAccents || eAccent == COMPARE_EQUAL))
                            eAccent =
                                x1.nSecondary < x2.nSecondary ? COMPARE_LESS : COMPARE_GREATER;
                        if (eCase == COMPARE_EQUAL && x1.nFlags != x2.nFlags)
                            eCase = (x1.nFlags & CHARTYPE_LOWER) ? COMPARE_LESS : COMPARE_GREATER;
                    }
                    s1.nPrev = x1.nValue;
                    s2.nPrev = x2.nValue;
                    ++s1.p;
                    ++s2.p;
                    if (!s1.HasMore() || !s2.HasMore()) break;
                    continue;
                }
            }
        }
        USHORT nIgnorable1 = 0, nIgnorable2 = 0, nControl1 = 0, nControl2 = 0;
        bool bHave1 = NextCharacter(s1, c1, pBytes, nIgnorable1, nControl1);
        bool bHave2 = NextCharacter(s2, c2, pBytes, nIgnorable2, nControl2);
        SettleCount(eIgnorable, nIgnorable1, nIgnorable2);
        SettleCount(eControl, nControl1, nControl2);
        if (!bHave1 || !bHave2) break;

        if (c1.nCode != c2.nCode) {
            if (c1.nPrimary < CHARPRIMARY_FIRSTLETTER || c2.nPrimary < CHARPRIMARY_FIRSTLETTER) {
                if (c1.nPrimary != c2.nPrimary)
                    return c1.nPrimary < c2.nPrimary ? COMPARE_LESS : COMPARE_GREATER;
                return c1.nCode < c2.nCode ? COMPARE_LESS : COMPARE_GREATER;
            }

            // Two letters: accents and ligatures are remembered, the base letters decide.
            BYTE a1 = c1.nSecondary, a2 = c2.nSecondary;
            bool bAccentOpen = bFrenchAccents || eAccent == COMPARE_EQUAL;
            if (a1 != a2) {
                if (a1 == CHARACCENT_LIGATURE) {
                    if (eLigature == COMPARE_EQUAL)
                        eLigature = c1.nValue == 0xDF ? COMPARE_LESS : COMPARE_GREATER;
                    if (a2 != 0 && bAccentOpen) eAccent = COMPARE_LESS;
                    c1 = ExpandLigature(c1, s1.nPending);
                } else if (a2 == CHARACCENT_LIGATURE) {
                    if (eLigature == COMPARE_EQUAL)
                        eLigature = c2.nValue == 0xDF ? COMPARE_GREATER : COMPARE_LESS;
                    if (a1 != 0 && bAccentOpen) eAccent = COMPARE_GREATER;
                    c2 = ExpandLigature(c2, s2.nPending);
                } else if (bAccentOpen) {
                    eAccent = a1 < a2 ? COMPARE_LESS : COMPARE_GREATER;
                }
            }
            if (pHook) {
                USHORT nValue1 = c1.nValue, nValue2 = c2.nValue;
                USHORT nPrev1 = s1.nPrev, nPrev2 = s2.nPrev;
                USHORT nPending1 = s1.nPending, nPending2 = s2.nPending;
                StringCompare r =
                    pHook(nPrev1, nPrev2, nValue1, nValue2, nPending1, nPending2, eLigature);
                if (r != COMPARE_EQUAL) return r;
                s1.nPrev = nPrev1, s2.nPrev = nPrev2;
                s1.nPending = nPending1, s2.nPending = nPending2;
                if (nValue1 != c1.nValue) c1 = WithValue(c1, nValue1);
                if (nValue2 != c2.nValue) c2 = WithValue(c2, nValue2);
            }
            if (c1.nPrimary != c2.nPrimary)
                return c1.nPrimary < c2.nPrimary ? COMPARE_LESS : COMPARE_GREATER;
            if (eCase == COMPARE_EQUAL && c1.nFlags != c2.nFlags)
                eCase = (c1.nFlags & CHARTYPE_LOWER) ? COMPARE_LESS : COMPARE_GREATER;
        }

        s1.nPrev = c1.nValue;
        s2.nPrev = c2.nValue;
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

}  // namespace

StringCompare CollateStrings(const String& rStr1, const String& rStr2, USHORT nFlags,
                             USHORT nEncoding, CollationHook pHook, bool bFrenchAccents) {
    return Collate(rStr1, rStr2, nFlags, CharSvcResolveEncoding(nEncoding), pHook, bFrenchAccents);
}

// A digraph or ñ decides only when one side has it: when both have it (in different case),
// the comparison goes on, so that swapping the texts always swaps the result.
StringCompare CollateHookSpanishModern(USHORT&, USHORT&, USHORT& rValue1, USHORT& rValue2, USHORT&,
                                       USHORT&, StringCompare&) {
    bool bEnye1 = IsEnye(rValue1), bEnye2 = IsEnye(rValue2);
    if (bEnye1 == bEnye2) return COMPARE_EQUAL;
    if (GetCharAttr(rValue1).nPrimary != GetCharAttr(rValue2).nPrimary) return COMPARE_EQUAL;
    return bEnye1 ? COMPARE_GREATER : COMPARE_LESS;
}

StringCompare CollateHookSpanishTraditional(USHORT& rPrev1, USHORT& rPrev2, USHORT& rValue1,
                                            USHORT& rValue2, USHORT& rPending1, USHORT& rPending2,
                                            StringCompare& rLigature) {
    bool bCh1 = IsCh(rPrev1, rValue1), bCh2 = IsCh(rPrev2, rValue2);
    if (bCh1 != bCh2) return bCh1 ? COMPARE_GREATER : COMPARE_LESS;
    bool bLl1 = IsLl(rPrev1, rValue1), bLl2 = IsLl(rPrev2, rValue2);
    if (bLl1 != bLl2) return bLl1 ? COMPARE_GREATER : COMPARE_LESS;
    return CollateHookSpanishModern(rPrev1, rPrev2, rValue1, rValue2, rPending1, rPending2,
                                    rLigature);
}

// ---- The built-in language comparisons ---------------------------------------------------

StringCompare IntnCompareGerman(const String& rStr1, const String& rStr2, USHORT nFlags,
                                USHORT nEncoding, LanguageId) {
    return Collate(rStr1, rStr2, nFlags, CharSvcResolveEncoding(nEncoding), nullptr, false);
}

StringCompare IntnCompareFrench(const String& rStr1, const String& rStr2, USHORT nFlags,
                                USHORT nEncoding, LanguageId) {
    return Collate(rStr1, rStr2, nFlags, CharSvcResolveEncoding(nEncoding), nullptr, true);
}

// Spain (1034) and Mexico (2058) keep the traditional order of ch and ll.
StringCompare IntnCompareSpanish(const String& rStr1, const String& rStr2, USHORT nFlags,
                                 USHORT nEncoding, LanguageId eLanguage) {
    CollationHook pHook = (eLanguage == 1034 || eLanguage == 2058) ? &CollateHookSpanishTraditional
                                                                   : &CollateHookSpanishModern;
    return Collate(rStr1, rStr2, nFlags, CharSvcResolveEncoding(nEncoding), pHook, false);
}

// ---- International ----------------------------------------------------------------------

StringCompare International::Compare(const String& rStr1, const String& rStr2, USHORT nFlags,
                                     USHORT nEncoding) const {
    TextEncoding e = CharSvcResolveEncoding(nEncoding);
    if (CharSvcIsOff(e)) return rStr2.Compare(rStr1);
    const LanguageTable& rLang = *mpImpl->pLanguage;
    if (rLang.pCompareFunc) return rLang.pCompareFunc(rStr1, rStr2, nFlags, e, rLang.eLanguage);
    return Collate(rStr1, rStr2, nFlags, e, nullptr, false);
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
