// Label layout along screen segments and the placed-label table.
#include "frame/road_labels.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

namespace {

// Every test starts with an empty placed-label table. The table is shared by the whole program, so
// without the reset a name placed by one test would be refused as a repeat in the next.
class RoadLabels : public ::testing::Test {
 protected:
  void SetUp() override {
    InitLabelGlyphs();
    ResetPlacedLabels();
  }
  // The label starts zeroed, so a field the layout leaves alone reads as 0. The optional result
  // receives 1 for a label laid out and 0 for a segment or name that carries none.
  MapLabel Layout(int x0, int y0, int x1, int y1, const char* name, int* result = nullptr) {
    MapLabel label{};
    const int r = LayoutRoadLabel(x0, y0, x1, y1, name, label, 0x123456, 2);
    if (result) *result = r;
    return label;
  }
};

// The side value of a point against the label's segment, as the layout computes it.
long double SideOf(const MapLabel& l, long double x, long double y) {
  // A cross product: 0 on the segment's line, and the distance in pixels times the segment's
  // length beside it. With dx 80 and dy 0, a point two pixels above gives 160. The long double
  // keeps the products from overflowing an int.
  return (x - l.startX) * l.dy - (y - l.startY) * l.dx;
}

// Compares the geometry only. The direction is left out because it keeps the way the segment was
// given, 0 against 32 for the two ends swapped, even when the layout has turned the segment round.
bool SameLayout(const MapLabel& a, const MapLabel& b) {
  if (a.originX != b.originX || a.originY != b.originY || a.startX != b.startX || a.startY != b.startY ||
      a.dx != b.dx || a.dy != b.dy)
    return false;
  for (int i = 0; i < 4; ++i)
    if (a.corner[i].x != b.corner[i].x || a.corner[i].y != b.corner[i].y) return false;
  return true;
}

TEST_F(RoadLabels, DirectionIndexAtQuadrantBoundaries) {
  // The circle has 64 steps of 5.625 degrees, counted from the right towards larger y and rounded
  // down: (100, 1) is still 0, while (100, -1) falls in the last step, 63. A segment without
  // length gives 0.
  const struct {
    int dx, dy, index;
  } cases[] = {
      {0, 0, 0},      {10, 0, 0},     {0, 10, 16},   {-10, 0, 32},  {0, -10, 48},   {10, 10, 8},
      {-10, 10, 24},  {-10, -10, 40}, {10, -10, 56}, {100, 1, 0},   {100, -1, 63},  {-100, 1, 31},
      {-100, -1, 32}, {1, 100, 15},   {-1, 100, 16}, {1, -100, 48}, {-1, -100, 47},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SegmentDirectionIndex(50, 50, 50 + c.dx, 50 + c.dy), c.index) << c.dx << "," << c.dy;
}

TEST_F(RoadLabels, SegmentsShorterThanFivePixelsBothWaysCarryNothing) {
  // Five pixels along either axis are enough, so (-5, 4) carries a label and (4, 4) does not.
  const struct {
    int dx, dy, result;
  } cases[] = {{4, 4, 0}, {-4, 4, 0}, {4, -4, 0}, {5, 0, 1}, {0, 5, 1}, {-5, 4, 1}, {4, -5, 1}};
  for (const auto& c : cases) {
    int result = -1;
    Layout(100, 100, 100 + c.dx, 100 + c.dy, "MAIN ST", &result);
    EXPECT_EQ(result, c.result) << c.dx << "," << c.dy;
  }
  // This segment is long enough, so the 0 can only come from the name.
  int result = -1;
  Layout(0, 0, 100, 0, "", &result);
  EXPECT_EQ(result, 0);
  Layout(0, 0, 100, 0, "#*!", &result);  // nothing measurable
  EXPECT_EQ(result, 0);
}

TEST_F(RoadLabels, RightToLeftIsTurnedToReadLeftToRight) {
  int result = 0;
  const MapLabel forward = Layout(20, 50, 100, 50, "MAIN ST", &result);
  ASSERT_EQ(result, 1);
  const MapLabel backward = Layout(100, 50, 20, 50, "MAIN ST");
  EXPECT_EQ(forward.direction, 0);
  EXPECT_EQ(backward.direction, 32);
  EXPECT_TRUE(SameLayout(forward, backward));
  EXPECT_EQ(backward.startX, 20);
  EXPECT_EQ(backward.dx, 80);
  // "MAIN ST" measures 51 pixels, centred on the segment, two pixels above it.
  EXPECT_EQ(backward.originX, 34);
  EXPECT_EQ(backward.originY, 48);
  // The box reaches six pixels past the text at both ends: 34 - 6 = 28 on the left, 91 on the
  // right.
  EXPECT_EQ(backward.corner[0].x, 28);
  EXPECT_EQ(backward.corner[2].x, 34 + 51 + 6);
  EXPECT_STREQ(backward.name, "MAIN ST");
  EXPECT_EQ(backward.textColour, 0x123456u);
  EXPECT_EQ(backward.sizeClass, 2);
}

TEST_F(RoadLabels, StraightDownAndUpRunUpwardsWithSwappedAxes) {
  // With both ends at the same x there is no left end to start from, so both ways are laid out
  // from the lower end, y 120.
  const MapLabel down = Layout(50, 20, 50, 120, "MAIN ST");
  const MapLabel up = Layout(50, 120, 50, 20, "MAIN ST");
  EXPECT_EQ(down.direction, 16);
  EXPECT_EQ(up.direction, 48);
  EXPECT_TRUE(SameLayout(down, up));
  EXPECT_EQ(up.startY, 120);
  EXPECT_EQ(up.dx, 0);
  EXPECT_EQ(up.dy, -100);
  // The middle, 70, plus half of the text's 51 pixels gives 95 in whole numbers.
  EXPECT_EQ(up.originY, (120 + 51 + 20) / 2);  // the text starts low and runs up
  EXPECT_LE(up.corner[0].x, 50);
  EXPECT_GE(up.corner[3].y - up.corner[1].y, 51);
  EXPECT_LT(up.corner[2].x - up.corner[0].x, up.corner[3].y - up.corner[1].y);
}

// In every direction the text starts on the line a baseline's offset beside the segment,
// and the corners come in their order: smallest x, smallest y, largest x, largest y.
TEST_F(RoadLabels, OriginIsWalkedOntoTheTextLineInEveryDirection) {
  for (int degrees = 0; degrees < 360; degrees += 7) {
    const double r = degrees * 3.14159265358979 / 180;
    const int x1 = 120 + static_cast<int>(90 * std::cos(r)), y1 = 160 + static_cast<int>(90 * std::sin(r));
    int result = 0;
    const MapLabel l = Layout(120, 160, x1, y1, "SMITH-JONES RD", &result);
    ASSERT_EQ(result, 1) << degrees;
    const long double length = std::hypot(static_cast<double>(l.dx), static_cast<double>(l.dy));
    // Divided by the length this is a distance in pixels, so the two limits below allow the origin
    // on the text line or less than two pixels to one side of it.
    const long double off = SideOf(l, l.originX, l.originY) - l.sideValue;
    EXPECT_LE(off, 0) << degrees;
    EXPECT_GT(off, -2 * length) << degrees;  // within two pixels of the line
    for (const MapLabel::Corner& c : l.corner) {
      EXPECT_LE(l.corner[0].x, c.x) << degrees;
      EXPECT_LE(l.corner[1].y, c.y) << degrees;
      EXPECT_GE(l.corner[2].x, c.x) << degrees;
      EXPECT_GE(l.corner[3].y, c.y) << degrees;
    }
  }
}

TEST_F(RoadLabels, LongNamesAreMeasuredAndStoredAsTheirFirst39Characters) {
  const std::string longName(45, 'M');
  const MapLabel full = Layout(0, 100, 200, 100, longName.c_str());
  const MapLabel cut = Layout(0, 100, 200, 100, longName.substr(0, 39).c_str());
  EXPECT_EQ(std::string(full.name), longName.substr(0, 39));
  // Equal corners show that the six characters cut off are not measured either; only comparing the
  // names would miss that.
  EXPECT_TRUE(SameLayout(full, cut));
  MapLabel keep{};
  keep.sizeClass = 4;
  LayoutRoadLabel(0, 0, 50, 0, "A", keep, 0, 0);
  EXPECT_EQ(keep.sizeClass, 4);  // class 0 keeps what the record held
}

TEST_F(RoadLabels, TableRefusesTheTwoHundredAndFirstARepeatedNameAndACrossing) {
  // Different names on rows 40 pixels apart neither repeat nor cross, so only the table's size can
  // refuse the next label.
  for (int i = 0; i < kMaxPlacedLabels; ++i) {
    const std::string name = "ROAD " + std::to_string(i);
    ASSERT_EQ(TryPlaceLabel(Layout(0, i * 40, 150, i * 40, name.c_str())), 1) << i;
  }
  EXPECT_EQ(TryPlaceLabel(Layout(5000, 5000, 5200, 5000, "FAR AWAY")), 0);
  EXPECT_EQ(PlacedLabels().count, kMaxPlacedLabels);

  ResetPlacedLabels();
  ASSERT_EQ(TryPlaceLabel(Layout(20, 100, 220, 100, "MAIN ST")), 1);
  // Each refusal has one cause: this row is clear of the first label, and the next label has a new
  // name.
  EXPECT_EQ(TryPlaceLabel(Layout(20, 300, 220, 300, "MAIN ST")), 0);  // same name elsewhere
  EXPECT_EQ(TryPlaceLabel(Layout(100, 40, 140, 160, "ELM AVE")), 0);  // crosses MAIN ST
  EXPECT_EQ(TryPlaceLabel(Layout(20, 140, 220, 140, "OAK AVE")), 1);  // parallel, clear of it
  // Refused labels leave no entry, so OAK AVE takes index 1.
  EXPECT_EQ(PlacedLabels().count, 2);
  EXPECT_STREQ(PlacedLabels().labels[1].name, "OAK AVE");
}

TEST_F(RoadLabels, PolylineIsLabelledOnItsLongestKeptSegmentOfTheFirst100Points) {
  std::vector<POINT> points;
  for (int i = 0; i < 100; ++i) points.push_back({i * 2, 100 + (i % 2)});  // a wobbly straight run
  // This run is 4900 pixels long and would win if points past the first 100 were read. The
  // one-pixel wobble before it is smoothed into a single segment from (0, 100) to (198, 101).
  for (int i = 0; i < 50; ++i) points.push_back({200 + i * 100, 400});     // a long run after point 100
  MapLabel label{};
  ASSERT_EQ(LayoutPolylineLabel(points.data(), 150, "MAIN ST", label, 0, 3), 1);
  EXPECT_EQ(label.startX, 0);
  EXPECT_EQ(label.startY, 100);
  EXPECT_EQ(label.dx, 198);
  EXPECT_EQ(label.dy, 1);

  const POINT bend[] = {{0, 0}, {30, 1}, {60, 0}, {100, 0}, {100, 130}, {101, 140}};
  ASSERT_EQ(LayoutPolylineLabel(bend, 6, "ELM", label, 0, 3), 1);
  // Points 0, 3 and 5 are kept; 3-5 is the longer segment, and nearly straight down it is
  // not turned.
  EXPECT_EQ(label.direction, 15);
  EXPECT_EQ(label.startX, 100);
  EXPECT_EQ(label.startY, 0);
  // 140 shows that point 4 was dropped. Had it been kept, the longest piece would be the 130
  // pixels straight down from point 3.
  EXPECT_EQ(label.dy, 140);
  EXPECT_EQ(LayoutPolylineLabel(bend, 1, "ELM", label, 0, 3), 0);
}

TEST_F(RoadLabels, FarOffSegmentsStayInRange) {
  int result = 0;
  // The differences are near 2,000,000 and their products near 4,000,000,000,000, past 32 bits.
  // The text is centred on the middle, close to (0, 0), so its origin lies a little up and to the
  // left.
  const MapLabel a = Layout(-1000000, -1000000, 1000000, 999999, "MAIN ST", &result);
  ASSERT_EQ(result, 1);
  EXPECT_NEAR(a.originX, -25, 30);
  EXPECT_NEAR(a.originY, -25, 30);
  const MapLabel b = Layout(-1000000, 1000000, 1000000, -999999, "ELM AVE", &result);
  ASSERT_EQ(result, 1);
  EXPECT_EQ(TryPlaceLabel(a), 1);
  EXPECT_EQ(TryPlaceLabel(b), 0);  // they cross at the middle
  // Here even the difference of two coordinates, 4294967295, does not fit an int.
  Layout(INT_MIN, INT_MIN, INT_MAX, INT_MAX, "EXTREME", &result);
  EXPECT_EQ(result, 1);
  // A drop of 1 over this width counts as straight left, 32, where 1 in 100 still gives 31.
  EXPECT_EQ(SegmentDirectionIndex(INT_MAX, 0, INT_MIN, 1), 32);
  // The products for these diagonals reach about 1.8e19, beyond a signed 64-bit integer.
  EXPECT_EQ(SegmentsIntersect(INT_MIN, INT_MIN, INT_MAX, INT_MAX, INT_MIN, INT_MAX, INT_MAX, INT_MIN), 1);
  EXPECT_EQ(PointToSegmentDistance(0, 1000000, -1000000, 0, 1000000, 0), 1000000);
}

TEST(LabelGeometry, DistancesAndCrossings) {
  // An estimate, not the exact length, which is about 32.3 here.
  EXPECT_EQ(ApproxDistance(0, 0, 30, -12), 34);
  EXPECT_EQ(PointToSegmentDistance(-5, 3, 0, 0, 10, 0), 6);  // beyond A: to A
  EXPECT_EQ(PointToSegmentDistance(14, 3, 0, 0, 10, 0), 5);  // beyond B: to B
  EXPECT_EQ(PointToSegmentDistance(5, 7, 0, 0, 10, 0), 7);
  EXPECT_EQ(SegmentsIntersect(0, 0, 10, 10, 0, 10, 10, 0), 1);
  EXPECT_EQ(SegmentsIntersect(0, 0, 10, 0, 10, 0, 20, 5), 1);  // touching
  // True even with the ten-pixel gap between the two.
  EXPECT_EQ(SegmentsIntersect(0, 0, 10, 0, 20, 0, 30, 0), 1);  // collinear counts
  EXPECT_EQ(SegmentsIntersect(0, 0, 10, 0, 0, 1, 10, 1), 0);
  // The first segment's end (10, 10) lies on the second's line, but both ends of the second are on
  // the same side of the first, so they do not meet.
  EXPECT_EQ(SegmentsIntersect(0, 0, 10, 10, 20, 0, 11, 9), 0);
}

}  // namespace
