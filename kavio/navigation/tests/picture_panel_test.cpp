// The manoeuvre picture's geometry and the navigation panel's texts, icons and layout,
// without a window.
#include <gtest/gtest.h>

#include <cmath>

#include "navigation/maneuver_picture.h"
#include "navigation/nav_panel.h"
#include "navigation/route_summary.h"
#include "navigation/text_directions_dlg.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// The row's end is the manoeuvre point, and its start lies 1000 map units to the west on the same
// y. Heading is in radians clockwise from north, so kPi / 2 matches the way this segment actually
// runs. Fields not set here stay zero.
RouteSegmentRow RowAt(int32_t x, int32_t y, double heading, int8_t turn, uint8_t kind) {
  RouteSegmentRow r{};
  r.startX = x - 1000;
  r.startY = y;
  r.endX = x;
  r.endY = y;
  r.heading = static_cast<float>(heading);
  r.turn = turn;
  r.roadKind = kind;
  return r;
}

TEST(ManeuverPicture, MapAndPictureRoundTripWithinAPixelAtEveryRotation) {
  // About 61 degrees north, where the sample town lies.
  constexpr int32_t kNorth = 26'000'000;
  // The four axis directions are mixed with angles between them, so an error in a sine, a cosine
  // or a sign cannot hide behind values of 0 and 1.
  for (double heading : {0.0, 0.4, kPi / 2, 2.0, kPi, 4.0, 3 * kPi / 2, 6.0}) {
    CManeuverPicture picture;
    picture.Frame(RowAt(90'000'000, kNorth, heading, kTurnLeft, kRoadOrdinary), false, 200, 160);
    for (int sx = 0; sx <= 200; sx += 25)
      for (int sy = 0; sy <= 160; sy += 20) {
        // Goes from picture to map and back. One pixel of slack is allowed because the way back
        // ends in whole pixels.
        const BinPoint m = picture.PictureToMap(sx, sy);
        const POINT back = picture.MapToPicture(m.x, m.y);
        EXPECT_LE(std::abs(back.x - sx), 1) << heading << " at " << sx << "," << sy;
        EXPECT_LE(std::abs(back.y - sy), 1) << heading << " at " << sx << "," << sy;
      }
  }
}

TEST(ManeuverPicture, ViewsByTurnAndRoad) {
  // Two views are expected. The close one has 10 map units to a pixel, a pen of 7 and its anchor
  // in the middle of the 200 x 160 picture. The wide one has 40 units, a pen of 5 and its anchor
  // 10 pixels above the bottom, leaving room for the road ahead. Keeping right on a highway and
  // going straight on an ordinary road both take the wide view.
  struct Case {
    int8_t turn;
    uint8_t kind;
    int units, pen;
    POINT anchor;
  } cases[] = {
      {kTurnLeft, kRoadOrdinary, 10, 7, {100, 80}},
      {kTurnKeepRight, kRoadHighway, 40, 5, {100, 150}},
      {kTurnStraight, kRoadOrdinary, 40, 5, {100, 150}},
      {kTurnLastEntry, kRoadRamp, 10, 7, {100, 80}},
  };
  for (const Case& c : cases) {
    CManeuverPicture picture;
    // The row lies at y = 0, the equator, where both axes must have the same scale.
    picture.Frame(RowAt(0, 0, 0, c.turn, c.kind), false, 200, 160);
    EXPECT_EQ(picture.UnitsPerPixelY(), c.units) << int(c.turn);
    EXPECT_EQ(picture.UnitsPerPixelX(), c.units) << "at the equator";
    EXPECT_EQ(picture.PenWidth(), c.pen);
    EXPECT_EQ(picture.ScreenAnchor().x, c.anchor.x);
    EXPECT_EQ(picture.ScreenAnchor().y, c.anchor.y);
  }
  // Travel points up: the manoeuvre point is the anchor, its row's start straight below.
  CManeuverPicture east;
  east.Frame(RowAt(0, 0, kPi / 2, kTurnLeft, kRoadOrdinary), false, 200, 160);
  // The start is 1000 units behind the manoeuvre point, which is 100 pixels at 10 units each. With
  // travel turned upwards it lands below the anchor (100, 80), at (100, 180), which is already
  // outside the picture.
  const POINT start = east.MapToPicture(-1000, 0);
  EXPECT_NEAR(start.x, 100, 1);
  EXPECT_NEAR(start.y, 180, 1);
}

