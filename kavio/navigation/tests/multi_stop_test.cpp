// Routes through stops on the running program with the sample town: the Multiple Stop
// dialog and its editor, the stop limit, one leg at a time and the legs joined into one
// route whose stops reach the direction rows.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "frame/kavio_app.h"
#include "frame/main_frame.h"
#include "frame/map_view.h"
#include "resources/resource.h"
#include "testhost/host.h"
#include "tests/sample_town_root.h"
#include "town_layout.h"
#include "town_picks.h"
#include "ui/afxshell.h"

using testhost::Host;

namespace {

constexpr double kOrigin[2] = {-700, -300};
constexpr double kDestination[2] = {500, 600};
// Stops on the town's streets, each reached from the others.
constexpr double kStops[][2] = {{-300, 0}, {0, 300}, {300, -100}};
constexpr const char16_t* kStopTexts[] = {u"FIRST ST!LEHTOLA!!", u"SECOND ST!LEHTOLA!!", u"THIRD ST!LEHTOLA!!"};

CMapView* View() { return GetMainFrame()->MapView(); }

using kaviotest::SampleTown;

// The origin, the destination and the stops picked, the stops in the order given.
void PickRouteWithStops(int stopCount) {
  CMapView* view = View();
  view->routeState.origin = kaviotest::RoadsAt(View(), kOrigin[0], kOrigin[1]);
  view->routeState.destination = kaviotest::RoadsAt(View(), kDestination[0], kDestination[1]);
  for (int i = 0; i < stopCount; ++i) {
    const RouteEnd stop = kaviotest::RoadsAt(View(), kStops[i][0], kStops[i][1]);
    ASSERT_EQ(view->AddStopFromPick(stop.candidates, stop.count, stop.point, kStopTexts[i]), 1);
  }
}

bool SameFirstRoad(const RouteEnd& a, const RouteEnd& b) {
  return a.count > 0 && b.count > 0 && RouteRecordSameFeature(&a.candidates[0], &b.candidates[0]) != 0;
}

// The slot that the i-th stop was added into.
const RouteEnd& AddedStop(int i) { return View()->routeState.stops[i]; }

std::vector<CString> ListTexts(Host& h) {
  std::vector<CString> texts;
  for (const auto& row : h.List(IDC_STOP_LIST).rows) texts.push_back(row.text);
  return texts;
}

void TapRow(Host& h, int row) { h.Tap(h.List(IDC_STOP_LIST).rows[static_cast<size_t>(row)].rect.CenterPoint()); }

void Command(UINT id) { GetMainFrame()->SendMessage(WM_COMMAND, id); }

TEST(MultiStop, TheDialogMovesAndDeletesStopsAndClosesWithTheLast) {
  SampleTown town;
  Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
    h.Do([] { PickRouteWithStops(3); });
    h.Do([] { Command(ID_ROUTE_NEW); });
    ASSERT_EQ(h.TopDialogId(), IDD_MULTI_STOP);
    EXPECT_EQ(h.Title(), u"Multi-stop Route");
    EXPECT_EQ(ListTexts(h), (std::vector<CString>{u"FIRST ST, LEHTOLA", u"SECOND ST, LEHTOLA", u"THIRD ST, LEHTOLA"}));
    for (int id : {IDC_STOP_UP, IDC_STOP_DOWN, IDC_STOP_ONE_LEG, IDC_STOP_ORDER, IDC_STOP_THROUGH_ALL})
      EXPECT_TRUE(h.ControlVisible(id)) << id;
    // The first line cannot move up; the second can, and the last cannot move down.
    EXPECT_FALSE(h.ControlEnabled(IDC_STOP_UP));
    TapRow(h, 1);
    EXPECT_TRUE(h.ControlEnabled(IDC_STOP_UP));
    std::filesystem::create_directories(KAVIO_SCREENSHOT_DIR);
    EXPECT_TRUE(h.Screenshot(std::string(KAVIO_SCREENSHOT_DIR) + "/multi-stop.png"));
    h.Tap(h.ControlCentre(IDC_STOP_UP));
    EXPECT_EQ(ListTexts(h)[0], u"SECOND ST, LEHTOLA");
    EXPECT_EQ(h.Query<std::vector<int>>([] {
      const int* order = View()->routeState.stopOrder;
      return std::vector<int>(order, order + 4);
    }),
              (std::vector<int>{1, 0, 2, 3}));
    TapRow(h, 2);
    h.Tap(h.ControlCentre(IDC_STOP_DOWN));
    EXPECT_EQ(ListTexts(h)[2], u"THIRD ST, LEHTOLA");
    TapRow(h, 0);
    h.Tap(h.ControlCentre(IDC_STOP_DOWN));
    EXPECT_EQ(ListTexts(h)[0], u"FIRST ST, LEHTOLA");
    EXPECT_EQ(h.Query<int>([] { return View()->routeState.stopOrder[0]; }), 0);

    // Deleted stops go to the end of the stops' entries; the saved ends stay where they are.
    TapRow(h, 0);
    h.Tap(h.ControlCentre(IDC_STOP_DELETE));
    EXPECT_EQ(ListTexts(h), (std::vector<CString>{u"SECOND ST, LEHTOLA", u"THIRD ST, LEHTOLA"}));
    h.Tap(h.ControlCentre(IDC_STOP_DELETE));
    h.Tap(h.ControlCentre(IDC_STOP_DELETE));
    // With the last stop gone the dialog closes, and the route goes straight to the
    // destination.
    EXPECT_EQ(h.ModalDepth(), 0u);
    EXPECT_EQ(h.Query<std::vector<int>>([] {
      const int* order = View()->routeState.stopOrder;
      return std::vector<int>(order, order + kStopSlots);
    }),
              (std::vector<int>{3, 4, 5, 6, 7, 8, 9, 0, 1, 2, 10, 11}));
    EXPECT_EQ(h.Query<int>([] { return View()->routeState.multiStopMode; }), 0);
    EXPECT_GT(h.Query<int>([] { return View()->routeState.routeCount; }), 1);
    EXPECT_TRUE(
        h.Query<bool>([] { return SameFirstRoad(View()->routeState.destination, View()->routeState.stops[11]); }));
  });
}

