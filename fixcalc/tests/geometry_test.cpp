// Planar geometry: segment meeting points, rectangle classification against
// polygons, annuli and corridors, and the nearest place on a polyline.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "fixcalc.h"

namespace {

// With this tolerance the heading argument has no effect in the cases below, so calls that pass it
// simply give heading 0.
constexpr int32_t kNoFilter = -1;
// A quarter turn, so a full turn is 1 << 28. The latitude below uses the same unit: 60/360 of 1 <<
// 28 is 44739242.67, rounded up to 44739243.
constexpr int32_t kQuarter = 1 << 26;
// The ratio is fixed point with 1 << 28 standing for 1.0, which is why the case that halves x
// passes 1 << 27. Passing -1 instead takes the cosine of the centre's latitude.
constexpr int32_t kUnscaled = 1 << 28;  // annulus scale argument: no scaling
// Relative error allowed for lengths from the table square root.
constexpr double kSqrtError = 1e-5;
// 60 degrees of latitude, where a map x unit is half as long as a y unit.
constexpr int32_t kLatitude60 = 44739243;

using Polyline = std::vector<BinPoint>;

// ---- Exact and floating-point references ----------------------------------

int Orientation(const BinPoint& p, const BinPoint& q, const BinPoint& r) {
  // Coordinate differences can need 33 bits, so they are taken in 64 bits and multiplied in 128; a
  // 64-bit product could overflow for points at opposite ends of the int32 range.
  const __int128 cross = static_cast<__int128>(int64_t{q.x} - p.x) * (int64_t{r.y} - p.y) -
                         static_cast<__int128>(int64_t{q.y} - p.y) * (int64_t{r.x} - p.x);
  // The sign is 1 when r lies left of the direction p to q, -1 when right, 0 when the three are
  // collinear or p equals q. For (0,0), (10,0), (5,5) the cross product is 10*5 - 0*5 = 50, giving
  // 1.
  return (cross > 0) - (cross < 0);
}

// Being in the closed box of a and b proves that p lies on the segment only when p is also
// collinear with them, so SegmentsMeet pairs each call with a zero orientation.
bool InBox(const BinPoint& p, const BinPoint& a, const BinPoint& b) {
  return std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= p.y &&
         p.y <= std::max(a.y, b.y);
}

// Exact reference for closed segments: shared end points, collinear overlap and segments shrunk to
// a point count as meeting when they touch.
bool SegmentsMeet(const BinPoint& a1, const BinPoint& a2, const BinPoint& b1, const BinPoint& b2) {
  const int o1 = Orientation(a1, a2, b1);
  const int o2 = Orientation(a1, a2, b2);
  const int o3 = Orientation(b1, b2, a1);
  const int o4 = Orientation(b1, b2, a2);
  // A proper crossing needs each segment's ends strictly on opposite sides of the other's line.
  // One condition alone would accept a segment that crosses the other's line beyond its end.
  if (o1 * o2 < 0 && o3 * o4 < 0) return true;
  // What remains is touching, where some end point lies on the other segment. For the point (6,5)
  // against (0,0)-(10,10), o3 and o4 are -1 and o1 and o2 are 0, but neither b end is in the
  // point's box, so the answer is false.
  return (o1 == 0 && InBox(b1, a1, a2)) || (o2 == 0 && InBox(b2, a1, a2)) || (o3 == 0 && InBox(a1, b1, b2)) ||
         (o4 == 0 && InBox(a2, b1, b2));
}

double PointSegmentDistance(double px, double py, const BinPoint& a, const BinPoint& b) {
  const double dx = static_cast<double>(b.x) - a.x;
  const double dy = static_cast<double>(b.y) - a.y;
  const double squared = dx * dx + dy * dy;
  // t is the projection of the point along a to b, as a fraction of the length. A segment of zero
  // length would divide by zero, so t stays 0 and the distance to a results.
  double t = squared == 0 ? 0 : ((px - a.x) * dx + (py - a.y) * dy) / squared;
  // Clamping moves a projection beyond either end back to that end, which turns the distance to
  // the line into the distance to the segment.
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(px - (a.x + t * dx), py - (a.y + t * dy));
}

double PointPolylineDistance(double px, double py, const Polyline& line) {
  // One vertex forms no segment, so the loop below would leave the result at infinity.
  if (line.size() == 1) return std::hypot(px - line[0].x, py - line[0].y);
  double best = INFINITY;
  for (size_t i = 0; i + 1 < line.size(); ++i)
    best = std::min(best, PointSegmentDistance(px, py, line[i], line[i + 1]));
  return best;
}

// Strict convex hull, counter-clockwise (monotone chain); 1 or 2 points for
// degenerate inputs.
Polyline ConvexHull(Polyline pts) {
  // Ordering by x and then y serves two steps: std::unique removes only adjacent duplicates, and
  // the chain needs its points swept from left to right.
  std::sort(pts.begin(), pts.end(),
            [](const BinPoint& a, const BinPoint& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  pts.erase(std::unique(pts.begin(), pts.end(),
                        [](const BinPoint& a, const BinPoint& b) { return a.x == b.x && a.y == b.y; }),
            pts.end());
  if (pts.size() < 3) return pts;
  // Both chains share this buffer. k is the number of points kept so far, and entries past it are
  // leftovers that get overwritten.
  Polyline hull(2 * pts.size());
  size_t k = 0;
  // The lower chain drops its last point while the newest turn is not strictly to the left, so
  // collinear middle points vanish as well.
  for (size_t i = 0; i < pts.size(); ++i) {
    while (k >= 2 && Orientation(hull[k - 2], hull[k - 1], pts[i]) <= 0) --k;
    hull[k++] = pts[i];
  }
  // The upper chain runs back from the last but one point. Its floor of k + 1 keeps it from
  // popping the finished lower chain or the rightmost point that both chains share.
  for (size_t i = pts.size() - 1, lower = k + 1; i > 0; --i) {
    while (k >= lower && Orientation(hull[k - 2], hull[k - 1], pts[i - 1]) <= 0) --k;
    hull[k++] = pts[i - 1];
  }
  // The backward pass ends by adding the starting point again, so the last entry is cut off.
  // Collinear (0,0), (1,1), (2,2) ends with k = 3 and leaves the two points (0,0) and (2,2).
  hull.resize(k - 1);
  return hull;
}

// Point in a closed convex CCW polygon; the box test makes it exact for the
// degenerate one- and two-point hulls too.
bool InConvex(const BinPoint& p, const Polyline& poly) {
  // The polygon must have at least one vertex, since the bounds start from the first.
  int32_t x0 = poly[0].x, x1 = poly[0].x, y0 = poly[0].y, y1 = poly[0].y;
  for (const BinPoint& v : poly) {
    x0 = std::min(x0, v.x), x1 = std::max(x1, v.x), y0 = std::min(y0, v.y), y1 = std::max(y1, v.y);
  }
  if (p.x < x0 || p.x > x1 || p.y < y0 || p.y > y1) return false;
  for (size_t i = 0; i < poly.size(); ++i) {
    // Zero is accepted, so the outline belongs to the polygon. A two-point hull is walked in both
    // directions, which leaves only points on its line, and the box test above then limits them to
    // the segment.
    if (Orientation(poly[i], poly[(i + 1) % poly.size()], p) < 0) return false;
  }
  return true;
}

// Two closed convex shapes meet when one holds a vertex of the other or their
// outlines cross.
int32_t ClassifyByBruteForce(const Polyline& poly, const BinRect& r) {
  // The corners go around the rectangle in order, so consecutive entries form its sides. This
  // relies on x0 <= x1 and y0 <= y1, which RandomRect provides.
  const BinPoint corners[4] = {{r.x0, r.y0}, {r.x1, r.y0}, {r.x1, r.y1}, {r.x0, r.y1}};
  bool allInside = true;
  bool meet = false;
  for (const BinPoint& c : corners) {
    const bool in = InConvex(c, poly);
    allInside = allInside && in;
    meet = meet || in;
  }
  // For a convex polygon, four corners inside put the whole rectangle inside. The test comes
  // before the outline search because such a rectangle has also set meet.
  if (allInside) return 2;
  // The search is needed only when no corner is inside. The vertex test finds a polygon lying
  // wholly within the rectangle, where no outlines cross; the side tests find a polygon that
  // passes through without a vertex inside.
  for (size_t i = 0; i < poly.size() && !meet; ++i) {
    const BinPoint& v = poly[i];
    meet = r.x0 <= v.x && v.x <= r.x1 && r.y0 <= v.y && v.y <= r.y1;
    for (int j = 0; j < 4 && !meet; ++j) {
      meet = SegmentsMeet(v, poly[(i + 1) % poly.size()], corners[j], corners[(j + 1) % 4]);
    }
  }
  return meet ? 1 : 0;
}

// Sides are drawn from 0 to maxSide, so the corners are in order and a rectangle may shrink to a
// line or a point. The far corner can exceed hi by maxSide, and hi + maxSide must fit in int32.
BinRect RandomRect(std::mt19937& rng, int32_t lo, int32_t hi, int32_t maxSide) {
  std::uniform_int_distribution<int32_t> coordinate(lo, hi);
  std::uniform_int_distribution<int32_t> side(0, maxSide);
  const int32_t x0 = coordinate(rng);
  const int32_t y0 = coordinate(rng);
  return BinRect{x0, y0, x0 + side(rng), y0 + side(rng)};
}

// The count starts at 1, so callers that need a segment must deal with single-point lines.
// Vertices may repeat, giving segments of zero length.
Polyline RandomPolyline(std::mt19937& rng, int32_t lo, int32_t hi, int32_t maxCount) {
  std::uniform_int_distribution<int32_t> coordinate(lo, hi);
  Polyline line(std::uniform_int_distribution<int32_t>(1, maxCount)(rng));
  for (BinPoint& p : line) p = {coordinate(rng), coordinate(rng)};
  return line;
}

// Passes 0 for the scale flag, so x and y units count as equally long and results can be compared
// with plane distances. The defaults search without a heading filter.
int32_t Nearest(const BinPoint& p, const Polyline& line, int32_t limit, BinPoint* nearest = nullptr,
                int32_t* distance = nullptr, BinAngle heading = 0, int32_t tolerance = kNoFilter, int32_t mode = 0) {
  return FcPointToPolylineHeading(&p, line.data(), static_cast<int32_t>(line.size()), limit, 0, heading, tolerance,
                                  mode, nearest, distance);
}

// ---- Segments ---------------------------------------------------------------

TEST(SegmentIntersect, Cases) {
  struct Case {
    const char* what;
    BinPoint a1, a2, b1, b2;
    int32_t result;
    // Compared only when the result is 1. For collinear overlaps the cases fix which point is
    // reported: a1 if it is on b, otherwise a2, and b1 when b lies inside a.
    BinPoint meet;
  };
  const Case cases[] = {
      {"share only an end point", {0, 0}, {10, 0}, {10, 0}, {20, 5}, 1, {10, 0}},
      {"collinear, a1 on b", {5, 0}, {20, 0}, {0, 0}, {10, 0}, 1, {5, 0}},
      {"collinear, only a2 on b", {-5, 0}, {5, 0}, {0, 0}, {10, 0}, 1, {5, 0}},
      {"collinear, b inside a", {0, 0}, {20, 0}, {5, 0}, {10, 0}, 1, {5, 0}},
      {"crossing", {0, 0}, {10, 10}, {0, 10}, {10, 0}, 1, {5, 5}},
      {"crossing, meeting point rounded", {0, 0}, {3, 1}, {1, 5}, {1, -5}, 1, {1, 0}},
      {"b ends on a (T)", {0, 0}, {10, 0}, {5, 5}, {5, 0}, 1, {5, 0}},
      {"a ends on b", {5, 5}, {5, 0}, {0, 0}, {10, 0}, 1, {5, 0}},
      {"parallel, apart", {0, 0}, {10, 0}, {0, 1}, {10, 1}, 0, {}},
      {"boxes overlap, no crossing", {0, 0}, {10, 10}, {6, 0}, {10, 3}, 0, {}},
      {"collinear, boxes apart", {0, 0}, {4, 4}, {5, 5}, {9, 9}, 0, {}},
      {"b crosses a's line beyond a's end", {0, 0}, {10, 10}, {9, 12}, {12, 9}, 0, {}},
      {"point a on b", {5, 5}, {5, 5}, {0, 0}, {10, 10}, 1, {5, 5}},
      {"point a in b's box, off its line", {6, 5}, {6, 5}, {0, 0}, {10, 10}, 0, {}},
      {"both points, equal", {3, 4}, {3, 4}, {3, 4}, {3, 4}, 1, {3, 4}},
  };
  for (const Case& c : cases) {
    // Starting from a point that no case expects makes a result of 1 with an unwritten meeting
    // point fail.
    BinPoint meet{-99, -99};
    EXPECT_EQ(FcSegmentIntersect(&c.a1, &c.a2, &c.b1, &c.b2, &meet), c.result) << c.what;
    if (c.result == 1) {
      EXPECT_EQ(meet.x, c.meet.x) << c.what;
      EXPECT_EQ(meet.y, c.meet.y) << c.what;
    }
    // The meeting point is optional, and leaving it out must not change the verdict.
    EXPECT_EQ(FcSegmentIntersect(&c.a1, &c.a2, &c.b1, &c.b2, nullptr), c.result) << c.what << " (no meet)";
  }
  const BinPoint p{0, 0};
  EXPECT_EQ(FcSegmentIntersect(&p, &p, nullptr, &p, nullptr), -2);
}

TEST(SegmentIntersect, MatchesExactOrientationTest) {
  // The fixed seed gives the same rounds on each run with the same standard library, so a reported
  // failure can be repeated.
  std::mt19937 rng(1031);
  std::uniform_int_distribution<int32_t> small(-6, 6);
  std::uniform_int_distribution<int32_t> wide(-3000000, 3000000);
  for (int round = 0; round < 40000; ++round) {
    // Three rounds in four draw from only 13 values per axis, which makes touching, collinear and
    // zero-length segments frequent. The wide range checks large products: differences reach
    // 6,000,000, whose product does not fit in 32 bits. It has to be a reference because drawing
    // changes the distribution.
    auto& coordinate = round % 4 == 0 ? wide : small;
    const BinPoint a1{coordinate(rng), coordinate(rng)}, a2{coordinate(rng), coordinate(rng)};
    const BinPoint b1{coordinate(rng), coordinate(rng)}, b2{coordinate(rng), coordinate(rng)};
    BinPoint meet{};
    const int32_t result = FcSegmentIntersect(&a1, &a2, &b1, &b2, &meet);
    ASSERT_EQ(result, SegmentsMeet(a1, a2, b1, b2) ? 1 : 0)
        << a1.x << "," << a1.y << " " << a2.x << "," << a2.y << " / " << b1.x << "," << b1.y << " " << b2.x << ","
        << b2.y;
    if (result == 1) {
      // The meeting point has whole coordinates, so it may lie slightly off both segments.
      // Rounding each axis to the nearest unit moves it by at most 0.71, within the 1.0 allowed.
      ASSERT_LE(PointSegmentDistance(meet.x, meet.y, a1, a2), 1.0);
      ASSERT_LE(PointSegmentDistance(meet.x, meet.y, b1, b2), 1.0);
    }
  }
}

// ---- Polygons ----------------------------------------------------------------

TEST(PolygonIntersect, Cases) {
  const Polyline square{{0, 0}, {100, 0}, {100, 100}, {0, 100}};
  // The same square with its vertices in the opposite order. The cases expect 0 for a rectangle
  // inside it, so callers must supply polygons counter-clockwise.
  const Polyline clockwise{{0, 0}, {0, 100}, {100, 100}, {100, 0}};
  // Its lower left edge is the line x + y = 50, which explains three cases: corner (10,10) sums to
  // 20 and stays outside, (25,25) sums to 50 and touches, (30,30) sums to 60 and is inside.
  const Polyline diamond{{50, 0}, {100, 50}, {50, 100}, {0, 50}};
  const Polyline repeated{{0, 0}, {0, 0}, {100, 0}, {100, 100}, {100, 100}, {0, 100}, {0, 0}};
  const Polyline point{{5, 5}};
  struct Case {
    const char* what;
    const Polyline* polygon;
    BinRect rect;
    // 2 means the rectangle lies wholly in the polygon, outline included; 1 means they share some
    // point; 0 means they are apart. A polygon inside the rectangle therefore gives 1, unless both
    // are the same single point.
    int32_t result;
  };
  const Case cases[] = {
      {"inside square", &square, {10, 10, 20, 20}, 2},
      {"square itself", &square, {0, 0, 100, 100}, 2},
      {"straddles an edge", &square, {90, 40, 110, 60}, 1},
      {"holds the square", &square, {-10, -10, 110, 110}, 1},
      {"touches the outside of an edge", &square, {100, 0, 150, 50}, 1},
      {"far away", &square, {200, 200, 300, 300}, 0},
      {"beside, within the y range", &square, {101, 10, 150, 20}, 0},
      {"corners given swapped", &square, {20, 20, 10, 10}, 2},
      {"clockwise square, rectangle inside", &clockwise, {10, 10, 20, 20}, 0},
      {"inside diamond", &diamond, {40, 40, 60, 60}, 2},
      {"diamond's box corner, outside it", &diamond, {0, 0, 10, 10}, 0},
      {"touches a diagonal edge at a corner", &diamond, {0, 0, 25, 25}, 1},
      {"crosses a diagonal edge", &diamond, {20, 20, 30, 30}, 1},
      {"repeated points, inside", &repeated, {10, 10, 20, 20}, 2},
      {"repeated points, far", &repeated, {-50, -50, -10, -10}, 0},
      {"point polygon in rectangle", &point, {0, 0, 10, 10}, 1},
      {"point polygon equals rectangle", &point, {5, 5, 5, 5}, 2},
      {"point polygon outside", &point, {6, 6, 10, 10}, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FcPolygonIntersect(c.polygon->data(), static_cast<int32_t>(c.polygon->size()), &c.rect), c.result)
        << c.what;
  }
  const BinRect rect{0, 0, 1, 1};
  EXPECT_EQ(FcPolygonIntersect(nullptr, 4, &rect), -1);
  // An empty polygon is reported as an error, not as no overlap.
  EXPECT_EQ(FcPolygonIntersect(square.data(), 0, &rect), -1);
  EXPECT_EQ(FcPolygonIntersect(square.data(), 4, nullptr), -1);
}

TEST(PolygonIntersect, MatchesBruteForceOnConvexPolygons) {
  std::mt19937 rng(1103);
  std::uniform_int_distribution<int32_t> coordinate(-50, 50);
  std::uniform_int_distribution<int32_t> pointCount(1, 9);
  std::uniform_int_distribution<int32_t> coin(0, 3);
  int32_t seen[3] = {0, 0, 0};
  for (int round = 0; round < 20000; ++round) {
    // One to nine raw points let the hull also be a single point or a two-point segment, so
    // degenerate polygons are compared too.
    Polyline raw(pointCount(rng));
    for (BinPoint& p : raw) p = {coordinate(rng), coordinate(rng)};
    const Polyline hull = ConvexHull(raw);
    // The walk must not depend on where it starts or on repeated vertices.
    Polyline polygon;
    // The hull has at least one point because raw does, so size() - 1 cannot wrap around.
    const size_t start = std::uniform_int_distribution<size_t>(0, hull.size() - 1)(rng);
    for (size_t i = 0; i < hull.size(); ++i) {
      polygon.push_back(hull[(start + i) % hull.size()]);
      if (coin(rng) == 0) polygon.push_back(polygon.back());
    }
    // About a quarter of the rectangles have sides of at most 4, which helps produce the fully
    // inside verdict; large ones seldom fit in the hull.
    const BinRect rect = RandomRect(rng, -60, 55, coin(rng) == 0 ? 4 : 60);
    // The reference gets the plain hull, while the function under test gets the rotated copy with
    // repeats. Both describe the same shape, so the verdicts must agree.
    const int32_t expected = ClassifyByBruteForce(hull, rect);
    ASSERT_EQ(FcPolygonIntersect(polygon.data(), static_cast<int32_t>(polygon.size()), &rect), expected)
        << "round " << round;
    ++seen[expected];
  }
  // Matching verdicts would mean little if nearly all rounds ended the same way, so each outcome
  // must occur more than 100 times. Changes to the ranges above can break this.
  EXPECT_GT(seen[0], 100);
  EXPECT_GT(seen[1], 100);
  EXPECT_GT(seen[2], 100);
}

// ---- Annuli ------------------------------------------------------------------

TEST(AnnulusIntersect, Cases) {
  const BinPoint origin{0, 0};
  const BinPoint north60{0, kLatitude60};
  struct Case {
    const char* what;
    const BinPoint* centre;
    // Radii are in unscaled y units, and scaling affects x only. At a ratio of 0.5 the x range 300
    // to 380 becomes 150 to 190, and the farthest corner is about 190.3 away, inside the ring from
    // 100 to 200.
    int32_t scale, inner, outer;
    BinRect rect;
    // 2 needs the whole rectangle in the ring. For {120, -10, 140, 10} the distances run from 120
    // to about 140.4, between 100 and 200. A rectangle wholly in the hole gives 0, like one beyond
    // the outer circle.
    int32_t result;
  };
  const Case cases[] = {
      {"within the ring", &origin, kUnscaled, 100, 200, {120, -10, 140, 10}, 2},
      {"inside the hole", &origin, kUnscaled, 100, 200, {-10, -10, 10, 10}, 0},
      {"across the hole", &origin, kUnscaled, 100, 200, {-150, -10, 150, 10}, 1},
      {"across the outer circle", &origin, kUnscaled, 100, 200, {150, -10, 250, 10}, 1},
      {"beyond the outer circle", &origin, kUnscaled, 100, 200, {300, 300, 400, 400}, 0},
      {"outer below inner", &origin, kUnscaled, 200, 100, {-500, -500, 500, 500}, 0},
      {"negative inner radius acts as 0", &origin, kUnscaled, -50, 100, {-10, -10, 10, 10}, 2},
      {"x halved by a ratio of 0.5", &origin, 1 << 27, 100, 200, {300, -10, 380, 10}, 2},
      {"x halved by the cosine of 60 degrees",
       &north60,
       -1,
       100,
       200,
       {300, kLatitude60 - 10, 380, kLatitude60 + 10},
       2},
      {"same rectangle unscaled", &north60, kUnscaled, 100, 200, {300, kLatitude60 - 10, 380, kLatitude60 + 10}, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FcAnnulusIntersect(c.centre, c.scale, c.inner, c.outer, &c.rect), c.result) << c.what;
  }
  const BinRect rect{0, 0, 1, 1};
  EXPECT_EQ(FcAnnulusIntersect(nullptr, 0, 0, 1, &rect), -2);
  EXPECT_EQ(FcAnnulusIntersect(&origin, 0, 0, 1, nullptr), -2);
}

// ---- Nearest place on a polyline -------------------------------------------

TEST(PointToPolylineHeading, Cases) {
  const Polyline corner{{0, 0}, {1000, 0}, {1000, 1000}};
  const Polyline single{{1000, 0}};
  struct Case {
    const char* what;
    const Polyline* line;
    BinPoint point;
    // The limit is exclusive: a place 100 away is found with limit 101 but not with limit 100.
    int32_t limit;
    BinAngle heading;
    // The window around the heading includes both bounds. Mode 1 compares the segment's own
    // direction, -1 its reverse, and 0 accepts either, so with mode 0 a tolerance of a quarter
    // turn already admits every direction.
    int32_t tolerance, mode;
    // 2 * i stands for vertex i, 2 * i + 1 for a place inside the segment from vertex i to i + 1,
    // and -1 for nothing found. In corner, the last vertex is therefore 4 and the second segment's
    // inside is 3.
    int32_t result;
    BinPoint nearest;
    int32_t distance;
  };
  const Case cases[] = {
      {"inside the first segment", &corner, {500, 100}, 5000, 0, kNoFilter, 0, 1, {500, 0}, 100},
      {"at the shared vertex", &corner, {1200, -200}, 5000, 0, kNoFilter, 0, 2, {1000, 0}, 283},
      {"at the first vertex", &corner, {-30, -40}, 5000, 0, kNoFilter, 0, 0, {0, 0}, 50},
      {"at the last vertex", &corner, {1000, 1010}, 5000, 0, kNoFilter, 0, 4, {1000, 1000}, 10},
      {"tie goes to the earlier segment", &corner, {500, 500}, 5000, 0, kNoFilter, 0, 1, {500, 0}, 500},
      {"distance equal to the limit", &corner, {500, 100}, 100, 0, kNoFilter, 0, -1, {}, 0},
      {"just inside the limit", &corner, {500, 100}, 101, 0, kNoFilter, 0, 1, {500, 0}, 100},
      {"heading north keeps the north segment", &corner, {500, 100}, 5000, kQuarter, 1 << 20, 1, 3, {1000, 100}, 500},
      {"heading south, either way", &corner, {500, 100}, 5000, -kQuarter, 1 << 20, 0, 3, {1000, 100}, 500},
      {"heading south, forwards only", &corner, {500, 100}, 5000, -kQuarter, 1 << 20, 1, -1, {}, 0},
      {"heading south, backwards only", &corner, {500, 100}, 5000, -kQuarter, 1 << 20, -1, 3, {1000, 100}, 500},
      {"heading at the lower bound", &corner, {500, 100}, 5000, kQuarter - (1 << 20), 1 << 20, 1, 3, {1000, 100}, 500},
      {"heading at the upper bound", &corner, {500, 100}, 5000, kQuarter + (1 << 20), 1 << 20, 1, 3, {1000, 100}, 500},
      {"heading just beyond the window", &corner, {500, 100}, 5000, kQuarter + (1 << 20) + 1, 1 << 20, 1, -1, {}, 0},
      {"tolerance just short of a quarter", &corner, {500, 100}, 5000, kQuarter, kQuarter - 1, 0, 3, {1000, 100}, 500},
      {"a quarter either way is no filter", &corner, {500, 100}, 5000, kQuarter, kQuarter, 0, 1, {500, 0}, 100},
      {"single point", &single, {0, 0}, 2000, 0, kNoFilter, 0, 0, {1000, 0}, 1000},
      {"single point at the limit", &single, {0, 0}, 1000, 0, kNoFilter, 0, -1, {}, 0},
  };
  for (const Case& c : cases) {
    BinPoint nearest{-1, -1};
    int32_t distance = -1;
    ASSERT_EQ(Nearest(c.point, *c.line, c.limit, &nearest, &distance, c.heading, c.tolerance, c.mode), c.result)
        << c.what;
    // When nothing is found the place and distance are not checked, so those cases carry only
    // fillers.
    if (c.result >= 0) {
      EXPECT_EQ(nearest.x, c.nearest.x) << c.what;
      EXPECT_EQ(nearest.y, c.nearest.y) << c.what;
      EXPECT_EQ(distance, c.distance) << c.what;
    }
  }
  const BinPoint p{0, 0};
  EXPECT_EQ(FcPointToPolylineHeading(nullptr, corner.data(), 3, 100, 0, 0, kNoFilter, 0, nullptr, nullptr), -1);
  EXPECT_EQ(FcPointToPolylineHeading(&p, nullptr, 3, 100, 0, 0, kNoFilter, 0, nullptr, nullptr), -1);
  EXPECT_EQ(FcPointToPolylineHeading(&p, corner.data(), 0, 100, 0, 0, kNoFilter, 0, nullptr, nullptr), -1);
}

TEST(PointToPolylineHeading, ScaleFlagShortensLongitude) {
  const Polyline line{{1000, kLatitude60 - 1000}, {1000, kLatitude60 + 1000}};
  const BinPoint p{0, kLatitude60};
  int32_t distance = 0;
  BinPoint nearest{};
  ASSERT_EQ(FcPointToPolylineHeading(&p, line.data(), 2, 5000, 1, 0, kNoFilter, 0, &nearest, &distance), 1);
  EXPECT_NEAR(distance, 500, 1);
  EXPECT_EQ(nearest.x, 1000);  // reported in map units
  EXPECT_EQ(nearest.y, kLatitude60);
  // The same query without the scale flag must give the plain difference in x.
  ASSERT_EQ(FcPointToPolylineHeading(&p, line.data(), 2, 5000, 0, 0, kNoFilter, 0, nullptr, &distance), 1);
  EXPECT_EQ(distance, 1000);
}

TEST(PointToPolylineHeading, MatchesFloatingPointNearestPlace) {
  std::mt19937 rng(1201);
  std::uniform_int_distribution<int32_t> coordinate(-100000, 100000);
  std::uniform_int_distribution<int32_t> limits(1, 150000);
  for (int round = 0; round < 20000; ++round) {
    Polyline line = RandomPolyline(rng, -100000, 100000, 7);
    // Ensures at least one segment here; single points are covered by the case table.
    if (line.size() == 1) line.push_back({coordinate(rng), coordinate(rng)});
    const BinPoint p{coordinate(rng), coordinate(rng)};
    // Every other round has in effect no limit. True distances stay below 283,000 for these
    // coordinates, so a result of -1 in such a round fails the check on truth below.
    const int32_t limit = round % 2 == 0 ? INT32_MAX : limits(rng);
    const double truth = PointPolylineDistance(p.x, p.y, line);
    BinPoint nearest{};
    int32_t distance = -1;
    const int32_t place = Nearest(p, line, limit, &nearest, &distance);
    // A place inside a segment is rounded to whole units (up to 0.71 off)
    // and its length to a whole unit by a table square root (a few parts per
    // million), so a verdict at the limit may be off by a little more than
    // one unit.
    const double slack = 1.5 + truth * kSqrtError;
    if (place < 0) {
      ASSERT_GE(truth, limit - slack) << "round " << round;
      continue;
    }
    ASSERT_LT(truth, limit + slack) << "round " << round;
    // Measured from the reported point itself, so a point that is not among the nearest fails even
    // if the reported distance happens to be right.
    const double reach = std::hypot(static_cast<double>(nearest.x) - p.x, static_cast<double>(nearest.y) - p.y);
    ASSERT_NEAR(reach, truth, 1.0) << "round " << round;
    ASSERT_NEAR(distance, reach, 1.0 + reach * kSqrtError) << "round " << round;
    // Undoes the place numbering: 5 gives i = 2 with an odd remainder, a place inside the segment
    // from line[2] to line[3].
    const size_t i = static_cast<size_t>(place / 2);
    ASSERT_LT(i, line.size());
    if (place % 2 == 0) {
      ASSERT_EQ(nearest.x, line[i].x);
      ASSERT_EQ(nearest.y, line[i].y);
    } else {
      ASSERT_LT(i + 1, line.size());
      ASSERT_LE(PointSegmentDistance(nearest.x, nearest.y, line[i], line[i + 1]), 1.0);
    }
  }
}

// Skipping far segments must give what trying every segment gives: the first
// strictly nearest place.
TEST(PointToPolylineHeading, EqualsSearchOfEverySegment) {
  std::mt19937 rng(1301);
  std::uniform_int_distribution<int32_t> coordinate(-3000, 3000);
  for (int round = 0; round < 5000; ++round) {
    const Polyline line = RandomPolyline(rng, -3000, 3000, 12);
    if (line.size() < 2) continue;
    const BinPoint p{coordinate(rng), coordinate(rng)};
    const int32_t limit = std::uniform_int_distribution<int32_t>(1, 5000)(rng);
    int32_t expected = -1;
    // Starting at the limit and accepting only strictly smaller distances reproduces both the
    // exclusive limit and the rule that the earlier segment wins a tie.
    int32_t best = limit;
    BinPoint expectedNearest{};
    for (size_t i = 0; i + 1 < line.size(); ++i) {
      const Polyline segment{line[i], line[i + 1]};
      BinPoint nearest{};
      int32_t distance = 0;
      // Each segment is searched alone and without a limit, so it must yield a place; the limit is
      // applied by the comparison below.
      const int32_t place = Nearest(p, segment, INT32_MAX, &nearest, &distance);
      ASSERT_GE(place, 0);
      if (distance < best) {
        best = distance;
        // A lone segment answers 0, 1 or 2, and adding 2 * i turns that into the whole line's
        // numbering. A shared vertex gets the same number from both sides: end of segment 0 is 0 +
        // 2, start of segment 1 is 2 + 0.
        expected = static_cast<int32_t>(2 * i) + place;
        expectedNearest = nearest;
      }
    }
    BinPoint nearest{};
    int32_t distance = 0;
    ASSERT_EQ(Nearest(p, line, limit, &nearest, &distance), expected) << "round " << round;
    if (expected >= 0) {
      EXPECT_EQ(distance, best);
      EXPECT_EQ(nearest.x, expectedNearest.x);
      EXPECT_EQ(nearest.y, expectedNearest.y);
    }
  }
}

// ---- Corridors ---------------------------------------------------------------

int32_t Corridor(const Polyline& line, int32_t distance, const BinRect& rect, const BinRect* bbox = nullptr,
                 const BinRect* box2 = nullptr) {
  // The argument order differs from the helper's: the polyline's box precedes the distance and the
  // second box follows it. Both boxes may be null.
  return FcPolylineDistOverlapRect(line.data(), static_cast<int32_t>(line.size()), bbox, distance, box2, &rect);
}

TEST(PolylineDistOverlapRect, Cases) {
  const Polyline road{{0, 0}, {1000, 0}};
  // Its corridor is not convex, so near corners alone do not prove the rectangle inside. {100,
  // -60, 200, 60} gives 2 on the straight road but 1 here, although it lies fully within 100 of
  // the first segment.
  const Polyline bent{{0, 0}, {1000, 0}, {1000, 1000}};
  const Polyline spot{{0, 0}};
  // A closed diamond through the square's corners: the corners lie on the
  // polyline, the square's centre 1414 units from it.
  const Polyline diamond{{2000, 0}, {0, 2000}, {-2000, 0}, {0, -2000}, {2000, 0}};
  struct Case {
    const char* what;
    const Polyline* line;
    int32_t distance;
    BinRect rect;
    // 2 promises that the whole rectangle is within the distance and 0 that none of it is. 1
    // covers the rest, including rectangles that are inside but not shown to be, so callers must
    // not read it as partly outside.
    int32_t result;
  };
  const Case cases[] = {
      {"inside a segment's corridor", &road, 100, {100, -10, 200, 10}, 2},
      {"one side out", &road, 100, {100, 50, 200, 150}, 1},
      {"far beside", &road, 100, {100, 500, 200, 600}, 0},
      {"road crosses, no corner near", &road, 100, {400, -500, 600, 500}, 1},
      {"holds the whole road", &road, 100, {-500, -500, 1500, 500}, 1},
      {"only the road's end comes near", &road, 100, {1050, -500, 1100, 500}, 1},
      {"single segment: corners decide", &road, 100, {100, -60, 200, 60}, 2},
      {"bent: small rectangle near the bend", &bent, 100, {950, -20, 980, 10}, 2},
      {"bent: corners near, too far apart to vouch for the middle", &bent, 100, {100, -60, 200, 60}, 1},
      {"square whose centre the corridor misses", &diamond, 1200, {-1000, -1000, 1000, 1000}, 1},
      {"square inside the diamond's corridor", &diamond, 1200, {900, 900, 1100, 1100}, 2},
      {"around a single point", &spot, 100, {-10, -10, 10, 10}, 2},
      {"single point inside a large rectangle", &spot, 100, {-500, -500, 500, 500}, 1},
      {"single point beside", &spot, 100, {200, 200, 300, 300}, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Corridor(*c.line, c.distance, c.rect), c.result) << c.what;
  }
  // A given second box replaces the widened box as the quick rejection.
  const BinRect inside{100, -10, 200, 10};
  const BinRect elsewhere{5000, 5000, 6000, 6000};
  const BinRect around{0, -100, 1000, 100};
  // The rectangle lies in the corridor, yet the answer is 0 because it misses the given box. A
  // caller's second box must therefore cover all that should be found.
  EXPECT_EQ(Corridor(road, 100, inside, nullptr, &elsewhere), 0);
  EXPECT_EQ(Corridor(road, 100, inside, nullptr, &around), 2);
  // A stated box of the polyline is trusted for the quick rejection.
  const BinRect wrongBox{5000, 5000, 6000, 6000};
  EXPECT_EQ(Corridor(road, 100, inside, &wrongBox), 0);

  // A polyline box with x0 greater than x1 is an error, whereas a well-formed box in the wrong
  // place, as above, just gives 0.
  const BinRect reversed{1000, 0, 0, 0};
  EXPECT_EQ(Corridor(road, 100, inside, &reversed), -2);
  EXPECT_EQ(FcPolylineDistOverlapRect(nullptr, 2, nullptr, 100, nullptr, &inside), -2);
  EXPECT_EQ(FcPolylineDistOverlapRect(road.data(), 0, nullptr, 100, nullptr, &inside), -2);
  EXPECT_EQ(FcPolylineDistOverlapRect(road.data(), 2, nullptr, 100, nullptr, nullptr), -2);
  EXPECT_EQ(Corridor(road, -1, inside), -2);
}

// Near the equator, where map units are plane units: an inside verdict holds
// for every sampled point of the rectangle, a no-overlap verdict for none.
TEST(PolylineDistOverlapRect, ConsistentWithSampledDistances) {
  // Nine samples per axis divide each side into eight steps and include both ends, so the corners
  // and edges are sampled as well as the interior.
  constexpr int kGrid = 9;
  // Leaves room for whole-unit rounding in the function under test, while the reference works in
  // floating point.
  constexpr double kMargin = 2.0;
  std::mt19937 rng(1409);
  int32_t seen[3] = {0, 0, 0};
  for (int round = 0; round < 6000; ++round) {
    const Polyline line = RandomPolyline(rng, -5000, 5000, 6);
    const BinRect rect = RandomRect(rng, -6000, 5000, round % 3 == 0 ? 200 : 3000);
    const int32_t distance = std::uniform_int_distribution<int32_t>(0, 2500)(rng);
    const int32_t result = Corridor(line, distance, rect);
    // Stops on an error code before the result is used as an index into seen.
    ASSERT_GE(result, 0);
    ++seen[result];
    for (int i = 0; i < kGrid; ++i) {
      for (int j = 0; j < kGrid; ++j) {
        const double x = rect.x0 + (static_cast<double>(rect.x1) - rect.x0) * i / (kGrid - 1);
        const double y = rect.y0 + (static_cast<double>(rect.y1) - rect.y0) * j / (kGrid - 1);
        const double d = PointPolylineDistance(x, y, line);
        // Only 2 and 0 make a claim about every point. A result of 1 is left unchecked, since it
        // may also be given for a rectangle that is fully inside.
        if (result == 2) {
          ASSERT_LE(d, distance + kMargin) << "round " << round;
        } else if (result == 0) {
          ASSERT_GE(d, distance - kMargin) << "round " << round;
        }
      }
    }
  }
  // All three verdicts must turn up often; otherwise the sampled checks could pass having tested
  // hardly anything.
  EXPECT_GT(seen[0], 100);
  EXPECT_GT(seen[1], 100);
  EXPECT_GT(seen[2], 100);
}

}  // namespace
