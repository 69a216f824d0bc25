#include "cover.h"

namespace quadix {
namespace {

constexpr int32_t kWorldWidth = kWorldEast - kWorldWest;
constexpr int32_t kQuarterShift = kFinestCellShift - 2;

}  // namespace

int32_t keysAroundPoint(const BinPoint* point, int32_t level, QuadKey* keys) {
  if (point == nullptr || keys == nullptr || !isLevel(level)) return kBadArgument;
  if (level == kWorldLevel) {
    keys[0] = kWorldKey;
    return 1;
  }
  // The north edge belongs to the northernmost row, as in QuadixF16; left as
  // it is, its grid row would wrap around to the far south.
  const int32_t x = point->x;
  const int32_t y = clampLatitude(point->y);

  // Quarter cells are counted from the grid's origin, as the cells are.
  const int32_t quarterShift = level + kQuarterShift;
  const int32_t side = cellSide(level);
  const bool westQuarter = ((x >> quarterShift) & 3) == 0;
  const bool southQuarter =
      (((static_cast<uint32_t>(y) + kLatitudeLift) >> quarterShift) & 3) == 0 && y - side >= kWorldSouth;
  // West of the westmost column lies the eastmost one.
  int64_t westX = int64_t{x} - side;
  if (westX < kWorldWest) westX += kWorldWidth;

  int32_t count = 0;
  keys[count++] = keyOfPoint(x, y, level);
  if (westQuarter) keys[count++] = keyOfPoint(static_cast<int32_t>(westX), y, level);
  if (southQuarter) keys[count++] = keyOfPoint(x, y - side, level);
  if (westQuarter && southQuarter) keys[count++] = keyOfPoint(static_cast<int32_t>(westX), y - side, level);
  return count;
}

}  // namespace quadix