TEST(MultiStop, TheEditorHidesTheRouteKeysAndShowsTheChosenStop) {
  SampleTown town;
  Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
    h.Do([] { PickRouteWithStops(2); });
    h.Do([] { Command(ID_MULTI_STOP_EDITOR); });
    ASSERT_EQ(h.TopDialogId(), IDD_MULTI_STOP);
    EXPECT_EQ(h.Title(), u"Multi-stop");
    for (int id : {IDC_STOP_UP, IDC_STOP_DOWN, IDC_STOP_ONE_LEG, IDC_STOP_ORDER, IDC_STOP_THROUGH_ALL})
      EXPECT_FALSE(h.ControlVisible(id)) << id;
    for (int id : {IDC_STOP_DELETE, IDCANCEL, IDOK}) EXPECT_TRUE(h.ControlVisible(id)) << id;
    // The program's key 0xFFFE moves the focus on like Tab.
    EXPECT_EQ(h.FocusId(), IDC_STOP_LIST);
    h.Key(VK_SOFTKEY_LAST - 1);
    EXPECT_NE(h.FocusId(), IDC_STOP_LIST);
    h.Key(VK_SOFTKEY_LAST - 1);
    h.Key(VK_SOFTKEY_LAST - 1);
    h.Key(VK_SOFTKEY_LAST - 1);
    // The map key shows the stop chosen in the list.
    TapRow(h, 1);
    h.Tap(h.ControlCentre(IDCANCEL));
    EXPECT_EQ(h.ModalDepth(), 0u);
    const BinPoint second = townmap::at(kStops[1][0], kStops[1][1]);
    EXPECT_LT(h.Query<int>([&] { return std::abs(View()->proj.centreX - second.x); }), 2 * kaviotest::kPickRadius);
    EXPECT_LT(h.Query<int>([&] { return std::abs(View()->proj.centreY - second.y); }), 2 * kaviotest::kPickRadius);

    // Enter on the list is OK.
    h.Do([] { Command(ID_MULTI_STOP_EDITOR); });
    ASSERT_EQ(h.TopDialogId(), IDD_MULTI_STOP);
    h.Key(VK_RETURN);
    EXPECT_EQ(h.ModalDepth(), 0u);
    EXPECT_EQ(h.Query<int>([] { return View()->routeState.stopCount; }), 2);
  });
}

