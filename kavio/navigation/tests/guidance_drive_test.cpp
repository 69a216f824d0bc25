// A simulated drive across the sample town on the running program: the route command with
// the program's own request, the simulation command, and the clock advanced a second at a
// time. From the motorway south of the interchange to a street west of the market square: the
// exit to the right, a left turn onto US-23, the roundabout left at its second exit, a
// right turn onto the destination's street, the destination.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <vector>

#include "frame/kavio_app.h"
#include "frame/map_units.h"
#include "guidance_ui.h"
#include "navigation/nmea_receiver.h"
#include "nmea_support.h"
#include "places/tests/receiver_walks.h"
#include "pseudo_terminal.h"
#include "resources/resource.h"
#include "town_layout.h"
#include "town_picks.h"
#include "ui/drawlog.h"

using testhost::Host;
using namespace guidance_test;

namespace {

constexpr UINT kSimulationCommand = 36300;
constexpr UINT kReplayKey = 0xFFF6;
constexpr int kLongestDriveSeconds = 900;
constexpr size_t kToGoSampleSeconds = 30;
const double kOrigin[2] = {4000, -2000};  // on I-75, northbound
// On Haapakuja, the fourth street north off Keskuskatu beyond the roundabout.
const double kHaapakuja[2] = {-400, 150};

void Command(Host& h, UINT id) {
  h.Do([id] { GetMainFrame()->SendMessage(WM_COMMAND, id); });
}

// The drive's route, with the panel mode the simulation starts in.
void RouteTheDrive(Host& h, int panelMode, const double (&destination)[2] = kHaapakuja) {
  h.Do([panelMode, &destination] {
    CMapView* view = View();
    view->routeState.origin = kaviotest::RoadsAt(view, kOrigin[0], kOrigin[1]);
    // As a double tap on the street sets it.
    ASSERT_EQ(view->SetDestinationAtPoint(townmap::at(destination[0], destination[1])), 1);
    GetMainFrame()->naviView = panelMode;
  });
  Command(h, ID_ROUTE_NEW);
}

struct Heard {
  std::u16string file;  // without the voice folder
  bool synchronous;
  bool operator==(const Heard&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Heard& h) {
  return out << CString(h.file.c_str()).ToUtf8() << (h.synchronous ? " (waits)" : "");
}

struct PanelMoment {
  CString name, distance, toGo, driven;
  int row;
};

PanelMoment Panel() {
  const CMapView* v = View();
  return {v->navPanel.NameText(), v->navPanel.DistanceText(), v->navPanel.ToGoText(), v->navPanel.SecondNameText(),
          v->currentDirectionRow};
}

bool EntryWith(const DirectionSet& set, int turn, int kind) {
  for (int i = 0; i < set.rowCount; ++i)
    if (set.rows[static_cast<size_t>(i)].turn == turn && set.rows[static_cast<size_t>(i)].roadKind == kind) return true;
  return false;
}

// The destinations of the drive, each with the prompts heard on the way. Koivurinne is a
// faster street than Haapakuja: the drive covers its two segments in a tick each, so the
// last position of the drive is the only one near enough to arrive.
struct DriveTo {
  const char* street;
  const double (&at)[2];
  std::vector<Heard> heard;
};

const double kKoivurinne[2] = {-500, 150};

const std::vector<Heard> kToTheRoundaboutExit = {
    {u"hwyext2.wav", true}, {u"onrt.wav", false},                            // the exit, on the right
    {u"Alarm2.wav", false},                                                  // passing it
    {u"ltrn1.wav", false},  {u"ltrn2.wav", false},  {u"Alarm2.wav", false},  // left onto US-23
    {u"rndabt.wav", false}, {u"rndabt.wav", false},                          // the roundabout ahead
    {u"Alarm2.wav", true},  {u"2ext.wav", false},   {u"Alarm2.wav", false},  // its second exit
};

std::vector<Heard> Then(std::vector<Heard> heard, std::initializer_list<Heard> more) {
  heard.insert(heard.end(), more);
  return heard;
}

TEST(GuidanceDrive, SimulatedDriveThroughTheTownSpeaksEveryManoeuvreAndArrives) {
  const DriveTo drives[] = {
      {"Haapakuja", kHaapakuja,
       Then(kToTheRoundaboutExit, {{u"rtrn2.wav", false}, {u"Alarm2.wav", false}, {u"dest.wav", false}})},
      // Its right turn comes farther from the roundabout: both warnings.
      {"Koivurinne", kKoivurinne,
       Then(kToTheRoundaboutExit,
            {{u"rtrn1.wav", false}, {u"rtrn2.wav", false}, {u"Alarm2.wav", false}, {u"dest.wav", false}})},
  };
  SampleTown town;
  Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
    bool shot = false;
    for (const DriveTo& drive : drives) {
      SCOPED_TRACE(drive.street);
      RouteTheDrive(h, 1, drive.at);
      ASSERT_GT(h.Query<int>([] { return View()->routeState.routeCount; }), 0);
      EXPECT_TRUE(h.Query<bool>([] {
        const DirectionSet& d = View()->directions;
        return EntryWith(d, kTurnKeepRight, kRoadHighway) && EntryWith(d, kTurnLeft, kRoadLink) &&
               EntryWith(d, kTurnRoundabout, kRoadRamp) && EntryWith(d, kTurnRight, kRoadRamp);
      }));
      h.TakeSounds();

      Command(h, kSimulationCommand);
      EXPECT_TRUE(h.Query<bool>([] { return GetMainFrame()->simulationOn && GetMainFrame()->gpsOn; }));
      std::vector<Heard> heard;
      std::vector<PanelMoment> panel;
      for (int s = 0; s < kLongestDriveSeconds && h.Query<int>([] { return GetMainFrame()->simulationOn; }); ++s) {
        h.Advance(1000);
        for (const platform::SoundEvent& e : h.TakeSounds()) {
          const std::u16string& name = e.name.str();
          heard.push_back({name.substr(name.rfind(u'\\') + 1), e.synchronous});
        }
        panel.push_back(h.Query<PanelMoment>([] { return Panel(); }));
        if (!shot && !heard.empty()) {
          // The first manoeuvre, in each panel mode.
          shot = true;
          for (int mode = 1; mode <= 3; ++mode) {
            h.Do([mode] {
              // As the panel's mode key leaves it: the map's centre out of the panel, on the position.
              CMapView* view = View();
              view->UpdateNavPanel(TRUE, mode);
              view->SetExtents(view->proj.client.left, view->proj.client.top, view->proj.client.right,
                               view->proj.client.bottom);
              view->SetCenter(view->routeState.gpsPosition.x, view->routeState.gpsPosition.y);
              view->Redraw();
            });
            h.Advance(10);
            EXPECT_TRUE(Shoot(h, "guidance-first-manoeuvre-mode" + std::to_string(mode) + ".png"));
          }
          h.Do([] { View()->UpdateNavPanel(TRUE, 1); });
          // The replay key says the prompt again, in its second warning's words.
          std::vector<Heard> replayed;
          ASSERT_TRUE(h.TakeSounds().empty());
          h.Key(kReplayKey);
          for (const platform::SoundEvent& e : h.TakeSounds()) {
            const std::u16string& name = e.name.str();
            replayed.push_back({name.substr(name.rfind(u'\\') + 1), e.synchronous});
          }
          EXPECT_EQ(replayed, (std::vector<Heard>{{u"hwyext2.wav", true}, {u"onrt.wav", false}}));
        }
      }
      EXPECT_EQ(heard, drive.heard);
      EXPECT_EQ(h.Query<int>([] { return GetMainFrame()->simulationOn + GetMainFrame()->gpsOn; }), 0);
      EXPECT_EQ(h.Query<char>([] { return theNmeaReceiver.Snapshot().status; }), '0');
      // A simulated arrival keeps the route.
      EXPECT_GT(h.Query<int>([] { return View()->routeState.routeCount; }), 0);

      // The panel: the street to turn onto, the distance shrinking along an entry, the to-go line.
      ASSERT_GT(panel.size(), 100u);
      EXPECT_EQ(panel[2].name, CString(u"Ramp to US-23"));
      double lastDistance = 1e9, lastToGo = 1e9;
      int alongUs23 = 0;
      // The to-go figure may step back by a row at a manoeuvre; half a minute apart it shrinks.
      for (size_t i = 0; i < panel.size(); i += kToGoSampleSeconds) {
        const double toGo = std::atof(panel[i].toGo.ToUtf8().c_str());
        EXPECT_LT(toGo, lastToGo) << panel[i].row;
        lastToGo = toGo;
      }
      for (const PanelMoment& p : panel) {
        if (p.name != CString(u"Roundabout - TORIKIERTO")) continue;
        const double distance = std::atof(p.distance.ToUtf8().c_str());
        EXPECT_LE(distance, lastDistance) << p.row;
        lastDistance = distance;
        ++alongUs23;
      }
      EXPECT_GT(alongUs23, 100);
      // Past the roundabout the street driven is the street, not the exit's instruction.
      EXPECT_TRUE(std::none_of(panel.begin(), panel.end(),
                               [](const PanelMoment& p) { return p.driven.Find(u"EXIT at") >= 0; }));
      EXPECT_TRUE(std::any_of(panel.begin(), panel.end(),
                              [](const PanelMoment& p) { return p.driven == CString(u"KESKUSKATU"); }));
      // The next manoeuvre never lies farther away than the destination.
      for (const PanelMoment& p : panel)
        EXPECT_LE(std::atof(p.distance.ToUtf8().c_str()), std::atof(p.toGo.ToUtf8().c_str()))
            << "row " << p.row << ": " << p.distance.ToUtf8() << " with " << p.toGo.ToUtf8() << " to go";
      EXPECT_LT(lastDistance, 0.1);
      EXPECT_TRUE(std::any_of(panel.begin(), panel.end(),
                              [](const PanelMoment& p) { return p.name == CString(u"2nd EXIT at KESKUSKATU"); }));
    }

    // Again, and a new route while it runs: the old route's records are freed, and the
    // sanitizers would see a drive that went on over them.
    Command(h, kSimulationCommand);
    h.Advance(3000);
    EXPECT_EQ(h.Query<DWORD>([] { return theNmeaReceiver.simulationRestart; }), 0u);
    Command(h, ID_ROUTE_NEW);
    ASSERT_GT(h.Query<int>([] { return View()->routeState.routeCount; }), 0);
    h.Advance(3000);
    // And the route cleared while the drive runs: it stops first.
    if (!h.Query<int>([] { return GetMainFrame()->simulationOn; })) Command(h, kSimulationCommand);
    h.Advance(2000);
    Command(h, ID_CLEAR_ROUTE);
    EXPECT_EQ(h.Query<int>([] { return GetMainFrame()->simulationOn; }), 0);
    EXPECT_FALSE(h.Query<bool>([] { return View()->routeSimulator.IsDriving() != FALSE; }));
    h.TakeSounds();
    h.Advance(3000);
    h.Do([] { View()->SendMessage(WM_TIMER, kGuidanceTimer); });
    EXPECT_TRUE(h.TakeSounds().empty());
  });
  theNmeaReceiver.ResetFix();
}

