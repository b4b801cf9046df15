// Runs the String operations that take arbitrary outside text against plain byte-by-byte
// models: search forward and backward for bytes, byte sets and patterns (with the C library's
// rule that a zero byte ends a pattern), replacement of every match (also with the string
// itself as pattern or replacement), prefix match, token count, line-end conversion, the
// case-blind comparisons over long equal runs, and the numbers read from text.
//
// Layout: byte 0 a search byte, byte 1 the pattern length, byte 2 the replacement length,
// byte 3 a start index and flags; then the pattern, the replacement and the text.
#include <quarn/core/string.hpp>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::string Std(const String& r) { return std::string(r.GetBuffer(), r.Len()); }

String Make(const std::string& r) { return String(r.data(), USHORT(r.size())); }

// The first p >= nFrom where the pattern fits and its bytes up to and including its first zero
// byte match.
size_t FindModel(const std::string& t, const std::string& pat, size_t nFrom) {
    if (pat.empty() || nFrom >= t.size() || pat.size() > t.size()) return STRING_NOTFOUND;
    size_t nCmp = strnlen(pat.data(), pat.size());
    if (nCmp < pat.size()) ++nCmp;
    for (size_t p = nFrom; p + pat.size() <= t.size(); ++p)
        if (std::memcmp(t.data() + p, pat.data(), nCmp) == 0) return p;
    return STRING_NOTFOUND;
}

// Every match replaced, searching on behind each match; false when the result would pass
// the length limit (a case with rules of its own).
bool ReplaceAllModel(const std::string& t, const std::string& pat, const std::string& rep,
                     std::string& rOut) {
    rOut.clear();
    size_t nDone = 0;
    for (size_t p = FindModel(t, pat, 0); p != STRING_NOTFOUND;
         p = FindModel(t, pat, p + pat.size())) {
        rOut.append(t, nDone, p - nDone);
        rOut += rep;
        nDone = p + pat.size();
    }
    rOut.append(t, nDone, std::string::npos);
    return rOut.size() <= STRING_MAXLEN;
}

int Lower(char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    return static_cast<signed char>(u >= 'A' && u <= 'Z' ? u + 32 : u);
}

// strncasecmp over signed bytes, ASCII letters only.
int CaseBlindModel(const char* a, const char* b, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        const int x = Lower(a[i]), y = Lower(b[i]);
        if (x != y) return x - y;
        if (!x) break;
    }
    return 0;
}

StringCompare Order(int n) {
    return n == 0 ? COMPARE_EQUAL : (n < 0 ? COMPARE_GREATER : COMPARE_LESS);
}

int Sign(int n) { return (n > 0) - (n < 0); }

std::string LineEndModel(const std::string& t, LineEnd e) {
    const char* pEnd = e == LINEEND_CR ? "\r" : (e == LINEEND_LF ? "\n" : "\r\n");
    std::string r;
    for (size_t i = 0; i < t.size();) {
        if (t[i] == '\r' || t[i] == '\n') {
            const bool bPair =
                i + 1 < t.size() && (t[i + 1] == '\r' || t[i + 1] == '\n') && t[i + 1] != t[i];
            r += pEnd;
            i += bPair ? 2 : 1;
        } else {
            r += t[i++];
        }
    }
    return r;
}

void CheckSearch(const String& s, const std::string& t, char c, const std::string& pat,
                 USHORT nIndex) {
    if (s.Search(Make(pat), nIndex) != FindModel(t, pat, nIndex)) __builtin_trap();
    const size_t nChar = nIndex < t.size() ? t.find(c, nIndex) : std::string::npos;
    if (s.Search(c, nIndex) != (nChar == std::string::npos ? STRING_NOTFOUND : nChar))
        __builtin_trap();
    const size_t nBefore = nIndex < t.size() ? nIndex : t.size();
    const size_t nBack = nBefore ? t.rfind(c, nBefore - 1) : std::string::npos;
    if (s.SearchBackward(c, nIndex) != (nBack == std::string::npos ? STRING_NOTFOUND : nBack))
        __builtin_trap();
    // The set is the pattern up to its first zero byte.
    const std::string aSet(pat.c_str());
    const size_t nAny = aSet.empty() || nIndex >= t.size() ? std::string::npos
                                                          : t.find_first_of(aSet, nIndex);
    if (s.SearchChar(aSet.c_str(), nIndex) != (nAny == std::string::npos ? STRING_NOTFOUND : nAny))
        __builtin_trap();
}