TEST(MultiStop, TheEleventhStopAndARepeatedOneAreRefused) {
  SampleTown town;
  Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
    h.Do([] { PickRouteWithStops(1); });
    EXPECT_EQ(h.Query<int>([] {
      const RouteEnd again = kaviotest::RoadsAt(View(), kStops[0][0], kStops[0][1]);
      return View()->AddStopFromPick(again.candidates, again.count, again.point, u"AGAIN!LEHTOLA!!");
    }),
              0);
    h.Do([] {
      for (int i = 1; i < kMaxStops; ++i) {
        const RouteEnd stop = kaviotest::RoadsAt(View(), -600 + 100 * i, -300);
        ASSERT_EQ(View()->AddStopFromPick(stop.candidates, stop.count, stop.point, u"STOP!LEHTOLA!!"), 1) << i;
      }
    });
    int added = -1;
    h.Do([&] {
      const RouteEnd stop = kaviotest::RoadsAt(View(), -600, 600);
      added = View()->AddStopFromPick(stop.candidates, stop.count, stop.point, u"ELEVENTH!LEHTOLA!!");
    });
    ASSERT_EQ(h.TopDialogId(), IDD_MESSAGE);
    // The box shows the line break as one.
    const CString text = h.ControlText(IDC_MESSAGE_TEXT);
    EXPECT_EQ(text.Find(u"Maximum multi-stop is 10."), 0) << text.ToUtf8();
    EXPECT_GT(text.Find(u"Please delete some of them and then try again."), 0) << text.ToUtf8();
    h.Tap(h.ControlCentre(IDCANCEL));  // no
    EXPECT_EQ(h.ModalDepth(), 0u);
    EXPECT_EQ(added, 0);
    EXPECT_EQ(h.Query<int>([] { return View()->routeState.stopCount; }), kMaxStops);
    // Yes opens the stop editor.
    h.Do([] { View()->ReportMultiStopLimit(); });
    ASSERT_EQ(h.TopDialogId(), IDD_MESSAGE);
    h.Tap(h.ControlCentre(IDOK));
    ASSERT_EQ(h.TopDialogId(), IDD_MULTI_STOP);
    EXPECT_EQ(h.List(IDC_STOP_LIST).rows.size(), static_cast<size_t>(kMaxStops));
    h.Tap(h.ControlCentre(IDOK));
    EXPECT_EQ(h.ModalDepth(), 0u);
  });
}

// Ordering 3: the route goes to the next stop only; the arrival's yes routes the leg after
// it, its no puts the route's own ends back.
TEST(MultiStop, OneLegAtATimeRoutesToTheNextStop) {
  SampleTown town;
  Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
    h.Do([] { PickRouteWithStops(2); });
    h.Do([] { Command(ID_ROUTE_NEW); });
    ASSERT_EQ(h.TopDialogId(), IDD_MULTI_STOP);
    // Sorting puts the stops back in the shorter order and shows the dialog again.
    TapRow(h, 1);
    h.Tap(h.ControlCentre(IDC_STOP_UP));
    EXPECT_EQ(ListTexts(h)[0], u"SECOND ST, LEHTOLA");
    h.Tap(h.ControlCentre(IDC_STOP_ORDER));
    ASSERT_EQ(h.TopDialogId(), IDD_MULTI_STOP);
    EXPECT_EQ(ListTexts(h), (std::vector<CString>{u"FIRST ST, LEHTOLA", u"SECOND ST, LEHTOLA"}));
    h.TakeSounds();
    h.Tap(h.ControlCentre(IDC_STOP_ONE_LEG));
    EXPECT_EQ(h.ModalDepth(), 0u);
    EXPECT_TRUE(h.Query<bool>([] {
      const RouteState& r = View()->routeState;
      return r.multiStopMode == 1 && r.ordering == kOrderingOneLeg && r.legIndex == 0 && r.arrivalArmed == 1;
    }));
    EXPECT_GT(h.Query<int>([] { return View()->routeState.routeCount; }), 0);
    EXPECT_TRUE(h.Query<bool>([] { return SameFirstRoad(View()->routeState.destination, AddedStop(0)); }));
    EXPECT_TRUE(h.Query<bool>([] { return SameFirstRoad(View()->routeState.origin, View()->routeState.stops[10]); }));
    EXPECT_GT(h.Query<int>([] { return View()->directions.rowCount; }), 1);
    std::vector<CString> played;
    for (const auto& e : h.TakeSounds()) played.push_back(e.name);
    EXPECT_EQ(played, std::vector<CString>{u"Alarm2.wav"});

    // At the first stop the tick moves the leg on; yes routes from it to the second.
    h.Do([] {
      View()->routeState.legIndex = 1;
      View()->ContinueToNextStop();
    });
    EXPECT_GT(h.Query<int>([] { return View()->routeState.routeCount; }), 0);
    EXPECT_TRUE(h.Query<bool>([] { return SameFirstRoad(View()->routeState.destination, AddedStop(1)); }));
    // No: the route's own ends come back, and the leg index steps back, never below 0.
    h.Do([] { View()->StayAtStop(); });
    EXPECT_TRUE(h.Query<bool>([] {
      const RouteState& r = View()->routeState;
      return SameFirstRoad(r.destination, r.stops[11]) && SameFirstRoad(r.origin, r.stops[10]) && r.legIndex == 0;
    }));
    h.Do([] { View()->StayAtStop(); });
    EXPECT_EQ(h.Query<int>([] { return View()->routeState.legIndex; }), 0);
  });
}

