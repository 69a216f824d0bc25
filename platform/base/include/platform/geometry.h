// CPoint, CSize and CRect with MFC semantics: a rectangle's right and bottom edges are
// outside it.
#pragma once

#include <algorithm>

#include "platform/types.h"

// Does integer arithmetic on sizes, points and rectangles, each a thin class over the plain struct
// it extends, so values pass to and from code that uses the structs. A point plus or minus a size
// is a point, while the difference of two points is a size. Rectangles are built from edges or
// from those two types and may hold reversed edges, since construction and the moving or resizing
// methods never reorder them. Emptiness is therefore tested from the edges, and combining two
// rectangles relies on that test.
class CSize : public SIZE {
 public:
  constexpr CSize() : SIZE{0, 0} {}
  constexpr CSize(int x, int y) : SIZE{x, y} {}
  constexpr CSize(SIZE s) : SIZE(s) {}
  friend constexpr bool operator==(const CSize& a, const CSize& b) { return a.cx == b.cx && a.cy == b.cy; }
  constexpr CSize operator+(CSize s) const { return {cx + s.cx, cy + s.cy}; }
  constexpr CSize operator-(CSize s) const { return {cx - s.cx, cy - s.cy}; }
  constexpr CSize operator-() const { return {-cx, -cy}; }
};

class CPoint : public POINT {
 public:
  constexpr CPoint() : POINT{0, 0} {}
  constexpr CPoint(int x, int y) : POINT{x, y} {}
  constexpr CPoint(POINT p) : POINT(p) {}
  // Explicit so that subtracting a plain SIZE from a point picks the CSize overload; an implicit
  // conversion would make that call ambiguous.
  constexpr explicit CPoint(SIZE s) : POINT{s.cx, s.cy} {}
  // The point packed in an LPARAM: x in the low word, y in the high word, both signed.
  static constexpr CPoint FromLParam(LPARAM l) {
    // The SHORT casts restore the sign the unsigned words lose: a low word of 0xFFF6 gives x =
    // -10, not 65526.
    return CPoint(static_cast<SHORT>(LOWORD(l)), static_cast<SHORT>(HIWORD(l)));
  }
  constexpr void Offset(int dx, int dy) {
    x += dx;
    y += dy;
  }
  constexpr void SetPoint(int nx, int ny) {
    x = nx;
    y = ny;
  }
  friend constexpr bool operator==(const CPoint& a, const CPoint& b) { return a.x == b.x && a.y == b.y; }
  constexpr CPoint operator+(CSize s) const { return {x + s.cx, y + s.cy}; }
  constexpr CPoint operator-(CSize s) const { return {x - s.cx, y - s.cy}; }
  constexpr CSize operator-(CPoint p) const { return {x - p.x, y - p.y}; }
  constexpr CPoint operator-() const { return {-x, -y}; }
  constexpr CPoint& operator+=(CSize s) {
    x += s.cx;
    y += s.cy;
    return *this;
  }
  constexpr CPoint& operator-=(CSize s) {
    x -= s.cx;
    y -= s.cy;
    return *this;
  }
};

class CRect : public RECT {
 public:
  constexpr CRect() : RECT{0, 0, 0, 0} {}
  constexpr CRect(int l, int t, int r, int b) : RECT{l, t, r, b} {}
  constexpr CRect(const RECT& r) : RECT(r) {}
  constexpr CRect(CPoint topLeft, CSize size) : RECT{topLeft.x, topLeft.y, topLeft.x + size.cx, topLeft.y + size.cy} {}
  constexpr CRect(CPoint topLeft, CPoint bottomRight) : RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y} {}

  constexpr int Width() const { return right - left; }
  constexpr int Height() const { return bottom - top; }
  constexpr CSize Size() const { return {Width(), Height()}; }
  constexpr CPoint TopLeft() const { return {left, top}; }
  constexpr CPoint BottomRight() const { return {right, bottom}; }
  // Integer division drops the fraction toward zero: edges 0 and 5 give 2, edges -3 and 0 give -1.
  constexpr CPoint CenterPoint() const { return {(left + right) / 2, (top + bottom) / 2}; }
  // Reversed edges count as empty too. A rectangle 5,5,5,5 is empty but not null, as IsRectNull
  // wants four zeros.
  constexpr bool IsRectEmpty() const { return right <= left || bottom <= top; }
  constexpr bool IsRectNull() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
  constexpr bool PtInRect(POINT p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }

  constexpr void SetRect(int l, int t, int r, int b) {
    left = l;
    top = t;
    right = r;
    bottom = b;
  }
  constexpr void SetRectEmpty() { SetRect(0, 0, 0, 0); }
  // Reads through r at once, so it must not be null.
  constexpr void CopyRect(const RECT* r) { *this = *r; }
  constexpr void OffsetRect(int dx, int dy) {
    left += dx;
    right += dx;
    top += dy;
    bottom += dy;
  }
  constexpr void OffsetRect(POINT p) { OffsetRect(p.x, p.y); }
  constexpr void OffsetRect(SIZE s) { OffsetRect(s.cx, s.cy); }
  // Shifts by the distance from the present corner, which keeps width and height.
  constexpr void MoveToXY(int x, int y) { OffsetRect(x - left, y - top); }
  constexpr void MoveToXY(POINT p) { MoveToXY(p.x, p.y); }
  constexpr void InflateRect(int dx, int dy) {
    left -= dx;
    top -= dy;
    right += dx;
    bottom += dy;
  }
  constexpr void InflateRect(int l, int t, int r, int b) {
    left -= l;
    top -= t;
    right += r;
    bottom += b;
  }
  // Nothing stops the edges from crossing: 0..10 deflated by 6 becomes 6..4, width -2, which
  // IsRectEmpty reports as empty.
  constexpr void DeflateRect(int dx, int dy) { InflateRect(-dx, -dy); }
  constexpr void DeflateRect(int l, int t, int r, int b) { InflateRect(-l, -t, -r, -b); }
  // Call this on a rectangle built from corners in unknown order; until then PtInRect finds no
  // point in it.
  constexpr void NormalizeRect() {
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
  }
  // Both return FALSE and leave an empty rectangle when the result is empty.
  constexpr BOOL IntersectRect(const RECT& a, const RECT& b) {
    // The new edges are computed before any is stored, so a or b may be this rectangle. Spans
    // 0..10 and 10..20 give 10..10, which is empty.
    SetRect(std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom));
    if (IsRectEmpty()) {
      SetRectEmpty();
      return FALSE;
    }
    return TRUE;
  }
  constexpr BOOL UnionRect(const RECT& a, const RECT& b) {
    const CRect ra(a), rb(b);
    // An empty operand is left out, so its position cannot stretch the result: 0,0,0,0 with
    // 10,10,20,20 gives 10,10,20,20. When both are empty, the check below clears the result.
    if (ra.IsRectEmpty())
      *this = rb;
    else if (rb.IsRectEmpty())
      *this = ra;
    else
      SetRect(std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
              std::max(a.bottom, b.bottom));
    if (IsRectEmpty()) {
      SetRectEmpty();
      return FALSE;
    }
    return TRUE;
  }

  // Compares edges only, so two empty rectangles at different places are unequal.
  friend constexpr bool operator==(const CRect& a, const CRect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
  }
  // The pointer refers to this object itself, so writes through it change the rectangle, and it is
  // valid only while the rectangle lives.
  operator LPRECT() { return this; }
  operator LPCRECT() const { return this; }
};
