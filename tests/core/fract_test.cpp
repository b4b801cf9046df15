// Fraction: construction and reduction, the invalid value 0/-1, terms of -2147483648,
// arithmetic and ordering against python3's fractions module, ReduceInaccurate and the stream
// form.
#include <quarn/core/fract.hpp>
#include <quarn/stream/memstream.hpp>
#include <quarn/stream/stream.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

// gtest prints values of failed expectations through this.
void PrintTo(const Fraction& r, std::ostream* os) {
    *os << r.GetNumerator() << "/" << r.GetDenominator();
}

namespace {

// MIN has no positive twin: negating it needs 2147483648, one more than MAX. Most of the edge rows
// below turn on a sign that has to move off a term with this value.
constexpr LONG MIN = std::numeric_limits<LONG>::min();
constexpr LONG MAX = std::numeric_limits<LONG>::max();

// A bare pair with no reduction or validity rule of its own, so a table can spell out forms that
// the Fraction constructor would change, such as 0/-1.
struct Terms {
    LONG nNum;
    LONG nDen;
};

::testing::AssertionResult Is(const Fraction& r, Terms t) {
    // Terms are compared, not values. Fraction's own == is false for invalid operands, and it
    // could not tell a reduced result from an unreduced one of equal value.
    if (r.GetNumerator() == t.nNum && r.GetDenominator() == t.nDen)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << r.GetNumerator() << "/" << r.GetDenominator()
                                         << ", expected " << t.nNum << "/" << t.nDen;
}

// What Fraction(MIN, -1) yields. It cannot be had by passing 0 and -1 to the constructor, which
// moves the sign and gives 0/1.
const Terms INVALID = {0, -1};

// Runs a python3 program and returns what it prints; empty when python3 is not there.
std::string RunPython(const std::string& sProgram) {
    // The quoted delimiter stops the shell from expanding anything in the program, so quotes,
    // dollar signs and backslashes reach python3 as written. No program line may equal the
    // delimiter itself.
    std::string sCmd = "python3 - 2>/dev/null <<'QUARN_PY_END'\n" + sProgram + "\nQUARN_PY_END\n";
    FILE* f = popen(sCmd.c_str(), "r");
    if (!f) return std::string();
    std::string sOut;
    char aBuf[4096];
    // The read count bounds the append, as fread adds no terminating zero.
    size_t n;
    while ((n = fread(aBuf, 1, sizeof(aBuf), f)) > 0) sOut.append(aBuf, n);
    // Partial output is dropped when the program exits with an error, so a python3 failure looks
    // the same to callers as a missing python3 and leads to a skip.
    return pclose(f) == 0 ? sOut : std::string();
}

// Reduction works on magnitudes and the sign ends up on the numerator. For 4/MIN that is
// 4/2147483648, which reduces to 1/536870912 and becomes -1/536870912. For 1/MIN nothing cancels,
// 2147483648 does not fit as a denominator and the result is 0/-1. 0/MIN fails the same way,
// because a zero numerator does not cancel the denominator first.
TEST(FractionConstruct, FromTwoTerms) {
    struct Case {
        LONG nNum, nDen;
        Terms aExpected;
    } aCases[] = {
        {3, -6, {-1, 2}},
        {-3, -6, {1, 2}},
        {12, 18, {2, 3}},
        {5, 0, {5, 0}},  // kept, and invalid
        {0, 5, {0, 5}},  // 0/n is never reduced
        {0, -5, {0, 5}},
        {7, 1, {7, 1}},
        {MAX, MAX, {1, 1}},
        // -2147483648 has no negation in 32 bits.
        {MIN, 1, {MIN, 1}},
        {MIN, -1, INVALID},
        {MIN, -2, {1073741824, 1}},
        {MIN, 6, {-1073741824, 3}},
        {MIN, MIN, {1, 1}},
        {1, MIN, INVALID},
        {4, MIN, {-1, 536870912}},
        {0, MIN, INVALID},
    };
    for (const Case& c : aCases) {
        SCOPED_TRACE(std::to_string(c.nNum) + "/" + std::to_string(c.nDen));
        Fraction f(c.nNum, c.nDen);
        EXPECT_TRUE(Is(f, c.aExpected));
        // Validity is just a positive denominator, which rules out both the marker 0/-1 and a kept
        // 5/0.
        EXPECT_EQ(bool(f.IsValid()), c.aExpected.nDen > 0);
    }
    EXPECT_TRUE(Is(Fraction(), {0, 1}));
    // Arguments of type long get the same reduction: the common factor 2 goes.
    EXPECT_TRUE(Is(Fraction(6L, 4L), {3, 2}));
}

// The value is scaled by ten while it still fits, up to a denominator of 1000000000, then
// truncated and reduced. 0.1 becomes 100000000/1000000000, hence 1/10, while 1e-12 truncates to a
// zero numerator and keeps the full denominator. 21474836.47 stops at a scale of ten: 214748364/10
// reduces to 107374182/5. Both ends of the 32-bit range are accepted, but half a unit beyond
// either is invalid and not truncated back into range.
TEST(FractionConstruct, FromDouble) {
    struct Case {
        double fVal;
        Terms aExpected;
    } aCases[] = {
        {0.5, {1, 2}},
        {0.0, {0, 1000000000}},
        {1e-12, {0, 1000000000}},
        {-0.75, {-3, 4}},
        {1.25, {5, 4}},
        {0.1, {1, 10}},
        {3.0, {3, 1}},
        {1.0 / 3.0, {333333333, 1000000000}},
        // The scaling by ten is done in doubles, so the decimal digits are those of the
        // binary value (as python3 computes it: 123.456 * 10 * ... gives 1234559999.99...).
        {123.456, {1234559999, 10000000}},
        {21474836.47, {107374182, 5}},
        {2147483647.0, {MAX, 1}},
        {-2147483648.0, {MIN, 1}},
        {2147483647.5, INVALID},
        {-2147483648.5, INVALID},
        {3e9, INVALID},
        {-3e9, INVALID},
        {std::numeric_limits<double>::infinity(), INVALID},
        {-std::numeric_limits<double>::infinity(), INVALID},
        {std::numeric_limits<double>::quiet_NaN(), INVALID},
    };
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.fVal);
        EXPECT_TRUE(Is(Fraction(c.fVal), c.aExpected));
    }
}

