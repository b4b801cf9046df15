// BigInt: its two forms, conversions, arithmetic against the compiler's 128-bit integers and
// python3's int, the long division's add-back step, ordering and decimal text.
#include <quarn/core/bigint.hpp>
#include <quarn/core/string.hpp>

#include "core/bigint_impl.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

typedef __int128 I128;
typedef unsigned __int128 U128;

namespace {

std::string Text(const BigInt& r) {
    String aText = r.GetString();
    return std::string(aText.GetBuffer(), aText.Len());
}

BigInt Parse(const std::string& s) { return BigInt(String(s.data(), USHORT(s.size()))); }

// Sign and magnitude, the model of a BigInt: the magnitude's arithmetic in unsigned __int128
// wraps at 2^128 exactly as BigInt keeps the low 128 bits.
struct SignMag {
    U128 nMag;
    bool bNeg;
};

SignMag Canon(U128 nMag, bool bNeg) { return SignMag{nMag, nMag != 0 && bNeg}; }

BigInt Make(const SignMag& v) {
    USHORT aDigits[8];
    for (int i = 0; i < 8; ++i) aDigits[i] = USHORT(v.nMag >> (16 * i));
    BigInt a;
    BigInt_Impl::SetMagnitude(a, aDigits, 8, v.bNeg);
    return a;
}

SignMag Read(const BigInt& r) {
    USHORT aDigits[8];
    bool bNeg;
    int n = BigInt_Impl::GetMagnitude(r, aDigits, bNeg);
    U128 nMag = 0;
    for (int i = n - 1; i >= 0; --i) nMag = nMag << 16 | aDigits[i];
    return Canon(nMag, bNeg);
}

BigInt Make(I128 n) { return Make(Canon(n < 0 ? U128(0) - U128(n) : U128(n), n < 0)); }

std::string Text(U128 nMag, bool bNeg) {
    std::string s;
    do {
        s.insert(s.begin(), char('0' + int(nMag % 10)));
        nMag /= 10;
    } while (nMag != 0);
    return bNeg ? "-" + s : s;
}

// The form that every public operation must leave: the small form for every value of
// -0x7FFFFFFF..0x7FFFFFFF, otherwise digits without a leading zero.
::testing::AssertionResult IsCanonical(const BigInt& r) {
    SignMag v = Read(r);
    bool bFitsSmall = v.nMag <= 0x7FFFFFFF;
    if (bFitsSmall == BigInt_Impl::IsLarge(r))
        return ::testing::AssertionFailure() << Text(r) << " held in the wrong form";
    if (BigInt_Impl::IsLarge(r)) {
        int n = BigInt_Impl::GetLength(r);
        if (n < 2 || n > 8 || BigInt_Impl::GetDigits(r)[n - 1] == 0)
            return ::testing::AssertionFailure() << Text(r) << " has length " << n;
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult Equals(const BigInt& r, const SignMag& v) {
    if (!IsCanonical(r)) return IsCanonical(r);
    SignMag got = Read(r);
    if (got.nMag != v.nMag || got.bNeg != v.bNeg)
        return ::testing::AssertionFailure()
               << "got " << Text(r) << ", expected " << Text(v.nMag, v.bNeg);
    return ::testing::AssertionSuccess();
}

// Random magnitudes of 1 to 8 digits, the digits drawn mostly from the values where carries,
// borrows and quotient estimates go wrong.
class Operands {
public:
    explicit Operands(unsigned nSeed) : aRng(nSeed) {}
    SignMag Next(int nMaxDigits = 8) {
        static const USHORT aSpecial[] = {0, 1, 2, 0x7FFF, 0x8000, 0x8001, 0xFFFE, 0xFFFF};
        int n = int(aRng() % nMaxDigits) + 1;
        U128 nMag = 0;
        for (int i = 0; i < n; ++i) {
            USHORT d = aRng() % 2 ? aSpecial[aRng() % 8] : USHORT(aRng());
            nMag = nMag << 16 | d;
        }
        return Canon(nMag, aRng() % 2);
    }

private:
    std::mt19937_64 aRng;
};

SignMag Add(SignMag a, SignMag b) {
    if (a.bNeg == b.bNeg) return Canon(a.nMag + b.nMag, a.bNeg);
    if (a.nMag >= b.nMag) return Canon(a.nMag - b.nMag, a.bNeg);
    return Canon(b.nMag - a.nMag, b.bNeg);
}
SignMag Neg(SignMag a) { return Canon(a.nMag, !a.bNeg); }
SignMag Mul(SignMag a, SignMag b) { return Canon(a.nMag * b.nMag, a.bNeg != b.bNeg); }
SignMag Quot(SignMag a, SignMag b) { return Canon(a.nMag / b.nMag, a.bNeg != b.bNeg); }
SignMag Rem(SignMag a, SignMag b) { return Canon(a.nMag % b.nMag, a.bNeg); }

// Runs a python3 program and returns what it prints; empty when python3 is not there.
std::string RunPython(const std::string& sProgram) {
    std::string sCmd = "python3 - 2>/dev/null <<'QUARN_PY_END'\n" + sProgram + "\nQUARN_PY_END\n";
    FILE* f = popen(sCmd.c_str(), "r");
    if (!f) return std::string();
    std::string sOut;
    char aBuf[4096];
    size_t n;
    while ((n = fread(aBuf, 1, sizeof(aBuf), f)) > 0) sOut.append(aBuf, n);
    return pclose(f) == 0 ? sOut : std::string();
}

}  // namespace

// gtest prints values of failed expectations through this.
void PrintTo(const BigInt& r, std::ostream* os) { *os << Text(r); }

namespace {

TEST(BigIntForm, ConstructorsChooseTheForm) {
    struct Case {
        BigInt aVal;
        const char* pText;
        bool bLarge;
    } aCases[] = {
        {BigInt(LONG(0)), "0", false},
        {BigInt(LONG(0x7FFFFFFF)), "2147483647", false},
        {BigInt(LONG(-0x7FFFFFFF)), "-2147483647", false},
        {BigInt(std::numeric_limits<LONG>::min()), "-2147483648", true},
        {BigInt(ULONG(0x7FFFFFFF)), "2147483647", false},
        {BigInt(ULONG(0x80000000)), "2147483648", true},
        {BigInt(ULONG(0xFFFFFFFF)), "4294967295", true},
        {BigInt(5L), "5", false},
        {BigInt(4000000000UL), "4000000000", true},
    };
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.pText);
        EXPECT_EQ(Text(c.aVal), c.pText);
        EXPECT_EQ(BigInt_Impl::IsLarge(c.aVal), c.bLarge);
        EXPECT_TRUE(IsCanonical(c.aVal));
        EXPECT_TRUE(c.aVal.IsSet());
    }
    EXPECT_EQ(BigInt_Impl::GetLength(BigInt(std::numeric_limits<LONG>::min())), 2);
}

TEST(BigIntForm, DefaultIsZeroAndNotSetUntilGivenAValue) {
    BigInt a;
    EXPECT_TRUE(a.IsZero());
    EXPECT_FALSE(a.IsSet());
    BigInt aCopy(a);
    EXPECT_FALSE(aCopy.IsSet());
    a += BigInt(LONG(0));
    EXPECT_TRUE(a.IsSet());
    BigInt b;
    b = BigInt(LONG(3));
    EXPECT_TRUE(b.IsSet());
    BigInt c;
    c /= BigInt(LONG(0));  // changes nothing, the flag included
    EXPECT_FALSE(c.IsSet());
}

TEST(BigIntForm, CrossingTheSmallLimitChangesFormBothWays) {
    BigInt a(LONG(0x7FFFFFFF));
    a += BigInt(LONG(1));
    EXPECT_TRUE(BigInt_Impl::IsLarge(a));
    EXPECT_EQ(BigInt_Impl::GetLength(a), 2);
    EXPECT_EQ(Text(a), "2147483648");
    a -= BigInt(LONG(1));
    EXPECT_FALSE(BigInt_Impl::IsLarge(a));
    EXPECT_EQ(LONG(a), 0x7FFFFFFF);

    BigInt b(LONG(-0x7FFFFFFF));
    b -= BigInt(LONG(1));
    EXPECT_TRUE(BigInt_Impl::IsLarge(b));
    EXPECT_TRUE(b.IsLong());
    b += BigInt(LONG(1));
    EXPECT_FALSE(BigInt_Impl::IsLarge(b));

    // A large product that cancels back down ends small.
    BigInt c(ULONG(0xFFFFFFFF));
    c *= c;
    c -= c;
    EXPECT_TRUE(c.IsZero());
    EXPECT_TRUE(IsCanonical(c));
}

TEST(BigIntConvert, FromDouble) {
    const double fTwo128 = std::ldexp(1.0, 128);
    struct Case {
        double fVal;
        const char* pText;
    } aCases[] = {
        {0.0, "0"},
        {0.9, "0"},
        {-0.9, "0"},
        {-1.5, "-1"},
        {65535.99, "65535"},
        {65536.0, "65536"},
        {70000.5, "70000"},
        {2147483648.0, "2147483648"},
        {-2147483648.0, "-2147483648"},
        {4294967296.0, "4294967296"},
        {std::ldexp(1.0, 100), "1267650600228229401496703205376"},
        {1e30, "1000000000000000019884624838656"},  // python3: int(1e30)
        {-std::ldexp(1.0, 127), "-170141183460469231731687303715884105728"},
        // 2^128 and above keep their low 128 bits.
        {fTwo128, "0"},
        {fTwo128 + std::ldexp(1.0, 80), "1208925819614629174706176"},
        {std::ldexp(1.0, 200), "0"},
        {std::numeric_limits<double>::quiet_NaN(), "0"},
        {std::numeric_limits<double>::infinity(), "0"},
        {-std::numeric_limits<double>::infinity(), "0"},
    };
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.fVal);
        BigInt a(c.fVal);
        EXPECT_EQ(Text(a), c.pText);
        EXPECT_TRUE(IsCanonical(a));
    }
}

