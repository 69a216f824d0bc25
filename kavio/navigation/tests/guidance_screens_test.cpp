// The manoeuvre picture and the navigation panel over sample-town routes on the running
// program: what they draw, the panel's mode cycle, the view's keys, and screenshots.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <memory>

#include "frame/kavio_app.h"
#include "frame/utility.h"
#include "guidance_ui.h"
#include "navigation/text_directions_dlg.h"
#include "resources/resource.h"
#include "ui/drawlog.h"

using testhost::Host;
using namespace guidance_test;

namespace {

// Runs the program on the sample town and checks what guidance draws: the manoeuvre picture, the
// navigation panel, the text directions and the keys that control them. A test finds a route in
// its own copy of the map, puts it on the view through RouteOnView and calls BuildDirections,
// whose rows the picture, panel and list then show. Code inside h.Do and h.Query works on the view
// and hands plain values out, and the checks follow outside. Panel and route have to come off the
// view again before the program ends.
constexpr COLORREF kPictureBackground = 0xC00000;
// COLORREF keeps blue in its high byte, so this is cyan and the background above a dark blue. The
// tests tell the route from other roads by this colour alone.
constexpr COLORREF kRouteColour = 0xFFFF00;
constexpr int kFlagSide = 16;  // the destination flag icon

// The first row of the first entry that matches, -1 when none does.
template <class Match>
int FirstRowOf(const DirectionSet& set, Match match) {
  // An entry can span several rows. Only its first, with rowInEntry 0, is offered to `match`, so a
  // later row that would fit is passed over.
  for (int i = 0; i < set.rowCount; ++i) {
    const RouteSegmentRow& r = set.rows[static_cast<size_t>(i)];
    if (r.rowInEntry == 0 && match(r)) return i;
  }
  return -1;
}

// One picture to draw: the route's two ends as FindInTown takes them, the row to show and the
// scale the picture must choose. `match` is a plain function pointer, which works because the
// lambdas in the table capture nothing.
struct Scene {
  const char* file;
  double from[2], to[2];
  bool (*match)(const RouteSegmentRow&);
  int unitsPerPixel;
};

// What the picture drew for one scene.
struct Drawn {
  // Stays -1 when no row matches; the other fields then keep their defaults and say nothing about
  // the picture.
  int row = -1;
  int units = 0;
  bool arrowHead = false;
  int routePieces = 0;
  int roadPieces = 0;
};

constexpr int kHeadClearance = 2;  // pixels between the arrowhead and the picture's edges

// Takes each scene from route to pixels: find the records, build the directions, make the matching
// row current, draw, and count what was drawn. The scale is checked exactly, so a highway exit has
// to come out at 40 units a pixel where the town turn and the roundabout use 10.
TEST(GuidanceScreens, ManeuverPictureOfATownTurnAHighwayExitAndTheRoundabout) {
  SampleTown town;
  directions_test::TestMap map{std::string(KAVIO_SAMPLE_MAP)};
  ASSERT_EQ(map.error(), "");
  const Scene scenes[] = {
      {"picture-town-left.png",
       {300, -650},
       {-650, 350},
       [](const RouteSegmentRow& r) { return r.turn == kTurnLeft && r.roadKind != kRoadHighway; },
       10},
      {"picture-highway-exit.png",
       {4000, -1050},
       {3350, 0},
       [](const RouteSegmentRow& r) { return r.roadKind == kRoadHighway && r.turn != kTurnStraight; },
       40},
      {"picture-roundabout.png",
       {-450, 0},
       {450, 0},
       [](const RouteSegmentRow& r) { return r.turn == kTurnRoundabout; },
       10},
  };
  Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
    for (const Scene& scene : scenes) {
      const std::vector<RouteRecord> records = map.FindInTown(scene.from[0], scene.from[1], scene.to[0], scene.to[1]);
      // An empty route would leave no rows to match, so the scene is named here and not by some
      // later failure.
      ASSERT_FALSE(records.empty()) << scene.file;
      const Drawn drawn = h.Query<Drawn>([&] {
        CMapView* view = View();
        RouteOnView onView(view, map, records);
        view->BuildDirections(0);
        Drawn d;
        d.row = FirstRowOf(view->directions, scene.match);
        // Returns the -1 for the check outside to report. ASSERT macros can't be used here, since
        // they need a function that returns void and this lambda returns a Drawn.
        if (d.row < 0) return d;
        // The picture is given no row as an argument; it draws the one that ActiveDirections
        // holds, so this has to be set before Draw.
        ActiveDirections.currentRow = d.row;
        CClientDC dc(view);
        dc.FillSolidRect(0, 0, 240, 200, kPictureBackground);
        // Created after the fill, so that what it holds comes from the picture's own drawing.
        ui::DrawRecorder recorder;
        CManeuverPicture picture;
        picture.Draw(&dc, 240, 200);
        d.units = picture.UnitsPerPixelY();
        // A single polygon in the route's colour is enough, and later ones of other colours don't
        // undo the result.
        for (const ui::DrawCall& c : recorder.Of(ui::DrawKind::Polygon)) d.arrowHead |= c.brushColour == kRouteColour;
        // The conditional picks the counter to raise: lines in the route's colour are the route,
        // and every other pen colour counts as a road.
        for (const ui::DrawCall& c : recorder.Of(ui::DrawKind::Polyline))
          (c.penColour == kRouteColour ? d.routePieces : d.roadPieces) += 1;
        return d;
      });
      ASSERT_GE(drawn.row, 0) << scene.file;
      EXPECT_EQ(drawn.units, scene.unitsPerPixel) << scene.file;
      EXPECT_TRUE(drawn.arrowHead) << scene.file;
      EXPECT_GE(drawn.routePieces, 1) << scene.file;
      // At least four road lines have to be there, so a picture that shows the route alone fails.
      EXPECT_GT(drawn.roadPieces, 3) << scene.file;
      EXPECT_TRUE(Shoot(h, scene.file));
    }
  });
}

