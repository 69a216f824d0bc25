/*
 * Covers a polygon with key ranges by handing the generic cover a classifier and a view of the
 * caller's points, which are read in place and not copied.
 */
#include "cover.h"

namespace quadix {
namespace {

struct Polygon {
  const BinPoint* points;
  int32_t count;
};

int32_t classifyPolygon(const BinRect* key, const void* shape) {
  const Polygon& polygon = *static_cast<const Polygon*>(shape);
  const int32_t verdict = FcPolygonIntersect(polygon.points, polygon.count, key);
  // A negative result drops the key and everything below it, since only partly covered keys are
  // descended.
  return verdict < 0 ? kClassOutside : verdict;
}

}  // namespace

int32_t coverPolygon(const BinPoint* points, int32_t count, uint32_t levelMask, KeyRange* ranges, int32_t capacity,
                     int32_t* runCount) {
  if (points == nullptr || count < 1 || ranges == nullptr || capacity < 1) return kBadArgument;
  const Polygon polygon{points, count};
  return coverGeneric(levelMask, ranges, capacity, runCount, classifyPolygon, &polygon);
}

}  // namespace quadix
