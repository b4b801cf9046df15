// Pair, Point, Size and Rectangle: the library's plane geometry in 32-bit coordinates.
//
// A Pair is two 32-bit values; a Point is a pair (x, y) and a Size a pair (width, height).  A
// Rectangle holds left, top, right and bottom, both edges included; it is empty when its right
// or its bottom is RECT_EMPTY.  A rectangle whose left lies right of its right (or whose top lies
// below its bottom) is allowed; Justify puts it in order.
//
//   Rectangle aRect(Point(10, 10), Size(5, 5));    // (10, 10, 14, 14)
//   aRect.Union(Rectangle(0, 0, 3, 3));            // (0, 0, 14, 14)
//   BOOL b = aRect.IsInside(Point(14, 0));         // TRUE: edges are inside
//   aStream << aRect;                              // four 32-bit values, or the compact form
//
// The stream forms come in a plain variant and, when the stream's compress mode is
// COMPRESSMODE_FULL (color.hpp), a compact one that stores each value in as few bytes as it
// needs.  Stream failures are those of the stream (GetError, IsEof); a short read leaves the
// value partly set, and a compact header that announces more than four bytes for a value sets
// ERRCODE_IO_WRONGFORMAT (the value keeps its first four bytes).
#ifndef QUARN_CORE_GEN_HPP
#define QUARN_CORE_GEN_HPP

#include <quarn/core/color.hpp>
#include <quarn/core/types.hpp>

class RkStream;

// The right or bottom of an empty rectangle.
constexpr LONG RECT_EMPTY = -32767;

class Pair {
public:
    Pair() : mnA(0), mnB(0) {}
    Pair(LONG nA, LONG nB) : mnA(nA), mnB(nB) {}

    LONG& A() { return mnA; }
    LONG& B() { return mnB; }
    LONG A() const { return mnA; }
    LONG B() const { return mnB; }

    BOOL operator==(const Pair& r) const { return mnA == r.mnA && mnB == r.mnB; }
    BOOL operator!=(const Pair& r) const { return !(*this == r); }

protected:
    LONG mnA;
    LONG mnB;
};

class Point : public Pair {
public:
    Point() {}
    Point(LONG nX, LONG nY) : Pair(nX, nY) {}

    LONG& X() { return mnA; }
    LONG& Y() { return mnB; }
    LONG X() const { return mnA; }
    LONG Y() const { return mnB; }
};

class Size : public Pair {
public:
    Size() {}
    Size(LONG nWidth, LONG nHeight) : Pair(nWidth, nHeight) {}

    LONG& Width() { return mnA; }
    LONG& Height() { return mnB; }
    LONG Width() const { return mnA; }
    LONG Height() const { return mnB; }
};

class Rectangle {
public:
    // The empty rectangle (0, 0, RECT_EMPTY, RECT_EMPTY).
    Rectangle() : mnLeft(0), mnTop(0), mnRight(RECT_EMPTY), mnBottom(RECT_EMPTY) {}
    Rectangle(LONG nLeft, LONG nTop, LONG nRight, LONG nBottom)
        : mnLeft(nLeft), mnTop(nTop), mnRight(nRight), mnBottom(nBottom) {}
    // From the top-left corner and a size, as SetSize.
    Rectangle(const Point& rTopLeft, const Size& rSize);

    LONG& Left() { return mnLeft; }
    LONG& Top() { return mnTop; }
    LONG& Right() { return mnRight; }
    LONG& Bottom() { return mnBottom; }
    LONG Left() const { return mnLeft; }
    LONG Top() const { return mnTop; }
    LONG Right() const { return mnRight; }
    LONG Bottom() const { return mnBottom; }
    Point TopLeft() const { return Point(mnLeft, mnTop); }
    Point BottomRight() const { return Point(mnRight, mnBottom); }

    BOOL IsEmpty() const { return mnRight == RECT_EMPTY || mnBottom == RECT_EMPTY; }
    void SetEmpty() { mnRight = mnBottom = RECT_EMPTY; }

    // Width w: right = left + w - 1 for w > 0, left + w + 1 for w < 0, RECT_EMPTY for 0; the
    // height sets the bottom the same way.
    void SetSize(const Size& rSize);

    // The smallest rectangle holding both (an empty one adds nothing).
    Rectangle& Union(const Rectangle& rRect);
    // The overlap of both, justified; (0, 0, RECT_EMPTY, RECT_EMPTY) when there is none.  An
    // empty rectangle stays as it is.
    Rectangle& Intersection(const Rectangle& rRect);
    // Swaps left and right when right < left (and top and bottom the same way), leaving an
    // empty marker where it is.
    void Justify();

    // Edges included, in whichever order they stand; FALSE for an empty rectangle.
    BOOL IsInside(const Point& rPoint) const;
    // Both corners of rRect inside (an empty-marker right or bottom counts as its left or top).
    BOOL IsInside(const Rectangle& rRect) const;
    // TRUE when both overlap.
    BOOL IsOver(const Rectangle& rRect) const;

    BOOL operator==(const Rectangle& r) const {
        return mnLeft == r.mnLeft && mnTop == r.mnTop && mnRight == r.mnRight &&
               mnBottom == r.mnBottom;
    }
    BOOL operator!=(const Rectangle& r) const { return !(*this == r); }

private:
    LONG mnLeft;
    LONG mnTop;
    LONG mnRight;
    LONG mnBottom;
};

RkStream& operator>>(RkStream& rStream, Pair& rPair);
RkStream& operator<<(RkStream& rStream, const Pair& rPair);
RkStream& operator>>(RkStream& rStream, Rectangle& rRect);
RkStream& operator<<(RkStream& rStream, const Rectangle& rRect);

#endif
