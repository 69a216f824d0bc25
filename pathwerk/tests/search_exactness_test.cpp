// The route search against a plain Dijkstra over the same link-end graph:
// exact when configured to be, near the optimum by default, reproducible.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "search_test_support.h"

namespace pathwerk_test {
namespace {

struct Query {
  int32_t originRoad;
  bool originForward;
  int32_t targetRoad;
  bool targetForward;
};

std::vector<Query> RandomQueries(const std::vector<Road>& roads, int32_t count, uint32_t seed) {
  Dice dice(seed);
  std::vector<Query> queries;
  const int32_t n = static_cast<int32_t>(roads.size());
  while (static_cast<int32_t>(queries.size()) < count) {
    Query q{dice.Below(n), dice.Chance(50), dice.Below(n), dice.Chance(50)};
    if (q.originRoad == q.targetRoad || !Open(roads[q.originRoad], q.originForward) ||
        !Open(roads[q.targetRoad], q.targetForward))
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

// Runs the queries exactly and by default; *routes counts the routes found.
void CheckQueries(const std::vector<Road>& roads, const std::vector<Query>& queries, const char* name,
                  int32_t* routesOut) {
  Network net(roads);
  RoadIndex index(net, roads);
  const LinkGraph graph(net, roads, index);
  EXPECT_GT(graph.EdgeCount(), roads.size()) << name;
  int32_t& routes = *routesOut;
  routes = 0;
  int64_t defaultWorst = 0;  // the worst default cost / optimum, in thousandths
  for (const Query& q : queries) {
    const RouteRecord origin = index.Record(q.originRoad, q.originForward);
    const RouteRecord target = index.Record(q.targetRoad, q.targetForward);
    const int64_t expected = graph.ShortestPath(q.originRoad, q.originForward, q.targetRoad, q.targetForward);
    const std::string what = std::string(name) + " road " + std::to_string(q.originRoad) + " to " +
                             std::to_string(q.targetRoad);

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
    int32_t again = 0;
    EXPECT_TRUE(SameRecords(first, Found(net.ctx(), origin, target, &again))) << what;

    RouteControl defaults;
    std::memcpy(&defaults, &pathwerk::kDefaultControl, sizeof defaults);
    EXPECT_EQ(PathwerkSetControl(net.ctx(), &defaults), 1);
    ASSERT_GT(PathwerkFind(net.ctx(), &origin, 1, &target, 1), 0) << what;
    const int32_t cost = PathwerkCost(net.ctx());
    EXPECT_GE(cost, expected) << what;
    EXPECT_LE(cost * 100, expected * 125) << what;
    defaultWorst = std::max(defaultWorst, expected > 0 ? cost * 1000 / expected : 1000);
  }
  ::testing::Test::RecordProperty(std::string(name) + "_default_worst_permille", static_cast<int>(defaultWorst));
  EXPECT_EQ(PathwerkAnnexLocked(net.ctx()), 0);
  int32_t slots = -1, uses = -1;
  TgxRdrLockCount(net.reader(), &slots, &uses);
  EXPECT_EQ(uses, 0);
}

TEST(PathwerkSearchExactness, GridWithOneWaysAndVariedCosts) {
  Dice dice(7);
  std::vector<Road> roads = Grid(18, 18);
  for (Road& r : roads) {
    r.value = "L1 A" + std::to_string(1024 + dice.Below(1024));
    if (dice.Chance(15)) r.value += dice.Chance(50) ? " O+" : " O-";
  }
  int32_t routes = 0;
  CheckQueries(roads, RandomQueries(roads, 40, 11), "grid", &routes);
  EXPECT_GE(routes, 35);
}

TEST(PathwerkSearchExactness, RandomPlanarNetworkWithTurnBans) {
  const std::vector<Road> roads = RandomPlanarNetwork(32, 32, 2026, 40);
  ASSERT_GT(roads.size(), 1800u);
  int32_t routes = 0;
  CheckQueries(roads, RandomQueries(roads, 100, 5), "planar", &routes);
  EXPECT_GE(routes, 90);
}

}  // namespace
}  // namespace pathwerk_test