// Draws the same overview twice, in 24 by 18 pixels and in 240 by 200. A flag takes 16 by 16,
// which would nearly fill the small picture, so none may appear there, while the large one must
// show the origin's flag exactly once.
TEST(GuidanceScreens, FlagsOnlyWhereThePictureHasRoomForThem) {
  SampleTown town;
  directions_test::TestMap map{std::string(KAVIO_SAMPLE_MAP)};
  const std::vector<RouteRecord> records = map.FindInTown(-200, -300, 100, -300);
  ASSERT_FALSE(records.empty());
  Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
    const std::pair<size_t, size_t> flags = h.Query<std::pair<size_t, size_t>>([&] {
      CMapView* view = View();
      RouteOnView onView(view, map, records);
      view->BuildDirections(0);
      // Switches the picture from a single manoeuvre to the whole route, whose ends carry the
      // flags.
      ActiveDirections.overview = true;
      CClientDC dc(view);
      CManeuverPicture picture;
      std::pair<size_t, size_t> counts;
      {
        // The inner block ends this recorder before the second one is made, so each count belongs
        // to one drawing.
        ui::DrawRecorder recorder;
        picture.Draw(&dc, 24, 18);
        // Counts icons of any kind, since none at all is expected; the second count below looks
        // for the origin's icon only.
        counts.first = recorder.Of(ui::DrawKind::Icon).size();
      }
      ui::DrawRecorder recorder;
      picture.Draw(&dc, 240, 200);
      counts.second = recorder.Icons(IDI_ORIGIN).size();
      return counts;
    });
    EXPECT_EQ(flags.first, 0u);
    EXPECT_EQ(flags.second, 1u);
  });
}

// Shows the panel in `mode` over the map at the route's start.
void ShowPanel(CMapView* view, int mode) {
  view->UpdateNavPanel(TRUE, mode);
  // Needs BuildDirections to have produced at least one row.
  const RouteSegmentRow& first = view->directions.rows[0];
  view->SetCenter(first.startX, first.startY);
  view->SetExtents(view->proj.client.left, view->proj.client.top, view->proj.client.right, view->proj.client.bottom);
  CClientDC dc(view);
  view->RenderMap(&dc);
}

