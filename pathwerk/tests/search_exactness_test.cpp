// The route search against a plain Dijkstra priced from the roads' geometry:
// exact when configured to be, near the optimum by default, reproducible,
// with route records that join up from the origin to the target.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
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

// A network of every key level: streets of level 1 kept in records of key
// level 1 (a block long) and 0 (each block two features, meeting halfway),
// roads of levels 2 to 7 kept in records of key levels 2 to 7 (some finer
// than their level), each coarse road cut at the borders of its key's
// cells, so that it runs through many finer records whose streets meet it
// inside, and meets the next piece of its line end to end. Nodes are
// jittered off the grid so that links run askew; some streets are missing,
// some one-way, some carry a ban onto the road that leaves where they end.
// Block side b (two key-level-0 cells), n blocks each way, from the origin.
std::vector<Road> LevelledNetwork(int32_t b, int32_t n, uint32_t seed, int32_t bans) {
  struct Line {
    int32_t level = 1, keyLevel = 0;
  };
  // By line index (west to east lines by their y, south to north by their
  // x); a line not listed is a street.
  const std::map<int32_t, Line> eastward{{0, {2, 2}},  {2, {3, 3}},  {4, {5, 5}},  {6, {3, 3}}, {8, {7, 7}},
                                         {10, {3, 3}}, {12, {4, 4}}, {14, {3, 3}}, {15, {6, 6}}};
  const std::map<int32_t, Line> northward{{0, {7, 7}},  {2, {3, 3}},  {4, {2, 2}},  {6, {4, 2}}, {8, {5, 3}},
                                          {10, {3, 3}}, {12, {2, 2}}, {14, {4, 2}}, {15, {3, 3}}};
  Dice dice(seed);
  std::vector<tgxwrite::Point> nodes;
  for (int32_t j = 0; j <= n; ++j)
    for (int32_t i = 0; i <= n; ++i) nodes.push_back({i * b + dice.Below(b / 8), j * b + dice.Below(b / 8)});
  std::vector<Road> roads;
  for (const bool east : {true, false}) {
    for (int32_t line = 0; line <= n; ++line) {
      const auto& kinds = east ? eastward : northward;
      const auto kind = kinds.find(line);
      const bool street = kind == kinds.end();
      const Line l = street ? Line{1, (line % 4 == 1) == east ? 1 : 0} : kind->second;
      const int32_t span = std::max(1, (1 << l.keyLevel) / 2);  // blocks in a cell of the key level
      auto at = [&](int32_t k) { return east ? nodes[line * (n + 1) + k] : nodes[k * (n + 1) + line]; };
      for (int32_t from = 0; from < n; from += span) {
        if (street && dice.Chance(8)) continue;
        Road r;
        for (int32_t k = from; k <= std::min(from + span, n); ++k) r.points.push_back(at(k));
        r.value = "L" + std::to_string(l.level) + " A" +
                  std::to_string(street ? 1200 + dice.Below(1200) : 1024 + dice.Below(300));
        if (street && dice.Chance(12)) r.value += dice.Chance(50) ? " O+" : " O-";
        r.keyLevel = l.keyLevel;
        if (street && l.keyLevel == 0) {
          const tgxwrite::Point a = r.points[0], c = r.points[1];
          const tgxwrite::Point half{a.x + (c.x - a.x) / 2, a.y + (c.y - a.y) / 2};
          roads.push_back({{a, half}, r.value, 0});
          r.points = {half, c};
        }
        roads.push_back(std::move(r));
      }
    }
  }
  // A ban from street a onto the road that starts where a ends.
  for (int32_t id = 1, tries = 0; id <= bans && tries < 100 * bans; ++tries) {
    Road& a = roads[dice.Below(static_cast<int32_t>(roads.size()))];
    auto plain = [](const Road& r) {
      return r.value.find('R') == std::string::npos && r.value.find('O') == std::string::npos;
    };
    if (a.points.size() != 2 || !plain(a)) continue;
    for (Road& other : roads) {
      if (&other == &a || !(other.points.front() == a.points.back()) || !plain(other)) continue;
      a.value += " R" + std::to_string(id);
      other.value += " R" + std::to_string(id);
      ++id;
      break;
    }
  }
  return roads;
}