TEST(BigIntConvert, ToMachineTypes) {
    struct Case {
        I128 nVal;
        ULONG nUnsigned;
        LONG nLong;
        bool bIsLong;
    } aCases[] = {
        {0, 0, 0, true},
        {-1, 0xFFFFFFFF, -1, true},
        {0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, true},
        {-I128(0x80000000), 0x80000000, std::numeric_limits<LONG>::min(), true},
        {I128(0x80000000), 0x80000000, 0, false},
        {I128(0xFFFFFFFF), 0xFFFFFFFF, 0, false},
        {-I128(0xFFFFFFFF), 0xFFFFFFFF, 0, false},  // two digits: the sign is not applied
        {I128(1) << 32, 0, 0, false},
        {-(I128(1) << 100), 0, 0, false},
    };
    for (const Case& c : aCases) {
        BigInt a = Make(c.nVal);
        SCOPED_TRACE(Text(a));
        EXPECT_EQ(ULONG(a), c.nUnsigned);
        EXPECT_EQ(LONG(a), c.nLong);
        EXPECT_EQ(bool(a.IsLong()), c.bIsLong);
        EXPECT_EQ(double(a), double(c.nVal));
        EXPECT_EQ(bool(a.IsNeg()), c.nVal < 0);
    }
}

TEST(BigIntArith, RandomOperandsAgainstInt128) {
    Operands aGen(20261221);
    for (int nRound = 0; nRound < 20000; ++nRound) {
        SignMag a = aGen.Next(), b = aGen.Next();
        BigInt x = Make(a), y = Make(b);
        SCOPED_TRACE(Text(x) + " and " + Text(y));

        BigInt r = x;
        r += y;
        ASSERT_TRUE(Equals(r, Add(a, b)));
        r = x;
        r -= y;
        ASSERT_TRUE(Equals(r, Add(a, Neg(b))));
        r = x;
        r *= y;
        ASSERT_TRUE(Equals(r, Mul(a, b)));
        if (b.nMag != 0) {
            r = x;
            r /= y;
            ASSERT_TRUE(Equals(r, Quot(a, b)));
            r = x;
            r %= y;
            ASSERT_TRUE(Equals(r, Rem(a, b)));
        }

        // Where the values fit in the signed type, its operators judge directly; they
        // truncate division toward zero as BigInt does.
        const U128 nLimit = U128(1) << 126;
        if (a.nMag < nLimit && b.nMag < nLimit) {
            I128 n = a.bNeg ? -I128(a.nMag) : I128(a.nMag);
            I128 m = b.bNeg ? -I128(b.nMag) : I128(b.nMag);
            ASSERT_EQ(Text(BigInt(x) += y), Text(Make(n + m)));
            ASSERT_EQ(Text(BigInt(x) -= y), Text(Make(n - m)));
            I128 p;
            if (!__builtin_mul_overflow(n, m, &p)) {
                ASSERT_EQ(Text(BigInt(x) *= y), Text(Make(p)));
            }
            if (m != 0) {
                ASSERT_EQ(Text(BigInt(x) /= y), Text(Make(n / m)));
                ASSERT_EQ(Text(BigInt(x) %= y), Text(Make(n % m)));
            }
        }
    }
}

