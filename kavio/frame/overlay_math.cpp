#include "frame/overlay_math.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kMilesPerUnit = 9.26e-5;
constexpr double kKilometresPerUnit = 0.000149;
constexpr int kBarPixels = 50;
// Below this many large units the bar goes to the next smaller unit.
constexpr double kLargeUnitMinimum = 0.25;
constexpr double kSmallUnitMinimum = 0.5;
// The series 0.5, 1, 1.5, 2, 2.5, 5, 10, ... 25, 50, ...: multiples 1 to 5 of 0.5 x 10^k.
constexpr double kFirstStep = 0.5;
constexpr int kMultiples = 5;
// Far beyond any scale the view allows; keeps the search finite for any input.
constexpr int kMaxDecades = 12;
// The arrow counts as centred at finer scales only from this one on.
constexpr int kCentredMinScale = 17;
constexpr double kFullTurn = 360.0;
constexpr double kAheadLimit = 45.0;
constexpr int kBirdViewBottomMargin = 4;

struct UnitSteps {
  double perLarge;   // small units per large unit
  double perMiddle;  // smallest units per small unit
  const char16_t* names[3];
};

ScaleBar MakeBar(int scale, double largePerUnit, const UnitSteps& units) {
  const double perPixel = scale * largePerUnit;
  double distance = kBarPixels * perPixel;
  double toLarge = 1.0;
  int unit = 0;
  if (distance < kLargeUnitMinimum) {
    distance *= units.perLarge;
    toLarge = 1.0 / units.perLarge;
    unit = 1;
    if (distance < kSmallUnitMinimum) {
      distance *= units.perMiddle;
      toLarge /= units.perMiddle;
      unit = 2;
    }
  }
  double step = kFirstStep, value = step;
  int decade = 0;
  for (; decade <= kMaxDecades; ++decade, step *= 10) {
    int m = 1;
    while (m <= kMultiples && m * step <= distance) ++m;
    value = m * step;
    if (m <= kMultiples) break;
  }
  ScaleBar bar;
  bar.text.Format(decade == 0 ? u"%3.1f " : u"%1.0f ", value);
  bar.text += units.names[unit];
  const double pixels = value * toLarge / perPixel;
  bar.lengthPixels = std::isfinite(pixels) && pixels < 1e9 ? static_cast<int>(pixels) : 0;
  return bar;
}

int32_t Midway(int32_t a, int32_t b) { return static_cast<int32_t>((static_cast<int64_t>(a) + b) / 2); }

bool SamePoint(const BinPoint& a, const BinPoint& b) { return a.x == b.x && a.y == b.y; }

}  // namespace

ScaleBar ScaleBarMiles(int scale) { return MakeBar(scale, kMilesPerUnit, {5280.0, 12.0, {u"mi", u"ft", u"in"}}); }

ScaleBar ScaleBarKilometres(int scale) {
  return MakeBar(scale, kKilometresPerUnit, {1000.0, 100.0, {u"km", u"m", u"cm"}});
}

bool IsCursorCentred(const Projection& p, int x, int y, double heading) {
  if (p.naviMode == 3) return true;
  if (p.scale < kCentredMinScale) return false;
  // The car is held in the uncovered rectangle: in its middle third north up, and heading up
  // no lower than the follow drift below the screen centre, its pixels still inside.
  const CRect u = UncoveredRect(p);
  const int wx = u.Width() / 3;
  const int wy = u.Height() / 3;
  int bottomLimit;
  if (p.headingUp) {
    double ahead = std::fmod(p.rotationDeg + heading, kFullTurn);
    if (!std::isfinite(ahead)) ahead = 0;
    if (ahead < 0) ahead += kFullTurn;
    if (ahead > kAheadLimit && ahead < kFullTurn - kAheadLimit) return false;
    const int drift = p.birdView ? kBirdViewBottomMargin : kHeadingUpFollowMargin;
    bottomLimit = std::max<int>(p.screenCentreY, std::min<int>(p.screenCentreY + drift, u.bottom - 1 - kCursorReach));
  } else {
    bottomLimit = p.birdView ? u.bottom - wy / 2 : u.bottom - wy;
  }
  return u.left + wx <= x && x <= u.right - wx && u.top + wy <= y && y <= bottomLimit;
}

BinPoint FeatureListPoint(const RouteRecord* features, int count, FeaturePointsFn pointsOf, void* context) {
  if (count < 1 || !features) return {0, 0};
  const BinPoint* first = nullptr;
  const int n = pointsOf(context, features[0], &first);
  if (count <= 2) {
    if (n == 2) return {Midway(first[0].x, first[1].x), Midway(first[0].y, first[1].y)};
    return n > 2 ? first[1] : BinPoint{0, 0};
  }
  if (n < 2) return {0, 0};
  // The reader's point buffer changes with the next call: keep the two points.
  const BinPoint p0 = first[0], p1 = first[1];
  for (int f = 1; f < count; ++f) {
    const BinPoint* points = nullptr;
    const int m = pointsOf(context, features[f], &points);
    for (int i = 0; i < m; ++i)
      if (SamePoint(points[i], p0) || SamePoint(points[i], p1)) return points[i];
  }
  return {0, 0};
}