TEST(ManeuverPicture, PoleClampsTheScaleInsteadOfDividingByZero) {
  CManeuverPicture picture;
  // 90 degrees north in map units.
  picture.Frame(RowAt(0, 67'108'864, 0, kTurnLeft, kRoadOrdinary), false, 200, 160);
  EXPECT_GT(picture.UnitsPerPixelX(), 0);
  // At 10 units a pixel this point would lie about 207 million pixels away. The limit of 1 << 22,
  // about 4.2 million, therefore holds only if the result is clamped.
  const POINT far = picture.MapToPicture(2'000'000'000, -2'000'000'000);
  EXPECT_LT(std::abs(far.y), 1 << 22);
}

TEST(ManeuverPicture, VisibleFrameAndArrowHeads) {
  // For a 200 x 160 picture the frame runs from 13 to 188 across and from 13 to 154 down, both
  // ends included. That is width - 12 and height - 6, so at least 25 x 19 is needed before a
  // single point fits.
  struct Point {
    POINT p;
    bool visible;
  } points[] = {{{13, 13}, true},    {{12, 13}, false},   {{13, 12}, false}, {{188, 154}, true},
                {{189, 154}, false}, {{188, 155}, false}, {{100, 80}, true}};
  for (const Point& v : points) EXPECT_EQ(CManeuverPicture::Visible(v.p, 200, 160), v.visible) << v.p.x << "," << v.p.y;
  // Nothing is inside the frame of a picture under 25 x 19.
  for (int x = 0; x < 24; ++x)
    for (int y = 0; y < 18; ++y) EXPECT_FALSE(CManeuverPicture::Visible({x, y}, 24, 18));

  CManeuverPicture picture;
  picture.Frame(RowAt(0, 0, 0, kTurnLeft, kRoadOrdinary), false, 200, 160);
  // The tip lies 10 pixels ahead of the given point, and the back corners 12 behind it and 13 to
  // either side. back1 is on the left of the direction of travel and back2 on the right, and the
  // heading turns all three together.
  struct Arrow {
    double heading;
    POINT tip, back1, back2;
  } arrows[] = {
      {0, {50, 40}, {37, 62}, {63, 62}},
      {kPi / 2, {60, 50}, {38, 37}, {38, 63}},
      {kPi, {50, 60}, {63, 38}, {37, 38}},
      {3 * kPi / 2, {40, 50}, {62, 63}, {62, 37}},
  };
  for (const Arrow& a : arrows) {
    POINT corners[3];
    // The picture was framed with heading 0, so up is north and each arrow heading reads directly
    // as a direction on the screen.
    picture.ArrowHead({50, 50}, a.heading, corners);
    EXPECT_NEAR(corners[0].x, a.tip.x, 1) << a.heading;
    EXPECT_NEAR(corners[0].y, a.tip.y, 1) << a.heading;
    EXPECT_NEAR(corners[1].x, a.back1.x, 1) << a.heading;
    EXPECT_NEAR(corners[1].y, a.back1.y, 1) << a.heading;
    EXPECT_NEAR(corners[2].x, a.back2.x, 1) << a.heading;
    EXPECT_NEAR(corners[2].y, a.back2.y, 1) << a.heading;
  }
}