// The products need 64 bits before they are brought down. MAX * 3 is 6442450941, halved to
// 3221225471 and then to 1610612736, while the denominator 1 rounds up to 1 again. For 100000 *
// 100000 / 21 the steps are 5000000000/11, then 2500000000/6, which reduces to 1250000000/3. So a
// result can be approximate and yet valid, unlike the compound operators, which give 0/-1 on
// overflow.
TEST(FractionConstruct, FromFourTerms) {
    // (A * B) / (C * D).  Where the reduced terms do not fit, both are halved, rounding up,
    // and reduced again until they do.
    struct Case {
        LONG a, b, c, d;
        Terms aExpected;
    } aCases[] = {
        {2, 3, 4, 9, {1, 6}},
        {-2, 3, 4, -9, {1, 6}},
        {-2, 3, 4, 9, {-1, 6}},
        {6, 10, 15, 4, {1, 1}},
        {5, 7, 0, 3, {35, 0}},
        {0, 7, 5, 3, {0, 15}},
        {MIN, 1, MIN, 1, {1, 1}},
        {MIN, 1, 2, 1, {-1073741824, 1}},
        {MAX, 3, 1, 1, {1610612736, 1}},
        // -2147483648 fits as a numerator; its positive twin does not and is halved.
        {MIN, 1, 1, 1, {MIN, 1}},
        {MIN, -3, -3, 7, {MIN, 7}},
        {MIN, -1, 1, 1, {1073741824, 1}},
        {MAX, MAX, MAX - 1, 3, {MAX, 3}},
        {100000, 100000, 3, 7, {1250000000, 3}},
        // A zero denominator stays 0 while the numerator is halved down.
        {MAX, MAX, 0, 1, {MAX, 0}},
    };
    for (const Case& c : aCases) {
        SCOPED_TRACE(std::to_string(c.a) + " " + std::to_string(c.b) + " " + std::to_string(c.c) +
                     " " + std::to_string(c.d));
        EXPECT_TRUE(Is(Fraction(c.a, c.b, c.c, c.d), c.aExpected));
    }
}

