// Route commands wired to the rest of the program, on the running program with the sample
// town: the route option from Options, Enter, the saved route ends beside the stops, the
// route wanted before there was a start, Reverse Route during the simulated drive, and the
// automatic map opening held off while a route is being calculated.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "frame/kavio_app.h"
#include "frame/kavio_doc.h"
#include "frame/main_frame.h"
#include "frame/map_view.h"
#include "frame/utility.h"
#include "navigation/auto_open.h"
#include "navigation/nmea_receiver.h"
#include "resources/resource.h"
#include "testhost/host.h"
#include "tests/sample_town_root.h"
#include "town_layout.h"
#include "town_picks.h"
#include "ui/afxshell.h"

using testhost::Host;

namespace {

constexpr double kSouthWest[2] = {-700, -300};
constexpr double kNorthEast[2] = {500, 600};
constexpr double kStop[2] = {0, 300};
constexpr double kOnMotorway[2] = {4000, 1800};
constexpr UINT kSimulationCommand = 36300;
constexpr UINT kTextDirectionsCommand = 36110;
constexpr int kRouteOptionRow = 3;
constexpr int kDriveSeconds = 30;

CMapView* View() { return GetMainFrame()->MapView(); }

using kaviotest::SampleTown;

void Command(Host& h, UINT id) {
  h.Do([id] { GetMainFrame()->SendMessage(WM_COMMAND, id); });
}

bool Enabled(UINT id) {
  CCmdUI ui;
  ui.m_nID = id;
  View()->OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &ui);
  return ui.m_bEnabled;
}

std::vector<CString> Played(Host& h) {
  std::vector<CString> files;
  for (const platform::SoundEvent& e : h.TakeSounds())
    if (!e.name.IsEmpty()) files.push_back(e.name);
  return files;
}

int RouteCount(Host& h) {
  return h.Query<int>([] { return View()->routeState.routeCount; });
}

// As a double tap on a street and "Set as:" make them.
void PickEnds(Host& h) {
  h.Do([] {
    ASSERT_EQ(View()->SetOriginAtPoint(townmap::at(kSouthWest[0], kSouthWest[1])), 1);
    ASSERT_EQ(View()->SetDestinationAtPoint(townmap::at(kNorthEast[0], kNorthEast[1])), 1);
  });
}

GpsFix FixAtTown(double east, double north) {
  const BinPoint p = townmap::at(east, north);
  GpsFix fix{};
  fix.status = 'A';
  fix.longitude = p.x / kMapUnitsPerDegree;
  fix.latitude = p.y / kMapUnitsPerDegree;
  fix.speed = 5;
  fix.hdop = 1.0;
  fix.satellitesInUse = fix.satellitesInView = 8;
  return fix;
}

void Tick(Host& h) {
  h.Do([] { View()->SendMessage(WM_TIMER, kGuidanceTimer); });
}

// A route option chosen in Options holds at once: the held route is made again under it.
TEST(RouteWiring, TheRouteOptionFromOptionsRedoesTheHeldRoute) {
  SampleTown town;
  Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
    PickEnds(h);
    EXPECT_FALSE(h.Query<bool>([] { return Enabled(kTextDirectionsCommand); }));
    Command(h, ID_ROUTE_NEW);
    ASSERT_GT(RouteCount(h), 0);
    EXPECT_TRUE(h.Query<bool>([] { return Enabled(kTextDirectionsCommand); }));
    EXPECT_EQ(h.Query<int>([] { return View()->routeState.request.mode; }), 0);
    h.TakeSounds();

    h.Do([] { GetMainFrame()->PostMessage(WM_COMMAND, ID_OPTIONS); });
    ASSERT_EQ(h.TopDialogId(), IDD_PICK_LIST);
    h.Tap(h.List(IDC_PICK_LIST).rows.at(kRouteOptionRow).rect.CenterPoint());
    h.Tap(h.ControlCentre(IDC_PICK_EXTRA));
    ASSERT_EQ(h.List(IDC_PICK_LIST).rows.at(kRouteOptionRow).text, CString(u"Route options - Shortest"));
    h.Tap(h.ControlCentre(IDCANCEL));  // the map key applies the options
    EXPECT_EQ(h.ModalDepth(), 0u);
    EXPECT_EQ(h.Query<int>([] { return View()->routeState.request.mode; }), 2);
    EXPECT_GT(RouteCount(h), 0);
    EXPECT_EQ(Played(h), std::vector<CString>{u"Alarm2.wav"});

    // Options left without a change keep the route as it is.
    h.Do([] { GetMainFrame()->PostMessage(WM_COMMAND, ID_OPTIONS); });
    h.Tap(h.ControlCentre(IDCANCEL));
    EXPECT_TRUE(Played(h).empty());
  });
}

