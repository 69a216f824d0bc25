// The segments of a feature as route records, and the origin records of a
// position on a segment from which a route may leave or reach it.
#include <new>

#include "feature_walk.h"
#include "guard.h"
#include "handle.h"
#include "travel_rules.h"

namespace geodex {

namespace {

// Appends the segment p..q of rec's feature to the handle's table: false
// when the table cannot grow.
bool appendSegment(Geodexer* handle, const RouteRecord& rec, int32_t p, int32_t q) {
  try {
    handle->segmentTable.push_back(
        RouteRecord{rec.ref, rec.feature, static_cast<uint16_t>(p), static_cast<uint16_t>(q), kOneSegmentFlags});
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

// Walks the point entries from start one segment at a time in the direction
// of step, appending each segment, until the walk reaches stop (or passes
// it) or finds no further point: the number appended, or -3.
int32_t appendSegments(Geodexer* handle, HeldRecord* record, const RouteRecord& rec, int32_t start, int32_t stop,
                       int32_t step) {
  int32_t p = start;
  int32_t count = 0;
  while (step > 0 ? p < stop : p > stop) {
    const int32_t q = nextPointPosition(record, rec.feature, p, step);
    if (q < 0) break;
    if (!appendSegment(handle, rec, p, q)) return GEODEX_ERR_MEMORY;
    ++count;
    p = q;
  }
  return count;
}

}  // namespace

}  // namespace geodex

using namespace geodex;

extern "C" {

int32_t TgxSegmentIDs(Geodexer* handle, RouteRecord rec, RouteRecord** table) {
  return guarded(handle, [&]() -> int32_t {
    if (!handleIsValid(handle)) return GEODEX_ERR_ARGUMENT;
    handle->lastError = 0;
    if (!table) return fail(handle, GEODEX_ERR_ARGUMENT);
    RecordHold hold(handle, rec.ref);
    HeldRecord* record = hold.get();
    if (!hold.held() || !selectFeature(record, rec.feature)) return fail(handle, GEODEX_ERR_ARGUMENT);
    handle->segmentTable.clear();
    const int32_t first = record->leadingSwitches;
    const int32_t last = lastPointPosition(record);
    const int32_t count = rec.firstPoint <= rec.lastPoint ? appendSegments(handle, record, rec, first, last, 1)
                                                          : appendSegments(handle, record, rec, last, first, -1);
    if (count < 0) return fail(handle, count);
    *table = handle->segmentTable.data();
    return count;
  });
}

int32_t TgxFeatureSegmentIDs(Geodexer* handle, RouteRecord rec, RouteRecord** table) {
  return guarded(handle, [&]() -> int32_t {
    if (!handleIsValid(handle)) return GEODEX_ERR_ARGUMENT;
    handle->lastError = 0;
    if (rec.ref.key == 0) return fail(handle, GEODEX_ERR_UNRESOLVED);
    if (!table) return fail(handle, GEODEX_ERR_ARGUMENT);
    handle->segmentTable.clear();
    if (rec.firstPoint == rec.lastPoint) {
      if (!appendSegment(handle, rec, rec.firstPoint, rec.lastPoint)) return fail(handle, GEODEX_ERR_MEMORY);
      *table = handle->segmentTable.data();
      return 1;
    }
    RecordHold hold(handle, rec.ref);
    if (!hold.held() || !selectFeature(hold.get(), rec.feature)) return 0;
    const int32_t step = rec.firstPoint < rec.lastPoint ? 1 : -1;
    const int32_t count = appendSegments(handle, hold.get(), rec, rec.firstPoint, rec.lastPoint, step);
    if (count < 0) return fail(handle, count);
    *table = handle->segmentTable.data();
    return count;
  });
}

int32_t TgxSegmentOriginIDs(Geodexer* handle, int32_t mirror, int32_t preferredDirection, RouteRecord position,
                            RouteRecord* out) {
  return guarded(handle, [&]() -> int32_t {
    if (!handleIsValid(handle)) return GEODEX_ERR_ARGUMENT;
    handle->lastError = 0;
    if (!out) return fail(handle, GEODEX_ERR_ARGUMENT);
    const uint32_t f = position.flags & ROUTE_FLAG_POSITION_MASK;
    if (!(position.flags & ROUTE_FLAG_SEGMENT) || f > kFullShare) return fail(handle, GEODEX_ERR_UNRESOLVED);
    int32_t direction = 0;
    {
      RecordHold hold(handle, position.ref);
      if (!hold.held() || !travelDirections(handle, hold.get(), position.feature, &direction))
        return fail(handle, GEODEX_ERR_UNRESOLVED);
    }
    bool along = false, against = false;  // records A and B
    if (direction != 0) {
      const int32_t s = position.firstPoint > position.lastPoint ? -direction : direction;
      (s > 0 ? along : against) = true;
    } else {
      along = preferredDirection >= 0;
      against = preferredDirection <= 0;
    }
    if (position.flags & ROUTE_FLAG_ONE_WAY) against = false;
    int32_t written = 0;
    if (along) {
      RouteRecord a = position;
      a.flags = static_cast<uint16_t>(mirror ? (kFullShare - f) | ROUTE_FLAG_MIRROR : f);
      out[written++] = a;
    }
    if (against) {
      RouteRecord b = position;
      b.firstPoint = position.lastPoint;
      b.lastPoint = position.firstPoint;
      b.flags = static_cast<uint16_t>(mirror ? f | ROUTE_FLAG_MIRROR : kFullShare - f);
      out[written++] = b;
    }
    return written;
  });
}

}  // extern "C"
