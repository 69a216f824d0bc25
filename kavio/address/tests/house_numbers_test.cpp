// Decoding house-number range attributes: the four-number form under each side code, every
// compact format letter with its adjustments, letters as items, and texts that are malformed or
// whose numbers would not fit.
#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <string>
#include <vector>

#include "address/house_numbers.h"

using kavio::DecodeHouseNumberRange;
using kavio::HouseRange;
using kavio::HouseRangeEntry;
using kavio::SegmentHouseRange;

namespace kavio {
void PrintTo(const HouseRangeEntry& e, std::ostream* os) {
  *os << e.low << ".." << e.high << " r" << e.record << " s" << e.segment;
}
}  // namespace kavio

namespace {

struct Case {
  const char* side;
  const char* value;
  std::string text;
  HouseRange expected;
};

void ExpectDecoded(const Case& c) {
  HouseRange r{-7, -7, -7, -7};
  ASSERT_EQ(DecodeHouseNumberRange(c.side, c.value, c.text, r), 1) << c.side << " " << c.value << " " << c.text;
  EXPECT_EQ((std::array{r.from1, r.to1, r.from2, r.to2}),
            (std::array{c.expected.from1, c.expected.to1, c.expected.from2, c.expected.to2}))
      << c.side << " " << c.value << " " << c.text;
}

TEST(HouseNumberRange, FourNumbersPlacedBySideCode) {
  const Case cases[] = {
      {"-+", "A", R"(1\99\2\98)", {1, 99, 2, 98}},
      {"++", "A", R"(1\99\2\98)", {99, 1, 98, 2}},
      {"--", "A", R"(1\99\2\98)", {2, 98, 1, 99}},
      {"+-", "A", R"(1\99\2\98)", {98, 2, 99, 1}},
      // A fifth field is not read; an empty field is 0.
      {"-+", "A", R"(1\2\3\4\5)", {1, 2, 3, 4}},
      {"-+", "A0", R"(\\11\13)", {0, 0, 11, 13}},
  };
  for (const auto& c : cases) ExpectDecoded(c);
}

TEST(HouseNumberRange, CompactFormatLetters) {
  const Case cases[] = {
      {"-+", "B", "12", {1200, 1298, 0, 0}},
      {"-+", "C", "12", {1200, 1298, 1201, 1299}},
      {"-+", "C", "0", {1, 99, 2, 98}},
      {"-+", "K", "3", {150, 198, 0, 0}},
      {"-+", "L", "3", {150, 198, 151, 199}},
      {"-+", "M", "2", {2000, 2998, 2001, 2999}},
      {"-+", "T", "1", {200, 398, 201, 399}},
      {"-+", "U", "5", {500, 598, 698, 600}},
      {"-+", "G", R"(3\20\5\7)", {300, 320, 5, 7}},
      {"-+", "G4", R"(3\20)", {300, 720, 0, 0}},
      {"-+", "HP", R"(3\20)", {3, 24, 0, 0}},
      {"-+", "HP", R"(3\20\1)", {3, 23, 1, 0}},
      {"-+", "I", R"(11\10)", {11, 21, 12, 20}},
      {"-+", "J", R"(2\10)", {200, 210, 201, 209}},
      {"-+", "Q", R"(2\10)", {200, 210, 201, 211}},
      {"-+", "R", R"(11\10)", {11, 21, 12, 22}},
      {"-+", "D", R"(10\8\1\9)", {10, 18, 11, 19}},
      {"-+", "D3", R"(10\8\1\9)", {10, 318, 11, 319}},
      {"-+", "DS", R"(10\8\1\9)", {10, 218, 11, 19}},
      {"-+", "Dc", R"(10\8\1\9)", {10, 18, 211, 19}},
      {"-+", "Dt", R"(10\8\1\9)", {10, 18, 11, 319}},
      {"-+", "DP", R"(10\8\1)", {10, 18, 11, 19}},
      {"-+", "DM", R"(10\8\1)", {10, 18, 11, 17}},
      {"-+", "E", R"(5\8\1\9)", {500, 508, 501, 509}},
      {"-+", "EC", R"(5\8\1\9)", {500, 508, 701, 709}},
      {"-+", "V", R"(10\8\1\9)", {10, 18, 28, 20}},
      {"-+", "F", R"(10\8\1\9)", {10, 18, 19, 29}},
      {"-+", "Z", R"(4\5\6\7)", {4, 5, 6, 7}},
      // The side code turns the decoded numbers like the four-number form's.
      {"+-", "I", R"(11\10)", {20, 12, 21, 11}},
      // A result below 0 reads 0 (to2 = to1 - 1 = -1).
      {"-+", "I", "0", {0, 0, 1, 0}},
  };
  for (const auto& c : cases) ExpectDecoded(c);
}

TEST(HouseNumberRange, TextShapes) {
  const Case cases[] = {
      // Letters are items of their own: 'B' as item 0 is 1, then 5.
      {"-+", "H", "B5", {1, 6, 0, 0}},
      // Items 2 and 3 as letters give odd numbers: A = 1, small b = 2 x 98 - 141. A letter moves
      // on by itself, so a separator after it would skip an item.
      {"-+", "Z", R"(1\2\Ab)", {1, 2, 1, 55}},
      // Small letters count from 'H'; a letter after digits starts the next item.
      {"-+", "Z", "h", {32, 0, 0, 0}},
      {"-+", "Z", "1c", {1, 54, 0, 0}},
      // Any other byte separates items; a fifth item is not read.
      {"-+", "Z", "12-14", {12, 14, 0, 0}},
      {"-+", "Z", "1 2 3 4 123456789", {1, 2, 3, 4}},
      // The largest numbers that still fit.
      {"-+", "C", "9999999", {999999900, 999999998, 999999901, 999999999}},
      {"-+", "M", "2147482", {2147482000, 2147482998, 2147482001, 2147482999}},
      {"-+", "A", R"(9999999\0\0\1)", {9999999, 0, 0, 1}},
  };
  for (const auto& c : cases) ExpectDecoded(c);
}

TEST(HouseNumberRange, MalformedAndOverflowingTextsAreRejected) {
  const struct {
    const char* side;
    const char* value;
    std::string text;
  } cases[] = {
      {"-+", "A", R"(1\2\3)"},
      {"-+", "A", R"(1\2\x\4)"},
      {"-+", "A", R"(1\2\3\12345678)"},
      {"-+", "C", "12345678"},
      {"-+", "M", "9999999"},
      {"-+", "M", "2147483"},
      {"-+", "E", R"(1\99999999\0\0)"},
      {"-+", "", "12"},
      {"+", "C", "1"},
      {"+-+", "C", "1"},
      {"x+", "C", "1"},
      {"++", "A", R"(1\\)"},
  };
  for (const auto& c : cases) {
    HouseRange r{1, 2, 3, 4};
    EXPECT_EQ(DecodeHouseNumberRange(c.side, c.value, c.text, r), 0) << c.value << " " << c.text;
    EXPECT_EQ(r.from1, 1) << "left alone when malformed";
  }
}

std::vector<HouseRangeEntry> Ordered(std::vector<HouseRangeEntry> entries) {
  kavio::OrderHouseRanges(entries);
  return entries;
}

TEST(HouseRangeList, SidesAddedLowerFirstOnce) {
  std::vector<HouseRangeEntry> entries;
  kavio::AddHouseRangeEntries({20, 10, 0, 7}, 1, 2, entries);
  kavio::AddHouseRangeEntries({10, 20, 21, 11}, 1, 2, entries);
  EXPECT_EQ(entries, (std::vector<HouseRangeEntry>{{10, 20, 1, 2}, {11, 21, 1, 2}}));
}

TEST(HouseRangeList, SharedRangesSplitInStepsOfTwo) {
  // Four segments of one block, listed out of order: each keeps its own place.
  EXPECT_EQ(Ordered({{100, 198, 0, 2}, {100, 198, 0, 0}, {100, 198, 1, 0}, {100, 198, 0, 1}}),
            (std::vector<HouseRangeEntry>{{100, 124, 0, 0}, {126, 148, 0, 1}, {150, 172, 0, 2}, {174, 198, 1, 0}}));
  // Too short to share: the first segment's entry alone remains.
  EXPECT_EQ(Ordered({{10, 12, 0, 2}, {10, 12, 0, 1}, {10, 12, 0, 0}}), (std::vector<HouseRangeEntry>{{10, 12, 0, 0}}));
  // A run of two beside an unshared range.
  EXPECT_EQ(Ordered({{1, 9, 0, 0}, {1, 9, 0, 1}, {2, 8, 0, 2}}),
            (std::vector<HouseRangeEntry>{{1, 5, 0, 0}, {2, 8, 0, 2}, {7, 9, 0, 1}}));
}

TEST(HouseRangeList, OrderedByNumbersPastFiveDigits) {
  EXPECT_EQ(Ordered({{100000, 100010, 0, 0}, {99999, 99999, 0, 1}, {5, 7, 1, 0}, {5, 7, 1, 0}}),
            (std::vector<HouseRangeEntry>{{5, 7, 1, 0}, {99999, 99999, 0, 1}, {100000, 100010, 0, 0}}));
}

TEST(HouseRangeList, Texts) {
  EXPECT_EQ(kavio::HouseRangeRowText({7, 123456, 0, 0}), "    7 123456");
  EXPECT_EQ(kavio::HouseRangeResultText({100, 124, 0, 0}), "100-124");
  EXPECT_EQ(kavio::HouseRangeResultText({15, 15, 0, 0}), "15");
}

TEST(HouseLocatorChoice, SegmentHoldingTheNumber) {
  const std::vector<SegmentHouseRange> bothSides{{0, {10, 20, 11, 21}}};
  const std::vector<SegmentHouseRange> sidesApart{{0, {10, 20, 0, 0}}, {1, {0, 0, 11, 21}}};
  const std::vector<SegmentHouseRange> block{{0, {100, 198, 0, 0}}, {1, {100, 198, 0, 0}}, {2, {100, 198, 0, 0}}};
  const std::vector<SegmentHouseRange> single{{4, {7, 7, 0, 0}}};
  const std::vector<SegmentHouseRange> notPlain{{0, {10, 20, 0, 0}, false}};
  const std::vector<SegmentHouseRange> huge{
      {0, {1, 2147483647, 0, 0}}, {1, {1, 2147483647, 0, 0}}, {2, {1, 2147483647, 0, 0}}};
  const struct {
    const std::vector<SegmentHouseRange>* ranges;
    int32_t number;
    bool parity;
    int32_t segment;
  } cases[] = {
      {&bothSides, 15, true, 0},   {&bothSides, 15, false, 0},   {&sidesApart, 15, true, 1},
      {&sidesApart, 15, false, 0}, {&sidesApart, 22, false, -1}, {&block, 198, true, 2},
      {&block, 100, true, 0},      {&block, 150, true, 1},       {&block, 151, true, -1},
      {&single, 7, true, 4},       {&single, 9, false, -1},      {&notPlain, 12, true, 0},
      {&notPlain, 12, false, -1},  {&huge, 2000000001, true, 2},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(kavio::ChooseHouseSegment(*c.ranges, c.number, c.parity), c.segment)
        << c.number << (c.parity ? " with parity" : " without parity");
  }
}

}  // namespace
