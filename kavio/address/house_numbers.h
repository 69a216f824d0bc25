// House-number ranges of street segments: decoding the range attribute into the numbers of the
// street's two sides. Plain C++ on bytes, shared by the program, the tests and a fuzz target.
//
// Attribute texts come from map files and are hostile: a number item longer than
// kMaxHouseItemDigits digits makes the attribute malformed, the arithmetic runs in 64 bits, and a
// result above INT32_MAX makes it malformed too, so no caller sees a wrapped number.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kavio {

// From and to of each side; from may exceed to (numbers running against the digitised
// direction). 0 means the side has no numbers.
struct HouseRange {
  int32_t from1 = 0, to1 = 0, from2 = 0, to2 = 0;
};

inline constexpr int kMaxHouseItemDigits = 7;

// The side code is the two characters after "2B" in the attribute code ("++", "+-", "-+", "--").
// 1 when decoded, 0 when the text is malformed or the side code is none of the four.
int DecodeHouseNumberRange(std::string_view sideCode, std::string_view value, std::string_view text, HouseRange& out);

// A block of `blockSize` numbers starting at firstItem x blockSize, odd and even sides; block 0
// starts at 1 and 2. Worked in 64 bits: callers check the results' bounds.
struct HouseBlock {
  int64_t from1 = 0, to1 = 0, from2 = 0, to2 = 0;
};
HouseBlock ExpandHouseBlock(int64_t firstItem, int64_t blockSize);

}  // namespace kavio

namespace kavio {

// One side of one segment in a street's house-number list: its lower and higher number, the
// index of the street's record and of the segment in that record.
struct HouseRangeEntry {
  int32_t low = 0, high = 0;
  int32_t record = 0, segment = 0;
  bool operator==(const HouseRangeEntry&) const = default;
};

// Adds each side of `range` whose from and to are both non-zero (lower number first), unless
// the list already holds that entry.
void AddHouseRangeEntries(const HouseRange& range, int32_t record, int32_t segment,
                          std::vector<HouseRangeEntry>& entries);

// Orders the list by its numbers (then record and segment) and shares out a range that several
// segments carry: each gets a part, in steps of 2 so that a side keeps its parity; a range too
// short to share stays the first segment's. Repeated entries are dropped.
void OrderHouseRanges(std::vector<HouseRangeEntry>& entries);

// "%5d %5d": what the list shows of an entry.
std::string HouseRangeRowText(const HouseRangeEntry& entry);
// "low-high", or the single number when both are equal.
std::string HouseRangeResultText(const HouseRangeEntry& entry);

// One decoded range attribute of a segment, in the order the segment's attributes are read.
struct SegmentHouseRange {
  int32_t segment = 0;
  HouseRange range;
  bool plainText = true;  // the attribute text holds only digits, ASCII letters, '\' and '-'
};

// The segment (its index in the record) that holds `number`, or -1. With `parity` a side holds
// only numbers of its from's parity, side 2 is tried only when side 1 does not hold it, and
// every attribute counts; without, both sides are tried and only plain texts count. Among
// several hits the choice goes by where the number lies in the range read last.
int32_t ChooseHouseSegment(std::span<const SegmentHouseRange> ranges, int32_t number, bool parity);

// Index among `hits` segments sharing from..to in proportion to where `number` lies.
int32_t ProportionalHouseHit(int64_t number, int64_t from, int64_t to, int32_t hits);

}  // namespace kavio
