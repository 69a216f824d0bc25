// The nearest-road search against brute force on a generated road grid, the
// points of a run, and positions on a segment.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <set>
#include <tuple>
#include <vector>

#include "ident_support.h"
#include "query.h"
#include "road_grid.h"

namespace {

using geodex_test::Handle;
using geodex_test::kArenaBytes;
using geodex_test::TempDir;
using namespace ident_test;

using Key = std::tuple<uint32_t, uint16_t, uint16_t, uint16_t, uint16_t>;  // key, feature, first, last, flags

// Source and part are left out of the key, but the flags are in it, so bruteForce has to build the
// exact flag word it expects at a node.
Key keyOf(const RouteRecord& r) { return {r.ref.key, r.feature, r.firstPoint, r.lastPoint, r.flags}; }

struct Segment {
  RouteRecord rec;  // first < last as digitised
  BinPoint a, b;
};

// The expected answers come from the map's own segments: SetUp lists them, bruteForce measures the
// distance to each, and the tests compare the outcome with the search. The map file is written
// once for the suite, while the handle and the segment list are new for each test, so filters set
// by one test do not reach the next.
class NearestGrid : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    // Set before buildMap gets the grid; the tests later ask the same grid_ for node positions, so
    // the map and the expected coordinates agree.
    grid_.nodes = 12;
    path_ = new std::string(writeMap(*dir_, "grid.tgx", road_grid::buildMap(grid_)));
  }
  static void TearDownTestSuite() {
    delete dir_;
    delete path_;
  }
  void SetUp() override {
    ASSERT_EQ(1, GeodexerOpen(h, path_->c_str(), kArenaBytes));
    GeodexerCatFilter(h, 'R', "1234567");
    // Every segment of the map, straight from the records.
    RouteRecord whole{};
    GeodexerScanAllIDs(h);
    while (GeodexerNextID(h, &whole) == 1) {
      RouteRecord* table = nullptr;
      const int32_t n = TgxSegmentIDs(h, whole, &table);
      // Copied first, so the loop does not depend on the handle's table staying unchanged while
      // TgxBinFeaturePoints is called on the same handle.
      const std::vector<RouteRecord> segments(table, table + n);
      for (const RouteRecord& seg : segments) {
        BinPoint* points = nullptr;
        // The record is passed as three words, the second field of each pair shifted up 16 bits.
        // Fewer than two points would leave nothing to fill a and b from, so a failure ends SetUp
        // and the test body is not run.
        ASSERT_EQ(2, TgxBinFeaturePoints(h, seg.ref.key, seg.ref.source | seg.ref.part << 16,
                                         seg.feature | seg.firstPoint << 16, seg.lastPoint | seg.flags << 16, &points));
        segments_.push_back(Segment{seg, points[0], points[1]});
      }
    }
  }
  void TearDown() override {
    for (const HeldRecord& slot : h.h->slots) EXPECT_EQ(0, slot.useCount);
  }

  static int32_t distanceTo(const BinPoint& at, const Segment& s, BinPoint* nearest = nullptr) {
    const BinPoint pts[2] = {s.a, s.b};
    // Starts at -1 so that a call that sets no distance shows up as a negative value instead of a
    // believable one.
    int32_t d = -1;
    FcPointToPolylineHeading(&at, pts, 2, INT32_MAX, 0, 0, -1, 0, nearest, &d);
    return d;
  }
  static int32_t distance(const BinPoint& a, const BinPoint& b) { return FcDistance(&a, &b); }

  // What the search must find, from every segment's distance: nothing
  // within the radius; the segments at the node that is nearest (or at the
  // nearer end of the nearest segment when an end lies within the radius);
  // else the nearest segment alone with the position on it.
  struct Expected {
    std::set<Key> records;
    bool inside = false;
    BinPoint nearest{};
  };
  // One pass finds the smallest distance, a second collects the segments that have it, and a third
  // gathers the segments at the chosen node. A distance equal to the radius still counts as within
  // it.
  Expected bruteForce(const BinPoint& at, int32_t radius) {
    int32_t best = INT32_MAX;
    for (const Segment& s : segments_) best = std::min(best, distanceTo(at, s));
    Expected e;
    if (best > radius) return e;
    std::vector<const Segment*> nearest;
    for (const Segment& s : segments_)
      if (distanceTo(at, s) == best) nearest.push_back(&s);
    BinPoint node{};
    if (nearest.size() > 1) {
      // Equally near segments must meet at the nearest node, else the point
      // is ambiguous and the case is badly chosen.
      const BinPoint n = distance(nearest[0]->a, at) == best ? nearest[0]->a : nearest[0]->b;
      for (const Segment* s : nearest)
        EXPECT_TRUE((s->a.x == n.x && s->a.y == n.y) || (s->b.x == n.x && s->b.y == n.y));
      node = n;
    } else {
      const Segment& s = *nearest[0];
      BinPoint place{};
      distanceTo(at, s, &place);
      // An end within the radius wins even when the middle of the segment is nearer. With a road
      // 40 away whose ends are 110 and 130 away, radius 60 gives a position inside the segment and
      // radius 120 gives the node at 110. Ends equally far away choose a.
      const int32_t da = distance(s.a, at), db = distance(s.b, at);
      if ((place.x == s.a.x && place.y == s.a.y) || (place.x == s.b.x && place.y == s.b.y) || da <= radius ||
          db <= radius) {
        node = (place.x == s.b.x && place.y == s.b.y) || db < da ? s.b : s.a;
      } else {
        e.inside = true;
        e.nearest = place;
        e.records.insert(keyOf(s.rec));
        return e;
      }
    }
    // The flags say which end is at the node: 0x4400 is fraction 1024, the segment's last point,
    // and 0x4000 is fraction 0, its first.
    for (const Segment& s : segments_) {
      if (s.b.x == node.x && s.b.y == node.y)
        e.records.insert(Key{s.rec.ref.key, s.rec.feature, s.rec.firstPoint, s.rec.lastPoint, 0x4400});
      if (s.a.x == node.x && s.a.y == node.y)
        e.records.insert(Key{s.rec.ref.key, s.rec.feature, s.rec.firstPoint, s.rec.lastPoint, 0x4000});
    }
    return e;
  }

  static inline TempDir* dir_ = nullptr;
  static inline std::string* path_ = nullptr;
  static inline road_grid::Grid grid_;
  Handle h;
  std::vector<Segment> segments_;
};

