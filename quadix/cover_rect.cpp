/*
 * Covers a rectangle by putting its corners in order and comparing each visited key's box with it.
 */
#include <algorithm>

#include "cover.h"

namespace quadix {
namespace {

int32_t classifyRectangle(const BinRect* key, const void* shape) {
  const BinRect& query = *static_cast<const BinRect*>(shape);
  // Edges are inclusive: for a query from x 10 to 20, a key box from 20 to 30 is still partly
  // covered if their y spans meet.
  if (key->x1 < query.x0 || key->x0 > query.x1 || key->y1 < query.y0 || key->y0 > query.y1) {
    return kClassOutside;
  }
  if (key->x0 >= query.x0 && key->x1 <= query.x1 && key->y0 >= query.y0 && key->y1 <= query.y1) {
    return kClassWholly;
  }
  return kClassPartly;
}

}  // namespace

int32_t coverRectangle(const BinRect* rect, uint32_t levelMask, KeyRange* ranges, int32_t capacity, int32_t* runCount) {
  if (rect == nullptr) return kBadArgument;
  const BinRect ordered{std::min(rect->x0, rect->x1), std::min(rect->y0, rect->y1), std::max(rect->x0, rect->x1),
                        std::max(rect->y0, rect->y1)};
  return coverGeneric(levelMask, ranges, capacity, runCount, classifyRectangle, &ordered);
}

}  // namespace quadix
