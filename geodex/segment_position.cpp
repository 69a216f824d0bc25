// The points of a run named by a route record, and a position inside one
// segment: marking it from a distance and a heading, and reading it back.
// Fractions of a segment use 64-bit products, so segments longer than 2^21
// units keep their precision.
#include <algorithm>

#include "feature_walk.h"
#include "guard.h"
#include "handle.h"
#include "travel_rules.h"

namespace geodex {

namespace {

constexpr int32_t kMaxTolerance = FC_HALF_TURN;
constexpr uint16_t kHeadingMatched = ROUTE_FLAG_SEGMENT | ROUTE_FLAG_ONE_WAY;

// from moved towards to by fraction / 1024 of the way, rounded per axis.
int32_t towards(int32_t from, int32_t to, uint32_t fraction) {
  const int64_t d = int64_t{to} - from;
  const int64_t step = ((d < 0 ? -d : d) * fraction + kFullShare / 2) >> 10;
  return static_cast<int32_t>(from + (d < 0 ? -step : step));
}

// A run of two points whose flags give a fraction of it (no segment bit) is
// cut to that fraction, counted from the first point or, with the mirror
// bit, from the second.
void cutToFraction(std::vector<BinPoint>& points, uint16_t flags) {
  if (points.size() != 2 || (flags & ROUTE_FLAG_SEGMENT)) return;
  const uint32_t f = flags & ROUTE_SHARE_MASK;
  BinPoint& first = points[0];
  BinPoint& second = points[1];
  const bool mirrored = (flags & ROUTE_FLAG_MIRROR) != 0;
  if (f == 0) {
    (mirrored ? first : second) = mirrored ? second : first;
  } else if (!mirrored) {
    second = BinPoint{towards(first.x, second.x, f), towards(first.y, second.y, f)};
  } else {
    first = BinPoint{towards(second.x, first.x, f), towards(second.y, first.y, f)};
  }
}

// The run's points into the handle's buffer: the count, -13 or -1.
int32_t collectRun(Geodexer* handle, const RouteRecord& rec) {
  RecordHold hold(handle, rec.ref);
  HeldRecord* record = hold.get();
  if (!hold.held() || !selectFeature(record, rec.feature)) return GEODEX_ERR_UNRESOLVED;
  std::vector<BinPoint>& points = handle->runPoints;
  points.clear();
  if (!runPoints(record, rec, &points)) return -1;
  return static_cast<int32_t>(points.size());
}

// The two end points of a segment record: false when they cannot be had.
bool segmentEnds(Geodexer* handle, const RouteRecord& rec, BinPoint* first, BinPoint* last) {
  RecordHold hold(handle, rec.ref);
  HeldRecord* record = hold.get();
  if (!hold.held() || !selectFeature(record, rec.feature) || !isPointAt(record, rec.firstPoint) ||
      !isPointAt(record, rec.lastPoint))
    return false;
  *first = pointAt(record, rec.firstPoint);
  *last = pointAt(record, rec.lastPoint);
  return true;
}

// May the feature be travelled from the record's first point to its last
// (along) or the other way? True when it may, or when no rule is known.
bool travelAllowed(Geodexer* handle, const RouteRecord& rec, bool firstToLast) {
  RecordHold hold(handle, rec.ref);
  int32_t rule = 0;
  if (!hold.held() || !travelDirections(handle, hold.get(), rec.feature, &rule)) return true;
  const bool alongPoints = firstToLast == (rec.firstPoint < rec.lastPoint);
  return rule == 0 || (rule > 0) == alongPoints;
}

int32_t setDistHead(Geodexer* handle, RouteRecord* rec, int32_t distance, int32_t heading, int32_t tolerance) {
  const bool withHeading = tolerance >= 0;
  uint32_t fraction = 0;
  if (distance > 0 || withHeading) {
    BinPoint first, last;
    if (!segmentEnds(handle, *rec, &first, &last)) return GEODEX_ERR_UNRESOLVED;
    const int64_t length = std::max(FcDistance(&first, &last), 0);
    fraction =
        distance < length ? static_cast<uint32_t>((int64_t{distance} * kFullShare + length / 4) / length) : kFullShare;
    if (withHeading) {
      const int32_t direction = segmentDirection(first, last, heading, tolerance);
      if (direction == 0 || !travelAllowed(handle, *rec, direction > 0)) return 0;
    }
  }
  rec->flags = static_cast<uint16_t>(fraction | (withHeading ? kHeadingMatched : ROUTE_FLAG_SEGMENT));
  return 1;
}

}  // namespace

}  // namespace geodex