TEST_F(NearestGrid, AgreesWithBruteForce) {
  const int32_t s = grid_.spacing;
  const BinPoint n = grid_.node(5, 6);
  const BinPoint points[] = {
      n,                                                    // on a node where four roads meet
      {n.x + s / 2, n.y},                                   // on a block's middle point
      {n.x + s / 4, n.y},                                   // on the middle of a segment
      {n.x, n.y + s / 4},                                   // the same on a road going north
      {n.x + 30, n.y + 170},                                // beside a segment, near its end
      {n.x + 150, n.y + 37},                                // beside a segment, near its middle
      {n.x + s / 2 + 7, n.y + s / 2 - 90},                  // inside a block
      grid_.node(0, 0),                                     // a corner of the grid
      {grid_.node(0, 3).x - 300, grid_.node(0, 3).y + 40},  // west of the grid
  };
  // Measured in the unit of FcDistance, not in coordinates. As the radius grows, one point can go
  // from no result to a position on a segment and then to the segments at a node.
  const int32_t radii[] = {20, 35, 60, 120, 280, 1000};
  int inside = 0, nodes = 0, none = 0;
  for (const BinPoint& at : points) {
    for (const int32_t radius : radii) {
      SCOPED_TRACE("point " + std::to_string(at.x - n.x) + "," + std::to_string(at.y - n.y) + " radius " +
                   std::to_string(radius));
      const Expected want = bruteForce(at, radius);
      RouteRecord out[25];
      int32_t overflow = -1;
      // The 0 and -1 after the radius are heading and tolerance; with -1 the heading plays no
      // part. overflow starts at -1, so reading 0 afterwards shows that the call wrote it.
      const int32_t got = TgxBinFeatureNearest(h, at.x, at.y, radius, 0, -1, out, 25, &overflow);
      // The count is checked before the sets are compared: a record returned twice would collapse
      // in found, and the sets alone would not show it.
      ASSERT_EQ(static_cast<int32_t>(want.records.size()), got);
      EXPECT_EQ(0, overflow);
      std::set<Key> found;
      for (int32_t i = 0; i < got; ++i) found.insert(keyOf(out[i]));
      if (!want.inside) {
        EXPECT_EQ(want.records, found);
        (got ? nodes : none)++;
        continue;
      }
      ++inside;
      ASSERT_EQ(1, got);
      const auto [key, feature, first, last, flags] = *want.records.begin();
      EXPECT_EQ(std::make_tuple(key, feature, first, last),
                std::make_tuple(out[0].ref.key, out[0].feature, out[0].firstPoint, out[0].lastPoint));
      // The mask drops the 11 fraction bits, which are tested below through the distance they
      // stand for.
      EXPECT_EQ(0x4000, out[0].flags & 0xf800);
      // The position read back lies where the nearest place is.
      int32_t along = -1, orientation = 9;
      ASSERT_EQ(1, TgxFeatureGetDistOrient(h, out[0].ref.key, 0, out[0].feature | out[0].firstPoint << 16,
                                           out[0].lastPoint | out[0].flags << 16, &along, &orientation));
      const Segment* seg = nullptr;
      // Segments listed by TgxSegmentIDs are expected to carry 0x4200, the middle of the segment;
      // with other flags seg stays null and the test stops.
      for (const Segment& sg : segments_)
        if (keyOf(sg.rec) == Key{key, feature, first, last, 0x4200}) seg = &sg;
      ASSERT_NE(nullptr, seg);
      // The position is stored in steps of 1/1024 of the segment, so the distance read back is
      // rounded and gets a tolerance of 2.
      EXPECT_NEAR(distance(seg->a, want.nearest), along, 2);
      EXPECT_EQ(0, orientation);
    }
  }
  // The table reaches every outcome.
  EXPECT_GT(inside, 0);
  EXPECT_GT(nodes, 0);
  EXPECT_GT(none, 0);
}