// One set of values for ShowManeuver: `name` is the street or destination ahead and `driven` the
// street the car is on.
struct LongTexts {
  const char16_t* name;
  const char16_t* driven;
  double miles, milesToGo;
  int seconds;
};
// Long names appear ahead, as the street driven, and in both places. Where `miles` equals
// `milesToGo` the destination itself is the next manoeuvre. The last set joins the longest line
// with 125 miles twice and 36000 seconds, which is ten hours.
const LongTexts kLongTexts[] = {
    {u"KOIVURINNE", u"VAAHTERAPOLKU", 0.3, 1.25, 300},
    {u"Dest.:120 LEPP\u00C4KATU", u"KOIVURINNE", 0.3, 0.3, 60},
    {u"VAAHTERAV\u00C4YL\u00C4", u"Dest.:120 VAAHTERARINNE", 12.5, 125, 7200},
    {u"Dest.:120 VAAHTERAV\u00C4YL\u00C4", u"PIHLAJARINNE", 125, 125, 36000},
};

// Starts the program once for each screen shape and goes through the three panel modes in both. In
// each mode it checks the texts of the real route first and only then the long ones, because
// ShowManeuver replaces what the panel shows.
TEST(GuidanceScreens, PanelModesPortraitAndLandscape) {
  SampleTown town;
  directions_test::TestMap map{std::string(KAVIO_SAMPLE_MAP)};
  const std::vector<RouteRecord> records = map.FindInTown(-700, -300, 500, 600);
  ASSERT_FALSE(records.empty());
  for (const testhost::HostOptions screen : {testhost::HostOptions{240, 320}, testhost::HostOptions{320, 240}}) {
    const std::string shape = screen.width < screen.height ? "portrait" : "landscape";
    Host::RunProgram(
        theApp, {town.Map()},
        [&](Host& h) {
          // The route has to stay on the view over many separate calls, so it is held here and not
          // as a local of the first one. The last call drops it by hand.
          std::unique_ptr<RouteOnView> onView;
          h.Do([&] {
            onView = std::make_unique<RouteOnView>(View(), map, records);
            View()->BuildDirections(0);
          });
          for (int mode : {1, 2, 3}) {
            // Copies of the panel's texts, so the checks can run after the query has returned.
            struct Shown {
              CString name, distance, toGo;
              bool visible;
            };
            const Shown shown = h.Query<Shown>([&] {
              CMapView* view = View();
              ShowPanel(view, mode);
              const CNavPanel& p = view->navPanel;
              return Shown{p.NameText(), p.DistanceText(), p.ToGoText(),
                           p.Control(CNavPanel::kName)->IsWindowVisible() != FALSE};
            });
            EXPECT_TRUE(shown.visible) << shape << " " << mode;
            EXPECT_FALSE(shown.name.IsEmpty()) << shape << " " << mode;
            EXPECT_FALSE(shown.distance.IsEmpty()) << shape << " " << mode;
            // Modes 2 and 3 label the remaining distance with "to go"; mode 1 must not.
            EXPECT_EQ(shown.toGo.Find(u"to go") >= 0, mode != 1) << shape << " " << mode;
            EXPECT_TRUE(Shoot(h, "panel-" + shape + "-mode-" + std::to_string(mode) + ".png"));
            // Mode 1 is left out of the flag and arrowhead checks.
            if (mode != 1) {
              // The destination flag beside the name band stands whole inside its area, and
              // the picture's arrowhead keeps off the picture's edges.
              struct Drawn {
                CRect flag, flagArea;
                // Starts at the largest value so that the first point replaces it. If it is still
                // there afterwards, no polygon was drawn.
                int headMargin = INT_MAX;
              };
              const Drawn drawn = h.Query<Drawn>([] {
                CNavPanel& panel = View()->navPanel;
                // Has to exist before Paint, and the panel is marked dirty so that this Paint
                // draws it again with the texts it already has.
                ui::DrawRecorder recorder;
                panel.MarkDirtyKeepingTexts();
                panel.Paint(0, 0);
                Drawn d;
                const CRect area = panel.AreaRect(CNavPanel::kIcon);
                // The recorded icon position counts from the corner of its own area, so the area
                // is moved to 0, 0 before the two are compared.
                d.flagArea = CRect(0, 0, area.Width(), area.Height());
                const std::vector<ui::DrawCall> icons = recorder.Icons(IDI_DESTINATION);
                // Takes the flag drawn last, if there are several. The recorded point is its top
                // left corner, and the size is the icon's fixed 16 pixels.
                if (!icons.empty()) d.flag = CRect(icons.back().points[0], CSize(kFlagSide, kFlagSide));
                const CRect picture = panel.AreaRect(CNavPanel::kPicture);
                // Finds the smallest distance from any polygon point to any of the four edges. The
                // last column is Width() - 1, so in a picture 100 wide a point at x 97 has 99 - 97
                // = 2 pixels left and just passes.
                for (const ui::DrawCall& c : recorder.Of(ui::DrawKind::Polygon))
                  for (const POINT& p : c.points)
                    d.headMargin = std::min({d.headMargin, static_cast<int>(p.x), static_cast<int>(p.y),
                                             static_cast<int>(picture.Width() - 1 - p.x),
                                             static_cast<int>(picture.Height() - 1 - p.y)});
                return d;
              });
              CRect inside;
              EXPECT_FALSE(drawn.flag.IsRectEmpty()) << shape << " " << mode;
              // If the part the two rectangles share is the flag itself, none of it reaches
              // outside the area.
              EXPECT_TRUE(inside.IntersectRect(drawn.flag, drawn.flagArea) && inside == drawn.flag)
                  << shape << " " << mode;
              // Without this check a missing arrowhead would pass the next one, because INT_MAX is
              // well above the clearance.
              EXPECT_LT(drawn.headMargin, INT_MAX) << shape << " " << mode;
              EXPECT_GE(drawn.headMargin, kHeadClearance) << shape << " " << mode;
            }
            if (mode == 3) {
              // The panel reaches the view's last row: no map under the street driven.
              const Host::Capture screen = h.CaptureScreen();
              // The window rectangle is in screen coordinates, as the captured pixels are. Its
              // bottom is exclusive, so the last row of the view is bottom - 1.
              const CRect v = h.Query<CRect>([] {
                CRect r;
                View()->GetWindowRect(r);
                return r;
              });
              // Looks near both ends of the row and in the middle, so a panel that is too narrow
              // is noticed as well as one that is too short.
              for (const int x : {5, static_cast<int>(v.Width() / 2), static_cast<int>(v.Width() - 5)})
                EXPECT_EQ(screen.Pixel(v.left + x, v.bottom - 1), kPictureBackground) << shape << " at " << x;
            }
            // The town's longest names, the destination line with a three-digit house number,
            // and distances of three digits: every text shows whole, none over another.
            for (const LongTexts& c : kLongTexts) {
              const std::vector<std::string> faults = h.Query<std::vector<std::string>>([&] {
                CNavPanel& panel = View()->navPanel;
                // Bypasses the route and sets the texts directly, so lengths can be tried that
                // this route doesn't have. Paint follows because the faults are looked for in the
                // painted panel.
                panel.ShowManeuver(c.miles, c.milesToGo, c.seconds, kTurnRight, c.name, TRUE, c.driven);
                panel.Paint(0, 0);
                return PanelTextFaults(panel);
              });
              EXPECT_TRUE(faults.empty()) << shape << " mode " << mode << " " << CString(c.name).ToUtf8() << ": "
                                          << ::testing::PrintToString(faults);
            }
            // Shows the last set of the table, since each one replaced the set before it.
            EXPECT_TRUE(Shoot(h, "panel-" + shape + "-mode-" + std::to_string(mode) + "-long.png"));
          }
          h.Do([&] {
            // Mode 0 takes the panel down while the route is still there; only then is the route
            // removed.
            View()->UpdateNavPanel(TRUE, 0);
            onView.reset();
          });
        },
        screen);
  }
}

