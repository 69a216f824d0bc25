// The place files' writer against literal bytes of each format.
#include "places_files.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

TEST(PlacesFiles, BookHoldingOnlyHome) {
  EXPECT_EQ(placesfiles::Book({{"HOME", 45484900, 19014177}}),
            "$$$BRISEL KAVIO WAYPOINT BOOK$$$*HOME!45484900!19014177");
  // With the flag set, every byte carries the high bit. The heading takes 32 bytes and "*A!-1!2"
  // seven, so masking byte 32 must give back the '*'.
  const std::string old = placesfiles::Book({{"A", -1, 2}}, true);
  ASSERT_EQ(old.size(), 32u + 7u);
  for (unsigned char c : old) EXPECT_TRUE(c & 0x80);
  EXPECT_EQ(static_cast<char>(old[32] & 0x7F), '*');
}

TEST(PlacesFiles, RecentDestinationsHeaderOfOneText) {
  const std::string file = placesfiles::RecentDestinations({"AB!C!!1, 2"});
  // The text's length, 10, comes first, then 40 zero bytes and a second 32-bit number at offset
  // 44.
  EXPECT_EQ(file, "\x0a\0\0\0"s + std::string(40, '\0') + "\x01\0\0\0"s + "AB!C!!1, 2");
  // The third argument fills that second number, and the second argument follows the text.
  EXPECT_EQ(placesfiles::RecentDestinations({"X"}, "stale", 12).substr(44), "\x0c\0\0\0Xstale"s);
}

TEST(PlacesFiles, HomeInTheCNotation) { EXPECT_EQ(placesfiles::Home(12.5, -45.25), "12.500000,-45.250000"); }

TEST(PlacesFiles, TripInUtf16WithoutByteOrderMark) {
  // Digits after a \0 are spelled in hex, because "\02" would be read as one octal escape.
  EXPECT_EQ(placesfiles::Trip({{1, -2}, {30, 4}}), "1\0!\0-\0\x32\0\n\0\x33\0\x30\0!\0\x34\0\n\0"s);
  EXPECT_EQ(placesfiles::Trip({{5, 6}}, true), "5\0!\0\x36\0\r\0\n\0"s);
}

}  // namespace