TEST(FractionConvert, ToDouble) {
    EXPECT_EQ(double(Fraction(-1, 2)), -0.5);
    EXPECT_EQ(double(Fraction(MIN, 1)), -2147483648.0);
    // An invalid fraction converts to 0.0, the same as a true zero, so the double alone cannot
    // tell the two apart.
    EXPECT_EQ(double(Fraction(5, 0)), 0.0);
    EXPECT_EQ(double(Fraction(MIN, -1)), 0.0);
}

// Fractions that are invalid in the ways that matter: the marker itself, a kept zero
// denominator, and a negative denominator that only an unchecked stream read can leave.
class FractionInvalid : public ::testing::Test {
protected:
    // The overflow route: 2147483648/1 does not fit, so the constructor stores 0/-1.
    static Fraction Marker() { return Fraction(MIN, -1); }
    // The other route: the constructor keeps the zero denominator and the numerator, so the terms
    // differ from the marker although both are invalid.
    static Fraction ZeroDen() { return Fraction(5, 0); }
};

// The right operand decides first. If it is invalid the result is 0/-1 whatever the left one
// holds; otherwise an invalid left operand is returned untouched.
TEST_F(FractionInvalid, InvalidRightOperandGivesTheMarker) {
    // Pointers to members let one loop body run the same checks on the four compound operators.
    typedef Fraction& (Fraction::*Op)(const Fraction&);
    const Op aOps[] = {&Fraction::operator+=, &Fraction::operator-=, &Fraction::operator*=,
                       &Fraction::operator/=};
    for (Op pOp : aOps) {
        // The braced list keeps its elements alive for the whole loop, so binding a reference to
        // them is fine.
        for (const Fraction& aRight : {Marker(), ZeroDen()}) {
            Fraction f(1, 2);
            (f.*pOp)(aRight);
            EXPECT_TRUE(Is(f, INVALID));
            // An invalid left operand keeps its terms, unless the right one is invalid too.
            Fraction g = ZeroDen();
            (g.*pOp)(Fraction(1, 2));
            // 5/0 must survive here, since the next step reuses g to show that an invalid right
            // operand overwrites even terms that were already invalid.
            EXPECT_TRUE(Is(g, {5, 0}));
            (g.*pOp)(aRight);
            EXPECT_TRUE(Is(g, INVALID));
        }
    }
}

// Invalid fractions behave like NaN: equality is not reflexive, and a false < together with a
// false > does not imply equality. IsValid is the way to detect one.
TEST_F(FractionInvalid, ComparesEqualToNothing) {
    const Fraction aInvalid[] = {Marker(), ZeroDen()};
    for (const Fraction& f : aInvalid) {
        EXPECT_FALSE(f == f);
        EXPECT_FALSE(f == Marker());
        EXPECT_FALSE(f < Fraction(1, 2));
        EXPECT_FALSE(f > Fraction(1, 2));
        EXPECT_FALSE(Fraction(1, 2) < f);
        EXPECT_FALSE(Fraction(1, 2) > f);
    }
}

