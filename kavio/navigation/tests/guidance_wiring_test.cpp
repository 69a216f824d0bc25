// Guidance as the screen shows it along a route on the running program: the status line
// while work runs, the panel tap, the scale bar's unit tap, the drawn part of a long route
// following the car, the panel mode kept in the profile, the map drawn afresh when the drive
// ends, and a drive along a route without rows.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>
#include <tuple>

#include "frame/kavio_app.h"
#include "frame/utility.h"
#include "guidance_ui.h"
#include "navigation/nmea_receiver.h"
#include "resources/resource.h"
#include "town_layout.h"
#include "town_picks.h"

using testhost::Host;
using namespace guidance_test;

namespace {

constexpr UINT kSimulationCommand = 36300;
constexpr UINT kTextDirectionsCommand = 36110;
constexpr double kOnMotorway[2] = {4000, 1800};

void Tick(Host& h) {
  h.Do([] { View()->SendMessage(WM_TIMER, kGuidanceTimer); });
}

void Command(Host& h, UINT id) {
  h.Do([id] { GetMainFrame()->SendMessage(WM_COMMAND, id); });
}

GpsFix FixAt(BinPoint p, double course, double speed) {
  GpsFix fix{};
  fix.status = 'A';
  fix.longitude = p.x / kMapUnitsPerDegree;
  fix.latitude = p.y / kMapUnitsPerDegree;
  fix.course = course;
  fix.speed = speed;
  fix.hdop = 1.0;
  fix.satellitesInUse = fix.satellitesInView = 8;
  return fix;
}

// A route across the town from the program's own route command.
void RouteAcrossTown(Host& h) {
  h.Do([] {
    View()->routeState.origin = kaviotest::RoadsAt(View(), -700, -300);
    View()->routeState.destination = kaviotest::RoadsAt(View(), 500, 600);
    GetMainFrame()->SendMessage(WM_COMMAND, ID_ROUTE_NEW);
  });
  ASSERT_GT(h.Query<int>([] { return View()->directions.rowCount; }), 3);
  h.TakeSounds();
}

// The GPS on with a fix at the start of the route's first row: the route's start.
void FixOnTheFirstRow(Host& h) {
  h.Do([] {
    GetMainFrame()->gpsOn = 1;
    theNmeaReceiver.simulationRestart = 0;
    const RouteSegmentRow& r = View()->directions.rows[0];
    theNmeaReceiver.Publish(FixAt(BinPoint{r.startX, r.startY}, r.heading * 57.29577951308232, 20));
  });
  Tick(h);
}

// The view's status line window, also under a message box.
bool StatusLineShows(Host& h, const CString& text) {
  return h.Query<bool>([&] {
    CWnd* line = View()->statusLine.get();
    CString shown;
    if (line) line->GetWindowText(shown);
    return line && line->IsWindowVisible() && shown == text;
  });
}

bool StatusLineHidden(Host& h) {
  return h.Query<bool>([] { return !View()->statusLine || !View()->statusLine->IsWindowVisible(); });
}

TEST(GuidanceWiring, TheStatusLineShowsWhileItsWorkRunsAndThenGoes) {
  SampleTown town;
  directions_test::TestMap map{std::string(KAVIO_SAMPLE_MAP)};
  const std::vector<RouteRecord> records = map.FindInTown(-700, -300, 500, 600);
  ASSERT_FALSE(records.empty());
  Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
    EXPECT_TRUE(StatusLineHidden(h));
    // The receiver without a fix, then with one.
    h.Do([] {
      GetMainFrame()->gpsOn = 1;
      GpsFix fix{};
      fix.status = 'V';
      theNmeaReceiver.Publish(fix);
      GetMainFrame()->SendMessage(WM_COMMAND, ID_GPS_STATE);
    });
    EXPECT_TRUE(StatusLineShows(h, u"Acquiring GPS Signal..."));
    h.Advance(10);
    // Painted over the map: white inside its frame at the left end.
    const CRect view = h.Query<CRect>([] {
      CRect r;
      View()->GetWindowRect(r);
      return r;
    });
    EXPECT_EQ(h.Pixel(view.left + 4, view.top + 9), RGB(255, 255, 255));
    EXPECT_TRUE(Shoot(h, "status-line-acquiring.png"));
    h.Do([] {
      theNmeaReceiver.Publish(FixAt(townmap::at(0, 0), 0, 0));
      GetMainFrame()->SendMessage(WM_COMMAND, ID_GPS_STATE);
      GetMainFrame()->gpsOn = 0;
    });
    EXPECT_TRUE(StatusLineHidden(h));

    // A route calculation's question stands over its line.
    h.Do([] {
      View()->routeState.origin = kaviotest::RoadsAt(View(), -700, -300);
      View()->routeState.destination = kaviotest::RoadsAt(View(), kOnMotorway[0], kOnMotorway[1]);
      View()->ApplyRouteOption(kaviotest::kNoHighwayOption);
      GetMainFrame()->SendMessage(WM_COMMAND, ID_ROUTE_NEW);
    });
    ASSERT_EQ(h.TopDialogId(), IDD_MESSAGE);
    EXPECT_TRUE(StatusLineShows(h, u"Calculating Route..."));
    h.Tap(h.ControlCentre(IDCANCEL));
    EXPECT_EQ(h.ModalDepth(), 0u);
    EXPECT_TRUE(StatusLineHidden(h));

    // A build that fails tells why under the builder's own line.
    std::vector<RouteRecord> many(40000, records.front());
    std::unique_ptr<RouteOnView> onView;
    h.Do([&] {
      onView = std::make_unique<RouteOnView>(View(), map, many);
      View()->BuildDirections(0);
    });
    ASSERT_EQ(h.TopDialogId(), IDD_MESSAGE);
    EXPECT_TRUE(StatusLineShows(h, u"Creating Route List..."));
    h.Tap(h.ControlCentre(IDOK));
    EXPECT_TRUE(StatusLineHidden(h));
    h.Do([&] { onView.reset(); });
  });
  theNmeaReceiver.ResetFix();
}

