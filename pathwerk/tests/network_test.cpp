// The link network derived from generated road grids: node tables, linking
// across records and key levels, node expansion and turn verdicts.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <tuple>
#include <vector>

#include "expand_node.h"
#include "feature_walk.h"
#include "node_table.h"
#include "road_grid.h"
#include "turn_evaluation.h"

namespace pathwerk_test {
namespace {

using pathwerk::ExpandNode;
using pathwerk::ExpandRequest;
using pathwerk::Successor;

constexpr int32_t kBlockCost = kBlockLength * kDefaultFactor >> 8;  // 3932

struct Expanded {
  tgxwrite::Point to;  // the successor's arrival node
  int32_t sector;
  int32_t cost;
  bool operator==(const Expanded&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Expanded& e) {
  return os << "{(" << e.to.x / kBlock << "," << e.to.y / kBlock << ") sector " << e.sector << " cost " << e.cost
            << "}";
}

// The successors of a link, sorted by sector; the code when negative.
int32_t Expand(const Network& net, const Successor& link, std::vector<Expanded>* out, int32_t level = 1,
               bool forward = true) {
  Successor successors[32];
  int32_t costs[32];
  ExpandRequest request;
  request.level = level;
  request.forward = forward;
  const int32_t n = ExpandNode(net.ctx(), link, request, successors, nullptr, costs, 32);
  out->clear();
  for (int32_t i = 0; i < n; ++i)
    out->push_back({{successors[i].end.x, successors[i].end.y}, pathwerk::successorSector(successors[i]), costs[i]});
  std::sort(out->begin(), out->end(), [](const Expanded& a, const Expanded& b) { return a.sector < b.sector; });
  EXPECT_EQ(PathwerkAnnexLocked(net.ctx()), 0) << "an expansion left a node table pinned";
  return n;
}

TEST(PathwerkNodeTables, PointsSlotsAndLevelsOfARecord) {
  std::vector<Road> roads = Grid(4, 4);
  roads.push_back({{At(5, 5), At(6, 5)}, "L-1"});  // closed both ways: not part of the network
  Network net(roads);
  const BinPoint corner{0, 0};
  const RecordRef ref{QuadixF4(&corner, 1), 0, 0};
  pathwerk::PinnedTable table;
  ASSERT_EQ(pathwerk::NodeTableBuild(net.ctx(), ref, &table, nullptr), 1);
  const pathwerk::NodeTableView t = table.view();
  EXPECT_EQ(t.header().state, pathwerk::kTableBuilt);
  EXPECT_EQ(t.header().nodeCount, 25);  // 5 x 5 grid nodes; the closed road's points are not nodes
  struct Case {
    tgxwrite::Point at;
    uint32_t slots;
  } cases[] = {{At(2, 2), 4}, {At(0, 2), 3}, {At(0, 0), 2}};
  for (const Case& c : cases) {
    const int32_t point = pathwerk::NodeTableFindPoint(t, c.at.x, c.at.y);
    ASSERT_GE(point, 0);
    EXPECT_EQ(t.slotCount(point), c.slots);
    EXPECT_EQ(t.highLevel(point), 1);
    EXPECT_EQ(t.secondLevel(point), 1);
  }
  EXPECT_EQ(pathwerk::NodeTableFindPoint(t, At(5, 5).x, At(5, 5).y), -1);
  EXPECT_EQ(pathwerk::NodeTableFindPoint(t, 1, 1), -1);
}

TEST(PathwerkNodeTables, RecordWithoutRoutableFeatures) {
  Network net({{{At(0, 0), At(1, 0)}, "L-1"}});
  const BinPoint corner{0, 0};
  pathwerk::PinnedTable table;
  ASSERT_EQ(pathwerk::NodeTableGet(net.ctx(), RecordRef{QuadixF4(&corner, 1), 0, 0}, 1, &table), 1);
  EXPECT_EQ(table.view().header().nodeCount, 0);
  EXPECT_EQ(table.view().header().adjacentCount, 0);
}

TEST(PathwerkNodeTables, LinksAcrossRecordBorders) {
  // Nodes with i = 8 lie on the border x = 8192 between two level-1 records;
  // the west record holds only the street arriving there.
  Network net(Grid(10, 2));
  const BinPoint west{0, 0}, east{8192, 0};
  const RecordRef westRef{QuadixF4(&west, 1), 0, 0}, eastRef{QuadixF4(&east, 1), 0, 0};
  ASSERT_NE(westRef.key, eastRef.key);
  pathwerk::PinnedTable table;
  ASSERT_EQ(pathwerk::NodeTableGet(net.ctx(), westRef, 1, &table), 1);
  const pathwerk::NodeTableView t = table.view();
  EXPECT_EQ(t.header().state, pathwerk::kTableLinked);
  ASSERT_EQ(t.header().adjacentCount, 1);
  EXPECT_EQ(t.adjacentRef(0).key, eastRef.key);
  for (int32_t j = 0; j <= 2; ++j) {
    const int32_t point = pathwerk::NodeTableFindPoint(t, At(8, j).x, At(8, j).y);
    ASSERT_GE(point, 0);
    ASSERT_EQ(t.slotCount(point), 2u) << j;  // its street, then the link
    const uint32_t* slots = t.slots(point);
    EXPECT_FALSE(slots[0] & pathwerk::kSlotLink);
    EXPECT_TRUE(slots[0] & pathwerk::kSlotLast);
    EXPECT_TRUE(slots[1] & pathwerk::kSlotLink);
    EXPECT_EQ(pathwerk::slotAdjacent(slots[1]), 0u);
  }
  // A point inside the record has no link.
  const int32_t inner = pathwerk::NodeTableFindPoint(t, At(4, 1).x, At(4, 1).y);
  EXPECT_EQ(t.slotCount(inner), 4u);
}

TEST(PathwerkNodeExpansion, CasesOnGrids) {
  // A 4 x 4 grid; a stub east of (4, 2) ends at (5, 2); a one-way street and
  // a roundabout elsewhere.
  std::vector<Road> roads = Grid(4, 4);
  roads.push_back({{At(4, 2), At(5, 2)}});
  roads.push_back({{At(0, 6), At(1, 6)}});
  roads.push_back({{At(1, 6), At(2, 6)}, "L1 O-"});  // open only westwards
  roads.push_back({{At(1, 6), At(1, 7)}});
  // Roundabout of radius 256 around (6, 6), one-way counter-clockwise,
  // with approaches digitised outwards.
  const tgxwrite::Point c = At(6, 6);
  const tgxwrite::Point e{c.x + 256, c.y}, n{c.x, c.y + 256}, w{c.x - 256, c.y}, s{c.x, c.y - 256};
  roads.push_back({{e, n}, "L1 O+"});
  roads.push_back({{n, w}, "L1 O+"});
  roads.push_back({{w, s}, "L1 O+"});
  roads.push_back({{s, e}, "L1 O+"});
  roads.push_back({{e, {c.x + 1024, c.y}}});
  roads.push_back({{n, {c.x, c.y + 1024}}});
  Network net(roads);

  struct Case {
    const char* name;
    Successor link;
    std::vector<Expanded> expected;
  } cases[] = {
      {"cross",
       net.Link(At(1, 2), At(2, 2)),
       {{At(3, 2), 0, kBlockCost}, {At(2, 3), 4, kBlockCost + 20000}, {At(2, 1), 12, kBlockCost + 10000}}},
      {"T from the stem",
       net.Link(At(2, 1), At(2, 0)),
       {{At(3, 0), 4, kBlockCost + 20000}, {At(1, 0), 12, kBlockCost + 10000}}},
      {"T along the top",
       net.Link(At(1, 4), At(2, 4)),
       {{At(3, 4), 0, kBlockCost}, {At(2, 3), 12, kBlockCost + 10000}}},
      {"dead end", net.Link(At(4, 2), At(5, 2)), {}},
      {"one-way street ahead is closed", net.Link(At(0, 6), At(1, 6)), {{At(1, 7), 4, kBlockCost + 20000}}},
      // The diagonal quarter of the ring measures 245 + 101 (the major and
      // minor axis weights); entering it bears right by 45 degrees.
      {"roundabout entry", net.Link({c.x + 1024, c.y}, e), {{n, 14, (346 * kDefaultFactor >> 8) + 3000}}},
      // The exit is 768 units long (measuring 737).
      {"roundabout exit or ring",
       net.Link(e, n),
       {{w, 4, (346 * kDefaultFactor >> 8) + 20000}, {{c.x, c.y + 1024}, 14, (737 * kDefaultFactor >> 8) + 3000}}},
  };
  for (Case& k : cases) {
    std::vector<Expanded> got;
    const int32_t count = Expand(net, k.link, &got);
    EXPECT_EQ(count, static_cast<int32_t>(k.expected.size())) << k.name;
    EXPECT_EQ(got, k.expected) << k.name;
  }
}

TEST(PathwerkNodeExpansion, LinksRunOverShapePointsToTheNextNodeOfTheLevel) {
  // One street of 3 blocks with a shape point between its second and third
  // node, crossed by two side streets and joined end to end by a connector
  // (kind 3) to a street further east.
  std::vector<Road> roads;
  const tgxwrite::Point bend{At(2, 0).x + 512, At(2, 0).y + 512};
  roads.push_back({{At(0, 0), At(1, 0), At(2, 0), bend, At(3, 0)}});
  roads.push_back({{At(1, 0), At(1, 1)}});
  roads.push_back({{At(3, 0), At(3, 1)}});
  roads.push_back({{At(3, 0), {At(3, 0).x + 64, 0}}, "L1 K3"});
  roads.push_back({{{At(3, 0).x + 64, 0}, At(4, 0)}});
  Network net(roads);
  std::vector<Expanded> got;
  // From the first side street onto the long street eastwards: the link
  // ends at (3, 0) after three stretches.
  // The link's axis sums (2048 major, 1024 minor) measure 1966 + 407.
  ASSERT_EQ(Expand(net, net.Link(At(1, 1), At(1, 0)), &got), 2);
  EXPECT_EQ(got[0], (Expanded{At(3, 0), 4, (2373 * kDefaultFactor >> 8) + 20000}));
  EXPECT_EQ(got[1], (Expanded{At(0, 0), 12, kBlockCost + 10000}));
  // At (3, 0) the connector is not a link of its own: the street beyond it
  // is one of the ways on, next to the side street.
  Successor link;
  {
    Successor successors[8];
    int32_t costs[8];
    ExpandRequest request;
    request.level = 1;
    ASSERT_EQ(ExpandNode(net.ctx(), net.Link(At(1, 1), At(1, 0)), request, successors, nullptr, costs, 8), 2);
    link = pathwerk::successorSector(successors[0]) == 4 ? successors[0] : successors[1];
    EXPECT_EQ(pathwerk::successorArrival(link), 4u);  // the street's fifth entry
    EXPECT_EQ(link.departure, 1u);
  }
  ASSERT_EQ(Expand(net, link, &got), 2);
  EXPECT_EQ(got[0].to, At(4, 0));
  EXPECT_EQ(got[1].to, At(3, 1));
}

TEST(PathwerkNodeExpansion, StrictAndTimeModes) {
  Network net(Grid(4, 4, "L1 A1024"));
  Successor successors[8];
  int32_t costs[8], times[8];
  ExpandRequest request;
  request.level = 1;
  request.strict = true;
  // A strict expansion follows the road through the node.
  ASSERT_EQ(ExpandNode(net.ctx(), net.Link(At(1, 2), At(2, 2)), request, successors, nullptr, costs, 8), 1);
  EXPECT_EQ(pathwerk::successorSector(successors[0]), 0);
  RouteControl control;
  PathwerkGetControl(net.ctx(), &control);
  control.timeMode = 1;
  ASSERT_EQ(PathwerkSetControl(net.ctx(), &control), 1);
  request.strict = false;
  EXPECT_EQ(ExpandNode(net.ctx(), net.Link(At(1, 2), At(2, 2)), request, successors, nullptr, costs, 8),
            PATHWERK_ERR_ARGUMENT);  // time mode needs the time costs
  const int32_t n = ExpandNode(net.ctx(), net.Link(At(1, 2), At(2, 2)), request, successors, times, costs, 8);
  ASSERT_EQ(n, 3);
  for (int32_t i = 0; i < n; ++i) {
    EXPECT_EQ(times[i], costs[i]);  // factor B equals factor A in this map
    EXPECT_EQ(successors[i].costB, kDefaultFactor);
  }
}

TEST(PathwerkNodeExpansion, BackwardListsTheLinksArrivingAtTheDeparture) {
  Network net(Grid(4, 4));
  // Side 1 expands the link (2,2)->(3,2) backwards: each link that may lead
  // into it costs the link itself plus the turn onto it.
  std::vector<Expanded> got;
  ASSERT_EQ(Expand(net, net.Link(At(2, 2), At(3, 2)), &got, 1, false), 3);
  const std::vector<Expanded> expected = {
      {At(2, 2), 0, kBlockCost}, {At(2, 2), 4, kBlockCost + 20000}, {At(2, 2), 12, kBlockCost + 10000}};
  EXPECT_EQ(got, expected);
  Successor successors[8];
  int32_t costs[8];
  ExpandRequest request;
  request.forward = false;
  request.level = 1;
  ASSERT_EQ(ExpandNode(net.ctx(), net.Link(At(2, 2), At(3, 2)), request, successors, nullptr, costs, 8), 3);
  for (const Successor& s : successors) {
    if (pathwerk::successorSector(s) != 4) continue;
    // The left turn onto the link comes from the north: (2,3)->(2,2), against its digitising.
    EXPECT_FALSE(pathwerk::successorAlong(s));
    EXPECT_EQ(pathwerk::successorArrival(s), 0u);
    EXPECT_EQ(s.departure, 1u);
    EXPECT_EQ(s.length, kBlockLength);
  }
}

TEST(PathwerkNodeExpansion, BothSidesSeeTheSameTurns) {
  // Over four records, with one-way streets and a ban: every forward step
  // L -> S must appear backwards as S <- L with the same sector and cost,
  // which is what lets the two sides of a search meet.
  std::vector<Road> roads = Grid(12, 10);
  for (Road& r : roads) {
    if (r.points[0] == At(8, 3) && r.points[1] == At(9, 3)) r.value = "L1 O+";
    if (r.points[0] == At(5, 8) && r.points[1] == At(5, 9)) r.value = "L1 O-";
    if ((r.points[0] == At(7, 8) && r.points[1] == At(8, 8)) || (r.points[0] == At(8, 8) && r.points[1] == At(8, 9)))
      r.value = "L1 R5";
  }
  Network net(roads);
  // A step: (from link, to link, sector, cost), links named by record key,
  // feature, arrival position and direction.
  using LinkId = std::pair<uint32_t, uint32_t>;
  using Step = std::tuple<LinkId, LinkId, int32_t, int32_t>;
  const uint32_t identity =
      pathwerk::kLinkFeatureMask | (pathwerk::kLinkPositionMask << pathwerk::kLinkPositionShift) | pathwerk::kLinkAlong;
  auto id = [&](const Successor& s) { return LinkId{s.ref.key, s.linkWord & identity}; };
  std::set<Step> forwardSteps, backwardSteps;
  for (const Road& r : roads) {
    const RoadWords w = ParseWords(r.value);
    for (const bool along : {true, false}) {
      if ((along && w.oneWay == '-') || (!along && w.oneWay == '+')) continue;
      const Successor link = along ? net.Link(r.points[0], r.points[1]) : net.Link(r.points[1], r.points[0]);
      Successor next[8];
      int32_t costs[8];
      ExpandRequest request;
      request.level = 1;
      for (const bool forward : {true, false}) {
        request.forward = forward;
        const int32_t n = ExpandNode(net.ctx(), link, request, next, nullptr, costs, 8);
        ASSERT_GE(n, 0);
        for (int32_t i = 0; i < n; ++i) {
          if (forward)
            forwardSteps.insert({id(link), id(next[i]), pathwerk::successorSector(next[i]), costs[i]});
          else
            backwardSteps.insert({id(next[i]), id(link), pathwerk::successorSector(next[i]), costs[i]});
        }
      }
    }
  }
  EXPECT_GT(forwardSteps.size(), 600u);
  EXPECT_EQ(forwardSteps, backwardSteps);
  const LinkId banned[2] = {id(net.Link(At(7, 8), At(8, 8))), id(net.Link(At(8, 8), At(8, 9)))};
  const LinkId allowed = id(net.Link(At(8, 8), At(9, 8)));
  auto stepsBetween = [&](const LinkId& from, const LinkId& to) {
    return std::count_if(forwardSteps.begin(), forwardSteps.end(),
                         [&](const Step& s) { return std::get<0>(s) == from && std::get<1>(s) == to; });
  };
  EXPECT_EQ(stepsBetween(banned[0], banned[1]), 0);
  EXPECT_EQ(stepsBetween(banned[0], allowed), 1);
  EXPECT_EQ(PathwerkAnnexLocked(net.ctx()), 0);
}

TEST(PathwerkNodeExpansion, AcrossARecordBorderAndUpTheKeyLevels) {
  // The row j = 3 is an arterial of level 3 kept in a level-3 record.
  std::vector<Road> roads;
  for (const Road& r : Grid(10, 4)) {
    Road copy = r;
    if (r.points[0].y == At(0, 3).y && r.points[1].y == At(0, 3).y) {
      copy.value = "L3";
      copy.keyLevel = 3;
    }
    roads.push_back(copy);
  }
  Network net(roads);
  {
    // The street record's point on the arterial links to the level-3 record
    // and takes the arterial's level.
    const BinPoint corner{0, 0};
    pathwerk::PinnedTable table;
    ASSERT_EQ(pathwerk::NodeTableGet(net.ctx(), RecordRef{QuadixF4(&corner, 1), 0, 0}, 1, &table), 1);
    const pathwerk::NodeTableView t = table.view();
    const int32_t point = pathwerk::NodeTableFindPoint(t, At(2, 3).x, At(2, 3).y);
    ASSERT_GE(point, 0);
    ASSERT_EQ(t.slotCount(point), 3u);  // two streets and the link
    EXPECT_TRUE(t.slots(point)[2] & pathwerk::kSlotLink);
    EXPECT_EQ(QuadixF1(t.adjacentRef(pathwerk::slotAdjacent(t.slots(point)[2])).key), 3);
    EXPECT_EQ(t.highLevel(point), 3);
    EXPECT_EQ(t.secondLevel(point), 3);
  }
  std::vector<Expanded> got;
  // Into the border node (8, 1) from the west record: all three ways on lie east of the border.
  ASSERT_EQ(Expand(net, net.Link(At(7, 1), At(8, 1)), &got), 3);
  EXPECT_EQ(got[0], (Expanded{At(9, 1), 0, kBlockCost}));
  // Up a street into the arterial: at search level 1 all three ways.
  ASSERT_EQ(Expand(net, net.Link(At(2, 2), At(2, 3)), &got), 3);
  // Along the arterial at level 3 the streets do not count: straight on only.
  ASSERT_EQ(Expand(net, net.Link(At(1, 3), At(2, 3), 3), &got, 3), 1);
  EXPECT_EQ(got[0], (Expanded{At(3, 3), 0, kBlockCost}));
  // At level 1 the finer records around the node give the streets.
  ASSERT_EQ(Expand(net, net.Link(At(1, 3), At(2, 3), 3), &got, 1), 3);
  // Level 4 is above the arterial itself.
  EXPECT_EQ(Expand(net, net.Link(At(1, 3), At(2, 3), 3), &got, 4), 0);
}

TEST(PathwerkNodeTables, FinerAnswersFollowTheLinkLevel) {
  // The arterial row j = 3 lies in a level-3 record; the streets meeting it
  // lie in level-1 records. Its table, relinked at level 1, looks no more at
  // the level-1 records below it: what it found there before is forgotten.
  std::vector<Road> roads = Grid(4, 4);
  for (Road& r : roads) {
    if (r.points[0].y == At(0, 3).y && r.points[1].y == At(0, 3).y) {
      r.value = "L3";
      r.keyLevel = 3;
    }
  }
  Network net(roads);
  const BinPoint node{At(2, 3).x, At(2, 3).y};
  const RecordRef arterial{QuadixF4(&node, 3), 0, 0};
  pathwerk::PinnedTable table;
  ASSERT_EQ(pathwerk::NodeTableGet(net.ctx(), arterial, 3, &table), 1);
  const int32_t point = pathwerk::NodeTableFindPoint(table.view(), node.x, node.y);
  ASSERT_GE(point, 0);
  pathwerk::FinerPoint finer;
  for (int32_t asked = 0; asked < 2; ++asked) {
    ASSERT_EQ(pathwerk::FinerPointOf(net.ctx(), table.view(), static_cast<uint32_t>(point), &finer), 1);
    EXPECT_EQ(finer.keyLevel, 1);
    EXPECT_EQ(QuadixF1(finer.ref.key), 1);
    pathwerk::PinnedTable street;
    ASSERT_EQ(pathwerk::NodeTableBuild(net.ctx(), finer.ref, &street, nullptr), 1);
    const BinPoint at = street.view().position(finer.pointIndex);
    EXPECT_EQ(at.x, node.x);
    EXPECT_EQ(at.y, node.y);
  }
  table.reset();
  ASSERT_EQ(pathwerk::NodeTableGet(net.ctx(), arterial, 1, &table), 1);
  EXPECT_EQ(pathwerk::FinerPointOf(net.ctx(), table.view(), static_cast<uint32_t>(point), &finer), 0);
}

TEST(PathwerkNodeExpansion, RestrictionsBansAndTheCostModel) {
  struct Case {
    const char* name;
    std::string west, north;   // value texts of (1,2)->(2,2) and (2,2)->(2,3)
    int32_t northSector4Cost;  // -1: the left turn is not among the successors
    uint8_t switches = PATHWERK_TURN_MANEUVER_ANY;
    int32_t leftCost = 20000;
  } cases[] = {
      {"plain", "L1", "L1", kBlockCost + 20000},
      {"ban from west into north", "L1 R77", "L1 R77", -1},
      {"bans with different identifiers", "L1 R77", "L1 R78", kBlockCost + 20000},
      {"restricted direction", "L1", "L1 X", -1},
      {"restricted but ignored", "L1", "L1 X", kBlockCost + 20000,
       PATHWERK_TURN_MANEUVER_ANY | PATHWERK_TURN_IGNORE_RESTRICTIONS},
      {"forbidden sector", "L1", "L1", -1, PATHWERK_TURN_MANEUVER_ANY, -1},
      {"free left turn", "L1", "L1", kBlockCost, PATHWERK_TURN_MANEUVER_ANY, 0},
  };
  for (const Case& c : cases) {
    std::vector<Road> roads = Grid(4, 4);
    for (Road& r : roads) {
      if (r.points[0] == At(1, 2) && r.points[1] == At(2, 2)) r.value = c.west;
      if (r.points[0] == At(2, 2) && r.points[1] == At(2, 3)) r.value = c.north;
    }
    Network net(roads);
    RouteControl control;
    PathwerkGetControl(net.ctx(), &control);
    control.turnSwitches = c.switches;
    ASSERT_EQ(PathwerkSetControl(net.ctx(), &control), 1);
    CostModel model;
    PathwerkGetCostModel(net.ctx(), &model);
    model.turn[4] = c.leftCost;
    ASSERT_EQ(PathwerkSetCostModel(net.ctx(), &model), 1);
    std::vector<Expanded> got;
    ASSERT_GE(Expand(net, net.Link(At(1, 2), At(2, 2)), &got), 0) << c.name;
    const auto left = std::find_if(got.begin(), got.end(), [](const Expanded& e) { return e.sector == 4; });
    if (c.northSector4Cost < 0) {
      EXPECT_EQ(left, got.end()) << c.name;
    } else {
      ASSERT_NE(left, got.end()) << c.name;
      EXPECT_EQ(left->cost, c.northSector4Cost) << c.name;
    }
    // The straight and right turns are untouched.
    EXPECT_EQ(got.front(), (Expanded{At(3, 2), 0, kBlockCost})) << c.name;
  }
}

TEST(PathwerkNodeExpansion, VerdictsAtACrossAndAT) {
  Network net(Grid(4, 4));
  struct Case {
    const char* name;
    tgxwrite::Point from, node;
    std::vector<std::pair<int32_t, uint8_t>> sectorVerdicts;
  } cases[] = {
      {"cross", At(1, 2), At(2, 2), {{0, pathwerk::kContinues}, {4, pathwerk::kTurnsOff}, {12, pathwerk::kTurnsOff}}},
      // Every end pairs with its best partner of the other direction index;
      // the stem's only such partner is the west arm, so all three ends form
      // one road: west continues it, east goes back along it.
      {"T from the stem", At(2, 1), At(2, 0), {{4, pathwerk::kBackAlong}, {12, pathwerk::kContinues}}},
      {"corner", At(1, 0), At(0, 0), {{12, pathwerk::kTurnsOff}}},
  };
  for (const Case& c : cases) {
    const Successor link = net.Link(c.from, c.node);
    pathwerk::PinnedTable table;
    ASSERT_EQ(pathwerk::NodeTableGet(net.ctx(), link.ref, 1, &table), 1);
    const int32_t point = pathwerk::NodeTableFindPoint(table.view(), c.node.x, c.node.y);
    std::vector<pathwerk::TurnCandidate> candidates;
    pathwerk::DirectionCounters counters;
    ASSERT_EQ(pathwerk::GatherCoincident(net.ctx(), link.ref, table.view(), point, 1, &candidates, &counters), 1);
    pathwerk::TurnQuery query;
    for (size_t i = 0; i < candidates.size(); ++i)
      if (candidates[i].feature == pathwerk::successorFeature(link) &&
          candidates[i].position == pathwerk::successorArrival(link))
        query.incoming = static_cast<int32_t>(i);
    query.level = 1;
    ASSERT_GE(pathwerk::EvaluateTurns(net.ctx(), &candidates, query, counters), 0) << c.name;
    std::vector<std::pair<int32_t, uint8_t>> got;
    for (const auto& k : candidates) got.push_back({k.sector, k.verdict});
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, c.sectorVerdicts) << c.name;
  }
}

TEST(PathwerkNetworkHelpers, ConditionListsStaySortedAndUnique) {
  struct Arena {
    std::vector<std::unique_ptr<pathwerk::ConditionEntry>> entries;
    int32_t room = 4;
  } arena;
  auto alloc = [](void* context, int32_t) -> void* {
    auto* a = static_cast<Arena*>(context);
    if (a->room-- <= 0) return nullptr;
    a->entries.push_back(std::make_unique<pathwerk::ConditionEntry>());
    return a->entries.back().get();
  };
  pathwerk::ConditionEntry* list = nullptr;
  const std::pair<uint32_t, uint32_t> inserts[] = {{5, 2}, {9, 1}, {5, 4}, {5, 2}, {1, 7}};
  for (const auto& [id, kind] : inserts) EXPECT_EQ(pathwerk::ConditionListInsert(alloc, &arena, id, kind, &list), 0);
  std::vector<std::pair<uint32_t, uint32_t>> order;
  for (auto* e = list; e; e = e->next) order.push_back({e->identifier, e->kind});
  EXPECT_EQ(order, (std::vector<std::pair<uint32_t, uint32_t>>{{9, 1}, {5, 4}, {5, 2}, {1, 7}}));
  EXPECT_EQ(pathwerk::ConditionListInsert(alloc, &arena, 3, 3, &list), PATHWERK_ERR_INTERNAL);
  EXPECT_TRUE(pathwerk::conditionListsEqual(list, list));
  EXPECT_FALSE(pathwerk::conditionListsEqual(list, list->next));
}

TEST(PathwerkNetworkHelpers, SameLinkAhead) {
  // One street of four blocks as one feature, crossed at (2, 0).
  Network net({{{At(0, 0), At(1, 0), At(2, 0), At(3, 0), At(4, 0)}}, {{At(2, 0), At(2, 1)}}});
  RecordRef ref;
  uint32_t feature = 0;
  bool along = false;
  int32_t last = 0;
  ASSERT_TRUE(net.FindRoad(At(0, 0), At(4, 0), 1, &ref, &feature, &along, &last));
  auto rec = [&](uint16_t first, uint16_t lastPoint) {
    return RouteRecord{ref, static_cast<uint16_t>(feature), first, lastPoint, ROUTE_FLAG_WHOLE};
  };
  struct Case {
    RouteRecord a, b;
    int32_t ahead;
  } cases[] = {
      {rec(0, 1), rec(1, 2), 1},  // before the crossing at position 2
      {rec(0, 1), rec(2, 3), 1},  // starts at the node
      {rec(0, 1), rec(3, 4), 0},  // beyond the node
      {rec(1, 0), rec(1, 0), 1},  // the same start counts
      {rec(3, 2), rec(2, 1), 1},  // against the digitising, up to the feature's start
      {rec(3, 2), rec(4, 3), 0},  // behind the start
      {rec(0, 1), rec(2, 1), 0},  // the other way
  };
  for (const Case& c : cases)
    EXPECT_EQ(pathwerk::SameLinkAhead(net.ctx(), c.a, c.b), c.ahead) << c.a.firstPoint << "->" << c.b.firstPoint;
}

TEST(PathwerkNodeExpansion, TurnSectorsAndLinkCosts) {
  using pathwerk::turnSector;
  EXPECT_EQ(turnSector(0), 0);
  EXPECT_EQ(turnSector((1 << 23) - 1), 0);  // just below 11.25 degrees
  EXPECT_EQ(turnSector(1 << 23), 1);
  EXPECT_EQ(turnSector(1 << 26), 4);
  EXPECT_EQ(turnSector(-(1 << 26)), 12);
  EXPECT_EQ(turnSector(-(1 << 27)), 8);
  // Costs: the plain product while it fits, the 64-bit one clamped beyond.
  EXPECT_EQ(pathwerk::linkCost(0, 983, 1024), 3932);
  EXPECT_EQ(pathwerk::linkCost(4, 983, 1024), 245);
  EXPECT_EQ(pathwerk::linkCost(0, 0x80000, 8192), 0x80000 * 32);
  EXPECT_EQ(pathwerk::linkCost(0, 0x7fffffff, 8192), 0x7fffffff);
  EXPECT_EQ(pathwerk::ScaledProduct(0, 0x7fffffff, 8192), -1);
}

TEST(PathwerkNodeExpansion, ACostOverTheLimitWithItsTurnOverflows) {
  std::vector<Road> roads = Grid(4, 4);
  for (Road& r : roads)
    if (r.points[0] == At(2, 2) && r.points[1] == At(2, 3)) r.value = "L1 A2147483647";
  Network net(roads);
  std::vector<Expanded> got;
  // The clamped cost of the north street plus the left turn passes 0x7fffffff.
  EXPECT_EQ(Expand(net, net.Link(At(1, 2), At(2, 2)), &got), PATHWERK_ERR_OVERFLOW);
  // Straight into it from the south costs exactly the clamp.
  ASSERT_EQ(Expand(net, net.Link(At(2, 1), At(2, 2)), &got), 3);
  EXPECT_EQ(got[0], (Expanded{At(2, 3), 0, 0x7fffffff}));
}

TEST(PathwerkNodeExpansion, FailuresReleaseEverything) {
  Network net(Grid(4, 4));
  const Successor link = net.Link(At(1, 2), At(2, 2));
  std::vector<Expanded> got;
  // A cache too small for one table: out of memory, not an inconsistency.
  RouteControl control;
  PathwerkGetControl(net.ctx(), &control);
  control.cacheBudget = 256;
  ASSERT_EQ(PathwerkSetControl(net.ctx(), &control), 1);
  EXPECT_EQ(Expand(net, link, &got), PATHWERK_ERR_MEMORY);
  control.cacheBudget = 0x200000;
  ASSERT_EQ(PathwerkSetControl(net.ctx(), &control), 1);
  ASSERT_EQ(Expand(net, link, &got), 3);
  // Without an interpretation the tables cannot be built again.
  ASSERT_EQ(PathwerkAttrClear(net.reader()), 0);
  ASSERT_EQ(pathwerk::refreshSourceBoxes(net.ctx()), 1);  // the new cycle flushes the cache
  EXPECT_EQ(Expand(net, link, &got), PATHWERK_ERR_ATTRIBUTES);
  int32_t slots = -1, uses = -1;
  TgxRdrLockCount(net.reader(), &slots, &uses);
  EXPECT_EQ(uses, 0) << "a held record was not released";
}

}  // namespace
}  // namespace pathwerk_test
