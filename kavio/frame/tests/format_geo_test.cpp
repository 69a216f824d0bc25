// Number parsing and formatting, distances, boxes, headings and the service area.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "frame/utility.h"

namespace {

// Checks the number, distance and heading helpers with tables of inputs and expected results. The
// geometry works in map units, of which 2^27 make 180 degrees, so one kilometre is 6710.8864 units
// on both axes. Expected distances come from a second formula in this test, while the other
// results are written out or derived beside the call. Extreme coordinates show that the arithmetic
// neither wraps nor leaves the range of LONG.
std::string Utf8(const CString& s) { return s.ToUtf8(); }

TEST(Numbers, ParseDecimal) {
  struct Case {
    const char* text;
    double value;
    const char* cut;  // the text after the call
  };
  // The last two texts have more digits than a 64-bit integer holds, so adding the digits up in an
  // integer would overflow.
  const Case cases[] = {
      {"12", 12, "12"},
      {"-1.5", -1.5, "-1"},
      {"1.05", 1.05, "1"},
      {"-0.25xyz", -0.25, "-0"},
      {"  7.5!8", 7.5, "  7"},
      {"abc", 0, "abc"},
      {"1234567890123456789012345678901234567890", 1.2345678901234568e39, "1234567890123456789012345678901234567890"},
      {"2.1234567890123456789012345678901234567890", 2.1234567890123457, "2"},
  };
  for (const auto& c : cases) {
    // A fresh copy per case, because the call writes into its argument: the text ends where the
    // decimal point was, and text without a point stays whole.
    std::string text = c.text;
    text += '\0';
    EXPECT_DOUBLE_EQ(ParseDecimal(text.data()), c.value) << c.text;
    EXPECT_STREQ(text.c_str(), c.cut);
  }
}

TEST(Numbers, FormatDistanceAndCoordinates) {
  // The number of decimals follows the size before rounding: two below 10, one from 10, none from
  // 100. So 9.999 gives "10.00" but 10 gives "10.0".
  const std::pair<double, const char*> distances[] = {
      {0.005, "<.01"}, {-0.005, "<.01"}, {-12.34, "-12.3"}, {100, "100"},     {9.999, "10.00"},
      {0.01, "0.01"},  {10, "10.0"},     {123.5, "124"},    {-250.4, "-250"},
  };
  for (const auto& [value, text] : distances) EXPECT_EQ(Utf8(FormatDistance(value)), text) << value;

  const std::pair<double, const char*> latitudes[] = {
      {-33.5, "S 33\u00b0 30.0000"}, {33.9999999, "N 34\u00b0 00.0000"},  // the rounding carries into the degrees
      {0, "N 00\u00b0 00.0000"},     {5.25, "N 05\u00b0 15.0000"},       {60.1234567, "N 60\u00b0 07.4074"},
  };
  for (const auto& [value, text] : latitudes) EXPECT_EQ(Utf8(FormatLatitude(value)), text) << value;
  // Longitudes pad the degrees to three digits, and rounding carries on the magnitude: -8.99999999
  // becomes W 009, not W 008 with 60 minutes.
  EXPECT_EQ(Utf8(FormatLongitude(-122.75)), "W 122\u00b0 45.0000");
  EXPECT_EQ(Utf8(FormatLongitude(-8.99999999)), "W 009\u00b0 00.0000");
  EXPECT_EQ(Utf8(FormatLongitude(24.5)), "E 024\u00b0 30.0000");

  // The smaller number comes first, so a pair has one key in either order; both are padded to five
  // places with a space between.
  EXPECT_EQ(Utf8(FormatOrderedPairKey(42, -7, 123456)), "   -7    42!123456");
  EXPECT_EQ(Utf8(FormatOrderedPairKey(1, 2, -1)), "    1     2!-1");
}

// An independent reading of the distance rule: a local flat-earth metric scaled by the
// cosine of the middle latitude.
double ExpectedDistance(double x0, double y0, double x1, double y1) {
  // Turns map units into radians. The sum is taken in double, so large coordinates cannot overflow
  // it.
  const double lat = std::floor((y0 + y1) / 2) * M_PI / 134217728.0;
  return std::floor(std::hypot((x1 - x0) * std::cos(lat), y1 - y0));
}

TEST(Geometry, MapDistanceAtTheEquatorAndInTheNorth) {
  const LONG north = static_cast<LONG>(61 * kMapUnitsPerDegree);
  struct Case {
    LONG x0, y0, x1, y1;
  };
  // 30000 by 40000 gives 49999, not 50000: the cosine at the middle latitude is just below 1, and
  // the fraction is dropped.
  const Case cases[] = {
      {0, 0, 100000, 0},
      {0, 0, 30000, 40000},
      {-1000000000, 0, 1000000000, 10},  // squares beyond 32 bits
      {0, north, 100000, north},
      {1000, north - 500, -50000, north + 70000},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MapDistance(c.x0, c.y0, c.x1, c.y1), ExpectedDistance(c.x0, c.y0, c.x1, c.y1)) << c.x0 << "," << c.y0;
  // At 61 degrees a degree of longitude is about half a degree of latitude.
  EXPECT_NEAR(DegreeDistance(24.0, 61.0, 25.0, 61.0) / kMapUnitsPerDegree, std::cos(61 * M_PI / 180), 1e-4);
}

TEST(Geometry, BoxesAroundPoints) {
  POINT low, high;
  BoxAroundPoint(1000, -2000, 1000, low, high);  // 1 km = 6710.8864 units -> 6711
  EXPECT_EQ(low.x, 1000 - 6711);
  EXPECT_EQ(low.y, -2000 - 6711);
  EXPECT_EQ(high.x, 1000 + 6711);
  EXPECT_EQ(high.y, -2000 + 6711);
  // 500 m is about 3355 units but only 5 are left before the end of LONG, so these sides stop at
  // the limit instead of wrapping.
  BoxAroundPoint(std::numeric_limits<LONG>::max() - 5, std::numeric_limits<LONG>::min() + 5, 500, low, high);
  EXPECT_EQ(high.x, std::numeric_limits<LONG>::max());
  EXPECT_EQ(low.y, std::numeric_limits<LONG>::min());

  double lon0, lat0, lon1, lat1;
  DegreeBoxAroundPoint(24.9, 60.2, 2000, lon0, lat0, lon1, lat1);
  // 2 km is 13421.7728 units, rounded to 13422. The corners get a looser tolerance than the width,
  // since the centre is also rounded to whole units of about 1.3e-6 degrees.
  const double half = 13422 * kDegreesPerMapUnit;
  EXPECT_NEAR(lon0, 24.9 - half, 2e-6);
  EXPECT_NEAR(lat1, 60.2 + half, 2e-6);
  EXPECT_NEAR(lon1 - lon0, 2 * half, 1e-9);
}

TEST(Geometry, Headings) {
  struct Case {
    LONG x, y;
    double degrees;
  };
  // Headings run clockwise from +y, so (10, 0) is 90 degrees.
  const Case cases[] = {
      {0, 10, 0},     {10, 0, 90},     {0, -10, 180},  {-10, 0, 270}, {10, 10, 45},
      {10, -10, 135}, {-10, -10, 225}, {-10, 10, 315}, {0, 0, 0},  // equal points
  };
  for (const auto& c : cases)
    EXPECT_NEAR(HeadingBetweenPoints(0, 0, c.x, c.y, FALSE), c.degrees, 1e-6) << c.x << "," << c.y;
  EXPECT_NEAR(HeadingBetweenPoints(0, 0, 10, 0, TRUE), M_PI / 2, 1e-9);
  EXPECT_FALSE(std::isnan(HeadingBetweenPoints(5, 5, 5, 5, TRUE)));
  // The x difference is 2^32 - 1; in 32 bits it would wrap to -1 and turn the heading to 315.
  const double far =
      HeadingBetweenPoints(std::numeric_limits<LONG>::min(), 0, std::numeric_limits<LONG>::max(), 1, FALSE);
  EXPECT_NEAR(far, 90, 1e-6);

  // In radians: differences of 3.0 and 2.91 count as opposite, 2.8 does not. 6.2 and 0.1 are just
  // 0.18 apart the short way round.
  EXPECT_TRUE(IsOppositeHeading(0.1, 0.1 + 3.0));
  EXPECT_TRUE(IsOppositeHeading(3.0, 0.1 - 0.01));  // wraps across zero
  EXPECT_FALSE(IsOppositeHeading(0.1, 0.1 + 2.8));
  EXPECT_FALSE(IsOppositeHeading(6.2, 0.1));
}

TEST(Geometry, ServiceAreaIncludesItsBounds) {
  // Map units, roughly 124.5 W to 67.1 W and 24.5 N to 49.0 N.
  const LONG west = -92832317, east = -50014087, south = 18303249, north = 36538891;
  const std::tuple<LONG, LONG, bool> cases[] = {
      {west, south, true},      {east, north, true},      {west - 1, south, false},    {east + 1, north, false},
      {west, south - 1, false}, {east, north + 1, false}, {-70000000, 30000000, true}, {0, 0, false},
  };
  for (const auto& [x, y, inside] : cases) EXPECT_EQ(IsInServiceArea(x, y), inside) << x << "," << y;
}

}  // namespace
