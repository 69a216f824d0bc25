// The scanline filler against an independent count: a pixel is filled exactly when its
// centre lies inside the rings by a plain crossing test. The filler's scanline y covers the
// edges with lower y < y <= upper y, and its spans run from the rounded left crossing up to,
// not including, the rounded right crossing; the fixtures' slanted edges have odd heights,
// so no crossing falls exactly half-way between pixels.
#include "frame/area_fill.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/road_labels.h"
#include "ui/afxgdi.h"

namespace {

constexpr COLORREF kPaper = RGB(255, 255, 255);
constexpr COLORREF kWater = RGB(0, 192, 255);
constexpr COLORREF kNameColour = RGB(255, 255, 255);

using Ring = std::vector<POINT>;

struct Canvas {
  Canvas(int width, int height) : width(width), height(height) {
    dc.CreateCompatibleDC(nullptr);
    bitmap.CreateCompatibleBitmap(&dc, width, height);
    old = dc.SelectObject(&bitmap);
    dc.FillSolidRect(0, 0, width, height, kPaper);
    InitLabelGlyphs();
    ResetPlacedLabels();
    SetAreaClipRect(0, 0, width, height);
    ResetAreaEdges();
  }
  ~Canvas() { dc.SelectObject(old); }
  bool Filled(int x, int y) const { return dc.GetPixel(x, y) == kWater; }
  int FilledCount() const {
    int n = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) n += Filled(x, y);
    return n;
  }
  int width, height;
  CDC dc;
  CBitmap bitmap;
  CBitmap* old;
};

// The crossing test, written apart from the filler: the edges that the scanline y meets,
// and the pixel centre x + 0.5 inside when an odd number of them cross left of it.
bool InsideRings(const std::vector<Ring>& rings, int x, int y) {
  int crossings = 0;
  for (const Ring& ring : rings) {
    for (size_t i = 0; i + 1 < ring.size(); ++i) {
      const POINT a = ring[i], b = ring[i + 1];
      const long double lowY = std::min(a.y, b.y), highY = std::max(a.y, b.y);
      if (!(lowY < y && y <= highY)) continue;
      const long double cx = a.x + static_cast<long double>(y - a.y) * (b.x - a.x) / (b.y - a.y);
      crossings += cx < x + 0.5L;
    }
  }
  return crossings % 2 == 1;
}

struct RingCase {
  const char* what;
  std::vector<Ring> rings;
  std::vector<int> signs;
};

TEST(AreaFill, FilledPixelsAreThePixelCentresInsideTheRings) {
  const RingCase cases[] = {
      {"square", {{{20, 20}, {100, 20}, {100, 90}, {20, 90}, {20, 20}}}, {1}},
      {"hole of the opposite side",
       {{{20, 20}, {180, 20}, {180, 150}, {20, 150}, {20, 20}}, {{60, 50}, {140, 50}, {140, 110}, {60, 110}, {60, 50}}},
       {1, -1}},
      {"counter-clockwise with side -1", {{{20, 20}, {20, 142}, {181, 101}, {20, 20}}}, {-1}},
      {"concave", {{{20, 20}, {60, 20}, {80, 61}, {100, 20}, {140, 20}, {110, 141}, {50, 141}, {20, 20}}}, {1}},
      {"across the left border", {{{-40, 30}, {60, 30}, {90, 101}, {-60, 101}, {-40, 30}}}, {1}},
      {"points a million pixels away",
       {{{-999999, -1000000}, {1000240, 1000001}, {-1000000, 1000004}, {-999999, -1000000}}},
       {1}},
  };
  for (const RingCase& c : cases) {
    SCOPED_TRACE(c.what);
    Canvas canvas(240, 200);
    for (size_t i = 0; i < c.rings.size(); ++i)
      AddAreaRing(c.rings[i].data(), static_cast<int>(c.rings[i].size()), c.signs[i], "");
    FillAreas(&canvas.dc, kWater, kNameColour);
    int expected = 0, wrong = 0;
    for (int y = 0; y < canvas.height; ++y) {
      for (int x = 0; x < canvas.width; ++x) {
        const bool inside = InsideRings(c.rings, x, y);
        expected += inside;
        if (inside != canvas.Filled(x, y) && ++wrong <= 5) ADD_FAILURE() << "pixel " << x << "," << y;
      }
    }
    EXPECT_GT(expected, 1000);
    EXPECT_EQ(wrong, 0);
  }
}

TEST(AreaFill, HorizontalRingsDrawNothing) {
  Canvas canvas(240, 200);
  const Ring flat = {{10, 10}, {100, 10}, {50, 10}, {10, 10}};
  AddAreaRing(flat.data(), 4, 1, "FLAT");
  FillAreas(&canvas.dc, kWater, kNameColour);
  EXPECT_EQ(canvas.FilledCount(), 0);
  EXPECT_EQ(AreaFillCounts().edges, 0);
  EXPECT_EQ(PlacedLabels().count, 0);
}

Ring Box(int left, int top, int right, int bottom) {
  return {{left, top}, {right, top}, {right, bottom}, {left, bottom}, {left, top}};
}

