/*
 * Turns a map point into its key: gridOf clamps latitude and wraps longitude, encodeCurve gives
 * the Hilbert code, and keyOfCode packs it under the level prefix.
 */
#include "hilbert_curve.h"
#include "key_layout.h"

namespace quadix {

QuadKey keyOfPoint(int32_t x, int32_t y, int32_t level) {
  if (level == kWorldLevel) return kWorldKey;
  const GridPoint grid = gridOf(x, y);
  return keyOfCode(encodeCurve(grid.x, grid.y, level), level);
}

}  // namespace quadix

extern "C" QuadKey QuadixF4(const BinPoint* point, int32_t level) {
  if (point == nullptr || !quadix::isLevel(level)) return quadix::kNoKey;
  return quadix::keyOfPoint(point->x, point->y, level);
}
