// The start centre in the head of a map's index file.
#include <gtest/gtest.h>

#include <string>

#include "frame/index_centre.h"

namespace {

// The file's bytes: each stored plus 0x80.
std::string Stored(const std::string& plain) {
  std::string bytes;
  for (char c : plain) bytes += static_cast<char>(static_cast<unsigned char>(c) + 0x80);
  return bytes;
}

TEST(IndexCentre, ReadsLatitudeThenLongitudeOrRefuses) {
  const std::string length = "00000000000000000063";
  struct Case {
    std::string plain;
    bool found;
    BinPoint centre;
  } cases[] = {
      {length + "!1.00!44890000 18570000!Etel\xe4-Suomi!!63!63!63!63!", true, {18570000, 44890000}},
      {length + "!1.00!-5 -7", true, {-7, -5}},              // cut by the read
      {length + "!1.00!@NONE!x!", false, {}},                // no centre stored
      {length + "!1.00 44890000 18570000", false, {}},       // no second '!'
      {length + "!1.00!north east!", false, {}},             // no numbers
      {length + "!1.00!44890000!", false, {}},               // one number
      {length + "!1.00!99999999999 1!", false, {}},          // beyond 32 bits
      {"", false, {}},
  };
  for (const Case& c : cases) {
    const std::string bytes = Stored(c.plain);
    BinPoint centre{1, 2};
    EXPECT_EQ(ParseIndexCentre(bytes.data(), bytes.size(), centre), c.found) << c.plain;
    const BinPoint expected = c.found ? c.centre : BinPoint{1, 2};
    EXPECT_EQ(centre.x, expected.x) << c.plain;
    EXPECT_EQ(centre.y, expected.y) << c.plain;
  }
}

TEST(IndexCentre, ReadsNoFurtherThanTheHead) {
  // 80 bytes without a zero after them: the unscramble stops at the head's end.
  std::string bytes = Stored(std::string(20, '0') + "!1.00!" + std::string(54, '1'));
  ASSERT_EQ(bytes.size(), kIndexHeadBytes);
  BinPoint centre{};
  EXPECT_FALSE(ParseIndexCentre(bytes.data(), bytes.size(), centre));
  EXPECT_FALSE(ParseIndexCentre(bytes.data(), bytes.size() + 0, centre));
}

}  // namespace
