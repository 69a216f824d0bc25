// Area closing: the pieces that tell a client which areas its window lies
// in, for a window inside a lake, across its shore, around it, inside an area
// whose edge lies in the window, near a lake (ray walk), nested areas, and
// the silent limits of the crossing list and the area text table.
#include <gtest/gtest.h>

#include "query.h"
#include "query_test_support.h"

using namespace geodex_test;
using tgxwrite::Point;

namespace {

constexpr int32_t kCx = 18600000, kCy = 44900000;

// A square ring around the centre, digitised clockwise (y up) or not.
std::vector<Point> square(int32_t cx, int32_t cy, int32_t half, bool clockwise) {
  std::vector<Point> p = {{cx - half, cy - half},
                          {cx - half, cy + half},
                          {cx + half, cy + half},
                          {cx + half, cy - half},
                          {cx - half, cy - half}};
  if (!clockwise) std::reverse(p.begin(), p.end());
  return p;
}

tgxwrite::MapSpec areaMap(std::vector<tgxwrite::Feature> features, int32_t level = 6) {
  tgxwrite::MapSpec mapDesc;
  mapDesc.records.push_back(record(level, std::move(features)));
  return mapDesc;
}

std::vector<Got> areaQuery(Geodexer* h, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  GeodexerCatFilter(h, 0, "");
  GeodexerCatFilter(h, 1, "");
  GeodexerCatFilter(h, 2, "1234567");
  GeodexerPriBarLimit(h, 0, 8);
  EXPECT_EQ(TgxBinReaderRectLimit(h, x0, y0, x1, y1), 1);
  GeodexerReset(h);
  return collect(h);
}

std::string summary(const std::vector<Got>& got) {
  std::string s;
  for (const Got& g : got)
    s += g.result < 1 ? std::to_string(g.result) + " " : std::to_string(g.result) + ":" + g.texts.front().code + " ";
  return s;
}

const uint32_t kLakeBits = bits(2, kAreaBase, 1);

TEST(QueryAreas, WindowInsideALakeComesBackAsTheReversedRing) {
  MapFixture map(areaMap({feature(kLakeBits, "212+", "Lake", "", square(kCx, kCy, 50000, true))}));
  const std::vector<Got> got = areaQuery(map.h(), kCx - 1000, kCy - 1000, kCx + 1000, kCy + 1000);
  ASSERT_EQ(summary(got), "5:212+ -1 ");
  // The reversed ring: the last vertex down to vertex 0 and the last again.
  const std::vector<BinPoint>& ring = geodex::queryOf(map.h())->sources[0].ring;
  ASSERT_EQ(ring.size(), 4u);
  EXPECT_EQ(pointsText(got[0].points), pointsText({ring[3], ring[2], ring[1], ring[0], ring[3]}));
  EXPECT_EQ(got[0].record.ref.key, 0u);
}

TEST(QueryAreas, RayWalkFindsALakeWhoseRecordTheQueryDoesNotRead) {
  // Every resolution level reads key level 0 only; the lake lies at level 6,
  // so no area edge reaches the decoder and the ray walk decides.
  tgxwrite::MapSpec mapDesc = areaMap({feature(kLakeBits, "212+", "Lake", "", square(kCx, kCy, 50000, true))});
  mapDesc.masks = std::vector<uint16_t>{0, 1, 1, 1, 1, 1, 1, 1};
  mapDesc.rect = tgxwrite::Rect{kCx - 100000, kCy - 100000, kCx + 100000, kCy + 100000};
  MapFixture map(mapDesc);
  EXPECT_EQ(summary(areaQuery(map.h(), kCx + 20000, kCy - 1000, kCx + 22000, kCy + 1000)), "5:212+ -1 ");
  EXPECT_EQ(summary(areaQuery(map.h(), kCx + 52000, kCy - 1000, kCx + 54000, kCy + 1000)), "");
  // The qualification function gets the feature's texts: one that asks for
  // the lake by its code and name finds it.
  GeodexerRegisterQualFn(
      map.h(),
      [](int32_t count, const char* codes, const char* names, const char*, uintptr_t) {
        return count == 1 && std::string(codes) == "212+" && std::string(names) == "Lake" ? 1 : 0;
      },
      0);
  EXPECT_EQ(summary(areaQuery(map.h(), kCx + 20000, kCy - 1000, kCx + 22000, kCy + 1000)), "5:212+ -1 ");
  // A qualification function that rejects everything leaves no hit.
  GeodexerRegisterQualFn(
      map.h(), [](int32_t, const char*, const char*, const char*, uintptr_t) { return 0; }, 0);
  EXPECT_EQ(summary(areaQuery(map.h(), kCx + 20000, kCy - 1000, kCx + 22000, kCy + 1000)), "");
  int32_t slots = -1;
  TgxRdrLockCount(map.h(), &slots, nullptr);
  EXPECT_EQ(slots, 0);
  // Bad arguments of the walk itself.
  RouteRecord hits[4];
  const BinPoint centre{kCx, kCy};
  EXPECT_EQ(geodex::rayWalk(map.h(), 1, centre, 1, nullptr, 0, hits, 4), -2);
  EXPECT_EQ(geodex::rayWalk(map.h(), 0, BinPoint{kCx, (1 << 26) + 1}, 1, nullptr, 0, hits, 4), -2);
  EXPECT_EQ(geodex::rayWalk(map.h(), 0, centre, 16, nullptr, 0, hits, 4), -2);
  EXPECT_EQ(geodex::rayWalk(map.h(), 0, centre, 1, nullptr, 0, hits, 0), -2);
  // From the lake's middle the ray meets the lake's edge.
  const int32_t n = geodex::rayWalk(map.h(), -1, centre, 1, nullptr, 0, hits, 4);
  ASSERT_GE(n, 1);
  EXPECT_EQ(hits[0].flags, 0x0400);
  TgxRdrLockCount(map.h(), &slots, nullptr);
  EXPECT_EQ(slots, 0);
}

TEST(QueryAreas, WindowOnLandBesideALakeGetsNoArea) {
  tgxwrite::MapSpec mapDesc = areaMap({feature(kLakeBits, "212+", "Lake", "", square(kCx, kCy, 50000, true))});
  mapDesc.rect = tgxwrite::Rect{kCx - 100000, kCy - 100000, kCx + 100000, kCy + 100000};
  MapFixture map(mapDesc);
  EXPECT_EQ(summary(areaQuery(map.h(), kCx + 60000, kCy - 1000, kCx + 62000, kCy + 1000)), "");
  EXPECT_EQ(summary(areaQuery(map.h(), kCx - 62000, kCy + 3000, kCx - 60000, kCy + 5000)), "");
}

TEST(QueryAreas, WindowAcrossTheShoreGetsEdgeAndBorderPiece) {
  MapFixture map(areaMap({feature(kLakeBits, "212+", "Lake", "", square(kCx, kCy, 50000, true))}));
  const int32_t x0 = kCx + 40000, x1 = kCx + 60000, y0 = kCy - 10000, y1 = kCy + 10000;
  const std::vector<Got> got = areaQuery(map.h(), x0, y0, x1, y1);
  ASSERT_EQ(summary(got), "2:212+ 4:212- -1 ");
  // The edge piece is the lake's east side cut at the window.
  EXPECT_EQ(pointsText(got[0].points), pointsText({{kCx + 50000, y1}, {kCx + 50000, y0}}));
  // The border runs along the counter-clockwise ring from where the lake
  // begins (its edge going south enters the window at the top) round the
  // window's west side to where it ends.
  EXPECT_EQ(pointsText(got[1].points), pointsText({{kCx + 50000, y1}, {x0, y1}, {x0, y0}, {kCx + 50000, y0}}));
}

TEST(QueryAreas, TopVertexTellsWhetherTheWindowHoldsTheAreaOrLiesInIt) {
  // A clockwise '+' ring holds its area: a window around it lies outside.
  MapFixture lake(areaMap({feature(kLakeBits, "212+", "Lake", "", square(kCx, kCy, 5000, true))}));
  EXPECT_EQ(summary(areaQuery(lake.h(), kCx - 20000, kCy - 20000, kCx + 20000, kCy + 20000)), "5:212+ -1 ");
  // A counter-clockwise '+' ring is a hole in its area: the window lies in
  // the area and comes back as the ring in ring order with '-'.
  MapFixture island(areaMap({feature(kLakeBits, "212+", "Sea", "", square(kCx, kCy, 5000, false))}));
  const std::vector<Got> got = areaQuery(island.h(), kCx - 20000, kCy - 20000, kCx + 20000, kCy + 20000);
  ASSERT_EQ(summary(got), "5:212+ 5:212- -1 ");
  const std::vector<BinPoint>& ring = geodex::queryOf(island.h())->sources[0].ring;
  EXPECT_EQ(pointsText(got[1].points), pointsText({ring[0], ring[1], ring[2], ring[3], ring[0]}));
  // The same hole digitised with '-' on a clockwise ring.
  MapFixture minus(areaMap({feature(kLakeBits, "212-", "Sea", "", square(kCx, kCy, 5000, true))}));
  EXPECT_EQ(summary(areaQuery(minus.h(), kCx - 20000, kCy - 20000, kCx + 20000, kCy + 20000)), "5:212- 5:212- -1 ");
}

TEST(QueryAreas, NestedAreasCarryEveryOpenAreaOnTheirBorders) {
  MapFixture map(areaMap({feature(bits(2, kAreaBase, 2), "222+", "Forest", "", square(kCx, kCy, 80000, true)),
                          feature(kLakeBits, "212+", "Lake", "", square(kCx, kCy, 50000, true))}));
  // Across both east sides.
  const std::vector<Got> got = areaQuery(map.h(), kCx + 40000, kCy - 10000, kCx + 90000, kCy + 10000);
  std::string all;
  for (const Got& g : got) {
    all += std::to_string(g.result) + "[";
    for (const auto& t : g.texts) all += t.code + " ";
    all += pointsText(g.points) + "] ";
  }
  ASSERT_EQ(summary(got), "2:222+ 2:212+ 2:222- 4:212- 2:222- -1 ") << all;
  // The stretch inside both areas carries both texts, the inner one first.
  ASSERT_EQ(got[3].texts.size(), 2u);
  EXPECT_EQ(got[3].texts[0].code, "212-");
  EXPECT_EQ(got[3].texts[1].code, "222-");

  // Three nested areas sharing their east side cross the window at the same
  // points, so their crossings have equal keys: the sort keeps one order of
  // them, which decides the texts of the stretches between them.
  std::vector<tgxwrite::Feature> sharing;
  for (int i = 0; i < 3; ++i) {
    const int32_t west = kCx - 80000 + i * 10000;
    sharing.push_back(feature(bits(2, kAreaBase, 2), "2" + std::to_string(i + 1) + "2+", "Area", "",
                              {{west, kCy - 50000},
                               {west, kCy + 50000},
                               {kCx + 50000, kCy + 50000},
                               {kCx + 50000, kCy - 50000},
                               {west, kCy - 50000}}));
  }
  MapFixture shared(areaMap(sharing));
  const std::vector<Got> edges = areaQuery(shared.h(), kCx + 40000, kCy - 10000, kCx + 90000, kCy + 10000);
  ASSERT_EQ(summary(edges), "2:212+ 2:222+ 2:232+ 2:222- 2:232- 4:212- 2:232- 2:222- -1 ");
  ASSERT_EQ(edges[5].texts.size(), 3u);
  EXPECT_EQ(edges[5].texts[1].code, "222-");
  EXPECT_EQ(edges[5].texts[2].code, "232-");
}

// A client that moves the window between two border pieces without a reset
// takes away the ring the crossings lie on: the area closing ends there.
TEST(QueryAreas, ANewWindowInTheMiddleOfTheAreaClosingEndsIt) {
  MapFixture map(areaMap({feature(bits(2, kAreaBase, 2), "222+", "Forest", "", square(kCx, kCy, 80000, true)),
                          feature(kLakeBits, "212+", "Lake", "", square(kCx, kCy, 50000, true))}));
  areaQuery(map.h(), kCx + 40000, kCy - 10000, kCx + 90000, kCy + 10000);
  GeodexerReset(map.h());
  ASSERT_EQ(summary(collect(map.h(), 3)), "2:222+ 2:212+ 2:222- ");
  TgxBinReaderRectLimit(map.h(), kCx + 900000, kCy, kCx + 901000, kCy + 1000);  // beside the map
  EXPECT_EQ(summary(collect(map.h())), "-1 ");
}

TEST(QueryAreas, SilentLimitsGiveTheLoDigitCodeDeterministically) {
  // 120 thin areas of different names, each crossing the window twice.
  std::vector<tgxwrite::Feature> strips;
  for (int i = 0; i < 120; ++i) {
    const int32_t x = kCx - 60000 + i * 1000;
    strips.push_back(feature(
        kLakeBits, "212+", "Strip " + std::to_string(i), "",
        {{x, kCy - 50000}, {x, kCy + 50000}, {x + 400, kCy + 50000}, {x + 400, kCy - 50000}, {x, kCy - 50000}}));
  }
  MapFixture map(areaMap(strips));
  const std::vector<Got> first = areaQuery(map.h(), kCx - 70000, kCy - 1000, kCx + 70000, kCy + 1000);
  EXPECT_EQ(geodex::queryOf(map.h())->areaTexts.size(), 100u);
  const std::vector<Got> second = areaQuery(map.h(), kCx - 70000, kCy - 1000, kCx + 70000, kCy + 1000);
  EXPECT_EQ(summary(first), summary(second));
  int loDigit = 0, borders = 0;
  for (const Got& g : first) {
    if (g.result > 0 && g.texts.front().code.back() == '-') {
      ++borders;
      if (g.texts.front().code == "112-") ++loDigit;
    }
  }
  // Each strip's border runs along the window's bottom and top.
  EXPECT_EQ(borders, 240);
  EXPECT_EQ(loDigit, 40);
  // 300 strips cross the window 600 times: the list keeps the first 500.
  strips.clear();
  for (int i = 0; i < 300; ++i) {
    const int32_t x = kCx - 60000 + i * 400;
    strips.push_back(feature(
        kLakeBits, "212+", "Reed", "",
        {{x, kCy - 50000}, {x, kCy + 50000}, {x + 100, kCy + 50000}, {x + 100, kCy - 50000}, {x, kCy - 50000}}));
  }
  MapFixture many(areaMap(strips));
  const std::vector<Got> a = areaQuery(many.h(), kCx - 70000, kCy - 1000, kCx + 70000, kCy + 1000);
  EXPECT_EQ(geodex::queryOf(many.h())->crossings.size(), 500u);
  const std::vector<Got> b = areaQuery(many.h(), kCx - 70000, kCy - 1000, kCx + 70000, kCy + 1000);
  EXPECT_EQ(summary(a), summary(b));
}

}  // namespace
