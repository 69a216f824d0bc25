// The route search in time mode: joining the two halves where they meet,
// and choosing among the ways into each label the chain whose transitions
// are valid.
//
// Besides the words of road_grid.h a road's value text may hold "T" (its
// attributes depend on the time), "T2" (they do, with the second time
// flag) and "B<factor>" (cost factor B).
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <sstream>
#include <vector>

#include "search.h"
#include "search_test_support.h"

namespace pathwerk_test {
namespace {

std::string ValueOf(const AttributeList* in) {
  for (int32_t i = 0; i < in->count; ++i)
    if (std::strcmp(in->items[i].code, "111") == 0) return in->items[i].value;
  return {};
}

void TimedInterpretation(const AttributeList* in, uintptr_t a, void* out, uintptr_t b) {
  FeatureInterpretation(in, a, out, b);
  auto* info = static_cast<FeatureTravelInfo*>(out);
  std::istringstream words(ValueOf(in));
  std::string word;
  while (words >> word) {
    for (TravelHalf* h : {&info->along, &info->against}) {
      if (word == "T") h->flags |= PATHWERK_TRAVEL_TIMED;
      if (word == "T2") h->flags |= PATHWERK_TRAVEL_TIMED | PATHWERK_TRAVEL_TIMED2;
      if (word[0] == 'B') h->costB = std::stoi(word.substr(1));
    }
  }
}

// A network whose interpretation knows the time words.
struct TimedNetwork {
  explicit TimedNetwork(const std::vector<Road>& roads) : net(roads) {
    EXPECT_EQ(PathwerkAttrInterp(net.reader(), TimedInterpretation, SegmentInterpretation, 0, kMinCost), 1);
  }
  Network net;
};

std::vector<RouteRecord> Route(RouteContext* ctx) {
  int32_t count = 0;
  const RouteRecord* records = nullptr;
  if (PathwerkRetrieve(ctx, &count, &records) != 1) return {};
  return std::vector<RouteRecord>(records, records + count);
}

bool SameRecords(const std::vector<RouteRecord>& a, const std::vector<RouteRecord>& b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(RouteRecord)) == 0);
}

struct Found {
  int32_t result;
  int32_t cost;
  std::vector<RouteRecord> records;
  int32_t settled;
};

Found FindWith(RouteContext* ctx, RouteControl control, bool timeMode, const RouteRecord& origin,
               const RouteRecord& target) {
  control.timeMode = timeMode ? 1 : 0;
  EXPECT_EQ(PathwerkSetControl(ctx, &control), 1);
  Found f;
  f.result = PathwerkFind(ctx, &origin, 1, &target, 1);
  f.cost = f.result > 0 ? PathwerkCost(ctx) : -1;
  f.records = Route(ctx);
  f.settled = ctx->lastSearch.settled;
  return f;
}

TEST(PathwerkTimeMode, WithoutTimeDependentLinksTheRouteIsTheSame) {
  // One-way streets, turn bans, varied factors (factor B equals A); whole
  // and partial origins and targets; the exact and the default weight.
  const std::vector<Road> roads = RandomPlanarNetwork(12, 12, 7, 20);
  TimedNetwork timed(roads);
  RouteContext* ctx = timed.net.ctx();
  RoadIndex index(timed.net, roads);
  const RouteControl exact = ExactControl(ctx);
  RouteControl standard;
  PathwerkGetControl(ctx, &standard);
  Dice dice(11);
  const int32_t n = static_cast<int32_t>(roads.size());
  int32_t routes = 0;
  for (int32_t q = 0; q < 30; ++q) {
    const int32_t o = dice.Below(n), t = dice.Below(n);
    const bool of = dice.Chance(50), tf = dice.Chance(50);
    if (o == t || !Open(roads[o], of) || !Open(roads[t], tf)) continue;
    RouteRecord origin = index.Record(o, of), target = index.Record(t, tf);
    if (q % 3 == 1) origin.flags = 0x8000 | 512;
    if (q % 3 == 2) target.flags = 384;
    for (const RouteControl& control : {exact, standard}) {
      const Found off = FindWith(ctx, control, false, origin, target);
      const Found on = FindWith(ctx, control, true, origin, target);
      SCOPED_TRACE(testing::Message() << "query " << q << " weight " << control.heuristicWeight);
      EXPECT_EQ(on.result, off.result);
      EXPECT_EQ(on.cost, off.cost);
      EXPECT_TRUE(SameRecords(on.records, off.records));
      EXPECT_EQ(on.settled, off.settled);
      routes += off.result > 0;
    }
  }
  EXPECT_GT(routes, 20);
}

