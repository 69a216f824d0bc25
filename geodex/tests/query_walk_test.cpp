// The feature walk: pieces of at most 501 points, the polygon clip and its
// cut ends, resolution thinning, boundary pieces, several sources, abort,
// text limits and the counters and annotations around a query.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>

#include "handle.h"
#include "query.h"
#include "query_test_support.h"

using namespace geodex_test;
using tgxwrite::Point;

namespace {

constexpr int32_t kX = 18560000, kY = 44880000;  // near the golden maps

tgxwrite::MapSpec mapOf(std::vector<tgxwrite::Record> records) {
  tgxwrite::MapSpec mapDesc;
  mapDesc.records = std::move(records);
  mapDesc.metadata = {"FILENAME: walk.tgx", "ENCODING: UTF-8", "Default Language: ENG", "NOTE: test map"};
  return mapDesc;
}

std::vector<Point> line(int32_t n, int32_t step) {
  std::vector<Point> p;
  for (int32_t i = 0; i < n; ++i) p.push_back({kX + i * step, kY + (i % 2) * 7});
  return p;
}

TEST(QueryWalk, LongFeatureComesBackInJoinedPiecesOf501) {
  MapFixture map(mapOf({record(2, {feature(bits(2, kRoadBase, 1), "211", "Long road", "", line(1200, 10))})}));
  queryEverything(map.h());
  const std::vector<Got> got = collect(map.h());
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].result, 501);
  EXPECT_EQ(got[1].result, 501);
  EXPECT_EQ(got[2].result, 200);
  for (size_t i = 1; i < got.size(); ++i) {
    EXPECT_EQ(got[i].points.front().x, got[i - 1].points.back().x);
    EXPECT_EQ(got[i].record.firstPoint, got[i - 1].record.lastPoint);
  }
  EXPECT_EQ(got[0].record.firstPoint, 0);
  EXPECT_EQ(got[2].record.lastPoint, 1199);
  EXPECT_EQ(got[2].record.flags, 0x0400);
}

// Distance of p from the segment a-b's line, in map units.
double offLine(const BinPoint& p, const BinPoint& a, const BinPoint& b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  return std::fabs((p.x - a.x) * dy - (p.y - a.y) * dx) / std::hypot(dx, dy);
}

double offRing(const BinPoint& p, const std::vector<BinPoint>& ring) {
  double best = 1e18;
  for (size_t i = 0; i < ring.size(); ++i) best = std::min(best, offLine(p, ring[i], ring[(i + 1) % ring.size()]));
  return best;
}

// A rotated square (a diamond) around the map's middle, and a polygon of 40
// vertices: cut ends lie on the ring, and a line that leaves the window and
// comes back gives two pieces.
TEST(QueryWalk, ClipCutsEndsOnARotatedOrManyEdgedWindow) {
  const int32_t cx = kX + 50000, cy = kY + 50000;
  // A zigzag across the window: in, out beyond the top corner, in again.
  std::vector<Point> zig = {
      {cx - 60000, cy}, {cx - 5000, cy + 20000}, {cx, cy + 60000}, {cx + 5000, cy + 20000}, {cx + 60000, cy - 3000}};
  MapFixture map(mapOf({record(4, {feature(bits(1, kRoadBase, 1), "111", "Zig", "", zig)})}));
  std::vector<std::vector<BinPoint>> windows;
  windows.push_back({{cx, cy - 40000}, {cx + 40000, cy}, {cx, cy + 40000}, {cx - 40000, cy}});
  std::vector<BinPoint> round;
  for (int i = 0; i < 40; ++i)
    round.push_back({cx + static_cast<int32_t>(std::lround(40000 * std::cos(i * M_PI / 20))),
                     cy + static_cast<int32_t>(std::lround(40000 * std::sin(i * M_PI / 20)))});
  windows.push_back(round);
  for (const auto& ring : windows) {
    SCOPED_TRACE(ring.size());
    GeodexerCatFilter(map.h(), 1, "1");
    GeodexerPriBarLimit(map.h(), 1, 8);
    ASSERT_EQ(TgxBinReaderPolygonLimit(map.h(), static_cast<int32_t>(ring.size()), ring.data()), 1);
    GeodexerReset(map.h());
    const std::vector<Got> got = collect(map.h());
    ASSERT_EQ(got.size(), 2u);
    for (const Got& g : got) {
      ASSERT_GE(g.result, 2);
      EXPECT_LE(offRing(g.points.front(), ring), 2.0) << pointsText(g.points);
      EXPECT_LE(offRing(g.points.back(), ring), 2.0) << pointsText(g.points);
    }
    EXPECT_EQ(got[0].points[1].x, cx - 5000);  // the inside vertex stays
    EXPECT_EQ(got[1].points[1].x, cx + 5000);
  }
}

