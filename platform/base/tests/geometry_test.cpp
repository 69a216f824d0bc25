// CRect keeps MFC's exclusive right and bottom edges; COLORREF puts red in the low byte.
#include <gtest/gtest.h>

#include "platform/geometry.h"

namespace {

TEST(Geometry, RectEdgesAreExclusive) {
  CRect r(10, 20, 30, 60);
  EXPECT_EQ(r.Width(), 20);
  EXPECT_EQ(r.Height(), 40);
  EXPECT_TRUE(r.PtInRect(CPoint(10, 20)));
  EXPECT_FALSE(r.PtInRect(CPoint(30, 20)));
  EXPECT_FALSE(r.PtInRect(CPoint(10, 60)));
  EXPECT_EQ(r.CenterPoint(), CPoint(20, 40));

  // Shifting keeps the size: top 20 and bottom 60 become 15 and 55.
  CRect moved = r;
  moved.OffsetRect(5, -5);
  EXPECT_EQ(moved, CRect(15, 15, 35, 55));
  // Each edge moves outward, so the width grows by 2 and the height by 4: left 15 - 1 = 14, top 15
  // - 2 = 13, right 35 + 1 = 36, bottom 55 + 2 = 57.
  moved.InflateRect(1, 2);
  EXPECT_EQ(moved, CRect(14, 13, 36, 57));

  CRect both;
  EXPECT_TRUE(both.IntersectRect(r, CRect(25, 0, 100, 25)));
  // The larger of the lefts and tops, the smaller of the rights and bottoms.
  EXPECT_EQ(both, CRect(25, 20, 30, 25));
  EXPECT_FALSE(both.IntersectRect(r, CRect(30, 20, 40, 60)));  // touching edges share nothing
  EXPECT_TRUE(both.IsRectNull());
  CRect all;
  all.UnionRect(r, CRect(0, 0, 5, 5));
  EXPECT_EQ(all, CRect(0, 0, 30, 60));
}

TEST(Geometry, ColorsAndPackedPoints) {
  constexpr COLORREF c = RGB(0x12, 0x34, 0x56);
  static_assert(c == 0x00563412);
  static_assert(GetRValue(c) == 0x12 && GetGValue(c) == 0x34 && GetBValue(c) == 0x56);
  // The negative x must come back with its sign from a 16-bit half.
  EXPECT_EQ(CPoint::FromLParam(MAKELPARAM(-3, 200)), CPoint(-3, 200));
  HWND none = NULL;
  EXPECT_FALSE(none);
  EXPECT_TRUE(HWND(7) != none);
}

}  // namespace