// Terms follow the textbook formulas before reduction. 1/2 - 1/2 gives 0 over 2 * 2, hence 0/4,
// and 0/5 divided by 3/7 gives 0 * 7 over 5 * 3, hence 0/15. The range check comes after
// reduction: 1/65536 divided by 1/32768 is 32768/65536 and fits as 1/2, whereas 1/65536 divided by
// 65536 stays at 1/2^32 and becomes 0/-1.
TEST(FractionArith, EdgeResults) {
    struct Case {
        const char* pOp;
        Terms aLeft, aRight, aExpected;
    } aCases[] = {
        // A zero numerator is not reduced against its denominator.
        {"-", {1, 2}, {1, 2}, {0, 4}},
        {"+", {1, 3}, {-1, 3}, {0, 9}},
        {"*", {0, 5}, {3, 7}, {0, 35}},
        {"/", {0, 5}, {3, 7}, {0, 15}},
        {"+", {0, 65536}, {0, 65536}, INVALID},  // 0/2^32 does not fit
        // A reduced numerator beyond 2147483647 does not fit; one just below it does.
        {"*", {65536, 1}, {32768, 1}, INVALID},
        {"*", {65536, 3}, {32767, 1}, {2147418112, 3}},
        {"/", {1, 65536}, {1, 32768}, {1, 2}},
        {"/", {1, 65536}, {3, 65536}, {1, 3}},
        {"/", {1, 65536}, {65536, 1}, INVALID},
        // Dividing by zero leaves a zero denominator.
        {"/", {1, 2}, {0, 1}, {1, 0}},
        {"/", {-3, 4}, {0, 7}, {-21, 0}},
    };
    for (const Case& c : aCases) {
        SCOPED_TRACE(std::string(c.pOp) + " " + std::to_string(c.aLeft.nNum) + "/" +
                     std::to_string(c.aLeft.nDen));
        // Going through the constructor leaves these operands as listed, because the nonzero ones
        // are already in lowest terms and 0/n is kept.
        Fraction f(c.aLeft.nNum, c.aLeft.nDen);
        Fraction g(c.aRight.nNum, c.aRight.nDen);
        switch (c.pOp[0]) {
            case '+': f += g; break;
            case '-': f -= g; break;
            case '*': f *= g; break;
            // Division, the one operator left in the table.
            default: f /= g; break;
        }
        EXPECT_TRUE(Is(f, c.aExpected));
    }
}

// The limit is lopsided, so results are tried from both sides: 2147483648 overflows as a numerator
// but -2147483648 does not.
TEST(FractionArith, MostNegativeNumerator) {
    Fraction f(MIN, 1);
    f /= Fraction(-1, 1);
    EXPECT_TRUE(Is(f, INVALID));
    f = Fraction(MIN, 1);
    f *= Fraction(-1, 1);
    EXPECT_TRUE(Is(f, INVALID));
    f = Fraction(MIN, 1);
    f -= Fraction(1, 1);
    EXPECT_TRUE(Is(f, INVALID));
    f = Fraction(-MAX, 1);
    f -= Fraction(1, 1);
    // -2147483647 - 1 lands exactly on MIN, which is still a valid numerator.
    EXPECT_TRUE(Is(f, {MIN, 1}));
    f = Fraction(MIN, 3);
    f /= Fraction(-2, 1);
    // MIN/3 over -2 is 2147483648/6. The numerator is too large until the common factor 2 is taken
    // out, so checking the range before reducing would reject it wrongly.
    EXPECT_TRUE(Is(f, {1073741824, 3}));
    f = Fraction(1, MAX);
    f /= Fraction(MIN, 1);
    EXPECT_TRUE(Is(f, INVALID));  // -1 / (2^31 * (2^31 - 1))
    // Neighbours at the bottom of the range, one apart, must still be told apart.
    EXPECT_TRUE(Fraction(MIN, 1) < Fraction(-MAX, 1));
    // About -1 against -2147483648. Comparing by cross products would involve MIN * MAX, near
    // -2^62, so 32-bit arithmetic could not order these.
    EXPECT_TRUE(Fraction(MIN, MAX) > Fraction(MIN, 1));
}

// The operators take the right operand by reference, so here it changes as soon as the left one is
// written. Each result needs the old terms until the end: 3/4 + 3/4 is 24/16, hence 3/2, and 3/4 -
// 3/4 is 0 over 4 * 4.
TEST(FractionArith, OperandMayBeItself) {
    Fraction f(3, 4);
    f += f;
    EXPECT_TRUE(Is(f, {3, 2}));
    f = Fraction(3, 4);
    f -= f;
    EXPECT_TRUE(Is(f, {0, 16}));
    f = Fraction(3, 4);
    f *= f;
    EXPECT_TRUE(Is(f, {9, 16}));
    f = Fraction(-3, 4);
    f /= f;
    EXPECT_TRUE(Is(f, {1, 1}));
}

