#include "key_layout.h"

namespace quadix {
namespace {

// A point's position at one level, in quarter cells of the grid.
struct QuarterCell {
  uint32_t col;
  uint32_t row;
};

constexpr QuarterCell quarterOf(const BinPoint& p, int32_t level) {
  const GridPoint grid = gridOf(p.x, p.y);
  const int shift = 16 + level - 2;  // grid bits per quarter cell
  return {grid.x >> shift, grid.y >> shift};
}

}  // namespace

// A point lies in the key rectangles of its own cell, of the west neighbour
// when it is in the cell's westmost quarter column, and of the south
// neighbour when it is in the southmost quarter row (there is none south of
// the world's southmost row). Two points of one cell get the same keys when
// they agree on both.
bool sameKeys(const BinPoint& a, const BinPoint& b, int32_t level) {
  if (level == kWorldLevel) return true;
  const QuarterCell qa = quarterOf(a, level);
  const QuarterCell qb = quarterOf(b, level);
  if (qa.col == qb.col && qa.row == qb.row) return true;
  if ((qa.col >> 2) != (qb.col >> 2) || (qa.row >> 2) != (qb.row >> 2)) return false;
  const uint32_t worldSouthRow = gridOf(0, kWorldSouth).y >> (16 + level - 2);
  const auto inWestColumn = [](const QuarterCell& q) { return (q.col & 3) == 0; };
  const auto inSouthRow = [worldSouthRow](const QuarterCell& q) { return (q.row & 3) == 0 && q.row != worldSouthRow; };
  return inWestColumn(qa) == inWestColumn(qb) && inSouthRow(qa) == inSouthRow(qb);
}

}  // namespace quadix

extern "C" {

int32_t QuadixSameKeys(const BinPoint* a, const BinPoint* b, int32_t level) {
  if (a == nullptr || b == nullptr) return a == b ? 1 : 0;
  if (!quadix::isLevel(level)) return 1;
  return quadix::sameKeys(*a, *b, level) ? 1 : 0;
}

uint32_t QuadixSameKeyLevels(const BinPoint* a, const BinPoint* b) {
  constexpr uint32_t kAllLevels = (1u << quadix::kLevelCount) - 1u;
  if (a == nullptr || b == nullptr) return a == b ? kAllLevels : 0u;
  uint32_t levels = 0;
  for (int32_t level = 0; level < quadix::kLevelCount; ++level) {
    if (quadix::sameKeys(*a, *b, level)) levels |= 1u << level;
  }
  return levels;
}
}