// Font steps count from large to small, so a higher step means a smaller font. The panel is a
// separate one laid out in mode 2 at 240 by 294, which fixes the width the names have to fit.
TEST(GuidanceScreens, FontStepsForShortAndLongNames) {
  SampleTown town;
  Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
    const std::vector<int> steps = h.Query<std::vector<int>>([] {
      CNavPanel panel;
      panel.Init(View());
      panel.CreateControls();
      panel.Layout(2, CRect(0, 0, 240, 294));
      std::vector<int> found;
      for (const char16_t* name : {u"MAIN ST", u"KESKUSKATU WEST", u"PITKAKATU NORTH OF THE MARKET",
                                   u"A NAME FAR TOO LONG FOR EVEN THE SMALLEST FONT OF THE PANEL"})
        found.push_back(panel.FitNameFont(name));
      // The empty name goes through ShowManeuver and not FitNameFont, and FontStep reads what that
      // call chose.
      panel.ShowManeuver(0.1, 1, 60, kTurnLeft, u"", TRUE, u"");
      found.push_back(panel.FontStep());
      // The panel is local to this lambda, so its controls are destroyed before it goes out of
      // scope.
      panel.DestroyControls();
      return found;
    });
    ASSERT_EQ(steps.size(), 5u);
    EXPECT_EQ(steps[0], 1);
    // The two middle names may share a step, but the longer one can't get a larger font. The next
    // check demands that it is smaller than that of the short name.
    EXPECT_LE(steps[1], steps[2]);
    EXPECT_GT(steps[2], 1);
    EXPECT_EQ(steps[3], CNavPanel::kFontSteps - 1);  // the smallest font, even where it does not fit
    EXPECT_EQ(steps[4], 0);                          // an empty name
  });
}