TEST(BigIntArith, SmallOperandsAroundTheFastPathLimits) {
    // Every pair of these crosses some operator's switch between machine arithmetic and
    // digits.
    const LONG aVals[] = {0,          1,           -1,          0x7FFF,      -0x7FFF,
                          0x8000,     -0x8000,     0xFFFF,      0x10000,     -0x10000,
                          0x3FFFFFFF, -0x3FFFFFFF, 0x40000000,  -0x40000000, 0x7FFFFFFF,
                          -0x7FFFFFFF, std::numeric_limits<LONG>::min(), 46341, -46341};
    for (LONG n : aVals) {
        for (LONG m : aVals) {
            SCOPED_TRACE(std::to_string(n) + " and " + std::to_string(m));
            BigInt x(n), y(m);
            EXPECT_TRUE(Equals(BigInt(x) += y, Read(Make(I128(n) + m))));
            EXPECT_TRUE(Equals(BigInt(x) -= y, Read(Make(I128(n) - m))));
            EXPECT_TRUE(Equals(BigInt(x) *= y, Read(Make(I128(n) * m))));
            if (m != 0) {
                EXPECT_TRUE(Equals(BigInt(x) /= y, Read(Make(I128(n) / m))));
                EXPECT_TRUE(Equals(BigInt(x) %= y, Read(Make(I128(n) % m))));
            }
        }
    }
}

