// The map view's guidance tick on the running program, one tick at a time under the manual
// clock: the system clock, the automatic map opening and its pauses, the arrival with the
// receiver, re-routing when the driver leaves the route, and the skipped nested tick.
#include <gtest/gtest.h>

#include <cmath>

#include "frame/kavio_app.h"
#include "frame/message_box.h"
#include "frame/utility.h"
#include "guidance_ui.h"
#include "navigation/auto_open.h"
#include "navigation/nmea_receiver.h"
#include "resources/resource.h"
#include "town_layout.h"
#include "town_picks.h"

using testhost::Host;
using namespace guidance_test;

namespace {

constexpr double kMilesPerUnit = 0.00014901161193847656 * 0.621371192237334;

void Tick(Host& h) {
  h.Do([] { View()->SendMessage(WM_TIMER, kGuidanceTimer); });
}

GpsFix FixAt(int32_t x, int32_t y, double course, double speed) {
  GpsFix fix{};
  fix.status = 'A';
  fix.longitude = x / kMapUnitsPerDegree;
  fix.latitude = y / kMapUnitsPerDegree;
  fix.course = course;
  fix.speed = speed;
  fix.hdop = 1.0;
  fix.satellitesInUse = fix.satellitesInView = 8;
  fix.year = 2031;
  fix.month = 4;
  fix.day = 5;
  fix.hour = 6;
  fix.minute = 7;
  fix.second = 8;
  return fix;
}

GpsFix FixAtTown(double east, double north) {
  const BinPoint p = townmap::at(east, north);
  return FixAt(p.x, p.y, 0, 30);
}

// A route across the town from the program's own route command.
void RouteAcrossTown(Host& h, double toEast = 500, double toNorth = 600) {
  h.Do([=] {
    View()->routeState.origin = kaviotest::RoadsAt(View(), -700, -300);
    View()->routeState.destination = kaviotest::RoadsAt(View(), toEast, toNorth);
    GetMainFrame()->SendMessage(WM_COMMAND, ID_ROUTE_NEW);
  });
  ASSERT_GT(h.Query<int>([] { return View()->directions.rowCount; }), 3);
  h.TakeSounds();
}

std::vector<std::u16string> Played(Host& h) {
  std::vector<std::u16string> files;
  for (const platform::SoundEvent& e : h.TakeSounds())
    if (!e.isBeep) files.push_back(e.name.str());
  return files;
}

TEST(GuidanceTick, ClockSetThreeTimesAtMostAndNeverInTheSimulation) {
  testhost::FreshDataRoot root;
  Host::RunProgram(theApp, {}, [&](Host& h) {
    h.Do([] {
      theNmeaReceiver.Publish(FixAt(0, 0, 0, 0));
      GetMainFrame()->clockSettings = 0;
      GetMainFrame()->simulationOn = 1;
    });
    Tick(h);
    EXPECT_EQ(h.Query<int>([] { return GetMainFrame()->clockSettings; }), 0);
    h.Do([] { GetMainFrame()->simulationOn = 0; });
    for (int i = 0; i < 5; ++i) Tick(h);
    EXPECT_EQ(h.Query<int>([] { return GetMainFrame()->clockSettings; }), 3);
  });
  theNmeaReceiver.ResetFix();
}

// The opening is tried at the 11th valid tick, 31 ticks after a failed try and 61 after a
// successful one; a tick during the try's message does not run.
TEST(GuidanceTick, AutomaticMapOpeningAndItsPauses) {
  SampleTown town;
  Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
    h.Do([] {
      autoOpenCounter = 20;
      GetMainFrame()->gpsOn = 1;
      // Far from every map: the try fails with the message.
      theNmeaReceiver.Publish(
          FixAt(static_cast<int32_t>(10 * kMapUnitsPerDegree), static_cast<int32_t>(50 * kMapUnitsPerDegree), 0, 30));
    });
    auto ticksUntilMessage = [&h](int limit) {
      for (int i = 1; i <= limit; ++i) {
        Tick(h);
        if (h.ModalDepth() > 0) return i;
      }
      return 0;
    };
    EXPECT_EQ(ticksUntilMessage(40), 11);
    EXPECT_EQ(h.TopDialogId(), IDD_MESSAGE);
    EXPECT_EQ(h.ControlText(IDC_MESSAGE_TEXT).Find(u"Due to precision of the map data"), 0);
    EXPECT_EQ(h.Query<int>([] { return autoOpenCounter; }), -600);
    Tick(h);  // nested in the message: skipped
    EXPECT_EQ(h.Query<int>([] { return autoOpenCounter; }), -600);
    h.Advance(5000);
    EXPECT_EQ(h.ModalDepth(), 0u);
    EXPECT_EQ(h.Query<int>([] { return autoOpenCounter; }), 0);
    EXPECT_EQ(ticksUntilMessage(40), 31);
    h.Advance(5000);

    // On a road of the open map: the try succeeds without opening anything.
    h.Do([] { theNmeaReceiver.Publish(FixAtTown(-700, -300)); });
    for (int i = 1; i <= 31; ++i) Tick(h);
    EXPECT_EQ(h.Query<int>([] { return autoOpenCounter; }), -30);
    for (int i = 1; i <= 60; ++i) Tick(h);
    EXPECT_EQ(h.Query<int>([] { return autoOpenCounter; }), 30);
    Tick(h);
    EXPECT_EQ(h.Query<int>([] { return autoOpenCounter; }), -30);
    EXPECT_EQ(h.ModalDepth(), 0u);
    h.Do([] { GetMainFrame()->gpsOn = 0; });
  });
  theNmeaReceiver.ResetFix();
}