// Six streets in a row from (0,0) to (6,0): the origin is the first, the
// target the last, so every meeting joins a half holding streets 0-k with
// one holding streets k-5.
std::vector<Road> Row(const std::vector<std::string>& values) {
  std::vector<Road> roads;
  for (int32_t i = 0; i < 6; ++i) roads.push_back({{At(i, 0), At(i + 1, 0)}, values[i], 1});
  return roads;
}

TEST(PathwerkTimeMode, MeetingsJoinOrFailAsTheirChainsAllow) {
  constexpr int32_t kRowCost = 6 * (kBlockLength * kDefaultFactor >> 8);
  struct Case {
    const char* name;
    std::vector<std::string> values;
    int32_t result;  // of the find in time mode; without it every case finds the row
  } cases[] = {
      {"no time-dependent street", {"L1", "L1", "L1", "L1", "L1", "L1"}, 6},
      // Evaluated again along the whole route; nothing changes with the time
      // here, so the join costs what the halves add up to.
      {"time-dependent with the second flag", {"L1", "L1 T2 B2048", "L1", "L1", "L1 T2", "L1"}, 6},
      {"one half time-dependent without it", {"L1", "L1 T", "L1", "L1", "L1", "L1"}, 6},
      // Both halves would need the predecessor-chain search.
      {"both halves time-dependent without it", {"L1", "L1 T", "L1", "L1", "L1 T", "L1"}, PATHWERK_ERR_ATTRIBUTES},
      // A half may leave streets with the further flag at its seed but not
      // enter them on its way; neither half here may look for another chain.
      {"further streets in the middle", {"L1", "L1 T2", "L1", "L1 X", "L1", "L1"}, 0},
      {"further streets at both ends", {"L1 X", "L1 T2", "L1", "L1", "L1", "L1 X"}, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Road> roads = Row(c.values);
    TimedNetwork timed(roads);
    RouteContext* ctx = timed.net.ctx();
    RoadIndex index(timed.net, roads);
    RouteControl control = ExactControl(ctx);
    control.turnSwitches |= PATHWERK_TURN_IGNORE_RESTRICTIONS;
    const RouteRecord origin = index.Record(0, true), target = index.Record(5, true);
    const Found off = FindWith(ctx, control, false, origin, target);
    ASSERT_EQ(off.result, 6);
    EXPECT_EQ(off.cost, kRowCost);
    const Found on = FindWith(ctx, control, true, origin, target);
    EXPECT_EQ(on.result, c.result);
    if (c.result > 0) {
      EXPECT_EQ(on.cost, kRowCost);
      EXPECT_TRUE(SameRecords(on.records, off.records));
    } else {
      EXPECT_TRUE(on.records.empty());
    }
    int32_t slots = 0, uses = 0;
    TgxRdrLockCount(timed.net.reader(), &slots, &uses);
    EXPECT_EQ(uses, 0);
  }
}

// Labels of side 0 made by hand on a grid: the start label's link runs from
// X = (2,2) east or north, and up to three seeds arrive at X from the west,
// the south and the north.
class ChainFixture {
 public:
  explicit ChainFixture(const std::vector<Road>& roads) : timed_(roads) {
    RouteControl control = ExactControl(ctx());
    control.timeMode = 1;
    EXPECT_EQ(PathwerkSetControl(ctx(), &control), 1);
    state_.ctx = ctx();
    state_.timeMode = true;
    state_.sequence = 1000;
    pathwerk::SearchMemory* memory = nullptr;
    EXPECT_EQ(pathwerk::CreateSearchMemory(&memory, pathwerk::kSearchBlockSize, 1 << 24), 1);
    state_.memory.reset(memory);
  }
  RouteContext* ctx() const { return timed_.net.ctx(); }
  pathwerk::SearchState& state() { return state_; }

  pathwerk::Label* MakeLabel(tgxwrite::Point a, tgxwrite::Point b, int32_t cost, int32_t second) {
    const pathwerk::Successor link = timed_.net.Link(a, b);
    auto label = std::make_unique<pathwerk::Label>();
    label->id = pathwerk::NodeIdentity{link.ref,
                                       link.linkWord | (1u << pathwerk::kLinkLevelShift),
                                       0,
                                       0,
                                       link.end,
                                       0,
                                       nullptr,
                                       0,
                                       pathwerk::kConnNoIndex};
    label->cost = cost;
    label->secondSum = second;
    label->sequence = static_cast<uint32_t>(labels_.size());
    label->state = pathwerk::kLabelled | pathwerk::kClosed;
    labels_.push_back(std::move(label));
    return labels_.back().get();
  }
  // A way into label from parent (null: label is a seed).
  pathwerk::PredecessorEntry* AddWay(pathwerk::Label* label, pathwerk::Label* parent, int32_t linkCost, uint32_t flags,
                                     int32_t length = kBlockLength) {
    const uint32_t searchLevel = parent ? 1u << pathwerk::kPredSearchLevelShift : 0;
    const uint32_t seed = parent ? 0 : pathwerk::kPredTimedB2;
    entries_.push_back(std::make_unique<pathwerk::PredecessorEntry>(
        pathwerk::PredecessorEntry{parent, linkCost, linkCost, length, searchLevel | seed | flags}));
    for (auto& slot : label->pred)
      if (!slot) return slot = entries_.back().get();
    ADD_FAILURE() << "more than three ways in";
    return nullptr;
  }

 private:
  TimedNetwork timed_;
  pathwerk::SearchState state_;
  std::vector<std::unique_ptr<pathwerk::Label>> labels_;
  std::vector<std::unique_ptr<pathwerk::PredecessorEntry>> entries_;
};

constexpr uint32_t kTimed2 = pathwerk::kPredTimed | pathwerk::kPredTimed2;
constexpr uint32_t kTimedOnly = pathwerk::kPredTimed;
constexpr uint32_t kFurther = pathwerk::kPredFurther;

TEST(PathwerkTimeMode, ChainSearchPicksTheCheapestValidWayIn) {
  // The road from X north is time-dependent without the second flag.
  std::vector<Road> roads = Grid(4, 4);
  for (Road& r : roads)
    if (r.points.front() == At(2, 2) && r.points.back() == At(2, 3)) r.value = "L1 T";
  const int32_t kEastCost = kBlockLength * kDefaultFactor >> 8;  // straight on from the west: no turn cost

  struct Way {
    int32_t linkCost;  // of the start label's entry
    uint32_t flags;    // of that entry
    int32_t seedCost;
    uint32_t seedFlags;
    int32_t length = kBlockLength;
  };
  struct Case {
    const char* name;
    bool north;   // the start label runs north from X instead of east
    Way ways[3];  // from the west, the south, the north
    int32_t result;
    int32_t chosen;  // the way in that the chain follows, -1 none
    int32_t cost;    // of the chain, counted on from the other half's 500
  } cases[] = {
      {"plain: the cheapest whole chain, not the cheapest link",
       false,
       {{100, 0, 1000, 0}, {200, 0, 50, 0}, {300, 0, 10, 0}},
       0,
       1,
       750},
      {"entering the further links on the way is skipped",
       false,
       {{100, 0, 1000, 0}, {200, kFurther, 50, 0}, {300, 0, 10, 0}},
       0,
       2,
       810},
      {"leaving them towards the seed is not",
       false,
       {{100, 0, 1000, 0}, {200, 0, 50, kFurther}, {300, 0, 10, 0}},
       0,
       1,
       750},
      {"a time-dependent step costs what expansion gives now",
       false,
       {{10, kTimed2, 0, 0}, {200, 0, 50, 0}, {300, 0, 10, 0}},
       0,
       1,
       750},
      {"... and is chosen when that is still the cheapest",
       false,
       {{10, kTimed2, 0, 0}, {5000, 0, 50, 0}, {5000, 0, 10, 0}},
       0,
       0,
       500 + kEastCost},
      {"a step expansion does not give is skipped",
       false,
       {{10, kTimed2, 0, 0, 5}, {200, 0, 50, 0}, {300, 0, 10, 0}},
       0,
       1,
       750},
      {"no valid chain", false, {{10, kTimed2, 0, 0, 5}, {200, kFurther, 50, 0}}, 0, -1, 0},
      {"a step onto a link unusable in time",
       true,
       {{10, kTimedOnly, 0, 0}, {200, 0, 50, 0}},
       PATHWERK_ERR_ATTRIBUTES,
       -1,
       0},
  };
  const tgxwrite::Point from[3] = {At(1, 2), At(2, 1), At(2, 3)};
  for (const Case& c : cases) {
    for (const bool follow : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.name << (follow ? ", followed" : ""));
      ChainFixture f(roads);
      pathwerk::Label* start = f.MakeLabel(At(2, 2), c.north ? At(2, 3) : At(3, 2), 0, 0);
      pathwerk::Label* other = f.MakeLabel(At(2, 2), c.north ? At(2, 3) : At(3, 2), 500, 600);
      pathwerk::PredecessorEntry* entries[3] = {};
      for (int32_t i = 0; i < 3 && c.ways[i].seedCost + c.ways[i].linkCost > 0; ++i) {
        if (c.north && i == 2) break;
        const Way& w = c.ways[i];
        pathwerk::Label* seed = f.MakeLabel(from[i], At(2, 2), w.seedCost, w.seedCost);
        f.AddWay(seed, nullptr, w.seedCost, w.seedFlags);
        entries[i] = f.AddWay(start, seed, w.linkCost, w.flags, w.length);
      }
      bool found = true;
      int32_t cost = -1, time = -1;
      EXPECT_EQ(pathwerk::PredecessorChainSearch(f.state(), follow, 0, start, other, &found, &cost, &time), c.result);
      if (c.result < 0) continue;
      EXPECT_EQ(found, c.chosen >= 0);
      if (c.chosen < 0) continue;
      EXPECT_EQ(cost, c.cost);
      // Followed, the chosen way in moves to the first slot; else the slots stay.
      EXPECT_EQ(start->pred[0], entries[follow ? c.chosen : 0]);
      if (follow && c.chosen > 0) {
        EXPECT_EQ(start->pred[c.chosen], entries[0]);
      }
    }
  }
}