// Writes every observation into one list, compared at the end: 0 and 1 for whether cycling is
// allowed, 3, 2, 1 for three presses, 1 for the frame's view, then 1, 1 and 0 from the small view
// and the closed panel.
TEST(GuidanceScreens, PanelCycleAndItsEnableRule) {
  SampleTown town;
  directions_test::TestMap map{std::string(KAVIO_SAMPLE_MAP)};
  const std::vector<RouteRecord> records = map.FindInTown(-700, -300, 500, 600);
  Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
    const std::vector<int> modes = h.Query<std::vector<int>>([&] {
      CMapView* view = View();
      RouteOnView onView(view, map, records);
      // The braces make a vector of one element with this value, not one of that length. Neither
      // GPS nor directions are there yet, so cycling must be refused.
      std::vector<int> seen{view->CanCycleNaviView() ? 1 : 0};
      GetMainFrame()->gpsOn = 1;
      view->BuildDirections(0);
      seen.push_back(view->CanCycleNaviView() ? 1 : 0);
      view->UpdateNavPanel(TRUE, 1);
      // Three presses from mode 1 go once round the cycle and end where they began.
      for (int i = 0; i < 3; ++i) {
        view->OnCycleNaviView();
        seen.push_back(view->naviMode);
      }
      seen.push_back(GetMainFrame()->naviView);
      // In a view of 240 x 220 the box does not fit: 3 goes to 1, and a box shows as the strip.
      view->MoveWindow(0, 0, 240, 220);
      view->UpdateNavPanel(TRUE, 3);
      view->OnCycleNaviView();
      seen.push_back(view->naviMode);
      view->UpdateNavPanel(TRUE, 2);
      // Reads the frame's value: mode 2 was asked for, but in this small view the frame must
      // record the strip, 1.
      seen.push_back(GetMainFrame()->naviView);
      view->UpdateNavPanel(TRUE, 0);
      seen.push_back(view->navPanel.Shown() ? 1 : 0);
      // Puts the frame's flag back as it was before the program closes.
      GetMainFrame()->gpsOn = 0;
      return seen;
    });
    EXPECT_EQ(modes, (std::vector<int>{0, 1, 3, 2, 1, 1, 1, 1, 0}));
  });
}

// Past the first row the panel shows the tracker's figures and street, and the street
// driven from the current row's entry.
TEST(GuidanceScreens, PanelPastTheFirstRowShowsTheTrackersFigures) {
  SampleTown town;
  directions_test::TestMap map{std::string(KAVIO_SAMPLE_MAP)};
  const std::vector<RouteRecord> records = map.FindInTown(300, -650, -650, 350);
  Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
    struct Seen {
      CString distance, expectedDistance, name, expectedName, second, expectedSecond;
    };
    const Seen seen = h.Query<Seen>([&] {
      CMapView* view = View();
      RouteOnView onView(view, map, records);
      view->BuildDirections(0);
      view->UpdateNavPanel(TRUE, 2);
      const DirectionSet& set = view->directions;
      int row = -1;
      // Stops at the first row of entry 1; -1 is left when the route has a single entry.
      for (int r = 0; r < set.rowCount && row < 0; ++r)
        if (set.rows[static_cast<size_t>(r)].entryIndex == 1) row = r;
      // Returns blank texts. Comparing blank with blank would pass, so the check that
      // expectedDistance is not empty is what reports this case.
      if (row < 0) return Seen{};
      const RouteSegmentRow& r = set.rows[static_cast<size_t>(row)];
      view->currentDirectionRow = row;
      // The tracker gets a variable of its own as the matched row, starting from the row the car
      // is on.
      int matched = row;
      // The heading is kept in radians and multiplied here into degrees. With the row's own middle
      // and direction the match leaves no doubt about the row.
      view->routeTracker.MatchPosition((r.startX + r.endX) / 2, (r.startY + r.endY) / 2, r.heading * 57.29577951308232,
                                       30, matched);
      // Passes FALSE to refresh the panel already opened in mode 2. The closing call below passes
      // TRUE with 0 and takes it down.
      view->UpdateNavPanel(FALSE, 0);
      // The tracker counts in miles, so the expected text needs the same conversion as the panel:
      // 2 miles become 3.218 when it is metric.
      const double factor = view->navPanel.metric ? 1.609 : 1.0;
      // For a car on entry 1 the street ahead is names[2], and the street driven is names[1].
      Seen s{view->navPanel.DistanceText(),   FormatDistance(view->routeTracker.MilesToManeuver() * factor),
             view->navPanel.NameText(),       set.names[2],
             view->navPanel.SecondNameText(), set.names[1]};
      view->UpdateNavPanel(TRUE, 0);
      return s;
    });
    EXPECT_FALSE(seen.expectedDistance.IsEmpty());
    EXPECT_EQ(seen.distance, seen.expectedDistance);
    EXPECT_EQ(seen.name, seen.expectedName);
    EXPECT_EQ(seen.second, seen.expectedSecond);
  });
}

