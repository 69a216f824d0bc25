// The route search against a plain Dijkstra priced from the roads' geometry:
// exact when configured to be, near the optimum by default, reproducible,
// with route records that join up from the origin to the target.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "conn_built_file.h"
#include "internal_error.h"
#include "search_test_support.h"

namespace pathwerk_test {
namespace {

struct Query {
  RoadEnd origin;
  RoadEnd target;
};

// Whole one-segment roads; with partialEnds also any segment of a longer
// road and any share of it.
std::vector<Query> RandomQueries(const std::vector<Road>& roads, int32_t count, uint32_t seed,
                                 bool partialEnds = false) {
  Dice dice(seed);
  std::vector<Query> queries;
  const int32_t n = static_cast<int32_t>(roads.size());
  while (static_cast<int32_t>(queries.size()) < count) {
    Query q{{dice.Below(n), dice.Chance(50)}, {dice.Below(n), dice.Chance(50)}};
    if (partialEnds) {
      for (RoadEnd* end : {&q.origin, &q.target}) {
        end->segment = dice.Below(static_cast<int32_t>(roads[end->road].points.size()) - 1);
        end->share = dice.Chance(50) ? ROUTE_SHARE_WHOLE : static_cast<uint32_t>(dice.Below(ROUTE_SHARE_WHOLE));
      }
    }
    if (q.origin.road == q.target.road || !Open(roads[q.origin.road], q.origin.forward) ||
        !Open(roads[q.target.road], q.target.forward))
      continue;
    queries.push_back(q);
  }
  return queries;
}

std::vector<RouteRecord> Found(RouteContext* ctx, const RouteRecord& origin, const RouteRecord& target,
                               int32_t* result) {
  *result = PathwerkFind(ctx, &origin, 1, &target, 1);
  std::vector<RouteRecord> records;
  int32_t count = 0;
  const RouteRecord* array = nullptr;
  if (*result > 0 && PathwerkRetrieve(ctx, &count, &array) == 1) records.assign(array, array + count);
  return records;
}

bool SameRecords(const std::vector<RouteRecord>& a, const std::vector<RouteRecord>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(RouteRecord)) == 0;
}

// Each record starts where the one before it ended; the route's length is
// the sum of its records' great-circle lengths, each record's part taken by
// its share.
void ExpectJoinedUp(const std::vector<RouteRecord>& records, const std::vector<Road>& roads, const RoadIndex& index,
                    int32_t length, const std::string& what) {
  int64_t sum = 0;
  tgxwrite::Point reached{};
  for (size_t i = 0; i < records.size(); ++i) {
    const RouteRecord& r = records[i];
    const int32_t road = index.RoadOf(r.ref, r.feature & ROUTE_FEATURE_MASK);
    ASSERT_GE(road, 0) << what;
    const std::vector<tgxwrite::Point>& points = roads[road].points;
    const int32_t first = index.Position(road, r.firstPoint), last = index.Position(road, r.lastPoint);
    if (i > 0) {
      EXPECT_TRUE(points[first] == reached) << what << ": record " << i << " does not join up";
    }
    reached = points[last];
    int64_t recordLength = 0;
    for (int32_t p = first; p != last; p += last > first ? 1 : -1) {
      const tgxwrite::Point a = points[p], b = points[p + (last > first ? 1 : -1)];
      const BinPoint from{a.x, a.y}, to{b.x, b.y};
      recordLength += FcDistance(&from, &to);
    }
    sum += ShareOf(recordLength, r.flags & ROUTE_SHARE_MASK);
  }
  EXPECT_EQ(length, sum) << what;
}

// Runs the queries exactly and by default; *routes counts the routes found.
void CheckQueries(const std::vector<Road>& roads, const std::vector<Query>& queries, const std::string& name,
                  int32_t* routesOut, bool withFile = false) {
  Network net(roads);
  std::unique_ptr<BuiltFile> file;
  if (withFile) {
    file = std::make_unique<BuiltFile>(net.ctx(), 1);
    ASSERT_EQ(file->result(), 0) << name;
    ASSERT_EQ(file->AttachTo(net.ctx(), BuiltFile::kImage), 0) << name;
  }
  RoadIndex index(net, roads);
  const LinkGraph graph(net, roads, index);
  EXPECT_GT(graph.EdgeCount(), roads.size()) << name;
  int32_t& routes = *routesOut;
  routes = 0;
  int64_t defaultWorst = 0, defaultSum = 0;  // default cost / optimum, in millionths
  for (const Query& q : queries) {
    const RouteRecord origin = index.Record(q.origin, true);
    const RouteRecord target = index.Record(q.target, false);
    const int64_t expected = graph.ShortestPath(q.origin, q.target);
    const std::string what = name + " road " + std::to_string(q.origin.road) + " to " + std::to_string(q.target.road);

    const RouteControl exact = ExactControl(net.ctx());
    EXPECT_EQ(PathwerkSetControl(net.ctx(), &exact), 1);
    int32_t found = 0;
    const std::vector<RouteRecord> first = Found(net.ctx(), origin, target, &found);
    if (expected < 0) {
      EXPECT_EQ(found, 0) << what;
      continue;
    }
    ++routes;
    ASSERT_GT(found, 0) << what;
    EXPECT_EQ(PathwerkCost(net.ctx()), expected) << what;
    // The route runs from the origin to the target.
    EXPECT_EQ(std::memcmp(&first.front(), &origin, sizeof origin), 0) << what;
    EXPECT_EQ(std::memcmp(&first.back(), &target, sizeof target), 0) << what;
    ExpectJoinedUp(first, roads, index, PathwerkLength(net.ctx()), what);
    int32_t again = 0;
    EXPECT_TRUE(SameRecords(first, Found(net.ctx(), origin, target, &again))) << what;

    RouteControl defaults;
    std::memcpy(&defaults, &pathwerk::kDefaultControl, sizeof defaults);
    EXPECT_EQ(PathwerkSetControl(net.ctx(), &defaults), 1);
    const std::vector<RouteRecord> byDefault = Found(net.ctx(), origin, target, &found);
    ASSERT_GT(found, 0) << what;
    const int32_t cost = PathwerkCost(net.ctx());
    EXPECT_GE(cost, expected) << what;
    EXPECT_LE(cost * 100, expected * 125) << what;
    ExpectJoinedUp(byDefault, roads, index, PathwerkLength(net.ctx()), what + " by default");
    const int64_t ratio = expected > 0 ? int64_t{cost} * 1000000 / expected : 1000000;
    defaultWorst = std::max(defaultWorst, ratio);
    defaultSum += ratio;
  }
  ::testing::Test::RecordProperty(name + "_default_worst_ppm", static_cast<int>(defaultWorst));
  ::testing::Test::RecordProperty(name + "_default_mean_ppm", static_cast<int>(defaultSum / std::max(routes, 1)));
  EXPECT_EQ(PathwerkAnnexLocked(net.ctx()), 0);
  int32_t slots = -1, uses = -1;
  TgxRdrLockCount(net.reader(), &slots, &uses);
  EXPECT_EQ(uses, 0);
}

// Streets of an 18 x 18 grid with one-way streets and varied cost factors.
std::vector<Road> VariedGrid() {
  Dice dice(7);
  std::vector<Road> roads = Grid(18, 18);
  for (Road& r : roads) {
    r.value = "L1 A" + std::to_string(1024 + dice.Below(1024));
    if (dice.Chance(15)) r.value += dice.Chance(50) ? " O+" : " O-";
  }
  return roads;
}

TEST(PathwerkSearchExactness, GridWithOneWaysAndVariedCosts) {
  const std::vector<Road> roads = VariedGrid();
  int32_t routes = 0;
  CheckQueries(roads, RandomQueries(roads, 40, 11), "grid", &routes);
  EXPECT_GE(routes, 35);
}

// The varied grid with streets 16 blocks (some 2.4 km) long from about a
// latitude on, each cut into pieces. Such streets fit only the cells of key
// level 3, so they are roads of level 3 (the search still runs at level 1),
// and the grid starts at a cell corner so that each street stays within the
// record that holds it.
std::vector<Road> LongStreetGrid(int32_t latitude, int32_t pieces) {
  constexpr int32_t kScale = 16;
  constexpr int32_t kLevel = 3;
  constexpr int32_t kCell = 32768;  // the side of a key-level-3 cell
  std::vector<Road> roads = VariedGrid();
  for (Road& r : roads) {
    r.value = "L" + std::to_string(kLevel) + r.value.substr(2);
    r.keyLevel = kLevel;
  }
  return Split(Placed(std::move(roads), kScale, 0, latitude & ~(kCell - 1)), pieces);
}

// Away from the equator the distance coefficients change along a street
// running north, so a link that the two search sides priced at different
// ends would cost differently on each (long streets make the change reach
// whole length units). Streets cut into pieces put origins and targets on
// segments that do not start or end at a node, where a stretch missing from
// the records shows.
TEST(PathwerkSearchExactness, GridsAtEveryLatitudeWithEndsInsideStreets) {
  struct Case {
    const char* name;
    int32_t latitude;
    int32_t pieces;
  };
  for (const Case& c : {Case{"equator", 0, 3}, Case{"60N", kSixtyNorth, 1}, Case{"60N pieces", kSixtyNorth, 3},
                        Case{"70S pieces", kSeventySouth, 4}}) {
    const std::vector<Road> roads = LongStreetGrid(c.latitude, c.pieces);
    int32_t routes = 0;
    CheckQueries(roads, RandomQueries(roads, 60, 13, c.pieces > 1), c.name, &routes);
    EXPECT_GE(routes, 50) << c.name;
  }
}

// The search reads the same network from the connectivity file. (Away
// from the equator a two-way link running north or south is stored at the
// latitude of one end only; docs/pathwerk.md says what that changes.)
TEST(PathwerkSearchExactness, NetworksWithTheConnectivityFileAttached) {
  int32_t routes = 0;
  const std::vector<Road> grid = VariedGrid();
  CheckQueries(grid, RandomQueries(grid, 40, 11), "grid with file", &routes, true);
  EXPECT_GE(routes, 35);
  const std::vector<Road> pieces = LongStreetGrid(0, 3);
  CheckQueries(pieces, RandomQueries(pieces, 60, 13, true), "equator pieces with file", &routes, true);
  EXPECT_GE(routes, 50);
  const std::vector<Road> planar = RandomPlanarNetwork(16, 16, 2026, 20);
  CheckQueries(planar, RandomQueries(planar, 60, 5), "planar with file", &routes, true);
  EXPECT_GE(routes, 40);
}

TEST(PathwerkSearchExactness, RandomPlanarNetworkWithTurnBans) {
  const std::vector<Road> roads = RandomPlanarNetwork(32, 32, 2026, 40);
  ASSERT_GT(roads.size(), 1800u);
  int32_t routes = 0;
  CheckQueries(roads, RandomQueries(roads, 100, 5), "planar", &routes);
  EXPECT_GE(routes, 90);
}

// An origin or target on a through street: the run of its points from
// `from` to `to` (indices of the street's points, in travel order) and its
// flags.
struct RunEnd {
  int32_t street = 0;
  int32_t from = 0, to = 0;
  uint16_t flags = ROUTE_SHARE_WHOLE;
};

// Whole streets, runs of some blocks, and single segments with a share or a
// position; origin and target on different streets.
std::vector<std::pair<RunEnd, RunEnd>> RunQueries(int32_t n, int32_t count, uint32_t seed) {
  Dice dice(seed);
  const int32_t streets = 2 * (n + 1);
  auto end = [&](bool origin) {
    RunEnd e;
    e.street = dice.Below(streets);
    const bool forward = dice.Chance(50);
    const int32_t kind = dice.Below(3);
    int32_t a = 0, b = n;  // a whole street
    if (kind == 1) {
      a = dice.Below(n);
      b = a + 1 + dice.Below(n - a);
    } else if (kind == 2) {
      a = dice.Below(n);
      b = a + 1;
      const uint32_t share = static_cast<uint32_t>(dice.Below(ROUTE_SHARE_WHOLE));
      e.flags = dice.Chance(30) ? static_cast<uint16_t>(ROUTE_FLAG_SEGMENT | share)
                                : static_cast<uint16_t>(share | (origin ? 0x8000u : 0u));
    }
    if (kind != 2 && dice.Chance(30))
      e.flags = static_cast<uint16_t>(dice.Below(ROUTE_SHARE_WHOLE) | (origin ? 0x8000u : 0u));
    e.from = forward ? a : b;
    e.to = forward ? b : a;
    return e;
  };
  std::vector<std::pair<RunEnd, RunEnd>> queries;
  while (static_cast<int32_t>(queries.size()) < count) {
    const RunEnd origin = end(true), target = end(false);
    if (origin.street != target.street) queries.push_back({origin, target});
  }
  return queries;
}

// A run's length: each segment measured at its own last point.
int64_t RunLength(const Road& street, int32_t from, int32_t to) {
  const int32_t step = to > from ? 1 : -1;
  int64_t length = 0;
  for (int32_t p = from; p != to; p += step) length += StretchLength(street, p, p + step);
  return length;
}

// Origins and targets that run over several segments and pass nodes: the
// origin's run is travelled whole, the target's entered at its first point.
// The reference is the Dijkstra of the same grid of block-long streets,
// whose links are the through streets' links. Near 60 N each segment of a
// run measures differently.
void CheckRuns(int32_t latitude, const std::string& name) {
  constexpr int32_t kBlocks = 8;
  constexpr int32_t kQueries = 80;
  constexpr int32_t kCell = 32768;  // the grid starts at a cell corner, as LongStreetGrid's
  const int32_t dy = latitude & ~(kCell - 1);
  const std::vector<Road> streets = Placed(ThroughStreets(kBlocks), 1, 0, dy);
  const std::vector<Road> blocks = Placed(Grid(kBlocks, kBlocks), 1, 0, dy);
  Network net(streets), reference(blocks);
  const RoadIndex index(net, streets), blockIndex(reference, blocks);
  const LinkGraph graph(reference, blocks, blockIndex);
  // The reference vertex of travelling from point a to the next point b.
  auto blockVertex = [&](tgxwrite::Point a, tgxwrite::Point b) {
    for (int32_t r = 0; r < static_cast<int32_t>(blocks.size()); ++r) {
      if (blocks[r].points.front() == a && blocks[r].points.back() == b) return LinkGraph::Vertex(r, true);
      if (blocks[r].points.front() == b && blocks[r].points.back() == a) return LinkGraph::Vertex(r, false);
    }
    ADD_FAILURE() << "no block";
    return 0;
  };
  auto record = [&](const RunEnd& e) {
    const RoadRef& r = index.Ref(e.street);
    return RouteRecord{r.ref, static_cast<uint16_t>(r.feature), static_cast<uint16_t>(index.Position(e.street, e.from)),
                       static_cast<uint16_t>(index.Position(e.street, e.to)), e.flags};
  };
  const uint32_t errorsBefore = pathwerk::internalErrorCount();
  int32_t routes = 0;
  for (const auto& [o, t] : RunQueries(kBlocks, kQueries, 21)) {
    const Road& from = streets[o.street];
    const Road& to = streets[t.street];
    const int32_t oStep = o.to > o.from ? 1 : -1, tStep = t.to > t.from ? 1 : -1;
    // The origin's run is travelled whole, its share counted once; the
    // target's run is entered at its first point through the link of its
    // first segment, the rest of its share added (or the part of that
    // segment beyond it taken off).
    const int64_t originCost = CostOf(from, ShareOf(RunLength(from, o.from, o.to), o.flags & ROUTE_SHARE_MASK));
    const int64_t reached = graph.Dijkstra(blockVertex(from.points[o.to - oStep], from.points[o.to]), originCost,
                                           blockVertex(to.points[t.from], to.points[t.from + tStep]));
    const int64_t firstSegment = StretchLength(to, t.from, t.from + tStep);
    const int64_t share = ShareOf(RunLength(to, t.from, t.to), t.flags & ROUTE_SHARE_MASK);
    const int64_t expected =
        reached + (share >= firstSegment ? CostOf(to, share - firstSegment) : -CostOf(to, firstSegment - share));
    const RouteRecord origin = record(o), target = record(t);
    const std::string what = name + " street " + std::to_string(o.street) + " " + std::to_string(o.from) + "-" +
                             std::to_string(o.to) + " to street " + std::to_string(t.street) + " " +
                             std::to_string(t.from) + "-" + std::to_string(t.to);
    ASSERT_GE(reached, 0) << what;
    ++routes;

    const RouteControl exact = ExactControl(net.ctx());
    EXPECT_EQ(PathwerkSetControl(net.ctx(), &exact), 1);
    int32_t found = 0;
    const std::vector<RouteRecord> route = Found(net.ctx(), origin, target, &found);
    ASSERT_GT(found, 0) << what;
    EXPECT_EQ(PathwerkCost(net.ctx()), expected) << what;
    EXPECT_EQ(std::memcmp(&route.front(), &origin, sizeof origin), 0) << what;
    EXPECT_EQ(std::memcmp(&route.back(), &target, sizeof target), 0) << what;
    ExpectJoinedUp(route, streets, index, PathwerkLength(net.ctx()), what);

    RouteControl defaults;
    std::memcpy(&defaults, &pathwerk::kDefaultControl, sizeof defaults);
    EXPECT_EQ(PathwerkSetControl(net.ctx(), &defaults), 1);
    const std::vector<RouteRecord> byDefault = Found(net.ctx(), origin, target, &found);
    ASSERT_GT(found, 0) << what;
    EXPECT_GE(PathwerkCost(net.ctx()), expected) << what;
    EXPECT_LE(PathwerkCost(net.ctx()) * 100, expected * 125) << what;
    ExpectJoinedUp(byDefault, streets, index, PathwerkLength(net.ctx()), what + " by default");
  }
  EXPECT_EQ(routes, kQueries) << name;
  EXPECT_EQ(pathwerk::internalErrorCount(), errorsBefore) << name;
  int32_t slots = -1, uses = -1;
  TgxRdrLockCount(net.reader(), &slots, &uses);
  EXPECT_EQ(uses, 0) << name;
}

TEST(PathwerkSearchExactness, ThroughStreetsWithWholeAndPartialRuns) {
  CheckRuns(0, "equator");
  CheckRuns(kSixtyNorth, "60N");
}

}  // namespace
}  // namespace pathwerk_test
