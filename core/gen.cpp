// Rectangle arithmetic and the stream forms of pairs and rectangles.
#include <quarn/core/gen.hpp>
#include <quarn/stream/stream.hpp>

namespace {

inline LONG Min(LONG a, LONG b) { return a < b ? a : b; }
inline LONG Max(LONG a, LONG b) { return a > b ? a : b; }

// A coordinate plus an offset, wrapping like the 32-bit arithmetic of the stored form.
inline LONG Offset(LONG n, INT64 d) { return LONG(ULONG(UINT64(INT64(n) + d))); }

// ---- Compact values ---------------------------------------------------------------------
// A value is stored as its complement when negative (marked in the header), in as few bytes as
// it needs, least significant first.  The header of a pair holds the first value's sign in bit
// 7 and byte count in bits 4-6, the second's in bit 3 and bits 0-2.

// Stores the bytes of n at p; returns the header nibble (sign bit 0x8, count in bits 0-2).
BYTE PutCompact(LONG n, char*& p) {
    ULONG u = ULONG(n);
    BYTE nSign = 0;
    if (n < 0) {
        u = ~u;
        nSign = 0x8;
    }
    BYTE nCount = u == 0 ? 0 : u < 0x100 ? 1 : u < 0x10000 ? 2 : u < 0x1000000 ? 3 : 4;
    for (BYTE i = 0; i < nCount; ++i) *p++ = char(u >> (8 * i));
    return BYTE(nSign | nCount);
}

// Reads a value described by the header nibble.  More than four bytes is no form the writer
// makes: the value keeps the first four and the stream gets a format error.
LONG GetCompact(RkStream& rStream, BYTE nNibble) {
    BYTE nCount = nNibble & 0x7;
    ULONG u = 0;
    for (BYTE i = 0; i < nCount; ++i) {
        char c = 0;
        rStream.ReadByte(c);
        if (i < 4) u |= ULONG(BYTE(c)) << (8 * i);
    }
    if (nCount > 4) rStream.SetError(ERRCODE_IO_WRONGFORMAT);
    if (nNibble & 0x8) u = ~u;
    return LONG(u);
}

void WriteCompactPair(RkStream& rStream, LONG nA, LONG nB) {
    char aBuf[9];
    char* p = aBuf + 1;
    BYTE nHeaderA = PutCompact(nA, p);
    BYTE nHeaderB = PutCompact(nB, p);
    aBuf[0] = char(nHeaderA << 4 | nHeaderB);
    rStream.Write(aBuf, ULONG(p - aBuf));
}

}  // namespace

// ---- Rectangle ----------------------------------------------------------------------------

Rectangle::Rectangle(const Point& rTopLeft, const Size& rSize)
    : mnLeft(rTopLeft.X()), mnTop(rTopLeft.Y()), mnRight(0), mnBottom(0) {
    SetSize(rSize);
}

void Rectangle::SetSize(const Size& rSize) {
    LONG w = rSize.Width(), h = rSize.Height();
    mnRight = w > 0 ? Offset(mnLeft, INT64(w) - 1) : w < 0 ? Offset(mnLeft, INT64(w) + 1) : RECT_EMPTY;
    mnBottom = h > 0 ? Offset(mnTop, INT64(h) - 1) : h < 0 ? Offset(mnTop, INT64(h) + 1) : RECT_EMPTY;
}

Rectangle& Rectangle::Union(const Rectangle& rRect) {
    if (rRect.IsEmpty()) return *this;
    if (IsEmpty()) {
        *this = rRect;
        return *this;
    }
    LONG nLeft = Min(Min(mnLeft, mnRight), Min(rRect.mnLeft, rRect.mnRight));
    LONG nRight = Max(Max(mnLeft, mnRight), Max(rRect.mnLeft, rRect.mnRight));
    LONG nTop = Min(Min(mnTop, mnBottom), Min(rRect.mnTop, rRect.mnBottom));
    LONG nBottom = Max(Max(mnTop, mnBottom), Max(rRect.mnTop, rRect.mnBottom));
    mnLeft = nLeft;
    mnRight = nRight;
    mnTop = nTop;
    mnBottom = nBottom;
    return *this;
}

Rectangle& Rectangle::Intersection(const Rectangle& rRect) {
    if (IsEmpty()) return *this;
    if (rRect.IsEmpty()) {
        *this = Rectangle();
        return *this;
    }
    Rectangle aOther(rRect);
    Justify();
    aOther.Justify();
    mnLeft = Max(mnLeft, aOther.mnLeft);
    mnRight = Min(mnRight, aOther.mnRight);
    mnTop = Max(mnTop, aOther.mnTop);
    mnBottom = Min(mnBottom, aOther.mnBottom);
    if (mnRight < mnLeft || mnBottom < mnTop) *this = Rectangle();
    return *this;
}