// python3's fractions module computes the exact result; it must come out reduced when its
// terms fit in 32 bits (denominator 1..2147483647) and as 0/-1 when they do not.  Zero
// results are left to the table above, since a zero numerator keeps an unreduced denominator.
TEST(FractionArith, AgainstPythonFractions) {
    // The fixed seed makes a failure repeatable, and term() favours the ends of the range and
    // powers of two, where overflow and cancellation happen. An arithmetic line holds four operand
    // terms, then sum, difference, product, quotient and the three comparisons, separated by bars.
    // "Z" stands for a zero result or a division by zero and is not compared. Lines starting with
    // P carry the four constructor terms and one result.
    const std::string sOut = RunPython(R"PY(
import random
from fractions import Fraction as F
rng = random.Random(1221)
LO, HI = -2**31, 2**31 - 1
def term():
    k = rng.choice(["small", "small", "bits", "near", "pow2", "min"])
    if k == "small": return rng.randint(-50, 50)
    if k == "bits": return rng.getrandbits(rng.randint(1, 31)) * rng.choice([1, -1])
    if k == "near": return rng.choice([HI - rng.randint(0, 5), LO + rng.randint(0, 5)])
    if k == "pow2": return 2 ** rng.randint(0, 29) * rng.choice([1, -1, 3, -3])
    return LO
def fraction():
    while True:
        n, d = term(), abs(term())
        if d == 0: continue
        f = F(n, d)
        if LO <= f.numerator <= HI and f.denominator <= HI: return f
def out(r):
    if r == 0: return "Z"
    if LO <= r.numerator <= HI and r.denominator <= HI: return "%d %d" % (r.numerator, r.denominator)
    return "0 -1"
for _ in range(4000):
    a, b = fraction(), fraction()
    q = out(a / b) if b != 0 else "Z"
    print("%d %d %d %d|%s|%s|%s|%s|%d %d %d" % (a.numerator, a.denominator, b.numerator,
          b.denominator, out(a + b), out(a - b), out(a * b), q, a == b, a < b, a > b))
# (A * B) / (C * D) where the exact result fits.
for _ in range(2000):
    t = [term() for _ in range(4)]
    if t[2] == 0 or t[3] == 0 or t[0] * t[1] == 0: continue
    r = F(t[0] * t[1], t[2] * t[3])
    print("P %d %d %d %d|%s" % (t[0], t[1], t[2], t[3], out(r)))
)PY");
    if (sOut.empty()) GTEST_SKIP() << "python3 is not available";
    std::istringstream aLines(sOut);
    std::string sLine;
    int nLines = 0;
    while (std::getline(aLines, sLine)) {
        ++nLines;
        SCOPED_TRACE(sLine);
        std::vector<std::string> aParts;
        std::istringstream aSplit(sLine);
        for (std::string s; std::getline(aSplit, s, '|');) aParts.push_back(s);
        // Parses one expected field. Comparing terms also proves that the result came out in
        // lowest terms.
        auto Expect = [](const Fraction& f, const std::string& sExpected) {
            if (sExpected == "Z") return;
            std::istringstream in(sExpected);
            long n, d;
            in >> n >> d;
            EXPECT_TRUE(Is(f, {LONG(n), LONG(d)}));
        };
        // Arithmetic lines start with a digit or a minus sign, so the letter is enough to separate
        // the two forms.
        if (sLine[0] == 'P') {
            ASSERT_EQ(aParts.size(), 2u);
            long a, b, c, d;
            // Skips the "P " prefix before the four numbers.
            std::istringstream(aParts[0].substr(2)) >> a >> b >> c >> d;
            Fraction f{LONG(a), LONG(b), LONG(c), LONG(d)};
            // The script prints this for a quotient that does not fit, but the four-term
            // constructor halves instead of giving the marker, so exact terms cannot be expected
            // here.
            if (aParts[1] == "0 -1") {
                // Approximated by halving: still valid and of the right sign.
                EXPECT_TRUE(f.IsValid());
                // An odd number of negative inputs makes the quotient negative. Rounding up while
                // halving keeps the numerator's magnitude at 1 or more, so the sign is not lost.
                EXPECT_EQ(f.GetNumerator() < 0, ((a < 0) ^ (b < 0) ^ (c < 0) ^ (d < 0)) != 0);
            } else {
                Expect(f, aParts[1]);
            }
            continue;
        }
        // An assertion rather than an expectation, because the code below indexes up to aParts[5].
        ASSERT_EQ(aParts.size(), 6u);
        long n1, d1, n2, d2;
        std::istringstream(aParts[0]) >> n1 >> d1 >> n2 >> d2;
        const Fraction a{LONG(n1), LONG(d1)}, b{LONG(n2), LONG(d2)};
        // Python's operands are already reduced, so construction must not alter them; otherwise
        // the checks below would test other inputs.
        ASSERT_TRUE(Is(a, {LONG(n1), LONG(d1)}));
        // Each operator works on a fresh copy, as a must keep its value for the next ones. The
        // returned reference points into that temporary, which lives until the call to Expect is
        // over.
        Expect(Fraction(a) += b, aParts[1]);
        Expect(Fraction(a) -= b, aParts[2]);
        Expect(Fraction(a) *= b, aParts[3]);
        Expect(Fraction(a) /= b, aParts[4]);
        // Python's %d prints True and False as 1 and 0.
        int nEq, nLt, nGt;
        std::istringstream(aParts[5]) >> nEq >> nLt >> nGt;
        EXPECT_EQ(a == b, nEq != 0);
        EXPECT_EQ(a < b, nLt != 0);
        EXPECT_EQ(a > b, nGt != 0);
    }
    EXPECT_GT(nLines, 0);
}

