// The route search on small generated maps: seeds, direct routes, limits,
// retries, bad input, and what the handle holds afterwards.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <utility>
#include <vector>

#include "internal_error.h"
#include "search.h"
#include "search_test_support.h"

namespace pathwerk_test {
namespace {

constexpr int32_t kBlockCost = kBlockLength * kDefaultFactor >> 8;  // 3932

std::vector<RouteRecord> Route(RouteContext* ctx) {
  int32_t count = 0;
  const RouteRecord* records = nullptr;
  if (PathwerkRetrieve(ctx, &count, &records) != 1) return {};
  return std::vector<RouteRecord>(records, records + count);
}

int32_t HeldRecords(Geodexer* reader) {
  int32_t slots = 0, uses = 0;
  TgxRdrLockCount(reader, &slots, &uses);
  return uses;
}

using RoadValue = std::pair<std::pair<tgxwrite::Point, tgxwrite::Point>, std::string>;

std::vector<Road> WithValues(std::vector<Road> roads, const std::vector<RoadValue>& set) {
  for (Road& r : roads)
    for (const auto& [ends, value] : set)
      if (r.points.front() == ends.first && r.points.back() == ends.second) r.value = value;
  return roads;
}

// A search that labels many nodes keeps their estimates: what it takes from
// the cache is what it would compute, for points that share a slot or a
// coordinate too, and for points met again after their slot was taken.
TEST(PathwerkSearch, KeptEstimatesAreTheComputedOnes) {
  Network net(Grid(2, 2));
  pathwerk::SearchState s;
  s.ctx = net.ctx();
  s.minCost = 300;
  s.side[1].centre = BinPoint{0, 0};
  s.side[1].radius = 1000;
  Dice dice(7);
  std::vector<BinPoint> points;
  // Few distinct x, so that points meeting in a slot often share one.
  for (int32_t i = 0; i < 40000; ++i) points.push_back(BinPoint{dice.Below(16) << 16, dice.Below(1 << 20)});
  for (int32_t round = 0; round < 2; ++round)
    for (const BinPoint& p : points)
      ASSERT_EQ(pathwerk::CachedCostEstimate(s, 0, p), pathwerk::RemainingCostEstimate(s, 0, p))
          << "round " << round << " point " << p.x << "," << p.y;
}

TEST(PathwerkSearch, SeedsOnStretchesWithManoeuvreItemsMeetTheOtherSide) {
  // West (1,2)->(2,2) may not turn left into (2,2)->(2,3) (ban 5); the east
  // street (2,2)->(3,2) carries a ban of its own (7) onto (3,2)->(4,2).
  const std::vector<Road> roads = WithValues(Grid(6, 6), {{{At(1, 2), At(2, 2)}, "L1 R5"},
                                                          {{At(2, 2), At(2, 3)}, "L1 R5"},
                                                          {{At(2, 2), At(3, 2)}, "L1 R7"},
                                                          {{At(3, 2), At(4, 2)}, "L1 R7"}});
  Network net(roads);
  RoadIndex index(net, roads);
  const LinkGraph graph(net, roads, index);
  const RouteControl exact = ExactControl(net.ctx());
  ASSERT_EQ(PathwerkSetControl(net.ctx(), &exact), 1);
  struct Case {
    tgxwrite::Point o0, o1, t0, t1;
  } cases[] = {
      {At(1, 2), At(2, 2), At(2, 2), At(3, 2)},  // straight on, both ends with items
      {At(1, 2), At(2, 2), At(2, 2), At(2, 3)},  // the banned left turn: around the blocks
      {At(2, 2), At(3, 2), At(3, 2), At(4, 2)},  // banned straight on
  };
  for (const Case& c : cases) {
    const RouteRecord origin = net.Record(c.o0, c.o1), target = net.Record(c.t0, c.t1);
    const int32_t o = index.RoadOf(origin.ref, origin.feature), t = index.RoadOf(target.ref, target.feature);
    const int64_t expected = graph.ShortestPath(o, roads[o].points.front() == c.o0, t, roads[t].points.front() == c.t0);
    ASSERT_GT(PathwerkFind(net.ctx(), &origin, 1, &target, 1), 0);
    EXPECT_EQ(PathwerkCost(net.ctx()), expected);
  }
  const RouteRecord origin = net.Record(At(1, 2), At(2, 2)), target = net.Record(At(2, 2), At(3, 2));
  ASSERT_EQ(PathwerkFind(net.ctx(), &origin, 1, &target, 1), 2);
  EXPECT_EQ(PathwerkCost(net.ctx()), 2 * kBlockCost);
}

TEST(PathwerkSearch, DirectRoutesOnOneFeature) {
  // One street of four blocks as one feature, crossed at (1, 0), (2, 0) and (3, 0).
  std::vector<Road> roads = {{{At(0, 0), At(1, 0), At(2, 0), At(3, 0), At(4, 0)}}};
  for (int32_t i = 1; i <= 3; ++i) roads.push_back({{At(i, -1), At(i, 0)}});
  for (int32_t i = 1; i <= 3; ++i) roads.push_back({{At(i, 0), At(i, 1)}});
  Network net(roads);
  RecordRef ref;
  uint32_t feature = 0;
  bool along = false;
  int32_t last = 0;
  ASSERT_TRUE(net.FindRoad(At(0, 0), At(4, 0), 1, &ref, &feature, &along, &last));
  ASSERT_TRUE(along);
  auto rec = [&](uint16_t first, uint16_t lastPoint, uint16_t flags = ROUTE_SHARE_WHOLE) {
    return RouteRecord{ref, static_cast<uint16_t>(feature), first, lastPoint, flags};
  };
  struct Case {
    const char* name;
    RouteRecord origin, target;
    std::vector<RouteRecord> route;
    int32_t cost;
  } cases[] = {
      {"a block between", rec(0, 1), rec(2, 3), {rec(0, 1), rec(1, 2), rec(2, 3)}, 3 * kBlockCost},
      {"adjacent", rec(0, 1), rec(1, 2), {rec(0, 1), rec(1, 2)}, 2 * kBlockCost},
      {"against the digitising", rec(4, 3), rec(2, 1), {rec(4, 3), rec(3, 2), rec(2, 1)}, 3 * kBlockCost},
      // Runs over several segments, past the crossings at their inner points.
      {"runs", rec(0, 2), rec(2, 4), {rec(0, 2), rec(2, 4)}, 4 * kBlockCost},
      {"runs with a block between", rec(4, 3), rec(2, 0), {rec(4, 3), rec(3, 2), rec(2, 0)}, 4 * kBlockCost},
      // Both on one segment: from 1/4 in (3/4 left) to 1/2 in: a quarter of it.
      {"one segment",
       rec(1, 2, 0x8000 | 768),
       rec(1, 2, 512),
       {rec(1, 2, 0x8000 | 768), rec(1, 2, 512)},
       (kBlockLength * 256 / 1024) * kDefaultFactor >> 8},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(PathwerkFind(net.ctx(), &c.origin, 1, &c.target, 1), static_cast<int32_t>(c.route.size())) << c.name;
    const std::vector<RouteRecord> got = Route(net.ctx());
    ASSERT_EQ(got.size(), c.route.size()) << c.name;
    EXPECT_EQ(std::memcmp(got.data(), c.route.data(), got.size() * sizeof(RouteRecord)), 0) << c.name;
    EXPECT_EQ(PathwerkCost(net.ctx()), c.cost) << c.name;
  }
  // The target lies behind the origin's position on its segment: no direct
  // route, and no way back to it over these dead-end side streets. The two
  // seeds of the segment must not be taken for a route of negative cost.
  const RouteRecord origin = rec(1, 2, 0x8000 | 256), target = rec(1, 2, 256);
  EXPECT_EQ(PathwerkFind(net.ctx(), &origin, 1, &target, 1), 0);
  EXPECT_TRUE(net.ctx()->flags & pathwerk::kFlagOriginOnTargetLink);
  // A direct origin must be whole or carry bit 15 (a segment record of the
  // reader counts whole but is neither); a target must not carry it.
  const RouteRecord unflagged = rec(0, 1, ROUTE_FLAG_SEGMENT | 0x400), whole = rec(2, 3), mirrored = rec(2, 3, 0x8400);
  EXPECT_EQ(PathwerkFind(net.ctx(), &unflagged, 1, &whole, 1), PATHWERK_ERR_DIRECTION);
  EXPECT_EQ(PathwerkFind(net.ctx(), &whole, 1, &mirrored, 1), PATHWERK_ERR_DIRECTION);
  // An origin or target must span at least one segment.
  const RouteRecord noSegment = rec(2, 2);
  EXPECT_EQ(PathwerkFind(net.ctx(), &noSegment, 1, &whole, 1), PATHWERK_ERR_INTERNAL);
  EXPECT_EQ(HeldRecords(net.reader()), 0);
  EXPECT_EQ(Route(net.ctx()).size(), 0u);
  EXPECT_FALSE(net.ctx()->flags & pathwerk::kFlagOriginOnTargetLink);
}

TEST(PathwerkSearch, SeedsCountTheirShares) {
  Network net(Grid(2, 2));
  const RouteRecord whole = net.Record(At(0, 1), At(1, 1));
  struct Case {
    bool origin;
    uint16_t flags;
    int32_t result, cost;
  } cases[] = {
      {true, ROUTE_SHARE_WHOLE, 0, kBlockCost},
      {true, 0x8000 | 256, 0, (kBlockLength / 4) * kDefaultFactor >> 8},
      {false, ROUTE_SHARE_WHOLE, 0, 0},
      {false, 256, 0, -((kBlockLength - kBlockLength / 4) * kDefaultFactor >> 8)},
      {true, 256, PATHWERK_ERR_INTERNAL, 0},  // a partial origin needs bit 15
      {false, 0x8000 | 256, PATHWERK_ERR_INTERNAL, 0},
  };
  for (const Case& c : cases) {
    RouteRecord r = whole;
    r.flags = c.flags;
    bool usable = false;
    pathwerk::Successor entry;
    int32_t cost = 0, time = 0;
    EXPECT_EQ(pathwerk::SeedEndpoint(net.ctx(), r, c.origin, &usable, &entry, &cost, &time, nullptr), c.result);
    if (c.result == 0) {
      EXPECT_TRUE(usable);
      EXPECT_EQ(cost, c.cost) << c.flags;
      EXPECT_EQ(pathwerk::successorArrival(entry), whole.lastPoint);
    }
  }
  EXPECT_EQ(HeldRecords(net.reader()), 0);
}

TEST(PathwerkSearch, BadInputGivesItsCodeAndLeavesNothingBehind) {
  Network net(Grid(30, 30));
  const RouteRecord origin = net.Record(At(0, 0), At(1, 0)), target = net.Record(At(29, 29), At(30, 29));
  RouteRecord unknown = origin;
  unknown.ref.key ^= 0x5555;
  RouteRecord noFeature = origin;
  noFeature.feature = 0x3ff0;
  RouteRecord wrongSource = origin;
  wrongSource.ref.source = 9;
  struct Case {
    const char* name;
    const RouteRecord* origins;
    int32_t originCount;
    const RouteRecord* targets;
    int32_t targetCount;
    int32_t result;
  } cases[] = {
      {"no origins", nullptr, 1, &target, 1, PATHWERK_ERR_ARGUMENT},
      {"no targets", &origin, 1, nullptr, 1, PATHWERK_ERR_ARGUMENT},
      {"empty origin list", &origin, 0, &target, 1, PATHWERK_ERR_ARGUMENT},
      {"empty target list", &origin, 1, &target, 0, PATHWERK_ERR_ARGUMENT},
      {"record not in the map", &unknown, 1, &target, 1, PATHWERK_ERR_ARGUMENT},
      {"source not open", &origin, 1, &wrongSource, 1, PATHWERK_ERR_ARGUMENT},
      {"feature not in the record", &origin, 1, &noFeature, 1, PATHWERK_ERR_ARGUMENT},
  };
  for (const Case& c : cases) {
    ASSERT_GT(PathwerkFind(net.ctx(), &origin, 1, &target, 1), 0) << c.name;
    EXPECT_EQ(PathwerkFind(net.ctx(), c.origins, c.originCount, c.targets, c.targetCount), c.result) << c.name;
    EXPECT_EQ(Route(net.ctx()).size(), 0u) << c.name;
    EXPECT_EQ(PathwerkCost(net.ctx()), PATHWERK_ERR_ABORTED) << c.name;
    EXPECT_EQ(HeldRecords(net.reader()), 0) << c.name;
    EXPECT_EQ(PathwerkAnnexLocked(net.ctx()), 0) << c.name;
  }
  EXPECT_EQ(PathwerkFind(nullptr, &origin, 1, &target, 1), PATHWERK_ERR_ARGUMENT);

  // An abort raised before or during the search.
  volatile uint8_t abortFlag = 1;
  ASSERT_EQ(PathwerkSetAbort(net.ctx(), &abortFlag), 1);
  EXPECT_EQ(PathwerkFind(net.ctx(), &origin, 1, &target, 1), PATHWERK_ERR_ABORTED);
  abortFlag = 0;
  EXPECT_GT(PathwerkFind(net.ctx(), &origin, 1, &target, 1), 0);
  ASSERT_EQ(PathwerkSetAbort(net.ctx(), nullptr), 1);

  // The smallest search budget holds a few hundred labels: too few for a
  // route across the grid, enough for one around the corner.
  RouteControl control = ExactControl(net.ctx());
  control.searchBudget = PATHWERK_MIN_SEARCH_BUDGET;
  ASSERT_EQ(PathwerkSetControl(net.ctx(), &control), 1);
  EXPECT_EQ(PathwerkFind(net.ctx(), &origin, 1, &target, 1), PATHWERK_ERR_MEMORY);
  EXPECT_EQ(Route(net.ctx()).size(), 0u);
  EXPECT_EQ(HeldRecords(net.reader()), 0);
  const RouteRecord near = net.Record(At(1, 0), At(1, 1));
  EXPECT_EQ(PathwerkFind(net.ctx(), &origin, 1, &near, 1), 2);
}

TEST(PathwerkSearch, NoRouteWithinTheLimits) {
  std::vector<Road> roads = WithValues(Grid(4, 4), {{{At(0, 0), At(1, 0)}, "L1 O-"}});
  roads.push_back({{At(8, 8), At(9, 8)}});  // an island
  Network net(roads);
  const RouteRecord origin = net.Record(At(1, 1), At(2, 1)), target = net.Record(At(3, 3), At(4, 3));
  ASSERT_GT(PathwerkFind(net.ctx(), &origin, 1, &target, 1), 0);
  const int32_t cost = PathwerkCost(net.ctx());
  struct Case {
    const char* name;
    RouteRecord origin, target;
    int32_t costLimit;
  } cases[] = {
      {"cost limit at the route's cost", origin, target, cost},
      {"target on an island", origin, net.Record(At(8, 8), At(9, 8)), 0x7fffffff},
      {"origin closed in its direction", net.Record(At(0, 0), At(1, 0)), target, 0x7fffffff},
  };
  for (const Case& c : cases) {
    RouteControl control;
    std::memcpy(&control, &pathwerk::kDefaultControl, sizeof control);
    control.costLimit = c.costLimit;
    ASSERT_EQ(PathwerkSetControl(net.ctx(), &control), 1);
    EXPECT_EQ(PathwerkFind(net.ctx(), &c.origin, 1, &c.target, 1), 0) << c.name;
    EXPECT_EQ(PathwerkRetrieve(net.ctx(), nullptr, nullptr), 0) << c.name;
  }
  RouteControl control;
  std::memcpy(&control, &pathwerk::kDefaultControl, sizeof control);
  control.costLimit = cost + 1;
  ASSERT_EQ(PathwerkSetControl(net.ctx(), &control), 1);
  EXPECT_GT(PathwerkFind(net.ctx(), &origin, 1, &target, 1), 0);
}

TEST(PathwerkSearch, OverflowIsRetriedWithALargerShift) {
  // Three blocks of a factor that makes each cost 2^30: the sum overflows
  // until the costs are shifted by 4.
  const std::string dear = "L1 A" + std::to_string((int64_t{1} << 38) / kBlockLength + 1);
  const std::vector<Road> roads = WithValues(
      Grid(3, 0), {{{At(0, 0), At(1, 0)}, dear}, {{At(1, 0), At(2, 0)}, dear}, {{At(2, 0), At(3, 0)}, dear}});
  Network net(roads);
  const RouteRecord origin = net.Record(At(0, 0), At(1, 0)), target = net.Record(At(2, 0), At(3, 0));
  RouteControl control = ExactControl(net.ctx());
  ASSERT_EQ(PathwerkSetControl(net.ctx(), &control), 1);
  ASSERT_EQ(PathwerkFind(net.ctx(), &origin, 1, &target, 1), 3);
  int32_t cost = 0, scale = 0;
  ASSERT_EQ(PathwerkCostScaled(net.ctx(), &cost, &scale), 1);
  EXPECT_EQ(scale, 16);
  EXPECT_GT(cost, 3 << 25);
  EXPECT_EQ(PathwerkCost(net.ctx()), PATHWERK_ERR_OVERFLOW);  // not a wrapped product
  // A find starts again at shift 0; with a single try the overflow stands.
  net.ctx()->retryCount = 1;
  EXPECT_EQ(PathwerkFind(net.ctx(), &origin, 1, &target, 1), PATHWERK_ERR_OVERFLOW);
  EXPECT_EQ(PathwerkRetrieve(net.ctx(), nullptr, nullptr), 0);
  net.ctx()->retryCount = 0;
  EXPECT_EQ(PathwerkFind(net.ctx(), &origin, 1, &target, 1), 0);
}

TEST(PathwerkSearch, RetrievalCostAndLengthOfTheRoute) {
  Network net(Grid(4, 4));
  EXPECT_EQ(PathwerkRetrieve(nullptr, nullptr, nullptr), PATHWERK_ERR_ARGUMENT);
  EXPECT_EQ(PathwerkCost(nullptr), PATHWERK_ERR_ARGUMENT);
  EXPECT_EQ(PathwerkLength(nullptr), PATHWERK_ERR_ARGUMENT);
  EXPECT_EQ(PathwerkConsolidate(nullptr), PATHWERK_ERR_ARGUMENT);
  const RouteRecord origin = net.Record(At(0, 0), At(1, 0));
  const RouteRecord target = net.Record(At(3, 0), At(4, 0), 512);
  ASSERT_EQ(PathwerkFind(net.ctx(), &origin, 1, &target, 1), 4);
  const std::vector<RouteRecord> route = Route(net.ctx());
  EXPECT_EQ(std::memcmp(&route.back(), &target, sizeof target), 0);
  // Three whole blocks and half of the fourth; a block of 1024 map units
  // measures FcDistance's 1024.
  const BinPoint a{0, 0}, b{kBlock, 0};
  const int32_t block = FcDistance(&a, &b);
  EXPECT_EQ(PathwerkLength(net.ctx()), 3 * block + block / 2);
  // The target's seed takes off the half beyond its position.
  EXPECT_EQ(PathwerkCost(net.ctx()), 4 * kBlockCost - ((kBlockLength - kBlockLength / 2) * kDefaultFactor >> 8));
  // The stored cost times 2^shift.
  net.ctx()->routeShift = 4;
  net.ctx()->routeCost = 1000;
  EXPECT_EQ(PathwerkCost(net.ctx()), 16000);
  int32_t cost = 0, scale = 0;
  EXPECT_EQ(PathwerkCostScaled(net.ctx(), &cost, &scale), 1);
  EXPECT_EQ(scale, 16);
  net.ctx()->routeShift = -1;
  EXPECT_EQ(PathwerkCost(net.ctx()), PATHWERK_ERR_INTERNAL);
  net.ctx()->routeShift = 0;
  ASSERT_EQ(PathwerkClear(net.ctx()), 1);
  EXPECT_EQ(PathwerkRetrieve(net.ctx(), nullptr, nullptr), 0);
  EXPECT_EQ(PathwerkLength(net.ctx()), PATHWERK_ERR_ABORTED);
  EXPECT_EQ(PathwerkCost(net.ctx()), PATHWERK_ERR_ABORTED);
  EXPECT_EQ(PathwerkConsolidate(net.ctx()), 0);
}

// Installs a route of the given records in the handle, as a find would.
void HoldRoute(RouteContext* ctx, const std::vector<RouteRecord>& records) {
  PathwerkClear(ctx);
  ctx->route = static_cast<RouteRecord*>(std::malloc((records.size() + 1) * sizeof(RouteRecord)));
  std::memcpy(ctx->route, records.data(), records.size() * sizeof(RouteRecord));
  ctx->routeCount = static_cast<int32_t>(records.size());
  ctx->routeCost = 1;
}

void* RefuseRealloc(void*, size_t) { return nullptr; }

TEST(PathwerkSearch, ConsolidationMergesRecordsThatContinueEachOther) {
  Network net(Grid(2, 2));
  const RecordRef ref = net.Record(At(0, 0), At(1, 0)).ref;
  auto rec = [&](uint16_t feature, uint16_t first, uint16_t last) {
    return RouteRecord{ref, feature, first, last, ROUTE_SHARE_WHOLE};
  };
  const std::vector<RouteRecord> five = {rec(1, 0, 1), rec(2, 0, 1), rec(2, 1, 2), rec(2, 2, 3), rec(3, 1, 0)};
  const std::vector<RouteRecord> merged = {rec(1, 0, 1), rec(2, 0, 3), rec(3, 1, 0)};
  struct Case {
    const char* name;
    std::vector<RouteRecord> route, expected;
  } cases[] = {
      {"three continuing records in the middle", five, merged},
      {"the ends are never merged",
       {rec(2, 0, 1), rec(2, 1, 2), rec(2, 2, 3)},
       {rec(2, 0, 1), rec(2, 1, 2), rec(2, 2, 3)}},
      {"opposite directions",
       {rec(1, 0, 1), rec(2, 0, 1), rec(2, 2, 1), rec(3, 0, 1)},
       {rec(1, 0, 1), rec(2, 0, 1), rec(2, 2, 1), rec(3, 0, 1)}},
  };
  for (const Case& c : cases) {
    HoldRoute(net.ctx(), c.route);
    EXPECT_EQ(PathwerkConsolidate(net.ctx()), static_cast<int32_t>(c.expected.size())) << c.name;
    const std::vector<RouteRecord> got = Route(net.ctx());
    ASSERT_EQ(got.size(), c.expected.size()) << c.name;
    EXPECT_EQ(std::memcmp(got.data(), c.expected.data(), got.size() * sizeof(RouteRecord)), 0) << c.name;
    EXPECT_EQ(PathwerkConsolidate(net.ctx()), static_cast<int32_t>(c.expected.size())) << c.name;
  }
  // A refused shrink keeps the merged route in its larger block.
  HoldRoute(net.ctx(), five);
  pathwerk::routeRealloc = RefuseRealloc;
  EXPECT_EQ(PathwerkConsolidate(net.ctx()), 3);
  pathwerk::routeRealloc = std::realloc;
  const std::vector<RouteRecord> got = Route(net.ctx());
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(std::memcmp(got.data(), merged.data(), 3 * sizeof(RouteRecord)), 0);
  PathwerkClear(net.ctx());
}

TEST(PathwerkSearch, TheSearchIsKeptUntilConsolidationOrClear) {
  Network net(Grid(6, 6));
  const RouteRecord origin = net.Record(At(0, 0), At(1, 0)), target = net.Record(At(5, 5), At(6, 5));
  EXPECT_EQ(PathwerkAutoConsolidate(net.ctx(), 0), 1);
  const int32_t count = PathwerkFind(net.ctx(), &origin, 1, &target, 1);
  ASSERT_GT(count, 0);
  EXPECT_NE(net.ctx()->searchMemory, nullptr);
  EXPECT_NE(net.ctx()->meetingLabels[0], nullptr);
  EXPECT_EQ(PathwerkConsolidate(net.ctx()), count);  // one record per block: nothing merges
  EXPECT_EQ(net.ctx()->searchMemory, nullptr);
  ASSERT_GT(PathwerkFind(net.ctx(), &origin, 1, &target, 1), 0);
  ASSERT_NE(net.ctx()->searchMemory, nullptr);
  // A new find and a clear each free the kept search.
  ASSERT_GT(PathwerkFind(net.ctx(), &origin, 1, &target, 1), 0);
  EXPECT_EQ(PathwerkClear(net.ctx()), 1);
  EXPECT_EQ(net.ctx()->searchMemory, nullptr);
  ASSERT_GT(PathwerkFind(net.ctx(), &origin, 1, &target, 1), 0);  // the handle's destruction frees this one
}

TEST(PathwerkSearch, EqualCostRoutesAreChosenReproducibly) {
  // On a uniform grid many routes cost the same; two handles on two readers
  // choose the same one.
  const std::vector<Road> roads = Grid(12, 12);
  Network first(roads), second(roads);
  const RouteRecord origin = first.Record(At(0, 0), At(1, 0)), target = first.Record(At(11, 11), At(12, 11));
  for (Network* net : {&first, &second}) {
    const RouteControl exact = ExactControl(net->ctx());
    ASSERT_EQ(PathwerkSetControl(net->ctx(), &exact), 1);
  }
  ASSERT_GT(PathwerkFind(first.ctx(), &origin, 1, &target, 1), 0);
  const std::vector<RouteRecord> a = Route(first.ctx());
  ASSERT_GT(PathwerkFind(second.ctx(), &origin, 1, &target, 1), 0);
  const std::vector<RouteRecord> b = Route(second.ctx());
  ASSERT_EQ(a.size(), b.size());
  EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(RouteRecord)), 0);
}