// At the route's first row, before a position is matched, the panel's to-go figure is the
// whole route and the manoeuvre lies no farther away than it.
TEST(GuidanceScreens, PanelAtTheFirstRowCountsTheWholeRoute) {
  SampleTown town;
  directions_test::TestMap map{std::string(KAVIO_SAMPLE_MAP)};
  const std::vector<RouteRecord> records = map.FindInTown(300, -650, -650, 350);
  Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
    struct Seen {
      CString distance, toGo, expectedToGo;
    };
    const Seen seen = h.Query<Seen>([&] {
      CMapView* view = View();
      RouteOnView onView(view, map, records);
      view->BuildDirections(0);
      // Set before the panel opens, as the panel takes its figures from the current row.
      view->currentDirectionRow = 0;
      view->UpdateNavPanel(TRUE, 2);
      double miles = 0;
      // Adds up every row from the first to the last, which is the whole route in miles.
      for (int r = 0; r < view->directions.rowCount; ++r)
        miles += view->directions.rows[static_cast<size_t>(r)].lengthMiles;
      const double factor = view->navPanel.metric ? 1.609 : 1.0;
      Seen s{view->navPanel.DistanceText(), view->navPanel.ToGoText(), FormatDistance(miles * factor)};
      view->UpdateNavPanel(TRUE, 0);
      return s;
    });
    // The panel's text goes on after the number, with "to go" among the rest, so only as many
    // characters as the expected figure has are compared.
    EXPECT_EQ(seen.toGo.Left(seen.expectedToGo.GetLength()).ToUtf8(), seen.expectedToGo.ToUtf8());
    // atof stops at the first character that isn't part of a number, so this compares the figures
    // and ignores the words after them.
    EXPECT_LE(std::atof(seen.distance.ToUtf8().c_str()), std::atof(seen.toGo.ToUtf8().c_str()));
  });
}