void Rectangle::Justify() {
    if (mnRight < mnLeft && mnRight != RECT_EMPTY) {
        LONG n = mnLeft;
        mnLeft = mnRight;
        mnRight = n;
    }
    if (mnBottom < mnTop && mnBottom != RECT_EMPTY) {
        LONG n = mnTop;
        mnTop = mnBottom;
        mnBottom = n;
    }
}

BOOL Rectangle::IsInside(const Point& rPoint) const {
    if (IsEmpty()) return FALSE;
    LONG x = rPoint.X(), y = rPoint.Y();
    return x >= Min(mnLeft, mnRight) && x <= Max(mnLeft, mnRight) && y >= Min(mnTop, mnBottom) &&
           y <= Max(mnTop, mnBottom);
}

BOOL Rectangle::IsInside(const Rectangle& rRect) const {
    Point aBottomRight(rRect.mnRight == RECT_EMPTY ? rRect.mnLeft : rRect.mnRight,
                       rRect.mnBottom == RECT_EMPTY ? rRect.mnTop : rRect.mnBottom);
    return IsInside(rRect.TopLeft()) && IsInside(aBottomRight);
}

BOOL Rectangle::IsOver(const Rectangle& rRect) const {
    Rectangle aCopy(*this);
    return !aCopy.Intersection(rRect).IsEmpty();
}

// ---- Stream forms -------------------------------------------------------------------------

RkStream& operator>>(RkStream& rStream, Pair& rPair) {
    if (rStream.GetCompressMode() == COMPRESSMODE_FULL) {
        char cHeader = 0;
        rStream.ReadByte(cHeader);
        rPair.A() = GetCompact(rStream, BYTE(cHeader) >> 4);
        rPair.B() = GetCompact(rStream, BYTE(cHeader) & 0xF);
    } else {
        rStream.ReadOrdered(&rPair.A(), 4);
        rStream.ReadOrdered(&rPair.B(), 4);
    }
    return rStream;
}

RkStream& operator<<(RkStream& rStream, const Pair& rPair) {
    if (rStream.GetCompressMode() == COMPRESSMODE_FULL) {
        WriteCompactPair(rStream, rPair.A(), rPair.B());
    } else {
        const LONG aValues[2] = {rPair.A(), rPair.B()};
        rStream.WriteOrdered(&aValues[0], 4);
        rStream.WriteOrdered(&aValues[1], 4);
    }
    return rStream;
}

RkStream& operator>>(RkStream& rStream, Rectangle& rRect) {
    if (rStream.GetCompressMode() == COMPRESSMODE_FULL) {
        char aHeader[2] = {0, 0};
        rStream.ReadByte(aHeader[0]);
        rStream.ReadByte(aHeader[1]);
        rRect.Left() = GetCompact(rStream, BYTE(aHeader[0]) >> 4);
        rRect.Top() = GetCompact(rStream, BYTE(aHeader[0]) & 0xF);
        rRect.Right() = GetCompact(rStream, BYTE(aHeader[1]) >> 4);
        rRect.Bottom() = GetCompact(rStream, BYTE(aHeader[1]) & 0xF);
    } else {
        rStream.ReadOrdered(&rRect.Left(), 4);
        rStream.ReadOrdered(&rRect.Top(), 4);
        rStream.ReadOrdered(&rRect.Right(), 4);
        rStream.ReadOrdered(&rRect.Bottom(), 4);
    }
    return rStream;
}

RkStream& operator<<(RkStream& rStream, const Rectangle& rRect) {
    if (rStream.GetCompressMode() == COMPRESSMODE_FULL) {
        char aBuf[18];
        char* p = aBuf + 2;
        BYTE nLeft = PutCompact(rRect.Left(), p);
        BYTE nTop = PutCompact(rRect.Top(), p);
        BYTE nRight = PutCompact(rRect.Right(), p);
        BYTE nBottom = PutCompact(rRect.Bottom(), p);
        aBuf[0] = char(nLeft << 4 | nTop);
        aBuf[1] = char(nRight << 4 | nBottom);
        rStream.Write(aBuf, ULONG(p - aBuf));
    } else {
        const LONG aValues[4] = {rRect.Left(), rRect.Top(), rRect.Right(), rRect.Bottom()};
        for (const LONG& n : aValues) rStream.WriteOrdered(&n, 4);
    }
    return rStream;
}