TEST(PathwerkSearch, TheDefaultWeightSettlesFewerLabels) {
  Network net(Grid(30, 30));
  const RouteRecord origin = net.Record(At(0, 0), At(1, 0)), target = net.Record(At(29, 27), At(30, 27));
  const RouteControl exact = ExactControl(net.ctx());
  ASSERT_EQ(PathwerkSetControl(net.ctx(), &exact), 1);
  ASSERT_GT(PathwerkFind(net.ctx(), &origin, 1, &target, 1), 0);
  const int32_t exactSettled = net.ctx()->lastSearch.settled;
  const int32_t exactCost = PathwerkCost(net.ctx());
  RouteControl defaults;
  std::memcpy(&defaults, &pathwerk::kDefaultControl, sizeof defaults);
  ASSERT_EQ(PathwerkSetControl(net.ctx(), &defaults), 1);
  ASSERT_GT(PathwerkFind(net.ctx(), &origin, 1, &target, 1), 0);
  EXPECT_LT(net.ctx()->lastSearch.settled, exactSettled);
  EXPECT_LE(PathwerkCost(net.ctx()) * 100, exactCost * 125);
}

}  // namespace
}  // namespace pathwerk_test

namespace pathwerk_test {
namespace {

TEST(PathwerkSearch, TimeModeKeepsThreeWaysInAndFindsTheSameRoute) {
  // Factor B equals factor A here and no time reaches the rules, so the
  // time mode's route costs what the plain search's does.
  Dice dice(3);
  std::vector<Road> roads = Grid(10, 10);
  for (Road& r : roads) r.value = "L1 A" + std::to_string(1024 + dice.Below(1024));
  Network net(roads);
  const RouteRecord origin = net.Record(At(0, 0), At(1, 0)), target = net.Record(At(9, 9), At(10, 9));
  RouteControl control = ExactControl(net.ctx());
  ASSERT_EQ(PathwerkSetControl(net.ctx(), &control), 1);
  ASSERT_GT(PathwerkFind(net.ctx(), &origin, 1, &target, 1), 0);
  const int32_t plain = PathwerkCost(net.ctx());
  control.timeMode = 1;
  ASSERT_EQ(PathwerkSetControl(net.ctx(), &control), 1);
  ASSERT_GT(PathwerkFind(net.ctx(), &origin, 1, &target, 1), 0);
  EXPECT_EQ(PathwerkCost(net.ctx()), plain);
  // Seven eighths of the smallest budget is less than one block.
  control.searchBudget = PATHWERK_MIN_SEARCH_BUDGET;
  ASSERT_EQ(PathwerkSetControl(net.ctx(), &control), 1);
  EXPECT_EQ(PathwerkFind(net.ctx(), &origin, 1, &target, 1), PATHWERK_ERR_MEMORY);
}

}  // namespace
}  // namespace pathwerk_test

