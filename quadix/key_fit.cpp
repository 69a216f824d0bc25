#include <algorithm>

#include "key_layout.h"

namespace quadix {
namespace {

// Coordinates on the east or north edge count as one unit inside, so that
// they fall into the cells that end there.
constexpr int32_t insideEast(int32_t x) { return x == kWorldEast ? kWorldEast - 1 : x; }
constexpr int32_t insideNorth(int32_t y) { return y == kWorldNorth ? kWorldNorth - 1 : y; }

constexpr bool inWorld(const BinRect& r) {
  return r.x0 >= kWorldWest && r.x0 <= kWorldEast && r.x1 >= kWorldWest && r.x1 <= kWorldEast && r.y0 >= kWorldSouth &&
         r.y0 <= kWorldNorth && r.y1 >= kWorldSouth && r.y1 <= kWorldNorth;
}

// The key rectangle of the cell holding `low` reaches a quarter cell beyond
// the cell, so the far edge fits when, less that quarter, it is still in the
// same cell.
constexpr bool fitsAxis(int32_t low, int32_t high, int32_t level) {
  const int32_t reach = std::max(high - quarterSide(level), low);
  return cellIndex(low, level) == cellIndex(reach, level);
}

}  // namespace

QuadKey fittingKey(const BinRect& rect, int32_t minLevel) {
  const int32_t x0 = insideEast(rect.x0);
  const int32_t y0 = insideNorth(rect.y0);
  const int32_t x1 = insideEast(rect.x1);
  const int32_t y1 = insideNorth(rect.y1);
  for (int32_t level = minLevel; level <= kTopCellLevel; ++level) {
    if (fitsAxis(x0, x1, level) && fitsAxis(y0, y1, level)) return keyOfPoint(x0, y0, level);
  }
  return kWorldKey;
}

}  // namespace quadix

extern "C" QuadKey QuadixF16(const BinRect* rect, int32_t minLevel) {
  if (rect == nullptr || !quadix::isLevel(minLevel) || !quadix::inWorld(*rect)) return quadix::kNoKey;
  return quadix::fittingKey(*rect, minLevel);
}
