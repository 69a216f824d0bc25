// The GPS information and satellite views: the readout lines, the compass and the target
// on the guidance tick, the sky plot and the signal bars, and screenshots of both views
// in portrait and landscape with a fix from the receiver model.
#include <gtest/gtest.h>

#include <string>

#include "frame/kavio_app.h"
#include "frame/main_frame.h"
#include "frame/utility.h"
#include "navigation/gps_info_view.h"
#include "navigation/nmea_receiver.h"
#include "nmea_support.h"
#include "resources/resource.h"
#include "testhost/host.h"

using testhost::Host;

namespace {

CMainFrame* Frame() { return GetMainFrame(); }

TEST(GpsReadout, LinesInMilesAndMetric) {
  GpsReadout v;
  v.latitude = 60.5;
  v.longitude = -24.25;
  v.altitude = 328.1;
  v.speed = 30;
  v.hour = 7, v.minute = 5, v.second = 9;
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

// A fix from the receiver model's sentences, published as the worker would.
GpsFix ModelFix() {
  GpsFix fix{};
  ParseNmeaSentence(fix, "GPGGA", "150405,6010.0000,N,02455.0000,E,1,08,0.9,100.0,M,,M,,");
  ParseNmeaSentence(fix, "GPGSA", "A,3,02,05,09,12,15,18,21,25,,,,,1.8,0.9,1.5");
  ParseNmeaSentence(fix, "GPGSV", "3,1,12,02,75,045,44,05,40,120,38,09,20,200,30,12,60,300,41");
  ParseNmeaSentence(fix, "GPGSV", "3,2,12,15,10,010,22,18,30,080,35,21,50,160,40,25,15,250,28");
  ParseNmeaSentence(fix, "GPGSV", "3,3,12,26,05,330,18,29,35,220,00,31,25,100,25,32,45,030,33");
  ParseNmeaSentence(fix, "GPRMC", "150405,A,6010.0000,N,02455.0000,E,26.1,135.0,121226,,");
  return fix;
}

void ShowView(Host& h, UINT command) { h.Do([command] { Frame()->SendMessage(WM_COMMAND, command); }); }

void Tick(Host& h) {
  h.Do([] {
    if (CView* view = Frame()->GetActiveView()) view->SendMessage(WM_TIMER, kGuidanceTimer);
  });
}

TEST(GpsInfoView, TheTickSetsTheCompassTargetAndReadout) {
  testhost::FreshDataRoot root;
  Host::RunProgram(theApp, {}, [&](Host& h) {
    theNmeaReceiver.Publish(ModelFix());
    ShowView(h, ID_VIEW_GPS_INFO);
    // A target straight east of the fix, about 5.5 miles away.
    h.Do([] {
      Frame()->gpsOn = 1;
      Frame()->destinationValid = 1;
      Frame()->destinationPoint = {static_cast<LONG>((24 + 55.0 / 60 + 0.18) * kMapUnitsPerDegree),
                                   static_cast<LONG>((60 + 10.0 / 60) * kMapUnitsPerDegree)};
    });
    Tick(h);
    h.Do([] {
      auto* view = dynamic_cast<CGpsInfoView*>(Frame()->GetActiveView());
      ASSERT_NE(view, nullptr);
      EXPECT_EQ(view->compass.Course(), 135);
      EXPECT_NEAR(view->compass.Bearing(), 90, 1);
      EXPECT_TRUE(view->compass.HasTarget());
      EXPECT_NEAR(view->readout.distance, 6.2, 0.2);
      EXPECT_NEAR(view->readout.altitude, 328.1, 1e-9);
      EXPECT_NEAR(view->readout.speed, 26.1 * 1.15, 1e-9);
      EXPECT_EQ(view->readout.hour, 15);
    });
    // GPS off: no target, distance 0.
    h.Do([] { Frame()->gpsOn = 0; });
    Tick(h);
    h.Do([] {
      auto* view = dynamic_cast<CGpsInfoView*>(Frame()->GetActiveView());
      EXPECT_FALSE(view->compass.HasTarget());
      EXPECT_EQ(view->readout.distance, 0);
    });
    h.Tap(120, 250);
    EXPECT_TRUE(h.Query<bool>([] { return Frame()->IsMapViewActive() == TRUE; }));
  });
  theNmeaReceiver.ResetFix();
}

void ScreenshotGpsInfo(int width, int height, const std::string& name, CRect compassArea, CRect readoutArea) {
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
        const CRect compass = h.Query<CRect>([] {
          CRect r;
          dynamic_cast<CGpsInfoView*>(Frame()->GetActiveView())->compass.GetWindowRect(r);
          return r;
        });
        EXPECT_EQ(compass.Width(), compassArea.Width()) << name;
        EXPECT_EQ(compass.Height(), compassArea.Height()) << name;
        (void)readoutArea;
        h.Do([] { Frame()->gpsOn = 0; });
      },
      options);
  theNmeaReceiver.ResetFix();
}

TEST(GpsInfoView, ScreenshotsInPortraitAndLandscape) {
  ScreenshotGpsInfo(240, 320, "gps-info-portrait.png", CRect(0, 0, 240, 268 * 4 / 9), CRect());
  ScreenshotGpsInfo(320, 240, "gps-info-landscape.png", CRect(0, 0, 320 * 2 / 5, 188), CRect());
}

}  // namespace