// One pixel of the GPS cursor, on the device screen.
struct CursorPixel {
  int x, y;
  COLORREF colour;
};

// The pixels that `draw` gives in the view, in device screen coordinates: those it draws
// alike over black and over white (the edges that it mixes with the map are left out).
template <class Draw>
std::vector<CursorPixel> DrawnPixels(Draw draw) {
  CMapView* view = View();
  const CRect client = view->proj.client;
  CClientDC screen(view);
  CDC over[2];
  CBitmap bitmaps[2];
  const COLORREF grounds[2] = {RGB(0, 0, 0), RGB(255, 255, 255)};
  for (int i = 0; i < 2; ++i) {
    over[i].CreateCompatibleDC(&screen);
    bitmaps[i].CreateCompatibleBitmap(&screen, client.Width(), client.Height());
    over[i].SelectObject(&bitmaps[i]);
    over[i].FillSolidRect(0, 0, client.Width(), client.Height(), grounds[i]);
    draw(&over[i]);
  }
  POINT origin{0, 0};
  view->ClientToScreen(&origin);
  std::vector<CursorPixel> pixels;
  for (int y = 0; y < client.Height(); ++y)
    for (int x = 0; x < client.Width(); ++x) {
      const COLORREF c = over[0].GetPixel(x, y);
      if (c != grounds[0] && c == over[1].GetPixel(x, y)) pixels.push_back({x + origin.x, y + origin.y, c});
    }
  return pixels;
}

