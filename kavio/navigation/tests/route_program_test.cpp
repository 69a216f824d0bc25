// Routes through the running program on the sample town: the route commands with their
// enable rules, the sounds, the fits, and the way from three empty tries to the question when
// the destination lies on a motorway that No Hwy closes.
#include <gtest/gtest.h>

#include <filesystem>

#include "frame/kavio_app.h"
#include "frame/main_frame.h"
#include "frame/map_view.h"
#include "frame/utility.h"
#include "resources/resource.h"
#include "testhost/host.h"
#include "tests/sample_town_root.h"
#include "town_layout.h"
#include "town_picks.h"
#include "ui/afxshell.h"

using testhost::Host;

namespace {

// Two corners of the town's grid, and a point on the motorway clear of its ramps.
constexpr double kSouthWest[2] = {-700, -300};
constexpr double kNorthEast[2] = {500, 600};
constexpr double kOnMotorway[2] = {4000, 1800};
// Map units within which a reversed end is the same place.
constexpr LONG kSameEnd = 200;
// The request mode the route option No Hwy gives.
constexpr int32_t kNoHighwayMode = 4;

CMapView* View() { return GetMainFrame()->MapView(); }

using kaviotest::SampleTown;

bool Enabled(UINT id) {
  CCmdUI ui;
  ui.m_nID = id;
  View()->OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &ui);
  return ui.m_bEnabled;
}

void Command(UINT id) { GetMainFrame()->SendMessage(WM_COMMAND, id); }

std::vector<CString> SoundsPlayed(Host& h, size_t* beeps) {
  std::vector<CString> files;
  *beeps = 0;
  for (const platform::SoundEvent& e : h.TakeSounds()) {
    if (e.name.IsEmpty()) {
      *beeps += e.beep == MB_ICONEXCLAMATION ? 1 : 0;
    } else {
      EXPECT_FALSE(e.synchronous) << e.name.ToUtf8();
      files.push_back(e.name);
    }
  }
  return files;
}

// Every point of the route lies in the visible area.
bool RouteFitsTheView() {
  CMapView* view = View();
  for (const RouteRecord& r : view->routeState.route) {
    BinPoint* points = nullptr;
    const int n =
        TgxBinFeaturePoints(view->reader, r.ref.key, r.ref.source | uint32_t{r.ref.part} << 16,
                            r.feature | uint32_t{r.firstPoint} << 16, r.lastPoint | uint32_t{r.flags} << 16, &points);
    for (int k = 0; k < n; ++k) {
      POINT s;
      view->MapToScreen(points[k].x, points[k].y, s);
      if (!view->proj.extents.PtInRect(CPoint(s.x, s.y))) return false;
    }
  }
  return true;
}

TEST(RouteProgram, NewFullReverseAndClearRouteOnTheSampleTown) {
  SampleTown town;
  Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
    EXPECT_FALSE(h.Query<bool>([] { return Enabled(ID_ROUTE_NEW); }));
    // As a double tap on a street and "Set as:" make them.
    h.Do([] {
      ASSERT_EQ(View()->SetOriginAtPoint(townmap::at(kSouthWest[0], kSouthWest[1])), 1);
      ASSERT_EQ(View()->SetDestinationAtPoint(townmap::at(kNorthEast[0], kNorthEast[1])), 1);
    });
    EXPECT_TRUE(h.Query<bool>([] { return Enabled(ID_ROUTE_NEW); }));
    EXPECT_FALSE(h.Query<bool>([] { return Enabled(ID_VIEW_FULL_ROUTE); }));

    h.Do([] { Command(ID_ROUTE_NEW); });
    EXPECT_EQ(h.ModalDepth(), 0u);
    const int count = h.Query<int>([] { return View()->routeState.routeCount; });
    ASSERT_GT(count, 1);
    EXPECT_EQ(h.Query<int>([] { return View()->statusLineShown; }), 0);
    EXPECT_EQ(h.Query<int>([] { return ui::WaitCursorDepth(); }), 0);
    size_t beeps = 0;
    EXPECT_EQ(SoundsPlayed(h, &beeps), std::vector<CString>{u"Alarm2.wav"});
    EXPECT_EQ(beeps, 0u);
    EXPECT_TRUE(h.Query<bool>([] { return Enabled(ID_ROUTE_REVERSE) && Enabled(ID_VIEW_FULL_ROUTE); }));
    // The directions are built from it.
    EXPECT_GT(h.Query<int>([] { return View()->directions.rowCount; }), 1);

    h.Do([] { Command(ID_VIEW_FULL_ROUTE); });
    EXPECT_TRUE(h.Query<bool>([] { return RouteFitsTheView(); }));
    EXPECT_EQ(h.Query<int>([] { return View()->proj.fittingRoute; }), 0);
    std::filesystem::create_directories(KAVIO_SCREENSHOT_DIR);
    EXPECT_TRUE(h.Screenshot(std::string(KAVIO_SCREENSHOT_DIR) + "/full-route.png"));

    // The ends change places, each on the roads at the other's point.
    const BinPoint from = h.Query<BinPoint>([] { return View()->routeState.origin.point; });
    const BinPoint to = h.Query<BinPoint>([] { return View()->routeState.destination.point; });
    h.Do([] { Command(ID_ROUTE_REVERSE); });
    EXPECT_EQ(h.ModalDepth(), 0u);
    EXPECT_TRUE(h.Query<bool>([&] {
      const RouteState& r = View()->routeState;
      return MapDistance(r.destination.point.x, r.destination.point.y, from.x, from.y) < kSameEnd &&
             MapDistance(r.origin.point.x, r.origin.point.y, to.x, to.y) < kSameEnd;
    }));
    EXPECT_GT(h.Query<int>([] { return View()->routeState.routeCount; }), 1);
    EXPECT_EQ(SoundsPlayed(h, &beeps), std::vector<CString>{u"Alarm2.wav"});

    h.Do([] { Command(ID_CLEAR_ROUTE); });
    EXPECT_EQ(h.Query<int>([] { return View()->routeState.routeCount; }), 0);
    EXPECT_EQ(h.Query<int>([] { return View()->routeState.origin.count + View()->routeState.destination.count; }), 0);
    EXPECT_FALSE(h.Query<bool>([] { return Enabled(ID_ROUTE_REVERSE) || Enabled(ID_ROUTE_NEW); }));
  });
}