// OK drives every stop in one route: the legs are joined, and the rows mark the stops.
TEST(MultiStop, JoinedLegsMarkTheirStopsInTheRowsAndAFailedLegClearsTheRoute) {
  SampleTown town;
  Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
    h.Do([] { PickRouteWithStops(3); });
    h.Do([] { Command(ID_ROUTE_NEW); });
    ASSERT_EQ(h.TopDialogId(), IDD_MULTI_STOP);
    h.Tap(h.ControlCentre(IDOK));
    EXPECT_EQ(h.ModalDepth(), 0u);
    EXPECT_TRUE(h.Query<bool>([] {
      const RouteState& r = View()->routeState;
      return r.multiStopMode == 1 && r.ordering == kOrderingThroughAll && r.lastStopEntry == -1;
    }));
    const std::vector<int> ends = h.Query<std::vector<int>>([] { return View()->routeState.legs.ends; });
    ASSERT_EQ(ends.size(), 4u);
    EXPECT_EQ(h.Query<int>([] { return View()->routeState.routeCount; }), ends.back());
    EXPECT_TRUE(
        h.Query<bool>([] { return SameFirstRoad(View()->routeState.destination, View()->routeState.stops[11]); }));
    EXPECT_TRUE(h.Query<bool>([] { return SameFirstRoad(View()->routeState.origin, View()->routeState.stops[10]); }));
    // One entry of the rows ends at each stop.
    const int stopEntries = h.Query<int>([] {
      std::set<int> entries;
      const DirectionSet& d = View()->directions;
      for (int i = 0; i < d.rowCount; ++i)
        if (d.rows[static_cast<size_t>(i)].turn == kTurnStop) entries.insert(d.rows[static_cast<size_t>(i)].entryIndex);
      return static_cast<int>(entries.size());
    });
    EXPECT_EQ(stopEntries, 3);

    // A stop whose roads cannot be read: its leg fails, and so does the whole route.
    h.Do([] { View()->routeState.stops[1].candidates[0].ref.key ^= 0x5a5a5a5a; });
    h.Do([] { Command(ID_ROUTE_NEW); });
    ASSERT_EQ(h.TopDialogId(), IDD_MULTI_STOP);
    h.Tap(h.ControlCentre(IDC_STOP_THROUGH_ALL));
    EXPECT_EQ(h.ModalDepth(), 0u);
    EXPECT_EQ(h.Query<int>([] { return View()->routeState.routeCount; }), 0);
    EXPECT_TRUE(h.Query<bool>([] { return View()->routeState.legs.ends.empty() && View()->directions.rowCount == 0; }));
  });
}

// From the GPS position: the first leg starts there, the bird view goes off, and the
// snapped start is kept as the saved origin for the next ordering.
TEST(MultiStop, AJoinedRouteFromTheGpsPositionTurnsTheBirdViewOff) {
  SampleTown town;
  Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
    h.Do([] {
      PickRouteWithStops(2);
      CMapView* view = View();
      view->routeState.origin = RouteEnd{};
      view->routeState.gpsIsRouteStart = 1;
      view->routeState.gpsPosition = townmap::at(kOrigin[0], kOrigin[1]);
      view->proj.birdView = 1;
      GetMainFrame()->birdView = 1;
      GetMainFrame()->gpsOn = 1;
    });
    h.Do([] { Command(ID_ROUTE_NEW); });
    ASSERT_EQ(h.TopDialogId(), IDD_MULTI_STOP);
    h.Tap(h.ControlCentre(IDC_STOP_ORDER));
    ASSERT_EQ(h.TopDialogId(), IDD_MULTI_STOP);
    EXPECT_GT(h.Query<int>([] { return View()->routeState.stops[10].count; }), 0);
    h.Tap(h.ControlCentre(IDOK));
    EXPECT_EQ(h.ModalDepth(), 0u);
    EXPECT_EQ(h.Query<size_t>([] { return View()->routeState.legs.ends.size(); }), 3u);
    EXPECT_GT(h.Query<int>([] { return View()->routeState.routeCount; }), 0);
    EXPECT_EQ(h.Query<int>([] { return View()->proj.birdView + GetMainFrame()->birdView; }), 0);
    h.Do([] { GetMainFrame()->gpsOn = 0; });
  });
}

}  // namespace