TEST(PathwerkTimeMode, OnlyAHalfUnusableInTimeFallsBackToTheChainSearch) {
  // Side 1 from the meeting label M back to its target seed P runs through
  // N; M's own link has the further flag and N's has not, so walked from P
  // towards M the half enters further links on its way. M's second way in
  // comes straight from the target seed Q. No step needs the map here.
  for (const bool unusable : {false, true}) {
    SCOPED_TRACE(unusable ? "seed time-dependent without the second flag" : "with it");
    ChainFixture f(Grid(4, 4));
    const tgxwrite::Point a = At(2, 2), b = At(3, 2);
    pathwerk::Label* m0 = f.MakeLabel(a, b, 100, 100);
    f.AddWay(m0, nullptr, 100, 0);
    pathwerk::Label* p = f.MakeLabel(a, b, 40, 40);
    f.AddWay(p, nullptr, 40, kFurther | (unusable ? kTimedOnly : kTimed2));
    pathwerk::Label* n = f.MakeLabel(a, b, 240, 240);
    f.AddWay(n, p, 200, 0);
    pathwerk::Label* q = f.MakeLabel(a, b, 30, 30);
    f.AddWay(q, nullptr, 30, kFurther);
    pathwerk::Label* m1 = f.MakeLabel(a, b, 540, 540);
    f.AddWay(m1, n, 300, kFurther);
    f.AddWay(m1, q, 900, kFurther);

    pathwerk::Junction j;
    ASSERT_EQ(pathwerk::JunctionEvaluation(f.state(), m0, m1, 2, &j), 0);
    if (!unusable) {
      // Nothing else may join this half: the meeting is refused.
      EXPECT_FALSE(j.found);
      EXPECT_EQ(j.fallbackSide, -1);
    } else {
      EXPECT_TRUE(j.found);
      EXPECT_EQ(j.fallbackSide, 1);
      EXPECT_EQ(j.cost, 100 + 900 + 30);
      EXPECT_EQ(j.timeCost, 100 + 900 + 30);
    }
    // The plain halves, and both halves unusable in time.
    pathwerk::Junction plain;
    ASSERT_EQ(pathwerk::JunctionEvaluation(f.state(), m0, q, 2, &plain), 0);
    EXPECT_TRUE(plain.found);
    EXPECT_EQ(plain.cost, 130);
    EXPECT_EQ(plain.fallbackSide, -1);
    f.AddWay(m0 = f.MakeLabel(a, b, 100, 100), nullptr, 100, kTimedOnly);
    EXPECT_EQ(pathwerk::JunctionEvaluation(f.state(), m0, m1, 2, &j), unusable ? PATHWERK_ERR_ATTRIBUTES : 0);
  }
}

}  // namespace
}  // namespace pathwerk_test