// Enter while the map follows the position: the first route asks about the stops, a route
// held is only made again.
TEST(RouteWiring, EnterStartsTheFirstRouteWithTheStopsQuestionAndRedoesAHeldOne) {
  SampleTown town;
  Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
    PickEnds(h);
    h.Do([] {
      const RouteEnd stop = kaviotest::RoadsAt(View(), kStop[0], kStop[1]);
      ASSERT_EQ(View()->AddStopFromPick(stop.candidates, stop.count, stop.point, u"STOP!LEHTOLA"), 1);
    });
    ASSERT_EQ(h.Query<int>([] { return View()->followGps; }), 1);
    h.Key(VK_RETURN);
    ASSERT_EQ(h.TopDialogId(), IDD_MULTI_STOP);
    h.Tap(h.ControlCentre(IDCANCEL));  // straight to the destination
    EXPECT_EQ(h.ModalDepth(), 0u);
    ASSERT_GT(RouteCount(h), 0);
    EXPECT_EQ(Played(h), std::vector<CString>{u"Alarm2.wav"});

    h.Key(VK_RETURN);
    EXPECT_EQ(h.ModalDepth(), 0u);
    EXPECT_GT(RouteCount(h), 0);
    EXPECT_EQ(Played(h), std::vector<CString>{u"Alarm2.wav"});
    EXPECT_TRUE(h.TakeCommandsPostedToMain().empty());
  });
}

// The saved ends follow the ends: a destination set, or set again, after a stop was added
// is the one New Route takes, with its text.
TEST(RouteWiring, ADestinationSetAfterTheStopsIsTheOneRoutedTo) {
  SampleTown town;
  Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
    h.Do([] {
      View()->routeState.origin = kaviotest::RoadsAt(View(), kSouthWest[0], kSouthWest[1]);
      const RouteEnd stop = kaviotest::RoadsAt(View(), kStop[0], kStop[1]);
      ASSERT_EQ(View()->AddStopFromPick(stop.candidates, stop.count, stop.point, u"STOP!LEHTOLA"), 1);
    });
    constexpr double kFirst[2] = {300, -100};
    for (const double* at : {kFirst, kNorthEast}) {
      // As the "Set as:" flow makes a place found on the map the destination: with the
      // origin held the route starts, asking first how the stops are driven.
      int result = 0;
      h.Do([&] {
        View()->foundPlaceText = u"HERE!LEHTOLA";
        result = View()->SetPlaceAs(0, townmap::at(at[0], at[1]));
      });
      const RouteEnd wanted = h.Query<RouteEnd>([] { return View()->routeState.destination; });
      ASSERT_EQ(h.TopDialogId(), IDD_MULTI_STOP);
      h.Tap(h.ControlCentre(IDCANCEL));
      EXPECT_EQ(h.ModalDepth(), 0u);
      EXPECT_EQ(result, 1);
      EXPECT_GT(RouteCount(h), 0);
      EXPECT_TRUE(h.Query<bool>([&] {
        const RouteEnd& d = View()->routeState.destination;
        return d.count == wanted.count && RouteRecordSameFeature(&d.candidates[0], &wanted.candidates[0]) != 0;
      }));
      EXPECT_EQ(h.Query<CString>([] { return View()->address.destinationLines[0]; }), CString(u"HERE"));
    }
  });
}

// A destination picked while there is no start is routed from the first fix, once.
TEST(RouteWiring, ADestinationWithoutAStartIsRoutedFromTheFirstFix) {
  SampleTown town;
  Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
    h.Do([] {
      autoOpenCounter = 0;
      ASSERT_EQ(View()->SetDestinationAtPoint(townmap::at(kNorthEast[0], kNorthEast[1])), 1);
    });
    EXPECT_EQ(RouteCount(h), 0);
    h.Do([] {
      GetMainFrame()->gpsOn = 1;
      theNmeaReceiver.Publish(FixAtTown(kSouthWest[0], kSouthWest[1]));
    });
    Tick(h);
    EXPECT_EQ(h.ModalDepth(), 0u);
    EXPECT_GT(RouteCount(h), 0);
    EXPECT_EQ(Played(h), std::vector<CString>{u"Alarm2.wav"});
    h.Do([] { GetMainFrame()->SendMessage(WM_COMMAND, ID_CLEAR_ROUTE); });
    Tick(h);
    EXPECT_EQ(RouteCount(h), 0);
    h.Do([] { GetMainFrame()->gpsOn = 0; });
  });
  theNmeaReceiver.ResetFix();
}