// Sends real keys to the view and looks at who acts on them. The first half has no route, the
// second has one followed in the strip, and the exit key comes last because it opens a dialog.
TEST(GuidanceScreens, ViewKeysZoomAndCycleAndLeaveTheFramesKeysWorking) {
  SampleTown town;
  directions_test::TestMap map{std::string(KAVIO_SAMPLE_MAP)};
  const std::vector<RouteRecord> records = map.FindInTown(-700, -300, 500, 600);
  Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
    h.Do([] {
      // The view has to hold the focus to get the keys at all; it is set again below after the
      // other view was shown.
      View()->SetFocus();
      View()->SetScale(50);
    });
    h.Key(0xFFFC);
    // One press doubles the scale from 50 to 100. The other key halves it, so two presses lead
    // from 100 over 50 to 25.
    EXPECT_EQ(h.Query<int>([] { return View()->proj.scale; }), 100);
    h.Key(0xFFFD);
    h.Key(0xFFFD);
    EXPECT_EQ(h.Query<int>([] { return View()->proj.scale; }), 25);
    // Without a route the cycle key is the frame's: the next view.
    h.Key(0xFFFB);
    EXPECT_EQ(h.Query<int>([] { return GetMainFrame()->currentView; }), kSatelliteViewIndex);
    h.Do([] {
      GetMainFrame()->SwitchView(kMapViewIndex);
      GetMainFrame()->currentView = kMapViewIndex;
      View()->SetFocus();
    });
    // With a route followed in the strip the view cycles its panel and keeps the key.
    std::unique_ptr<RouteOnView> onView;
    h.Do([&] {
      CMapView* view = View();
      onView = std::make_unique<RouteOnView>(view, map, records);
      GetMainFrame()->gpsOn = 1;
      view->BuildDirections(0);
      // Mode 1 is the strip, from which the next press must lead to 3 as in the panel's cycle.
      view->UpdateNavPanel(TRUE, 1);
    });
    h.Key(0xFFFB);
    EXPECT_EQ(h.Query<int>([] { return View()->naviMode; }), 3);
    // The frame still shows the map, so the view has not passed the key on as it did without a
    // route.
    EXPECT_EQ(h.Query<int>([] { return GetMainFrame()->currentView; }), kMapViewIndex);
    // The exit key refreshes the view once and still reaches the frame.
    h.Key(0xFFFF);
    EXPECT_EQ(h.Query<int>([] { return View()->refreshKeySeen; }), 1);
    ASSERT_EQ(h.TopDialogId(), IDD_MESSAGE);
    EXPECT_EQ(h.ControlText(IDC_MESSAGE_TEXT), CString(u"Exit Kavio?"));
    // Cancel keeps the program running, which the cleanup below needs.
    h.Tap(h.ControlCentre(IDCANCEL));
    EXPECT_FALSE(h.QuitPosted());
    h.Do([&] {
      GetMainFrame()->gpsOn = 0;
      View()->UpdateNavPanel(TRUE, 0);
      onView.reset();
    });
  });
}

// What a list row takes beside its text: the 16-pixel icon and the row's margins.
constexpr int kIconAndMargins = 16 + 12;

// Opens the text directions (command 36110) over a sample-town route in the view, with the
// view guided for `guidedTicks` at `currentRow`.
void OpenTextDirections(Host& h, int guidedTicks, int currentRow) {
  h.Do([&] {
    CMapView* view = View();
    // Both values are set before the command is sent, since they decide which line the list
    // selects when it opens.
    view->guidedTicks = guidedTicks;
    view->currentDirectionRow = currentRow;
    view->SendMessage(WM_COMMAND, 36110);
  });
}