using namespace geodex;

extern "C" {

int32_t TgxBinFeaturePoints(Geodexer* handle, uint32_t w0, uint32_t w1, uint32_t w2, uint32_t w3, BinPoint** out) {
  return guarded(handle, [&]() -> int32_t {
    if (!handleIsValid(handle)) return GEODEX_ERR_ARGUMENT;
    handle->lastError = 0;
    if (!out) return fail(handle, GEODEX_ERR_ARGUMENT);
    if (w0 == 0) return fail(handle, GEODEX_ERR_UNRESOLVED);
    const RouteRecord rec = recordFromWords(w0, w1, w2, w3);
    const int32_t count = collectRun(handle, rec);
    if (count < 0) return fail(handle, count);
    cutToFraction(handle->runPoints, rec.flags);
    *out = handle->runPoints.data();
    return count;
  });
}

int32_t TgxBinFeatureSetDistHead(Geodexer* handle, RouteRecord* rec, int32_t distance, int32_t heading,
                                 int32_t tolerance) {
  return guarded(handle, [&]() -> int32_t {
    if (!handleIsValid(handle)) return GEODEX_ERR_ARGUMENT;
    handle->lastError = 0;
    if (!rec || distance < 0 || tolerance > kMaxTolerance ||
        (tolerance >= 0 && (heading < 0 || heading > FC_FULL_TURN)))
      return fail(handle, GEODEX_ERR_ARGUMENT);
    if (rec->ref.key == 0 || !(rec->flags & ROUTE_FLAG_SEGMENT)) return fail(handle, GEODEX_ERR_UNRESOLVED);
    const int32_t r = setDistHead(handle, rec, distance, heading, tolerance);
    return r < 0 ? fail(handle, r) : r;
  });
}

int32_t TgxFeatureGetDistOrient(Geodexer* handle, uint32_t w0, uint32_t w1, uint32_t w2, uint32_t w3, int32_t* distance,
                                int32_t* orientation) {
  return guarded(handle, [&]() -> int32_t {
    if (!handleIsValid(handle)) return GEODEX_ERR_ARGUMENT;
    handle->lastError = 0;
    const RouteRecord rec = recordFromWords(w0, w1, w2, w3);
    if (w0 == 0 || !(rec.flags & ROUTE_FLAG_SEGMENT)) return fail(handle, GEODEX_ERR_UNRESOLVED);
    if (distance) {
      const uint32_t fraction = rec.flags & ROUTE_FLAG_POSITION_MASK;
      int64_t length = 0;
      if (fraction != 0) {
        BinPoint first, last;
        if (!segmentEnds(handle, rec, &first, &last)) return fail(handle, GEODEX_ERR_UNRESOLVED);
        length = FcDistance(&first, &last);
        if (length < 0) return fail(handle, GEODEX_ERR_ARGUMENT);
      }
      *distance = static_cast<int32_t>((length * fraction + kFullShare / 2) / kFullShare);
    }
    if (orientation) {
      *orientation = !(rec.flags & ROUTE_FLAG_ONE_WAY) ? 0 : rec.firstPoint > rec.lastPoint ? -1 : 1;
    }
    return 1;
  });
}

}  // extern "C"
