// Planar geometry in map units: the internals behind the geometry exports.
//
// Vectors are differences of map coordinates. Map x lies within +-2^27 and y
// within +-2^26, so every difference fits a signed 32-bit component; the exact
// sign and product operations take such vectors.
#ifndef FIXCALC_GEOMETRY_H
#define FIXCALC_GEOMETRY_H

#include <cstdint>

#include "arith_internal.h"
#include "fixcalc.h"

namespace fixcalc {

// Classification of a rectangle against a shape.
inline constexpr int32_t kNoOverlap = 0;
inline constexpr int32_t kPartial = 1;
inline constexpr int32_t kInside = 2;

// The vector from a to b (wraps instead of overflowing outside the map range).
inline BinPoint minus(const BinPoint& b, const BinPoint& a) {
  return BinPoint{static_cast<int32_t>(static_cast<uint32_t>(b.x) - static_cast<uint32_t>(a.x)),
                  static_cast<int32_t>(static_cast<uint32_t>(b.y) - static_cast<uint32_t>(a.y))};
}

// The rectangle with its corners ordered (x0 <= x1, y0 <= y1).
BinRect ordered(const BinRect& rect);

// True when p lies in the rectangle, bounds included.
bool contains(const BinRect& rect, const BinPoint& p);

// round(magnitude * fraction / 2^32) for a magnitude below 2^32.
uint64_t fractionOf(uint64_t magnitude, uint32_t fraction);

// start + round(t * delta) for a binary fraction t, 0 <= t < 1.
int32_t advance(int32_t start, int32_t delta, uint32_t t);

// Shortens x differences by the cosine of a latitude, or leaves them alone.
class LongitudeScale {
 public:
  // No scaling.
  LongitudeScale() = default;
  // Scaling by a binary fraction (2^32 = 1.0).
  explicit LongitudeScale(uint32_t fraction) : fraction_(fraction), active_(true) {}
  // Scaling by the cosine of the latitude.
  static LongitudeScale atLatitude(int32_t latitude);

  int64_t apply(int64_t dx) const;

 private:
  uint32_t fraction_ = 0;
  bool active_ = false;
};

// The rounded square root of dx^2 + dy^2; lengths of 2^31 and more come back
// as 2^31, which lies beyond every 32-bit distance or radius.
int64_t planeLength(int64_t dx, int64_t dy);

int32_t segmentIntersect(const BinPoint& a1, const BinPoint& a2, const BinPoint& b1, const BinPoint& b2,
                         BinPoint* meet);

// Rectangle against a convex polygon whose interior lies left of every edge.
int32_t classifyRectPolygon(const BinPoint* points, int32_t count, const BinRect& rect);

int32_t classifyRectAnnulus(const BinPoint& centre, int32_t scale, int32_t innerRadius, int32_t outerRadius,
                            const BinRect& rect);

// Rectangle against the corridor of distance around a polyline whose box is
// polylineBox; box2, when given, replaces the widened box as quick rejection.
int32_t classifyRectCorridor(const BinPoint* points, int32_t count, const BinRect& polylineBox, int32_t distance,
                             const BinRect* box2, const BinRect& rect);

// Which segment headings take part in a nearest-place search.
class HeadingWindow {
 public:
  // Every heading.
  HeadingWindow() = default;
  // Headings within tolerance of heading: either way along a segment for
  // direction mode 0, forwards for a positive mode, backwards for a negative one.
  HeadingWindow(BinAngle heading, int32_t tolerance, int32_t directionMode);

  // Whether the heading of the segment vector lies in the window.
  bool admits(const BinPoint& segment) const;

 private:
  uint32_t centre_ = 0;
  uint32_t tolerance_ = 0;
  uint32_t period_ = 0;  // 0: no filter
};

// The place on a polyline nearest to point: 2i for vertex i, 2i + 1 inside
// segment i; -1 when nothing admitted lies nearer than limit.
int32_t nearestOnPolyline(const BinPoint& point, const BinPoint* points, int32_t count, int32_t limit,
                          bool scaleLongitude, const HeadingWindow& window, BinPoint* nearest, int32_t* distance);

}  // namespace fixcalc

#endif  // FIXCALC_GEOMETRY_H
