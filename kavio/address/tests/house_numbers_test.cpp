// Decoding house-number range attributes: the four-number form under each side code, every
// compact format letter with its adjustments, letters as items, and texts that are malformed or
// whose numbers would not fit.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "address/house_numbers.h"

using kavio::DecodeHouseNumberRange;
using kavio::HouseRange;

namespace {

struct Case {
  const char* side;
  const char* value;
  std::string text;
  HouseRange expected;
};

void ExpectDecoded(const Case& c) {
  HouseRange r{-7, -7, -7, -7};
  ASSERT_EQ(DecodeHouseNumberRange(c.side, c.value, c.text, r), 1)
      << c.side << " " << c.value << " " << c.text;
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

}  // namespace