TEST(ManeuverPicture, DrawsNothingOutsideTheRows) {
  const RouteSegmentRow row = RowAt(0, 0, 0, kTurnLeft, kRoadOrdinary);
  ActiveDirections.Set(&row, 1, nullptr);
  // One row is set, so index 5 points past the end. The null device context makes the test strict,
  // as there is nothing to draw on if Draw goes further.
  ActiveDirections.currentRow = 5;
  CManeuverPicture picture;
  picture.Draw(nullptr, 100, 100);  // returns before drawing: no row 5
  // ActiveDirections is shared by the whole program. Clearing it gives the second Draw its case of
  // no rows at all and keeps this row out of later tests.
  ActiveDirections.Clear();
  picture.Draw(nullptr, 100, 100);
}

TEST(NavPanel, ManeuverTexts) {
  // Distances keep three significant digits: 3.00, 12.0, 150. With metric set, 0.25 miles becomes
  // 0.40 and 3.0 becomes 4.83. The time shown is 1.2 times the seconds given: 600 becomes 720, or
  // 0:12, and 9000 becomes 10800, or 3:00. Mode 1 shows bare numbers, without units or time.
  struct Case {
    int mode, metric;
    double toManeuver, toGo;
    int seconds;
    const char16_t* distance;
    const char16_t* unit;
    const char16_t* toGoText;
  } cases[] = {
      {2, 0, 0.25, 3.0, 0, u"0.25", u"miles", u"3.00 mi   0:00 to go"},
      {2, 1, 0.25, 3.0, 600, u"0.40", u"kilometers", u"4.83 km   0:12 to go"},
      {3, 0, 12.0, 150.0, 9000, u"12.0", u"miles", u"150 mi   3:00 to go"},
      {1, 0, 0.25, 3.0, 9000, u"0.25", u"", u"3.00"},
      {1, 1, 0.25, 3.0, 9000, u"0.40", u"", u"4.83"},
  };
  for (const Case& c : cases) {
    CNavPanel panel;
    // The unit choice and the layout mode are set before ShowManeuver, which composes its texts
    // from both.
    panel.metric = c.metric;
    panel.Layout(c.mode, CRect(0, 0, 240, 294));
    panel.ShowManeuver(c.toManeuver, c.toGo, c.seconds, kTurnLeft, u"", FALSE, u"MAIN ST");
    EXPECT_EQ(panel.DistanceText(), CString(c.distance)) << c.mode << " " << c.metric;
    EXPECT_EQ(panel.UnitText(), CString(c.unit)) << c.mode << " " << c.metric;
    EXPECT_EQ(panel.ToGoText(), CString(c.toGoText)) << c.mode << " " << c.metric;
    EXPECT_EQ(panel.SecondNameText(), CString(u"MAIN ST"));
  }
}

TEST(NavPanel, SameTextsTwiceLeaveTheirAreasClean) {
  CNavPanel panel;
  panel.Layout(2, CRect(0, 0, 240, 294));
  panel.ShowManeuver(0.5, 2.0, 300, kTurnRight, u"", FALSE, u"A");
  EXPECT_TRUE(panel.Dirty(CNavPanel::kDistance));
  EXPECT_TRUE(panel.Dirty(CNavPanel::kToGo));
  EXPECT_TRUE(panel.Dirty(CNavPanel::kPicture));
  // Clearing the marks first means that whatever is dirty after the next call was marked by that
  // call.
  panel.ClearDirty();
  // The arguments are exactly those of the first call. Repainting depends on a change in what is
  // shown, not on the call itself.
  panel.ShowManeuver(0.5, 2.0, 300, kTurnRight, u"", FALSE, u"A");
  for (CNavPanel::Area a : {CNavPanel::kName, CNavPanel::kDistance, CNavPanel::kToGo, CNavPanel::kPicture})
    EXPECT_FALSE(panel.Dirty(a)) << a;
  // A new name marks the name, picture and icon; an empty one takes font step 0.
  panel.ShowManeuver(0.5, 2.0, 300, kTurnRight, u"", TRUE, u"A");
  EXPECT_TRUE(panel.Dirty(CNavPanel::kName));
  EXPECT_TRUE(panel.Dirty(CNavPanel::kIcon));
  EXPECT_EQ(panel.FontStep(), 0);
  // Besides marking the areas this empties the remembered texts and icon, so the next ShowManeuver
  // finds nothing equal to compare with.
  panel.MarkAllDirty();
  EXPECT_TRUE(panel.DistanceText().IsEmpty());
  EXPECT_EQ(panel.TurnIconId(), 0u);
}

