// Feature identifiers: feature keys and their detail form, whole-feature
// records, segment tables, origin records, the scan over every feature and
// the source rectangles.
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "handle.h"
#include "ident_support.h"
#include "json_lite.h"
#include "query.h"
#include "road_grid.h"

namespace {

using geodex_test::fixturePath;
using geodex_test::Handle;
using geodex_test::kArenaBytes;
using geodex_test::TempDir;
using jsonlite::Value;
using namespace ident_test;

// Parsed once for all the tests below. The references they keep into the tree stay valid because
// the static is never rebuilt.
const Value& expected() {
  static const Value root = jsonlite::parse(geodex_test::readText(fixturePath("expected.json")));
  return root;
}

// The position of the scan lives in the handle, so starting here replaces a scan already under
// way. The loop ends on any result other than 1, so an error shows up as a shorter list and
// callers compare the size.
std::vector<RouteRecord> scanAll(Geodexer* h) {
  std::vector<RouteRecord> all;
  RouteRecord r{};
  GeodexerScanAllIDs(h);
  while (GeodexerNextID(h, &r) == 1) all.push_back(r);
  return all;
}

// Exporting a record and importing its key again gives the record back; so
// does the detail form.
void expectRoundTrip(Geodexer* h, const RouteRecord& rec) {
  uint32_t source = 0, key = 0, part = 0, feature = 0;
  // The plain key carries no positions, so importing it has to find the feature's first and last
  // position in the map. That is why only records of whole features come back equal.
  ASSERT_EQ(1, TgxFeatureIDExport(h, rec, &source, &key, &part, &feature));
  // Exported source numbers count from one, while the record's own field counts from zero: source
  // 0 is exported as 1.
  EXPECT_EQ(rec.ref.source + 1u, source);
  RouteRecord back{};
  ASSERT_EQ(1, TgxFeatureIDImport(h, static_cast<int32_t>(source), key, static_cast<uint16_t>(part),
                                  static_cast<uint16_t>(feature), &back));
  EXPECT_EQ(1, TgxFeatureSame(h, rec, back));
  uint32_t featureWord = 0, lastWord = 0;
  // The detail form carries the positions along with the feature and part, packed into two words.
  ASSERT_EQ(1, TgxFeatureIDExportDetail(h, rec, &source, &key, &featureWord, &lastWord));
  RouteRecord detail{};
  ASSERT_EQ(1, TgxFeatureIDImportDetail(h, static_cast<int32_t>(source), key, featureWord, lastWord, &detail));
  EXPECT_EQ(1, TgxFeatureSame(h, rec, detail));
}

// Every feature of each golden map: the scan lists it in key, part and
// feature order with the positions the fixture gives, and its key round
// trips.
class FixtureIds : public ::testing::TestWithParam<const char*> {};

TEST_P(FixtureIds, ScanListsEveryFeatureAndKeysRoundTrip) {
  Handle h;
  ASSERT_EQ(1, GeodexerOpen(h, fixturePath(GetParam()).c_str(), kArenaBytes));
  std::vector<RouteRecord> want;
  const Value& records = expected()["files"][GetParam()]["records"];
  for (size_t r = 0; r < records.size(); ++r) {
    // An empty record has no features, so the scan must pass over its key.
    if (records[r]["empty"].boolean) continue;
    const Value& parts = records[r]["parts"];
    for (size_t p = 0; p < parts.size(); ++p) {
      const Value& features = parts[p]["features"];
      // The loop counter is used as the feature number, so the fixture must list each part's
      // features in order from 0.
      for (size_t f = 0; f < features.size(); ++f)
        want.push_back(rr(records[r]["key"].u32(), static_cast<uint16_t>(f),
                          static_cast<uint16_t>(features[f]["first_unbroken"].i32()),
                          static_cast<uint16_t>(features[f]["last_position"].i32()), 0x400, 0,
                          static_cast<uint16_t>(parts[p]["part"].i32())));
    }
  }
  const std::vector<RouteRecord> got = scanAll(h);
  // Must stop the test on a mismatch, since the loop reads got by the indexes of want.
  ASSERT_EQ(want.size(), got.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(1, TgxFeatureSame(h, want[i], got[i])) << i;
    expectRoundTrip(h, want[i]);
    RouteRecord whole{};
    // The input runs backward, from 9 to 1, with flags that do not mean a whole feature. The
    // answer keeps the direction but spans the feature, so a feature at 1..5 comes back as 5..1
    // with flags 0x400.
    ASSERT_EQ(1, TgxFeatureID(h, rr(want[i].ref.key, want[i].feature, 9, 1, 0x4100, 0, want[i].ref.part), &whole));
    EXPECT_EQ(want[i].lastPoint, whole.firstPoint);
    EXPECT_EQ(want[i].firstPoint, whole.lastPoint);
    EXPECT_EQ(0x400, whole.flags);
  }
  RouteRecord after{};
  // A finished scan stays finished: asking again gives 0, even after the imports made in between.
  EXPECT_EQ(0, GeodexerNextID(h, &after));
}

INSTANTIATE_TEST_SUITE_P(GoldenMaps, FixtureIds, ::testing::Values("small.tgx", "small-z.tgx", "old.tgx"),
                         [](const auto& info) {
                           // Dots and hyphens are not allowed in GoogleTest parameter names, so
                           // they are replaced by underscores.
                           std::string name = info.param;
                           for (char& c : name)
                             if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

TEST(FixtureIds, ContainerMembersCountFromOne) {
  Handle h;
  ASSERT_EQ(1, GeodexerAssociateDataset(h, fixturePath("pair.tgm").c_str()));
  ASSERT_EQ(2, GeodexerAutoOpen(h, kArenaBytes));
  size_t perSource[2] = {};
  for (const RouteRecord& r : scanAll(h)) {
    // Guards the index into the two-element counter array.
    ASSERT_LT(r.ref.source, 2);
    ++perSource[r.ref.source];
    expectRoundTrip(h, r);
  }
  Handle one, two;
  ASSERT_EQ(1, GeodexerOpen(one, fixturePath("small.tgx").c_str(), kArenaBytes));
  ASSERT_EQ(1, GeodexerOpen(two, fixturePath("old.tgx").c_str(), kArenaBytes));
  // Scanning the container must list as many features for each member as the same map opened
  // alone, with small.tgx as source 0 and old.tgx as source 1.
  EXPECT_EQ(scanAll(one).size(), perSource[0]);
  EXPECT_EQ(scanAll(two).size(), perSource[1]);
}

TEST(GeneratedIds, EveryFeatureOfARoadGridRoundTrips) {
  TempDir dir;
  road_grid::Grid grid;
  grid.nodes = 24;
  grid.compressed = true;
  Handle h;
  ASSERT_EQ(1, GeodexerOpen(h, writeMap(dir, "grid.tgx", road_grid::buildMap(grid)).c_str(), kArenaBytes));
  const std::vector<RouteRecord> all = scanAll(h);
  // Also keeps the range test below sound, because the picks at one third and two thirds need a
  // list that is not empty.
  ASSERT_EQ(static_cast<size_t>(grid.featureCount()), all.size());
  for (const RouteRecord& r : all) {
    EXPECT_EQ(0, r.firstPoint);
    EXPECT_EQ(0x400, r.flags);
    expectRoundTrip(h, r);
  }

  // A range scan lists exactly the features of the held keys in the range.
  const uint32_t lo = all[all.size() / 3].ref.key, hi = all[2 * all.size() / 3].ref.key;
  size_t inRange = 0;
  // Adds the comparison as 0 or 1. Both ends of the range are inclusive, and the same rule is
  // applied to the listed records below.
  for (const RouteRecord& r : all) inRange += r.ref.key >= lo && r.ref.key <= hi;
  // Starts a new scan on the same handle. The full scan has already been copied into all, so
  // nothing is lost.
  GeodexerScanAllInRange(h, lo, hi);
  size_t listed = 0;
  RouteRecord r{};
  while (GeodexerNextID(h, &r) == 1) {
    EXPECT_TRUE(r.ref.key >= lo && r.ref.key <= hi);
    ++listed;
  }
  EXPECT_EQ(inRange, listed);
}

TEST(ScanIds, RangeToTheLastKeyLeavesTheScanIdleAndAbortStopsIt) {
  TempDir dir;
  Handle h;
  ASSERT_EQ(1, GeodexerOpen(h, writeMap(dir, "ops.tgx", operationsMap()).c_str(), kArenaBytes));
  RouteRecord r{};
  // A range whose upper end is the highest 32-bit key starts no scan, so the first call already
  // reports the end.
  GeodexerScanAllInRange(h, 10, 0xffffffff);
  EXPECT_EQ(0, GeodexerNextID(h, &r));

  uint8_t abort = 1;
  // The query keeps a pointer to this local and reads it on later calls, so the variable can be
  // changed here without telling the handle.
  geodex::queryOf(h)->abortFlag = &abort;
  GeodexerScanAllIDs(h);
  // The abort is reported both as the result and as the handle's error code.
  EXPECT_EQ(-127, GeodexerNextID(h, &r));
  EXPECT_EQ(-127, GeodexerError(h));
  abort = 0;
  // Clearing the flag is enough to go on: the interrupted scan gives its next record without being
  // started again.
  EXPECT_EQ(1, GeodexerNextID(h, &r));
  // The handle is declared before abort and so outlives it. The pointer must be dropped before the
  // local goes away.
  geodex::queryOf(h)->abortFlag = nullptr;
  EXPECT_EQ(0, GeodexerNextID(nullptr, &r));
}

class Identifiers : public OperationsMapTest {};

// Two codes are told apart: -2 for an argument that cannot be used, such as source 0 or a null
// pointer, and -13 for a well-formed identifier that matches nothing.
TEST_F(Identifiers, ImportAndExportRefuseWhatNamesNothing) {
  RouteRecord out{};
  uint32_t a, b, c, d;
  // Source numbers count from one here, so 0 is a bad argument, while 2 on the next import is
  // merely a source that is not open.
  EXPECT_EQ(-2, TgxFeatureIDImport(h, 0, key, 0, kLine, &out));
  EXPECT_EQ(-2, GeodexerError(h));
  EXPECT_EQ(-13, TgxFeatureIDImport(h, 2, key, 0, kLine, &out));  // no second source
  EXPECT_EQ(-13, TgxFeatureIDImport(h, 1, key + 1, 0, kLine, &out));
  EXPECT_EQ(-13, TgxFeatureIDImport(h, 1, key, 1, kLine, &out));
  EXPECT_EQ(-13, TgxFeatureIDImport(h, 1, key, 0, 6, &out));
  EXPECT_EQ(-13, GeodexerError(h));
  ASSERT_EQ(1, TgxFeatureIDImport(h, 1, key, 0, kMixed, &out));
  // The positions were not passed in: import took 1 and 5 from the map, the first and last
  // unbroken positions of this feature.
  EXPECT_EQ(1, TgxFeatureSame(h, out, rr(key, kMixed, 1, 5, 0x400)));
  // A successful call clears the error left by the failed ones before it.
  EXPECT_EQ(0, GeodexerError(h));
  EXPECT_EQ(-2, TgxFeatureIDImport(nullptr, 1, key, 0, kLine, &out));
  // Key 0 names no record, so both export forms refuse it.
  EXPECT_EQ(-13, TgxFeatureIDExport(h, rr(0, kLine, 0, 4, 0x400), &a, &b, &c, &d));
  // One null output among several is enough to refuse the call.
  EXPECT_EQ(-2, TgxFeatureIDExport(h, out, &a, &b, nullptr, &d));
  EXPECT_EQ(-13, TgxFeatureIDExportDetail(h, rr(0, kLine, 0, 4, 0x400), &a, &b, &c, &d));
  EXPECT_EQ(-2, TgxFeatureIDImportDetail(h, 0, key, 0, 0, &out));
  EXPECT_EQ(-13, TgxFeatureID(h, rr(key, 6, 0, 1, 0x400), &out));
  EXPECT_EQ(-2, TgxFeatureID(h, rr(key, kLine, 0, 1, 0x400), nullptr));
}

TEST_F(Identifiers, DetailFormPacksPositionsAndPart) {
  uint32_t source, k, featureWord, lastWord;
  // This handle has no source 2, yet the export succeeds: the detail form is built from the record
  // alone, without looking at the map.
  ASSERT_EQ(1, TgxFeatureIDExportDetail(h, rr(key, 5, 7, 3, 0x4100, 2, 9), &source, &k, &featureWord, &lastWord));
  // The feature word holds the feature in its low half and the first position in its high half: 5
  // | 7 << 16 is 0x70005. The last word pairs the last position with the part: 3 | 9 << 16 is
  // 0x90003. Source 2 is exported as 3.
  EXPECT_EQ(std::make_tuple(3u, key, 5u | 7u << 16, 3u | 9u << 16), std::make_tuple(source, k, featureWord, lastWord));
  RouteRecord back{};
  ASSERT_EQ(1, TgxFeatureIDImportDetail(h, 3, key, featureWord, lastWord, &back));
  EXPECT_EQ(1, TgxFeatureSame(h, back, rr(key, 5, 7, 3, 0x400, 2, 9)));  // not read, flags whole
  // A source number that the record's 16-bit source field cannot hold.
  EXPECT_EQ(1, TgxFeatureIDImportDetail(h, 0x10000, key, featureWord, lastWord, &back));
  EXPECT_EQ(0xffff, back.ref.source);
  // The field stores the number less one, so 0x10000 still fits as 0xffff and 0x10001 does not.
  // The refused call must leave the output as it was.
  EXPECT_EQ(-2, TgxFeatureIDImportDetail(h, 0x10001, key, featureWord, lastWord, &back));
  EXPECT_EQ(0xffff, back.ref.source);
}

TEST_F(Identifiers, SegmentTables) {
  struct Case {
    RouteRecord rec;
    bool whole;  // TgxSegmentIDs, else TgxFeatureSegmentIDs
    // The expected segments as first and last position, in the direction of the record. A record
    // that runs from 4 to 0 lists 4..3 first.
    std::vector<std::pair<uint16_t, uint16_t>> segments;
  } const cases[] = {
      {rr(key, kLine, 0, 4, 0x400), true, {{0, 1}, {1, 2}, {2, 3}, {3, 4}}},
      {rr(key, kLine, 4, 0, 0x8400), true, {{4, 3}, {3, 2}, {2, 1}, {1, 0}}},
      {rr(key, kSwitches, 2, 2, 0x400), true, {}},
      {rr(key, kMixed, 1, 5, 0x400), true, {{1, 2}, {2, 4}, {4, 5}}},
      {rr(key, kMixed, 5, 1, 0x400), true, {{5, 4}, {4, 2}, {2, 1}}},
      {rr(key, kLine, 1, 3, 0x400), false, {{1, 2}, {2, 3}}},
      {rr(key, kLine, 3, 0, 0x8400), false, {{3, 2}, {2, 1}, {1, 0}}},
      {rr(key, kMixed, 2, 3, 0x400), false, {{2, 4}}},  // stops after passing last
      {rr(key, kLine, 2, 2, 0x4100), false, {{2, 2}}},
  };
  for (const Case& c : cases) {
    RouteRecord* table = nullptr;
    // The table comes back through a pointer. It is read before the next call and not freed here.
    const int32_t n = c.whole ? TgxSegmentIDs(h, c.rec, &table) : TgxFeatureSegmentIDs(h, c.rec, &table);
    // The result is the number of segments. Stopping on a mismatch keeps the loop from reading
    // past the table or the expected list.
    ASSERT_EQ(static_cast<int32_t>(c.segments.size()), n) << c.rec.feature << " " << c.rec.firstPoint;
    for (int32_t i = 0; i < n; ++i) {
      // Each segment carries 0x4200, whatever flags the input had. For kMixed from 1 to 5 the
      // segments are 1..2, 2..4 and 4..5, so position 3 starts or ends none.
      EXPECT_EQ(1,
                TgxFeatureSame(h, table[i], rr(key, c.rec.feature, c.segments[i].first, c.segments[i].second, 0x4200)))
          << i << ": " << table[i].firstPoint << ".." << table[i].lastPoint;
    }
  }
  RouteRecord* table = nullptr;
  EXPECT_EQ(-2, TgxSegmentIDs(h, rr(key, kLine, 0, 4, 0x400), nullptr));
  // The two functions answer differently for a key that is not in the map: TgxSegmentIDs gives -2,
  // while TgxFeatureSegmentIDs at the end of this test gives an empty table and 0.
  EXPECT_EQ(-2, TgxSegmentIDs(h, rr(key + 1, kLine, 0, 4, 0x400), &table));
  // Key 0 is refused outright, unlike a key that is merely missing.
  EXPECT_EQ(-13, TgxFeatureSegmentIDs(h, rr(0, kLine, 0, 4, 0x400), &table));
  EXPECT_EQ(-2, TgxFeatureSegmentIDs(h, rr(key, kLine, 0, 4, 0x400), nullptr));
  EXPECT_EQ(0, TgxFeatureSegmentIDs(h, rr(key + 1, kLine, 0, 4, 0x400), &table));
}

TEST_F(Identifiers, OriginRecordsOfASegmentPosition) {
  // Travel directions come from this callback, so it must be set before any origin record is asked
  // for. The last check of the test shows the refusal without it.
  geodex::setRouteAttrInterp(h, directionsByName, nullptr, 0, 1);
  struct Case {
    uint16_t feature, first, last, flags;
    // preferred picks one direction when both are open: 1 keeps the record running 1..2, -1 the
    // one running 2..1, and 0 gives both. Where only one direction is open, that one is given
    // whatever the preference, as with kAlong and -1.
    int32_t mirror, preferred;
    // Each record runs in the direction of travel. Flag 256 means it agrees with the order of the
    // input and 768 that it is reversed, so kAgainst asked for 0..1 gives 1..0 with 768. Setting
    // mirror swaps the two values and adds 0x8000.
    std::vector<std::tuple<uint16_t, uint16_t, uint16_t>> out;  // first, last, flags
  } const cases[] = {
      {kLine, 1, 2, 0x4100, 0, 0, {{1, 2, 256}, {2, 1, 768}}},
      {kLine, 1, 2, 0x4100, 1, 0, {{1, 2, 768 | 0x8000}, {2, 1, 256 | 0x8000}}},
      {kLine, 1, 2, 0x4100, 0, 1, {{1, 2, 256}}},
      {kLine, 1, 2, 0x4100, 0, -1, {{2, 1, 768}}},
      {kLine, 1, 2, 0x6100, 0, 0, {{1, 2, 256}}},  // one direction only
      {kAlong, 0, 1, 0x4100, 0, -1, {{0, 1, 256}}},
      {kAlong, 1, 0, 0x4100, 0, 0, {{0, 1, 768}}},
      {kAgainst, 0, 1, 0x4100, 0, 1, {{1, 0, 768}}},
      {kAgainst, 1, 0, 0x4100, 0, 0, {{1, 0, 256}}},
      {kAgainst, 0, 1, 0x6100, 0, 0, {}},
  };
  for (const Case& c : cases) {
    // Two elements are enough, one for each direction of travel.
    RouteRecord out[2]{};
    const int32_t n = TgxSegmentOriginIDs(h, c.mirror, c.preferred, rr(key, c.feature, c.first, c.last, c.flags), out);
    // Zero is a valid count: a segment open only against its order, asked for with 0x6100, gives
    // no record.
    ASSERT_EQ(static_cast<int32_t>(c.out.size()), n) << c.feature << " " << c.first << " " << c.preferred;
    for (int32_t i = 0; i < n; ++i) {
      const auto [first, last, flags] = c.out[i];
      EXPECT_EQ(1, TgxFeatureSame(h, out[i], rr(key, c.feature, first, last, flags)))
          << i << ": " << out[i].firstPoint << ".." << out[i].lastPoint << " " << std::hex << out[i].flags;
    }
  }
  RouteRecord out[2];
  // The refusals cover four inputs: the feature kClosed, flags without 0x4000, the flags 0x4401,
  // and a key that is not in the map.
  EXPECT_EQ(-13, TgxSegmentOriginIDs(h, 0, 0, rr(key, kClosed, 0, 1, 0x4100), out));
  EXPECT_EQ(-13, TgxSegmentOriginIDs(h, 0, 0, rr(key, kLine, 1, 2, 0x0100), out));
  EXPECT_EQ(-13, TgxSegmentOriginIDs(h, 0, 0, rr(key, kLine, 1, 2, 0x4401), out));
  EXPECT_EQ(-13, TgxSegmentOriginIDs(h, 0, 0, rr(key + 1, kLine, 1, 2, 0x4100), out));
  EXPECT_EQ(-13, GeodexerError(h));
  geodex::clearRouteAttrInterp(h);
  // The same record gave two results in the table above, so only the missing callback can cause
  // this refusal.
  EXPECT_EQ(-13, TgxSegmentOriginIDs(h, 0, 0, rr(key, kLine, 1, 2, 0x4100), out));
}

TEST(SourceBoxes, MapAndRouteRectangles) {
  Handle h;
  ASSERT_EQ(1, GeodexerOpen(h, fixturePath("small.tgx").c_str(), kArenaBytes));
  // The second map joins the same handle. The open returns 2, and the map is source 1 in the calls
  // below.
  ASSERT_EQ(2, GeodexerOpen(h, fixturePath("old.tgx").c_str(), kArenaBytes));
  const Value& small = expected()["files"]["small.tgx"]["header"];
  const Value& old = expected()["files"]["old.tgx"]["header"];
  // Each case holds a source number, its map rectangle and the rectangle expected from the route
  // call.
  const std::tuple<int32_t, const Value*, const Value*> cases[] = {
      {0, &small["rect"], &small["route_rect"]},
      {1, &old["rect"], &old["rect"]},  // a version-0 header has no route rectangle
  };
  for (const auto& [source, rect, route] : cases) {
    int32_t box[4], routeBox[4];
    ASSERT_EQ(1, GeodexerSrcBBox(h, source, box));
    ASSERT_EQ(1, GeodexerSrcRouteBBox(h, source, routeBox));
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ((*rect)[i].i32(), box[i]);
      EXPECT_EQ((*route)[i].i32(), routeBox[i]);
    }
  }
  int32_t box[4];
  // Sources 0 and 1 are open, so 2 is the first number out of range. Negative numbers and a null
  // output give the same -2.
  EXPECT_EQ(-2, GeodexerSrcBBox(h, 2, box));
  EXPECT_EQ(-2, GeodexerError(h));
  EXPECT_EQ(-2, GeodexerSrcRouteBBox(h, -1, box));
  EXPECT_EQ(-2, GeodexerSrcBBox(h, 0, nullptr));
}

TEST(FeatureMatch, FindsTheSameSegmentInAnotherReader) {
  TempDir dir;
  road_grid::Grid grid;
  Handle a, b;
  ASSERT_EQ(1, GeodexerOpen(a, writeMap(dir, "a.tgx", road_grid::buildMap(grid)).c_str(), kArenaBytes));
  // b holds the same roads compressed, behind another map's source.
  ASSERT_EQ(1, GeodexerOpen(b, writeMap(dir, "ops.tgx", operationsMap()).c_str(), kArenaBytes));
  // The same grid is built again with only the compression changed, so keys and feature numbers
  // agree between the readers while the stored bytes differ.
  grid.compressed = true;
  ASSERT_EQ(2, GeodexerOpen(b, writeMap(dir, "b.tgx", road_grid::buildMap(grid)).c_str(), kArenaBytes));
  int checked = 0;
  for (const RouteRecord& whole : scanAll(a)) {
    // Tests every seventh feature: the counter is raised first, so the 7th, 14th and so on pass
    // this line.
    if (++checked % 7) continue;
    // Each feature is tried in both directions. The second record swaps the ends and carries
    // 0x8400.
    for (const RouteRecord& rec :
         {whole, rr(whole.ref.key, whole.feature, whole.lastPoint, whole.firstPoint, 0x8400)}) {
      RouteRecord found{};
      ASSERT_EQ(1, TgxRdrFeatureMatch(a, b, rec, '2', &found));
      RouteRecord* segments = nullptr;
      // Every grid feature has two segments. The table is read from a, the reader the record came
      // from, to say what should be found in b.
      ASSERT_EQ(2, TgxFeatureSegmentIDs(a, rec, &segments));
      // The other map was opened first in b, so the matching roads must come from source 1.
      EXPECT_EQ(1, found.ref.source);
      EXPECT_EQ(rec.ref.key, found.ref.key);
      EXPECT_EQ(rec.feature, found.feature);
      // The match is the first segment in the record's direction and not the whole feature, so the
      // reversed record must lead to the segment at the far end.
      EXPECT_EQ(segments[0].firstPoint, found.firstPoint);
      EXPECT_EQ(segments[0].lastPoint, found.lastPoint);
    }
  }
  RouteRecord found{};
  // Copies the record, because the vector returned by scanAll is gone at the end of this
  // statement.
  const RouteRecord first = scanAll(a).front();
  // Reader a does not hold this key, so the record to be matched cannot be found and the result is
  // -13.
  EXPECT_EQ(-13, TgxRdrFeatureMatch(a, b, rr(operationsKey(), kLine, 0, 4, 0x400), '1', &found));
  // With the readers swapped the record exists, but the other reader has nothing like it. That is
  // an ordinary miss, reported as 0.
  EXPECT_EQ(0, TgxRdrFeatureMatch(b, a, rr(operationsKey(), kLine, 0, 4, 0x400), '1', &found));
  // The calls above pass '1' and '2' for this argument. '3' is refused as a bad argument, like the
  // null reader on the next line.
  EXPECT_EQ(-2, TgxRdrFeatureMatch(a, b, first, '3', &found));
  EXPECT_EQ(-2, TgxRdrFeatureMatch(a, nullptr, first, '1', &found));
}

}  // namespace