// The GPS cursor's pixels at the cursor's present point.
std::vector<CursorPixel> CursorPixels() {
  CMapView* view = View();
  const POINT at = view->cursorPoint;
  const double course = theNmeaReceiver.Snapshot().course;
  return DrawnPixels([&](CDC* dc) { view->DrawGpsCursor(dc, course, at.x, at.y); });
}

// An icon's pixels where the last render drew it; empty when it drew none.
std::vector<CursorPixel> IconPixels(UINT icon) {
  CMapView* view = View();
  ui::DrawRecorder recorder;
  view->Redraw();
  const std::vector<ui::DrawCall> drawn = recorder.Icons(icon);
  if (drawn.empty()) return {};
  const POINT at = drawn.back().points[0];
  return DrawnPixels([&](CDC* dc) { dc->DrawIcon(at.x, at.y, AfxLoadIcon(icon)); });
}

// The view's rectangle in device screen coordinates.
CRect OnScreen(CRect r) {
  POINT origin{0, 0};
  View()->ClientToScreen(&origin);
  r.OffsetRect(origin.x, origin.y);
  return r;
}

// How many of the pixels lie inside the Menu or the Save Place button.
size_t PixelsUnderTheButtons(Host& h, const std::vector<CursorPixel>& pixels) {
  const std::vector<CRect> buttons = h.Query<std::vector<CRect>>([] {
    return std::vector<CRect>{OnScreen(ScreenButtonRect(View()->proj, ScreenButton::kMenu)),
                              OnScreen(ScreenButtonRect(View()->proj, ScreenButton::kSavePlace))};
  });
  return static_cast<size_t>(std::count_if(pixels.begin(), pixels.end(), [&](const CursorPixel& p) {
    return std::any_of(buttons.begin(), buttons.end(), [&](const CRect& b) { return b.PtInRect(POINT{p.x, p.y}); });
  }));
}

// How many of the cursor's pixels the screen does not show as drawn.
size_t HiddenCursorPixels(Host& h, const std::vector<CursorPixel>& cursor) {
  const Host::Capture screen = h.CaptureScreen();
  return static_cast<size_t>(std::count_if(cursor.begin(), cursor.end(), [&](const CursorPixel& p) {
    return p.x < 0 || p.y < 0 || p.x >= screen.width || p.y >= screen.height || screen.Pixel(p.x, p.y) != p.colour;
  }));
}