TEST(NavPanel, TurnIcons) {
  // Each turn has one icon for kilometres and one for miles, except the stop, which uses 270 for
  // both. Keep-left and keep-right share the icons of the slight turns, and straight on, the last
  // entry and the destination share one pair.
  struct Case {
    int turn;
    UINT kilometres, miles;
  } cases[] = {{kTurnLeft, 232, 211},       {kTurnRight, 233, 212},       {kTurnSlightLeft, 234, 214},
               {kTurnKeepLeft, 234, 214},   {kTurnSlightRight, 235, 215}, {kTurnKeepRight, 235, 215},
               {kTurnUTurnRight, 501, 500}, {kTurnUTurnLeft, 236, 216},   {kTurnStop, 270, 270},
               {kTurnRoundabout, 401, 400}, {kTurnStraight, 231, 213},    {kTurnLastEntry, 231, 213},
               {kTurnDestination, 231, 213}};
  for (const Case& c : cases) {
    EXPECT_EQ(CNavPanel::TurnIcon(c.turn, true), c.kilometres) << c.turn;
    EXPECT_EQ(CNavPanel::TurnIcon(c.turn, false), c.miles) << c.turn;
  }
}

TEST(NavPanel, LayoutRectanglesByModeAndView) {
  using A = CNavPanel;
  // Rectangles are left, top, right, bottom, with right and bottom exclusive. Name and icon
  // overlap by one pixel where they meet: in the narrow box the icon ends at 179 and the name
  // starts at 178. A square view counts as narrow, so wide means wider than high. The wide box is
  // 180 x 170 when the view has room, as in 400 x 300, where it starts at 220, 130.
  struct Case {
    int mode;
    CRect view;
    CRect name, icon, picture, distance, toGo;
  } cases[] = {
      // 240 x 320: narrow strip, narrow box, whole view.
      {1,
       {0, 0, 240, 320},
       {0, 264, 197, 320},
       {196, 264, 240, 320},
       {2, 265, 45, 298},
       {1, 299, 45, 319},
       {197, 299, 239, 319}},
      {2,
       {0, 0, 240, 320},
       {0, 178, 240, 319},
       {0, 150, 240, 179},
       {80, 206, 239, 301},
       {1, 206, 80, 301},
       {36, 154, 239, 178}},
      {3, {0, 0, 240, 320}, {0, 28, 240, 320}, {0, 0, 240, 29}, {80, 56, 239, 302}, {1, 56, 80, 302}, {36, 4, 239, 28}},
      // 320 x 240: wide strip, wide box (top at the view's top), whole view.
      {1,
       {0, 0, 320, 240},
       {0, 206, 240, 240},
       {239, 206, 320, 240},
       {2, 207, 35, 239},
       {36, 212, 84, 234},
       {275, 212, 319, 234}},
      {2,
       {0, 0, 320, 240},
       {140, 28, 320, 240},
       {140, 0, 320, 29},
       {220, 56, 319, 222},
       {141, 56, 220, 222},
       {176, 4, 319, 28}},
      {3,
       {0, 0, 320, 240},
       {0, 28, 320, 240},
       {0, 0, 320, 29},
       {160, 56, 319, 222},
       {1, 56, 160, 222},
       {36, 4, 319, 28}},
      // 240 x 240: narrow.
      {1,
       {0, 0, 240, 240},
       {0, 184, 197, 240},
       {196, 184, 240, 240},
       {2, 185, 45, 218},
       {1, 219, 45, 239},
       {197, 219, 239, 239}},
      {2,
       {0, 0, 240, 240},
       {0, 98, 240, 239},
       {0, 70, 240, 99},
       {80, 126, 239, 221},
       {1, 126, 80, 221},
       {36, 74, 239, 98}},
      {3, {0, 0, 240, 240}, {0, 28, 240, 240}, {0, 0, 240, 29}, {80, 56, 239, 222}, {1, 56, 80, 222}, {36, 4, 239, 28}},
      // A wide view taller than 240: the box stands at the bottom.
      {2,
       {0, 0, 400, 300},
       {220, 158, 400, 300},
       {220, 130, 400, 159},
       {300, 186, 399, 282},
       {221, 186, 300, 282},
       {256, 134, 399, 158}},
  };
  for (const Case& c : cases) {
    CNavPanel panel;
    // Layout alone fixes the rectangles; no manoeuvre has to be shown first.
    panel.Layout(c.mode, c.view);
    // Names the mode and view size in a failure message, since the rows have no names of their
    // own.
    const std::string what =
        std::to_string(c.mode) + " in " + std::to_string(c.view.Width()) + "x" + std::to_string(c.view.Height());
    EXPECT_EQ(panel.AreaRect(A::kName), c.name) << what;
    EXPECT_EQ(panel.AreaRect(A::kIcon), c.icon) << what;
    EXPECT_EQ(panel.AreaRect(A::kPicture), c.picture) << what;
    EXPECT_EQ(panel.AreaRect(A::kDistance), c.distance) << what;
    EXPECT_EQ(panel.AreaRect(A::kToGo), c.toGo) << what;
    EXPECT_EQ(panel.Mode(), c.mode);
  }
}