// Reverse Route during the simulated drive: the drive goes on, from where the car is, back to
// where the route began.
TEST(RouteWiring, ReverseRouteKeepsTheSimulatedDriveGoing) {
  SampleTown town;
  Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
    PickEnds(h);
    Command(h, ID_ROUTE_NEW);
    ASSERT_GT(RouteCount(h), 0);
    const BinPoint start = h.Query<BinPoint>([] { return View()->routeState.origin.point; });
    Command(h, kSimulationCommand);
    // Past the first street: the way back leaves the car's street ahead of it.
    for (int s = 0; s < kDriveSeconds; ++s) h.Advance(1000);
    h.TakeSounds();
    Command(h, ID_ROUTE_REVERSE);
    EXPECT_EQ(h.ModalDepth(), 0u);
    EXPECT_GT(RouteCount(h), 0);
    EXPECT_EQ(Played(h), std::vector<CString>{u"Alarm2.wav"});
    EXPECT_EQ(h.Query<int>([] { return GetMainFrame()->simulationOn; }), 1);
    const BinPoint end = h.Query<BinPoint>([] { return View()->routeState.destination.point; });
    EXPECT_LT(MapDistance(start.x, start.y, end.x, end.y), 2000);
    Command(h, kSimulationCommand);
  });
  theNmeaReceiver.ResetFix();
}

// The route calculation's question holds the route handle: a tick during it opens no map,
// and the next tick after it does.
TEST(RouteWiring, NoMapOpensWhileARouteIsBeingCalculated) {
  SampleTown town;
  const std::filesystem::path documents = town.root.Path() / "My Documents";
  std::filesystem::copy_file(documents / "lehtola.tgx", documents / "naapuri.tgx");
  std::filesystem::copy_file(documents / "lehtola.inx", documents / "naapuri.inx");
  const BinPoint away = townmap::at(60000, 0);
  const double lon = away.x / kMapUnitsPerDegree, lat = away.y / kMapUnitsPerDegree;
  std::filesystem::create_directories(town.root.Path() / "Atlora");
  std::ofstream(town.root.Path() / "Atlora" / "FIN_Atlora.dat")
      << "naapuri|" << lon - 0.1 << "!" << lat - 0.1 << "!" << lon + 0.1 << "!" << lat + 0.1 << "\r\n";
  Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
    auto mapCount = [&h] {
      return h.Query<int>([] { return dynamic_cast<CKavio6Doc*>(View()->GetDocument())->mapCount; });
    };
    h.Do([] {
      View()->routeState.origin = kaviotest::RoadsAt(View(), kSouthWest[0], kSouthWest[1]);
      View()->routeState.destination = kaviotest::RoadsAt(View(), kOnMotorway[0], kOnMotorway[1]);
      View()->ApplyRouteOption(kaviotest::kNoHighwayOption);
      GetMainFrame()->SendMessage(WM_COMMAND, ID_ROUTE_NEW);
    });
    ASSERT_EQ(h.TopDialogId(), IDD_MESSAGE);  // "Could not find a route! ..."
    RouteContext* const handle = h.Query<RouteContext*>([] { return View()->route; });
    h.Do([away] {
      GetMainFrame()->gpsOn = 1;
      autoOpenCounter = 30;
      GpsFix fix = FixAtTown(0, 0);
      fix.longitude = away.x / kMapUnitsPerDegree;
      fix.latitude = away.y / kMapUnitsPerDegree;
      theNmeaReceiver.Publish(fix);
    });
    Tick(h);
    EXPECT_EQ(mapCount(), 1);
    EXPECT_EQ(h.Query<RouteContext*>([] { return View()->route; }), handle);
    // Yes: the reference route searches on the same handle (No Hwy keeps the motorway shut to
    // it too, so it ends in its own message rather than a route).
    h.Tap(h.ControlCentre(IDOK));
    ASSERT_EQ(h.ModalDepth(), 1u);
    EXPECT_EQ(h.ControlText(IDC_STATIC),
              CString(u"The PathwerkFind() failed to find a route after\n4 thorough attempts."));
    h.Tap(h.ControlCentre(IDOK));
    EXPECT_EQ(h.ModalDepth(), 0u);
    EXPECT_EQ(h.Query<RouteContext*>([] { return View()->route; }), handle);

    Command(h, ID_CLEAR_ROUTE);
    Tick(h);
    EXPECT_EQ(mapCount(), 2);
    while (h.ModalDepth() > 0) h.Tap(h.ControlCentre(IDOK));
    h.Do([] { GetMainFrame()->gpsOn = 0; });
  });
  theNmeaReceiver.ResetFix();
}

}  // namespace
