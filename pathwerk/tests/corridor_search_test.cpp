// The corridor feature search against a brute force over every feature, its
// filters, connection mode on crossing roads, the degree form and its checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <tuple>
#include <vector>

#include "corridor_search.h"
#include "internal_error.h"
#include "pathwerk.h"
#include "quadix.h"
#include "road_grid.h"
#include "road_network.h"
#include "tgx_writer.h"

namespace {

using namespace pathwerk_test;

// Checks the corridor search, which finds the features near a line, on small maps built in memory.
// FeatureMap writes generated features into records and opens a reader on them, and ContextFor and
// Search prepare and run a query. BruteForce measures every feature directly, and its sorted list
// must equal the search's result. The remaining tests use hand-placed features whose distances can
// be worked out by eye, for the code and heading filters, junction groups, the form in degrees and
// the order of the argument checks. Contexts keep a pointer to the line's points, so the line must
// outlive them.
constexpr int32_t kRecordLevel = 1;
// As the wanted count this lies beyond the size of these maps, so a search goes on widening up to
// its maximum width.
constexpr int32_t kNeverReached = 1 << 30;

// A feature of a generated map: its code and points (and text switches
// before given segments).
struct MapFeature {
  // Read as priority, subcategory and class: "311" is priority 3, subcategory 1, class 1.
  std::string code;
  // One point makes a place, two or more make a road.
  std::vector<BinPoint> points;
  // The key is the index of the point that the switch is written in front of, so key 1 falls
  // between points 0 and 1, in the first stretch.
  std::map<int32_t, std::string> switchBefore;  // segment -> code of its stretch
};

// A feature with the address it got in the map, the record reference and its index there, which is
// how hits name it.
struct PlacedFeature {
  RecordRef ref;
  uint32_t feature;
  MapFeature f;
};

// A reader on a map of the features, each in the level-1 record of its
// lower-left corner.
class FeatureMap {
 public:
  explicit FeatureMap(const std::vector<MapFeature>& features, bool interpret = true,
                      int32_t recordLevel = kRecordLevel) {
    // Ordered by key, so the records reach the writer in ascending key order however the features
    // were given.
    std::map<uint32_t, tgxwrite::Record> records;
    for (const MapFeature& mf : features) {
      // Starts at the largest values so that the first point always replaces it; the corner is the
      // minimum of x and of y taken separately and need not be a point of the feature.
      BinPoint corner{INT32_MAX, INT32_MAX};
      for (const BinPoint& p : mf.points) corner = {std::min(corner.x, p.x), std::min(corner.y, p.y)};
      const uint32_t key = QuadixF4(&corner, recordLevel);
      tgxwrite::Record& rec = records[key];
      rec.key = key;
      if (rec.parts.empty()) rec.parts.emplace_back();
      tgxwrite::Feature f;
      f.bitSet = 1;
      f.text = {mf.code, "name", "L1"};
      for (size_t i = 0; i < mf.points.size(); ++i) {
        // The switch goes in before its point, because a text switch applies to the stretch that
        // it lies in.
        if (auto it = mf.switchBefore.find(static_cast<int32_t>(i)); it != mf.switchBefore.end())
          f.items.push_back(tgxwrite::Item{true, {}, {it->second, "stretch", "L1"}});
        f.items.push_back(tgxwrite::Item{false, {mf.points[i].x, mf.points[i].y}, {}});
      }
      // Has to come before the push_back below: the size of the list at this moment is the index
      // that the new feature will get.
      placed_.push_back({RecordRef{key, 0, 0}, static_cast<uint32_t>(rec.parts[0].features.size()), mf});
      rec.parts[0].features.push_back(std::move(f));
    }
    tgxwrite::MapSpec mapDesc;
    mapDesc.widePoints = recordLevel > kRecordLevel;  // coarse records span more than 16-bit offsets
    for (auto& [key, rec] : records) mapDesc.records.push_back(std::move(rec));
    std::string error;
    EXPECT_TRUE(tgxwrite::buildTgx(mapDesc, &bytes_, &error)) << error;
    reader_ = GeodexerCreate(nullptr, nullptr);
    // The reader fetches its data through the callback from bytes_, which must therefore stay in
    // place and unchanged for as long as the reader lives.
    EXPECT_EQ(GeodexerOpenIndirect(reader_, &bytes_, tgxwrite::readFromBytes, 8 << 20), 1);
    // Without these callbacks the reader still searches, but direction mode is refused; the checks
    // at the end use such a map.
    if (interpret) {
      EXPECT_EQ(PathwerkAttrInterp(reader_, FeatureInterpretation, SegmentInterpretation, 0, kMinCost), 1);
    }
  }
  ~FeatureMap() { GeodexerDestroy(reader_); }
  // A copy would destroy the same reader twice, and that reader would go on reading from the
  // original's bytes_.
  FeatureMap(const FeatureMap&) = delete;
  FeatureMap& operator=(const FeatureMap&) = delete;