// The links of roads that run through several nodes: vertex (road,
// direction, the road's point where the link arrives). A road's nodes are
// its ends, its points that other roads share and, on a road with
// manoeuvre items, every point (links end after such a stretch). Which
// links follow which, and by which turn, is taken from node expansion at
// level 1; a successor that arrives where the road has no node is a fault.
class NodeLinkGraph {
 public:
  // How a whole link is measured: at its arrival, or as the connectivity
  // file stores it, one length for both directions measured where travel
  // along the feature's point order arrives (against it on a feature closed
  // that way).
  enum Rule { kAtArrival, kAsStored };

  NodeLinkGraph(const Network& net, const std::vector<Road>& roads, const RoadIndex& index, Rule rule = kAtArrival)
      : roads_(roads), nodes_(roads.size()) {
    EXPECT_EQ(PathwerkGetCostModel(net.ctx(), &model_), 1);
    std::map<std::pair<int32_t, int32_t>, int32_t> uses;
    for (const Road& r : roads) {
      std::set<std::pair<int32_t, int32_t>> own;
      for (const tgxwrite::Point& p : r.points) own.insert({p.x, p.y});
      for (const auto& p : own) ++uses[p];
    }
    for (size_t r = 0; r < roads.size(); ++r) {
      const int32_t last = static_cast<int32_t>(roads[r].points.size()) - 1;
      const bool banned = ParseWords(roads[r].value).ban != 0;
      for (int32_t k = 0; k <= last; ++k) {
        const tgxwrite::Point p = roads[r].points[k];
        if (k == 0 || k == last || banned || uses[{p.x, p.y}] >= 2) nodes_[r].push_back(k);
      }
      for (const bool forward : {true, false}) {
        if (!Open(roads[r], forward)) continue;
        for (size_t k = 1; k < nodes_[r].size(); ++k) {
          const int32_t arrival = nodes_[r][forward ? k : k - 1], departure = nodes_[r][forward ? k - 1 : k];
          const int32_t v = static_cast<int32_t>(links_.size());
          vertex_[{static_cast<int32_t>(r), forward, arrival}] = v;
          int32_t measuredAt = arrival;
          if (rule == kAsStored) {
            const RoadWords w = ParseWords(roads[r].value);
            const bool alongOpen = w.oneWay != (index.Ref(r).alongFromFirst ? '-' : '+');
            const bool higherFirst =
                index.Position(static_cast<int32_t>(r), arrival) > index.Position(static_cast<int32_t>(r), departure);
            measuredAt = higherFirst == alongOpen ? arrival : departure;
          }
          links_.push_back({static_cast<int32_t>(r), forward, arrival,
                            CostOf(roads[r], StretchLength(roads[r], arrival + departure - measuredAt, measuredAt))});
        }
      }
    }
    edges_.resize(links_.size());
    for (size_t v = 0; v < links_.size(); ++v) {
      const Link& l = links_[v];
      const RoadRef& ref = index.Ref(l.road);
      pathwerk::Successor link;
      link.ref = ref.ref;
      link.linkWord = ref.feature |
                      (static_cast<uint32_t>(index.Position(l.road, l.arrival)) << pathwerk::kLinkPositionShift) |
                      (l.forward == ref.alongFromFirst ? pathwerk::kLinkAlong : 0);
      pathwerk::Successor next[32];
      int32_t costs[32];
      pathwerk::ExpandRequest request;
      request.level = 1;
      const int32_t count = pathwerk::ExpandNode(net.ctx(), link, request, next, nullptr, costs, 32);
      EXPECT_GE(count, 0);
      for (int32_t i = 0; i < count; ++i) {
        const int32_t road = index.RoadOf(next[i].ref, pathwerk::successorFeature(next[i]));
        EXPECT_GE(road, 0);
        if (road < 0) continue;
        const bool forward = pathwerk::successorAlong(next[i]) == index.Ref(road).alongFromFirst;
        const int32_t arrival = index.Position(road, static_cast<int32_t>(pathwerk::successorArrival(next[i])));
        const int32_t w = Vertex(road, forward, arrival);
        EXPECT_GE(w, 0) << "road " << road << " has no node at point " << arrival;
        if (w >= 0) edges_[v].push_back({w, model_.turn[pathwerk::successorSector(next[i])] + links_[w].cost});
      }
    }
  }