// Rows of the view outside the panel that show nothing but white, on the device screen.
int WhiteMapRows(Host& h) {
  struct Layout {
    CRect view;
    int panelTop, panelBottom;
  };
  const Layout at = h.Query<Layout>([] {
    Layout l{};
    View()->GetWindowRect(l.view);
    l.panelTop = l.view.Height();
    for (int a = 0; a < CNavPanel::kAreas; ++a) {
      const CRect& r = View()->navPanel.AreaRect(static_cast<CNavPanel::Area>(a));
      l.panelTop = std::min<int>(l.panelTop, r.top);
      l.panelBottom = std::max<int>(l.panelBottom, r.bottom);
    }
    return l;
  });
  const Host::Capture screen = h.CaptureScreen();
  int rows = 0;
  for (int y = at.view.top; y < at.view.bottom; ++y) {
    if (y - at.view.top >= at.panelTop && y - at.view.top <= at.panelBottom) continue;
    bool white = true;
    for (int x = at.view.left; x < at.view.right && white; ++x) white = screen.Pixel(x, y) == RGB(255, 255, 255);
    rows += white ? 1 : 0;
  }
  return rows;
}

// The car during guidance, without the panel, in the strip and in the box, north up and
// heading up, on both screens: every pixel of the cursor shows, none lies under the panel.
// (In mode 3 the panel is the whole view.) Then the activation's full-screen frame: the view,
// its map and the panel follow it down.
TEST(GuidanceDrive, TheCarShowsWhollyAboveThePanelInEveryLayout) {
  constexpr int kSecondsBeforeLooking = 4;
  SampleTown town;
  for (const testhost::HostOptions screen : {testhost::HostOptions{240, 320}, testhost::HostOptions{320, 240}}) {
    const std::string shape = screen.width < screen.height ? "portrait" : "landscape";
    Host::RunProgram(
        theApp, {town.Map()},
        [&](Host& h) {
          RouteTheDrive(h, 1);
          ASSERT_GT(h.Query<int>([] { return View()->routeState.routeCount; }), 0);
          for (int headingUp : {0, 1}) {
            for (int mode : {0, 1, 2}) {
              const std::string layout =
                  shape + (headingUp ? " heading-up" : " north-up") + " mode " + std::to_string(mode);
              h.Do([=] {
                GetMainFrame()->naviView = mode;
                if (GetMainFrame()->headingUp != headingUp) GetMainFrame()->SendMessage(WM_COMMAND, ID_HEADING_UP);
              });
              Command(h, kSimulationCommand);
              for (int s = 0; s < kSecondsBeforeLooking; ++s) h.Advance(1000);
              ASSERT_EQ(h.Query<int>([] { return View()->naviMode; }), mode) << layout;
              const std::vector<CursorPixel> cursor = h.Query<std::vector<CursorPixel>>([] { return CursorPixels(); });
              EXPECT_GT(cursor.size(), 100u) << layout;
              EXPECT_EQ(HiddenCursorPixels(h, cursor), 0u) << layout;
              EXPECT_EQ(PixelsUnderTheButtons(h, cursor), 0u) << layout;
              EXPECT_TRUE(Shoot(h, "guidance-car-" + shape + (headingUp ? "-heading-up" : "") + "-mode" +
                                       std::to_string(mode) + ".png"));
              Command(h, kSimulationCommand);
            }
          }
          if (screen.width > screen.height) return;
          // Activated, the frame covers the whole screen: only the view's height grows.
          h.Do([] {
            GetMainFrame()->naviView = 2;
            if (GetMainFrame()->headingUp) GetMainFrame()->SendMessage(WM_COMMAND, ID_HEADING_UP);
          });
          Command(h, kSimulationCommand);
          for (int s = 0; s < kSecondsBeforeLooking; ++s) h.Advance(1000);
          h.Do([] { GetMainFrame()->SendMessage(WM_ACTIVATE, WA_ACTIVE); });
          ASSERT_EQ(h.Query<int>([] { return View()->proj.client.Height(); }), screen.height);
          EXPECT_EQ(WhiteMapRows(h), 0);
          EXPECT_EQ(h.Query<int>([] { return View()->navPanel.AreaRect(CNavPanel::kName).bottom; }), screen.height - 1);
          const std::vector<CursorPixel> cursor = h.Query<std::vector<CursorPixel>>([] { return CursorPixels(); });
          EXPECT_EQ(HiddenCursorPixels(h, cursor), 0u);
          EXPECT_TRUE(Shoot(h, "guidance-car-full-screen-mode2.png"));
          Command(h, kSimulationCommand);
        },
        screen);
  }
  theNmeaReceiver.ResetFix();
}

constexpr int kPreviousPage = 1038;

