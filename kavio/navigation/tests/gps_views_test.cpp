// The GPS information and satellite views: the readout lines, the compass and the target
// on the guidance tick, the sky plot and the signal bars, and screenshots of both views
// in portrait and landscape with a fix from the receiver model.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "frame/kavio_app.h"
#include "frame/main_frame.h"
#include "frame/map_view.h"
#include "frame/utility.h"
#include "navigation/gps_info_view.h"
#include "navigation/nmea_receiver.h"
#include "navigation/nmea_stream.h"
#include "navigation/sat_info_view.h"
#include "nmea_support.h"
#include "resources/resource.h"
#include "testhost/host.h"

using testhost::Host;

namespace {

// Tests the GPS views at two levels: text formatting, plot geometry and bar scaling through direct
// calls, and the views themselves inside a running program. The view tests publish a fix to the
// global receiver, bring up a view, send it one guidance tick by hand, and then read the view's
// state or the screen's pixels through the host. The tick comes after the view is shown, because
// it goes to whichever view is active. The receiver outlives each program run, so the tests that
// publish a fix end with a reset that keeps it from reaching the next test.
CMainFrame* Frame() { return GetMainFrame(); }

// The readout holds feet, miles per hour and miles, and the metric flag converts them while
// formatting. The factor is 1.609: 30 mph gives 48.27 km/h, where 1.609344 would give 48.28. A
// distance of 0.03 miles is 158 feet or 48.270 metres, so the small unit is used; 12.5 miles stays
// in miles or becomes 20.113 km. The trailing spaces are part of the result: values are padded to
// a fixed width.
TEST(GpsReadout, LinesInMilesAndMetric) {
  GpsReadout v;
  v.latitude = 60.5;
  v.longitude = -24.25;
  v.altitude = 328.1;
  v.speed = 30;
  v.hour = 7, v.minute = 5, v.second = 9;
  // The position lines are the same in both unit systems. The sign becomes a hemisphere letter, so
  // -24.25 is W 024 degrees 15 minutes; longitude has three digits for the degrees and latitude
  // two.
  const std::u16string head = u"Lat:\t N 60\u00B0 30.0000\nLon:\t W 024\u00B0 15.0000\n";
  struct Case {
    double distance, altitude;
    BOOL metric;
    const char16_t* tail;
  } cases[] = {
      {0.03, 328.1, FALSE, u"Alt(ft):\t 328  \nTime:\t 07:05:09\nSpeed(mph):\t30.00  \nDistance(ft):\t158    \n"},
      {0.03, 328.1, TRUE, u"Alt(m):\t 100  \nTime:\t 07:05:09\nSpeed(km/h):\t48.27  \nDistance(m):\t48.270 \n"},
      {12.5, 328.1, FALSE, u"Alt(ft):\t 328  \nTime:\t 07:05:09\nSpeed(mph):\t30.00  \nDistance(mi):\t12.500 \n"},
      {12.5, 328.1, TRUE, u"Alt(m):\t 100  \nTime:\t 07:05:09\nSpeed(km/h):\t48.27  \nDistance(km):\t20.113 \n"},
      // No target: 0 in the small unit. An altitude of 0 is shown as the receiver gave it.
      {0, 0, FALSE, u"Alt(ft):\t 0    \nTime:\t 07:05:09\nSpeed(mph):\t30.00  \nDistance(ft):\t0      \n"},
      {0, 0, TRUE, u"Alt(m):\t 0    \nTime:\t 07:05:09\nSpeed(km/h):\t48.27  \nDistance(m):\t0.000  \n"},
  };
  for (const Case& c : cases) {
    v.distance = c.distance;
    v.altitude = c.altitude;
    EXPECT_EQ(FormatGpsReadout(v, c.metric), CString((head + c.tail).c_str()))
        << WideToNarrowString(static_cast<LPCTSTR>(FormatGpsReadout(v, c.metric)));
  }
}

// Each value is judged alone and blanked alone, with its label kept. The distance is left at its
// default and still prints as 0.
TEST(GpsReadout, ValuesOutOfRangeAreLeftBlank) {
  GpsReadout v;
  v.latitude = 95;
  // NaN makes every ordered comparison false, so a check that only looks for values below the
  // minimum or above the maximum would let it through.
  v.longitude = std::nan("");
  // Altitude is held in feet, so the limit in metres has to be converted first.
  v.altitude = -100004 * kFeetPerMetre;
  v.speed = -5;
  v.hour = 99;
  // The blank speed line ends right after its tab, while the other blank lines keep a space; the
  // comparison is exact and covers this too.
  EXPECT_EQ(FormatGpsReadout(v, FALSE),
            CString(u"Lat:\t \nLon:\t \nAlt(ft):\t \nTime:\t \nSpeed(mph):\t\nDistance(ft):\t0      \n"));
  EXPECT_EQ(FormatGpsReadout(v, TRUE),
            CString(u"Lat:\t \nLon:\t \nAlt(m):\t \nTime:\t \nSpeed(km/h):\t\nDistance(m):\t0.000  \n"));
}

// One second of the receiver model with twelve satellites in view, through the framer.
GpsFix ModelFix() {
  // The model starts at 15:04:05, which the view tests look for again as the time in the readout.
  nmea_test::ReceiverModel model("GP", {2026, 12, 12, 15, 4, 5}, 12);
  NmeaStream stream;
  // Latitude, longitude, speed and course, in that order: 60 degrees 10 minutes north, 24 degrees
  // 55 minutes east, course 135. The speed of 22.7 shows up in the view's readout as 22.7 * 1.15
  // miles per hour.
  stream.Feed(model.Second({60 + 10.0 / 60, 24 + 55.0 / 60, 22.7, 135.0}));
  return stream.Fix();
}

// The command is sent, not posted, so its handler has run by the time this returns and the next
// step can rely on it.
void ShowView(Host& h, UINT command) {
  h.Do([command] { Frame()->SendMessage(WM_COMMAND, command); });
}

// Sends the timer message directly instead of waiting for the timer to run out, so a test decides
// exactly when the view updates. With no active view it does nothing.
void Tick(Host& h) {
  h.Do([] {
    if (CView* view = Frame()->GetActiveView()) view->SendMessage(WM_TIMER, kGuidanceTimer);
  });
}

// Runs the same target through its two sources, the frame's own destination and then the map
// view's route, and expects the same bearing and distance from both.
TEST(GpsInfoView, TheTickSetsTheCompassTargetAndReadout) {
  testhost::FreshDataRoot root;
  Host::RunProgram(theApp, {}, [&](Host& h) {
    theNmeaReceiver.Publish(ModelFix());
    ShowView(h, ID_VIEW_GPS_INFO);
    // A target straight east of the fix, about 5.5 miles away.
    h.Do([] {
      Frame()->gpsOn = 1;
      Frame()->destinationValid = 1;
      // Map points carry longitude in x and latitude in y, each in degrees times
      // kMapUnitsPerDegree, cut to whole units by the cast.
      Frame()->destinationPoint = {static_cast<LONG>((24 + 55.0 / 60 + 0.18) * kMapUnitsPerDegree),
                                   static_cast<LONG>((60 + 10.0 / 60) * kMapUnitsPerDegree)};
    });
    Tick(h);
    h.Do([] {
      auto* view = dynamic_cast<CGpsInfoView*>(Frame()->GetActiveView());
      // A failed ASSERT leaves only this lambda; the later steps and the reset of the receiver
      // still run.
      ASSERT_NE(view, nullptr);
      EXPECT_EQ(view->compass.Course(), 135);
      EXPECT_NEAR(view->compass.Bearing(), 90, 1);
      EXPECT_TRUE(view->compass.HasTarget());
      // At latitude 60.17 a degree of longitude shrinks by cos(60.17) = 0.4975, so 0.18 degrees
      // east is about 0.0895 degrees of arc, or 6.2 statute miles.
      EXPECT_NEAR(view->readout.distance, 6.2, 0.2);
      const GpsFix fix = theNmeaReceiver.Snapshot();
      // Altitude goes from the fix to the readout unchanged, so exact equality is right here;
      // speed is converted and needs a tolerance.
      EXPECT_EQ(view->readout.altitude, fix.altitude);
      EXPECT_NEAR(view->readout.speed, 22.7 * 1.15, 1e-9);
      EXPECT_EQ(view->readout.hour, 15);
    });
    // Without the frame's target the map view's destination is the target.
    h.Do([] {
      // The frame's point keeps its coordinates and only its valid flag is cleared, so the flag
      // alone must make the view turn to the route's destination.
      const POINT east = Frame()->destinationPoint;
      Frame()->destinationValid = 0;
      RouteEnd& destination = Frame()->MapView()->routeState.destination;
      destination.count = 1;
      destination.point = BinPoint{static_cast<int32_t>(east.x), static_cast<int32_t>(east.y)};
    });
    Tick(h);
    h.Do([] {
      auto* view = dynamic_cast<CGpsInfoView*>(Frame()->GetActiveView());
      EXPECT_TRUE(view->compass.HasTarget());
      EXPECT_NEAR(view->compass.Bearing(), 90, 1);
      EXPECT_NEAR(view->readout.distance, 6.2, 0.2);
      Frame()->MapView()->routeState.destination = RouteEnd{};
    });
    // GPS off: no target, distance 0.
    h.Do([] { Frame()->gpsOn = 0; });
    Tick(h);
    h.Do([] {
      auto* view = dynamic_cast<CGpsInfoView*>(Frame()->GetActiveView());
      EXPECT_FALSE(view->compass.HasTarget());
      EXPECT_EQ(view->readout.distance, 0);
    });
    h.Tap(120, 60);  // on the compass
    // The compass leads back to the map view, whereas a tap in the satellite view leads to this
    // one.
    EXPECT_TRUE(h.Query<bool>([] { return Frame()->IsMapViewActive() == TRUE; }));
  });
  theNmeaReceiver.ResetFix();
}

// A fix with values out of range (as a receiver's damaged output could leave them): the
// view shows no course and blank lines, and measures no distance from a position it cannot
// place.
TEST(GpsInfoView, ValuesOutOfRangeAreNotShown) {
  testhost::FreshDataRoot root;
  Host::RunProgram(theApp, {}, [&](Host& h) {
    // Starts from a good fix and spoils single fields, so longitude and time stay valid and show
    // that one bad value does not blank the others.
    GpsFix fix = ModelFix();
    fix.course = 999;
    fix.speed = -5;
    fix.altitude = -100004 * kFeetPerMetre;
    fix.latitude = 400;
    theNmeaReceiver.Publish(fix);
    ShowView(h, ID_VIEW_GPS_INFO);
    h.Do([] {
      Frame()->gpsOn = 1;
      Frame()->destinationValid = 1;
      Frame()->destinationPoint = {static_cast<LONG>(25.2 * kMapUnitsPerDegree),
                                   static_cast<LONG>(60.3 * kMapUnitsPerDegree)};
    });
    Tick(h);
    h.Advance(10);
    h.Screenshot(std::string(KAVIO_SCREENSHOT_DIR) + "/gps-info-out-of-range.png");
    h.Do([] {
      auto* view = dynamic_cast<CGpsInfoView*>(Frame()->GetActiveView());
      ASSERT_NE(view, nullptr);
      EXPECT_EQ(view->compass.Course(), CCompassDial::kNoCourse);
      // The destination itself is valid; it is the latitude of 400 in the fix that leaves nothing
      // to measure from, so both target and distance are dropped.
      EXPECT_FALSE(view->compass.HasTarget());
      EXPECT_EQ(view->readout.distance, 0);
      const std::u16string text(static_cast<LPCTSTR>(FormatGpsReadout(view->readout, FALSE)));
      // Looks for single lines instead of comparing the whole text, since the longitude line still
      // holds a real value.
      for (const char16_t* blank : {u"Lat:\t \n", u"Alt(ft):\t \n", u"Speed(mph):\t\n"})
        EXPECT_NE(text.find(blank), std::u16string::npos) << WideToNarrowString(blank);
      EXPECT_NE(text.find(u"Time:\t 15:04:05\n"), std::u16string::npos);
      Frame()->gpsOn = 0;
    });
  });
  theNmeaReceiver.ResetFix();
}

// Shows the view at one screen size with a fix and a target, saves the picture, then checks the
// compass window's size and one pixel of its face.
void ScreenshotGpsInfo(int width, int height, const std::string& name, CSize compassSize) {
  testhost::FreshDataRoot root;
  testhost::HostOptions options;
  options.width = width;
  options.height = height;
  Host::RunProgram(
      theApp, {},
      [&](Host& h) {
        theNmeaReceiver.Publish(ModelFix());
        ShowView(h, ID_VIEW_GPS_INFO);
        h.Do([] {
          Frame()->gpsOn = 1;
          Frame()->destinationValid = 1;
          Frame()->destinationPoint = {static_cast<LONG>(25.2 * kMapUnitsPerDegree),
                                       static_cast<LONG>(60.3 * kMapUnitsPerDegree)};
        });
        Tick(h);
        h.Advance(10);
        h.Screenshot(std::string(KAVIO_SCREENSHOT_DIR) + "/" + name);
        // GetWindowRect gives screen coordinates, which is what the pixel check below needs.
        const CRect compass = h.Query<CRect>([] {
          CRect r;
          dynamic_cast<CGpsInfoView*>(Frame()->GetActiveView())->compass.GetWindowRect(r);
          return r;
        });
        EXPECT_EQ(compass.Size(), compassSize) << name;
        // The dial's face is white inside its rim.
        EXPECT_EQ(h.Pixel(compass.left + compass.Width() / 2, compass.top + compass.Height() / 2 + 22),
                  RGB(255, 255, 255))
            << name;
        h.Do([] { Frame()->gpsOn = 0; });
      },
      options);
  theNmeaReceiver.ResetFix();
}

TEST(GpsInfoView, ScreenshotsInPortraitAndLandscape) {
  // Integer arithmetic: the portrait compass is 240 wide and 268 * 4 / 9 = 119 high, the landscape
  // one 320 * 2 / 5 = 128 wide and 188 high. Both 268 and 188 are the screen height less 52.
  ScreenshotGpsInfo(240, 320, "gps-info-portrait.png", CSize(240, 268 * 4 / 9));
  ScreenshotGpsInfo(320, 240, "gps-info-landscape.png", CSize(320 * 2 / 5, 188));
}

// Azimuth runs clockwise from the top, and the distance from the centre is (90 - elevation) / 90
// of the radius. With a radius of 90 that is one pixel per degree: azimuth 180 at elevation 30
// lies 60 pixels below the centre, at (100, 160). At elevation 90 the azimuth no longer matters.
TEST(SkyPlot, PositionsOfSatellites) {
  const CPoint centre(100, 100);
  struct Case {
    int azimuth, elevation;
    CPoint at;
  } cases[] = {
      {45, 90, {100, 100}}, {90, 0, {190, 100}}, {180, 30, {100, 160}}, {270, 60, {70, 100}}, {360, 45, {100, 55}}};
  for (const Case& c : cases) {
    EXPECT_EQ(CSkyPlotWnd::PlotPosition(centre, 90, c.azimuth, c.elevation), c.at) << c.azimuth << " " << c.elevation;
  }
  // The rows give prn, azimuth, elevation, used and snr. To be plotted a satellite needs a nonzero
  // prn, a nonzero azimuth and an elevation from 1 to 90; the second row shows that being unused
  // does not hide it.
  struct Shown {
    GpsSatellite satellite;
    bool plotted;
  } shown[] = {{{7, 45, 90, 1, 40}, true}, {{7, 45, 1, 0, 40}, true},   {{7, 0, 45, 1, 40}, false},
               {{7, 45, 0, 1, 40}, false}, {{0, 45, 45, 1, 40}, false}, {{7, 45, 91, 1, 40}, false},
               {{7, 45, -5, 1, 40}, false}};
  for (const Shown& c : shown) EXPECT_EQ(CSkyPlotWnd::IsPlotted(c.satellite), c.plotted) << c.satellite.elevation;
}

TEST(SignalBars, ScaleAndFilledHeights) {
  // Bounds that meet or cross give empty bars.
  EXPECT_EQ(CSignalBarWnd::FilledHeight(100, 40, 50, 50), 0);
  EXPECT_EQ(CSignalBarWnd::FilledHeight(100, 40, 50, 998), 0);
  // The arguments are height, ratio, upper and lower bound. (30 - 10) / (50 - 10) of 100 is 50; a
  // ratio above the upper bound fills the bar and one below the lower bound leaves it empty, so
  // the result stays within 0 and the height.
  EXPECT_EQ(CSignalBarWnd::FilledHeight(100, 30, 50, 10), 50);
  EXPECT_EQ(CSignalBarWnd::FilledHeight(100, 80, 50, 10), 100);
  EXPECT_EQ(CSignalBarWnd::FilledHeight(100, 0, 50, 10), 0);

  CSignalBarWnd bars;
  bars.UpdateScale();  // no satellites: the bounds cross, every bar is empty
  EXPECT_LE(bars.Upper(), bars.Lower());
  bars.SetChannel(0, 5, 30, 1);
  bars.SetChannel(1, 9, 20, 0);
  bars.UpdateScale();
  // The upper bound is at least 50 even though the strongest ratio is 30, and it rises only when a
  // ratio passes it, as 51 does below. The lower bound is one under the smallest ratio, 20 - 1 =
  // 19, so the weakest satellite still lies above it.
  EXPECT_EQ(bars.Upper(), 50);
  EXPECT_EQ(bars.Lower(), 19);
  bars.SetChannel(2, 12, 51, 1);
  bars.UpdateScale();
  EXPECT_EQ(bars.Upper(), 51);
  // The lower bound is the smallest ratio seen so far.
  bars.SetChannel(1, 9, 0, 0);
  bars.UpdateScale();
  // The ratios left are 30, 0 and 51. Neither the 0 nor the loss of the 20 moves the bound, so the
  // scale does not jump when a satellite drops out.
  EXPECT_EQ(bars.Lower(), 19);
}

// Gives null when the active view is of another type, so the tests also use it to ask which view
// is showing.
template <typename View>
View* Active() {
  return dynamic_cast<View*>(Frame()->GetActiveView());
}

TEST(SatInfoView, SatellitesFromTheFixAndTheDemonstrationSkies) {
  testhost::FreshDataRoot root;
  Host::RunProgram(theApp, {}, [&](Host& h) {
    GpsFix fix = ModelFix();
    theNmeaReceiver.Publish(fix);
    h.Do([] { Frame()->gpsOn = 1; });
    ShowView(h, ID_VIEW_GPS_INFORMATION);
    Tick(h);
    h.Do([&] {
      auto* view = Active<CSatInfoView>();
      ASSERT_NE(view, nullptr);
      // A satellite keeps its index from the fix in both the plot and the bars; nothing is sorted
      // or moved up.
      for (int i = 0; i < 12; ++i) EXPECT_EQ(view->skyPlot.Entry(i), fix.satellites[i]) << i;
      EXPECT_EQ(view->signalBars.ChannelAt(3).prn, fix.satellites[3].prn);
      EXPECT_EQ(view->signalBars.ChannelAt(3).snr, fix.satellites[3].snr);
      EXPECT_EQ(view->signalBars.ChannelAt(3).used, fix.satellites[3].used);
      EXPECT_EQ(view->skyPlot.Refresh(), 0);
    });
    // Fewer satellites: the rest are cleared; so is one with a value out of range.
    fix.satellitesInView = 3;
    // One bad field clears the whole slot in both windows: slot 0 for its azimuth, slot 2 for its
    // ratio alone. Slot 1 between them stays where it is. The slots from 3 on were not touched in
    // the fix, so only the lowered count makes the view clear them.
    fix.satellites[0].azimuth = 999;
    fix.satellites[2].snr = 255;
    theNmeaReceiver.Publish(fix);
    Tick(h);
    h.Do([&] {
      auto* view = Active<CSatInfoView>();
      EXPECT_EQ(view->skyPlot.Entry(0).prn, 0);
      EXPECT_EQ(view->signalBars.ChannelAt(0).prn, 0);
      EXPECT_EQ(view->skyPlot.Entry(1).prn, fix.satellites[1].prn);
      EXPECT_EQ(view->skyPlot.Entry(2).prn, 0);
      EXPECT_EQ(view->signalBars.ChannelAt(2).snr, 0);
      EXPECT_EQ(view->signalBars.ChannelAt(11).prn, 0);
    });
    // The simulation alternates the two demonstration skies.
    h.Do([] { Frame()->simulationOn = 1; });
    // GPS is still on and the fix still published, so the simulation has to take precedence. Three
    // ticks show sky 0, sky 1 and sky 0 again, which proves the return to the first.
    for (int tick = 0; tick < 3; ++tick) {
      Tick(h);
      h.Do([tick] {
        auto* view = Active<CSatInfoView>();
        for (int i = 0; i < kDemoSkySize; ++i) EXPECT_EQ(view->skyPlot.Entry(i), kDemoSkies[tick % 2][i]);
      });
    }
    h.Do([] { Frame()->simulationOn = 0; });
    h.Tap(120, 100);
    EXPECT_NE(h.Query<CView*>([] { return Active<CGpsInfoView>(); }), nullptr);
  });
  theNmeaReceiver.ResetFix();
}

void ScreenshotSatellites(int width, int height, const std::string& name) {
  testhost::FreshDataRoot root;
  testhost::HostOptions options;
  options.width = width;
  options.height = height;
  Host::RunProgram(
      theApp, {},
      [&](Host& h) {
        const GpsFix fix = ModelFix();
        theNmeaReceiver.Publish(fix);
        h.Do([] { Frame()->gpsOn = 1; });
        ShowView(h, ID_VIEW_GPS_INFORMATION);
        Tick(h);
        h.Advance(10);
        h.Screenshot(std::string(KAVIO_SCREENSHOT_DIR) + "/" + name);
        // A used satellite is a green disc, one not used a grey one.
        const auto probe = [&](int index) {
          return h.Query<CPoint>([index, &fix] {
            auto* view = Active<CSatInfoView>();
            CPoint centre;
            int radius = 0;
            view->skyPlot.Geometry(centre, radius);
            CPoint at = CSkyPlotWnd::PlotPosition(centre, radius, fix.satellites[index].azimuth,
                                                  fix.satellites[index].elevation);
            view->skyPlot.ClientToScreen(&at);
            return at;
          });
        };
        // Finds one plotted satellite of each kind; later ones overwrite earlier ones, so the last
        // of each is kept. Satellites that are not plotted are skipped because there is no disc to
        // probe.
        int usedIndex = -1, unusedIndex = -1;
        for (int i = 0; i < fix.satellitesInView; ++i) {
          if (!CSkyPlotWnd::IsPlotted(fix.satellites[i])) continue;
          (fix.satellites[i].used ? usedIndex : unusedIndex) = i;
        }
        // An index still at -1 means the model gave no satellite of that kind, and using it would
        // read outside the array.
        ASSERT_GE(usedIndex, 0);
        ASSERT_GE(unusedIndex, 0);
        const CPoint used = probe(usedIndex);
        const CPoint unused = probe(unusedIndex);
        // The probed pixel is six to the right of the centre, so the disc has to reach that far
        // and no other drawing may cover it there.
        EXPECT_EQ(h.Pixel(used.x + 6, used.y), RGB(0, 255, 0)) << name;
        EXPECT_EQ(h.Pixel(unused.x + 6, unused.y), RGB(128, 128, 128)) << name;
      },
      options);
  theNmeaReceiver.ResetFix();
}

// The satellites the receiver gave while the GPS was on leave with it: the view, shown again
// by the soft key after the GPS went off through its question, plots no satellite and fills
// no bar. The plot fills the room the view gives it, on both screens.
TEST(SatInfoView, NoSatellitesOnceTheGpsIsOffAndThePlotFillsItsRoom) {
  constexpr UINT kViewCycleSoftKey = 1;
  for (const testhost::HostOptions screen : {testhost::HostOptions{240, 320}, testhost::HostOptions{320, 240}}) {
    const std::string shape = screen.width < screen.height ? "portrait" : "landscape";
    testhost::FreshDataRoot root;
    Host::RunProgram(
        theApp, {},
        [&](Host& h) {
          h.Do([] { Frame()->gpsOn = 1; });
          theNmeaReceiver.Publish(ModelFix());
          h.SoftKey(kViewCycleSoftKey);
          ASSERT_NE(h.Query<CView*>([] { return Active<CSatInfoView>(); }), nullptr);
          Tick(h);
          // Makes sure satellites were really there before the GPS goes off; otherwise the zeros
          // found later would prove nothing.
          EXPECT_NE(h.Query<int>([] { return Active<CSatInfoView>()->skyPlot.Entry(0).prn; }), 0) << shape;
          // "POWER OFF GPS?" answered yes: the map view comes back.
          h.Do([] { Frame()->PostMessage(WM_COMMAND, ID_GPS_ON_OFF); });
          // The command was posted, so h.Do returned without waiting for its handler, and this tap
          // can answer the question.
          h.Tap(h.ControlCentre(IDOK));
          ASSERT_EQ(h.Query<int>([] { return Frame()->gpsOn; }), 0);
          // From the map view one press brings up the satellite view again. No tick is sent by
          // hand this time, unlike after the first press.
          h.SoftKey(kViewCycleSoftKey);
          h.Advance(10);
          h.Screenshot(std::string(KAVIO_SCREENSHOT_DIR) + "/satellites-gps-off-" + shape + ".png");
          struct Shown {
            int plotted = 0, channels = 0;
            CRect plot, view;
            CPoint centre;
            int radius = 0;
          };
          // Everything is read in a single query so that the counts and the geometry belong to the
          // same moment. The rectangles and the centre are in screen coordinates.
          const Shown shown = h.Query<Shown>([] {
            Shown s;
            auto* view = Active<CSatInfoView>();
            for (int i = 0; i < CSkyPlotWnd::kEntries; ++i) s.plotted += CSkyPlotWnd::IsPlotted(view->skyPlot.Entry(i));
            for (int i = 0; i < kMaxSatellites; ++i) s.channels += view->signalBars.ChannelAt(i).prn != 0;
            view->skyPlot.GetWindowRect(s.plot);
            view->GetWindowRect(s.view);
            view->skyPlot.Geometry(s.centre, s.radius);
            view->skyPlot.ClientToScreen(&s.centre);
            return s;
          });
          EXPECT_EQ(shown.plotted, 0) << shape;
          EXPECT_EQ(shown.channels, 0) << shape;
          const Host::Capture pixels = h.CaptureScreen();
          int coloured = 0;
          for (int y = shown.view.top; y < shown.view.bottom; ++y)
            for (int x = shown.view.left; x < shown.view.right; ++x) {
              const COLORREF c = pixels.Pixel(x, y);
              // Green and grey are the disc colours for used and unused satellites. Exact matches
              // are counted over the whole view, so any other drawing in it that used one of these
              // three colours would fail the test as well.
              coloured += c == RGB(0, 255, 0) || c == RGB(128, 128, 128) || c == RGB(0, 0, 255);
            }
          EXPECT_EQ(coloured, 0) << shape;
          // The horizon circle with its letters spans the plot's shorter side, and the plot
          // takes the view's whole height beside the bars, as a square (landscape), or its whole
          // width.
          EXPECT_GE(2 * shown.radius + 28, std::min(shown.plot.Width(), shown.plot.Height()) - 6) << shape;
          if (screen.width > screen.height) {
            EXPECT_EQ(shown.plot.Height(), shown.view.Height()) << shape;
            EXPECT_EQ(shown.plot.Width(), shown.view.Height()) << shape;  // a square as tall as the view
          } else {
            EXPECT_EQ(shown.plot.Width(), shown.view.Width()) << shape;
          }
          // Measures the circle against the view, not the plot. In portrait only the plot's width
          // is fixed above, so a very flat plot with a tiny circle would pass the earlier checks;
          // with a shorter side of 240 this demands a diameter of at least 96.
          EXPECT_GE(shown.radius * 2, std::min(shown.view.Width(), shown.view.Height()) * 2 / 5) << shape;
        },
        screen);
  }
  theNmeaReceiver.ResetFix();
}

TEST(SatInfoView, ScreenshotsInPortraitAndLandscape) {
  ScreenshotSatellites(240, 320, "satellites-portrait.png");
  ScreenshotSatellites(320, 240, "satellites-landscape.png");
}

}  // namespace