namespace pathwerk_test {
namespace {

TEST(PathwerkSearch, OverlappingRunsOnOneStreetGoAroundTheBlock) {
  // The street from (0, 1) to (3, 1) is one feature crossed at (1, 1) and
  // (2, 1). An origin run that ends past the target's start cannot reach it
  // along the street: the route leaves it, goes round a block and comes back.
  const std::vector<Road> roads = ThroughStreets(3);
  Network net(roads);
  RecordRef ref;
  uint32_t feature = 0;
  bool along = false;
  int32_t last = 0;
  ASSERT_TRUE(net.FindRoad(At(0, 1), At(3, 1), 1, &ref, &feature, &along, &last));
  auto run = [&](int32_t from, int32_t to) {
    return RouteRecord{ref, static_cast<uint16_t>(feature), static_cast<uint16_t>(along ? from : last - from),
                       static_cast<uint16_t>(along ? to : last - to), ROUTE_SHARE_WHOLE};
  };
  const uint32_t errorsBefore = pathwerk::internalErrorCount();
  struct Case {
    const char* name;
    RouteRecord origin, target;
  } cases[] = {
      {"overlapping", run(0, 2), run(1, 3)},
      {"same end, later start", run(0, 3), run(1, 3)},
      {"same end, earlier start", run(1, 3), run(0, 3)},
  };
  for (const Case& c : cases) {
    ASSERT_GT(PathwerkFind(net.ctx(), &c.origin, 1, &c.target, 1), 2) << c.name;
    const std::vector<RouteRecord> route = Route(net.ctx());
    EXPECT_EQ(std::memcmp(&route.front(), &c.origin, sizeof c.origin), 0) << c.name;
    EXPECT_EQ(std::memcmp(&route.back(), &c.target, sizeof c.target), 0) << c.name;
    // Both runs whole and at least two blocks of the way round between them.
    const int32_t runs =
        (std::abs(c.origin.lastPoint - c.origin.firstPoint) + std::abs(c.target.lastPoint - c.target.firstPoint)) *
        kBlockCost;
    EXPECT_GE(PathwerkCost(net.ctx()), runs + 2 * kBlockCost) << c.name;
  }
  EXPECT_EQ(pathwerk::internalErrorCount(), errorsBefore);
  EXPECT_EQ(HeldRecords(net.reader()), 0);
}

}  // namespace
}  // namespace pathwerk_test

