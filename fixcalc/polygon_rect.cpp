// A rectangle against a convex counter-clockwise polygon, in one walk round
// the polygon's edges.
//
// Each edge bounds a half-plane holding the polygon; the rectangle is outside
// as soon as it lies wholly beyond one edge, and cut when a corner crosses one.
// Diagonal edges are judged by the two corners extreme across them. Where the
// walk turns back in x or y the vertex is extreme in that direction, which
// bounds the polygon by its box; together these are the separating axes of
// two convex shapes, so the verdicts are exact.
#include "geometry.h"

namespace fixcalc {

namespace {

// Direction codes of an edge vector.
constexpr uint32_t kEast = 1;
constexpr uint32_t kNorth = 2;
constexpr uint32_t kWest = 4;
constexpr uint32_t kSouth = 8;
constexpr uint32_t kNorthEast = kNorth | kEast;
constexpr uint32_t kNorthWest = kNorth | kWest;
constexpr uint32_t kSouthEast = kSouth | kEast;
constexpr uint32_t kSouthWest = kSouth | kWest;

uint32_t directionCode(const BinPoint& d) {
  return (d.x > 0 ? kEast : d.x < 0 ? kWest : 0) | (d.y > 0 ? kNorth : d.y < 0 ? kSouth : 0);
}

bool samePoint(const BinPoint& a, const BinPoint& b) { return a.x == b.x && a.y == b.y; }

class RectWalk {
 public:
  explicit RectWalk(const BinRect& rect) : r_(rect) {}

  bool cut() const { return cut_; }

  // Judges the edge from s along d, reached after an edge of code previous.
  // False when the rectangle lies wholly outside the polygon.
  bool edge(const BinPoint& s, const BinPoint& d, uint32_t code, uint32_t previous) {
    switch (code) {
      case kEast: return eastward(s, previous);
      case kNorth: return northward(s, previous);
      case kWest: return westward(s, previous);
      case kSouth: return southward(s, previous);
      case kNorthEast:
        return corners(s, d, {r_.x0, r_.y1}, {r_.x1, r_.y0}) && ((previous & kSouth) == 0 || eastward(s, previous));
      case kNorthWest:
        return corners(s, d, {r_.x0, r_.y0}, {r_.x1, r_.y1}) && ((previous & kEast) == 0 || northward(s, previous));
      case kSouthEast:
        return corners(s, d, {r_.x1, r_.y1}, {r_.x0, r_.y0}) && ((previous & kWest) == 0 || southward(s, previous));
      case kSouthWest:
        return corners(s, d, {r_.x1, r_.y0}, {r_.x0, r_.y1}) && ((previous & kNorth) == 0 || westward(s, previous));
      default: return true;
    }
  }

 private:
  // An eastward edge from s: after a westward one s is the westmost vertex;
  // the polygon lies north of the edge.
  bool eastward(const BinPoint& s, uint32_t previous) {
    return ((previous & kWest) == 0 || polygonEastOf(s.x)) && polygonNorthOf(s.y);
  }
  bool northward(const BinPoint& s, uint32_t previous) {
    return ((previous & kSouth) == 0 || polygonNorthOf(s.y)) && polygonWestOf(s.x);
  }
  bool westward(const BinPoint& s, uint32_t previous) {
    return ((previous & kEast) == 0 || polygonWestOf(s.x)) && polygonSouthOf(s.y);
  }
  bool southward(const BinPoint& s, uint32_t previous) {
    return ((previous & kNorth) == 0 || polygonSouthOf(s.y)) && polygonEastOf(s.x);
  }

  bool polygonEastOf(int32_t x) { return bound(x > r_.x1, x > r_.x0); }
  bool polygonWestOf(int32_t x) { return bound(x < r_.x0, x < r_.x1); }
  bool polygonNorthOf(int32_t y) { return bound(y > r_.y1, y > r_.y0); }
  bool polygonSouthOf(int32_t y) { return bound(y < r_.y0, y < r_.y1); }

  bool bound(bool excludesAll, bool excludesSome) {
    if (excludesAll) return false;
    cut_ = cut_ || excludesSome;
    return true;
  }

  // farLeft and farRight are the corners farthest to either side of the edge.
  bool corners(const BinPoint& s, const BinPoint& d, const BinPoint& farLeft, const BinPoint& farRight) {
    if (crossProductSign(d, minus(farLeft, s)) < 0) return false;
    cut_ = cut_ || crossProductSign(d, minus(farRight, s)) < 0;
    return true;
  }

  BinRect r_;
  bool cut_ = false;
};

int32_t classifyRectPoint(const BinPoint& p, const BinRect& rect) {
  if (!contains(rect, p)) return kNoOverlap;
  return rect.x0 == rect.x1 && rect.y0 == rect.y1 ? kInside : kPartial;
}

}  // namespace

int32_t classifyRectPolygon(const BinPoint* points, int32_t count, const BinRect& rect) {
  const BinRect r = ordered(rect);

  // The walk starts on the closing edge, so it enters with the code of the
  // last edge that has a length; with none, all points are one point.
  int32_t last = count - 1;
  while (last > 0 && samePoint(points[last - 1], points[last])) --last;
  if (last == 0) return classifyRectPoint(points[0], r);
  uint32_t previous = directionCode(minus(points[last], points[last - 1]));

  RectWalk walk(r);
  const BinPoint* start = &points[count - 1];
  for (int32_t i = 0; i < count; ++i) {
    const BinPoint d = minus(points[i], *start);
    const uint32_t code = directionCode(d);
    if (code != 0) {
      if (!walk.edge(*start, d, code, previous)) return kNoOverlap;
      previous = code;
    }
    start = &points[i];
  }
  return walk.cut() ? kPartial : kInside;
}

}  // namespace fixcalc

extern "C" FIXCALC_API int32_t FcPolygonIntersect(const BinPoint* points, int32_t count, const BinRect* rect) {
  if (points == nullptr || rect == nullptr || count < 1) return -1;
  return fixcalc::classifyRectPolygon(points, count, *rect);
}