// Taps the row of the innermost open pop-up menu that shows `text`.
void TapMenuRow(Host& h, const char16_t* text) {
  const std::vector<ui::MenuRowInfo> rows = h.MenuRows();
  for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
    if (it->text == CString(text)) {
      ASSERT_TRUE(it->enabled) << CString(text).ToUtf8();
      h.Tap(it->rect.CenterPoint());
      return;
    }
  }
  FAIL() << "no menu row " << CString(text).ToUtf8();
}

// The map's Menu button where the screen shows it, the touch menu's back key to the full
// menu, then the rows.
void Choose(Host& h, std::initializer_list<const char16_t*> path) {
  const CRect menu = h.Query<CRect>([] { return OnScreen(ScreenButtonRect(View()->proj, ScreenButton::kMenu)); });
  h.Tap(menu.CenterPoint());
  ASSERT_EQ(h.TopDialogId(), IDD_BUTTON_MENU);
  h.Tap(h.ControlRect(kPreviousPage).CenterPoint());
  for (const char16_t* text : path) TapMenuRow(h, text);
}

// The route's points on the screen, from record `from` on.
std::vector<POINT> RouteOnScreen(int from) {
  CMapView* view = View();
  std::vector<POINT> shown;
  for (int i = std::max(from, 0); i < view->routeState.routeCount; ++i) {
    const RouteRecord& r = view->routeState.route[static_cast<size_t>(i)];
    BinPoint* points = nullptr;
    const int n = TgxBinFeaturePoints(view->reader, r.ref.key, r.ref.source | static_cast<uint32_t>(r.ref.part) << 16,
                                      r.feature | static_cast<uint32_t>(r.firstPoint) << 16,
                                      r.lastPoint | static_cast<uint32_t>(r.flags) << 16, &points);
    for (int k = 0; k < n && points; ++k) {
      POINT s;
      view->MapToScreen(points[k].x, points[k].y, s);
      shown.push_back(s);
    }
  }
  return shown;
}

// How far a screen point lies outside the uncovered rectangle, 0 inside it.
int Outside(const CRect& u, POINT p) {
  return std::max({static_cast<int>(u.left - p.x), static_cast<int>(p.x - (u.right - 1)), static_cast<int>(u.top - p.y),
                   static_cast<int>(p.y - (u.bottom - 1)), 0});
}

struct PlaceShown {
  int distance;  // pixels from the uncovered rectangle's middle
  size_t flagPixels, hiddenFlagPixels;
};

// View > Destination or View > Origin: the place in the middle of the uncovered rectangle,
// its flag whole on the screen.
PlaceShown ShowPlace(Host& h, const char16_t* row, UINT flag) {
  Choose(h, {u"View", row});
  const BinPoint place = h.Query<BinPoint>([flag] {
    const RouteState& s = View()->routeState;
    return flag == IDI_ORIGIN ? s.origin.point : s.destination.point;
  });
  const int distance = h.Query<int>([place] {
    POINT at;
    View()->MapToScreen(place.x, place.y, at);
    const CPoint middle = UncoveredRect(View()->proj).CenterPoint();
    return std::max(std::abs(static_cast<int>(at.x - middle.x)), std::abs(static_cast<int>(at.y - middle.y)));
  });
  const std::vector<CursorPixel> pixels = h.Query<std::vector<CursorPixel>>([flag] { return IconPixels(flag); });
  return {distance, pixels.size(), HiddenCursorPixels(h, pixels)};
}