  // The least cost from any origin to any target (each on a road of its
  // own); -1 when none can be reached.
  int64_t LeastCost(const std::vector<RoadEnd>& origins, const std::vector<RoadEnd>& targets) const {
    int64_t least = -1;
    for (const RoadEnd& o : origins)
      for (const RoadEnd& t : targets)
        if (const int64_t cost = ShortestPath(o, t); cost >= 0 && (least < 0 || cost < least)) least = cost;
    return least;
  }

  // The least cost from origin to target (on another road), priced as
  // LinkGraph::ShortestPath prices it, the origin followed up to its next
  // node and the target entered at the node before it; -1 when unreachable.
  int64_t ShortestPath(const RoadEnd& origin, const RoadEnd& target) const {
    const Road& from = roads_[origin.road];
    const int32_t oStep = origin.forward ? 1 : -1;
    const int32_t o = origin.forward ? origin.segment : Last(origin.road) - origin.segment;
    const int32_t reached = NodeFrom(origin.road, o + oStep, oStep);
    int64_t originCost = CostOf(from, ShareOf(StretchLength(from, o, o + oStep), origin.share));
    if (o + oStep != reached) originCost += model_.turn[0] + CostOf(from, StretchLength(from, o + oStep, reached));

    const Road& to = roads_[target.road];
    const int32_t tStep = target.forward ? 1 : -1;
    const int32_t t = target.forward ? target.segment : Last(target.road) - target.segment;
    const int32_t entered = NodeFrom(target.road, t, -tStep);
    const int32_t goal = Vertex(target.road, target.forward, NodeFrom(target.road, t + tStep, tStep));
    const int64_t segment = StretchLength(to, t, t + tStep);
    // A target segment that ends at a node is entered by the whole link.
    const int64_t entering = goal >= 0 && t + tStep == links_[goal].arrival
                                 ? links_[goal].cost
                                 : CostOf(to, StretchLength(to, entered, t + tStep));
    const int64_t targetPart = entering - CostOf(to, segment - ShareOf(segment, target.share));
    const int64_t best = Dijkstra(Vertex(origin.road, origin.forward, reached), originCost, goal);
    return best < 0 ? -1 : best - links_[goal].cost + targetPart;
  }

 private:
  struct Link {
    int32_t road = 0;
    bool forward = true;
    int32_t arrival = 0;
    int64_t cost = 0;
  };
  int32_t Last(int32_t road) const { return static_cast<int32_t>(roads_[road].points.size()) - 1; }
  int32_t Vertex(int32_t road, bool forward, int32_t arrival) const {
    const auto it = vertex_.find({road, forward, arrival});
    return it == vertex_.end() ? -1 : it->second;
  }
  // The first node of the road from point k on in step.
  int32_t NodeFrom(int32_t road, int32_t k, int32_t step) const {
    while (std::find(nodes_[road].begin(), nodes_[road].end(), k) == nodes_[road].end()) k += step;
    return k;
  }
  int64_t Dijkstra(int32_t start, int64_t startCost, int32_t goal) const {
    if (start < 0 || goal < 0) return -1;
    std::vector<int64_t> dist(links_.size(), INT64_MAX);
    using Item = std::pair<int64_t, int32_t>;
    std::priority_queue<Item, std::vector<Item>, std::greater<Item>> heap;
    dist[start] = startCost;
    heap.push({startCost, start});
    while (!heap.empty()) {
      const auto [d, v] = heap.top();
      heap.pop();
      if (d != dist[v]) continue;
      if (v == goal) return d;
      for (const auto& [w, c] : edges_[v])
        if (d + c < dist[w]) heap.push({dist[w] = d + c, w});
    }
    return -1;
  }

