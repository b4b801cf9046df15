// Rectangles and the stream forms of pairs and rectangles.  The plain forms are checked against
// python3's struct; the compact forms against the byte vectors of the format.
#include <quarn/core/gen.hpp>
#include <quarn/stream/memstream.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

typedef std::vector<unsigned char> Bytes;

// Flushing comes first so that bytes still in the stream's buffer are counted and present in the
// block. The result is a copy, so later writes to the stream do not affect it.
Bytes Written(RkMemoryStream& rStream) {
    rStream.Flush();
    const unsigned char* p = reinterpret_cast<const unsigned char*>(rStream.GetBlock());
    return Bytes(p, p + rStream.GetEndOfData());
}

void ExpectRect(const Rectangle& r, LONG l, LONG t, LONG rt, LONG b) {
    EXPECT_EQ(r.Left(), l);
    EXPECT_EQ(r.Top(), t);
    EXPECT_EQ(r.Right(), rt);
    EXPECT_EQ(r.Bottom(), b);
}

// Edges are inclusive, so the far edge is one short of start plus size: width 5 from 10 ends at 10
// + 5 - 1 = 14. A negative width runs the other way, 10 - 5 + 1 = 6, which makes 1 and -1 both end
// at 10. A zero marks just its own axis with RECT_EMPTY.
TEST(RectangleValue, SetSize) {
    struct {
        LONG w, h;
        LONG r, b;
    } const aCases[] = {
        {5, 3, 14, 22},   {1, 1, 10, 20},   {-1, -1, 10, 20},
        {-5, -3, 6, 18},  {0, 3, RECT_EMPTY, 22}, {4, 0, 13, RECT_EMPTY},
    };
    for (const auto& c : aCases) {
        Rectangle aRect(10, 20, 0, 0);
        aRect.SetSize(Size(c.w, c.h));
        ExpectRect(aRect, 10, 20, c.r, c.b);
        // One empty axis is enough to make the whole rectangle empty.
        EXPECT_EQ(aRect.IsEmpty(), c.w == 0 || c.h == 0);
        EXPECT_EQ(Rectangle(Point(10, 20), Size(c.w, c.h)), aRect);
    }
    EXPECT_TRUE(Rectangle().IsEmpty());
    EXPECT_FALSE(Rectangle(0, 0, -32768, 0).IsEmpty());  // only -32767 marks empty
}

// The smallest and largest of both rectangles' edges are taken, so swapped edges need no prior
// Justify. For a the right edge is the largest of 10, 5, 0 and 3, hence 10; for d the left edge is
// -7, which was passed as a right edge.
TEST(RectangleValue, UnionTakesEveryEdge) {
    Rectangle a(10, 10, 5, 5);
    a.Union(Rectangle(0, 0, 3, 3));
    ExpectRect(a, 0, 0, 10, 10);
    Rectangle b(0, 0, 4, 4);
    b.Union(Rectangle());  // an empty rectangle adds nothing
    ExpectRect(b, 0, 0, 4, 4);
    // An empty receiver simply becomes the other rectangle; its own zero corner must not pull the
    // edges towards 0.
    Rectangle c;
    c.Union(Rectangle(-3, 7, 9, 8));
    ExpectRect(c, -3, 7, 9, 8);
    Rectangle d(1, 1, 2, 2);
    // The return value is the object itself, which allows chaining.
    EXPECT_EQ(&d.Union(Rectangle(-5, 10, -7, 12)), &d);
    ExpectRect(d, -7, 1, 2, 12);
}