// East is 0 and west 1 << 27, so a full circle is 1 << 28 and the tolerance 1 << 25 is 45 degrees.
TEST_F(NearestGrid, HeadingKeepsTheSegmentsThatRunThatWay) {
  const BinPoint n = grid_.node(5, 6);
  constexpr int32_t kEast = 0, kWest = 1 << 27, kTolerance = 1 << 25;
  RouteRecord out[25];
  for (const auto& [heading, atFirst] : {std::pair{kEast, true}, std::pair{kWest, false}}) {
    const int32_t got = TgxBinFeatureNearest(h, n.x, n.y, 280, heading, kTolerance, out, 25, nullptr);
    // Of the four segments at the crossing two fit a heading: the one that leaves the node that
    // way, at fraction 0 (0x6000), and the one that arrives at it, at fraction 1024 (0x6400). The
    // bit 0x2000 marks a matched heading.
    ASSERT_EQ(2, got) << heading;
    for (int32_t i = 0; i < got; ++i) {
      BinPoint* pts = nullptr;
      ASSERT_EQ(2, TgxBinFeaturePoints(h, out[i].ref.key, 0, out[i].feature | out[i].firstPoint << 16,
                                       out[i].lastPoint | out[i].flags << 16, &pts));
      // Travel runs from the record's first point to its last, east or west.
      EXPECT_EQ(pts[0].y, pts[1].y);
      EXPECT_EQ(heading == kEast, pts[1].x > pts[0].x);
      const bool nodeFirst = pts[0].x == n.x && pts[0].y == n.y;
      EXPECT_EQ(nodeFirst ? 0x6000 : 0x6400, out[i].flags);
      int32_t orientation = 0;
      ASSERT_EQ(1, TgxFeatureGetDistOrient(h, out[i].ref.key, 0, out[i].feature | out[i].firstPoint << 16,
                                           out[i].lastPoint | out[i].flags << 16, nullptr, &orientation));
      EXPECT_EQ(out[i].firstPoint > out[i].lastPoint ? -1 : 1, orientation);
    }
    (void)atFirst;
  }
  // Beside a road going north, heading south: the segment turned round.
  const int32_t got = TgxBinFeatureNearest(h, n.x + 20, n.y + 150, 30, -(1 << 26), kTolerance, out, 25, nullptr);
  ASSERT_EQ(1, got);
  EXPECT_GT(out[0].firstPoint, out[0].lastPoint);
  EXPECT_EQ(0x6000, out[0].flags & 0xf800);
}

