// The view's projection: scale limits, the x scale by latitude, round trips between map
// units and pixels (flat, turned and in bird view), the bird-view tables, the screen
// centre by layout, and windows too small or maps too near a pole for plain arithmetic.
#include <gtest/gtest.h>

#include <cmath>

#include "frame/projection.h"

namespace {

constexpr int32_t kHelsinkiY = 45500000;  // about 61 degrees north

// A 240 x 320 view at the given latitude, scale 50, flat and unturned.
Projection View(int32_t y = 0, int width = 240, int height = 320) {
  Projection p;
  p.maxScale = 10000;
  SetClientRect(p, 0, width, 0, height);
  ComputeBirdViewTables(p);
  SetScale(p, 50);
  SetProjectionCentre(p, 18000000, y);
  SetExtents(p, 0, 0, width, height);
  return p;
}

TEST(Projection, ScaleLimits) {
  struct Case {
    int requested, maxScale;
    int fitting, bird;
    int expected;
  } cases[] = {
      {5, 10000, 0, 0, 8},     {700, 10000, 0, 0, 600}, {600, 10000, 0, 0, 600},
      {700, 10000, 1, 0, 700}, {300, 10000, 0, 1, 8},   {700, 10000, 1, 2, 8},
      {300, 200, 0, 0, 200},   {50, 3, 0, 0, 8},  // a map smaller than the screen: its maximum lies below the minimum
  };
  for (const Case& c : cases) {
    Projection p;
    p.maxScale = c.maxScale;
    p.fittingRoute = c.fitting;
    p.birdView = c.bird;
    EXPECT_EQ(SetScale(p, c.requested), c.expected) << c.requested << " max " << c.maxScale;
    EXPECT_EQ(p.scale, c.expected);
  }
}

TEST(Projection, XScaleFollowsTheLatitudeAndStaysBoundedAtThePole) {
  Projection p = View(0);
  EXPECT_EQ(p.xScale, 50);
  SetProjectionCentre(p, 0, kHelsinkiY);
  EXPECT_EQ(p.xScale, static_cast<int>(50 / std::cos(kHelsinkiY * 2.3406688868999482e-8)));
  EXPECT_GT(p.xScale, 100);
  SetProjectionCentre(p, 0, 1 << 26);  // the pole: cos is about 0
  EXPECT_EQ(p.xScale, kMaxXScale);
  POINT s;
  MapToScreen(p, 1 << 27, 1 << 26, s);
  BinPoint m;
  ScreenToMap(p, 10000, 10000, m, false);  // saturates instead of overflowing
}

TEST(Projection, CentreRoundTripsAtRotationZero) {
  Projection p = View(kHelsinkiY);
  POINT s;
  MapToScreen(p, p.centreX, p.centreY, s);
  EXPECT_EQ(s.x, p.screenCentreX);
  EXPECT_EQ(s.y, p.screenCentreY);
  BinPoint m;
  ScreenToMap(p, p.screenCentreX, p.screenCentreY, m, false);
  EXPECT_EQ(m.x, p.centreX);
  EXPECT_EQ(m.y, p.centreY);
}

TEST(Projection, ScreenToMapUndoesMapToScreenWithinAPixel) {
  struct Case {
    double rotation;
    int bird;
  } cases[] = {{0, 0}, {30, 0}, {0, 1}, {0, 2}, {30, 2}};
  for (const Case& c : cases) {
    Projection p = View(kHelsinkiY);
    p.birdView = c.bird;
    ComputeBirdViewTables(p);
    SetScale(p, 50);
    SetViewRotation(p, c.rotation);
    SetExtents(p, 0, 0, 240, 320);
    for (int sx = 10; sx < 240; sx += 37) {
      for (int sy = p.horizonRows + 20; sy < 320; sy += 29) {
        BinPoint m;
        ScreenToMap(p, sx, sy, m, false);
        POINT back;
        MapToScreen(p, m.x, m.y, back);
        // Each way truncates toward zero: the division into pixels and, turned, each
        // product on its own, which reaches three pixels at 30 degrees. Bird view squeezes
        // three rows into one and spreads the far rows.
        const int slack = (c.rotation != 0 ? 3 : 1) + (c.bird ? 2 + (320 - sy) / 40 : 0);
        EXPECT_NEAR(back.x, sx, slack) << c.rotation << " bird " << c.bird << " " << sx << "," << sy;
        EXPECT_NEAR(back.y, sy, slack) << c.rotation << " bird " << c.bird << " " << sx << "," << sy;
      }
    }
  }
}

TEST(Projection, BirdViewTablesOnThePortraitScreen) {
  Projection p = View();
  p.birdView = 2;
  ComputeBirdViewTables(p);
  EXPECT_EQ(p.horizonRows, 48);
  EXPECT_EQ(p.horizonInset, 90);
  EXPECT_EQ(p.perspA, (60 * 272 / 2) / 90);
  EXPECT_EQ(p.perspB, (p.perspA + 320) * 272 / 320);
  EXPECT_EQ(p.rowMap.size(), 321u);
  EXPECT_EQ(p.rowMap[0], 320 - (320 * p.perspB) / (p.perspA + 320));
  EXPECT_EQ(p.rowMap[320], 320);  // rows at the bottom map to the bottom row
  EXPECT_EQ(p.rowInset[48], 90);
  EXPECT_EQ(p.rowInset[320], 0);
  p.birdView = 1;
  ComputeBirdViewTables(p);
  EXPECT_EQ(p.horizonRows, 32);
}

TEST(Projection, BirdViewTablesFollowATallClientAndSmallWindowsConvertFlat) {
  Projection tall = View(0, 240, 600);
  tall.birdView = 2;
  ComputeBirdViewTables(tall);
  EXPECT_EQ(tall.rowMap.size(), 601u);
  BinPoint m;
  ScreenToMap(tall, 120, 599, m, false);  // a row past 320 reads inside the tables
  for (auto [w, h] : {std::pair{100, 100}, std::pair{1, 1}, std::pair{240, 12}, std::pair{0, 0}}) {
    Projection p = View(0, w, h);
    p.birdView = 2;
    ComputeBirdViewTables(p);
    EXPECT_FALSE(p.perspectiveUsable) << w << "x" << h;
    SetExtents(p, 0, 0, w, h);
    ScreenToMap(p, w / 2, h, m, false);
    POINT s;
    MapToScreen(p, m.x, m.y, s);
  }
}

TEST(Projection, ScreenCentreByLayout) {
  struct Case {
    int width, height, panel, headingUp, bird;
    int x, y;
  } cases[] = {
      {240, 320, 0, 0, 0, 120, 160},
      {240, 320, 0, 1, 0, 120, 271},
      {240, 320, 0, 0, 2, 120, 320 - (2 * 272) / 9},
      {240, 320, 0, 1, 2, 120, 298},
      // Over the panel's top (264, 206, 150) the cursor's 22 rows and, in heading-up, the 22
      // it may move down before the view follows it: the centre is lifted to clear them.
      {240, 320, 1, 0, 0, 120, 241},
      {320, 240, 1, 0, 0, 160, 183},
      {240, 320, 1, 1, 0, 120, 219},
      {240, 320, 2, 0, 0, 120, 127},
      {320, 240, 2, 0, 0, 70, 120},
      {320, 240, 2, 1, 0, 70, 191},
      // Bird view draws the centre's row higher up (row 119 for 196): nothing to lift.
      {240, 320, 2, 0, 2, 120, 196},
      {240, 320, 3, 0, 0, 120, 0},
  };
  for (const Case& c : cases) {
    Projection p = View(0, c.width, c.height);
    p.naviMode = c.panel;
    p.headingUp = c.headingUp;
    p.birdView = c.bird;
    ComputeBirdViewTables(p);
    const int32_t x = p.centreX, y = p.centreY;
    SetExtents(p, 0, 0, c.width, c.height);
    EXPECT_EQ(p.screenCentreX, c.x) << c.width << " panel " << c.panel << " up " << c.headingUp << " bird " << c.bird;
    EXPECT_EQ(p.screenCentreY, c.y) << c.width << " panel " << c.panel << " up " << c.headingUp << " bird " << c.bird;
    EXPECT_EQ(p.centreX, x);
    EXPECT_EQ(p.centreY, y);
  }
}

TEST(Projection, MaximumScaleFitsTheMap) {
  Projection p = View(0);
  p.maxScale = 0;
  FitMaxScaleToMap(p, BinRect{0, 0, 240 * 300, 320 * 400});
  EXPECT_EQ(p.maxScale, 400);
  FitMaxScaleToMap(p, BinRect{0, 0, 10, 10});  // never lowered
  EXPECT_EQ(p.maxScale, 400);
  Projection empty;  // a zero client counts as one pixel
  FitMaxScaleToMap(empty, BinRect{0, 0, 100, 50});
  EXPECT_EQ(empty.maxScale, 100);
}

TEST(Projection, ViewRotation) {
  struct Case {
    double degrees, expected;
    int octant;
  } cases[] = {
      {-30, 330, 7},
      {725, 5, 0},
      {337.6, 337.6, 0},
      {337.4, 337.4, 7},
      {22.5, 22.5, 1},
      {360, 0, 0},
      {1e300, std::fmod(1e300, 360.0), static_cast<int>(std::fmod(1e300, 360.0) + 22.5) % 360 / 45},
      {-1e-18, 0, 0},
      {NAN, 0, 0},
      {INFINITY, 0, 0},
  };
  for (const Case& c : cases) {
    Projection p;
    SetViewRotation(p, c.degrees);
    EXPECT_NEAR(p.rotationDeg, c.expected, 1e-9) << c.degrees;
    EXPECT_EQ(p.rotationOctant, c.octant) << c.degrees;
    EXPECT_GE(p.rotationDeg, 0);
    EXPECT_LT(p.rotationDeg, 360);
  }
}

}  // namespace