// Operand pairs for which the quotient digit estimated from the top two remainder digits and
// corrected against the next divisor digit is still one too large, so the long division must
// add the divisor back.  Found by this python3 program (it follows the division digit by
// digit and reports where the partial remainder goes below zero):
//
//   import random
//   B = 1 << 16
//   def digits(x):
//       d = []
//       while x: d.append(x & 0xFFFF); x >>= 16
//       return d or [0]
//   def needs_add_back(u, v):
//       ud, vd = digits(u), digits(v)
//       n = len(vd)
//       if n < 2 or u < v: return False
//       norm = B // (vd[-1] + 1)
//       un = (digits(u * norm) + [0] * (len(ud) + 1))[:len(ud) + 1]
//       vn = digits(v * norm)
//       for j in range(len(ud) - n, -1, -1):
//           num = un[j + n] * B + un[j + n - 1]
//           qhat, rhat = divmod(num, vn[-1])
//           while qhat >= B or qhat * vn[-2] > rhat * B + un[j + n - 2]:
//               qhat -= 1; rhat += vn[-1]
//               if rhat >= B: break
//           part = sum(d << (16 * i) for i, d in enumerate(un[j:j + n + 1]))
//           rest = part - qhat * sum(d << (16 * i) for i, d in enumerate(vn))
//           if rest < 0: return True
//           un[j:j + n + 1] = (digits(rest) + [0] * (n + 1))[:n + 1]
//       return False
//   rng = random.Random(1)
//   special = [0, 1, 2, 0x7FFF, 0x8000, 0x8001, 0xFFFE, 0xFFFF]
//   def rnd(k):
//       return sum((rng.choice(special) if rng.random() < 0.6 else rng.randrange(B))
//                  << (16 * i) for i in range(k))
//   found = {}
//   while len(found) < 14:
//       nv = rng.randint(2, 7); nu = rng.randint(nv, 8)
//       u, v = rnd(nu), rnd(nv)
//       if v >> (16 * (nv - 1)) == 0 or u >> (16 * (nu - 1)) == 0: continue
//       if (nu, nv) not in found and needs_add_back(u, v): found[(nu, nv)] = (u, v)
//   for k in sorted(found): print(hex(found[k][0]), hex(found[k][1]))
// clang-format off
const struct {
    const char* pDividend;
    const char* pDivisor;
} aAddBackCases[] = {
    {"0xfffffffe0001ea89", "0x180017fff"},
    {"0xffff80000002fffe082bf89d", "0xffff8000e955"},
    {"0xfffe800080017fff192dffff", "0xffff800000027e1f"},
    {"0x7ffffffefffeffff1c1e8600", "0x10002000231f7ffaaffff"},
    {"0xfffe00027fff00007fff80018001", "0xfffe00028001"},
    {"0xfffe000280018000000120640002", "0x8000000180018001"},
    {"0xffffffff039d0d617fff00000002", "0x80010001fffff9ac4de2"},
    {"0x7fff0000ffff7fff886ff5098000", "0x8000000100028001b0434082"},
    {"0xfffe000080010002ebbffffe984a", "0x1000000018d190002ffff289c"},
    {"0xffff8000cd1a000284c8fffefa52346a", "0x800000007d8e"},
    {"0x27ffffffe49ad00010000fffedb9e", "0x80010001cf58f6b2"},
    {"0xffff7fff0002fffe00000cb57f9b7fff", "0x7fff8000ffffd8b0f741"},
    {"0x1fffe0002341a00007fff800079ce", "0xffff0001fffe7a34fffeffff"},
    {"0xffff7fff00017fff2b427fff7fffffff", "0xffff7fff0001ffff94509f210001"},
};
// clang-format on