TEST_F(NearestGrid, CapacityPrioritiesAndArguments) {
  const BinPoint n = grid_.node(6, 6);
  RouteRecord out[25];
  int32_t overflow = 0;
  // Four segments meet at the node: two fill the table and the other two are counted in overflow.
  EXPECT_EQ(2, TgxBinFeatureNearest(h, n.x, n.y, 280, 0, -1, out, 2, &overflow));
  EXPECT_EQ(2, overflow);

  // Priority 1 holds only the main streets (every fifth): from a point on
  // street 6 the nearest is street 5, one block west.
  const BinPoint beside{grid_.node(6, 3).x + 40, grid_.node(6, 3).y + 100};
  // Two records come back, not one, because an end of the nearest street 5 segment lies within
  // 1000 and the search then answers with the segments at that end.
  ASSERT_EQ(2, TgxBinFeaturePriNearest(h, beside.x, beside.y, 1000, 0, -1, 1, 1, out, 25, nullptr));
  for (const RouteRecord& r : {out[0], out[1]}) {
    BinPoint* pts = nullptr;
    ASSERT_EQ(2,
              TgxBinFeaturePoints(h, r.ref.key, 0, r.feature | r.firstPoint << 16, r.lastPoint | r.flags << 16, &pts));
    EXPECT_EQ(grid_.node(5, 3).x, pts[0].x);
    EXPECT_EQ(grid_.node(5, 3).x, pts[1].x);
  }

  // The caller's filters survive the search.
  GeodexerPriBarLimit(h, 2, 2);
  GeodexerCatFilter(h, 1, "3");
  const geodex::FilterBlock before = geodex::saveFilters(h);
  TgxBinFeatureNearest(h, n.x, n.y, 280, 0, -1, out, 25, nullptr);
  const geodex::FilterBlock after = geodex::saveFilters(h);
  EXPECT_EQ(std::make_pair(before.lo, before.hi), std::make_pair(after.lo, after.hi));
  EXPECT_STREQ(before.classes[1].text, after.classes[1].text);
  EXPECT_EQ(before.classes[1].mask, after.classes[1].mask);

  EXPECT_EQ(-2, TgxBinFeatureNearest(h, n.x, n.y, 280, 0, -1, nullptr, 25, nullptr));
  EXPECT_EQ(-2, TgxBinFeatureNearest(h, n.x, n.y, 280, 0, -1, out, 0, nullptr));
  EXPECT_EQ(-2, TgxBinFeatureNearest(h, n.x, n.y, 0, 0, -1, out, 25, nullptr));
  // The two calls test one bound each: a priority range may not start at 0, nor end at 9.
  EXPECT_EQ(-2, TgxBinFeaturePriNearest(h, n.x, n.y, 280, 0, -1, 0, 8, out, 25, nullptr));
  EXPECT_EQ(-2, TgxBinFeaturePriNearest(h, n.x, n.y, 280, 0, -1, 1, 9, out, 25, nullptr));
  EXPECT_EQ(-2, GeodexerError(h));
}

class Positions : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(1, GeodexerOpen(h, writeMap(dir, "ops.tgx", operationsMap()).c_str(), kArenaBytes));
    // Gives the features their one-way rules by name; the heading cases on kAlong and kAgainst
    // depend on it.
    geodex::setRouteAttrInterp(h, directionsByName, nullptr, 0, 1);
  }
  int32_t points(const RouteRecord& r, BinPoint** out) {
    return TgxBinFeaturePoints(h, r.ref.key, r.ref.source | r.ref.part << 16, r.feature | r.firstPoint << 16,
                               r.lastPoint | r.flags << 16, out);
  }
  int32_t getDist(const RouteRecord& r, int32_t* distance, int32_t* orientation = nullptr) {
    return TgxFeatureGetDistOrient(h, r.ref.key, r.ref.source | r.ref.part << 16, r.feature | r.firstPoint << 16,
                                   r.lastPoint | r.flags << 16, distance, orientation);
  }
  // Declared before h, so the handle is destroyed first and the directory with its open map after
  // it.
  TempDir dir;
  Handle h;
  const uint32_t key = operationsKey();
};

