#include <algorithm>

#include "key_layout.h"

namespace quadix {
namespace {

// Coordinates on the east or north edge count as one unit inside, so that
// they fall into the cells that end there.
constexpr int32_t InsideEast(int32_t x) { return x == kWorldEast ? kWorldEast - 1 : x; }
constexpr int32_t InsideNorth(int32_t y) { return y == kWorldNorth ? kWorldNorth - 1 : y; }

constexpr bool InWorld(const BinRect& r) {
  return r.x0 >= kWorldWest && r.x0 <= kWorldEast && r.x1 >= kWorldWest && r.x1 <= kWorldEast &&
         r.y0 >= kWorldSouth && r.y0 <= kWorldNorth && r.y1 >= kWorldSouth && r.y1 <= kWorldNorth;
}

// The key rectangle of the cell holding `low` reaches a quarter cell beyond
// the cell, so the far edge fits when, less that quarter, it is still in the
// same cell.
constexpr bool FitsAxis(int32_t low, int32_t high, int32_t level) {
  const int32_t reach = std::max(high - QuarterSide(level), low);
  return CellIndex(low, level) == CellIndex(reach, level);
}

}  // namespace

QuadKey FittingKey(const BinRect& rect, int32_t minLevel) {
  const int32_t x0 = InsideEast(rect.x0);
  const int32_t y0 = InsideNorth(rect.y0);
  const int32_t x1 = InsideEast(rect.x1);
  const int32_t y1 = InsideNorth(rect.y1);
  for (int32_t level = minLevel; level <= kTopCellLevel; ++level) {
    if (FitsAxis(x0, x1, level) && FitsAxis(y0, y1, level)) return KeyOfPoint(x0, y0, level);
  }
  return kWorldKey;
}

}  // namespace quadix

extern "C" QuadKey QuadixF16(const BinRect* rect, int32_t minLevel) {
  if (rect == nullptr || !quadix::IsLevel(minLevel) || !quadix::InWorld(*rect)) return quadix::kNoKey;
  return quadix::FittingKey(*rect, minLevel);
}
