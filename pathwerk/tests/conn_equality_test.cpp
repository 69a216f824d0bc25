// Attached or not, the connectivity file gives the same network: the same
// successors at every link end and level, the same routes and the same
// connections at a record's end, whether the file is an image or read
// through a page cache of one page or of the whole file.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "conn_built_file.h"
#include "internal_error.h"
#include "route_context.h"
#include "search_test_support.h"

namespace pathwerk_test {
namespace {

using pathwerk::ExpandNode;
using pathwerk::ExpandRequest;
using pathwerk::Successor;

constexpr int32_t kCapacity = 64;
constexpr int32_t kTopLevel = 4;

enum class Attach { kImage, kOnePage, kWholeFile };
constexpr Attach kAttachments[] = {Attach::kImage, Attach::kOnePage, Attach::kWholeFile};
const char* NameOf(Attach a) {
  return a == Attach::kImage ? "image" : a == Attach::kOnePage ? "one page" : "whole file";
}

// A second handle on the network's reader with the network's file attached.
class Filed {
 public:
  Filed(const Network& net, const BuiltFile& file, Attach how) {
    EXPECT_EQ(PathwerkCreate(&ctx_, net.reader()), 1);
    EXPECT_EQ(file.AttachTo(ctx_, how == Attach::kImage ? BuiltFile::kImage : BuiltFile::kFromDisk,
                            how == Attach::kOnePage ? 1 : 64 << 20),
              0);
  }
  ~Filed() { PathwerkDestroy(ctx_); }
  Filed(const Filed&) = delete;
  Filed& operator=(const Filed&) = delete;
  RouteContext* ctx() const { return ctx_; }

