// Lengths and places along the run a route record names: its length, the
// point at its fraction, and the segment piece at a distance along it.
#include <algorithm>
#include <climits>
#include <vector>

#include "feature_walk.h"
#include "guard.h"
#include "handle.h"

namespace geodex {

namespace {

// Distances in map units between two points of a map. FcDistance gives -1
// only for latitudes outside the map's range.
int64_t segmentLength(const BinPoint& a, const BinPoint& b) { return std::max(FcDistance(&a, &b), 0); }

// Rounds value x fraction / 1024 with a 64-bit product.
int64_t scaleByFraction(int64_t value, uint32_t fraction) { return (value * fraction + kFullShare / 2) / kFullShare; }

// The points of rec's run, as far as they reach towards its last position:
// false when the record cannot be held or the run holds no point.
bool runPositions(Geodexer* handle, const RouteRecord& rec, std::vector<BinPoint>* points) {
  RecordHold hold(handle, rec.ref);
  if (!hold.held() || !selectFeature(hold.get(), rec.feature)) return false;
  runPoints(hold.get(), rec, points);
  return !points->empty();
}

// The point at distance along a polyline (its last point beyond its end).
BinPoint pointAlong(const std::vector<BinPoint>& points, int64_t distance) {
  int64_t travelled = 0;
  for (size_t i = 1; i < points.size(); ++i) {
    const int64_t d = segmentLength(points[i - 1], points[i]);
    if (distance <= travelled + d && d > 0) {
      const int64_t into = distance - travelled;
      const auto along = [&](int32_t from, int32_t to) {
        const int64_t delta = int64_t{to} - from;
        return static_cast<int32_t>(from + (delta * into + (delta >= 0 ? d / 2 : -d / 2)) / d);
      };
      return BinPoint{along(points[i - 1].x, points[i].x), along(points[i - 1].y, points[i].y)};
    }
    travelled += d;
  }
  return points.back();
}

int64_t polylineLength(const std::vector<BinPoint>& points) {
  int64_t total = 0;
  for (size_t i = 1; i < points.size(); ++i) total += segmentLength(points[i - 1], points[i]);
  return total;
}

// Walks from rec's first position towards its last and returns the segment
// piece at distance: 1 with out, 0 when rec is shorter, or -13.
int32_t markPosition(Geodexer* handle, const RouteRecord& rec, int32_t distance, RouteRecord* out) {
  RecordHold hold(handle, rec.ref);
  HeldRecord* record = hold.get();
  if (!hold.held() || !selectFeature(record, rec.feature) || !isPointAt(record, rec.firstPoint))
    return GEODEX_ERR_UNRESOLVED;
  const int32_t step = rec.firstPoint < rec.lastPoint ? 1 : -1;
  const int32_t last = rec.lastPoint;
  int64_t travelled = 0;
  int32_t p = rec.firstPoint;
  while (p != last) {
    const int32_t q = nextPointPosition(record, rec.feature, p, step);
    if (q < 0 || (step > 0 ? q > last : q < last)) return GEODEX_ERR_UNRESOLVED;
    const int64_t d = segmentLength(pointAt(record, p), pointAt(record, q));
    if (distance <= travelled + d) {
      const int64_t f = d == 0 ? 0 : ((distance - travelled) * kFullShare + d / 2) / d;
      *out = RouteRecord{rec.ref, rec.feature, static_cast<uint16_t>(p), static_cast<uint16_t>(q),
                         static_cast<uint16_t>(ROUTE_FLAG_SEGMENT | f)};
      return 1;
    }
    travelled += d;
    p = q;
  }
  return 0;
}

}  // namespace

}  // namespace geodex

using namespace geodex;

extern "C" {

int32_t TgxFeatureLength(Geodexer* handle, RouteRecord rec) {
  return guarded(handle, [&]() -> int32_t {
    if (!handleIsValid(handle)) return GEODEX_ERR_ARGUMENT;
    handle->lastError = 0;
    if (rec.ref.key == 0 || !RouteRecordFlagsValid(&rec)) return fail(handle, GEODEX_ERR_UNRESOLVED);
    std::vector<BinPoint> points;
    if (!runPositions(handle, rec, &points)) return fail(handle, GEODEX_ERR_UNRESOLVED);
    int64_t length = polylineLength(points);
    const uint32_t f = RouteRecordFraction(&rec);
    if (f != kFullShare) length = scaleByFraction(length, f);
    return static_cast<int32_t>(std::min<int64_t>(length, INT32_MAX));
  });
}

int32_t TgxFeaturePosition(Geodexer* handle, RouteRecord rec, BinPoint* out) {
  return guarded(handle, [&]() -> int32_t {
    if (!handleIsValid(handle)) return GEODEX_ERR_ARGUMENT;
    handle->lastError = 0;
    if (!out) return fail(handle, GEODEX_ERR_ARGUMENT);
    if (rec.ref.key == 0 || !RouteRecordFlagsValid(&rec)) return fail(handle, GEODEX_ERR_UNRESOLVED);
    std::vector<BinPoint> points;
    if (!runPositions(handle, rec, &points)) return fail(handle, GEODEX_ERR_UNRESOLVED);
    // A mirrored fraction is counted from the run's last point.
    uint32_t f = RouteRecordFraction(&rec);
    if (rec.flags & ROUTE_FLAG_MIRROR) f = kFullShare - f;
    *out = pointAlong(points, scaleByFraction(polylineLength(points), f));
    return 1;
  });
}

int32_t TgxFeatureMarkPosition(Geodexer* handle, RouteRecord rec, int32_t distance, RouteRecord* out) {
  return guarded(handle, [&]() -> int32_t {
    if (!handleIsValid(handle)) return GEODEX_ERR_ARGUMENT;
    handle->lastError = 0;
    if (distance < 0 || !out) return fail(handle, GEODEX_ERR_ARGUMENT);
    const bool segment = (rec.flags & ROUTE_FLAG_SEGMENT) != 0;
    if (rec.ref.key == 0 || !RouteRecordFlagsValid(&rec) ||
        (!segment && (rec.flags & ROUTE_FLAG_FRACTION_MASK) != kFullShare) || rec.firstPoint == rec.lastPoint)
      return fail(handle, GEODEX_ERR_UNRESOLVED);
    const int32_t r = markPosition(handle, rec, distance, out);
    return r < 0 ? fail(handle, r) : r;
  });
}

}  // extern "C"