TEST(TextDirections, LineIconsAndTheFirstSelection) {
  // `last` overrides the kind: a left turn gives 1302 in the middle of the list but 1308 as its
  // last line. A last-entry turn that is not on the last line gets the icon for straight on.
  struct Case {
    int kind;
    bool last;
    UINT icon;
  } cases[] = {{kLineSummary, false, 246},      {kLineStart, false, 1300},      {kTurnLeft, false, 1302},
               {kTurnRight, false, 1303},       {kTurnSlightLeft, false, 1304}, {kTurnKeepLeft, false, 1304},
               {kTurnSlightRight, false, 1305}, {kTurnKeepRight, false, 1305},  {kTurnUTurnLeft, false, 1306},
               {kTurnUTurnRight, false, 502},   {kTurnStop, false, 1307},       {kTurnRoundabout, false, 402},
               {kTurnStraight, false, 1301},    {kTurnLastEntry, false, 1301},  {kTurnLastEntry, true, 1308},
               {kTurnLeft, true, 1308}};
  for (const Case& c : cases) EXPECT_EQ(CTextDirectionsDlg::LineIcon(c.kind, c.last), c.icon) << c.kind;

  // The two lists run in parallel, one kind for each text. The dialog is handed pointers to them,
  // so they have to live as long as it uses them.
  const std::vector<CString> texts{u"a", u"b", u"c", u"d"};
  const std::vector<int> kinds{kLineSummary, kLineStart, kTurnLeft, kTurnLastEntry};
  CTextDirectionsDlg dlg;
  EXPECT_EQ(dlg.FirstSelection(), -1);  // no lines
  dlg.texts = &texts;
  dlg.kinds = &kinds;
  struct Selection {
    // The selection is the line after the initial item, held within the list. With four lines, 2
    // gives 3, while 3 and 400 stop at the last index 3, and -5 gives -4, which is raised to 0.
    int initial, first;
  } selections[] = {{0, 1}, {1, 2}, {2, 3}, {3, 3}, {400, 3}, {-5, 0}};
  for (const Selection& s : selections) {
    dlg.initialItem = s.initial;
    EXPECT_EQ(dlg.FirstSelection(), s.first) << s.initial;
  }
}

}  // namespace