// A rectangle window takes its outside bits from comparisons with its sides;
// the pieces are those that the cross products against its edges give,
// points on the sides and at the corners included.
TEST(QueryWalk, ARectangleWindowClipsAsItsRingDoes) {
  const int32_t x0 = kX + 20000, y0 = kY + 20000, x1 = x0 + 30000, y1 = y0 + 20000;
  const std::vector<Point> across = {
      {x0 - 9000, y0 + 100}, {x0 + 5000, y0 + 7000}, {x1 + 3000, y1 + 4000}, {x0 + 100, y1 + 10}, {x0 - 50, y0 - 60}};
  const std::vector<Point> onSides = {{x0, y0}, {x0 + 700, y0}, {x1, y0 + 500}, {x1, y1}, {x0 - 1, y1}, {x0, y1 - 9}};
  MapFixture map(mapOf({record(4, {feature(bits(1, kRoadBase, 1), "111", "Across", "", across),
                                   feature(bits(1, kRoadBase, 1), "111", "Sides", "", onSides)})}));
  queryEverything(map.h());
  ASSERT_EQ(TgxBinReaderRectLimit(map.h(), x0, y0, x1, y1), 1);
  geodex::SourceQuery& sq = geodex::queryOf(map.h())->sources[0];
  ASSERT_TRUE(sq.clips && sq.ringIsBox);
  auto pieces = [&] {
    GeodexerReset(map.h());
    std::string all;
    for (const Got& g : collect(map.h()))
      all += std::to_string(g.result) + " " + pointsText(g.points) + " " + std::to_string(g.record.firstPoint) + "-" +
             std::to_string(g.record.lastPoint) + "\n";
    return all;
  };
  const std::string byComparison = pieces();
  sq.ringIsBox = false;
  EXPECT_EQ(pieces(), byComparison);
  EXPECT_NE(byComparison.find('\n'), byComparison.rfind('\n'));  // more than one piece
}

// A segment that reaches the window exactly at its next point is cut there
// (a crossing at the very end of the segment, not at its start).
TEST(QueryWalk, ACutAtTheSegmentsEndGivesItsEndPoint) {
  const int32_t x0 = kX + 10000, y = kY + 5000;
  MapFixture map(mapOf({record(
      4, {feature(bits(1, kRoadBase, 1), "111", "Edge", "", {{x0 - 1000, y - 333}, {x0, y}, {x0 + 500, y}})})}));
  queryEverything(map.h());
  ASSERT_EQ(TgxBinReaderRectLimit(map.h(), x0, kY, x0 + 20000, kY + 20000), 1);
  GeodexerReset(map.h());
  const std::vector<Got> got = collect(map.h());
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(pointsText(got[0].points), pointsText({{x0, y}, {x0, y}, {x0 + 500, y}}));
}

