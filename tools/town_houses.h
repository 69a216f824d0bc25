// House numbers of the generated street grids (docs/tgx-tools.md, "House
// numbers"): each block of a street carries the ranges of its two sides as a
// "<p>2B<side code>" triple, and the layout keeps a table of the blocks so
// that tests can tell where a house lies without the program's own decoding.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "map_features.h"

namespace townmap {

// How a street writes its blocks' ranges: the full form or one of the
// compact forms, named by the value's format letter.
enum class HouseForm : char {
  kFull = 'A',           // "a\b\c\d"
  kHundredBlock = 'C',   // the block's hundred: both sides of it
  kHalfBlock = 'K',      // the block's fifty: one side only
  kHundredSpan = 'G',    // hundred, span of side 1, side 2 in full
  kSpan = 'I',           // first number and span; side 2 one inside side 1
  kOffsets = 'D',        // first number and three offsets from it
  kCrossedOffsets = 'V'  // as kOffsets with the two sides' offsets crossed
};

// What a block's attribute decodes to, in the order of the block's points:
// side 1 from..to, side 2 from..to; 0..0 is a side without houses.
struct HouseRange {
  int32_t from1 = 0, to1 = 0, from2 = 0, to2 = 0;
  bool operator==(const HouseRange&) const = default;
};

struct HouseBlock {
  std::string city, street;      // UTF-8, as on the map
  std::vector<BinPoint> points;  // the block's feature, in its point order
  HouseRange range;
};

// Numbers of the k-th block from the street's west or south end (k from 0):
// base 100 (k + 1), even numbers base..base + 98 on one side and odd ones
// base + 1..base + 99 on the other, as far as the form can say it.
// `reversed`: the block's points run from the street's east or north end.
HouseRange blockRange(HouseForm form, int block, bool reversed = false);

// The triple of a block's range, at the block's priority: code
// "<p>2B<side code>", value the form's letter, text its numbers (the compact
// forms with the side code "-+"; only the full form may run reversed).
std::string houseTriple(int priority, HouseForm form, int block, bool reversed, const std::string& sideCode);

// The side code the full form's blocks of grid line `line` use: the four in turn.
std::string sideCodeOfLine(int line);

// Where a house lies as the house locator places it: the block holding the
// number, its segment and the middle of that segment's two points.
struct HouseSpot {
  const HouseBlock* block = nullptr;
  int segment = 0;
  BinPoint point{};
};
std::optional<HouseSpot> houseAt(const std::vector<HouseBlock>& blocks, const std::string& city,
                                 const std::string& street, int32_t number);

}  // namespace townmap
