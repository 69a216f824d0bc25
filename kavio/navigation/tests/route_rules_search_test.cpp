// Route searches under the program's callbacks on small maps in the program's conventions:
// the engine drives round what the callbacks bar for the configured vehicle and through what
// they leave open.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "direction_maps.h"
#include "navigation/route_rules.h"
#include "town_layout.h"

namespace {
using directions_test::At;
using directions_test::R;
using directions_test::Road;
using directions_test::TestMap;

constexpr const char* kStreet = "3 D    2";

enum RoadIndex { kOrigin, kA, kB, kTarget, kC, kD, kE };

// From the origin road east to (0, 0), on along A to (2, 0), left onto B up to (2, 2) and
// right onto the target road; the way round runs north on C, east on D and south on E.
// Unless `mark` is empty, the turn from A onto B is a manoeuvre restriction: " PB<mark>"
// numbered 7 and " PE<mark>" numbered 8, both on both roads as the engine reads a ban, each
// with its own copy of the condition when one is given.
std::vector<Road> BarredTurn(const std::string& mark, const std::string& condition) {
  std::vector<Road> roads = {
      R({At(-2, 0), At(0, 0)}, kStreet, "Origin st"), R({At(0, 0), At(2, 0)}, kStreet, "A st"),
      R({At(2, 0), At(2, 2)}, kStreet, "B st"),       R({At(2, 2), At(4, 2)}, kStreet, "Target st"),
      R({At(0, 0), At(0, 4)}, kStreet, "C st"),       R({At(0, 4), At(2, 4)}, kStreet, "D st"),
      R({At(2, 4), At(2, 2)}, kStreet, "E st")};
  if (mark.empty()) return roads;
  for (Road* road : {&roads[kA], &roads[kB]}) {
    road->extraTexts.push_back({"27B+", " PB" + mark, "7"});
    road->extraTexts.push_back({"27B+", " PE" + mark, "8"});
    if (condition.empty()) continue;
    road->extraTexts.push_back({"25B", "", "7\\" + condition});
    road->extraTexts.push_back({"25B", "", "8\\" + condition});
  }
  return roads;
}

class RouteRulesSearch : public ::testing::Test {
 protected:
  void SetUp() override {
    const int32_t words[2] = {4, 0};
    request_.parser = RulParserCreate(words);
    request_.configCount = 1;
  }
  void TearDown() override { RulParserDestroy(request_.parser); }

  // The roads of the route from the origin road to the target road under the request's
  // configuration; each record must begin where the one before it ends.
  std::vector<int> Route(const TestMap& map, size_t roadCount, int32_t config) {
    request_.config[0] = config;
    map.Interpret(InterpretFeatureAttrs, InterpretRestrictionAttrs, reinterpret_cast<uintptr_t>(&request_),
                  CostFigureFor(request_));
    EXPECT_EQ(PathwerkSetCostModel(map.route(), &CostModelFor(request_)), 1);
    const std::vector<RouteRecord> records = map.Find(map.Whole(kOrigin), map.Whole(kTarget));
    std::vector<int> roads;
    BinPoint lastEnd{};
    for (size_t i = 0; i < records.size(); ++i) {
      const auto* w = reinterpret_cast<const uint32_t*>(&records[i]);
      BinPoint* points = nullptr;
      const int32_t n = TgxBinFeaturePoints(map.reader(), w[0], w[1], w[2], w[3], &points);
      if (n < 2) {
        ADD_FAILURE() << "record " << i << " has no points";
        return {};
      }
      if (i > 0) {
        EXPECT_TRUE(points[0].x == lastEnd.x && points[0].y == lastEnd.y) << "record " << i << " is not chained";
      }
      lastEnd = points[n - 1];
      for (size_t k = 0; k < roadCount; ++k) {
        const RouteRecord road = map.Whole(k);
        const int index = static_cast<int>(k);
        if (RouteRecordSameFeature(&records[i], &road) && (roads.empty() || roads.back() != index))
          roads.push_back(index);
      }
    }
    return roads;
  }

