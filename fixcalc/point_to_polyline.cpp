// The place on a polyline nearest to a point, optionally only among segments
// whose heading matches a wanted one.
#include "geometry.h"

namespace fixcalc {

namespace {

constexpr int kSkipMarginShift = 12;
constexpr int64_t kSkipMarginUnits = 2;

// A vector of 64-bit components relative to the searched point, x scaled.
struct Offset {
  int64_t x;
  int64_t y;
};

BinPoint narrow(const Offset& v) { return BinPoint{static_cast<int32_t>(v.x), static_cast<int32_t>(v.y)}; }

class Search {
 public:
  Search(const BinPoint& point, bool scaleLongitude, int32_t limit)
      : point_(point), scale_(scaleLongitude ? LongitudeScale::atLatitude(point.y) : LongitudeScale()), best_(limit) {}

  bool found() const { return place_ >= 0; }
  int32_t place() const { return place_; }
  const BinPoint& nearest() const { return nearest_; }
  int64_t distance() const { return best_; }

  // Tries the segment from vertex i to vertex i + 1.
  void segment(int32_t i, const BinPoint& a, const BinPoint& b) {
    const Offset oa = offsetOf(a);
    const Offset ob = offsetOf(b);
    // Every place on the segment is at least as far as its box along either
    // axis, and a length is never shorter than a component of it: a segment
    // whose box lies beyond the best distance cannot win. The margin covers
    // the table error of the square root (parts per million), so that the
    // skip never changes the outcome.
    if (beyond(oa.x, ob.x) || beyond(oa.y, ob.y)) return;

    const BinPoint toPoint{static_cast<int32_t>(-oa.x), static_cast<int32_t>(-oa.y)};
    const BinPoint fromEnd{static_cast<int32_t>(-ob.x), static_cast<int32_t>(-ob.y)};
    const BinPoint along = minus(narrow(ob), narrow(oa));
    if (dotProductSign(toPoint, along) <= 0) {
      consider(2 * i, a, oa);
    } else if (dotProductSign(fromEnd, along) >= 0) {
      consider(2 * i + 2, b, ob);
    } else {
      const uint32_t t = binaryRatio(absDotProduct(toPoint, along), absDotProduct(along, along));
      const BinPoint d = minus(b, a);
      const BinPoint foot{advance(a.x, d.x, t), advance(a.y, d.y, t)};
      consider(2 * i + 1, foot, offsetOf(foot));
    }
  }

 private:
  Offset offsetOf(const BinPoint& p) const {
    return Offset{scale_.apply(int64_t{p.x} - point_.x), int64_t{p.y} - point_.y};
  }

  bool beyond(int64_t u, int64_t v) const {
    const int64_t reach = best_ + (best_ >> kSkipMarginShift) + kSkipMarginUnits;
    return (u > reach && v > reach) || (u < -reach && v < -reach);
  }

  // Only a strictly nearer place replaces the best, so the earlier segment
  // keeps a tie.
  void consider(int32_t place, const BinPoint& p, const Offset& o) {
    const int64_t length = planeLength(o.x, o.y);
    if (length >= best_) return;
    best_ = length;
    place_ = place;
    nearest_ = p;
  }

  BinPoint point_;
  LongitudeScale scale_;
  int64_t best_;
  int32_t place_ = -1;
  BinPoint nearest_{0, 0};
};

}  // namespace

HeadingWindow::HeadingWindow(BinAngle heading, int32_t tolerance, int32_t directionMode) {
  if (tolerance < 0 || tolerance >= kHalfTurn || (tolerance >= kQuarterTurn && directionMode == 0)) return;
  centre_ = static_cast<uint32_t>(heading) + (directionMode < 0 ? static_cast<uint32_t>(kHalfTurn) : 0u);
  tolerance_ = static_cast<uint32_t>(tolerance);
  // Direction mode 0 accepts travel either way along a segment.
  period_ = directionMode == 0 ? static_cast<uint32_t>(kHalfTurn) : kFullTurn;
}

bool HeadingWindow::admits(const BinPoint& segment) const {
  if (period_ == 0) return true;
  uint32_t gap = (static_cast<uint32_t>(arctangent2(segment.y, segment.x)) - centre_) & (period_ - 1);
  if (gap > period_ / 2) gap = period_ - gap;
  return gap <= tolerance_;
}

int32_t nearestOnPolyline(const BinPoint& point, const BinPoint* points, int32_t count, int32_t limit,
                          bool scaleLongitude, const HeadingWindow& window, BinPoint* nearest, int32_t* distance) {
  if (count == 1) {
    const int32_t length = greatCircleDistance(point, points[0]);
    if (length < 0 || length >= limit) return -1;
    if (nearest != nullptr) *nearest = points[0];
    if (distance != nullptr) *distance = length;
    return 0;
  }
  if (limit <= 0) return -1;  // no distance is below the limit

  Search search(point, scaleLongitude, limit);
  for (int32_t i = 0; i + 1 < count; ++i) {
    if (!window.admits(minus(points[i + 1], points[i]))) continue;
    search.segment(i, points[i], points[i + 1]);
  }
  if (!search.found()) return -1;
  if (nearest != nullptr) *nearest = search.nearest();
  if (distance != nullptr) *distance = static_cast<int32_t>(search.distance());
  return search.place();
}

}  // namespace fixcalc

extern "C" FIXCALC_API int32_t FcPointToPolylineHeading(const BinPoint* point, const BinPoint* points, int32_t count,
                                                        int32_t limit, int32_t scaleFlag, BinAngle heading,
                                                        int32_t tolerance, int32_t directionMode, BinPoint* nearest,
                                                        int32_t* distance) {
  if (point == nullptr || points == nullptr || count < 1) return -1;
  return fixcalc::nearestOnPolyline(*point, points, count, limit, scaleFlag != 0,
                                    fixcalc::HeadingWindow(heading, tolerance, directionMode), nearest, distance);
}