// Along a guided route a tap on the panel says the manoeuvre again and shows the panel's
// next mode; the scale bar's unit tap writes the text directions in the other unit.
TEST(GuidanceWiring, PanelTapAndScaleBarUnitTapAlongTheRoute) {
  SampleTown town;
  Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
    RouteAcrossTown(h);
    h.Do([] {
      GetMainFrame()->voiceStyle = 1;
      GetMainFrame()->naviView = 1;
    });
    FixOnTheFirstRow(h);
    ASSERT_EQ(h.Query<int>([] { return View()->naviMode; }), 1);
    h.TakeSounds();
    // On the strip's street name.
    h.Tap(h.Query<CRect>([] {
             CRect r;
             View()->navPanel.Control(CNavPanel::kName)->GetWindowRect(r);
             return r;
           }).CenterPoint());
    EXPECT_FALSE(h.TakeSounds().empty());
    EXPECT_EQ(h.Query<int>([] { return View()->naviMode; }), 3);

    // Without the panel the scale bar sits in the bottom right corner.
    h.Do([] {
      View()->UpdateNavPanel(TRUE, 0);
      GetMainFrame()->gpsOn = 0;
      View()->Redraw();
    });
    auto firstLine = [&h] {
      h.Do([] { GetMainFrame()->PostMessage(WM_COMMAND, kTextDirectionsCommand); });
      EXPECT_EQ(h.TopDialogId(), IDD_TEXT_DIRECTIONS);
      const CString line = h.List(IDC_DIRECTIONS_LIST).rows.at(0).text;
      h.SoftKey(0);
      EXPECT_EQ(h.ModalDepth(), 0u);
      return line;
    };
    const bool metric = h.Query<int>([] { return GetMainFrame()->nonUsLocale; }) != 0;
    EXPECT_GE(firstLine().Find(metric ? u" km" : u" mi"), 0);
    const int bar = h.Query<int>([] { return View()->scaleBarPixels; });
    ASSERT_GT(bar, 0);
    const CRect view = h.Query<CRect>([] {
      CRect r;
      View()->GetWindowRect(r);
      return r;
    });
    h.Tap(view.right - 1 - bar / 2, view.bottom - 10);
    ASSERT_EQ(h.Query<int>([] { return GetMainFrame()->nonUsLocale; }) != 0, !metric);
    EXPECT_GE(firstLine().Find(metric ? u" mi" : u" km"), 0);
  });
  theNmeaReceiver.ResetFix();
}