// A name needs a band of 50 scanlines; it is laid out across the band's middle.
TEST(AreaFill, NamesNeedABandOf50Scanlines) {
  for (int height : {49, 50}) {
    SCOPED_TRACE(height);
    Canvas canvas(240, 200);
    const Ring lake = Box(20, 100, 120, 100 + height);
    AddAreaRing(lake.data(), 5, 1, "LAKE");
    FillAreas(&canvas.dc, kWater, kNameColour);
    ASSERT_EQ(PlacedLabels().count, height == 50 ? 1 : 0);
    if (height == 50) {
      const MapLabel& label = PlacedLabels().labels[0];
      EXPECT_STREQ(label.name, "LAKE");
      EXPECT_EQ(label.startX, 20);
      EXPECT_EQ(label.dx, 100);
      EXPECT_EQ(label.startY, 125);
      EXPECT_EQ(label.textColour, kNameColour);
    }
  }
}

// Two edges of one ring whose names differ only after the 49th character carry one name.
TEST(AreaFill, NamesCompareAsTheirFirst49Characters) {
  Canvas canvas(640, 200);
  const std::string head(49, 'W');
  const std::string one = head + "AAAAAAAAAAA", other = head + "BBBBBBBBBBB";
  const Ring left = {{20, 180}, {20, 20}}, top = {{20, 20}, {620, 20}, {620, 180}}, bottom = {{620, 180}, {20, 180}};
  AddAreaRing(left.data(), 2, 1, one.c_str());
  AddAreaRing(top.data(), 3, 1, other.c_str());
  AddAreaRing(bottom.data(), 2, 1, "");
  FillAreas(&canvas.dc, kWater, kNameColour);
  ASSERT_EQ(PlacedLabels().count, 1);
  EXPECT_EQ(std::string(PlacedLabels().labels[0].name), head.substr(0, 39));
}

// The filler follows one name run at a time, so the named areas are stacked.
TEST(AreaFill, TheTwentySixthNameInACategoryIsFilledButNotNamed) {
  constexpr int kPitch = 53;
  Canvas canvas(60, 26 * kPitch + 20);
  for (int i = 0; i < 26; ++i) {
    const Ring box = Box(10, 10 + i * kPitch, 40, 61 + i * kPitch);
    const char name[2] = {static_cast<char>('A' + i), 0};
    AddAreaRing(box.data(), 5, 1, name);
  }
  FillAreas(&canvas.dc, kWater, kNameColour);
  EXPECT_EQ(PlacedLabels().count, kMaxAreaNames);
  for (int i = 0; i < PlacedLabels().count; ++i) EXPECT_NE(PlacedLabels().labels[i].name[0], 'Z');
  EXPECT_TRUE(canvas.Filled(20, 40 + 25 * kPitch));
}

TEST(AreaFill, EdgesBeyondTheTablesAreDroppedAndCounted) {
  Canvas canvas(240, 200);
  Ring zigzag;
  for (int i = 0; i <= kMaxAreaEdges + 10; ++i) zigzag.push_back({i % 240, i % 2 ? 300 : 250});
  AddAreaRing(zigzag.data(), static_cast<int>(zigzag.size()), 1, "");
  EXPECT_EQ(AreaFillCounts().edges, kMaxAreaEdges);
  EXPECT_EQ(AreaFillCounts().droppedEdges, 10);

  // A comb of 1,100 teeth has more active edges on one scanline than a list holds.
  SetAreaClipRect(0, 0, 240, 200);
  ResetAreaEdges();
  Ring comb = {{0, 100}, {0, 50}};
  constexpr int kTeeth = 1100;
  for (int i = 0; i < kTeeth; ++i) comb.push_back({4 * i + 2, 10}), comb.push_back({4 * i + 4, 50});
  comb.push_back({4 * kTeeth, 100});
  comb.push_back({0, 100});
  AddAreaRing(comb.data(), static_cast<int>(comb.size()), 1, "");
  FillAreas(&canvas.dc, kWater, kNameColour);
  EXPECT_GT(AreaFillCounts().droppedEdges, 0);
  EXPECT_TRUE(canvas.Filled(100, 30));  // the first teeth still fill
  EXPECT_TRUE(canvas.Filled(100, 80));
}

TEST(AreaFill, SortsAreAscending) {
  AreaEdge edges[6] = {{5, 0, 0, 0, 0, 0},  {-3, 0, 0, 0, 0, 0}, {9, 0, 0, 0, 0, 0},
                       {-8, 0, 0, 0, 0, 0}, {5, 0, 0, 0, 0, 0},  {1, 0, 0, 0, 0, 0}};
  SortAreaEdges(edges, 6);
  for (int i = 1; i < 6; ++i) EXPECT_LE(edges[i - 1].key, edges[i].key);
  EdgeCrossing crossings[5] = {{40, 0}, {-2, 1}, {7, 2}, {7, 3}, {0, 4}};
  SortEdgeCrossings(crossings, 5);
  for (int i = 1; i < 5; ++i) EXPECT_LE(crossings[i - 1].x, crossings[i].x);
}

}  // namespace
