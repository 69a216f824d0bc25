// The route tracker over synthetic rows: the stopped vehicle, the off-route test's scale and
// ring, the heading tolerance, prompt stages and zoom events, the states, and the panel's
// figures.
#include <gtest/gtest.h>

#include <cmath>

#include "direction_maps.h"
#include "frame/utility.h"
#include "navigation/directions_builder.h"
#include "navigation/route_tracker.h"

namespace {

constexpr double kMilesPerUnit = 0.00014901161193847656 * 0.621371192237334;
constexpr double kDegreesPerRadian = 57.29577951308232;

// One direction entry: `rows` rows of (dx, dy) map units each.
struct Leg {
  int32_t dx, dy;
  int rows;
  int8_t turn;
  uint8_t kind = kRoadOrdinary;
  int16_t speed = 30;
};

// Rows as the builder leaves them, from (0, 0), one entry per leg, the names "E0", "E1"...
// and the destination text.
DirectionSet MakeRoute(const std::vector<Leg>& legs) {
  DirectionSet set;
  int32_t x = 0, y = 0;
  for (size_t e = 0; e < legs.size(); ++e) {
    const Leg& leg = legs[e];
    const double entryMiles = leg.rows * MapDistance(0, 0, leg.dx, leg.dy) * kMilesPerUnit;
    double before = 0;
    for (int i = 0; i < leg.rows; ++i) {
      RouteSegmentRow r{};
      r.startX = x;
      r.startY = y;
      r.endX = x += leg.dx;
      r.endY = y += leg.dy;
      r.lengthMiles = static_cast<float>(MapDistance(r.startX, r.startY, r.endX, r.endY) * kMilesPerUnit);
      r.heading = static_cast<float>(HeadingBetweenPoints(r.startX, r.startY, r.endX, r.endY, TRUE));
      r.toManeuverMiles = static_cast<float>(entryMiles - before);
      before += r.lengthMiles;
      r.roadKind = r.nextRoadKind = leg.kind;
      r.turn = e + 1 == legs.size() ? static_cast<int8_t>(kTurnLastEntry) : leg.turn;
      r.speedMph = leg.speed;
      r.entryIndex = static_cast<int16_t>(e);
      r.entryRows = static_cast<int16_t>(leg.rows);
      r.rowInEntry = static_cast<int16_t>(i);
      set.rows.push_back(r);
    }
    set.names.push_back(CString::FromUtf8("E" + std::to_string(e)));
  }
  set.names.push_back(u"Dest.:HOME");
  set.rowCount = static_cast<int>(set.rows.size());
  set.rows.back().turn = kTurnDestination;
  for (int i = set.rowCount - 2; i >= 0; --i) {
    const RouteSegmentRow& n = set.rows[static_cast<size_t>(i) + 1];
    set.rows[static_cast<size_t>(i)].milesToGo = n.milesToGo + n.lengthMiles;
    set.rows[static_cast<size_t>(i)].secondsToGo =
        n.secondsToGo + static_cast<int>(n.lengthMiles * 3600.0f / n.speedMph);
  }
  set.rows.resize(set.rows.size() + 2);
  return set;
}

double Course(const RouteSegmentRow& r) { return r.heading * kDegreesPerRadian; }

// Ten rows of 1000 units north, then a right turn onto ten rows east.
DirectionSet NorthThenEast(uint8_t kind = kRoadOrdinary) {
  return MakeRoute({{0, 1000, 10, kTurnRight, kind}, {1000, 0, 10, 0, kind}});
}

// Fixes along row `row`, at `share` of its length, `offset` units to its right.
struct Fix {
  int32_t x, y;
};
Fix Along(const RouteSegmentRow& r, double share, int32_t offset = 0) {
  const double dx = r.endX - r.startX, dy = r.endY - r.startY, length = std::hypot(dx, dy);
  return {static_cast<int32_t>(std::lround(r.startX + dx * share + dy / length * offset)),
          static_cast<int32_t>(std::lround(r.startY + dy * share - dx / length * offset))};
}

// A tracker that has seen enough fixes on the route to be tracking, at row `row`.
void TrackAt(CRouteTracker& t, const DirectionSet& set, int& row) {
  for (int i = 0; i < 5; ++i) {
    const Fix f = Along(set.rows[static_cast<size_t>(row)], 0.1 + 0.1 * i);
    t.MatchPosition(f.x, f.y, Course(set.rows[static_cast<size_t>(row)]), 30, row);
  }
}

TEST(RouteTracker, StoppedVehicleNeitherMovesNorLeavesTheRoute) {
  DirectionSet set = NorthThenEast();
  CRouteTracker t;
  t.Start(&set, nullptr);
  int row = 3;
  for (int i = 0; i < 20; ++i) {
    t.MatchPosition(50000, 50000, 180, 2.9, row);
    EXPECT_EQ(t.CheckOffRoute(row, 1.0f), 0);
  }
  EXPECT_EQ(row, 3);
  EXPECT_EQ(t.State(), kSearching);
  EXPECT_EQ(t.Events().leave, 0);
}

TEST(RouteTracker, OffRouteScaleRingAndHeadingTolerance) {
  DirectionSet set = NorthThenEast();
  struct Case {
    int row;
    float hdop;
    std::vector<int32_t> offsets;  // one fix each, halfway along the row
    double courseOff;              // degrees from the row's heading
    int offAt;                     // index of the fix first reported off route, -1 none
  } cases[] = {
      {3, 1.0f, {300}, 0, -1},  // p = 25: on the route
      {3, 1.0f, {301}, 0, 0},
      {3, 0.0f, {432}, 0, -1},  // no HDOP counts as 2.0: e = 72
      {3, 0.0f, {433}, 0, 0},
      {0, 1.0f, {1500}, 0, -1},  // five times wider at the first row
      {0, 1.0f, {1501}, 0, 0},
      {3, 1.0f, {329}, 0, 0},                 // one sample of p = 30
      {3, 1.0f, {199, 199, 199, 199}, 0, 3},  // four of 11
      {3, 1.0f, {0}, 5 * 28.0 * 0.99, -1},    // h just below 25 at 30 mph
      {3, 1.0f, {0}, 5 * 28.0 * 1.01, 0},
  };
  for (const Case& c : cases) {
    CRouteTracker t;
    t.Start(&set, nullptr);
    int offAt = -1;
    for (size_t i = 0; i < c.offsets.size(); ++i) {
      int row = c.row;
      const RouteSegmentRow& r = set.rows[static_cast<size_t>(c.row)];
      const Fix f = Along(r, 0.5, c.offsets[i]);
      t.MatchPosition(f.x, f.y, Course(r) + c.courseOff, 30, row);
      row = c.row;
      if (t.CheckOffRoute(row, c.hdop) && offAt < 0) offAt = static_cast<int>(i);
    }
    EXPECT_EQ(offAt, c.offAt) << "row " << c.row << " offset " << c.offsets[0] << " course " << c.courseOff;
    if (c.offAt >= 0) {
      EXPECT_EQ(t.State(), kOffRoute);
    }
  }
  EXPECT_NEAR(CRouteTracker::HeadingTolerance(30) * kDegreesPerRadian, 28.0, 0.01);
  EXPECT_NEAR(CRouteTracker::HeadingTolerance(60) * kDegreesPerRadian, 10.0, 0.01);
  EXPECT_NEAR(CRouteTracker::HeadingTolerance(5) * kDegreesPerRadian, 40.0, 0.01);
}

TEST(RouteTracker, OffRouteMovesTheMatchedRowToTheNearest) {
  DirectionSet set = NorthThenEast();
  CRouteTracker t;
  t.Start(&set, nullptr);
  int row = 2;
  const Fix f = Along(set.rows[6], 0.5);
  t.MatchPosition(f.x, f.y, 0, 30, row);
  row = 2;
  EXPECT_EQ(t.CheckOffRoute(row, 1.0f), 0);
  EXPECT_EQ(row, 6);
}

// The first and second warnings and the roundabout exit at their distances before the
// manoeuvre, on highway and other rows.
TEST(RouteTracker, PromptStagesAtTheirLimits) {
  struct Case {
    uint8_t kind;
    double first, second, exit;
  } cases[] = {{kRoadHighway, 1.1, 0.55, 0.14}, {kRoadOrdinary, 0.33, 0.16, 0.05}, {kRoadRamp, 0.33, 0.16, 0.05}};
  for (const Case& c : cases) {
    // 40 rows of 1000 units (3.7 miles) before the turn.
    DirectionSet set = MakeRoute({{0, 1000, 40, kTurnRight, c.kind}, {1000, 0, 10, 0, c.kind}});
    const double entryMiles = set.rows[0].toManeuverMiles;
    CRouteTracker t;
    t.Start(&set, nullptr);
    int row = 0;
    TrackAt(t, set, row);
    ASSERT_EQ(t.State(), kTracking);
    ASSERT_EQ(t.Events().promptDue, 1);
    EXPECT_EQ(t.LastPromptedRow(), 0);
    // The fix `miles` before the manoeuvre.
    auto at = [&](double miles) {
      const double units = (entryMiles - miles) / kMilesPerUnit;
      int r = std::min(static_cast<int>(units / 1000), 39);
      t.MatchPosition(0, static_cast<int32_t>(std::lround(units)), 0, 30, r);
      return t.Stage();
    };
    EXPECT_EQ(at(c.first * 1.03), kStageNone) << int(c.kind);
    EXPECT_EQ(at(c.first * 0.97), kStageFirstWarning) << int(c.kind);
    EXPECT_EQ(at(c.second * 1.03), kStageFirstWarning) << int(c.kind);
    EXPECT_EQ(at(c.second * 0.97), kStageSecondWarning) << int(c.kind);
    EXPECT_EQ(at(c.exit * 0.97), kStageSecondWarning) << "the exit waits for the spoken stage";
    t.SetStage(kStageSpoken);
    EXPECT_EQ(at(c.exit * 1.03), kStageSpoken) << int(c.kind);
    EXPECT_EQ(at(c.exit * 0.97), kStageExit) << int(c.kind);
  }
}

TEST(RouteTracker, ZoomInBeforeTheManoeuvreAndOutAfterIt) {
  DirectionSet set = NorthThenEast();
  CRouteTracker t;
  t.Start(&set, nullptr);
  int row = 0;
  TrackAt(t, set, row);
  EXPECT_EQ(t.Events().zoomIn, 0);
  // Overshot: 0.05 miles past the turn, still matched to the entry's last row, is behind
  // the manoeuvre, not before it.
  row = 9;
  t.MatchPosition(0, static_cast<int32_t>(10000 + 0.05 / kMilesPerUnit), 0, 30, row);
  EXPECT_EQ(row, 9);
  EXPECT_EQ(t.Events().zoomIn, 0);
  // 0.05 miles before the turn, on the entry's last row.
  row = 9;
  t.MatchPosition(0, static_cast<int32_t>(10000 - 0.05 / kMilesPerUnit), 0, 30, row);
  EXPECT_EQ(t.Events().zoomIn, 1);
  t.ClearZoomEvents();
  // 0.02 and then 0.04 miles into the next entry.
  row = 10;
  t.MatchPosition(static_cast<int32_t>(0.02 / kMilesPerUnit), 10000, 90, 30, row);
  EXPECT_EQ(t.Events().zoomOut, 0);
  t.ClearZoomEvents();
  t.MatchPosition(static_cast<int32_t>(0.04 / kMilesPerUnit), 10000, 90, 30, row);
  EXPECT_EQ(t.Events().zoomOut, 1);
  EXPECT_EQ(t.Events().zoomIn, 0);
  // At the last row zoom in, whatever the distance.
  t.ClearZoomEvents();
  row = 19;
  t.MatchPosition(9500, 10000, 90, 30, row);
  EXPECT_EQ(t.Events().zoomIn, 1);
}

// The decision table of the matching (docs/kavio-directions.md): at the first, an inner and
// the last row, the outcome of each row test and the vote it casts, seen by the votes that
// decide.
TEST(RouteTracker, DecisionTable) {
  DirectionSet set = NorthThenEast();
  const RouteSegmentRow* rows = set.rows.data();
  struct Case {
    const char* what;
    int row;
    Fix fix;
    double course;
    int fixes;      // the same decision this many times
    int wantRow;    // the row after the first fix
    int wantState;  // after all fixes
    int promptDue, leave, backOnRoute;
  } cases[] = {
      {"on the first row", 0, Along(rows[0], 0.5), 0, 5, 0, kTracking, 1, 0, 0},
      {"four on-row votes do not decide", 0, Along(rows[0], 0.5), 0, 4, 0, kSearching, 0, 0, 0},
      {"before the first row, heading along it", 0, Fix{0, -300}, 0, 5, 0, kTracking, 1, 0, 0},
      {"before the first row, across it", 0, Fix{0, -300}, 90, 6, 0, kOffRoute, 0, 1, 0},
      {"past an inner row onto the next", 4, Along(rows[5], 0.5), 0, 1, 5, kSearching, 0, 0, 0},
      {"past the entry's end inside the right turn", 9, Fix{300, 10200}, 45, 1, 10, kSearching, 0, 0, 0},
      {"past the entry's end outside the turn", 9, Fix{-300, 10300}, 300, 6, 9, kOffRoute, 0, 1, 0},
      {"before an inner row, aligned with the one behind", 5, Along(rows[4], 0.5), 0, 1, 4, kSearching, 0, 0, 0},
      {"reversed on an inner row", 4, Along(rows[4], 0.5), 180, 5, 4, kOffRoute, 0, 1, 0},
      {"across an inner row", 4, Along(rows[4], 0.5), 90, 11, 4, kOffRoute, 0, 1, 0},
      {"215 degrees off is no longer reversed", 4, Along(rows[4], 0.5), 215, 5, 4, kSearching, 0, 0, 0},
      {"ten no-match votes do not decide", 4, Along(rows[4], 0.5), 90, 10, 4, kSearching, 0, 0, 0},
      {"beside an inner row beyond 0.05 miles", 4, Along(rows[4], 0.5, 700), 0, 11, 4, kOffRoute, 0, 1, 0},
      {"past the last row", 19, Fix{10500, 10000}, 90, 11, 19, kSearching, 0, 0, 1},
      {"ten past the last row do not decide", 19, Fix{10500, 10000}, 90, 10, 19, kSearching, 0, 0, 0},
  };
  for (const Case& c : cases) {
    CRouteTracker t;
    t.Start(&set, nullptr);
    int row = c.row;
    for (int i = 0; i < c.fixes; ++i) {
      // The same place, nudged so that it is never a standstill.
      t.MatchPosition(c.fix.x + (i % 2), c.fix.y, c.course, 30, row);
      if (i == 0) {
        EXPECT_EQ(row, c.wantRow) << c.what;
      }
      row = c.row;
    }
    EXPECT_EQ(t.State(), c.wantState) << c.what;
    EXPECT_EQ(t.Events().promptDue, c.promptDue) << c.what;
    EXPECT_EQ(t.Events().leave, c.leave) << c.what;
    EXPECT_EQ(t.Events().backOnRoute, c.backOnRoute) << c.what;
  }
}

TEST(RouteTracker, TrackingLeavesSoonerAndOffRouteComesBackThroughSearching) {
  DirectionSet set = NorthThenEast();
  CRouteTracker t;
  t.Start(&set, nullptr);
  int row = 0;
  TrackAt(t, set, row);
  ASSERT_EQ(t.State(), kTracking);
  // Three reversed fixes leave while tracking (five while searching).
  for (int i = 0; i < 3; ++i) t.MatchPosition(0, 600 + i, 180, 30, row);
  EXPECT_EQ(t.State(), kOffRoute);
  // Off route without a map the road under the position is none of the route's: the vehicle
  // is approaching off route, and off route at the second such tick.
  t.MatchPosition(5000, 500, 0, 30, row);
  EXPECT_EQ(t.Events().approachingOffRoute, 1);
  EXPECT_EQ(t.Events().offRoute, 0);
  EXPECT_EQ(t.State(), kTracking);
  EXPECT_EQ(t.CheckOffRoute(row, 1.0f), 1);
  t.MatchPosition(5000, 510, 0, 30, row);
  EXPECT_EQ(t.Events().offRoute, 1);
  // A leave while searching asks for a restart: the state after off route is searching.
  CRouteTracker s;
  s.Start(&set, nullptr);
  row = 4;
  for (int i = 0; i < 5; ++i) s.MatchPosition(0, 4500 + i, 180, 30, row);
  EXPECT_EQ(s.State(), kOffRoute);
  s.MatchPosition(0, 4400, 0, 30, row);
  EXPECT_EQ(s.State(), kSearching);
  s.ResetTracking();
  EXPECT_EQ(s.State(), kSearching);
  EXPECT_EQ(s.Events().approachingOffRoute, 0);
}

TEST(RouteTracker, PanelValuesBeforeOnAndPastARow) {
  DirectionSet set = NorthThenEast();
  const RouteSegmentRow* rows = set.rows.data();
  const double unitMiles = kMilesPerUnit;
  struct Case {
    const char* what;
    int row;
    Fix fix;
    double speed;
    double toManeuver, toDestination;
    int seconds;
  } cases[] = {
      // Halfway along row 2: 500 units to its end, then seven rows to the turn.
      {"on a row", 2, Along(rows[2], 0.5), 30, 7500 * unitMiles, 500 * unitMiles + rows[2].milesToGo,
       rows[2].secondsToGo + static_cast<int>(500 * unitMiles * 3600 / 30)},
      {"slower than 3 mph uses the road's speed", 2, Along(rows[2], 0.5), 2, 7500 * unitMiles,
       500 * unitMiles + rows[2].milesToGo, rows[2].secondsToGo + static_cast<int>(500 * unitMiles * 3600 / 30)},
      {"before the first row", 0, Fix{0, -1000}, 30, 10000 * unitMiles,
       1000 * unitMiles + rows[0].lengthMiles + rows[0].milesToGo,
       rows[0].secondsToGo + static_cast<int>(2000 * unitMiles * 3600 / 30)},
      // 200 units into row 3: the part of it already driven counts in neither figure.
      {"past a row: from the next row", 2, Fix{0, 3200}, 30, 6800 * unitMiles, 800 * unitMiles + rows[3].milesToGo,
       rows[2].secondsToGo + static_cast<int>(200 * unitMiles * 3600 / 30)},
      {"past the last row", 19, Fix{10300, 10000}, 30, 0, 300 * unitMiles,
       0 + static_cast<int>(300 * unitMiles * 3600 / 30)},
  };
  for (const Case& c : cases) {
    CRouteTracker t;
    t.Start(&set, nullptr);
    int row = c.row;
    t.MatchPosition(c.fix.x, c.fix.y, Course(rows[c.row]), 30, row);
    t.UpdatePanelValues(c.row, c.speed);
    EXPECT_NEAR(t.MilesToManeuver(), c.toManeuver, 2 * unitMiles) << c.what;
    EXPECT_NEAR(t.MilesToDestination(), c.toDestination, 2 * unitMiles) << c.what;
    EXPECT_NEAR(t.SecondsToDestination(), c.seconds, 1) << c.what;
    EXPECT_EQ(t.Turn(), rows[c.row].turn) << c.what;
    EXPECT_EQ(t.HasNextStreet(), 1) << c.what;
    EXPECT_EQ(t.NextStreet(), set.names[static_cast<size_t>(rows[c.row].entryIndex) + 1]) << c.what;
  }
  // Without rows nothing is matched and nothing is read.
  DirectionSet none;
  CRouteTracker t;
  t.Start(&none, nullptr);
  int row = 5;
  t.MatchPosition(0, 0, 0, 30, row);
  t.UpdatePanelValues(5, 30);
  EXPECT_EQ(t.CheckOffRoute(row, 1.0f), 0);
  EXPECT_EQ(t.HasNextStreet(), 0);
}

// Off the route the road under the position decides: a parallel road keeps the vehicle off
// route, the route's own road brings it back.
TEST(RouteTracker, RoadUnderThePositionWhenOffRoute) {
  using directions_test::At;
  std::vector<tgxwrite::Point> main, side;
  for (int i = 0; i <= 20; ++i) {
    main.push_back(At(i, 0));
    side.push_back(At(i, 3));
  }
  directions_test::TestMap map(
      {directions_test::R(main, "3 D    2", "MAIN"), directions_test::R(side, "3 D    2", "SIDE")});
  ASSERT_EQ(map.error(), "");
  const std::vector<RouteRecord> records{map.Whole(0)};
  DirectionSet set;
  ASSERT_TRUE(BuildDirectionSet(map.reader(), map.route(), records.data(), 1, CString(u"X"), {}, set));
  ASSERT_EQ(set.rowCount, 20);
  const double east = Course(set.rows[0]);

  CRouteTracker t;
  t.Start(&set, map.reader());
  int row = 0;
  TrackAt(t, set, row);
  ASSERT_EQ(t.State(), kTracking);
  // On the parallel road: off route from the second tick there.
  row = 6;
  for (int tick = 0; tick < 2; ++tick) {
    const Fix f = Along(set.rows[6], 0.2 + 0.1 * tick, -3 * directions_test::kBlock);
    t.MatchPosition(f.x, f.y, east, 30, row);
    EXPECT_EQ(t.CheckOffRoute(row, 1.0f), 1);
  }
  t.MatchPosition(Along(set.rows[6], 0.5, -3 * directions_test::kBlock).x, 3 * directions_test::kBlock, east, 30, row);
  EXPECT_EQ(t.Events().offRoute, 1);
  EXPECT_EQ(t.Events().backOnRoute, 0);
  // Back on the route's road (turned round, so the heading still fails the test): back on
  // route from the second tick.
  row = 8;
  for (int tick = 0; tick < 3; ++tick) {
    const Fix f = Along(set.rows[8], 0.2 + 0.1 * tick);
    t.MatchPosition(f.x, f.y, east + 180, 30, row);
    EXPECT_EQ(t.Events().backOnRoute, tick == 2 ? 1 : 0) << tick;
    EXPECT_EQ(t.CheckOffRoute(row, 1.0f), 1) << tick;
  }
  EXPECT_EQ(t.Events().offRoute, 0);
  EXPECT_EQ(t.Events().backOnRoute, 1);
}

}  // namespace
