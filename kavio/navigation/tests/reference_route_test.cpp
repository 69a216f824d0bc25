// Reference routes on small written maps under the program's callbacks: the relaxed route,
// narrowed to the stretch that needs the relaxation, with the variant's message.
#include <gtest/gtest.h>

#include <memory>

#include "direction_maps.h"
#include "navigation/reference_route.h"
#include "navigation/route_rules.h"
#include "route_test_support.h"

namespace {

using directions_test::At;
using directions_test::R;
using directions_test::Road;
using directions_test::TestMap;
using route_test::RecordingNotices;

constexpr const char* kStreet = "3 D    2";
constexpr const char* kMotorway = "11L    4";

class ReferenceRoutes : public ::testing::Test {
 protected:
  // Members are destroyed after this body has run, so the request's parser is renewed one last
  // time while the map's reader still exists. A test that never opened a map passes a null reader.
  ~ReferenceRoutes() override { RenewRequestParser(request_, map_ ? map_->reader() : nullptr, false); }

  void Open(const std::vector<Road>& roads) {
    // Kept as a member because Roads matches route records against this list by index.
    roads_ = roads;
    map_ = std::make_unique<TestMap>(roads_);
    // ASSERT leaves only this function, not the test that called it.
    ASSERT_EQ(map_->error(), "");
  }
  // The view's rules for the configuration, as a failed search leaves them.
  void InstallViewRules(int32_t config) {
    // The configuration has to be in the request before the two calls below, because both of them
    // are given the request.
    request_.config[0] = config;
    request_.configCount = 1;
    RenewRequestParser(request_, map_->reader());
    InstallRouteRules(map_->reader(), map_->route(), request_);
  }
  std::vector<RouteRecord> Reference(int32_t config, size_t from, size_t to) {
    InstallViewRules(config);
    // The ends are members because RouteEnds takes their addresses. Each is a whole road, so the
    // route may begin and finish anywhere along it.
    origin_ = map_->Whole(from);
    target_ = map_->Whole(to);
    RouteEngine engine(map_->route());
    CReferenceRoute reference(request_, RouteEnds{&origin_, 1, &target_, 1}, map_->reader(), engine, notices_);
    return reference.FindRouteWithFallback();
  }
  // The roads the route runs on, in order, each once; the pieces must join up.
  std::vector<size_t> Roads(const std::vector<RouteRecord>& route) const {
    std::vector<size_t> roads;
    BinPoint lastEnd{};
    for (size_t i = 0; i < route.size(); ++i) {
      const RouteRecord& r = route[i];
      BinPoint* points = nullptr;
      // Pairs of 16-bit values are packed into 32-bit arguments, with the first in the low half
      // and the second shifted up by 16. The shift binds tighter than the '|'.
      const int32_t n =
          TgxBinFeaturePoints(map_->reader(), r.ref.key, r.ref.source | uint32_t{r.ref.part} << 16,
                              r.feature | uint32_t{r.firstPoint} << 16, r.lastPoint | uint32_t{r.flags} << 16, &points);
      // A piece of road needs at least two points. Returning an empty list also makes the caller's
      // comparison fail.
      if (n < 2) {
        ADD_FAILURE() << "record " << i << " has no points";
        return {};
      }
      if (i > 0) {
        // The first point of a record must equal the last point of the one before it, which holds
        // only when the points come in the direction of travel.
        EXPECT_TRUE(points[0].x == lastEnd.x && points[0].y == lastEnd.y) << "record " << i << " does not join";
      }
      lastEnd = points[n - 1];
      for (size_t k = 0; k < roads_.size(); ++k) {
        const RouteRecord whole = map_->Whole(k);
        // Only the latest entry is compared, so a road split over several records in a row is
        // listed once, while a road driven again later would appear a second time.
        if (RouteRecordSameFeature(&r, &whole) && (roads.empty() || roads.back() != k)) roads.push_back(k);
      }
    }
    return roads;
  }