  Geodexer* reader() const { return reader_; }
  const std::vector<PlacedFeature>& placed() const { return placed_; }

 private:
  std::vector<uint8_t> bytes_;
  Geodexer* reader_ = nullptr;
  std::vector<PlacedFeature> placed_;
};

// Short roads (class 1) and points of interest (class 0) over a square of
// side cells level-1 cells; every road stays inside its record's cell
// enlarged by a quarter.
std::vector<MapFeature> RoadsAndPlaces(int32_t cells, int32_t count, uint32_t seed) {
  Dice dice(seed);
  const int32_t side = cells * 8192;
  std::vector<MapFeature> out;
  for (int32_t k = 0; k < count; ++k) {
    const BinPoint start{dice.Below(side), dice.Below(side)};
    if (dice.Chance(40)) {
      out.push_back({"210", {start}, {}});
      continue;
    }
    MapFeature road{"111", {start}, {}};
    // One to three further points, each offset from start and not from the point before. The road
    // thus extends less than 1800 units beyond start, within the quarter cell of 8192 / 4 = 2048,
    // and start is its lower-left corner.
    for (int32_t n = 1 + dice.Below(3); n > 0; --n)
      road.points.push_back({start.x + dice.Below(1800), start.y + dice.Below(1800)});
    out.push_back(road);
  }
  return out;
}

// Makes a context that admits every subcategory of classes 0 and 1 and leaves the other settings
// as the init call made them. The vector passed as line must stay alive and unchanged while the
// context is used.
BinFeatureSearchContext ContextFor(const std::vector<BinPoint>& line, int32_t width, int32_t wanted) {
  BinFeatureSearchContext cx;
  EXPECT_EQ(TgxBinFeatureSearchInit(nullptr, &cx), 0);
  cx.line = line.data();
  cx.pointCount = static_cast<int32_t>(line.size());
  cx.maxWidth = width;
  cx.wanted = wanted;
  // Seven digits and the terminator take 8 bytes; a list with 8 digits is rejected, as the checks
  // below show.
  std::strcpy(cx.classLists[0], "1234567");
  std::strcpy(cx.classLists[1], "1234567");
  return cx;
}

// (distance, key, feature) in the search's order.
using HitKey = std::tuple<int32_t, uint32_t, uint32_t>;

// Asks twice, first with room for no hits to learn the count and then with an array of exactly
// that size. The context is taken by value, so the caller can change and reuse its own between
// searches.
std::vector<HitKey> Search(void* handle, BinFeatureSearchContext cx, std::vector<BinFeatureHit>* hits = nullptr) {
  int32_t count = 0;
  EXPECT_EQ(TgxBinFeatureSearch(handle, &cx, 0, nullptr, nullptr, &count), 0);
  std::vector<BinFeatureHit> got(static_cast<size_t>(count));
  EXPECT_EQ(TgxBinFeatureSearch(handle, &cx, count, nullptr, got.data(), &count), 0);
  std::vector<HitKey> keys;
  for (const BinFeatureHit& h : got) keys.emplace_back(h.distance, h.record.ref.key, h.record.feature);
  if (hits) *hits = got;
  return keys;
}

// The brute force: every feature's nearest place to the line, measured by
// the same Fixcalc calls, kept when nearer than width.
int32_t NearestDistance(const std::vector<BinPoint>& line, const std::vector<BinPoint>& f, int32_t limit) {
  // A place is a single point, so one call measures it against the whole line. The result is -1
  // when nothing lies within limit.
  if (f.size() == 1) {
    int32_t d = -1;
    return FcPointToPolylineHeading(&f[0], line.data(), static_cast<int32_t>(line.size()), limit, 1, 0, -1, 0, nullptr,
                                    &d) >= 0
               ? d
               : -1;
  }
  // Crossing segments have distance 0 at a place that need not be a point of either, so the
  // measuring from points below would miss it.
  for (size_t i = 0; i + 1 < line.size(); ++i)
    for (size_t j = 0; j + 1 < f.size(); ++j)
      if (FcSegmentIntersect(&line[i], &line[i + 1], &f[j], &f[j + 1], nullptr) == 1) return 0;
  // Segments that don't cross are nearest at an end point of one of them, so measuring the points
  // of each polyline against the other is enough.
  int32_t best = -1;
  // Each success lowers limit to the distance found, so a later call succeeds only with a place
  // that is nearer, and best ends as the minimum.
  auto consider = [&](const BinPoint& p, const std::vector<BinPoint>& poly) {
    int32_t d = 0;
    if (FcPointToPolylineHeading(&p, poly.data(), static_cast<int32_t>(poly.size()), limit, 1, 0, -1, 0, nullptr, &d) >=
        0)
      best = d, limit = d;
  };
  for (const BinPoint& p : line) consider(p, f);
  // For a line of one point the loop above has already measured everything there is.
  if (line.size() > 1)
    for (const BinPoint& p : f) consider(p, line);
  return best;
}

std::vector<HitKey> BruteForce(const FeatureMap& map, const std::vector<BinPoint>& line, int32_t width) {
  std::vector<HitKey> out;
  for (const PlacedFeature& p : map.placed()) {
    const int32_t d = NearestDistance(line, p.f.points, width);
    if (d >= 0) out.emplace_back(d, p.ref.key, p.feature);
  }
  // Equal distances are ordered by feature index and then by record key. The tuple holds the key
  // before the feature, so its default comparison would order such ties differently from the
  // search.
  std::sort(out.begin(), out.end(), [](const HitKey& a, const HitKey& b) {
    return std::tie(std::get<0>(a), std::get<2>(a), std::get<1>(a)) <
           std::tie(std::get<0>(b), std::get<2>(b), std::get<1>(b));
  });
  return out;
}

TEST(CorridorSearch, AgreesWithTheBruteForceForOneAndSeveralPasses) {
  FeatureMap map(RoadsAndPlaces(8, 2500, 7));
  const int32_t side = 8 * 8192;
  Dice dice(11);
  // At most about 180 units from the first feature (150 across, 100 down), so even the width of
  // 400 finds something for the line of one point.
  const BinPoint nearFirst{map.placed()[0].f.points[0].x + 150, map.placed()[0].f.points[0].y - 100};
  std::vector<std::vector<BinPoint>> lines = {{nearFirst}, {{side / 5, side / 3}, {side * 4 / 5, side * 2 / 3}}};
  std::vector<BinPoint> many;
  // Twelve points that advance evenly in x while y jumps about in the middle third of the map,
  // giving a line with many bends.
  for (int32_t i = 0; i < 12; ++i) many.push_back({side / 12 * i, side / 3 + dice.Below(side / 3)});
  lines.push_back(many);
  for (const auto& line : lines)
    for (int32_t width : {400, 9000}) {
      // The width of 400 is below the first pass width of 671 and needs one pass; 9000 is above
      // 671 x 4 = 2684 and needs several.
      SCOPED_TRACE(testing::Message() << line.size() << " points, width " << width);
      const std::vector<HitKey> expected = BruteForce(map, line, width);
      // Two empty lists would agree as well and prove nothing.
      ASSERT_FALSE(expected.empty());
      EXPECT_EQ(Search(map.reader(), ContextFor(line, width, kNeverReached)), expected);
    }
}

TEST(CorridorSearch, StopsWideningOnceTheWantedCountIsFound) {
  FeatureMap map(RoadsAndPlaces(12, 1500, 7));
  const std::vector<BinPoint> line{{6 * 8192, 6 * 8192}};
  const std::vector<HitKey> all = Search(map.reader(), ContextFor(line, 40000, kNeverReached));
  // The wanted count ends the widening but does not cut the list: few may hold more than 3 hits,
  // all those of the last pass.
  const std::vector<HitKey> few = Search(map.reader(), ContextFor(line, 40000, 3));
  ASSERT_GE(few.size(), 3u);
  EXPECT_LT(few.size(), all.size());
  // Wider passes can only add places farther away, so the nearest three must be the same in both
  // lists.
  EXPECT_TRUE(std::equal(few.begin(), few.begin() + 3, all.begin()));
}

TEST(CorridorSearch, MaxOneOfThreeHitsWritesTheNearest) {
  FeatureMap map({{"210", {{9000, 9000}}, {}}, {"210", {{9100, 9000}}, {}}, {"210", {{9000, 9300}}, {}}});
  // The places lie 10, 90 and about 300 units from this point, all within the width of 671.
  const std::vector<BinPoint> line{{9010, 9000}};
  BinFeatureSearchContext cx = ContextFor(line, 671, kNeverReached);
  BinFeatureHit hits[2] = {};
  // A marker that must survive, since there is room for one hit only.
  hits[1].distance = -77;
  int32_t count = 0;
  ASSERT_EQ(TgxBinFeatureSearch(map.reader(), &cx, 1, nullptr, hits, &count), 0);
  // The count tells how many hits were found, not how many were written.
  EXPECT_EQ(count, 3);
  EXPECT_EQ(hits[0].place.x, 9000);
  EXPECT_EQ(hits[1].distance, -77);
}

TEST(CorridorSearch, TheWidestCorridorEndsItsPasses) {
  // Pass widths 671 x 4^k pass 2^31 on the way to 10^9 units; places of
  // priority 14 in level-14 records keep the key cover small.
  const std::vector<MapFeature> places = {{">10", {{1000, 1000}}, {}}, {">10", {{-50000000, 30000000}}, {}}};
  // The priority is one character counted from '0': '>' is 62 and '0' is 48, which gives 14.
  FeatureMap map(places, true, 14);
  const std::vector<BinPoint> line{{0, 0}};
  // 671 x 4^10 = 703,594,496 is still below this width, and the next step, 2,814,377,984, no
  // longer fits a signed 32-bit integer. The passes have to stop at the maximum width instead.
  BinFeatureSearchContext cx = ContextFor(line, 1000000000, kNeverReached);
  // The lowest priority also sets the finest record level searched, so level 14 spares the search
  // the many small cells of a corridor this wide.
  cx.lowPriority = 14;
  EXPECT_EQ(Search(map.reader(), cx).size(), 2u);
}

// ---- Code filter --------------------------------------------------------

int32_t gAnswer = 0;
// Ignores the attributes and returns what the current case has put into gAnswer, so each row can
// choose the callback's answer.
int32_t Judge(const AttributeList*, uintptr_t) { return gAnswer; }

TEST(CorridorSearch, CodeFilterTable) {
  // Along y = 9000: a class-1 road of priority 1, one of priority 3, a
  // class-0 place of subcategory 2 and one of 3, and a road whose middle
  // first two stretches carry class-'B' texts (a text switch belongs to the
  // stretch it lies in).
  FeatureMap map({{"111", {{9000, 9000}, {9500, 9000}}, {}},
                  {"311", {{9000, 9100}, {9500, 9100}}, {}},
                  {"120", {{9200, 9050}}, {}},
                  {"130", {{9300, 9050}}, {}},
                  {"171", {{8000, 9020}, {8400, 9020}, {8800, 9020}, {9200, 9020}}, {{1, "41B"}, {2, "41B"}}}});
  const std::vector<BinPoint> line{{7000, 9000}, {11000, 9000}};
  // One row: the filter settings, the callback's answer and what the search must return and find.
  struct Case {
    const char* name;
    int32_t lo, hi;
    // Indexed by class: 0 for places, 1 for roads, 3 for class 'B'. Each string holds the
    // subcategories admitted, and an empty one admits none.
    const char* lists[4];
    int32_t answer;  // < 100: the callback's answer
    // With 1 the callback may also answer 2, which is otherwise refused with -32.
    uint32_t callbackFlags;
    int32_t result;
    std::set<size_t> features;  // the hit features, in the map's order
    int32_t stretchHits;        // hits without bit 0 (places and 'B' stretches)
  };
  // The last character of a code picks the list and the middle one is looked up in it. With
  // priorities 0 to 2 and list "17" for class 1, "311" fails on its priority 3, while "111" and
  // "171" pass.
  const Case cases[] = {
      {"every road", 0, 15, {"", "17", "", ""}, 100, 0, 0, {0, 1, 4}, 0},
      {"priority range", 0, 2, {"", "17", "", ""}, 100, 0, 0, {0, 4}, 0},
      // The lowest priority is also the finest key level searched.
      {"records below the lowest priority", 2, 4, {"", "17", "", ""}, 100, 0, 0, {}, 0},
      {"class 0 list", 0, 15, {"2", "", "", ""}, 100, 0, 0, {2}, 1},
      // Both 'B' stretches are hits; the nearer one (the first of equals)
      // is also the best place of the road.
      {"class B stretch", 0, 15, {"", "", "", "1"}, 100, 0, 0, {4}, 1},
      // The road's own code decides first, so its stretches match as it does.
      {"class B with its road", 0, 15, {"", "7", "", "1"}, 100, 0, 0, {4}, 0},
      {"callback error", 0, 15, {"", "1", "", ""}, -5, 0, -5, {}, 0},
      {"callback rejects", 0, 15, {"", "1", "", ""}, 0, 0, 0, {}, 0},
      {"callback accepts", 0, 15, {"", "1", "", ""}, 1, 0, 0, {0, 1}, 0},
      {"callback 2 not allowed", 0, 15, {"", "1", "", ""}, 2, 0, -32, {}, 0},
      {"callback 2 allowed", 0, 15, {"", "1", "", ""}, 2, 1, 0, {0, 1}, 0},
      {"callback 3", 0, 15, {"", "1", "", ""}, 3, 1, -32, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every feature lies within 100 units of the line, so a width of 600 leaves the decision to
    // the filters alone.
    BinFeatureSearchContext cx = ContextFor(line, 600, kNeverReached);
    cx.lowPriority = c.lo;
    cx.highPriority = c.hi;
    for (int k = 0; k < 4; ++k) std::strcpy(cx.classLists[k], c.lists[k]);
    if (c.answer < 100) cx.callback = Judge, gAnswer = c.answer, cx.callbackFlags = c.callbackFlags;
    int32_t count = 0;
    // count can exceed the space given, and the loop below reads count elements, so this array
    // must have room for all the hits of a row.
    BinFeatureHit hits[16];
    ASSERT_EQ(TgxBinFeatureSearch(map.reader(), &cx, 16, nullptr, hits, &count), c.result);
    // A search that failed has no hits to compare.
    if (c.result < 0) continue;
    std::set<size_t> features;
    int32_t stretchHits = 0;
    for (int32_t k = 0; k < count; ++k) {
      // Hits name a feature by record key and index; this turns them back into the map's order, in
      // which the rows list them.
      for (size_t m = 0; m < map.placed().size(); ++m)
        if (map.placed()[m].ref.key == hits[k].record.ref.key && map.placed()[m].feature == hits[k].record.feature)
          features.insert(m);
      stretchHits += (hits[k].flags & PATHWERK_HIT_BEST) == 0;
    }
    EXPECT_EQ(features, c.features);
    EXPECT_EQ(stretchHits, c.stretchHits);
  }
}

// ---- Heading filter -----------------------------------------------------

TEST(CorridorSearch, HeadingFilterTable) {
  // along means that the heading itself is within the tolerance of the wanted one, against that
  // its reverse is. Both can hold at once.
  struct Case {
    BinAngle wanted, tolerance, heading;
    bool along, against;
  };
  const int32_t deg = FC_FULL_TURN / 360;
  // Wanted 5 degrees with tolerance 10 reaches from -5, which is 355, up to 15, so 356 passes and
  // just under 355 does not. A heading of 185 reverses to 5, which is within 10 of 0 and counts as
  // against.
  const Case cases[] = {
      {0, 10 * deg, 10 * deg, true, false},              // at the tolerance
      {0, 10 * deg, 10 * deg + 1, false, false},         // just beyond it
      {0, 10 * deg, -10 * deg, true, false},             // below zero wraps
      {5 * deg, 10 * deg, 355 * deg - 1, false, false},  // beyond, across zero
      {5 * deg, 10 * deg, 356 * deg, true, false},       // inside, across zero
      {0, 10 * deg, 185 * deg, false, true},             // travel against the point order
      {FC_QUARTER_TURN, 0, 3 * FC_QUARTER_TURN, false, true},
      {0, FC_HALF_TURN, 123 * deg, true, true},  // half a turn admits every heading
      {0, FC_HALF_TURN - 1, FC_HALF_TURN, false, true},
  };
  for (const Case& c : cases) {
    BinFeatureSearchContext cx;
    TgxBinFeatureSearchInit(nullptr, &cx);
    cx.heading = c.wanted;
    cx.tolerance = c.tolerance;
    // The filter is called directly with a context that differs from the default in heading and
    // tolerance only, so no map is needed.
    const pathwerk::HeadingVerdict v = pathwerk::headingFilter(cx, c.heading);
    EXPECT_EQ(v.along, c.along) << c.wanted << " " << c.tolerance << " " << c.heading;
    EXPECT_EQ(v.against, c.against) << c.wanted << " " << c.tolerance << " " << c.heading;
  }
}

TEST(CorridorSearch, HeadingFilterCutsRuns) {
  // An L-shaped road: its east leg lies on the line, its north leg crosses
  // it further on; only headings near east keep the east leg.
  FeatureMap map({{"111", {{9000, 9000}, {9600, 9000}, {9600, 9900}}, {}}});
  const std::vector<BinPoint> line{{9000, 9010}, {9900, 9010}};
  BinFeatureSearchContext cx = ContextFor(line, 600, kNeverReached);
  cx.modeFlags = PATHWERK_SEARCH_HEADING;
  // A tolerance of 10 degrees, which separates the two legs at right angles to each other.
  cx.tolerance = FC_FULL_TURN / 36;
  std::vector<BinFeatureHit> hits;
  ASSERT_EQ(Search(map.reader(), cx, &hits).size(), 1u);
  EXPECT_EQ(hits[0].record.firstPoint, 0);
  // Without the filter the crossing of the north leg, at distance 0, would be the nearest place.
  // With it the east leg remains, 10 units below the line.
  EXPECT_EQ(hits[0].distance, 10);
  EXPECT_EQ(hits[0].headingAlong, 1);
  // A quarter turn is north, so now only the second leg, from point 1 on, qualifies, and the line
  // crosses it.
  cx.heading = FC_QUARTER_TURN;
  ASSERT_EQ(Search(map.reader(), cx, &hits).size(), 1u);
  EXPECT_EQ(hits[0].record.firstPoint, 1);
  EXPECT_EQ(hits[0].distance, 0);
}

// ---- Connection mode ----------------------------------------------------

TEST(CorridorSearch, ConnectionModeGivesOneGroupPerJunction) {
  // Multi-block roads crossing every 2 blocks of a 6 x 6 block square; the
  // line runs 30 units beside the road y = 4 blocks, from x = 1 to 5 blocks,
  // so the junctions at x = 2 and 4 lie near it.
  std::vector<Road> roads;
  // Four roads each way, at 0, 2, 4 and 6 blocks. The junctions at x = 0 and 6 lie a whole block
  // beyond the ends of the line.
  for (int32_t k = 0; k <= 6; k += 2) {
    roads.push_back({Blocks(At(0, k), At(6, k))});
    roads.push_back({Blocks(At(k, 0), At(k, 6))});
  }
  Network net(roads);
  const std::vector<BinPoint> line{{kBlock, 4 * kBlock + 30}, {5 * kBlock, 4 * kBlock + 30}};
  BinFeatureSearchContext cx = ContextFor(line, 300, kNeverReached);
  // Connection mode is valid only together with direction mode.
  cx.modeFlags = PATHWERK_SEARCH_DIRECTIONS | PATHWERK_SEARCH_CONNECTIONS;
  const uint32_t internalBefore = pathwerk::internalErrorCount();
  // The search accepts a plain reader as well as a route context, and both must give the same
  // groups.
  for (void* handle : {static_cast<void*>(net.reader()), static_cast<void*>(net.ctx())}) {
    std::vector<BinFeatureHit> hits;
    Search(handle, cx, &hits);
    std::map<uint32_t, std::set<std::pair<int32_t, int32_t>>> placesOfGroup;
    std::map<std::pair<int32_t, int32_t>, std::set<uint32_t>> featuresAt;
    std::map<std::pair<int32_t, int32_t>, int32_t> linksAt;
    for (const BinFeatureHit& h : hits) {
      // The group number is kept in the upper bits of the flags, so it has to be shifted down
      // first.
      placesOfGroup[h.flags >> PATHWERK_HIT_GROUP_SHIFT].insert({h.place.x, h.place.y});
      featuresAt[{h.place.x, h.place.y}].insert(h.record.feature);
      ++linksAt[{h.place.x, h.place.y}];
      EXPECT_EQ(h.distance, 30);
    }
    // One group for each of the two junctions; with one place per group, neither can two junctions
    // share a group nor one be split.
    ASSERT_EQ(placesOfGroup.size(), 2u);
    for (const auto& [group, places] : placesOfGroup) EXPECT_EQ(places.size(), 1u) << group;
    for (int32_t x : {2 * kBlock, 4 * kBlock}) {
      // A junction that was not found gives an empty set here and fails the comparison.
      EXPECT_EQ(featuresAt[std::make_pair(x, 4 * kBlock)].size(), 2u);
      // Two roads pass through the junction and each leaves it in both directions, which makes 2 x
      // 2 = 4 links.
      EXPECT_GE(linksAt[std::make_pair(x, 4 * kBlock)], 4);
    }
  }
  EXPECT_EQ(pathwerk::internalErrorCount(), internalBefore);
}

// ---- Degree form ---------------------------------------------------------

TEST(CorridorSearch, DegreeFormGivesTheMapUnitHits) {
  FeatureMap map(RoadsAndPlaces(6, 500, 3));
  // Pairs of longitude and latitude. The largest value, 0.061 degrees, is about 45,500 map units
  // and so within the map's side of 6 x 8192 = 49,152.
  const double line[] = {0.01, 0.02, 0.05, 0.045, 0.061, 0.012};
  FeatureSearchContext dx;
  ASSERT_EQ(TgxFeatureSearchInit(nullptr, &dx), 0);
  dx.line = line;
  dx.pointCount = 3;
  dx.maxWidth = 700.0;
  dx.wanted = kNeverReached;
  std::strcpy(dx.classLists[0], "2");
  std::strcpy(dx.classLists[1], "1");
  std::vector<BinPoint> units;
  for (int i = 0; i < 3; ++i)
    units.push_back({static_cast<int32_t>(std::lround(line[2 * i] * FC_UNITS_PER_DEGREE)),
                     static_cast<int32_t>(std::lround(line[2 * i + 1] * FC_UNITS_PER_DEGREE))});
  // The expected hits come from the same query in map units: 700.0 x 6.7108864 = 4697.6 is rounded
  // to a width of 4698. The line is rounded the same way, as a difference of one unit could change
  // the hits.
  BinFeatureSearchContext cx =
      ContextFor(units, static_cast<int32_t>(std::lround(700.0 * 6.710886400000001)), kNeverReached);
  std::strcpy(cx.classLists[0], "2");
  std::strcpy(cx.classLists[1], "1");
  std::vector<BinFeatureHit> expected;
  Search(map.reader(), cx, &expected);
  // Also guarantees that the second element, which the list form is compared with below, exists.
  ASSERT_GT(expected.size(), 3u);
  std::vector<FeatureHit> got(expected.size());
  int32_t count = 0;
  ASSERT_EQ(TgxFeatureSearch(map.reader(), &dx, static_cast<int32_t>(got.size()), nullptr, got.data(), &count), 0);
  ASSERT_EQ(count, static_cast<int32_t>(expected.size()));
  for (size_t k = 0; k < got.size(); ++k) {
    EXPECT_EQ(std::memcmp(&got[k].record, &expected[k].record, sizeof(RouteRecord)), 0) << k;
    // The factor is the reciprocal of the one used for the width, so distances return in the unit
    // in which maxWidth was given.
    EXPECT_DOUBLE_EQ(got[k].distance, expected[k].distance * 0.14901161193847656);
    EXPECT_DOUBLE_EQ(got[k].longitude, expected[k].place.x * 1.341104507446289e-6);
  }
  std::vector<FeatureHitList> lists(2);
  // Lists take the place of the hit array, which must then be null. The head of each list is the
  // record that the plain form gives at the same position.
  ASSERT_EQ(TgxFeatureSearch(map.reader(), &dx, 2, lists.data(), nullptr, &count), 0);
  EXPECT_EQ(std::memcmp(&lists[1].list.head, &expected[1].record, sizeof(RouteRecord)), 0);
  EXPECT_GE(lists[1].list.count, 1);
}

// ---- Checks ---------------------------------------------------------------

TEST(CorridorSearch, ChecksInOrder) {
  FeatureMap map({{"111", {{9000, 9000}, {9500, 9000}}, {}}});
  // The same road in a reader without interpretation callbacks, for the checks that depend on
  // them.
  FeatureMap bare({{"111", {{9000, 9000}, {9500, 9000}}, {}}}, false);
  const std::vector<BinPoint> line{{9000, 9000}};
  BinFeatureHit hit;
  BinFeatureHitList* list = nullptr;
  int32_t count = 0;
  struct Case {
    const char* name;
    // Spoils one argument of a call that is otherwise valid, so the result can only come from that
    // one change.
    void (*spoil)(BinFeatureSearchContext*, int32_t* max, bool* both, bool* noCount, void** handle);
    int32_t result;
  };
  // Static so that a lambda without captures can use it and still convert to the plain function
  // pointer in the table.
  static uint32_t junk = 0x12345678;
  const Case cases[] = {
      {"context magic", [](BinFeatureSearchContext* c, int32_t*, bool*, bool*, void**) { c->magic = 0; }, -2},
      {"negative max", [](BinFeatureSearchContext*, int32_t* m, bool*, bool*, void**) { *m = -1; }, -2},
      {"hits and lists", [](BinFeatureSearchContext*, int32_t*, bool* b, bool*, void**) { *b = true; }, -2},
      {"null count", [](BinFeatureSearchContext*, int32_t*, bool*, bool* n, void**) { *n = true; }, -2},
      {"foreign handle", [](BinFeatureSearchContext*, int32_t*, bool*, bool*, void** h) { *h = &junk; }, -2},
      {"negative point count", [](BinFeatureSearchContext* c, int32_t*, bool*, bool*, void**) { c->pointCount = -1; },
       -2},
      {"null line", [](BinFeatureSearchContext* c, int32_t*, bool*, bool*, void**) { c->line = nullptr; }, -2},
      {"connections alone",
       [](BinFeatureSearchContext* c, int32_t*, bool*, bool*, void**) { c->modeFlags = PATHWERK_SEARCH_CONNECTIONS; },
       -2},
      {"class list of 8",
       [](BinFeatureSearchContext* c, int32_t*, bool*, bool*, void**) { std::memset(c->classLists[2], '1', 8); }, -2},
      {"class list digit",
       [](BinFeatureSearchContext* c, int32_t*, bool*, bool*, void**) { c->classLists[3][0] = '8'; }, -2},
      {"priorities", [](BinFeatureSearchContext* c, int32_t*, bool*, bool*, void**) { c->highPriority = -1; }, -2},
  };
  for (size_t n = 0; n < std::size(cases); ++n) {
    SCOPED_TRACE(cases[n].name);
    BinFeatureSearchContext cx = ContextFor(line, 671, 1);
    int32_t max = 1;
    bool both = false, noCount = false;
    void* handle = map.reader();
    cases[n].spoil(&cx, &max, &both, &noCount, &handle);
    BinFeatureHitList lists[1];
    // Only the row that asks for both outputs passes a list; hit is passed in every row.
    list = both ? lists : nullptr;
    EXPECT_EQ(TgxBinFeatureSearch(handle, &cx, max, list, &hit, noCount ? nullptr : &count), cases[n].result);
  }
  BinFeatureSearchContext cx = ContextFor(line, 671, 1);
  // A line without points is a valid question with no hits, unlike the negative count in the
  // table.
  cx.pointCount = 0;
  EXPECT_EQ(TgxBinFeatureSearch(map.reader(), &cx, 1, nullptr, &hit, &count), 0);
  EXPECT_EQ(count, 0);
  cx = ContextFor(line, 671, 1);
  cx.modeFlags = PATHWERK_SEARCH_DIRECTIONS;
  EXPECT_EQ(TgxBinFeatureSearch(bare.reader(), &cx, 1, nullptr, &hit, &count), -31);
  cx.modeFlags = PATHWERK_SEARCH_DIRECTIONS | PATHWERK_SEARCH_CONNECTIONS;
  EXPECT_EQ(TgxBinFeatureSearch(bare.reader(), &cx, 1, nullptr, &hit, &count), -31);
  // The same two modes are accepted once the reader has its callbacks, here with room for no hits.
  EXPECT_EQ(TgxBinFeatureSearch(map.reader(), &cx, 0, nullptr, nullptr, &count), 0);
  // Connection mode without direction mode is refused before the
  // callbacks are looked for, and they before the class lists.
  cx.modeFlags = PATHWERK_SEARCH_CONNECTIONS;
  EXPECT_EQ(TgxBinFeatureSearch(bare.reader(), &cx, 1, nullptr, &hit, &count), -2);
  cx.modeFlags = PATHWERK_SEARCH_DIRECTIONS;
  // '9' is no valid subcategory, yet the missing callbacks are reported first, with -31 and not
  // -2.
  cx.classLists[0][0] = '9';
  EXPECT_EQ(TgxBinFeatureSearch(bare.reader(), &cx, 1, nullptr, &hit, &count), -31);
  EXPECT_EQ(TgxBinFeatureSearchInit(nullptr, nullptr), -2);
  FeatureSearchContext dx;
  ASSERT_EQ(TgxFeatureSearchInit(nullptr, &dx), 0);
  // The form in degrees checks its point count in the same way; dx.line is not set here.
  dx.pointCount = -1;
  FeatureHit fh;
  EXPECT_EQ(TgxFeatureSearch(map.reader(), &dx, 1, nullptr, &fh, &count), -2);
}

}  // namespace