// Goes through the dialog twice for each screen shape. The first opening, not yet guided, checks
// the lines, the picture and a tapped line, and closes by a tap on the picture. The second opens
// at a given row and closes with a soft key.
TEST(GuidanceScreens, TextDirectionsLinesPictureLayoutsAndClosingTap) {
  SampleTown town;
  directions_test::TestMap map{std::string(KAVIO_SAMPLE_MAP)};
  const std::vector<RouteRecord> records = map.FindInTown(300, -650, -650, 350);
  ASSERT_FALSE(records.empty());
  for (const testhost::HostOptions screen : {testhost::HostOptions{240, 320}, testhost::HostOptions{320, 240}}) {
    const bool portrait = screen.width < screen.height;
    Host::RunProgram(
        theApp, {town.Map()},
        [&](Host& h) {
          std::unique_ptr<RouteOnView> onView;
          h.Do([&] {
            onView = std::make_unique<RouteOnView>(View(), map, records);
            // Set before BuildDirections, because the last line of the texts it makes ends with
            // this name.
            View()->destinationName = u"JALAVATIE 5";
            View()->BuildDirections(0);
          });
          const std::vector<CString> texts = h.Query<std::vector<CString>>([] { return View()->directionTexts; });
          // Four texts make at least five list rows, so rows[4] further down exists.
          ASSERT_GE(texts.size(), 4u);
          // The summary line: distance and time, its time on a row of its own.
          const CString& summary = texts[0];
          EXPECT_EQ(summary.Find(u" Summary: Dist:"), 0);
          // Finds the space before "km", which is where the summary is divided. The four
          // characters " km," stay in the first row, so that row is Left(time + 4) and the second
          // starts with " Time:".
          const int time = summary.Find(u" km, Time:");
          ASSERT_GT(time, 0);
          EXPECT_EQ(summary.Right(4), CString(u" min"));
          OpenTextDirections(h, 0, 0);
          ASSERT_EQ(h.TopDialogId(), IDD_TEXT_DIRECTIONS);
          const Host::ListState lines = h.List(IDC_DIRECTIONS_LIST);
          // One row more than there are texts, because the summary takes two.
          ASSERT_EQ(lines.rows.size(), texts.size() + 1);
          EXPECT_EQ(lines.rows[0].text, summary.Left(time + 4));
          EXPECT_EQ(lines.rows[0].image, 0);
          EXPECT_EQ(lines.rows[1].text, summary.Mid(time + 4));
          EXPECT_EQ(lines.rows[1].image, -1);
          // After the summary each text sits one row lower than its index, while its picture keeps
          // the index: texts[3] is in row 4 with image 3.
          for (size_t i = 1; i < texts.size(); ++i) {
            EXPECT_EQ(lines.rows[i + 1].text, texts[i]) << i;
            EXPECT_EQ(lines.rows[i + 1].image, static_cast<int>(i)) << i;
          }
          // Goes over every row, so it also fails if a second one is selected. Row 2 is the first
          // line after the summary.
          for (size_t r = 0; r < lines.rows.size(); ++r) EXPECT_EQ(lines.rows[r].selected, r == 2) << r;
          EXPECT_EQ(lines.rows.back().text.Right(17), CString(u"Dest.:JALAVATIE 5"));
          // Both summary rows show whole in the list's visible width, beside the icon.
          for (size_t r = 0; r < 2; ++r) {
            // Measures the text with a device context of the list itself. The icon and margins
            // take 28 pixels, so a row 228 wide would leave 200 for the text.
            const int width = h.Query<int>([&] {
              CClientDC dc(AfxModalStack().back()->GetDlgItem(IDC_DIRECTIONS_LIST));
              return static_cast<int>(dc.GetTextExtent(lines.rows[r].text).cx);
            });
            EXPECT_LE(width + kIconAndMargins, lines.rows[r].rect.Width()) << CString(lines.rows[r].text).ToUtf8();
          }

          // The picture frame: 110 pixels under the list, or beside it.
          const CRect frame = h.ControlRect(IDC_DIRECTIONS_PICTURE);
          // In portrait the frame takes the full width of 240 and is 110 high; in landscape it is
          // 110 wide and 188 high.
          EXPECT_EQ(portrait ? frame.Height() : frame.Width(), 110);
          EXPECT_EQ(portrait ? frame.Width() : frame.Height(), portrait ? 240 : 188);
          const CPoint centre = frame.CenterPoint();
          // The picture isn't there as soon as the dialog opens. This pixel must not have its
          // background yet, and after 200 milliseconds on the host's clock the frame must.
          EXPECT_NE(h.Pixel(centre.x, frame.top + 5), 0xC00000u) << "no picture before timer 10";
          h.Advance(200);
          EXPECT_EQ(h.Pixel(frame.left + 5, frame.top + 5), 0xC00000u);
          EXPECT_TRUE(Shoot(h, std::string("text-directions-") + (portrait ? "portrait" : "landscape") + ".png"));
          // A tapped line draws its own entry: the summary's two rows count as one line.
          const int row = h.Query<int>([] {
            const DirectionSet& set = View()->directions;
            for (int r = 0; r < set.rowCount; ++r)
              if (set.rows[static_cast<size_t>(r)].entryIndex == 1) return r;
            return -1;
          });
          ASSERT_GE(row, 0);
          // Row 4 holds texts[3], and tapping it has to make the first row of entry 1 current.
          h.Tap(lines.rows[4].rect.CenterPoint());
          EXPECT_EQ(h.Query<int>([] { return ActiveDirections.currentRow; }), row);
          h.Tap(centre);
          EXPECT_EQ(h.ModalDepth(), 0u);

          // Once guided, the list opens at the current entry: the line after its start line.
          OpenTextDirections(h, 5, row);
          ASSERT_EQ(h.TopDialogId(), IDD_TEXT_DIRECTIONS);
          const Host::ListState guided = h.List(IDC_DIRECTIONS_LIST);
          EXPECT_TRUE(guided.rows[4].selected);
          h.SoftKey(0);
          EXPECT_EQ(h.ModalDepth(), 0u);
          h.Do([&] { onView.reset(); });
        },
        screen);
  }
}

}  // namespace
