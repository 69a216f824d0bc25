// Query set-up: priority range, class texts and their masks, resolution
// masks, the query polygon (orientation, convexity, windows larger than a
// map, rings of many edges), clipping, and the route-attribute rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "query.h"
#include "query_test_support.h"

using namespace geodex_test;
using tgxwrite::Point;

namespace {

// Checks how filters and windows are turned into query state, and which pieces a query then
// returns. Most tests that run queries use one small generated map whose codes spell out priority,
// subcategory and class, so a result can be compared as a plain string of codes. They set the
// priority range, class texts and window, call GeodexerReset, then collect pieces to the end.
// Other tests read the masks and rings stored in the query directly, or call the clipping and
// route-attribute functions on a handle with no map open.
constexpr int32_t kX = 18560000, kY = 44880000;

TEST(QueryFilters, ClassTextsBuildSubcategoryMasks) {
  Handle h;
  // In classes 0 and 1 digit d sets bit 7 + d, so "3x9a1" gives 0x400 | 0x100 = 0x500 and its
  // other characters set nothing. Class 2 sets two bits for each digit, 15 + d and 23 + d, so "12"
  // gives 0x03030000. The text is kept as given, up to 9 characters. The cases share one handle,
  // so the last two also show that an empty or null text clears what earlier cases set.
  struct Case {
    uint32_t selector;
    const char* text;
    int index;
    uint32_t mask;
    const char* kept;
  } cases[] = {
      {1, "1234567", 1, 0x00007f00, "1234567"},
      {'2', "12", 2, 0x03030000, "12"},
      {'0', "3x9a1", 0, 0x00000500, "3x9a1"},
      {'b', "7", geodex::kClassB, 0x00004000, "7"},
      {'R', "123456712345", geodex::kClassR, 0x00007f00, "123456712"},
      {'s', "1234567", 5, 0, "1234567"},
      {1, "", 1, 0, ""},
      {2, nullptr, 2, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "null");
    GeodexerCatFilter(h, c.selector, c.text);
    EXPECT_EQ(geodex::queryOf(h)->classes[c.index].mask, c.mask);
    EXPECT_STREQ(geodex::queryOf(h)->classes[c.index].text, c.kept);
  }
  GeodexerCatFilter(h, 'X', "1");
  EXPECT_EQ(GeodexerError(h), -2);
}

TEST(QueryFilters, ResolutionMasks) {
  Handle h;
  // The mask clears the bits up to and including the highest set bit of the value: 5 is 101 in
  // binary, so three bits go and 0xFFFFFFF8 is left. The order matters: 0 and -4 are refused, and
  // the mask they expect is the one left by the value 1 before them.
  struct Case {
    int32_t value;
    int32_t result;
    uint32_t mask;
  } cases[] = {{5, 0, 0xFFFFFFF8},  {8, 0, 0xFFFFFFF0},   {1, 0, 0xFFFFFFFE},
               {0, -2, 0xFFFFFFFE}, {-4, -2, 0xFFFFFFFE}, {0x40000000, 0, 0x80000000}};
  for (const Case& c : cases) {
    EXPECT_EQ(TgxBinReaderResolutionFilter(h, c.value), c.result) << c.value;
    EXPECT_EQ(geodex::queryOf(h)->resolutionMask, c.mask) << c.value;
  }
}

// A map of features at priorities 1..3, classes 0, 1 and 2, subcategories
// 1 and 3.
tgxwrite::MapSpec filterMap() {
  tgxwrite::MapSpec mapDesc;
  std::vector<tgxwrite::Feature> f;
  int n = 0;
  for (int p = 1; p <= 3; ++p) {
    for (int sub : {1, 3}) {
      // Codes read priority, subcategory, class: 231 is a road of priority 2 and subcategory 3.
      const std::string s = std::to_string(p) + std::to_string(sub);
      // Each pair of priority and subcategory gets its own row, 1000 units above the last, up to
      // kY + 5000.
      const int32_t y = kY + 1000 * n++;
      // The point and the road below share the same bit set; they differ in the last digit of the
      // code and in the number of points.
      f.push_back(feature(bits(p, kRoadBase, sub), s + "0", "poi", "", {{kX, y}}));
      f.push_back(feature(bits(p, kRoadBase, sub), s + "1", "road", "", {{kX, y}, {kX + 500, y}}));
      f.push_back(feature(bits(p, kAreaBase, sub), s + "2+", "area", "",
                          {{kX, y}, {kX, y + 100}, {kX + 100, y + 100}, {kX + 100, y}, {kX, y}}));
    }
  }
  mapDesc.records.push_back(record(3, f));
  return mapDesc;
}

std::string codes(const std::vector<Got>& got) {
  std::string s;
  // Results below 1 carry no texts, so front() would be invalid for them. Each code is followed by
  // a space, and no pieces give an empty string.
  for (const Got& g : got)
    if (g.result > 0) s += g.texts.front().code + " ";
  return s;
}

TEST(QueryFilters, PriorityAndClassFiltersSelectFeatures) {
  MapFixture map(filterMap());
  int32_t lo = 0, hi = 0;
  GeodexerPriBar(map.h(), &lo, &hi);
  EXPECT_EQ(lo, 1);
  EXPECT_EQ(hi, 7);
  // Expected codes also fix the order: higher classes come first, then rising priority, as in "211
  // 231 210 230 ". All three class texts are set in each case, so nothing carries over from the
  // case before.
  struct Case {
    int32_t a, b;
    const char *c0, *c1, *c2;
    const char* expected;
  } cases[] = {
      {1, 3, "1", "", "", "110 210 310 "},
      {3, 1, "3", "", "", "130 230 330 "},  // either order
      {2, 2, "13", "13", "", "211 231 210 230 "},
      {0, 99, "", "3", "1", "112+ 212+ 312+ 131 231 331 "},  // cut to the data's range
      {3, 3, "", "", "3", "332+ "},
      {1, 3, "", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(GeodexerPriBarLimit(map.h(), c.a, c.b), 1);
    GeodexerCatFilter(map.h(), 0, c.c0);
    GeodexerCatFilter(map.h(), 1, c.c1);
    GeodexerCatFilter(map.h(), 2, c.c2);
    TgxBinReaderRectLimit(map.h(), kX - 10000, kY - 10000, kX + 10000, kY + 10000);
    GeodexerReset(map.h());
    EXPECT_EQ(codes(collect(map.h())), c.expected);
  }
  EXPECT_EQ(GeodexerPriBarLimit(map.h(), -1, 3), -2);
  // The refused range leaves the lower bound of the last case in place.
  EXPECT_EQ(geodex::queryOf(map.h())->lo, 1);
}

TEST(QueryFilters, PolygonOrientationConvexityAndOverlap) {
  MapFixture map(filterMap());
  GeodexerCatFilter(map.h(), 1, "13");
  GeodexerPriBarLimit(map.h(), 1, 3);
  const std::vector<BinPoint> ccw = {
      {kX - 100, kY - 100}, {kX + 700, kY - 100}, {kX + 700, kY + 9000}, {kX - 100, kY + 9000}};
  // The same ring walked the other way round must select the same roads.
  const std::vector<BinPoint> cw(ccw.rbegin(), ccw.rend());
  ASSERT_EQ(TgxBinReaderPolygonLimit(map.h(), 4, ccw.data()), 1);
  GeodexerReset(map.h());
  const std::string a = codes(collect(map.h()));
  ASSERT_EQ(TgxBinReaderPolygonLimit(map.h(), 4, cw.data()), 1);
  GeodexerReset(map.h());
  EXPECT_EQ(codes(collect(map.h())), a);
  EXPECT_EQ(a, "111 131 211 231 311 331 ");

  // The third vertex dents the right side inwards, which makes the ring concave.
  const BinPoint concave[] = {{kX, kY}, {kX + 1000, kY}, {kX + 500, kY + 200}, {kX + 1000, kY + 1000}, {kX, kY + 1000}};
  EXPECT_EQ(TgxBinReaderPolygonLimit(map.h(), 5, concave), -2);
  EXPECT_EQ(GeodexerError(map.h()), -2);
  // After a refused polygon the query returns nothing; it does not fall back on the ring set
  // before.
  GeodexerReset(map.h());
  EXPECT_EQ(codes(collect(map.h())), "");
  EXPECT_EQ(TgxBinReaderPolygonLimit(map.h(), 0, ccw.data()), -2);

  // A rectangle that overlaps no source leaves every source out.
  EXPECT_EQ(TgxBinReaderRectLimit(map.h(), kX + 50000, kY, kX + 60000, kY + 10), 1);
  EXPECT_FALSE(geodex::sourceTakesPart(map.h(), 0));
  GeodexerReset(map.h());
  EXPECT_EQ(codes(collect(map.h())), "");
}

// The ring started at its least vertex, so that rings equal up to their
// starting vertex compare equal.
std::vector<BinPoint> cyclic(std::vector<BinPoint> ring) {
  auto least = std::min_element(ring.begin(), ring.end(), [](const BinPoint& a, const BinPoint& b) {
    return a.x != b.x ? a.x < b.x : a.y < b.y;
  });
  // Rotation keeps the cyclic order, so rings of opposite orientation still differ. For an empty
  // ring, least is end() and nothing moves.
  std::rotate(ring.begin(), least, ring.end());
  return ring;
}

TEST(QueryFilters, ClipToRectangle) {
  Handle h;
  const BinRect r{0, 0, 1000, 500};
  // In the diamond, the edge from (500, -300) to (1300, 250) meets y = 0 at x = 936.4 and x = 1000
  // at y = 43.75, rounded to 936 and 44. The world ring has sides of 2^32 - 1 units, more than
  // int32_t can hold. The vertical edge has no area and a repeated vertex, yet keeps its two
  // distinct ends.
  struct Case {
    const char* name;
    std::vector<BinPoint> ring;
    std::vector<BinPoint> expected;
  } cases[] = {
      // A ring around the rectangle with no vertex inside gives the rectangle.
      {"enclosing",
       {{-5000, -5000}, {5000, -5000}, {5000, 5000}, {-5000, 5000}},
       {{0, 0}, {1000, 0}, {1000, 500}, {0, 500}}},
      {"world",
       {{INT32_MIN, INT32_MIN}, {INT32_MAX, INT32_MIN}, {INT32_MAX, INT32_MAX}, {INT32_MIN, INT32_MAX}},
       {{0, 0}, {1000, 0}, {1000, 500}, {0, 500}}},
      {"inside", {{100, 100}, {200, 100}, {200, 200}}, {{100, 100}, {200, 100}, {200, 200}}},
      {"diamond",
       {{500, -300}, {1300, 250}, {500, 800}, {-300, 250}},
       {{0, 44}, {64, 0}, {936, 0}, {1000, 44}, {1000, 456}, {936, 500}, {64, 500}, {0, 456}}},
      {"outside", {{2000, 0}, {3000, 0}, {3000, 100}}, {}},
      {"vertical edge", {{100, -50}, {100, 600}, {100, 600}}, {{100, 0}, {100, 500}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int32_t n = ClipPolygonToRect(h, r.x0, r.y0, r.x1, r.y1, c.ring.data(), static_cast<int32_t>(c.ring.size()));
    std::vector<BinPoint> got;
    geodex::clipRingToRect(r, c.ring.data(), static_cast<int32_t>(c.ring.size()), &got);
    // The exported call and the internal clipper must agree on the vertex count, 0 for a ring
    // outside.
    EXPECT_EQ(n, static_cast<int32_t>(got.size()));
    EXPECT_EQ(pointsText(cyclic(got)), pointsText(cyclic(c.expected)));
  }
  EXPECT_EQ(ClipPolygonToRect(h, 0, 0, 1, 1, nullptr, 3), -2);
}

TEST(QueryFilters, WindowLargerThanTheMapAndManyEdgedRings) {
  MapFixture map(filterMap());
  GeodexerCatFilter(map.h(), 1, "1");
  GeodexerPriBarLimit(map.h(), 1, 1);
  // A 64-gon far larger than the map, and a small one that the map's bottom
  // cuts, leaving a ring of far more than 16 edges.
  for (const int32_t radius : {100000000, 240}) {
    std::vector<BinPoint> ring;
    for (int i = 0; i < 64; ++i)
      ring.push_back({kX + 250 + static_cast<int32_t>(std::lround(radius * std::cos(i * M_PI / 32))),
                      kY + 20 + static_cast<int32_t>(std::lround(radius * std::sin(i * M_PI / 32)))});
    ASSERT_EQ(TgxBinReaderPolygonLimit(map.h(), 64, ring.data()), 1);
    GeodexerReset(map.h());
    const std::vector<Got> got = collect(map.h());
    ASSERT_EQ(codes(got), "111 ");
    if (radius > 10000) {
      EXPECT_EQ(geodex::queryOf(map.h())->sources[0].ring.size(), 4u);  // the map's own rectangle
      EXPECT_EQ(pointsText(got[0].points), pointsText({{kX, kY}, {kX + 500, kY}}));
    } else {
      EXPECT_GT(geodex::queryOf(map.h())->sources[0].ring.size(), 16u);
      // The road along the map's bottom is cut where it leaves the circle.
      ASSERT_EQ(got[0].result, 2);
      // The centre lies 20 units above the road, so the half chord is sqrt(240^2 - 20^2), about
      // 239. The tolerance of 2 covers rounding and the straight sides of the 64-gon.
      EXPECT_NEAR(got[0].points[0].x, kX + 250 - 239, 2);
      EXPECT_NEAR(got[0].points[1].x, kX + 250 + 239, 2);
    }
  }
}

TEST(QueryFilters, RingsOfMoreThan500VerticesKeepTheirFirst500) {
  tgxwrite::MapSpec mapDesc = filterMap();
  // The wider map rectangle holds the whole circle of radius 100000, so clipping removes no
  // vertices and the count shows the limit of 500 alone.
  mapDesc.rect = tgxwrite::Rect{kX - 500000, kY - 500000, kX + 500000, kY + 500000};
  MapFixture map(mapDesc);
  std::vector<BinPoint> ring;
  for (int i = 0; i < 600; ++i)
    ring.push_back({kX + static_cast<int32_t>(std::lround(100000 * std::cos(i * M_PI / 300))),
                    kY + static_cast<int32_t>(std::lround(100000 * std::sin(i * M_PI / 300)))});
  ASSERT_EQ(TgxBinReaderPolygonLimit(map.h(), 600, ring.data()), 1);
  const std::vector<BinPoint>& kept = geodex::queryOf(map.h())->sources[0].ring;
  ASSERT_EQ(kept.size(), 500u);
  EXPECT_EQ(kept.front().x, ring.front().x);
  EXPECT_EQ(kept.back().y, ring[499].y);
}

TEST(QueryFilters, RouteAttributeRules) {
  Handle h;
  // The counter is compared with its starting value. The refused call leaves it alone, while the
  // accepted call and the clear each add 1.
  const int32_t cycle = fTgxRdrRouteAttrCycle(h);
  auto feat = [](const AttributeList*, uintptr_t, void*, uintptr_t) {};
  auto seg = [](const AttributeList*, uintptr_t, void*, uintptr_t) {};
  EXPECT_EQ(PathwerkAttrInterp(h, feat, seg, 7, 0), -2);
  EXPECT_EQ(fTgxRdrRouteAttrCycle(h), cycle);
  EXPECT_EQ(PathwerkAttrInterp(h, feat, seg, 7, 40), 1);
  EXPECT_EQ(fTgxRdrRouteAttrCycle(h), cycle + 1);
  EXPECT_EQ(fTgxRdrMinCost(h), 40);
  EXPECT_EQ(PathwerkAttrClear(h), 0);
  EXPECT_EQ(fTgxRdrRouteAttrCycle(h), cycle + 2);
  // Clearing replaces the minimum cost of 40 with the largest int32_t.
  EXPECT_EQ(fTgxRdrMinCost(h), 0x7FFFFFFF);
  AttributeList in{};
  uint32_t out[8] = {};
  EXPECT_EQ(TgxRouteFeatAttrRaw(h, &in, 0, out), -31);
  EXPECT_EQ(PathwerkAttrClear(nullptr), -1);
}

}  // namespace