  const std::vector<Road>& roads_;
  CostModel model_{};
  std::vector<std::vector<int32_t>> nodes_;
  std::vector<Link> links_;
  std::map<std::tuple<int32_t, bool, int32_t>, int32_t> vertex_;
  std::vector<std::vector<std::pair<int32_t, int64_t>>> edges_;
};

struct Ends {
  std::vector<RoadEnd> origins, targets;
};

// One to three origins and one to three targets, each on its own road, on
// any segment with any share.
std::vector<Ends> SeveralEnds(const std::vector<Road>& roads, int32_t count, uint32_t seed) {
  Dice dice(seed);
  std::vector<Ends> queries;
  const int32_t n = static_cast<int32_t>(roads.size());
  while (static_cast<int32_t>(queries.size()) < count) {
    Ends q;
    std::set<int32_t> used;
    for (std::vector<RoadEnd>* side : {&q.origins, &q.targets}) {
      for (int32_t k = 1 + dice.Below(3); k > 0;) {
        RoadEnd e{dice.Below(n), dice.Chance(50)};
        e.segment = dice.Below(static_cast<int32_t>(roads[e.road].points.size()) - 1);
        e.share = dice.Chance(40) ? ROUTE_SHARE_WHOLE : static_cast<uint32_t>(dice.Below(ROUTE_SHARE_WHOLE));
        if (used.count(e.road) || !Open(roads[e.road], e.forward)) continue;
        used.insert(e.road);
        side->push_back(e);
        --k;
      }
    }
    queries.push_back(std::move(q));
  }
  return queries;
}

// Exact searches against NodeLinkGraph; with the connectivity file attached
// the costs that differ are counted (*differing) and their largest
// difference, relative to the cost, kept in millionths (*worstPpm).
void CheckLevelledQueries(const std::vector<Road>& roads, const std::string& name, bool withFile, int32_t* differing,
                          int64_t* worstPpm) {
  Network net(roads);
  std::unique_ptr<BuiltFile> file;
  if (withFile) {
    file = std::make_unique<BuiltFile>(net.ctx(), 1);
    ASSERT_EQ(file->result(), 0) << name;
  }
  const RoadIndex index(net, roads);
  const NodeLinkGraph graph(net, roads, index, withFile ? NodeLinkGraph::kAsStored : NodeLinkGraph::kAtArrival);
  const NodeLinkGraph arrivalGraph(net, roads, index);
  if (file) {
    ASSERT_EQ(file->AttachTo(net.ctx(), BuiltFile::kImage), 0) << name;
  }
  const uint32_t errorsBefore = pathwerk::internalErrorCount();
  *differing = 0;
  *worstPpm = 0;
  int32_t routes = 0;
  for (const Ends& q : SeveralEnds(roads, 60, 29)) {
    std::vector<RouteRecord> origins, targets;
    for (const RoadEnd& o : q.origins) origins.push_back(index.Record(o, true));
    for (const RoadEnd& t : q.targets) targets.push_back(index.Record(t, false));
    const std::string what = name + " from road " + std::to_string(q.origins[0].road) + " to road " +
                             std::to_string(q.targets[0].road) + " (" + std::to_string(q.origins.size()) + " x " +
                             std::to_string(q.targets.size()) + ")";
    const int64_t expected = graph.LeastCost(q.origins, q.targets);
    const RouteControl exact = ExactControl(net.ctx());
    EXPECT_EQ(PathwerkSetControl(net.ctx(), &exact), 1);
    const int32_t found = PathwerkFind(net.ctx(), origins.data(), static_cast<int32_t>(origins.size()), targets.data(),
                                       static_cast<int32_t>(targets.size()));
    if (expected < 0) {
      EXPECT_EQ(found, 0) << what;
      continue;
    }
    ++routes;
    ASSERT_GT(found, 0) << what;
    const int64_t cost = PathwerkCost(net.ctx());
    EXPECT_EQ(cost, expected) << what;
    const int64_t atArrival = arrivalGraph.LeastCost(q.origins, q.targets);
    if (cost != atArrival) {
      ++*differing;
      *worstPpm =
          std::max<int64_t>(*worstPpm, std::llabs(cost - atArrival) * 1000000 / std::max<int64_t>(atArrival, 1));
    }
    int32_t count = 0;
    const RouteRecord* array = nullptr;
    ASSERT_EQ(PathwerkRetrieve(net.ctx(), &count, &array), 1) << what;
    const std::vector<RouteRecord> route(array, array + count);
    auto among = [](const RouteRecord& r, const std::vector<RouteRecord>& list) {
      return std::any_of(list.begin(), list.end(),
                         [&](const RouteRecord& e) { return std::memcmp(&e, &r, sizeof r) == 0; });
    };
    EXPECT_TRUE(among(route.front(), origins)) << what;
    EXPECT_TRUE(among(route.back(), targets)) << what;
    ExpectJoinedUp(route, roads, index, PathwerkLength(net.ctx()), what);
  }
  EXPECT_GE(routes, 50) << name;
  EXPECT_EQ(pathwerk::internalErrorCount(), errorsBefore) << name;
  EXPECT_EQ(PathwerkAnnexLocked(net.ctx()), 0);
  ::testing::Test::RecordProperty(name + "_differing", *differing);
}