// 0.05 miles before the destination, out of town on US-23, on the last row: no arrival with the receiver until the
// time to go is 2 seconds or less; then the message, closing after 20 s, and no route.
TEST(GuidanceTick, ArrivalWithTheReceiver) {
  SampleTown town;
  Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
    RouteAcrossTown(h, 1500, 0);
    h.Do([] {
      // A drive that started afresh: no reset of the guidance state is pending.
      theNmeaReceiver.simulationRestart = 0;
      GetMainFrame()->gpsOn = 1;
      GetMainFrame()->voiceStyle = 1;
      View()->address.destinationLines[0] = u"12 PAJUKATU";
      View()->address.destinationLines[1] = u"LEHTOLA";
    });
    const RouteSegmentRow last = h.Query<RouteSegmentRow>([] {
      const DirectionSet& d = View()->directions;
      return d.rows[static_cast<size_t>(d.rowCount) - 1];
    });
    ASSERT_GT(last.lengthMiles, 0.06);
    const double back = 0.05 / kMilesPerUnit / MapDistance(last.startX, last.startY, last.endX, last.endY);
    const int32_t x = last.endX - static_cast<int32_t>(std::lround((last.endX - last.startX) * back));
    const int32_t y = last.endY - static_cast<int32_t>(std::lround((last.endY - last.startY) * back));
    const double course = last.heading * 57.29577951308232;
    auto tickAt = [&](double speed) {
      h.Do([&] {
        View()->matchedRow = View()->directions.rowCount - 1;
        theNmeaReceiver.Publish(FixAt(x, y, course, speed));
      });
      Tick(h);
    };
    tickAt(30);  // six seconds to go
    EXPECT_NEAR(h.Query<double>([] { return View()->routeTracker.MilesToDestination(); }), 0.05, 0.002);
    EXPECT_EQ(h.Query<int>([] { return View()->routeState.arrivalArmed; }), 1);
    EXPECT_EQ(h.ModalDepth(), 0u);
    tickAt(100);  // 1.8 seconds to go
    ASSERT_EQ(h.TopDialogId(), IDD_MESSAGE);
    // The message shows its line ends as plain new lines.
    EXPECT_EQ(h.ControlText(IDC_MESSAGE_TEXT), CString(u"Arrive at Destination\n\n12 PAJUKATU\nLEHTOLA"));
    EXPECT_EQ(Played(h), std::vector<std::u16string>{u"\\Program Files\\Kavio\\dest.wav"});
    const int counter = h.Query<int>([] { return autoOpenCounter; });
    Tick(h);  // during the message: skipped
    EXPECT_EQ(h.Query<int>([] { return autoOpenCounter; }), counter);
    EXPECT_GT(h.Query<int>([] { return View()->routeState.routeCount; }), 0);
    h.Advance(19000);
    EXPECT_EQ(h.ModalDepth(), 1u);
    h.Advance(1000);
    EXPECT_EQ(h.ModalDepth(), 0u);
    EXPECT_EQ(h.Query<int>([] { return View()->routeState.routeCount; }), 0);
    EXPECT_EQ(h.Query<int>([] { return View()->routeState.destination.count; }), 0);
    EXPECT_TRUE(Played(h).empty());
    h.Do([] { GetMainFrame()->gpsOn = 0; });
  });
  theNmeaReceiver.ResetFix();
}