// With No Hwy a destination on the motorway is closed to the search: three empty tries, the
// question, and a reference route that is refused too, since it keeps the route option.
TEST(RouteProgram, AMotorwayDestinationUnderNoHwyGivesThreeTriesTheQuestionAndNoRoute) {
  SampleTown town;
  Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
    h.Do([] {
      View()->routeState.origin = kaviotest::RoadsAt(View(), kSouthWest[0], kSouthWest[1]);
      View()->routeState.destination = kaviotest::RoadsAt(View(), kOnMotorway[0], kOnMotorway[1]);
      View()->ApplyRouteOption(kaviotest::kNoHighwayOption);
    });
    ASSERT_GT(h.Query<int>([] { return View()->routeState.destination.count; }), 0);
    h.Do([] { Command(ID_ROUTE_NEW); });
    ASSERT_EQ(h.TopDialogId(), IDD_MESSAGE);
    EXPECT_EQ(h.ControlText(IDC_MESSAGE_TEXT).Find(u"Could not find a route!"), 0);
    size_t beeps = 0;
    EXPECT_TRUE(SoundsPlayed(h, &beeps).empty());
    EXPECT_EQ(beeps, 3u);
    EXPECT_EQ(h.Query<int>([] { return View()->statusLineShown; }), 1);
    h.Tap(h.ControlCentre(IDOK));  // yes

    ASSERT_EQ(h.ModalDepth(), 1u);
    EXPECT_EQ(h.ControlText(IDC_STATIC),
              CString(u"The PathwerkFind() failed to find a route after\n4 thorough attempts."));
    h.Tap(h.ControlCentre(IDOK));
    EXPECT_EQ(h.ModalDepth(), 0u);
    EXPECT_EQ(h.Query<int>([] { return View()->routeState.routeCount; }), 0);
    EXPECT_EQ(h.Query<int>([] { return View()->statusLineShown; }), 0);
    EXPECT_EQ(h.Query<int>([] { return ui::WaitCursorDepth(); }), 0);
    EXPECT_TRUE(SoundsPlayed(h, &beeps).empty());
    // The normal rules are back: the car's request with a parser of its own.
    EXPECT_TRUE(h.Query<bool>([] {
      const RouteRequest& request = View()->routeState.request;
      return request.config[0] == kConfigNoRestrictions && request.mode == kNoHighwayMode && request.parser != nullptr;
    }));
  });
}