  RouteRequest request_;
};

const std::vector<int> kThrough = {kOrigin, kA, kB, kTarget};
const std::vector<int> kRound = {kOrigin, kC, kD, kE, kTarget};

TEST_F(RouteRulesSearch, ABarredTurnIsDrivenRoundOnlyByTheVehiclesItBars) {
  struct Case {
    const char* what;
    std::string mark, condition;
    int32_t config;
    std::vector<int> route;
  } const cases[] = {
      {"no restriction", "", "", kConfigVehicle, kThrough},
      {"barred to every vehicle", "0", "", kConfigVehicle, kRound},
      {"barred to every vehicle, no vehicle restrictions", "0", "", kConfigNoRestrictions, kRound},
      {"barred to vehicle type 10, driving type 10", "1", "A V(10)", kConfigVehicle, kRound},
      {"barred to vehicle type 10, driving type 12", "1", "A V(10)", 12, kThrough},
      {"barred to vehicle type 10, no vehicle restrictions", "1", "A V(10)", kConfigNoRestrictions, kThrough},
      {"barred to vehicle type 10, the default configuration", "1", "A V(10)", kConfigDefault, kThrough},
      {"barred at night only", "1", "A T([(h22){h8}])", kConfigVehicle, kThrough},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<Road> roads = BarredTurn(c.mark, c.condition);
    TestMap map(roads);
    ASSERT_EQ(map.error(), "");
    EXPECT_EQ(Route(map, roads.size(), c.config), c.route);
  }
}

// Under the default configuration a motorway and its ramps are closed: the only way over
// them is no way; another configuration drives it.
TEST_F(RouteRulesSearch, TheDefaultConfigurationKeepsOffMotorways) {
  const std::vector<Road> roads = {
      R({At(-2, 0), At(0, 0)}, kStreet, "Origin st"), R({At(0, 0), At(2, 0)}, "11L    4", "I-75"),
      R({At(2, 0), At(2, 2)}, "9EF    2", "Ramp", '+'), R({At(2, 2), At(4, 2)}, kStreet, "Target st")};
  TestMap map(roads);
  ASSERT_EQ(map.error(), "");
  EXPECT_EQ(Route(map, roads.size(), kConfigVehicle), kThrough);
  EXPECT_EQ(Route(map, roads.size(), kConfigDefault), std::vector<int>{});
}

// The sample town's two barred left turns (docs/tgx-tools.md): other vehicle types, a request
// without vehicle restrictions and the default configuration take the one barred to vehicle
// type 10, type 10 drives round it, and the one barred at night is taken by type 10 too.
TEST_F(RouteRulesSearch, TheSampleTownsBarredTurns) {
  TestMap map{std::string(KAVIO_SAMPLE_MAP)};
  ASSERT_EQ(map.error(), "");
  // The road whose middle is at the point given in metres from the town's centre.
  auto roadAt = [&](double east, double north) {
    constexpr int32_t kRadius = 200;
    const BinPoint p = townmap::at(east, north);
    GeodexerCatFilter(map.reader(), 'R', "7");
    RouteRecord found[1];
    int32_t overflow = 0;
    EXPECT_EQ(TgxBinFeatureNearest(map.reader(), p.x, p.y, kRadius, 0, -1, found, 1, &overflow), 1);
    return found[0];
  };
  const struct {
    const char* what;
    double from[2], turnOnto[2], to[2];
    int32_t config;
    bool takesTheTurn;
  } cases[] = {
      {"type 12 at the turn barred to type 10", {150, -500}, {200, -450}, {200, -350}, 12, true},
      {"the default configuration at the turn barred to type 10",
       {150, -500},
       {200, -450},
       {200, -350},
       kConfigDefault,
       true},
      {"no vehicle restrictions at the turn barred to type 10",
       {150, -500},
       {200, -450},
       {200, -350},
       kConfigNoRestrictions,
       true},
      {"type 10 round the turn barred to it", {150, -500}, {200, -450}, {200, -350}, kConfigVehicle, false},
      {"type 10 at the turn barred at night", {-150, 600}, {-100, 650}, {-100, 750}, kConfigVehicle, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const RouteRecord from = roadAt(c.from[0], c.from[1]), onto = roadAt(c.turnOnto[0], c.turnOnto[1]),
                      to = roadAt(c.to[0], c.to[1]);
    request_.config[0] = c.config;
    map.Interpret(InterpretFeatureAttrs, InterpretRestrictionAttrs, reinterpret_cast<uintptr_t>(&request_),
                  CostFigureFor(request_));
    const std::vector<RouteRecord> route = map.Find(from, to);
    ASSERT_FALSE(route.empty());
    if (c.takesTheTurn) {
      EXPECT_TRUE(std::any_of(route.begin(), route.end(),
                              [&](const RouteRecord& r) { return RouteRecordSameFeature(&r, &onto) != 0; }));
    }
    // Whether the route goes from the road turned from straight onto the road turned onto.
    const bool turns = std::adjacent_find(route.begin(), route.end(), [&](const RouteRecord& a, const RouteRecord& b) {
                         return RouteRecordSameFeature(&a, &from) != 0 && RouteRecordSameFeature(&b, &onto) != 0;
                       }) != route.end();
    EXPECT_EQ(turns, c.takesTheTurn);
  }
}

}  // namespace