U128 FromHex(const char* p) {
    U128 n = 0;
    for (p += 2; *p; ++p) n = n << 4 | U128(*p <= '9' ? *p - '0' : *p - 'a' + 10);
    return n;
}

TEST(BigIntArith, LongDivisionAddBack) {
    for (const auto& c : aAddBackCases) {
        // Each sign combination; the eight-digit dividends need the ninth working digit.
        const U128 nU = FromHex(c.pDividend), nV = FromHex(c.pDivisor);
        for (int nSigns = 0; nSigns < 4; ++nSigns) {
            SignMag a = Canon(nU, nSigns & 1), b = Canon(nV, nSigns & 2);
            SCOPED_TRACE(Text(Make(a)) + " / " + Text(Make(b)));
            BigInt q = Make(a), r;
            q.DivideWithRemainder(Make(b), r);
            EXPECT_TRUE(Equals(q, Quot(a, b)));
            EXPECT_TRUE(Equals(r, Rem(a, b)));
            EXPECT_TRUE(Equals(BigInt(Make(a)) /= Make(b), Quot(a, b)));
            EXPECT_TRUE(Equals(BigInt(Make(a)) %= Make(b), Rem(a, b)));
            // The quotient times the divisor plus the remainder gives the dividend back.
            BigInt aBack = q;
            aBack *= Make(b);
            aBack += r;
            EXPECT_TRUE(Equals(aBack, a));
        }
    }
}

TEST(BigIntArith, DivisionByZeroChangesNothing) {
    const BigInt aVals[] = {BigInt(LONG(0)), BigInt(LONG(-7)), Make(I128(1) << 40),
                            Make(-(I128(3) << 100))};
    for (const BigInt& aVal : aVals) {
        SCOPED_TRACE(Text(aVal));
        BigInt a = aVal;
        a /= BigInt(LONG(0));
        EXPECT_EQ(a, aVal);
        a %= BigInt(LONG(0));
        EXPECT_EQ(a, aVal);
        BigInt aRem(LONG(99));
        a.DivideWithRemainder(BigInt(LONG(0)), aRem);
        EXPECT_EQ(a, aVal);
        EXPECT_EQ(aRem, BigInt(LONG(99)));
    }
}