TEST(QueryWalk, ThinningKeepsEndsOfALineInsideOneCell) {
  std::vector<Point> fine;
  for (int i = 0; i < 10; ++i) fine.push_back({kX + 16 * 1000 + i, kY + 16 * 1000 + i});
  MapFixture map(mapOf({record(1, {feature(bits(1, kRoadBase, 1), "111", "Short", "", fine)})}));
  queryEverything(map.h());
  ASSERT_EQ(TgxBinReaderResolutionFilter(map.h(), 8), 0);
  GeodexerReset(map.h());
  std::vector<Got> got = collect(map.h());
  ASSERT_EQ(got.size(), 1u);
  ASSERT_EQ(got[0].result, 2);
  EXPECT_EQ(got[0].points[0].x, fine.front().x);
  EXPECT_EQ(got[0].points[1].x, fine.back().x);
  // A point that sticks out of the cell run is kept with its neighbours.
  std::vector<Point> bump = {{kX, kY}, {kX + 3, kY + 1}, {kX + 5, kY + 9}, {kX + 6, kY + 2}, {kX + 100, kY}};
  MapFixture map2(mapOf({record(1, {feature(bits(1, kRoadBase, 1), "111", "Bump", "", bump)})}));
  queryEverything(map2.h());
  TgxBinReaderResolutionFilter(map2.h(), 8);
  GeodexerReset(map2.h());
  got = collect(map2.h());
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(pointsText(got[0].points), pointsText({{kX, kY}, {kX + 5, kY + 9}, {kX + 6, kY + 2}, {kX + 100, kY}}));
}

TEST(QueryWalk, BoundaryModeReturnsSegmentsOfBoundaryFeatures) {
  std::vector<Point> border = {{kX, kY}, {kX + 1000, kY}, {kX + 1000, kY + 1000}};
  MapFixture map(mapOf({record(2, {feature(bits(2, kRoadBase, 1), "21B", "Border", "", border),
                                   feature(bits(2, kRoadBase, 1), "211", "Road", "", line(5, 100))})}));
  queryEverything(map.h());
  GeodexerCatFilter(map.h(), 0, "");
  GeodexerCatFilter(map.h(), 2, "");
  GeodexerCatFilter(map.h(), 'B', "1");
  GeodexerReset(map.h());
  const std::vector<Got> got = collect(map.h());
  ASSERT_EQ(got.size(), 2u);
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].result, 2);
    EXPECT_EQ(got[i].record.flags, 0x4200);
    EXPECT_EQ(got[i].record.firstPoint, i);
    EXPECT_EQ(got[i].record.lastPoint, i + 1);
    EXPECT_EQ(got[i].texts.front().code, "21B");
  }
}

TEST(QueryWalk, SourcesComeInOrderAndTheirTextsAreCut) {
  const std::string longName(80, 'n'), longValue(300, 'v');
  MapFixture first(mapOf({record(1, {feature(bits(1, kRoadBase, 1), "111xyz", longName, longValue, line(3, 50))})}));
  tgxwrite::MapSpec second = mapOf({record(1, {feature(bits(1, kRoadBase, 1), "111", "Second", "", line(3, 60))})});
  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(tgxwrite::buildTgx(second, &bytes, &error));
  TempDir dir;
  ASSERT_EQ(GeodexerOpen(first.h(), dir.write("b.tgx", bytes).c_str(), kArenaBytes), 2);
  queryEverything(first.h());
  const std::vector<Got> got = collect(first.h());
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].record.ref.source, 0);
  EXPECT_EQ(got[1].record.ref.source, 1);
  EXPECT_EQ(got[0].texts.front().code, "111xy");
  EXPECT_EQ(got[0].texts.front().name, longName.substr(0, 50));
  EXPECT_EQ(got[0].texts.front().value, longValue.substr(0, 250));
  EXPECT_EQ(got[1].texts.front().name, "Second");
}

TEST(QueryWalk, AbortStopsBetweenRecordsAndTheWalkResumes) {
  MapFixture map(
      mapOf({record(1, {feature(bits(1, kRoadBase, 1), "111", "A", "", line(3, 50))}),
             record(1, {feature(bits(1, kRoadBase, 1), "111", "B", "", {{kX + 900000, kY}, {kX + 900100, kY}})})}));
  uint8_t stop = 1;
  ASSERT_EQ(GeodexerSetAbort(map.h(), &stop), 1);
  queryEverything(map.h());
  char code[6], name[51], value[251];
  BinPoint* points = nullptr;
  EXPECT_EQ(TgxBinReaderNextFeature(map.h(), code, name, value, nullptr, nullptr, &points), -127);
  EXPECT_EQ(GeodexerError(map.h()), -127);
  stop = 0;
  EXPECT_EQ(collect(map.h()).size(), 2u);
  EXPECT_EQ(GeodexerSetAbort(nullptr, &stop), -2);
  EXPECT_EQ(TgxBinReaderNextFeature(map.h(), nullptr, name, value, nullptr, nullptr, &points), -2);
}