// Both terms lose the same number of bits, the smaller of their two excesses over the wanted
// width, so the ratio roughly holds. For MIN/MAX at 8 bits the excesses are 24 and 23; shifting by
// 23 leaves 256 and 255, so the numerator still has 9 bits. With 3/0x300007 at 0 bits the shift
// would be 2 and turn 3 into 0, so nothing is changed. Zero and invalid fractions also stay as
// they are.
TEST(FractionReduceInaccurate, ShiftsByTheSmallerExcess) {
    struct Case {
        Terms aIn;
        unsigned nBits;
        Terms aExpected;
    } aCases[] = {
        // 20 and 22 significant bits, 8 wanted: both lose 12 bits, 128/768 reduces to 1/6.
        {{0x80001, 0x300007}, 8, {1, 6}},
        {{-0x80001, 0x300007}, 8, {-1, 6}},
        {{0xF4243, 0x2DC6C1}, 8, {1, 3}},
        // Enough bits already: only the reduction, which a constructed fraction needs not.
        {{0x80001, 0x300007}, 32, {0x80001, 0x300007}},
        {{0x80001, 0x300007}, 0xFFFFFFFFu, {0x80001, 0x300007}},
        // The smaller term would become 0: unchanged.
        {{3, 0x300007}, 0, {3, 0x300007}},
        {{MIN, MAX}, 8, {-256, 255}},
        {{0, 7}, 1, {0, 7}},
        {{5, 0}, 1, {5, 0}},
        {INVALID, 1, INVALID},
    };
    for (const Case& c : aCases) {
        SCOPED_TRACE(std::to_string(c.aIn.nNum) + "/" + std::to_string(c.aIn.nDen) + " bits " +
                     std::to_string(c.nBits));
        Fraction f(c.aIn.nNum, c.aIn.nDen);
        // Passing 0 and -1 to the constructor gave 0/1 above, so the marker has to come from an
        // overflow.
        if (c.aIn.nDen == -1) f = Fraction(MIN, -1);
        f.ReduceInaccurate(c.nBits);
        EXPECT_TRUE(Is(f, c.aExpected));
    }
}

