// House-number ranges of street segments: decoding the range attribute into the numbers of the
// street's two sides. Plain C++ on bytes, shared by the program, the tests and a fuzz target.
//
// Attribute texts come from map files and are hostile: a number item longer than
// kMaxHouseItemDigits digits makes the attribute malformed, the arithmetic runs in 64 bits, and a
// result above INT32_MAX makes it malformed too, so no caller sees a wrapped number.
#pragma once

#include <cstdint>
#include <string_view>

namespace kavio {

// From and to of each side; from may exceed to (numbers running against the digitised
// direction). 0 means the side has no numbers.
struct HouseRange {
  int32_t from1 = 0, to1 = 0, from2 = 0, to2 = 0;
};

inline constexpr int kMaxHouseItemDigits = 7;

// The side code is the two characters after "2B" in the attribute code ("++", "+-", "-+", "--").
// 1 when decoded, 0 when the text is malformed or the side code is none of the four.
int DecodeHouseNumberRange(std::string_view sideCode, std::string_view value, std::string_view text,
                           HouseRange& out);

// A block of `blockSize` numbers starting at firstItem x blockSize, odd and even sides; block 0
// starts at 1 and 2. Worked in 64 bits: callers check the results' bounds.
struct HouseBlock {
  int64_t from1 = 0, to1 = 0, from2 = 0, to2 = 0;
};
HouseBlock ExpandHouseBlock(int64_t firstItem, int64_t blockSize);

}  // namespace kavio