// Maps whose cells every key level has, at 60 N and 70 S: the search reads
// streets from records finer than the roads they meet, roads that run on
// through several records, and starts and ends inside links. The blocks are
// long enough (some 1.2 km) that measuring a link at its other end changes
// its length.
constexpr int32_t kLevelledBlock = 8192;
constexpr int32_t kLevelledBlocks = 15;
constexpr int32_t kTopCell = 4096 << 7;  // the side of a key-level-7 cell

std::vector<Road> LevelledAt(int32_t latitude) {
  return Split(Placed(LevelledNetwork(kLevelledBlock, kLevelledBlocks, 31, 24), 1, 0, latitude & ~(kTopCell - 1)), 2);
}

TEST(PathwerkSearchExactness, EveryKeyLevelAwayFromTheEquator) {
  for (const auto& [name, latitude] : {std::pair{"levels 60N", kSixtyNorth}, std::pair{"levels 70S", kSeventySouth}}) {
    int32_t differing = 0;
    int64_t worst = 0;
    CheckLevelledQueries(LevelledAt(latitude), name, false, &differing, &worst);
  }
}

// The file keeps one length for each stretch, measured where travel along
// the feature's point order arrives; a search that reads it equals the
// Dijkstra priced that way (docs/pathwerk.md gives how far that is from the
// arrival rule).
TEST(PathwerkSearchExactness, EveryKeyLevelWithTheConnectivityFile) {
  for (const auto& [name, latitude] :
       {std::pair{"levels 60N with file", kSixtyNorth}, std::pair{"levels 70S with file", kSeventySouth},
        std::pair{"levels equator with file", 0}}) {
    int32_t differing = 0;
    int64_t worst = 0;
    CheckLevelledQueries(LevelledAt(latitude), name, true, &differing, &worst);
    ::testing::Test::RecordProperty(std::string(name) + "_worst_ppm", static_cast<int>(worst));
  }
}

TEST(PathwerkSearchExactness, ThroughStreetsWithWholeAndPartialRuns) {
  CheckRuns(0, "equator");
  CheckRuns(kSixtyNorth, "60N");
}

}  // namespace
}  // namespace pathwerk_test