TEST(RectangleValue, Intersection) {
    struct {
        Rectangle a, b, expected;
    } const aCases[] = {
        {Rectangle(0, 0, 10, 10), Rectangle(5, 5, 20, 20), Rectangle(5, 5, 10, 10)},
        {Rectangle(0, 0, 10, 10), Rectangle(10, 10, 20, 20), Rectangle(10, 10, 10, 10)},  // touch
        {Rectangle(0, 0, 10, 10), Rectangle(11, 0, 20, 10), Rectangle()},                  // apart
        {Rectangle(10, 10, 0, 0), Rectangle(20, 5, 5, 20), Rectangle(5, 5, 10, 10)},        // unjustified
        {Rectangle(0, 0, 10, 10), Rectangle(2, 2, 3, RECT_EMPTY), Rectangle()},
        {Rectangle(4, 4, RECT_EMPTY, 9), Rectangle(0, 0, 10, 10), Rectangle(4, 4, RECT_EMPTY, 9)},
    };
    for (const auto& c : aCases) {
        Rectangle r(c.a);
        r.Intersection(c.b);
        EXPECT_EQ(r, c.expected) << r.Left() << "," << r.Top() << "," << r.Right() << ","
                                 << r.Bottom();
        // Uses the untouched c.a, because r has been overwritten with the intersection.
        EXPECT_EQ(c.a.IsOver(c.b), !c.expected.IsEmpty());
    }
    // Intersection justifies the rectangle in place.
    Rectangle r(10, 10, 0, 0);
    // The argument covers r completely, so ordering the edges is the one change that can show.
    r.Intersection(Rectangle(-5, -5, 50, 50));
    ExpectRect(r, 0, 0, 10, 10);
}

// RECT_EMPTY is -32767, smaller than ordinary left edges. Swapping it like a normal edge would
// move the marker to the left side and the rectangle would no longer read as empty. The other axis
// is still ordered.
TEST(RectangleValue, JustifyLeavesTheEmptyMarker) {
    Rectangle a(5, 6, 1, 2);
    a.Justify();
    ExpectRect(a, 1, 2, 5, 6);
    Rectangle b(5, 6, RECT_EMPTY, 2);
    b.Justify();
    ExpectRect(b, 5, 2, RECT_EMPTY, 6);
}

// Border points count as inside, and for a rectangle to be inside another its two corners must
// both be.
TEST(RectangleValue, IsInside) {
    Rectangle aRect(10, 20, 0, 0);  // not justified: edges in either order count
    struct {
        LONG x, y;
        bool bInside;
    } const aPoints[] = {{0, 0, true},   {10, 20, true}, {5, 10, true},  {11, 5, false},
                         {5, 21, false}, {-1, 5, false}, {10, 0, true}};
    for (const auto& p : aPoints) EXPECT_EQ(aRect.IsInside(Point(p.x, p.y)), p.bInside) << p.x << "," << p.y;
    EXPECT_FALSE(Rectangle().IsInside(Point(0, 0)));

    Rectangle aOuter(0, 0, 10, 10);
    EXPECT_TRUE(aOuter.IsInside(Rectangle(2, 2, 8, 8)));
    EXPECT_TRUE(aOuter.IsInside(Rectangle(0, 0, 10, 10)));
    EXPECT_FALSE(aOuter.IsInside(Rectangle(2, 2, 11, 8)));
    // An empty rectangle counts as its top-left point.
    EXPECT_TRUE(aOuter.IsInside(Rectangle(3, 4, RECT_EMPTY, RECT_EMPTY)));
    // Judged by its top-left point alone, and x = 11 lies past the right edge at 10.
    EXPECT_FALSE(aOuter.IsInside(Rectangle(11, 4, RECT_EMPTY, 5)));
}

// ---- Stream forms -------------------------------------------------------------------------

std::vector<std::string> RunPython(const std::string& rProgram) {
    // The program sits inside double quotes on the shell's command line, so it has to use single
    // quotes for its own strings and avoid characters the shell would expand there.
    std::string aCmd = "python3 -c \"" + rProgram + "\"";
    FILE* p = popen(aCmd.c_str(), "r");
    std::vector<std::string> aLines;
    char aLine[4096];
    // A failed popen gives a null p and so an empty list.
    while (p && fgets(aLine, sizeof aLine, p)) {
        std::string s(aLine);
        if (!s.empty() && s.back() == '\n') s.pop_back();
        aLines.push_back(s);
    }
    if (p) pclose(p);
    return aLines;
}

std::string Hex(const Bytes& r) {
    std::string s;
    char a[3];
    for (unsigned char c : r) {
        snprintf(a, sizeof a, "%02x", c);
        s += a;
    }
    return s;
}