TEST(BigIntArith, RemainderTakesTheDividendsSign) {
    // A large negative dividend by a one-digit and by a two-digit divisor, of either sign.
    const BigInt aDividend = Make(-((I128(1) << 90) + 123456789));
    const I128 nDividend = -((I128(1) << 90) + 123456789);
    for (LONG nDivisor : {7, -7, 100000, -100000, 65535, 65536}) {
        SCOPED_TRACE(nDivisor);
        BigInt r = aDividend;
        r %= BigInt(nDivisor);
        EXPECT_TRUE(r < BigInt(LONG(1)));
        EXPECT_EQ(Text(r), Text(Make(nDividend % nDivisor)));
    }
    BigInt r = aDividend;
    r %= aDividend;
    EXPECT_TRUE(r.IsZero());
}

TEST(BigIntArith, DivideWithRemainderMatchesTheOperators) {
    Operands aGen(7);
    for (int i = 0; i < 2000; ++i) {
        SignMag a = aGen.Next(), b = aGen.Next(i % 2 ? 8 : 3);
        if (b.nMag == 0) continue;
        BigInt q = Make(a), r(LONG(12345));
        q.DivideWithRemainder(Make(b), r);
        ASSERT_TRUE(Equals(q, Quot(a, b)));
        ASSERT_TRUE(Equals(r, Rem(a, b)));
    }
    // The divisor may be the remainder's target.
    BigInt q(LONG(100)), d(LONG(7));
    q.DivideWithRemainder(d, d);
    EXPECT_EQ(q, BigInt(LONG(14)));
    EXPECT_EQ(d, BigInt(LONG(2)));
    // Dividing a value by itself.
    BigInt x = Make(I128(1) << 70);
    x /= x;
    EXPECT_EQ(x, BigInt(LONG(1)));
}

TEST(BigIntArith, OverflowKeepsTheLow128Bits) {
    BigInt aMax = Make(Canon(~U128(0), false));  // 2^128 - 1
    BigInt a = aMax;
    a += BigInt(LONG(1));
    EXPECT_TRUE(a.IsZero());
    a = aMax;
    a *= aMax;  // (2^128 - 1)^2 = 1 modulo 2^128
    EXPECT_EQ(a, BigInt(LONG(1)));
    a = Make(Canon(~U128(0), true));
    a -= BigInt(LONG(2));  // -(2^128 + 1)
    EXPECT_EQ(a, BigInt(LONG(-1)));
    EXPECT_EQ(Text(Parse("340282366920938463463374607431768211457")), "1");  // 2^128 + 1
}

TEST(BigIntCompare, OrderAcrossForms) {
    // Ascending; negative large values order by length reversed.
    const BigInt aSorted[] = {
        Make(-(I128(1) << 120)), Make(-(I128(1) << 64)), Make(-(I128(0x1234) << 48)),
        Make(-(I128(1) << 32) - 1), Make(-(I128(1) << 32)), BigInt(std::numeric_limits<LONG>::min()),
        BigInt(LONG(-0x7FFFFFFF)), BigInt(LONG(-65536)), BigInt(LONG(-1)), BigInt(LONG(0)),
        BigInt(LONG(1)), BigInt(LONG(0x7FFFFFFF)), BigInt(ULONG(0x80000000)),
        Make(I128(1) << 32), Make((I128(1) << 32) + 1), Make(I128(0x1234) << 48),
        Make(I128(1) << 64), Make(I128(1) << 120),
    };
    const int n = int(sizeof(aSorted) / sizeof(aSorted[0]));
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            SCOPED_TRACE(Text(aSorted[i]) + " vs " + Text(aSorted[j]));
            EXPECT_EQ(aSorted[i] == aSorted[j], i == j);
            EXPECT_EQ(aSorted[i] < aSorted[j], i < j);
            EXPECT_EQ(aSorted[i] > aSorted[j], i > j);
        }
    }
}

TEST(BigIntText, ParseStopsAtAZeroByte) {
    EXPECT_EQ(Text(BigInt(String("12\0" "34", 5))), "12");
    EXPECT_EQ(Text(BigInt(String())), "0");
}