// Far from the route: "AutoRoute" -1 leaves it; 0 routes again from the position at once,
// without a question.
TEST(GuidanceTick, LeavingTheRouteRoutesAgainUnlessManual) {
  SampleTown town;
  Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
    RouteAcrossTown(h);
    const RouteRecord firstOrigin = h.Query<RouteRecord>([] { return View()->routeState.origin.candidates[0]; });
    h.Do([] {
      GetMainFrame()->gpsOn = 1;
      GetMainFrame()->autoRoute = -1;
      theNmeaReceiver.Publish(FixAtTown(-1000, 1000));
    });
    Tick(h);
    EXPECT_EQ(h.ModalDepth(), 0u);
    EXPECT_TRUE(Played(h).empty());
    EXPECT_TRUE(h.Query<bool>(
        [&] { return RouteRecordSameFeature(&View()->routeState.origin.candidates[0], &firstOrigin) != 0; }));

    h.Do([] { GetMainFrame()->autoRoute = 0; });
    Tick(h);
    EXPECT_EQ(h.ModalDepth(), 0u);
    EXPECT_EQ(Played(h), std::vector<std::u16string>{u"Alarm2.wav"});
    EXPECT_FALSE(h.Query<bool>(
        [&] { return RouteRecordSameFeature(&View()->routeState.origin.candidates[0], &firstOrigin) != 0; }));
    EXPECT_GT(h.Query<int>([] { return View()->routeState.routeCount; }), 0);
    EXPECT_EQ(h.Query<int>([] { return View()->routeState.arrivalArmed; }), 1);
    h.Do([] { GetMainFrame()->gpsOn = 0; });
  });
  theNmeaReceiver.ResetFix();
}

// The exit number comes from the text line three after the entry's; a route whose lines end
// sooner says nothing.
TEST(GuidanceTick, AMissingExitLineSaysNothing) {
  SampleTown town;
  Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
    RouteAcrossTown(h);
    h.Do([] {
      CMapView* view = View();
      view->directionTexts[3] = u" 0.05 km   3rd EXIT at KOIVUKATU";
      view->PlayExitNumberPrompt(0);
    });
    EXPECT_EQ(Played(h), std::vector<std::u16string>{u"\\Program Files\\Kavio\\3ext.wav"});
    h.Do([] {
      CMapView* view = View();
      view->directionTexts.resize(3);
      view->PlayExitNumberPrompt(0);
      view->PlayExitNumberPrompt(view->directions.rowCount);
    });
    EXPECT_TRUE(Played(h).empty());
  });
}

// The frame answers while the request is sent: a map it cannot open is not waited for.
TEST(GuidanceTick, AMapThatCannotBeOpenedIsNotWaitedFor) {
  SampleTown town;
  Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
    EXPECT_EQ(h.Query<int>([] { return View()->RequestMapOpen(u"Hwy_Nowhere.tgx"); }), 0);
    EXPECT_EQ(h.Query<int>([] { return View()->mapOpenResult; }), 0);
    EXPECT_EQ(h.Query<CString>([] { return View()->pendingMapName; }), CString(u"Hwy_Nowhere.tgx"));
    EXPECT_EQ(h.ModalDepth(), 0u);
  });
}