// Points come in the order of the run, with text switches left out. A fraction cuts the run:
// 0x0100 is 256 of 1024, so the 100 units from x + 100 end at x + 125, and with 0x8000 the quarter
// is taken from the far end, from x + 175. Fraction 0 still gives two points, both on the same
// spot.
TEST_F(Positions, PointsOfARun) {
  const int32_t x = kX + 100, y = kY + 100;
  struct Case {
    RouteRecord rec;
    std::vector<BinPoint> want;
  } const cases[] = {
      {rr(key, kLine, 0, 4, 0x400), {{x, y}, {x + 100, y}, {x + 200, y}, {x + 300, y}, {x + 400, y}}},
      {rr(key, kLine, 3, 1, 0x400), {{x + 300, y}, {x + 200, y}, {x + 100, y}}},
      {rr(key, kMixed, 0, 5, 0x400), {{x, y + 1000}, {x + 300, y + 1000}, {x + 600, y + 1000}, {x + 900, y + 1400}}},
      {rr(key, kLine, 1, 2, 0x0100), {{x + 100, y}, {x + 125, y}}},  // the first quarter
      {rr(key, kLine, 1, 2, 0x8100), {{x + 175, y}, {x + 200, y}}},  // the last quarter
      {rr(key, kLine, 1, 2, 0x0000), {{x + 100, y}, {x + 100, y}}},
      {rr(key, kLine, 1, 2, 0x8000), {{x + 200, y}, {x + 200, y}}},
      {rr(key, kLine, 1, 2, 0x4100), {{x + 100, y}, {x + 200, y}}},  // a segment position: uncut
      {rr(key, kMixed, 4, 5, 0x0200), {{x + 600, y + 1000}, {x + 750, y + 1200}}},
  };
  for (const Case& c : cases) {
    BinPoint* got = nullptr;
    ASSERT_EQ(static_cast<int32_t>(c.want.size()), points(c.rec, &got)) << std::hex << c.rec.flags;
    for (size_t i = 0; i < c.want.size(); ++i) {
      EXPECT_EQ(c.want[i].x, got[i].x) << i;
      EXPECT_EQ(c.want[i].y, got[i].y) << i;
    }
  }
  BinPoint* got = nullptr;
  EXPECT_EQ(-2, points(rr(key, kLine, 0, 4, 0x400), nullptr));
  EXPECT_EQ(-13, points(rr(0, kLine, 0, 4, 0x400), &got));
  EXPECT_EQ(-13, points(rr(key + 1, kLine, 0, 4, 0x400), &got));
  EXPECT_EQ(-1, points(rr(key, kLine, 0, 9, 0x400), &got));
  EXPECT_EQ(-1, points(rr(key, kMixed, 1, 3, 0x400), &got));  // the walk passes last
}