namespace pathwerk_test {
namespace {

// A street kept in a coarser record than the streets it meets: from the
// origin street east to (0, 0), on along A to (2, 0), left onto B up to
// (2, 2) and right onto the target street; the way round runs north on C,
// east on D and south on E. A is kept at the given key level, the others at
// key level 0; value is A's and B's (a shared ban bars the turn from A onto B).
// When A runs on to (4, 0), B meets it at a point inside the feature.
enum MixedRoad { kMixedOrigin, kMixedA, kMixedB, kMixedTarget, kMixedC, kMixedD, kMixedE, kMixedF };

std::vector<Road> MixedKeyLevels(int32_t keyLevelOfA, const std::string& value, bool aRunsOn) {
  std::vector<tgxwrite::Point> a = {At(0, 0), At(2, 0)};
  if (aRunsOn) a.push_back(At(4, 0));
  std::vector<Road> roads = {{{At(-2, 0), At(0, 0)}},       {a, value},
                             {{At(2, 0), At(2, 2)}, value}, {{At(2, 2), At(4, 2)}},
                             {{At(0, 0), At(0, 4)}},        {{At(0, 4), At(2, 4)}},
                             {{At(2, 4), At(2, 2)}}};
  for (Road& r : roads) r.keyLevel = 0;
  roads[kMixedA].keyLevel = keyLevelOfA;
  return roads;
}

TEST(PathwerkSearch, StreetsInRecordsOfDifferentKeyLevelsJoinUp) {
  const std::vector<int32_t> through = {kMixedA, kMixedB, kMixedTarget};
  const std::vector<int32_t> round = {kMixedOrigin, kMixedC, kMixedD, kMixedE, kMixedTarget};
  const struct Case {
    const char* what;
    int32_t origin;
    std::string value;
    bool aRunsOn;
    std::vector<int32_t> roads;
  } cases[] = {
      {"from A", kMixedA, "L1", false, through},
      {"from the origin street over A", kMixedOrigin, "L1", false, {kMixedOrigin, kMixedA, kMixedB, kMixedTarget}},
      {"round the turn barred from A onto B", kMixedOrigin, "L1 R1", false, round},
      {"off A inside it", kMixedOrigin, "L1", true, {kMixedOrigin, kMixedA, kMixedB, kMixedTarget}},
      {"round the turn barred off A inside it", kMixedOrigin, "L1 R1", true, round},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int32_t plainCost = 0;
    for (const int32_t keyLevelOfA : {0, 1}) {
      SCOPED_TRACE(keyLevelOfA);
      const std::vector<Road> roads = MixedKeyLevels(keyLevelOfA, c.value, c.aRunsOn);
      Network net(roads);
      RoadIndex index(net, roads);
      const RouteControl exact = ExactControl(net.ctx());
      ASSERT_EQ(PathwerkSetControl(net.ctx(), &exact), 1);
      const RouteRecord origin = index.Record(c.origin, true), target = index.Record(kMixedTarget, true);
      const uint32_t errorsBefore = pathwerk::internalErrorCount();
      ASSERT_GT(PathwerkFind(net.ctx(), &origin, 1, &target, 1), 0);
      EXPECT_EQ(pathwerk::internalErrorCount(), errorsBefore);
      std::vector<int32_t> taken;
      for (const RouteRecord& r : Route(net.ctx())) {
        const int32_t road = index.RoadOf(r.ref, r.feature & ROUTE_FEATURE_MASK);
        if (taken.empty() || taken.back() != road) taken.push_back(road);
      }
      EXPECT_EQ(taken, c.roads);
      if (keyLevelOfA == 0)
        plainCost = PathwerkCost(net.ctx());
      else
        EXPECT_EQ(PathwerkCost(net.ctx()), plainCost);
    }
  }
}

TEST(PathwerkSearch, AManoeuvreBanLeavesItsRoadsPassableAlongThemselves) {
  // A and B run over two stretches each, every stretch carrying the roads'
  // items; a street F goes on east from (2, 0). A ban from A onto B bars the
  // turn at (2, 0), not the way along A or along B through their middles.
  const struct Case {
    const char* what;
    RoadEnd origin, target;
    bool targetWhole;
    std::vector<int32_t> roads;
  } cases[] = {
      {"from A's first half straight on", {kMixedA, true, 0}, {kMixedF, true, 0}, true, {kMixedA, kMixedF}},
      {"to A's second half", {kMixedOrigin, true, 0}, {kMixedA, true, 1}, false, {kMixedOrigin, kMixedA}},
      {"from B's first half", {kMixedB, true, 0}, {kMixedTarget, true, 0}, true, {kMixedB, kMixedTarget}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int32_t plainCost = 0;
    for (const std::string value : {"L1", "L1 R1"}) {
      SCOPED_TRACE(value);
      std::vector<Road> roads = MixedKeyLevels(0, value, false);
      for (const int32_t r : {kMixedA, kMixedB}) roads[r] = Split({roads[r]}, 2).front();
      roads.push_back({{At(2, 0), At(4, 0)}, "L1", 0});
      Network net(roads);
      RoadIndex index(net, roads);
      const RouteControl exact = ExactControl(net.ctx());
      ASSERT_EQ(PathwerkSetControl(net.ctx(), &exact), 1);
      const RouteRecord origin = index.Record(c.origin, true);
      const RouteRecord target = c.targetWhole ? index.Record(c.target.road, true) : index.Record(c.target, false);
      ASSERT_GT(PathwerkFind(net.ctx(), &origin, 1, &target, 1), 0);
      std::vector<int32_t> taken;
      for (const RouteRecord& r : Route(net.ctx())) {
        const int32_t road = index.RoadOf(r.ref, r.feature & ROUTE_FEATURE_MASK);
        if (taken.empty() || taken.back() != road) taken.push_back(road);
      }
      EXPECT_EQ(taken, c.roads);
      if (value == "L1")
        plainCost = PathwerkCost(net.ctx());
      else
        EXPECT_EQ(PathwerkCost(net.ctx()), plainCost);
    }
  }
}

// A roundabout of one-way quarter arcs (six stretches each, so that the ring
// itself turns nowhere) where a main road running west to east is cut by a
// gap. The main road and the ring are kept at the given key level, the streets
// at key level 0. From the origin block westwards to the target street north
// of the main road: through the roundabout (right in, right out, right onto
// the target street) or round the block over the finer streets (right at
// (4, 0), left at (4, 1), left onto the target street at (2, 1)).
enum RingRoad { kRingOrigin, kRingEast, kRingEN, kRingNW, kRingWS, kRingSE, kRingWest, kRingTarget, kRingS1, kRingS2 };

std::vector<Road> RingOnAMainRoad(int32_t keyLevelOfMainRoad) {
  constexpr int32_t kRadius = kBlock / 4;
  constexpr int32_t kSteps = 6;
  const tgxwrite::Point c = At(3, 0);
  auto onRing = [&](int32_t quarter, int32_t step) {
    const double a = std::numbers::pi / 2 * (quarter + static_cast<double>(step) / kSteps);
    return tgxwrite::Point{c.x + static_cast<int32_t>(std::lround(kRadius * std::cos(a))),
                           c.y + static_cast<int32_t>(std::lround(kRadius * std::sin(a)))};
  };
  std::vector<Road> roads = {{{At(5, 0), At(4, 0)}, "L2"}, {{At(4, 0), onRing(0, 0)}, "L2"}};
  for (int32_t quarter = 0; quarter < 4; ++quarter) {
    std::vector<tgxwrite::Point> arc;
    for (int32_t step = 0; step <= kSteps; ++step) arc.push_back(onRing(quarter, step));
    roads.push_back({arc, "L2 O+"});
  }
  for (Road& r : roads) r.keyLevel = keyLevelOfMainRoad;
  roads.push_back({{onRing(2, 0), At(2, 0)}, "L2", keyLevelOfMainRoad});
  roads.push_back({{At(2, 0), At(2, 1)}, "L1", 0});
  roads.push_back({{At(4, 0), At(4, 1)}, "L1", 0});
  roads.push_back({{At(4, 1), At(2, 1)}, "L1", 0});
  return roads;
}

TEST(PathwerkSearch, ARoundaboutOnAMainRoadInACoarserRecordJoinsTheFinerStreets) {
  const struct Case {
    const char* what;
    bool rightTurnsDearer;
    std::vector<int32_t> roads;
  } cases[] = {
      {"right turns cheaper: through the roundabout",
       false,
       {kRingOrigin, kRingEast, kRingEN, kRingNW, kRingWest, kRingTarget}},
      // Left and right cost as the engine's default model mirrored: the three
      // right turns of the way through cost more than one right turn, two
      // left turns and some three quarters of a block of street more.
      {"right turns dearer: round the block", true, {kRingOrigin, kRingS1, kRingS2, kRingTarget}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int32_t plainCost = 0;
    for (const int32_t keyLevel : {0, 1}) {
      SCOPED_TRACE(keyLevel);
      const std::vector<Road> roads = RingOnAMainRoad(keyLevel);
      Network net(roads);
      RoadIndex index(net, roads);
      const RouteControl exact = ExactControl(net.ctx());
      ASSERT_EQ(PathwerkSetControl(net.ctx(), &exact), 1);
      CostModel model;
      ASSERT_EQ(PathwerkGetCostModel(net.ctx(), &model), 1);
      if (c.rightTurnsDearer)
        for (int32_t sector = 1; sector < 8; ++sector) std::swap(model.turn[sector], model.turn[16 - sector]);
      ASSERT_EQ(PathwerkSetCostModel(net.ctx(), &model), 1);
      const RouteRecord origin = index.Record(kRingOrigin, true);
      const RouteRecord targets[] = {index.Record(kRingTarget, true), index.Record(kRingTarget, false)};
      const uint32_t errorsBefore = pathwerk::internalErrorCount();
      ASSERT_GT(PathwerkFind(net.ctx(), &origin, 1, targets, 2), 0);
      EXPECT_EQ(pathwerk::internalErrorCount(), errorsBefore);
      std::vector<int32_t> taken;
      for (const RouteRecord& r : Route(net.ctx())) {
        const int32_t road = index.RoadOf(r.ref, r.feature & ROUTE_FEATURE_MASK);
        if (taken.empty() || taken.back() != road) taken.push_back(road);
      }
      EXPECT_EQ(taken, c.roads);
      if (keyLevel == 0)
        plainCost = PathwerkCost(net.ctx());
      else
        EXPECT_EQ(PathwerkCost(net.ctx()), plainCost);
    }
  }
}

}  // namespace
}  // namespace pathwerk_test