// Multi-stop legs at the tick. Ordering 2 (one route through the stops): passing a stop's
// row moves the leg on once, back to 0 past the last stop. Ordering 3 (a leg at a time): the
// arrival asks whether to go on; "No" keeps the leg.
TEST(GuidanceTick, MultiStopLegsMoveOnAtStopsAndAtTheArrival) {
  SampleTown town;
  Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
    RouteAcrossTown(h, 1500, 0);
    h.Do([] {
      theNmeaReceiver.simulationRestart = 0;
      GetMainFrame()->gpsOn = 1;
      View()->address.destinationLines[0] = u"US-23";
      View()->address.destinationLines[1] = u"LEHTOLA";
      RouteState& state = View()->routeState;
      state.multiStopMode = 1;
      state.ordering = 2;
      state.stopCount = 1;
      state.legIndex = 0;
    });
    // The middle of row `row`, driven along it.
    auto tickOnRow = [&h](int row, double speed) {
      h.Do([row, speed] {
        CMapView* view = View();
        const RouteSegmentRow& r = view->directions.rows[static_cast<size_t>(row)];
        view->matchedRow = row;
        theNmeaReceiver.Publish(
            FixAt((r.startX + r.endX) / 2, (r.startY + r.endY) / 2, r.heading * 57.29577951308232, speed));
      });
      Tick(h);
    };
    // Two rows of different entries, each made the last rows of a stop's entry.
    const std::pair<int, int> stops = h.Query<std::pair<int, int>>([] {
      std::vector<RouteSegmentRow>& rows = View()->directions.rows;
      const int first = 2, count = View()->directions.rowCount;
      int second = first + 1;
      while (second < count - 5 && rows[static_cast<size_t>(second)].entryIndex == rows[first].entryIndex) ++second;
      for (int k : {first, second}) {
        rows[static_cast<size_t>(k)].turn = kTurnStop;
        rows[static_cast<size_t>(k)].rowInEntry = static_cast<int16_t>(rows[static_cast<size_t>(k)].entryRows - 1);
      }
      return std::make_pair(first, second < count - 5 ? second : -1);
    });
    ASSERT_GT(stops.second, 0);
    auto leg = [&h] { return h.Query<int>([] { return View()->routeState.legIndex; }); };
    tickOnRow(stops.first, 30);
    EXPECT_EQ(leg(), 1);
    tickOnRow(stops.first, 30);
    EXPECT_EQ(leg(), 1);
    tickOnRow(stops.second, 30);
    EXPECT_EQ(leg(), 0);

    h.Do([] {
      RouteState& state = View()->routeState;
      state.ordering = 3;
      state.stopCount = 2;
      state.legIndex = 0;
    });
    const int last = h.Query<int>([] { return View()->directions.rowCount - 1; });
    tickOnRow(last, 1000);  // a second or less to go
    ASSERT_EQ(h.TopDialogId(), IDD_MESSAGE);
    EXPECT_EQ(h.ControlText(IDC_MESSAGE_TEXT),
              CString(u"Arrive at 1st Multi-Stop\nUS-23\nLEHTOLA\n\nContinue to Next Multi-Stop?"));
    h.Tap(h.ControlCentre(IDCANCEL));
    EXPECT_EQ(h.ModalDepth(), 0u);
    EXPECT_EQ(leg(), 0);
    EXPECT_GT(h.Query<int>([] { return View()->routeState.routeCount; }), 0);
    EXPECT_EQ(h.Query<int>([] { return View()->routeState.arrivalArmed; }), 0);
    h.Do([] {
      View()->routeState.multiStopMode = 0;
      GetMainFrame()->gpsOn = 0;
    });
  });
  theNmeaReceiver.ResetFix();
}

}  // namespace
