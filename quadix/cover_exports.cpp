// C entry points of the region covers.
#include "cover.h"

extern "C" {

// A result above capacity means runs were dropped and the ranges hold only part of the cover.
// runCount may be null; it counts runs before compaction joins neighbouring ranges, so it can
// exceed the result.
QUADIX_API int32_t QuadixF21(uint32_t levelMask, KeyRange* ranges, int32_t capacity, int32_t* runCount,
                             QuadixClassifier classify, const void* shape) {
  return quadix::coverGeneric(levelMask, ranges, capacity, runCount, classify, shape);
}

// The corners may come in either order.
QUADIX_API int32_t QuadixF26(const BinRect* rect, uint32_t levelMask, KeyRange* ranges, int32_t capacity,
                             int32_t* runCount) {
  return quadix::coverRectangle(rect, levelMask, ranges, capacity, runCount);
}

// Writes one to four keys, so keys needs room for four: a point in both the west and south
// quarters of its cell can also get the western, southern and diagonal neighbours.
QUADIX_API int32_t QuadixF20(const BinPoint* point, int32_t level, QuadKey* keys) {
  return quadix::keysAroundPoint(point, level, keys);
}

QUADIX_API int32_t QuadixF7(const BinPoint* points, int32_t count, uint32_t levelMask, KeyRange* ranges,
                            int32_t capacity, int32_t* runCount) {
  return quadix::coverPolygon(points, count, levelMask, ranges, capacity, runCount);
}

// Keys come back in ascending order. When more than capacity are crossed, the result is kTooSmall
// instead of a count, with the array already filled.
QUADIX_API int32_t QuadixF25(const BinRect* segment, int32_t level, QuadKey* keys, int32_t capacity) {
  return quadix::segmentKeys(segment, level, keys, capacity);
}

QUADIX_API int32_t QuadixF22(double longitude, double latitude, double cosineFactor, double innerRadius,
                             double outerRadius, uint32_t levelMask, KeyRange* ranges, int32_t capacity,
                             int32_t* runCount) {
  return quadix::coverAnnulus(longitude, latitude, cosineFactor, innerRadius, outerRadius, levelMask, ranges, capacity,
                              runCount);
}

QUADIX_API int32_t QuadixF23(const KeyRange* list, int32_t count, int32_t bufferDistance, uint32_t levelMask,
                             KeyRange* ranges, int32_t capacity, void* work, int32_t workBytes) {
  return quadix::coverBuffer(list, count, bufferDistance, levelMask, ranges, capacity, work, workBytes);
}

// A single point is enough and width may be zero, but a negative width gives kBadArgument.
QUADIX_API int32_t QuadixF27(const BinPoint* points, int32_t count, int32_t width, uint32_t levelMask, KeyRange* ranges,
                             int32_t capacity, int32_t* runCount) {
  return quadix::coverCorridor(points, count, width, levelMask, ranges, capacity, runCount);
}

}  // extern "C"
