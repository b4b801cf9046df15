#!/usr/bin/env python3
"""Generates intl/chartabdata.cpp, the character attribute table of the character services.

    python3 intl/chartab.py > intl/chartabdata.cpp

Each entry holds {lower, upper, flags, primary sort class, accent class} for one code point of
three ranges: Latin 0-382, Greek 902-974 and Cyrillic 1040-1103.  Case partners, letter
categories, base letters and accents come from unicodedata (case mappings that do not give a
single character leave the character as its own partner); the classes of punctuation, the
letters without a canonical decomposition (stroke, bar, middle dot, dotless, apostrophe,
ligatures) and a few special sort classes are the library's own lists below.

Running it as `python3 intl/chartab.py --check intl/chartabdata.cpp` compares the generated
text with the checked-in file and fails on any difference in the data, so the table can be
verified on any machine with python3.
"""

import re
import sys
import unicodedata

NONE = 384  # lower field of a character without attributes

F_LETTER, F_DIGIT, F_OTHER, F_LOWER, F_UPPER = 0x01, 0x02, 0x04, 0x08, 0x10

# Accent classes of the combining marks of canonical decompositions.
ACCENT_OF_MARK = {
    0x0301: 1,   # acute
    0x0300: 2,   # grave
    0x0302: 3,   # circumflex
    0x0308: 4,   # diaeresis
    0x0327: 5,   # cedilla
    0x030A: 6,   # ring
    0x0303: 7,   # tilde
    0x0304: 8,   # macron
    0x0306: 9,   # breve
    0x0307: 10,  # dot above
    0x0328: 13,  # ogonek
    0x030C: 14,  # caron
    0x030B: 18,  # double acute
}
ACCENT_TONOS = 20  # Greek accented vowels

# Latin letters without a canonical decomposition: base letter and accent class.
MANUAL_LATIN = {
    0x0131: ("i", 11),  # dotless i
    0x013F: ("l", 12), 0x0140: ("l", 12),  # middle dot
    0x00D8: ("o", 15), 0x00F8: ("o", 15), 0x0141: ("l", 15), 0x0142: ("l", 15),  # stroke
    0x0110: ("d", 16), 0x0111: ("d", 16), 0x0126: ("h", 16), 0x0127: ("h", 16),  # bar
    0x0166: ("t", 16), 0x0167: ("t", 16),
    0x0149: ("n", 17),  # apostrophe n
    0x00C6: ("a", 19), 0x00E6: ("a", 19), 0x00DF: ("s", 19),  # ligatures
    0x0132: ("i", 19), 0x0133: ("i", 19), 0x0152: ("o", 19), 0x0153: ("o", 19),
}

# Letters with a sort class of their own (after z) and no accent.
SPECIAL_PRIMARY = {
    0x00D0: 90, 0x00F0: 90,  # eth
    0x00DE: 91, 0x00FE: 91,  # thorn
    0x014A: 92, 0x014B: 92,  # eng
    0x0138: 93,              # kra
}

# Sort classes of the non-letters of the Latin range; every other symbol is 4.
PRIMARY_OF_SYMBOL = {}
for c in list(range(0, 32)) + list(range(127, 160)) + [ord("!"), 173]:
    PRIMARY_OF_SYMBOL[c] = 1
for c in (32, 160):
    PRIMARY_OF_SYMBOL[c] = 2
PRIMARY_OF_SYMBOL[ord("_")] = 3
for ch in ",./:;?":
    PRIMARY_OF_SYMBOL[ord(ch)] = 5
for ch in "()[]{}":
    PRIMARY_OF_SYMBOL[ord(ch)] = 6
PRIMARY_OF_SYMBOL[0x22] = 7
PRIMARY_OF_SYMBOL[ord("-")] = 8
PRIMARY_OF_SYMBOL[0x27] = 9

# The Latin code points that are symbols although unicodedata may call them letters
# (ª, µ, º): the whole blocks 33-126 and 161-191 apart from letters and digits of ASCII.
LATIN_SYMBOL_BLOCKS = set(range(161, 192)) | {215, 247}

GREEK_LETTERS = "αβγδεζηθικλμνξοπρστυφχψω"  # alphabetical order, primaries 126-149


def single(text, fallback):
    return ord(text) if len(text) == 1 else fallback


def case_partners(c):
    ch = chr(c)
    return single(ch.lower(), c), single(ch.upper(), c)


def base_and_marks(c):
    """The base letter and the combining marks of the full canonical decomposition."""
    decomposed = unicodedata.normalize("NFD", chr(c))
    return decomposed[0], [ord(m) for m in decomposed[1:]]


