// The overlays' arithmetic: scale-bar values, the centred test of the GPS arrow and a
// street's representative point.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "frame/overlay_math.h"

namespace {

// Scales whose 50-pixel distance is about the given miles (or kilometres).
int ScaleForMiles(double miles) { return static_cast<int>(miles / 50 / 9.26e-5 + 0.5); }
int ScaleForKilometres(double km) { return static_cast<int>(km / 50 / 0.000149 + 0.5); }

TEST(ScaleBar, ValueUnitAndLength) {
  struct Case {
    double distance;
    bool metric;
    const char16_t* text;
    double barValueInLargeUnits;
  } cases[] = {
      {0.3, false, u"0.5 mi", 0.5}, {3, false, u"5 mi", 5}, {0.1, false, u"1000 ft", 1000 / 5280.0},
      {0.3, true, u"0.5 km", 0.5},  {3, true, u"5 km", 5},  {0.1, true, u"100 m", 0.1},
  };
  for (const Case& c : cases) {
    const int scale = c.metric ? ScaleForKilometres(c.distance) : ScaleForMiles(c.distance);
    const ScaleBar bar = c.metric ? ScaleBarKilometres(scale) : ScaleBarMiles(scale);
    EXPECT_EQ(bar.text, CString(c.text)) << c.distance << (c.metric ? " km" : " mi");
    const double perPixel = scale * (c.metric ? 0.000149 : 9.26e-5);
    EXPECT_EQ(bar.lengthPixels, static_cast<int>(c.barValueInLargeUnits / perPixel)) << c.distance;
  }
  EXPECT_EQ(ScaleBarMiles(1).text, CString(u"25 ft"));
  // Scales the view never uses still end the search.
  EXPECT_EQ(ScaleBarMiles(0).lengthPixels, 0);
  EXPECT_GT(ScaleBarMiles(2000000000).lengthPixels, 0);
}

Projection Screen(int scale) {
  Projection p;
  p.maxScale = 1000;
  SetClientRect(p, 0, 240, 0, 320);
  SetScale(p, scale);
  SetExtents(p, 0, 0, 240, 320);
  return p;
}

TEST(GpsCursor, CentredOnlyWellInsideTheUncoveredRectangle) {
  Projection p = Screen(16);
  EXPECT_FALSE(IsCursorCentred(p, 120, 160, 0));  // scale 16: never
  p.naviMode = 3;
  EXPECT_TRUE(IsCursorCentred(p, -500, 9999, 0));  // the panel covers the view: always
  p = Screen(50);
  // The uncovered rectangle is 240 x 234 from row 40: its middle third.
  EXPECT_EQ(UncoveredRect(p), CRect(0, 40, 240, 274));
  EXPECT_TRUE(IsCursorCentred(p, 120, 157, 0));
  EXPECT_TRUE(IsCursorCentred(p, 80, 118, 0));
  EXPECT_FALSE(IsCursorCentred(p, 79, 157, 0));
  EXPECT_FALSE(IsCursorCentred(p, 120, 117, 0));
  EXPECT_TRUE(IsCursorCentred(p, 120, 196, 0));
  EXPECT_FALSE(IsCursorCentred(p, 120, 197, 0));
  p.headingUp = 1;
  SetExtents(p, 0, 0, 240, 320);
  EXPECT_TRUE(IsCursorCentred(p, 120, p.screenCentreY + 22, 10));
  EXPECT_FALSE(IsCursorCentred(p, 120, p.screenCentreY + 23, 10));
  EXPECT_LT(p.screenCentreY + 22 + kCursorReach, 274);  // the car's pixels stay above the buttons
  EXPECT_FALSE(IsCursorCentred(p, 120, 160, 90));       // heading away from "up"
  EXPECT_TRUE(IsCursorCentred(p, 120, 160, 316));
}

// Points of three-point and two-point features by feature number (the record's word 2).
int PointsOf(void* context, const RouteRecord& feature, const BinPoint** points) {
  auto& table = *static_cast<std::map<uint32_t, std::vector<BinPoint>>*>(context);
  const std::vector<BinPoint>& list = table[feature.feature];
  *points = list.data();
  return static_cast<int>(list.size());
}

TEST(FeatureListPoint, RepresentativePointOfAStreet) {
  std::map<uint32_t, std::vector<BinPoint>> points{
      {1, {{0, 0}, {10, 20}}}, {2, {{1, 1}, {5, 5}, {9, 9}}},
      {3, {{7, 7}}},           {4, {{3, 3}, {1, 1}}},
      {5, {{8, 8}, {0, 0}}},   {6, {{2147483647, -2147483647}, {2147483647, -2147483647}}},
  };
  auto rec = [](uint32_t f) {
    RouteRecord r{};
    r.feature = static_cast<uint16_t>(f);
    return r;
  };
  struct Case {
    std::vector<uint32_t> features;
    BinPoint expected;
  } cases[] = {
      {{}, {0, 0}},        {{1}, {5, 10}},      {{2, 4}, {5, 5}},
      {{3}, {0, 0}},       {{2, 3, 4}, {1, 1}}, {{1, 3, 5}, {0, 0}},
      {{2, 3, 3}, {0, 0}}, {{3, 1, 2}, {0, 0}}, {{6}, {2147483647, -2147483647}},
  };
  for (const Case& c : cases) {
    std::vector<RouteRecord> records;
    for (uint32_t f : c.features) records.push_back(rec(f));
    const BinPoint got = FeatureListPoint(records.data(), static_cast<int>(records.size()), PointsOf, &points);
    EXPECT_EQ(got.x, c.expected.x) << c.features.size();
    EXPECT_EQ(got.y, c.expected.y) << c.features.size();
  }
}

}  // namespace
