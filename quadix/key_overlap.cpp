#include <algorithm>
#include <cstdint>
#include <limits>

#include "key_layout.h"

namespace quadix {
namespace {

// Columns and rows of one level's cells, both ends inclusive.
struct CellBlock {
  int32_t col0, col1, row0, row1;
  int64_t count() const { return int64_t{col1 - col0 + 1} * (row1 - row0 + 1); }
};

// The cells of a level (0..14) that overlap a key's rectangle. The enlarged
// rectangle of a key at the east or north edge reaches beyond the world; only
// cells inside the world count, without wrapping across the date line, so that
// the east edge belongs to the cells that end there, as in the rectangle fit.
CellBlock overlappedCells(QuadKey key, int32_t keyLevel, int32_t level) {
  const BinRect rect = keyRect(key, keyLevel);
  return {cellIndex(rect.x0, level), cellIndex(std::min(rect.x1, kWorldEast - 1), level), cellIndex(rect.y0, level),
          cellIndex(std::min(rect.y1, kWorldNorth - 1), level)};
}

}  // namespace

int32_t overlapKeys(QuadKey key, int32_t keyLevel, int32_t level, QuadKey* out, int32_t capacity) {
  if (level == kWorldLevel) {
    if (capacity > 0) out[0] = kWorldKey;
    return 1;
  }
  const CellBlock cells = overlappedCells(key, keyLevel, level);
  // Only the world at level 0 (2^31 cells) has more keys than a count can hold.
  if (cells.count() > std::numeric_limits<int32_t>::max()) return -2;
  const int32_t side = cellSide(level);
  int32_t written = 0;
  for (int32_t row = cells.row0; row <= cells.row1 && written < capacity; ++row) {
    for (int32_t col = cells.col0; col <= cells.col1 && written < capacity; ++col) {
      out[written++] = keyOfPoint(col * side, row * side, level);
    }
  }
  return static_cast<int32_t>(cells.count());
}

}  // namespace quadix

extern "C" int32_t QuadixOverlap(QuadKey key, int32_t level, QuadKey* out, int32_t capacity) {
  const int32_t keyLevel = quadix::keyLevel(key);
  if (keyLevel < 0 || !quadix::isLevel(level) || capacity < 0 || (out == nullptr && capacity > 0)) return -2;
  return quadix::overlapKeys(key, keyLevel, level, out, capacity);
}