// A feature whose first point comes before any accepted text is dropped
// there, even when a text switch further on would pass the filters.
TEST(QueryWalk, AFeatureWithoutAnAcceptedTextAtItsFirstPointIsDropped) {
  tgxwrite::Feature late = feature(bits(1, kRoadBase, 1), "311", "Too far", "", {{kX, kY}});
  late.items.push_back(tgxwrite::Item{true, {}, {"111", "Later", ""}});
  for (const Point& p : line(3, 40)) late.items.push_back(tgxwrite::Item{false, {p.x + 100, p.y}, {}});
  MapFixture map(mapOf({record(2, {late, feature(bits(1, kRoadBase, 1), "111", "Kept", "", line(2, 30))})}));
  queryEverything(map.h());
  GeodexerPriBarLimit(map.h(), 1, 2);
  GeodexerReset(map.h());
  const std::vector<Got> got = collect(map.h());
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].texts.front().name, "Kept");
}

// Evicts every cached record the arena can give up and overwrites the freed
// memory, so that a record body kept across two calls would read garbage.
void scribbleOverTheCache(Geodexer* h) {
  while (TgxTagT11(h->arena) > 0) {
  }
  std::vector<void*> taken;
  for (uint32_t size : {4096u, 256u, 8u}) {
    while (void* block = TgxTagT4(h->arena, size, 0)) {
      std::memset(block, 0xa5, size);
      taken.push_back(block);
    }
  }
  for (void* block : taken) {
    TgxTagT8(h->arena, block);
    TgxTagT5(h->arena, block);
  }
}

// The client may make the cache drop the walk's record between two calls
// (held records, attribute look-ups): the walk reads it again.
TEST(QueryWalk, AWalkResumedAfterTheCacheDroppedItsRecordReadsItAgain) {
  MapFixture map(mapOf({record(2, {feature(bits(2, kRoadBase, 1), "211", "First", "", line(3, 50)),
                                   feature(bits(2, kRoadBase, 1), "211", "Second", "", line(4, 60)),
                                   feature(bits(2, kRoadBase, 1), "211", "Third", "", line(600, 10))})}));
  queryEverything(map.h());
  const std::vector<Got> expected = collect(map.h());
  ASSERT_EQ(expected.size(), 4u);
  GeodexerReset(map.h());
  std::vector<Got> got;
  for (std::vector<Got> one; !(one = collect(map.h(), 1)).empty();) {
    got.push_back(one.front());
    scribbleOverTheCache(map.h());
    ASSERT_LE(got.size(), expected.size());
  }
  ASSERT_EQ(got.size(), expected.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].texts, expected[i].texts) << i;
    EXPECT_EQ(pointsText(got[i].points), pointsText(expected[i].points)) << i;
  }
}

TEST(QueryWalk, ADamagedRecordFailsItsSourceOnceAndTheWalkGoesOn) {
  tgxwrite::MapSpec mapDesc =
      mapOf({record(1, {feature(bits(1, kRoadBase, 1), "111", "A", "", line(3, 50))}),
             record(1, {feature(bits(1, kRoadBase, 1), "111", "B", "", {{kX + 900000, kY}, {kX + 900100, kY}})})});
  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(tgxwrite::buildTgx(mapDesc, &bytes, &error));
  // The last record's part claims more bytes than the record holds: the file opens, the
  // record reads as damaged.
  auto u32At = [&](size_t at) { return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | bytes[at + 3] << 24; };
  const size_t last = u32At(u32At(36) + 4);
  bytes[last] = 0xf0;
  bytes[last + 1] = 0xff;
  TempDir dir;
  Handle h;
  ASSERT_EQ(GeodexerOpen(h, dir.write("cut.tgx", bytes).c_str(), kArenaBytes), 1);
  ASSERT_EQ(GeodexerOpen(h,
                         dir.write("whole.tgx",
                                   [&] {
                                     std::vector<uint8_t> b;
                                     tgxwrite::buildTgx(mapDesc, &b, &error);
                                     return b;
                                   }())
                             .c_str(),
                         kArenaBytes),
            2);
  queryEverything(h);
  std::string results;
  for (const Got& g : collect(h)) results += std::to_string(g.result) + ":" + std::to_string(g.record.ref.source) + " ";
  EXPECT_EQ(results, "2:0 -2:0 2:1 3:1 ");  // B's key sorts first
}