// A refused start or end ends the calculation with the status line hidden and no wait
// cursor; the GPS position is snapped to the roads near it.
TEST(RouteProgram, RefusedStartsAndEndsLeaveNoStatusLineOrWaitCursor) {
  SampleTown town;
  Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
    h.Do([] {
      View()->routeState.origin = kaviotest::RoadsAt(View(), kSouthWest[0], kSouthWest[1]);
      View()->routeState.destination = kaviotest::RoadsAt(View(), kNorthEast[0], kNorthEast[1]);
      View()->routeState.destination.candidates[0].ref.key ^= 0x5a5a5a5a;
    });
    EXPECT_FALSE(h.Query<bool>([] { return View()->CalculateRoute(FALSE, FALSE, 0, 0) != FALSE; }));
    EXPECT_EQ(h.ModalDepth(), 0u);
    EXPECT_EQ(h.Query<int>([] { return View()->statusLineShown; }), 0);
    EXPECT_EQ(h.Query<int>([] { return ui::WaitCursorDepth(); }), 0);

    // Without an origin the user is told to pick one.
    h.Do([] { View()->routeState.origin = RouteEnd{}; });
    h.Do([] { View()->CalculateRoute(FALSE, FALSE, 0, 0); });
    ASSERT_EQ(h.TopDialogId(), IDD_MESSAGE);
    // The box shows the line break as one.
    const CString text = h.ControlText(IDC_MESSAGE_TEXT);
    EXPECT_EQ(text.Find(u"Please enable GPS"), 0);
    EXPECT_GT(text.Find(u"or pick a starting point"), 0);
    h.Tap(h.ControlCentre(IDOK));
    EXPECT_EQ(h.Query<int>([] { return ui::WaitCursorDepth(); }), 0);

    // The GPS as the start: far from every road it is refused with a beep, on a street the
    // roads near it become the origin.
    h.TakeSounds();
    const BinPoint far = townmap::at(-20000, -20000);
    h.Do([far] { View()->CalculateRoute(TRUE, TRUE, far.x, far.y); });
    ASSERT_EQ(h.TopDialogId(), IDD_MESSAGE);
    EXPECT_EQ(h.ControlText(IDC_MESSAGE_TEXT).Find(u"GPS position is not near any road"), 0);
    h.Tap(h.ControlCentre(IDOK));
    size_t beeps = 0;
    SoundsPlayed(h, &beeps);
    EXPECT_EQ(beeps, 1u);
    h.Do([] { View()->routeState.destination = kaviotest::RoadsAt(View(), kNorthEast[0], kNorthEast[1]); });
    const BinPoint start = townmap::at(kSouthWest[0], kSouthWest[1]);
    EXPECT_TRUE(h.Query<bool>([start] { return View()->CalculateRoute(TRUE, TRUE, start.x, start.y) != FALSE; }));
    EXPECT_GT(h.Query<int>([] { return View()->routeState.snapHits.count; }), 0);
    // Each road found is left by its open directions.
    EXPECT_GE(h.Query<int>([] { return View()->routeState.origin.count; }),
              h.Query<int>([] { return View()->routeState.snapHits.count; }));
  });
}

// The route option and the vehicle settings make the request the callbacks read: without a
// vehicle it is a car's, with no vehicle restrictions.
TEST(RouteProgram, RouteOptionsAndVehicleSettingsMakeTheRequest) {
  SampleTown town;
  Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
    h.Do([] {
      CMapView* view = View();
      CMainFrame* frame = GetMainFrame();
      struct Case {
        int option, avoidTolls, configured;
        int32_t mode, extraMode, config, vehicleWord;
        char vehicleClass;
        int avoidTollsAfter;
      } const cases[] = {
          {0, 0, 0, 0, 0, kConfigNoRestrictions, 1, ' ', 0},
          {0, 1, 0, 0, 6, kConfigNoRestrictions, 1, ' ', 1},
          {1, 1, 0, 2, 0, kConfigNoRestrictions, 1, ' ', 1},
          {2, 0, 0, 4, 0, kConfigNoRestrictions, 1, ' ', 0},
          // A vehicle turns toll roads off first.
          {0, 0, 1, 0, 6, kConfigVehicle, 3, 'T', 1},
      };
      for (const Case& c : cases) {
        SCOPED_TRACE(c.option * 100 + c.avoidTolls * 10 + c.configured);
        frame->avoidTolls = c.avoidTolls;
        view->routeState.vehicle = VehicleSettings{c.configured, 3, 12, 'T'};
        view->ApplyRouteOption(c.option);
        const RouteRequest& request = view->routeState.request;
        EXPECT_EQ(request.mode, c.mode);
        EXPECT_EQ(request.extraMode, c.extraMode);
        EXPECT_EQ(request.config[0], c.config);
        EXPECT_EQ(request.configCount, 1);
        EXPECT_EQ(request.vehicleWord, c.vehicleWord);
        EXPECT_EQ(request.vehicleValue, c.configured ? 12 : 0);
        EXPECT_EQ(request.vehicleClass, c.vehicleClass);
        EXPECT_EQ(frame->avoidTolls, c.avoidTollsAfter);
        // Each request has a parser of its own; the old one is destroyed (the leak check at
        // the end of the run would report it otherwise).
        EXPECT_NE(request.parser, nullptr);
      }
    });
  });
}

// Fitting a box: a box of one point and a visible area without size only centre the view.
TEST(RouteProgram, ZoomToRectKeepsTheScaleWithoutSizes) {
  SampleTown town;
  Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
    h.Do([] {
      CMapView* view = View();
      const BinPoint p = townmap::at(300, 200);
      const int scale = view->proj.scale;
      view->ZoomToRect(p.x, p.y, p.x, p.y, 1.2);
      EXPECT_EQ(view->proj.scale, scale);
      EXPECT_EQ(view->proj.centreX, p.x);
      EXPECT_EQ(view->proj.centreY, p.y);

      const CRect extents = view->proj.extents;
      view->proj.extents = CRect(0, 0, 0, 0);
      view->ZoomToRect(p.x - 5000, p.y - 5000, p.x + 5000, p.y + 5000, 1.2);
      EXPECT_EQ(view->proj.scale, scale);
      view->proj.extents = extents;
      view->ZoomToRect(p.x - 5000, p.y - 5000, p.x + 5000, p.y + 5000, 1.2);
      EXPECT_NE(view->proj.scale, scale);
      EXPECT_EQ(view->ZoomToFeatures(nullptr, 0, 1.2), 0x8000000);
    });
  });
}

}  // namespace