// A route that leaves the screen northward for many records and comes back by the car: the
// part by the car is drawn, found from the record the car is on.
TEST(GuidanceWiring, TheDrawnPartOfALongRouteFollowsTheCar) {
  using directions_test::At;
  constexpr int kLegRecords = 60, kBack = 4;
  std::vector<directions_test::Road> roads;
  auto road = [&roads](tgxwrite::Point a, tgxwrite::Point b) {
    roads.push_back(directions_test::R({a, b}, "3 D    2", "TIE " + std::to_string(roads.size())));
  };
  for (int j = 0; j < kLegRecords; ++j) road(At(0, j), At(0, j + 1));
  road(At(0, kLegRecords), At(kBack, kLegRecords));
  for (int j = kLegRecords; j > 0; --j) road(At(kBack, j), At(kBack, j - 1));
  const size_t carRecord = roads.size() - 1;
  for (int i = kBack; i < kBack + kLegRecords; ++i) road(At(i, 0), At(i + 1, 0));
  directions_test::TestMap map(roads);
  ASSERT_TRUE(map.error().empty()) << map.error();
  std::vector<RouteRecord> records;
  for (size_t i = 0; i < roads.size(); ++i) records.push_back(map.Whole(i));

  SampleTown town;
  Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
    std::unique_ptr<RouteOnView> onView;
    h.Do([&] {
      onView = std::make_unique<RouteOnView>(View(), map, records);
      View()->BuildDirections(0);
      GetMainFrame()->gpsOn = 1;
      View()->SetScale(16);
      View()->matchedRow = static_cast<int>(carRecord);
      theNmeaReceiver.simulationRestart = 0;
      // Halfway along the car's record, heading south.
      const tgxwrite::Point car = At(kBack, 0);
      theNmeaReceiver.Publish(FixAt(BinPoint{car.x, car.y + directions_test::kBlock / 2}, 180, 20));
    });
    ASSERT_EQ(h.Query<int>([] { return View()->directions.rowCount; }), static_cast<int>(roads.size()));
    Tick(h);
    EXPECT_EQ(h.Query<int>([] { return View()->routeState.currentIndex; }), static_cast<int>(carRecord));
    h.Do([] { View()->Redraw(); });
    h.Advance(10);
    const COLORREF route = h.Query<COLORREF>([] { return View()->routeColour; });
    const Host::Capture screen = h.CaptureScreen();
    int routePixels = 0;
    for (int y = 0; y < 320; ++y)
      for (int x = 0; x < 240; ++x) routePixels += screen.Pixel(x, y) == route ? 1 : 0;
    EXPECT_GT(routePixels, 200);
    EXPECT_TRUE(Shoot(h, "route-follows-the-car.png"));
    h.Do([&] {
      GetMainFrame()->gpsOn = 0;
      onView.reset();
    });
  });
  theNmeaReceiver.ResetFix();
}

// The settings file as a write leaves it: its inode and time of change, none without a file.
std::tuple<ino_t, time_t, long> ProfileFile(const SampleTown& town) {
  struct stat s {};
  if (::stat((town.root.Path() / "registry.ini").c_str(), &s) != 0) return {};
  return {s.st_ino, s.st_ctim.tv_sec, s.st_ctim.tv_nsec};
}

