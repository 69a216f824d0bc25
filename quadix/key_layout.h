// Layout of a QuadKey and the world grid it is cut from.
//
// A key of level L (0 finest .. 15 world) is L one bits, L + 1 zero bits and
// 31 - 2L code bits: the hemisphere bit followed by 15 - L base-4 Hilbert
// digits. Grid coordinates are unsigned 32-bit values whose top 16 bits
// address the 65536 x 65536 Hilbert grid: X = x << 4 (east longitudes in the
// lower half, west ones in the upper half), Y = (y + 0x0c000000) << 4 (every
// latitude in the upper half).
#ifndef QUADIX_KEY_LAYOUT_H
#define QUADIX_KEY_LAYOUT_H

#include <cstdint>

#include "quadix.h"

namespace quadix {

inline constexpr int32_t kFinestLevel = 0;
inline constexpr int32_t kTopCellLevel = 14;  // 90-degree cells, 8 of them
inline constexpr int32_t kWorldLevel = QUADIX_WORLD_LEVEL;
inline constexpr int32_t kLevelCount = QUADIX_LEVEL_COUNT;
inline constexpr QuadKey kWorldKey = QUADIX_WORLD_KEY;
inline constexpr QuadKey kNoKey = QUADIX_NO_KEY;

// The world in map units: x in [-2^27, 2^27], y in [-2^26, 2^26].
inline constexpr int32_t kWorldEast = FC_HALF_TURN;
inline constexpr int32_t kWorldWest = -kWorldEast;
inline constexpr int32_t kWorldNorth = FC_QUARTER_TURN;
inline constexpr int32_t kWorldSouth = -kWorldNorth;

// A map unit is 16 grid units; latitudes are lifted into the upper half of Y.
inline constexpr int kGridShift = 4;
inline constexpr uint32_t kLatitudeLift = 0x0c000000u;
// The first Hilbert digit is 1 (east) or 2 (west); keys keep it as one bit.
inline constexpr uint32_t kHemisphereDigitBase = 0x40000000u;
// log2 of a level-0 cell side in map units (4096).
inline constexpr int kFinestCellShift = 12;

constexpr bool isLevel(int32_t level) { return level >= kFinestLevel && level <= kWorldLevel; }

// Cell side (4096 << L), its quarter (1024 << L) and the side of the enlarged
// key rectangle (5120 << L), in map units; levels 0..14.
constexpr int32_t cellSide(int32_t level) { return 4096 << level; }
constexpr int32_t quarterSide(int32_t level) { return 1024 << level; }
constexpr int32_t keySide(int32_t level) { return 5120 << level; }

// Column or row of a map coordinate at a level 0..14 (floor division by the
// cell side), counted from the origin.
constexpr int32_t cellIndex(int32_t coordinate, int32_t level) { return coordinate >> (kFinestCellShift + level); }

// The level's leading one bits: 0 for level 0, 0xfffe0000 for level 15.
constexpr uint32_t levelPrefix(int32_t level) { return level == 0 ? 0u : ~0u << (32 - level); }
// The L + 1 zero bits that follow the prefix.
constexpr uint32_t mustBeZeroMask(int32_t level) { return ((2u << level) - 1u) << (31 - 2 * level); }
// The code bits below the zeros; the world has none (its one key stands alone).
constexpr uint32_t codeMask(int32_t level) { return level == kWorldLevel ? 0u : (1u << (31 - 2 * level)) - 1u; }

// The key's level 0..15, or -2 when a must-be-zero bit is set.
int32_t keyLevel(QuadKey key);

struct GridPoint {
  uint32_t x;
  uint32_t y;
};

// Latitude kept inside the grid: the north edge (and anything beyond it) maps
// to the northmost row instead of wrapping to the south; likewise in the south.
constexpr int32_t clampLatitude(int32_t y) {
  return y < kWorldSouth ? kWorldSouth : (y >= kWorldNorth ? kWorldNorth - 1 : y);
}

// Grid coordinates of a point, latitude clamped as above. Longitude wraps:
// x = 2^27 lands in the westmost column, the same meridian as x = -2^27.
constexpr GridPoint gridOf(int32_t x, int32_t y) {
  return {static_cast<uint32_t>(x) << kGridShift, (static_cast<uint32_t>(clampLatitude(y)) + kLatitudeLift)
                                                      << kGridShift};
}

// Key of level 0..14 from a full 32-bit Hilbert code (low digits ignored).
constexpr QuadKey keyOfCode(uint32_t code, int32_t level) {
  return levelPrefix(level) | ((code - kHemisphereDigitBase) >> (2 * level));
}
// The 32-bit Hilbert code of a level 0..14 key, its low digits 0.
constexpr uint32_t codeOfKey(QuadKey key, int32_t level) { return (key << (2 * level)) + kHemisphereDigitBase; }

// Key of the level's cell that holds the point (level 0..15, latitude
// clamped); the level must be valid.
QuadKey keyOfPoint(int32_t x, int32_t y, int32_t level);

// The enlarged rectangle of a valid key of the given level (the world
// rectangle for level 15).
BinRect keyRect(QuadKey key, int32_t level);

// Smallest key of level minLevel (0..15) or above whose key rectangle holds
// rect (lower-left corner x0, y0; all corners inside the world); corners on
// the east or north edge count as one unit inside; the world key when no cell
// fits.
QuadKey fittingKey(const BinRect& rect, int32_t minLevel);

// The keys of level whose cells overlap the rectangle of a valid key of
// keyLevel, row by row from the south, each row from the west, as many as
// capacity allows: the total count, -2 when it exceeds an int32_t.
int32_t overlapKeys(QuadKey key, int32_t keyLevel, int32_t level, QuadKey* out, int32_t capacity);

// True when two points lie in the key rectangles of the same keys of a level
// (0..15): the same cell, and alike in being or not being in its westmost
// quarter column and in its southmost quarter row (the world's southmost row
// has no cell south of it).
bool sameKeys(const BinPoint& a, const BinPoint& b, int32_t level);

}  // namespace quadix

#endif  // QUADIX_KEY_LAYOUT_H
