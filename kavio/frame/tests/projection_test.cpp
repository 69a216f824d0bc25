// The view's projection: scale limits, the x scale by latitude, round trips between map
// units and pixels (flat, turned and in bird view), the bird-view tables, the screen
// centre and the uncovered rectangle by layout, and windows too small or maps too near a pole for plain arithmetic.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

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

// The map area left by each panel, on the screen of that width.
CRect MapArea(int width, int height, int panel) {
  if (panel == 1) return CRect(0, 0, width, height - (width <= 240 ? 56 : 34));
  if (panel == 2) return width <= 240 ? CRect(0, 0, width, height - 170) : CRect(0, 0, width - 180, height);
  return CRect(0, 0, width, height);
}

// In every layout the uncovered rectangle lies in the map area, clear of every button and
// the top rows' overlays, and the screen centre keeps the whole GPS cursor inside it, with
// the rows heading-up lets it move down before the view follows it; north up, flat, the
// centre is the rectangle's middle. The map centre stays where it was.
TEST(Projection, TheScreenCentreKeepsTheCursorInTheUncoveredRectangle) {
  constexpr int kReach = kCursorReach;
  for (const CSize screen : {CSize(240, 320), CSize(320, 240)})
    for (int panel : {0, 1, 2})
      for (int headingUp : {0, 1})
        for (int bird : {0, 2}) {
          Projection p = View(0, screen.cx, screen.cy);
          p.naviMode = panel;
          p.headingUp = headingUp;
          p.birdView = bird;
          ComputeBirdViewTables(p);
          const int32_t x = p.centreX, y = p.centreY;
          SetExtents(p, 0, 0, screen.cx, screen.cy);
          const std::string layout = std::to_string(screen.cx) + " panel " + std::to_string(panel) + " up " +
                                     std::to_string(headingUp) + " bird " + std::to_string(bird);
          const CRect u = UncoveredRect(p);
          const CRect area = MapArea(screen.cx, screen.cy, panel);
          EXPECT_FALSE(u.IsRectEmpty()) << layout;
          EXPECT_TRUE(u.left >= area.left && u.right <= area.right && u.bottom <= area.bottom) << layout;
          EXPECT_GE(u.top, std::max(40, p.horizonRows)) << layout;
          for (const ScreenButton b :
               {ScreenButton::kFollow, ScreenButton::kBird, ScreenButton::kMenu, ScreenButton::kSavePlace}) {
            const CRect button = ScreenButtonRect(p, b);
            CRect overlap;
            EXPECT_FALSE(overlap.IntersectRect(u, button)) << layout << " button " << static_cast<int>(b);
            if (!button.IsRectEmpty()) {
              EXPECT_LE(button.bottom, area.bottom) << layout;
            }
          }
          POINT car;
          MapToScreen(p, p.centreX, p.centreY, car);
          // A rectangle too short for the drift (the portrait box: 64 rows) keeps the car
          // whole; the view then follows it sooner.
          const int drift =
              headingUp && !bird && u.Height() > 2 * kReach + kHeadingUpFollowMargin ? kHeadingUpFollowMargin : 0;
          EXPECT_GE(car.x - kReach, u.left) << layout;
          EXPECT_LT(car.x + kReach, u.right) << layout;
          EXPECT_GE(car.y - kReach, u.top) << layout;
          EXPECT_LT(car.y + kReach + drift, u.bottom) << layout;
          if (!headingUp && !bird) {
            EXPECT_EQ(CPoint(car.x, car.y), u.CenterPoint()) << layout;
          }
          EXPECT_EQ(p.centreX, x);
          EXPECT_EQ(p.centreY, y);
        }
  // Heading up, flat: the car is held as low as the drift and its pixels allow, to show the
  // road ahead.
  Projection up = View(0);
  up.headingUp = 1;
  SetExtents(up, 0, 0, 240, 320);
  EXPECT_EQ(up.screenCentreY, 320 - 46 - 1 - kReach - kHeadingUpFollowMargin);
  // The panel of mode 3 is the whole view: nothing uncovered, no button.
  Projection whole = View(0);
  whole.naviMode = 3;
  SetExtents(whole, 0, 0, 240, 320);
  EXPECT_TRUE(UncoveredRect(whole).IsRectEmpty());
  EXPECT_TRUE(ScreenButtonRect(whole, ScreenButton::kMenu).IsRectEmpty());
}

// A point asked for is shown in the view's middle, whatever the screen centre, the rotation
// or bird view: the middle of the uncovered rectangle, and under the whole-view panel (mode
// 3) the screen centre, where the followed position stands, so that every "map centre" is
// that position.
TEST(Projection, APlaceAskedForShowsInTheViewsMiddle) {
  for (const CSize screen : {CSize(240, 320), CSize(320, 240)})
    for (int headingUp : {0, 1})
      for (int bird : {0, 2})
        for (int panel : {0, 1, 3}) {
          Projection p = View(kHelsinkiY, screen.cx, screen.cy);
          p.headingUp = headingUp;
          p.birdView = bird;
          p.naviMode = panel;
          SetViewRotation(p, headingUp ? 250.0 : 0.0);
          ComputeBirdViewTables(p);
          SetExtents(p, 0, 0, screen.cx, screen.cy);
          const std::string layout = std::to_string(screen.cx) + " up " + std::to_string(headingUp) + " bird " +
                                     std::to_string(bird) + " panel " + std::to_string(panel);
          const BinPoint place{p.centreX + 30000, p.centreY - 20000};
          const BinPoint centre = CentreShowingInUncovered(p, place.x, place.y);
          if (panel == 3) {
            EXPECT_EQ(ViewMiddle(p), CPoint(p.screenCentreX, p.screenCentreY)) << layout;
            BinPoint shown;
            ViewCentreMapPoint(p, shown);
            EXPECT_EQ(shown.x, p.centreX) << layout;
            EXPECT_EQ(shown.y, p.centreY) << layout;
            EXPECT_EQ(centre.x, place.x) << layout;
            EXPECT_EQ(centre.y, place.y) << layout;
            continue;
          }
          SetProjectionCentre(p, centre.x, centre.y);
          POINT at;
          MapToScreen(p, place.x, place.y, at);
          const CPoint middle = UncoveredRect(p).CenterPoint();
          EXPECT_EQ(ViewMiddle(p), middle) << layout;
          EXPECT_NEAR(at.x, middle.x, 3) << layout;
          EXPECT_NEAR(at.y, middle.y, 3) << layout;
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