// Expected and actual strings are gathered in the same order, little-endian before big-endian and
// pair before rectangle, so that python3 runs once and the two lists can be compared whole.
TEST(GenStream, PlainFormsMatchStruct) {
    const LONG aValues[][4] = {{0, -1, 300, 5}, {INT32_MIN, INT32_MAX, -32767, 65536},
                               {0x12345678, -0x12345678, 1, -2}};
    std::string aProgram = "import struct\n";
    std::vector<std::string> aMine;
    for (const auto& v : aValues) {
        for (bool bBig : {false, true}) {
            char f = bBig ? '>' : '<';
            std::string aArgs = std::to_string(v[0]) + "," + std::to_string(v[1]);
            std::string aRectArgs = aArgs + "," + std::to_string(v[2]) + "," + std::to_string(v[3]);
            aProgram += std::string("print(struct.pack('") + f + "ii'," + aArgs + ").hex())\n";
            aProgram += std::string("print(struct.pack('") + f + "iiii'," + aRectArgs + ").hex())\n";
            RkMemoryStream aStream(0, 64);
            if (bBig) aStream.SetNumberFormatInt(NUMBERFORMAT_INT_BIGENDIAN);
            aStream << Point(v[0], v[1]);
            Bytes aPair = Written(aStream);
            aMine.push_back(Hex(aPair));
            aStream << Rectangle(v[0], v[1], v[2], v[3]);
            Bytes aAll = Written(aStream);
            // Written returns everything since the start of the stream, so the 8 bytes of the pair
            // before the rectangle are cut off.
            aMine.push_back(Hex(Bytes(aAll.begin() + 8, aAll.end())));

            aStream.Seek(0);
            // Written as a Point and read as a Size: the two share the stream form of a pair.
            Size aSize;
            Rectangle aRect;
            aStream >> aSize >> aRect;
            EXPECT_EQ(aStream.GetError(), ERRCODE_NONE);
            EXPECT_EQ(aSize, Pair(v[0], v[1]));
            EXPECT_EQ(aRect, Rectangle(v[0], v[1], v[2], v[3]));
        }
    }
    EXPECT_EQ(RunPython(aProgram), aMine);
}

// The header byte has one nibble per value, the first in the high half: bit 3 marks a negative and
// the low three bits give the byte count. Negatives are stored as their complement, and bytes go
// lowest first. 300, 5 gives counts 2 and 1, so 0x21, then 2C 01 and 05. Both 0 and -1 need no
// value bytes, and INT32_MIN fits in four because its complement is INT32_MAX.
TEST(GenStream, CompactPairVectors) {
    struct {
        LONG a, b;
        Bytes aBytes;
    } const aCases[] = {
        {0, -1, {0x08}},
        {-1, 0, {0x80}},
        {0, 0, {0x00}},
        {-1, -1, {0x88}},
        {300, 5, {0x21, 0x2C, 0x01, 0x05}},
        {255, 256, {0x12, 0xFF, 0x00, 0x01}},
        {-256, -257, {0x9A, 0xFF, 0x00, 0x01}},           // complements 0xFF and 0x100
        {0xFFFFFF, 0x1000000, {0x34, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x01}},
        {INT32_MIN, INT32_MAX, {0xC4, 0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 0x7F}},
    };
    for (const auto& c : aCases) {
        for (bool bBig : {false, true}) {  // the number format does not apply to these bytes
            SCOPED_TRACE(std::to_string(c.a) + "," + std::to_string(c.b));
            RkMemoryStream aStream(0, 64);
            aStream.SetCompressMode(COMPRESSMODE_FULL);
            if (bBig) aStream.SetNumberFormatInt(NUMBERFORMAT_INT_BIGENDIAN);
            aStream << Pair(c.a, c.b);
            EXPECT_EQ(Written(aStream), c.aBytes);
            aStream.Seek(0);
            // Nonzero start values show that a count of 0 really stores 0 or -1 and does not leave
            // the old value.
            Pair aBack(7, 7);
            aStream >> aBack;
            EXPECT_EQ(aBack, Pair(c.a, c.b));
            EXPECT_EQ(aStream.GetError(), ERRCODE_NONE);
        }
    }
}

