// The start centre in the head of a map's index file.
#include <gtest/gtest.h>

#include <string>

#include "frame/index_centre.h"

namespace {

TEST(IndexCentre, ReadsLatitudeThenLongitudeOrRefuses) {
  const std::string length = "00000000000000000063";
  struct Case {
    std::string plain;
    bool found;
    BinPoint centre;
  } cases[] = {
      {length + "!1.00!44890000 18570000!Etel\xe4-Suomi!!63!63!63!63!", true, {18570000, 44890000}},
      {length + "!1.00!-5 -7", true, {-7, -5}},         // cut by the read
      {length + "!1.00!@NONE!x!", false, {}},           // no centre stored
      {length + "!1.00 44890000 18570000", false, {}},  // no second '!'
      {length + "!1.00!north east!", false, {}},        // no numbers
      {length + "!1.00!44890000!", false, {}},          // one number
      {length + "!1.00!99999999999 1!", false, {}},     // beyond 32 bits
      {"", false, {}},
  };
  for (const Case& c : cases) {
    BinPoint centre{1, 2};
    EXPECT_EQ(ParseIndexCentre(c.plain.c_str(), centre), c.found) << c.plain;
    const BinPoint expected = c.found ? c.centre : BinPoint{1, 2};
    EXPECT_EQ(centre.x, expected.x) << c.plain;
    EXPECT_EQ(centre.y, expected.y) << c.plain;
  }
}

TEST(IndexCentre, ReadsNoFurtherThanTheHead) {
  // The longitude ends at the head's last byte; what follows it is not looked at.
  const std::string header = std::string(20, '0') + "!1.00!5 " + std::string(51, '0') + "7" + "x!";
  ASSERT_EQ(header.find('x'), kIndexHeadBytes);
  BinPoint centre{};
  EXPECT_TRUE(ParseIndexCentre(header.c_str(), centre));
  EXPECT_EQ(centre.x, 7);
  EXPECT_EQ(centre.y, 5);
}

}  // namespace