// Each profile write replaces the file: ticks and paints along the route leave it alone
// while the panel's mode stays, and a new mode is written once.
TEST(GuidanceWiring, ThePanelModeIsWrittenOnlyWhenItChanges) {
  SampleTown town;
  Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
    RouteAcrossTown(h);
    h.Do([] { GetMainFrame()->naviView = 1; });
    FixOnTheFirstRow(h);
    const auto before = ProfileFile(town);
    for (int i = 0; i < 5; ++i) {
      Tick(h);
      h.Do([] { View()->Invalidate(); });
      h.Advance(10);
    }
    EXPECT_EQ(ProfileFile(town), before);
    h.Do([] { View()->OnCycleNaviView(); });
    EXPECT_NE(ProfileFile(town), before);
    EXPECT_EQ(h.Query<int>([] { return AfxGetApp()->GetProfileInt(u"Settings", u"NaviView", 0); }), 3);
    h.Do([] { GetMainFrame()->gpsOn = 0; });
  });
  theNmeaReceiver.ResetFix();
}

// When the simulated drive ends, the map is drawn afresh: the panel's place is map again and
// the buttons come back down, as a full drawing shows them.
TEST(GuidanceWiring, TheMapIsDrawnAfreshWhenTheDriveEnds) {
  SampleTown town;
  Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
    RouteAcrossTown(h);
    h.Do([] { GetMainFrame()->naviView = 1; });
    Command(h, kSimulationCommand);
    for (int s = 0; s < 3; ++s) h.Advance(1000);
    ASSERT_EQ(h.Query<int>([] { return View()->naviMode; }), 1);
    Command(h, kSimulationCommand);
    ASSERT_EQ(h.Query<int>([] { return GetMainFrame()->simulationOn; }), 0);
    h.Advance(10);
    const Host::Capture shown = h.CaptureScreen();
    h.Do([] { View()->Redraw(); });
    h.Advance(10);
    EXPECT_TRUE(h.CaptureScreen().pixels == shown.pixels);
  });
  theNmeaReceiver.ResetFix();
}

// A route whose rows could not be built has nothing to guide along: its simulated drive
// stops with the reason rather than arriving after the first piece.
TEST(GuidanceWiring, ADriveAlongARouteWithoutRowsStopsWithTheReason) {
  SampleTown town;
  directions_test::TestMap map{std::string(KAVIO_SAMPLE_MAP)};
  const std::vector<RouteRecord> records = map.FindInTown(-700, -300, 500, 600);
  ASSERT_FALSE(records.empty());
  std::vector<RouteRecord> many(40000, records.front());
  Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
    std::unique_ptr<RouteOnView> onView;
    h.Do([&] {
      onView = std::make_unique<RouteOnView>(View(), map, many);
      GetMainFrame()->voiceStyle = 1;
      View()->BuildDirections(0);
    });
    ASSERT_EQ(h.TopDialogId(), IDD_MESSAGE);
    h.Tap(h.ControlCentre(IDOK));
    ASSERT_EQ(h.Query<int>([] { return View()->directions.rowCount; }), 0);
    h.TakeSounds();
    Command(h, kSimulationCommand);
    for (int s = 0; s < 3 && h.ModalDepth() == 0; ++s) h.Advance(1000);
    ASSERT_EQ(h.TopDialogId(), IDD_MESSAGE);
    EXPECT_EQ(h.ControlText(IDC_MESSAGE_TEXT), CString(u"Creating tracking list failed."));
    EXPECT_EQ(h.Query<int>([] { return GetMainFrame()->simulationOn; }), 0);
    h.Tap(h.ControlCentre(IDOK));
    for (const platform::SoundEvent& e : h.TakeSounds()) EXPECT_LT(e.name.Find(u"dest.wav"), 0);
    h.Do([&] { onView.reset(); });
  });
  theNmeaReceiver.ResetFix();
}

}  // namespace