TEST(BigIntText, Parse) {
    struct Case {
        const char* pIn;
        const char* pOut;
    } aCases[] = {
        {"  -123abc", "-123"},
        {"+5", "0"},
        {"", "0"},
        {"-", "0"},
        {"abc", "0"},
        {"- 5", "0"},
        {"\t\n\r\v\f42", "42"},
        {"--1", "0"},
        {"007", "7"},
        {"-0", "0"},
        {"2147483648", "2147483648"},
        {"-2147483648", "-2147483648"},
        {"123456789012345678901234567890", "123456789012345678901234567890"},
        {"340282366920938463463374607431768211455", "340282366920938463463374607431768211455"},
        {"340282366920938463463374607431768211456", "0"},  // 2^128
    };
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.pIn);
        BigInt a = Parse(c.pIn);
        EXPECT_EQ(Text(a), c.pOut);
        EXPECT_TRUE(IsCanonical(a));
        EXPECT_TRUE(a.IsSet());
    }
}

TEST(BigIntText, FormatPadsInnerGroups) {
    struct Case {
        I128 nVal;
        const char* pText;
    } aCases[] = {
        {I128(1) << 32, "4294967296"},
        {I128(1000000000) * 1000000000, "1000000000000000000"},
        {-(I128(1000000000) * 1000000000), "-1000000000000000000"},
        {I128(1000000000) * 1000000000 * 1000000000 + 7, "1000000000000000000000000007"},
        {I128(2147483648), "2147483648"},
        {-I128(2147483648), "-2147483648"},
        {I128(999999999) * 1000000000 + 999999999, "999999999999999999"},
    };
    for (const Case& c : aCases) EXPECT_EQ(Text(Make(c.nVal)), c.pText);
    EXPECT_EQ(Text(Make(Canon(~U128(0), true))), "-340282366920938463463374607431768211455");
}

// python3's int judges text in both directions and every operator, values beyond 2^127 and
// results beyond 2^128 included.  Division follows C: the quotient truncated toward zero, the
// remainder with the dividend's sign.
TEST(BigIntArith, AgainstPythonInt) {
    const std::string sOut = RunPython(R"PY(
import random
rng = random.Random(4711)
M = 1 << 128
def wrap(x):
    return -((-x) % M) if x < 0 else x % M
def operand():
    k = rng.choice([8, 16, 31, 32, 33, 48, 64, 96, 127, 128])
    x = rng.getrandbits(k)
    if rng.random() < 0.3:
        x = (1 << k) - 1 - rng.getrandbits(rng.randint(0, 16))
    return -x if rng.random() < 0.5 else x
for _ in range(3000):
    a, b = operand(), operand()
    if b == 0:
        q, r = a, a
    else:
        q = abs(a) // abs(b)
        if (a < 0) != (b < 0):
            q = -q
        r = a - b * q
    print(a, b, wrap(a + b), wrap(a - b), wrap(a * b), q, r)
for _ in range(200):
    digits = "".join(rng.choice("0123456789") for _ in range(rng.randint(30, 60)))
    text = rng.choice(["", "-", " ", " -"]) + digits + rng.choice(["", "x", " 1"])
    value = int(digits)
    print("T", text.replace(" ", "_"), wrap(-value if "-" in text else value))
)PY");
    if (sOut.empty()) GTEST_SKIP() << "python3 is not available";
    std::istringstream aLines(sOut);
    std::string sLine;
    int nLines = 0;
    while (std::getline(aLines, sLine)) {
        ++nLines;
        std::istringstream aFields(sLine);
        std::vector<std::string> aF;
        std::string sField;
        while (aFields >> sField) aF.push_back(sField);
        SCOPED_TRACE(sLine);
        if (aF[0] == "T") {
            std::string sText = aF[1];
            for (char& c : sText)
                if (c == '_') c = ' ';
            ASSERT_EQ(Text(Parse(sText)), aF[2]);
            continue;
        }
        ASSERT_EQ(aF.size(), 7u);
        const BigInt a = Parse(aF[0]), b = Parse(aF[1]);
        ASSERT_EQ(Text(a), aF[0]);
        ASSERT_EQ(Text(BigInt(a) += b), aF[2]);
        ASSERT_EQ(Text(BigInt(a) -= b), aF[3]);
        ASSERT_EQ(Text(BigInt(a) *= b), aF[4]);
        ASSERT_EQ(Text(BigInt(a) /= b), aF[5]);
        ASSERT_EQ(Text(BigInt(a) %= b), aF[6]);
    }
    EXPECT_GT(nLines, 0);
}

}  // namespace