// The stream form against python3's struct module, in both byte orders.
TEST(FractionStream, WritesTwoLongsInTheNumberFormat) {
    const Terms aTerms[] = {{-1, 2}, {MIN, 1}, {MAX, 3}, {5, 0}, {0, -1}, {0, 1000000000}};
    std::string sProgram = "import struct\n";
    for (const Terms& t : aTerms) {
        // One output line per entry, little-endian form first. The reading loop below relies on
        // this order.
        sProgram += "print(struct.pack('<ii', " + std::to_string(t.nNum) + ", " +
                    std::to_string(t.nDen) + ").hex(), struct.pack('>ii', " +
                    std::to_string(t.nNum) + ", " + std::to_string(t.nDen) + ").hex())\n";
    }
    const std::string sOut = RunPython(sProgram);
    if (sOut.empty()) GTEST_SKIP() << "python3 is not available";
    std::istringstream aLines(sOut);
    for (const Terms& t : aTerms) {
        std::string sLittle, sBig;
        aLines >> sLittle >> sBig;
        for (bool bBig : {false, true}) {
            SCOPED_TRACE(std::to_string(t.nNum) + "/" + std::to_string(t.nDen) +
                         (bBig ? " big-endian" : " little-endian"));
            Fraction f;
            if (t.nDen == -1)
                f = Fraction(MIN, -1);
            else
                f = Fraction(t.nNum, t.nDen);
            ASSERT_TRUE(Is(f, t));

            RkMemoryStream aStream(0, 64);
            if (bBig) aStream.SetNumberFormatInt(NUMBERFORMAT_INT_BIGENDIAN);
            aStream << f;
            // Two LONGs of four bytes, with no header or padding.
            ASSERT_EQ(aStream.GetEndOfData(), 8u);
            // Unsigned bytes matter for the formatting below: a negative char would be widened
            // with its sign and print as ffffffxx.
            const unsigned char* p = reinterpret_cast<const unsigned char*>(aStream.GetBlock());
            std::string sHex;
            for (int i = 0; i < 8; ++i) {
                char aByte[3];
                std::snprintf(aByte, sizeof(aByte), "%02x", p[i]);
                sHex += aByte;
            }
            EXPECT_EQ(sHex, bBig ? sBig : sLittle);

            aStream.Seek(0);
            // Starts from terms that are not in the table, so a read that stored nothing would
            // show up.
            Fraction g(7, 9);
            aStream >> g;
            EXPECT_EQ(aStream.GetError(), ERRCODE_NONE);
            // The marker and 5/0 come back exactly, since reading does not pass the terms through
            // the constructor's rules.
            EXPECT_TRUE(Is(g, t));
        }
    }
}

// A stream can therefore produce fractions that no constructor would: unreduced ones, which remain
// valid, and ones with a negative denominator, which count as invalid and follow the same operand
// rules as the marker.
TEST(FractionStream, ReadsTermsUncheckedAndOperationsCopeWithThem) {
    RkMemoryStream aStream(0, 64);
    aStream << LONG(4) << LONG(8) << LONG(3) << LONG(-7) << LONG(MIN) << LONG(-1);
    aStream.Seek(0);
    Fraction aUnreduced, aNegDen, aMinNeg;
    aStream >> aUnreduced >> aNegDen >> aMinNeg;
    ASSERT_EQ(aStream.GetError(), ERRCODE_NONE);
    EXPECT_TRUE(Is(aUnreduced, {4, 8}));
    EXPECT_TRUE(Is(aNegDen, {3, -7}));
    EXPECT_TRUE(Is(aMinNeg, {MIN, -1}));

    EXPECT_FALSE(aNegDen.IsValid());
    EXPECT_EQ(double(aNegDen), 0.0);
    Fraction f = aNegDen;
    f += Fraction(1, 2);
    // The invalid left operand keeps its odd terms; they are not turned into 0/-1.
    EXPECT_TRUE(Is(f, {3, -7}));
    f.ReduceInaccurate(1);
    EXPECT_TRUE(Is(f, {3, -7}));
    f = Fraction(1, 2);
    f *= aMinNeg;
    // As a right operand, MIN/-1 gives the marker although the left side was valid.
    EXPECT_TRUE(Is(f, INVALID));

    f = aUnreduced;
    f *= Fraction(2, 1);
    EXPECT_TRUE(f.IsValid());
    // 4/8 times 2 is checked by value, which holds whether or not the operator reduces the terms.
    EXPECT_EQ(double(f), 1.0);
    EXPECT_TRUE(aUnreduced < Fraction(2, 3));
}

// The block holds one whole LONG and half of the next. The first term is stored before the
// shortage is met, so a failed read can leave a fraction partly overwritten.
TEST(FractionStream, ShortReadSetsEndOfFile) {
    char aBlock[6] = {1, 0, 0, 0, 2, 0};
    RkMemoryStream aStream(aBlock, sizeof(aBlock), STREAM_READ);
    Fraction f(7, 9);
    aStream >> f;
    EXPECT_TRUE(aStream.IsEof());
    EXPECT_EQ(f.GetNumerator(), 1);
}

}  // namespace