// Both header bytes precede the value bytes, so a rectangle is not simply two compact pairs in a
// row.
TEST(GenStream, CompactRectangleHeadersComeFirst) {
    RkMemoryStream aStream(0, 64);
    aStream.SetCompressMode(COMPRESSMODE_FULL);
    aStream << Rectangle(300, 5, -1, RECT_EMPTY);
    // left 2 bytes, top 1; right none (complement 0), bottom complement 32766 = 0x7FFE.
    EXPECT_EQ(Written(aStream), (Bytes{0x21, 0x8A, 0x2C, 0x01, 0x05, 0xFE, 0x7F}));
    aStream.Seek(0);
    Rectangle aBack(1, 2, 3, 4);
    aStream >> aBack;
    ExpectRect(aBack, 300, 5, -1, RECT_EMPTY);
}

// Small buffers force headers and values to straddle buffer ends, both when writing and when
// reading.
TEST(GenStream, CompactRoundTripOverBufferSizes) {
    std::mt19937 aGen(123);
    std::vector<Rectangle> aRects;
    for (int i = 0; i < 200; ++i) {
        auto Pick = [&]() {
            // Picking the bit width first spreads the values over the possible byte counts; plain
            // random numbers would nearly all need four bytes. Width 0 is handled apart, since
            // shifting 32 bits by 32 is undefined.
            int nBits = int(aGen() % 33);
            ULONG u = nBits ? ULONG(aGen()) >> (32 - nBits) : 0;
            return aGen() & 1 ? LONG(~u) : LONG(u);
        };
        // Separate initialisers run in order, which the arguments of a single constructor call
        // need not do, so the fixed seed gives the same rectangles with any compiler.
        LONG l = Pick(), t = Pick(), r = Pick(), b = Pick();
        aRects.push_back(Rectangle(l, t, r, b));
    }
    for (USHORT nBuf : {1, 2, 3, 5, 7, 13, 32, 1024}) {
        RkMemoryStream aStream(0, 64);
        aStream.SetBufferSize(nBuf);
        aStream.SetCompressMode(COMPRESSMODE_FULL);
        for (const Rectangle& r : aRects) aStream << r << r.TopLeft();
        aStream.Seek(0);
        for (const Rectangle& r : aRects) {
            Rectangle aBack;
            Point aPoint;
            aStream >> aBack >> aPoint;
            // Stops at the first mismatch, as one misread length would shift what follows.
            ASSERT_EQ(aBack, r) << nBuf;
            ASSERT_EQ(aPoint, r.TopLeft()) << nBuf;
        }
        EXPECT_EQ(aStream.GetError(), ERRCODE_NONE);
    }
}

// The error does not end the read. Skipping 05 06 07 keeps the position in step, so the second
// value is still 0x2A.
TEST(GenStream, OverlongCompactCountIsAFormatError) {
    // Count 7 for the first value: its first four bytes count, the rest is passed over.
    char aBlock[] = {0x71, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x2A};
    RkMemoryStream aStream(aBlock, sizeof aBlock, STREAM_READ);
    aStream.SetCompressMode(COMPRESSMODE_FULL);
    Pair aPair;
    aStream >> aPair;
    EXPECT_EQ(aPair, Pair(0x04030201, 0x2A));
    EXPECT_EQ(aStream.GetError(), ERRCODE_IO_WRONGFORMAT);
}

// In the plain form two bytes cannot fill even the first LONG. In the compact form both are taken
// as headers, which announce value bytes that are not there.
TEST(GenStream, ShortReadsSetEndOfFile) {
    for (bool bCompact : {false, true}) {
        char aBlock[] = {0x22, 0x01};
        RkMemoryStream aStream(aBlock, sizeof aBlock, STREAM_READ);
        if (bCompact) aStream.SetCompressMode(COMPRESSMODE_FULL);
        Rectangle r;
        aStream >> r;
        EXPECT_TRUE(aStream.IsEof());
    }
}

}  // namespace