void CheckReplace(const std::string& t, const std::string& pat, const std::string& rep) {
    std::string aWant;
    String s = Make(t);
    s.SearchAndReplaceAll(Make(pat), Make(rep));
    if (ReplaceAllModel(t, pat, rep, aWant) && Std(s) != aWant) __builtin_trap();
    if (s.Len() > STRING_MAXLEN || s.GetBuffer()[s.Len()] != 0) __builtin_trap();

    // The string itself as the replacement and as the pattern.
    String r = Make(t);
    r.SearchAndReplaceAll(Make(pat), r);
    if (ReplaceAllModel(t, pat, t, aWant) && Std(r) != aWant) __builtin_trap();
    String q = Make(t);
    q.SearchAndReplaceAll(q, Make(rep));
    if (ReplaceAllModel(t, t, rep, aWant) && Std(q) != aWant) __builtin_trap();
}

void CheckCompare(const std::string& t, const std::string& u, USHORT nLen) {
    const String a = Make(t), b = Make(u);
    // Both blocks end in a zero byte; the comparison stops at the first one.
    const size_t n = std::min(t.size(), u.size()) + 1;
    if (a.ICompare(b) != Order(CaseBlindModel(a.GetBuffer(), b.GetBuffer(), n))) __builtin_trap();
    if (a.ICompare(b, nLen) !=
        Order(CaseBlindModel(a.GetBuffer(), b.GetBuffer(), std::min<size_t>(n, nLen))))
        __builtin_trap();
    if (a.ICompare(b.GetBuffer()) != a.ICompare(b)) __builtin_trap();
    if (Sign(rkstricmp(a.GetBuffer(), b.GetBuffer())) !=
        Sign(CaseBlindModel(a.GetBuffer(), b.GetBuffer(), n)))
        __builtin_trap();
    if (a.Compare(b) != Order(std::strcmp(a.GetBuffer(), b.GetBuffer()))) __builtin_trap();
}

void CheckNumbers(const String& s) {
    const char* p = s.GetBuffer();
    errno = 0;
    long long n = std::strtoll(p, nullptr, 10);
    if (n > INT32_MAX) n = INT32_MAX;
    if (n < INT32_MIN) n = INT32_MIN;
    if (int(s) != n || long(s) != n) __builtin_trap();
    if (short(s) != short(n)) __builtin_trap();
    uint32_t u = 0;
    for (const char* q = p; *q >= '0' && *q <= '9'; ++q) u = u * 10 + uint32_t(*q - '0');
    if ((unsigned long)(s) != u || (unsigned short)(s) != USHORT(u)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4 || size > 70000) return 0;
    const char c = char(data[0]);
    size_t nPat = data[1], nRep = data[2];
    const uint8_t nFlags = data[3];
    const char* p = reinterpret_cast<const char*>(data + 4);
    size_t nLeft = size - 4;
    nPat = std::min(nPat, nLeft);
    const std::string pat(p, nPat);
    p += nPat, nLeft -= nPat;
    nRep = std::min(nRep, nLeft);
    const std::string rep(p, nRep);
    p += nRep, nLeft -= nRep;
    const std::string t(p, std::min<size_t>(nLeft, STRING_MAXLEN));
    const String s = Make(t);

    const USHORT nIndex = USHORT((nFlags & 0x80) ? t.size() * (nFlags & 0x7F) / 128 : nFlags & 0x7F);
    CheckSearch(s, t, c, pat, nIndex);
    CheckReplace(t, pat, rep);

    // Prefix match and tokens.
    const String aPat = Make(pat);
    USHORT nMatch = 0;
    while (nMatch < t.size() && nMatch <= pat.size() && t[nMatch] == aPat.GetBuffer()[nMatch])
        ++nMatch;
    if (s.Match(aPat) != (nMatch < t.size() ? nMatch : STRING_NOTFOUND)) __builtin_trap();
    if (t.size()) {
        const std::string aText(t.c_str());
        size_t nTokens = 1;
        for (char x : aText) nTokens += x == c;
        if (s.GetTokenCount(c) != nTokens) __builtin_trap();
    }

    for (LineEnd e : {LINEEND_CR, LINEEND_LF, LINEEND_CRLF}) {
        String l = s;
        l.ConvertLineEnd(e);
        const std::string aWant = LineEndModel(t, e);
        if (aWant.size() < STRING_MAXLEN ? Std(l) != aWant : Std(l) != t) __builtin_trap();
    }

    // The text against a copy with the case of some letters flipped and, with flag 0x40, one
    // byte changed, so that long equal runs reach the block comparisons.
    std::string u = t;
    for (size_t i = 0; i < rep.size() && !u.empty(); ++i) {
        const size_t at = (size_t(uint8_t(rep[i])) * 257 + i * 131) % u.size();
        if ((u[at] | 0x20) >= 'a' && (u[at] | 0x20) <= 'z') u[at] ^= 0x20;
    }
    if ((nFlags & 0x40) && !u.empty()) u[nIndex % u.size()] = c;
    CheckCompare(t, u, USHORT(nPat * 37));
    CheckCompare(u, t, USHORT(nRep * 37));
    CheckCompare(t, pat, STRING_LEN);

    CheckNumbers(s);
    return 0;
}