  std::vector<Road> roads_;
  std::unique_ptr<TestMap> map_;
  RouteRequest request_;
  RouteRecord origin_{}, target_{};
  RecordingNotices notices_;
};

// Two streets, then a motorway that the default configuration closes, the destination on it.
TEST_F(ReferenceRoutes, BlocksAndGatesKeepTheRelaxationToTheClosedStretch) {
  Open({R({At(0, 0), At(1, 0)}, kStreet, "Alku"), R({At(1, 0), At(2, 0)}, kStreet, "Keski"),
        R({At(2, 0), At(3, 0)}, kMotorway, "E75"), R({At(3, 0), At(4, 0)}, kMotorway, "E75")});
  // The first two roads are open under the default configuration, so only the stretch on the
  // motorway needs the relaxation. That is why the message below speaks of "some areas".
  const auto route = Reference(kConfigDefault, 0, 3);
  EXPECT_EQ(Roads(route), (std::vector<size_t>{0, 1, 2, 3}));
  EXPECT_EQ(
      notices_.shown,
      std::vector<CString>{u"Reference route is found only when not considering any blocks and gates in some areas!"});
  EXPECT_TRUE(notices_.plain.empty());
}

TEST_F(ReferenceRoutes, BlocksAndGatesTakeTheRelaxedRouteWholeWhenBothEndsNeedIt) {
  Open({R({At(0, 0), At(1, 0)}, kMotorway, "E75"), R({At(1, 0), At(2, 0)}, kStreet, "Keski"),
        R({At(2, 0), At(3, 0)}, kMotorway, "E18")});
  // The closed roads are the first and the last, so the stretch that needs the relaxation reaches
  // from end to end. Narrowing gains nothing, and the message drops "in some areas".
  const auto route = Reference(kConfigDefault, 0, 2);
  EXPECT_EQ(Roads(route), (std::vector<size_t>{0, 1, 2}));
  EXPECT_EQ(notices_.shown,
            std::vector<CString>{u"Reference route is found only when not considering any blocks or gates!"});
}

TEST_F(ReferenceRoutes, AnIslandGivesUpAfterFourRelaxedTries) {
  // The two roads share no point, so no relaxing of rules can join them. The failure arrives
  // through `plain`, whereas the messages about a found route arrive through `shown`.
  Open({R({At(0, 0), At(1, 0)}, kStreet, "Alku"), R({At(5, 5), At(6, 5)}, kStreet, "Saari")});
  EXPECT_TRUE(Reference(kConfigDefault, 0, 1).empty());
  EXPECT_EQ(notices_.plain,
            std::vector<CString>{u"The PathwerkFind() failed to find a route after\n4 thorough attempts."});
  EXPECT_TRUE(notices_.shown.empty());
}

// The turn from A onto B is barred to vehicle type 10 and there is no way round: the
// relaxed route drives it, and only that turn is taken without the vehicle's rules.
TEST_F(ReferenceRoutes, TheVehicleVariantRelaxesOnlyTheBarredTurn) {
  std::vector<Road> roads = {R({At(-2, 0), At(0, 0)}, kStreet, "Origin st"), R({At(0, 0), At(2, 0)}, kStreet, "A st"),
                             R({At(2, 0), At(2, 2)}, kStreet, "B st"), R({At(2, 2), At(4, 2)}, kStreet, "Target st")};
  // Both roads of the turn carry the same four texts; the origin and target streets stay without
  // any, so nothing else on the way is barred.
  for (size_t k : {1u, 2u}) {
    roads[k].extraTexts.push_back({"27B+", " PB1", "7"});
    roads[k].extraTexts.push_back({"27B+", " PE1", "8"});
    roads[k].extraTexts.push_back({"25B", "", "7\\A V(10)"});
    roads[k].extraTexts.push_back({"25B", "", "8\\A V(10)"});
  }
  Open(roads);
  // Reference installs the same rules again. They are needed here already, so that the check below
  // searches as the vehicle would. If that search found a way, the route further down would prove
  // nothing about relaxing.
  InstallViewRules(kConfigVehicle);
  ASSERT_TRUE(map_->Find(map_->Whole(0), map_->Whole(3)).empty()) << "the vehicle has a way";

  const auto route = Reference(kConfigVehicle, 0, 3);
  EXPECT_EQ(Roads(route), (std::vector<size_t>{0, 1, 2, 3}));
  EXPECT_EQ(notices_.shown,
            std::vector<CString>{
                u"Reference route is found only when not considering your vehicle configuration in some areas!"});
}

TEST_F(ReferenceRoutes, ThePlainVariantIsTheRelaxedRouteWithoutAMessage) {
  // The second road is of the kind that the default configuration closes. Here it is driven
  // without any message, because this configuration has no restriction to give up.
  Open({R({At(0, 0), At(1, 0)}, kStreet, "Alku"), R({At(1, 0), At(2, 0)}, kMotorway, "E75")});
  EXPECT_EQ(Roads(Reference(kConfigNoRestrictions, 0, 1)), (std::vector<size_t>{0, 1}));
  EXPECT_TRUE(notices_.shown.empty());
  EXPECT_TRUE(notices_.plain.empty());
}

}  // namespace