def latin_entry(c):
    if 0x30 <= c <= 0x39:
        return (c, c, F_DIGIT, 30 + c - 0x30, 0)
    category = unicodedata.category(chr(c))
    is_letter = category in ("Lu", "Ll") and c not in LATIN_SYMBOL_BLOCKS
    if not is_letter:
        return (c, c, F_OTHER, PRIMARY_OF_SYMBOL.get(c, 4), 0)
    lower, upper = case_partners(c)
    if c == 0x0130:
        # The capital I with dot above has no other single-character case form here.
        lower, upper = c, c
    flags = F_LETTER | (F_UPPER if category == "Lu" else F_LOWER)
    if c in SPECIAL_PRIMARY:
        return (lower, upper, flags, SPECIAL_PRIMARY[c], 0)
    if c in MANUAL_LATIN:
        base, accent = MANUAL_LATIN[c]
        check_name(c, base)
    else:
        base, marks = base_and_marks(c)
        if len(marks) > 1:
            raise SystemExit("U+%04X: more than one accent" % c)
        accent = ACCENT_OF_MARK[marks[0]] if marks else 0
    base = base.lower()
    if not "a" <= base <= "z":
        raise SystemExit("U+%04X: base letter %r outside a-z" % (c, base))
    return (lower, upper, flags, 50 + ord(base) - ord("a"), accent)


def check_name(c, base):
    """A manual base letter must agree with the character's name."""
    name = unicodedata.name(chr(c))
    words = re.split(" LETTER | LIGATURE ", name)[1].split(" WITH ")[0].split()
    if base.upper() not in words and not words[0].startswith(base.upper()):
        raise SystemExit("U+%04X (%s): base %r disagrees with the name" % (c, name, base))


def greek_entry(c):
    ch = chr(c)
    category = unicodedata.category(ch) if c not in (907, 909, 930) else "Cn"
    if category not in ("Lu", "Ll"):
        return (c, c, F_OTHER, 1, 0)
    lower, upper = case_partners(c)
    flags = F_LETTER | (F_UPPER if category == "Lu" else F_LOWER)
    if c == 0x03C2:  # final sigma sorts with sigma
        return (lower, 0x03A3, flags, 126 + GREEK_LETTERS.index("σ"), 0)
    base, marks = base_and_marks(c)
    primary = 126 + GREEK_LETTERS.index(base.lower())
    if 0x0308 in marks:
        accent = 4
    elif marks == [0x0301]:
        accent = ACCENT_TONOS
    elif not marks:
        accent = 0
    else:
        raise SystemExit("U+%04X: unexpected marks" % c)
    return (lower, upper, flags, primary, accent)


def cyrillic_entry(c):
    ch = chr(c)
    lower, upper = case_partners(c)
    flags = F_LETTER | (F_UPPER if ch.isupper() else F_LOWER)
    return (lower, upper, flags, 94 + (ord(ch.lower()) - 0x0430), 0)


def render_part(name, first, last, make):
    lines = ["const CharAttr %s[%d] = {" % (name, last - first + 1)]
    for c in range(first, last + 1):
        lower, upper, flags, primary, accent = make(c)
        label = unicodedata.name(chr(c), "U+%04X" % c)
        lines.append("    {%5d, %5d, 0x%02X, %3d, %2d},  // %d %s" %
                     (lower, upper, flags, primary, accent, c, label))
    lines.append("};")
    return lines


def render():
    out = [
        "// The character attribute table: {lower, upper, flags, primary, secondary} per code point.",
        "// Generated by intl/chartab.py from python3's unicodedata (%s) and the library's own" %
        unicodedata.unidata_version,
        "// lists of sort classes; regenerate with `python3 intl/chartab.py > intl/chartabdata.cpp`.",
        '#include "intl/charsvc_impl.hpp"',
        "",
        "// clang-format off",
    ]
    out += render_part("kCharAttrLatin", 0, 382, latin_entry)
    out.append("")
    out += render_part("kCharAttrGreek", 902, 974, greek_entry)
    out.append("")
    out += render_part("kCharAttrCyrillic", 1040, 1103, cyrillic_entry)
    out.append("")
    out.append("const CharAttr kCharAttrDefault = {%d, %d, 0x%02X, 4, 0};" % (NONE, NONE, F_OTHER))
    out.append("// clang-format on")
    return "\n".join(out) + "\n"


def without_version(text):
    return [line for line in text.splitlines() if "unicodedata (" not in line]


def main():
    text = render()
    if len(sys.argv) > 2 and sys.argv[1] == "--check":
        with open(sys.argv[2], encoding="utf-8") as f:
            stored = f.read()
        # The line naming the Unicode version may differ between python3 releases; the data
        # must not.
        if without_version(stored) != without_version(text):
            sys.exit("%s differs from the generated table" % sys.argv[2])
        return
    sys.stdout.write(text)


if __name__ == "__main__":
    main()