// A simulated drive chosen from the menu, in the box panel, to its arrival; then the GPS
// views with the GPS off and back to the map; then the route and its ends asked for from the
// View menu, north up and heading up, on both screens. The car and the route ahead stay in
// the uncovered rectangle all the way; after the arrival the panel goes and the Menu and
// Save Place buttons go back down to the bottom; the route and the places asked for lie in
// the uncovered rectangle and the flags show.
TEST(GuidanceDrive, TheCarTheRouteAndThePlacesAskedForStayClearOfButtonsAndPanel) {
  constexpr int kLookEverySeconds = 5;
  constexpr int kNextStretch = 20;  // pixels along the route ahead of the car
  SampleTown town;
  for (const testhost::HostOptions screen : {testhost::HostOptions{240, 320}, testhost::HostOptions{320, 240}}) {
    const std::string shape = screen.width < screen.height ? "portrait" : "landscape";
    Host::RunProgram(
        theApp, {town.Map()},
        [&](Host& h) {
          RouteTheDrive(h, 2);
          ASSERT_GT(h.Query<int>([] { return View()->routeState.routeCount; }), 0);
          h.TakeSounds();
          Choose(h, {u"Tools", u"Simulation"});
          bool arrived = false;
          for (int s = 1; s <= kLongestDriveSeconds && !arrived; ++s) {
            h.Advance(1000);
            for (const platform::SoundEvent& e : h.TakeSounds()) arrived |= e.name.str().ends_with(u"dest.wav");
            if (arrived || s % kLookEverySeconds != 0) continue;
            const std::vector<CursorPixel> cursor = h.Query<std::vector<CursorPixel>>([] { return CursorPixels(); });
            EXPECT_EQ(HiddenCursorPixels(h, cursor), 0u) << shape << " at " << s << " s";
            EXPECT_EQ(PixelsUnderTheButtons(h, cursor), 0u) << shape << " at " << s << " s";
            // The route from the car's record on, for kNextStretch pixels of its length.
            const int outside = h.Query<int>([] {
              const CRect u = UncoveredRect(View()->proj);
              const std::vector<POINT> ahead = RouteOnScreen(View()->routeState.currentIndex);
              POINT last = View()->cursorPoint;
              double length = 0;
              int worst = 0;
              size_t nearest = 0;
              for (size_t i = 0; i < ahead.size(); ++i)
                if (std::hypot(ahead[i].x - last.x, ahead[i].y - last.y) <
                    std::hypot(ahead[nearest].x - last.x, ahead[nearest].y - last.y))
                  nearest = i;
              for (size_t i = nearest + 1; i < ahead.size() && length < kNextStretch; ++i) {
                length += std::hypot(ahead[i].x - last.x, ahead[i].y - last.y);
                last = ahead[i];
                if (length <= kNextStretch) worst = std::max(worst, Outside(u, last));
              }
              return worst;
            });
            EXPECT_EQ(outside, 0) << shape << " at " << s << " s";
            if (outside != 0 || HiddenCursorPixels(h, cursor) != 0)
              Shoot(h, "uncovered-" + shape + "-fault-" + std::to_string(s) + ".png");
          }
          ASSERT_TRUE(arrived) << shape;
          EXPECT_TRUE(Shoot(h, "uncovered-" + shape + "-arrived.png"));
          // The panel went: the buttons stand at the bottom of the view and show there.
          EXPECT_EQ(h.Query<int>([] { return View()->naviMode; }), 0) << shape;
          EXPECT_FALSE(h.Query<bool>([] { return View()->navPanel.Shown(); })) << shape;
          EXPECT_EQ(h.Query<int>([] {
            return ScreenButtonRect(View()->proj, ScreenButton::kMenu).bottom - View()->proj.client.bottom;
          }),
                    -2)
              << shape;
          const std::vector<CursorPixel> menuButton =
              h.Query<std::vector<CursorPixel>>([] { return IconPixels(IDI_BUTTON_MENU); });
          EXPECT_GT(menuButton.size(), 500u) << shape;
          EXPECT_EQ(HiddenCursorPixels(h, menuButton), 0u) << shape;

          // The satellite view and the GPS information view, by the menu and taps, and back.
          Choose(h, {u"View", u"GPS Information"});
          h.Tap(screen.width / 2, screen.height / 2);
          h.Tap(screen.width / 2, screen.height / 2);
          ASSERT_EQ(h.Query<int>([] { return GetMainFrame()->currentView; }), kMapViewIndex);
          EXPECT_EQ(h.Query<int>([] { return View()->naviMode; }), 0) << shape;
          EXPECT_EQ(h.Query<int>([] {
            return ScreenButtonRect(View()->proj, ScreenButton::kMenu).bottom - View()->proj.client.bottom;
          }),
                    -2)
              << shape;

          for (const bool headingUp : {false, true}) {
            const std::string layout = shape + (headingUp ? " heading-up" : " north-up");
            // The setting outlives the program: the key turns the view the way wanted.
            if (h.Query<int>([] { return View()->proj.headingUp; }) != (headingUp ? 1 : 0)) h.Key(0xFFF8);
            ASSERT_EQ(h.Query<int>([] { return View()->proj.headingUp; }), headingUp ? 1 : 0) << layout;
            Choose(h, {u"View", u"Full Route"});
            const std::vector<int> outside = h.Query<std::vector<int>>([] {
              const CRect u = UncoveredRect(View()->proj);
              std::vector<int> far;
              for (const POINT& p : RouteOnScreen(0))
                if (Outside(u, p) > 0) far.push_back(Outside(u, p));
              return far;
            });
            EXPECT_TRUE(outside.empty()) << layout << ": " << outside.size() << " route points outside";
            EXPECT_TRUE(Shoot(h, "uncovered-" + shape + (headingUp ? "-heading-up" : "") + "-full-route.png"));
            for (const auto& [row, flag] :
                 {std::pair{u"Origin", IDI_ORIGIN}, std::pair{u"Destination", IDI_DESTINATION}}) {
              const PlaceShown shown = ShowPlace(h, row, flag);
              EXPECT_LE(shown.distance, 2) << layout << " " << CString(row).ToUtf8();
              EXPECT_GT(shown.flagPixels, 50u) << layout << " " << CString(row).ToUtf8();
              EXPECT_EQ(shown.hiddenFlagPixels, 0u) << layout << " " << CString(row).ToUtf8();
            }
            EXPECT_TRUE(Shoot(h, "uncovered-" + shape + (headingUp ? "-heading-up" : "") + "-destination.png"));
          }
        },
        screen);
  }
  theNmeaReceiver.ResetFix();
}

