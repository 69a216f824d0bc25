// Distances, boxes and headings in map units.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "frame/geo_constants.h"
#include "utility.h"

namespace {

constexpr double kPi = 3.14159265359;
constexpr double kRadiansPerMapUnit = 2.3406689268276096e-8;  // 2 pi / 2^28
constexpr double kMapUnitsPerKilometre = 6710.8864;           // 2^28 / 40000
constexpr double kDegreesPerRadian = 57.29577951307855;
// Headings closer than this to a half turn (in radians) count as opposite.
constexpr double kOppositeLimit = 2.88;

constexpr LONG kServiceWest = -92832317;
constexpr LONG kServiceEast = -50014087;
constexpr LONG kServiceSouth = 18303249;
constexpr LONG kServiceNorth = 36538891;

// Converting a double outside LONG's range is undefined, so the value is clamped first; NaN would
// pass through the clamp and becomes 0.
LONG Saturate(double value) {
  constexpr double lo = std::numeric_limits<LONG>::min();
  constexpr double hi = std::numeric_limits<LONG>::max();
  if (std::isnan(value)) return 0;
  return static_cast<LONG>(std::clamp(value, lo, hi));
}

LONG SaturatedUnits(double degrees) { return Saturate(std::round(MapUnitsFromDegrees(degrees))); }

}  // namespace

BOOL PointToMapUnits(double lon, double lat, POINT& point) {
  // Written as a negated "within bounds" so that NaN, which fails every comparison, is refused
  // too; the point then stays untouched.
  if (!(std::fabs(lon) <= kMaxLongitude && std::fabs(lat) <= kMaxLatitude)) return FALSE;
  point = {static_cast<LONG>(std::round(MapUnitsFromDegrees(lon))),
           static_cast<LONG>(std::round(MapUnitsFromDegrees(lat)))};
  return TRUE;
}

// Flat approximation: the x difference shrinks by the cosine of the middle latitude. At 60 degrees
// a dx of 600 counts as 300, and with a dy of 400 the distance is about 500. Differences are taken
// in double and the middle in 64 bits, since either could overflow a LONG.
LONG MapDistance(LONG x0, LONG y0, LONG x1, LONG y1) {
  const double dx = static_cast<double>(x1) - x0;
  const double dy = static_cast<double>(y1) - y0;
  const int64_t middle = (static_cast<int64_t>(y0) + y1) / 2;
  const double across = dx * std::cos(static_cast<double>(middle) * kRadiansPerMapUnit);
  return Saturate(std::trunc(std::sqrt(across * across + dy * dy)));
}

LONG DegreeDistance(double lon0, double lat0, double lon1, double lat1) {
  return MapDistance(SaturatedUnits(lon0), SaturatedUnits(lat0), SaturatedUnits(lon1), SaturatedUnits(lat1));
}

void BoxAroundPoint(LONG x, LONG y, LONG radiusMetres, POINT& low, POINT& high) {
  // A radius of 1000 metres becomes 6711 units on both axes.
  const double d = std::round(radiusMetres * 0.001 * kMapUnitsPerKilometre);
  low = {Saturate(x - d), Saturate(y - d)};
  high = {Saturate(x + d), Saturate(y + d)};
}

void DegreeBoxAroundPoint(double lon, double lat, LONG radiusMetres, double& lon0, double& lat0, double& lon1,
                          double& lat1) {
  POINT low, high;
  BoxAroundPoint(SaturatedUnits(lon), SaturatedUnits(lat), radiusMetres, low, high);
  lon0 = DegreesFromMapUnits(low.x);
  lat0 = DegreesFromMapUnits(low.y);
  lon1 = DegreesFromMapUnits(high.x);
  lat1 = DegreesFromMapUnits(high.y);
}

double HeadingBetweenPoints(LONG x0, LONG y0, LONG x1, LONG y1, BOOL radians) {
  const double dx = static_cast<double>(x1) - x0;
  const double dy = static_cast<double>(y1) - y0;
  const double d = std::hypot(dx, dy);
  if (d == 0) return 0;
  // Rounding may push the ratio just past 1, where asin gives NaN.
  const double ux = std::clamp(dx / d, -1.0, 1.0);
  const double uy = dy / d;
  double heading;
  // The angle runs clockwise from positive y. asin cannot tell up from down, so the sign of uy
  // decides: dx 1, dy -1 gives 180 - 45 = 135 degrees, and dx -1, dy 1 gives -45 + 360 = 315.
  if (ux >= 0)
    heading = uy >= 0 ? std::asin(ux) : kPi - std::asin(ux);
  else
    heading = uy >= 0 ? std::asin(ux) + kTwoPi : kPi - std::asin(ux);
  while (heading >= kTwoPi) heading -= kTwoPi;
  while (heading < 0) heading += kTwoPi;
  return radians ? heading : heading * kDegreesPerRadian;
}

BOOL IsOppositeHeading(double first, double second) {
  // Both headings are in radians. The difference is folded into half a turn either way: 0.1 and
  // 6.2 differ by 6.1, which becomes about -0.18, so they are not opposite.
  double diff = std::fmod(second - first, kTwoPi);
  if (std::isnan(diff)) return FALSE;
  if (diff > kPi) diff -= kTwoPi;
  if (diff < -kPi) diff += kTwoPi;
  return diff < -kOppositeLimit || diff > kOppositeLimit;
}

BOOL IsInServiceArea(LONG x, LONG y) {
  return x >= kServiceWest && x <= kServiceEast && y >= kServiceSouth && y <= kServiceNorth;
}