 private:
  RouteContext* ctx_ = nullptr;
};

auto IdentityOf(const Successor& s) {
  return std::make_tuple(s.ref.key, s.ref.source, s.ref.part, s.linkWord & 0x0fffffffu);
}

// Every link that expansion without the file reaches at level 1, forward,
// from the whole roads travelled either way.
std::vector<Successor> ReachableLinks(const Network& net, const std::vector<Road>& roads) {
  std::vector<Successor> links;
  std::set<decltype(IdentityOf(Successor{}))> seen;
  const auto add = [&](const Successor& s) {
    if (seen.insert(IdentityOf(s)).second) links.push_back(s);
  };
  for (const Road& r : roads) {
    if (Open(r, true)) add(net.Link(r.points.front(), r.points.back(), r.keyLevel));
    if (Open(r, false)) add(net.Link(r.points.back(), r.points.front(), r.keyLevel));
  }
  Successor out[kCapacity];
  int32_t costs[kCapacity], times[kCapacity];
  ExpandRequest request;
  request.level = 1;
  for (size_t i = 0; i < links.size(); ++i) {
    const int32_t n = ExpandNode(net.ctx(), links[i], request, out, times, costs, kCapacity);
    EXPECT_GE(n, 0);
    for (int32_t k = 0; k < n; ++k) add(out[k]);
  }
  return links;
}

// The links as expansion from the file gives them, each carrying its
// feature and arrival node records, where the next expansion starts, and,
// made walking back, its departure node's record: by identity, as forward
// and as backward expansion made them.
std::multimap<decltype(IdentityOf(Successor{})), Successor> CarriedLinks(RouteContext* filed,
                                                                         const std::vector<Successor>& links) {
  std::map<std::pair<decltype(IdentityOf(Successor{})), bool>, Successor> made;
  Successor out[kCapacity];
  int32_t costs[kCapacity], times[kCapacity];
  for (const Successor& link : links) {
    for (const bool forward : {true, false}) {
      ExpandRequest request;
      request.level = 1;
      request.forward = forward;
      const int32_t n = ExpandNode(filed, link, request, out, times, costs, kCapacity);
      for (int32_t k = 0; k < n; ++k) made.emplace(std::make_pair(IdentityOf(out[k]), forward), out[k]);
    }
  }
  std::multimap<decltype(IdentityOf(Successor{})), Successor> carried;
  for (const auto& [key, s] : made) carried.emplace(key.first, s);
  return carried;
}

// Empties the prepared nodes and prepares them again in reverse order, so
// that where the carried links remember them (a hint) names other nodes:
// how many hints do.
int32_t RefillPreparedNodes(RouteContext* filed, const std::vector<Successor>& links,
                            const std::multimap<decltype(IdentityOf(Successor{})), Successor>& carried) {
  filed->connectivity.nodes.clear();
  Successor out[kCapacity];
  int32_t costs[kCapacity], times[kCapacity];
  for (auto it = links.rbegin(); it != links.rend(); ++it) {
    ExpandRequest request;
    request.level = 1;
    EXPECT_GE(ExpandNode(filed, *it, request, out, times, costs, kCapacity), 0);
  }
  int32_t misdirected = 0;
  for (const auto& [key, s] : carried) {
    const pathwerk::ConnKnownNode* named = filed->connectivity.nodes.at(s.preparedHint);
    if (named && named->offset != s.connectivityNode && named->offset != s.connectivityDeparture) ++misdirected;
  }
  return misdirected;
}

// The successors of link with and without the file, field by field but the
// records in the file, at every level up to topLevel and both ways: from the
// link as a seed gives it (no records) and as expansion from the file gives
// it, the prepared nodes made anew in another order in between if asked.
void ExpectSameSuccessors(RouteContext* plain, RouteContext* filed, const std::vector<Successor>& links,
                          const std::string& what, int32_t topLevel = kTopLevel, bool refill = false) {
  const auto carried = CarriedLinks(filed, links);
  if (refill) {
    EXPECT_GT(RefillPreparedNodes(filed, links, carried), 0) << what;
  }
  int32_t compared = 0, comparedCarried = 0, comparedDeparture = 0;
  for (const Successor& link : links) {
    Successor seed = link;
    seed.connectivityOffset = 0;
    seed.connectivityNode = 0;
    std::vector<Successor> fromFile = {seed};
    const auto [first, last] = carried.equal_range(IdentityOf(link));
    for (auto it = first; it != last; ++it) fromFile.push_back(it->second);
    for (int32_t level = 1; level <= topLevel; ++level) {
      for (const bool forward : {true, false}) {
        for (const Successor& start : fromFile) {
          Successor a[kCapacity], b[kCapacity];
          int32_t costsA[kCapacity], costsB[kCapacity], timesA[kCapacity], timesB[kCapacity];
          ExpandRequest request;
          request.level = level;
          request.forward = forward;
          const int32_t n = ExpandNode(plain, link, request, a, timesA, costsA, kCapacity);
          const int32_t m = ExpandNode(filed, start, request, b, timesB, costsB, kCapacity);
          const std::string where = what + " link " + std::to_string(link.ref.key) + "/" +
                                    std::to_string(link.linkWord & 0x7ffffff) + " level " + std::to_string(level) +
                                    (forward ? " forward" : " backward") +
                                    (start.connectivityNode != 0 ? ", records carried" : "") +
                                    (start.connectivityDeparture != 0 ? " with the departure's" : "");
          if (start.connectivityNode != 0) ++comparedCarried;
          if (start.connectivityDeparture != 0) ++comparedDeparture;
          ASSERT_EQ(n, m) << where << " (last internal error at " << pathwerk::lastInternalError().file << ":"
                          << pathwerk::lastInternalError().line << ")";
          for (int32_t i = 0; i < n; ++i) {
            EXPECT_EQ(IdentityOf(a[i]), IdentityOf(b[i])) << where << " successor " << i;
            EXPECT_EQ(a[i].linkWord, b[i].linkWord) << where;
            EXPECT_EQ(a[i].flagWord, b[i].flagWord) << where;
            EXPECT_EQ(a[i].end.x, b[i].end.x) << where;
            EXPECT_EQ(a[i].end.y, b[i].end.y) << where;
            EXPECT_EQ(a[i].departure, b[i].departure) << where;
            EXPECT_EQ(a[i].costA, b[i].costA) << where;
            EXPECT_EQ(a[i].packed, b[i].packed) << where;
            // A link of one stored stretch (every link of level 1 here)
            // measures the same; a longer one sums its stretches, each
            // rounded down on its own: at most one unit per stretch, and a
            // stretch here is at least a block long.
            const int32_t slack = level == 1 ? 0 : a[i].length / kBlockLength;
            EXPECT_LE(std::abs(a[i].length - b[i].length), slack) << where;
            const int64_t costSlack = ((int64_t{slack} * a[i].costA) >> 8) + (slack > 0 ? 1 : 0);
            EXPECT_LE(std::abs(int64_t{costsA[i]} - costsB[i]), costSlack) << where;
            if (pathwerk::inTimeMode(plain)) {
              EXPECT_LE(std::abs(int64_t{timesA[i]} - timesB[i]), costSlack) << where;
            }
            EXPECT_NE(b[i].connectivityOffset, 0u) << where << ": a successor read from the file carries its record";
            EXPECT_NE(b[i].connectivityNode, 0u) << where << ": ... and its arrival node's";
          }
          ++compared;
        }
      }
    }
  }
  EXPECT_GT(compared, 0) << what;
  EXPECT_GT(comparedCarried, compared / 4) << what;
  EXPECT_GT(comparedDeparture, 0) << what;
}

struct Fixture {
  const char* name;
  std::vector<Road> roads;
};

std::vector<Fixture> Fixtures() {
  std::vector<Road> oneWays = Grid(8, 8);
  Dice dice(5);
  for (Road& r : oneWays) {
    r.value = "L1 A" + std::to_string(1024 + dice.Below(1024));
    if (dice.Chance(20)) r.value += dice.Chance(50) ? " O+" : " O-";
  }
  return {
      {"link fixture", LinkFixture()},
      {"one-way grid", oneWays},
      {"planar with bans", RandomPlanarNetwork(10, 10, 2026, 12)},
      {"arterial grid", ArterialGrid(13, 4, 3)},
  };
}

TEST(PathwerkConnEquality, EverySuccessorAtEveryLevelIsTheSame) {
  for (const Fixture& f : Fixtures()) {
    Network net(f.roads);
    const BuiltFile file(net.ctx(), 1);
    ASSERT_EQ(file.result(), 0) << f.name;
    const std::vector<Successor> links = ReachableLinks(net, f.roads);
    for (const Attach how : kAttachments) {
      Filed filed(net, file, how);
      ExpectSameSuccessors(net.ctx(), filed.ctx(), links, std::string(f.name) + ", " + NameOf(how));
    }
  }
}

// In time mode the time costs agree too.
TEST(PathwerkConnEquality, TimeCostsAreTheSame) {
  const std::vector<Road> roads = RandomPlanarNetwork(6, 6, 11, 4);
  Network net(roads);
  const BuiltFile file(net.ctx(), 1);
  ASSERT_EQ(file.result(), 0);
  Filed filed(net, file, Attach::kOnePage);
  for (RouteContext* ctx : {net.ctx(), filed.ctx()}) {
    RouteControl control;
    PathwerkGetControl(ctx, &control);
    control.timeMode = 1;
    ASSERT_EQ(PathwerkSetControl(ctx, &control), 1);
  }
  ExpectSameSuccessors(net.ctx(), filed.ctx(), ReachableLinks(net, roads), "time mode");
}

// The roads through a node depend on the turn table: what expansion keeps
// of them under one table is not taken under the other. One level only, so
// that the second table meets the roads kept at the level it asks for.
TEST(PathwerkConnEquality, SuccessorsFollowTheTurnTable) {
  std::vector<Road> roads = Grid(6, 6);
  Dice dice(3);
  for (Road& r : roads) r.value = "L1 A1024 K" + std::to_string(dice.Below(3));
  Network net(roads);
  const BuiltFile file(net.ctx(), 1);
  ASSERT_EQ(file.result(), 0);
  Filed filed(net, file, Attach::kImage);
  const std::vector<Successor> links = ReachableLinks(net, roads);
  for (const uint8_t table : {0, 1}) {
    for (RouteContext* ctx : {net.ctx(), filed.ctx()}) {
      RouteControl control;
      PathwerkGetControl(ctx, &control);
      control.turnTable = table;
      control.sideTest = 1;  // it reads the roads' second headings
      ASSERT_EQ(PathwerkSetControl(ctx, &control), 1);
    }
    ExpectSameSuccessors(net.ctx(), filed.ctx(), links, "turn table " + std::to_string(table), 1);
  }
}

// A link remembers where its node was prepared only as a hint: once the
// prepared nodes are made anew in another order, expansion from a carried
// link still starts at its own node.
TEST(PathwerkConnEquality, PreparedNodesMadeAnewAreFoundAgain) {
  const std::vector<Road> roads = RandomPlanarNetwork(8, 8, 7, 6);
  Network net(roads);
  const BuiltFile file(net.ctx(), 1);
  ASSERT_EQ(file.result(), 0);
  Filed filed(net, file, Attach::kImage);
  ExpectSameSuccessors(net.ctx(), filed.ctx(), ReachableLinks(net, roads), "prepared anew", kTopLevel, true);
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

// The same records and cost for random pairs of roads, exactly and by
// default.
TEST(PathwerkConnEquality, RoutesAreTheSame) {
  for (const Fixture& f : Fixtures()) {
    Network net(f.roads);
    const BuiltFile file(net.ctx(), 1);
    ASSERT_EQ(file.result(), 0) << f.name;
    RoadIndex index(net, f.roads);
    for (const Attach how : kAttachments) {
      Filed filed(net, file, how);
      Dice dice(17);
      const int32_t n = static_cast<int32_t>(f.roads.size());
      for (int32_t q = 0; q < 100; ++q) {
        const RoadEnd o{dice.Below(n), dice.Chance(50)}, t{dice.Below(n), dice.Chance(50)};
        if (o.road == t.road || !Open(f.roads[o.road], o.forward) || !Open(f.roads[t.road], t.forward)) continue;
        const RouteRecord origin = index.Record(o, true), target = index.Record(t, false);
        for (const bool exact : {true, false}) {
          RouteControl control = ExactControl(net.ctx());
          if (!exact) std::memcpy(&control, &pathwerk::kDefaultControl, sizeof control);
          ASSERT_EQ(PathwerkSetControl(net.ctx(), &control), 1);
          ASSERT_EQ(PathwerkSetControl(filed.ctx(), &control), 1);
          int32_t a = 0, b = 0;
          const std::vector<RouteRecord> plain = Found(net.ctx(), origin, target, &a);
          const std::vector<RouteRecord> withFile = Found(filed.ctx(), origin, target, &b);
          const std::string what = std::string(f.name) + ", " + NameOf(how) + (exact ? ", exact" : ", default") +
                                   ", road " + std::to_string(o.road) + " to " + std::to_string(t.road);
          ASSERT_EQ(a, b) << what;
          if (a <= 0) continue;
          ASSERT_EQ(plain.size(), withFile.size()) << what;
          EXPECT_EQ(std::memcmp(plain.data(), withFile.data(), plain.size() * sizeof(RouteRecord)), 0) << what;
          EXPECT_EQ(PathwerkCost(net.ctx()), PathwerkCost(filed.ctx())) << what;
        }
      }
    }
  }
}

// An origin and a target on adjacent links meet directly while the file is
// attached: a seed (no record offset) and a successor read from the file
// name the same node.
TEST(PathwerkConnEquality, AdjacentOriginAndTargetMeet) {
  const std::vector<Road> roads = Grid(4, 4);
  Network net(roads);
  const BuiltFile file(net.ctx(), 1);
  ASSERT_EQ(file.result(), 0);
  Filed filed(net, file, Attach::kOnePage);
  const RouteControl exact = ExactControl(filed.ctx());
  ASSERT_EQ(PathwerkSetControl(filed.ctx(), &exact), 1);
  const RouteRecord origin = net.Record(At(1, 1), At(2, 1));
  const RouteRecord target = net.Record(At(2, 1), At(3, 1));
  int32_t found = 0;
  const std::vector<RouteRecord> records = Found(filed.ctx(), origin, target, &found);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(PathwerkCost(filed.ctx()), 2 * ((kBlockLength * kDefaultFactor) >> 8));
}

// The test interpretation with every cost factor doubled.
void DoubledInterpretation(const AttributeList* in, uintptr_t request, void* out, uintptr_t context) {
  FeatureInterpretation(in, request, out, context);
  auto* info = static_cast<FeatureTravelInfo*>(out);
  for (TravelHalf* h : {&info->along, &info->against}) h->costA = h->costB = 2 * h->costA;
}

// The file keeps each feature's interpreted attributes: a new
// interpretation must reach the search with the file as it reaches the
// search on map records.
TEST(PathwerkConnEquality, ANewInterpretationReachesTheFile) {
  const std::vector<Road> roads = Grid(4, 4);
  Network net(roads);
  const BuiltFile file(net.ctx(), 1);
  ASSERT_EQ(file.result(), 0);
  Filed filed(net, file, Attach::kImage);
  const RouteControl exact = ExactControl(filed.ctx());
  ASSERT_EQ(PathwerkSetControl(filed.ctx(), &exact), 1);
  ASSERT_EQ(PathwerkSetControl(net.ctx(), &exact), 1);
  const RouteRecord origin = net.Record(At(0, 0), At(1, 0));
  const RouteRecord target = net.Record(At(2, 3), At(3, 3));
  int32_t found = 0;
  Found(filed.ctx(), origin, target, &found);
  ASSERT_GT(found, 0);
  const int32_t before = PathwerkCost(filed.ctx());
  ASSERT_EQ(PathwerkAttrInterp(net.reader(), DoubledInterpretation, SegmentInterpretation, 0, kMinCost), 1);
  Found(net.ctx(), origin, target, &found);
  ASSERT_GT(found, 0);
  Found(filed.ctx(), origin, target, &found);
  ASSERT_GT(found, 0);
  EXPECT_GT(PathwerkCost(net.ctx()), before);
  EXPECT_EQ(PathwerkCost(filed.ctx()), PathwerkCost(net.ctx()));
}

TEST(PathwerkConnEquality, ConnectionsAtARecordsEndAreTheSame) {
  const std::vector<Road> roads = LinkFixture();
  Network net(roads);
  const BuiltFile file(net.ctx(), 1);
  ASSERT_EQ(file.result(), 0);
  RoadIndex index(net, roads);
  Filed filed(net, file, Attach::kImage);
  for (int32_t r = 0; r < static_cast<int32_t>(roads.size()); ++r) {
    for (const bool forward : {true, false}) {
      const RouteRecord record = index.Record(r, forward);
      for (const int32_t end : {0, 1}) {
        LinkConnection a[32] = {}, b[32] = {};
        const int32_t n = PathwerkFeatConnectRadius(net.ctx(), &record, end, a, 32, 1, -1);
        const int32_t m = PathwerkFeatConnectRadius(filed.ctx(), &record, end, b, 32, 1, -1);
        ASSERT_EQ(n, m) << "road " << r;
        for (int32_t i = 0; i < n; ++i) EXPECT_EQ(std::memcmp(&a[i], &b[i], sizeof a[i]), 0) << "road " << r;
      }
    }
  }
}

}  // namespace
}  // namespace pathwerk_test

namespace pathwerk_test {
namespace {

// Links whose own costs overflow at the finest scale: a find over them raises
// the cost shift for its retries, and neither that find nor the attachment
// it ran over may change what expansion gives afterwards.
TEST(PathwerkConnEquality, AnOverflowStaysAnOverflowAfterARetriedFind) {
  const std::string dear = "L1 A" + std::to_string((int64_t{1} << 39) / kBlockLength + 1);
  std::vector<Road> roads = Grid(1, 1);
  for (Road& r : roads) r.value = dear;
  Network net(roads);
  const BuiltFile file(net.ctx(), 1);
  ASSERT_EQ(file.result(), 0);
  const RouteRecord origin = net.Record(At(0, 0), At(1, 0)), target = net.Record(At(1, 1), At(0, 1));
  const Successor link = net.Link(At(0, 0), At(1, 0), 1);
  RouteContext* ctx = nullptr;
  ASSERT_EQ(PathwerkCreate(&ctx, net.reader()), 1);
  RouteControl control = ExactControl(ctx);
  ASSERT_EQ(PathwerkSetControl(ctx, &control), 1);
  const auto expanded = [&](bool forward) {
    Successor out[kCapacity];
    int32_t costs[kCapacity], times[kCapacity];
    ExpandRequest request;
    request.level = 1;
    request.forward = forward;
    return ExpandNode(ctx, link, request, out, times, costs, kCapacity);
  };
  for (const auto how : {BuiltFile::kImage, BuiltFile::kFromDisk, BuiltFile::kImage}) {
    ASSERT_EQ(file.AttachTo(ctx, how, 1), 0);
    for (const bool forward : {true, false})
      EXPECT_EQ(expanded(forward), PATHWERK_ERR_OVERFLOW) << (forward ? "forward" : "backward");
    ASSERT_GT(PathwerkFind(ctx, &origin, 1, &target, 1), 0);
    int32_t cost = 0, scale = 0;
    ASSERT_EQ(PathwerkCostScaled(ctx, &cost, &scale), 1);
    EXPECT_EQ(scale, 16);
    for (const bool forward : {true, false})
      EXPECT_EQ(expanded(forward), PATHWERK_ERR_OVERFLOW) << "after the find, " << (forward ? "forward" : "backward");
    ASSERT_EQ(PathwerkCloseConnectivity(ctx), 0);
  }
  PathwerkDestroy(ctx);
}

}  // namespace
}  // namespace pathwerk_test