// Points of a damaged map may lie anywhere in the i32 range: cutting pieces
// at the window and measuring along its ring must not overflow (the
// sanitizers catch it); such segments simply do not come back.
TEST(QueryWalk, PointsAtTheEndsOfTheI32RangeDoNotOverflow) {
  tgxwrite::Record r;
  r.key = 0xfffe0000u;  // the world cell
  r.widePoints = true;
  r.parts.push_back(tgxwrite::Part{
      {feature(bits(1, kRoadBase, 1), "111", "Wide", "", {{INT32_MIN, -5}, {INT32_MAX, 5}, {INT32_MIN, INT32_MAX}})}});
  tgxwrite::MapSpec mapDesc;
  mapDesc.records.push_back(r);
  MapFixture map(mapDesc);
  GeodexerCatFilter(map.h(), 1, "1");
  GeodexerPriBarLimit(map.h(), 1, 8);
  for (int32_t half : {1000, 1 << 30}) {
    TgxBinReaderRectLimit(map.h(), -half, -half, half, half);
    GeodexerReset(map.h());
    for (const Got& g : collect(map.h())) EXPECT_GE(g.result, 1);
    RouteRecord out[4];
    EXPECT_GE(TgxBinFeatureNearest(map.h(), 0, 0, 2000, 0, -1, out, 4, nullptr), 0);
  }
}

TEST(QueryWalk, CountersAnnotationsAndMetadata) {
  MapFixture map(mapOf({record(1, {feature(bits(1, kRoadBase, 1), "111", "A", "", line(3, 50)),
                                   feature(bits(3, kRoadBase, 1), "311", "Far", "", line(3, 50)),
                                   feature(bits(1, kRoadBase, 1), "311", "Text says 3", "", line(3, 50))})}));
  GeodexerResetAccessCount(map.h(), 1);
  queryEverything(map.h());
  GeodexerPriBarLimit(map.h(), 1, 1);
  GeodexerReset(map.h());
  // Neither the priority-3 feature nor the one whose only text has priority
  // 3 is returned, but every descriptor is read.
  const std::vector<Got> got = collect(map.h());
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].texts.front().name, "A");
  EXPECT_EQ(GeodexerAccessCount(map.h(), 1), 3);
  EXPECT_EQ(GeodexerAccessCount(map.h(), 2), -2);
  int32_t slots = -1, uses = -1;
  EXPECT_EQ(TgxRdrLockCount(map.h(), &slots, &uses), 1);
  EXPECT_EQ(slots, 0);
  EXPECT_EQ(uses, 0);

  ASSERT_EQ(GeodexerResetAnnotations(map.h(), 1), 4);
  char line[16];
  EXPECT_EQ(GeodexerNextAnnotation(map.h(), line, sizeof line), 3);
  EXPECT_STREQ(line, "FILENAME: walk.");  // cut to the buffer
  EXPECT_EQ(GeodexerNextAnnotation(map.h(), line, sizeof line), 2);
  EXPECT_EQ(GeodexerNextAnnotation(map.h(), line, sizeof line), 1);
  EXPECT_EQ(GeodexerNextAnnotation(map.h(), line, sizeof line), 0);
  EXPECT_STREQ(line, "NOTE: test map");
  EXPECT_EQ(GeodexerNextAnnotation(map.h(), line, sizeof line), 0);
  EXPECT_EQ(GeodexerResetAnnotations(map.h(), 2), -2);

  const char* encoding = nullptr;
  const char* language = nullptr;
  EXPECT_EQ(TgxFeatureMetaData(map.h(), 0, 0, &encoding, &language), 1);
  EXPECT_STREQ(encoding, "UTF-8");
  EXPECT_STREQ(language, "ENG");
  EXPECT_EQ(TgxFeatureMetaData(map.h(), 1, 3, &encoding, &language), -2);
}

}  // namespace