TEST_F(Positions, SetAndGetDistanceAndHeading) {
  // These are not the points of kAlong but have the same y and the same 500 units between them, so
  // length is that of its segment.
  const BinPoint a{kX + 600, kY + 2100}, b{kX + 1100, kY + 2100};
  const int32_t length = FcDistance(&a, &b);
  constexpr int32_t kEast = 0, kWest = 1 << 27, kNorth = 1 << 26, kTolerance = 1 << 24;
  // The fraction is (distance * 1024 + length / 4) / length, so it goes up only from three
  // quarters of a step: length 401 and distance 200 give 510, where adding half the length would
  // give 511. Distances past the end stop at 1024. In the rows that do not return 1, the flags
  // stay as they were.
  struct Case {
    RouteRecord rec;
    int32_t distance, heading, tolerance;
    int32_t result;
    uint16_t flags;
  } const cases[] = {
      {rr(key, kAlong, 0, 1, 0x4000), 0, 0, -1, 1, 0x4000},
      {rr(key, kAlong, 0, 1, 0x4000), length / 2, 0, -1, 1,
       static_cast<uint16_t>(0x4000 | (length / 2 * 1024 + length / 4) / length)},
      {rr(key, kAlong, 0, 1, 0x4000), length + 10, 0, -1, 1, 0x4400},
      {rr(key, kAlong, 0, 1, 0x4000), 0, kEast, kTolerance, 1, 0x6000},
      {rr(key, kAlong, 0, 1, 0x4000), 0, kWest, kTolerance, 0, 0x4000},  // against a one-way road
      {rr(key, kAlong, 1, 0, 0x4000), 0, kEast, kTolerance, 1, 0x6000},  // point order kept
      {rr(key, kAgainst, 0, 1, 0x4000), 0, kWest, kTolerance, 1, 0x6000},
      {rr(key, kAgainst, 0, 1, 0x4000), 0, kEast, kTolerance, 0, 0x4000},
      {rr(key, kLine, 0, 1, 0x4000), 0, kNorth, kTolerance, 0, 0x4000},  // crosswise
      {rr(key, kLine, 1, 0, 0x4000), 0, kWest, kTolerance, 1, 0x6000},
      {rr(key, kLine, 0, 1, 0x4000), -1, 0, -1, -2, 0x4000},
      {rr(key, kLine, 0, 1, 0x4000), 0, 0, (1 << 27) + 1, -2, 0x4000},
      {rr(key, kLine, 0, 1, 0x4000), 0, -1, 0, -2, 0x4000},
      {rr(key, kLine, 0, 1, 0x0400), 0, 0, -1, -13, 0x0400},
      {rr(0, kLine, 0, 1, 0x4000), 0, 0, -1, -13, 0x4000},
      {rr(key + 1, kLine, 0, 1, 0x4000), 5, 0, -1, -13, 0x4000},
  };
  for (const Case& c : cases) {
    RouteRecord rec = c.rec;
    ASSERT_EQ(c.result, TgxBinFeatureSetDistHead(h, &rec, c.distance, c.heading, c.tolerance))
        << c.rec.feature << " " << c.distance << " " << c.heading;
    EXPECT_EQ(c.flags, rec.flags) << c.rec.feature << " " << c.distance << " " << c.heading;
  }
  // A distance longer than the segment reads back as its length.
  RouteRecord rec = rr(key, kAlong, 0, 1, 0x4000);
  ASSERT_EQ(1, TgxBinFeatureSetDistHead(h, &rec, length * 3, 0, -1));
  int32_t distance = -1, orientation = 9;
  ASSERT_EQ(1, getDist(rec, &distance, &orientation));
  EXPECT_EQ(length, distance);
  EXPECT_EQ(0, orientation);
  EXPECT_EQ(1, getDist(rr(key + 1, kAlong, 0, 1, 0x4000), &distance));  // position 0: nothing read
  EXPECT_EQ(0, distance);
  // Fraction 1 needs the segment's length, so the absent record now matters, unlike at position 0
  // just above.
  EXPECT_EQ(-13, getDist(rr(key + 1, kAlong, 0, 1, 0x4001), &distance));
  EXPECT_EQ(-13, getDist(rr(key, kAlong, 0, 1, 0x0400), &distance));
  EXPECT_EQ(-13, getDist(rr(0, kAlong, 0, 1, 0x4000), &distance));
}

TEST_F(Positions, SegmentsLongerThanTwoToTheTwentyOne) {
  RouteRecord far{};
  GeodexerScanAllIDs(h);
  // Skips the records of the operations cell. If the scan ends without another key, the ASSERT_NE
  // below stops the test.
  while (GeodexerNextID(h, &far) == 1 && far.ref.key == key) {
  }
  ASSERT_NE(key, far.ref.key);
  far.flags = 0x4000;
  const BinPoint a{kX, kY - 4000000}, b{kX + 6000000, kY - 4000000};
  const int64_t length = FcDistance(&a, &b);
  ASSERT_GT(length, 1 << 21);
  for (const int64_t distance : {length / 3, length / 2, length - 5000}) {
    RouteRecord rec = far;
    ASSERT_EQ(1, TgxBinFeatureSetDistHead(h, &rec, static_cast<int32_t>(distance), 0, -1));
    // Computed in 64 bits because distance * 1024 passes 2^31 once distance reaches 2^21: for a
    // length of 6000000, half of it gives 3072000000. The fraction is then 512, which reads back
    // as 3000000.
    const int64_t fraction = (distance * 1024 + length / 4) / length;
    EXPECT_EQ(0x4000 | fraction, rec.flags) << distance;
    int32_t back = 0;
    ASSERT_EQ(1, getDist(rec, &back));
    EXPECT_EQ((length * fraction + 512) / 1024, back);
  }
  // Cutting a two-point run to a fraction of it.
  far.flags = 0x0300;
  BinPoint* pts = nullptr;
  ASSERT_EQ(2, points(far, &pts));
  EXPECT_EQ(kX + (6000000 * 3 + 2) / 4, pts[1].x);
}

}  // namespace