// How far from where it was asked for each view lies `ticks` GPS ticks after View > `row`:
// for the full route the farthest of its points outside the uncovered rectangle, for a place
// its distance from that rectangle's middle.
template <class Tick>
int AskedViewDrift(Host& h, const char16_t* row, Tick tick) {
  Choose(h, {u"View", row});
  tick();
  tick();
  if (CString(row) == CString(u"Full Route")) {
    return h.Query<int>([] {
      const CRect u = UncoveredRect(View()->proj);
      int worst = 0;
      for (const POINT& p : RouteOnScreen(0)) worst = std::max(worst, Outside(u, p));
      return worst;
    });
  }
  const bool origin = CString(row) == CString(u"Origin");
  return h.Query<int>([origin] {
    const BinPoint place = origin ? View()->routeState.origin.point : View()->routeState.destination.point;
    POINT at;
    View()->MapToScreen(place.x, place.y, at);
    const CPoint middle = UncoveredRect(View()->proj).CenterPoint();
    return std::max(std::abs(static_cast<int>(at.x - middle.x)), std::abs(static_cast<int>(at.y - middle.y)));
  });
}

// The target button where the screen shows it: the map follows the car again.
template <class Tick>
void FollowTheCarAgain(Host& h, Tick tick) {
  const CRect target = h.Query<CRect>([] { return OnScreen(ScreenButtonRect(View()->proj, ScreenButton::kFollow)); });
  h.Tap(target.CenterPoint());
  tick();
  EXPECT_EQ(h.Query<int>([] { return View()->followGps; }), 1);
  EXPECT_EQ(h.Query<int>([] {
    POINT car;
    const BinPoint at = View()->routeState.gpsPosition;
    View()->MapToScreen(at.x, at.y, car);
    return Outside(UncoveredRect(View()->proj), car);
  }),
            0);
}

constexpr const char16_t* kAskedViews[] = {u"Full Route", u"Destination", u"Origin"};
constexpr int kPlaceSlack = 2;  // pixels: a place lies this near the uncovered rectangle's middle

// The views of the View menu asked for while the position is followed stay two ticks later,
// in a simulated drive (guidance goes on under them) and with a receiver standing still,
// until the target button brings the car back.
TEST(GuidanceDrive, TheViewsAskedForHoldWhileThePositionIsFollowed) {
  SampleTown town;
  for (const testhost::HostOptions screen : {testhost::HostOptions{240, 320}, testhost::HostOptions{320, 240}}) {
    const std::string shape = screen.width < screen.height ? "portrait" : "landscape";
    Host::RunProgram(
        theApp, {town.Map()},
        [&](Host& h) {
          RouteTheDrive(h, 1);
          ASSERT_GT(h.Query<int>([] { return View()->routeState.routeCount; }), 0);
          Choose(h, {u"Tools", u"Simulation"});
          for (int s = 0; s < 5; ++s) h.Advance(1000);
          const auto tick = [&h] { h.Advance(1000); };
          const int rowBefore = h.Query<int>([] { return View()->currentDirectionRow; });
          for (const char16_t* row : kAskedViews) {
            const int drift = AskedViewDrift(h, row, tick);
            EXPECT_LE(drift, CString(row) == CString(u"Full Route") ? 0 : kPlaceSlack)
                << shape << " simulated " << CString(row).ToUtf8();
            EXPECT_TRUE(Shoot(h, "held-view-" + shape + "-" + CString(row).ToUtf8() + ".png"));
          }
          EXPECT_EQ(h.Query<int>([] { return GetMainFrame()->simulationOn; }), 1) << shape;
          EXPECT_GT(h.Query<int>([] { return View()->currentDirectionRow; }), rowBefore) << shape;
          EXPECT_NE(h.Query<int>([] { return View()->naviMode; }), 0) << shape;
          FollowTheCarAgain(h, tick);
          Choose(h, {u"Tools", u"Simulation"});
        },
        screen);
  }
  theNmeaReceiver.ResetFix();

  // A receiver standing on the motorway, the route made from its position.
  PseudoTerminal pty;
  pty.Register(u"COM4:");
  Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
    h.Do([] { ASSERT_EQ(View()->SetDestinationAtPoint(townmap::at(kHaapakuja[0], kHaapakuja[1])), 1); });
    receiverwalk::TurnGpsOn(h, u"COM4:");
    nmea_test::ReceiverModel model("GP", {2026, 12, 12, 15, 4, 5}, 8);
    const BinPoint standing = townmap::at(kOrigin[0], kOrigin[1]);
    const nmea_test::DrivePoint still{kavio::DegreesFromMapUnits(standing.y), kavio::DegreesFromMapUnits(standing.x), 0,
                                      0};
    const auto tick = [&] { receiverwalk::SendSecond(h, pty, model.Second(still)); };
    for (int s = 0; s < 3; ++s) tick();
    Choose(h, {u"Find", u"New Route"});
    ASSERT_GT(h.Query<int>([] { return View()->routeState.routeCount; }), 0);
    for (const char16_t* row : kAskedViews) {
      const int drift = AskedViewDrift(h, row, tick);
      EXPECT_LE(drift, CString(row) == CString(u"Full Route") ? 0 : kPlaceSlack)
          << "standing " << CString(row).ToUtf8();
    }
    FollowTheCarAgain(h, tick);
    h.Do([] { GetMainFrame()->StopGps(); });
  });
  theNmeaReceiver.ResetFix();
}

// After a simulated arrival, in every panel layout on both screens, the map shows the
// destination with its flag, where the drive ended.
TEST(GuidanceDrive, AfterASimulatedArrivalTheMapShowsTheDestination) {
  SampleTown town;
  for (const testhost::HostOptions screen : {testhost::HostOptions{240, 320}, testhost::HostOptions{320, 240}}) {
    const std::string shape = screen.width < screen.height ? "portrait" : "landscape";
    Host::RunProgram(
        theApp, {town.Map()},
        [&](Host& h) {
          for (const int mode : {1, 2, 3}) {
            const std::string layout = shape + " mode " + std::to_string(mode);
            RouteTheDrive(h, mode);
            ASSERT_GT(h.Query<int>([] { return View()->routeState.routeCount; }), 0) << layout;
            h.TakeSounds();
            Choose(h, {u"Tools", u"Simulation"});
            bool arrived = false;
            for (int s = 0; s < kLongestDriveSeconds && !arrived; ++s) {
              h.Advance(1000);
              for (const platform::SoundEvent& e : h.TakeSounds()) arrived |= e.name.str().ends_with(u"dest.wav");
            }
            ASSERT_TRUE(arrived) << layout;
            h.Advance(1000);
            const int outside = h.Query<int>([] {
              const BinPoint place = View()->routeState.destination.point;
              POINT at;
              View()->MapToScreen(place.x, place.y, at);
              return Outside(UncoveredRect(View()->proj), at);
            });
            EXPECT_EQ(outside, 0) << layout;
            const std::vector<CursorPixel> flag =
                h.Query<std::vector<CursorPixel>>([] { return IconPixels(IDI_DESTINATION); });
            EXPECT_GT(flag.size(), 50u) << layout;
            EXPECT_EQ(HiddenCursorPixels(h, flag), 0u) << layout;
            EXPECT_TRUE(Shoot(h, "arrived-" + shape + "-mode-" + std::to_string(mode) + ".png"));
          }
        },
        screen);
  }
  theNmeaReceiver.ResetFix();
}

// F2 while a route is guided from a standing receiver: one round of the key goes through the
// panel's layouts and every view, the satellites included, and back to the map.
TEST(GuidanceDrive, TheViewKeyReachesEveryViewDuringGuidance) {
  constexpr UINT kViewKey = 0xFFFB;
  constexpr int kRound = 5;  // two more layouts, the satellites, the GPS information, the map
  SampleTown town;
  for (const testhost::HostOptions screen : {testhost::HostOptions{240, 320}, testhost::HostOptions{320, 240}}) {
    const std::string shape = screen.width < screen.height ? "portrait" : "landscape";
    PseudoTerminal pty;
    pty.Register(u"COM4:");
    Host::RunProgram(
        theApp, {town.Map()},
        [&](Host& h) {
          h.Do([] {
            ASSERT_EQ(View()->SetDestinationAtPoint(townmap::at(kHaapakuja[0], kHaapakuja[1])), 1);
            GetMainFrame()->naviView = 1;
          });
          receiverwalk::TurnGpsOn(h, u"COM4:");
          nmea_test::ReceiverModel model("GP", {2026, 12, 12, 15, 4, 5}, 8);
          const BinPoint standing = townmap::at(kOrigin[0], kOrigin[1]);
          const nmea_test::DrivePoint still{kavio::DegreesFromMapUnits(standing.y),
                                            kavio::DegreesFromMapUnits(standing.x), 0, 0};
          const auto tick = [&] { receiverwalk::SendSecond(h, pty, model.Second(still)); };
          for (int s = 0; s < 3; ++s) tick();
          Choose(h, {u"Find", u"New Route"});
          tick();
          std::vector<std::pair<int, int>> seen;  // the view, and the panel's layout on the map
          for (int i = 0; i < kRound; ++i) {
            h.Key(kViewKey);
            tick();
            seen.emplace_back(h.Query<int>([] { return GetMainFrame()->currentView; }),
                              h.Query<int>([] { return View()->naviMode; }));
          }
          const std::vector<std::pair<int, int>> round = {{kMapViewIndex, 3},
                                                          {kMapViewIndex, 2},
                                                          {kSatelliteViewIndex, 2},
                                                          {kGpsInfoViewIndex, 2},
                                                          {kMapViewIndex, 1}};
          EXPECT_EQ(seen, round) << shape;
          h.Do([] { GetMainFrame()->StopGps(); });
        },
        screen);
    theNmeaReceiver.ResetFix();
  }
}

}  // namespace
