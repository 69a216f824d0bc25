// The region writer against files written out byte for byte.
#include "region_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "region_country.h"

namespace {

using regionwrite::LineEnd;
using regionwrite::RegionLine;

// The what text only labels a failing case in the output.
struct WriterCase {
  const char* what;
  std::vector<RegionLine> lines;
  std::string bytes;
};

TEST(RegionWriter, WritesLiteralFiles) {
  // A regular line is the path, a '|', each name followed by '!', then CR LF. These two lines each
  // break part of that: this one loses its last '!' and its line end, giving "b.tgx|X!Y".
  RegionLine damaged{"b.tgx", {"X", "Y"}};
  damaged.lastNameWithoutBang = true;
  damaged.end = LineEnd::None;
  // Without the bar the path runs straight into the first name, "c.tgxZ!", and the line ends in LF
  // alone.
  RegionLine noBar{"c.tgx", {"Z"}};
  noBar.withoutBar = true;
  noBar.end = LineEnd::BareLf;
  const WriterCase cases[] = {
      {"nothing", {}, ""},
      {"two lines", {{"EUR\\a.tgx", {"ESPOO", "02100"}}, {"b", {}}}, "EUR\\a.tgx|ESPOO!02100!\r\nb|\r\n"},
      {"empty and 8-bit names", {{"m.tgx", {"", "\xC4\xC5"}}}, "m.tgx|!\xC4\xC5!\r\n"},
      {"damage", {{"a.tgx", {"A"}}, noBar, damaged}, "a.tgx|A!\r\nc.tgxZ!\nb.tgx|X!Y"},
  };
  for (const WriterCase& c : cases) EXPECT_EQ(regionwrite::regionFileBytes(c.lines), c.bytes) << c.what;
}

// The generated country: the same seed gives the same files; every name is placed once,
// lines stay within their bound, and postal codes take the asked form.
TEST(RegionCountry, DeterministicBoundedAndComplete) {
  const regionwrite::CountryPlan plan{.regions = 5, .cityNames = 3000, .postalCodes = 2000, .maxLineBytes = 8000};
  const auto files = regionwrite::generateCountry(plan);
  ASSERT_EQ(files.size(), 5u);
  EXPECT_EQ(files.front().relativePath, "USA\\USA_AA.src");
  std::string all;
  // The files are joined into one string, so the comparison covers their content and order but not
  // their paths.
  for (const auto& file : files) all += regionwrite::regionFileBytes(file.lines);
  std::string again;
  for (const auto& file : regionwrite::generateCountry(plan)) again += regionwrite::regionFileBytes(file.lines);
  EXPECT_EQ(all, again);
  auto other = plan;
  // This must differ from the plan's default seed, or both runs would give the same first file.
  other.seed = 2;
  EXPECT_NE(regionwrite::regionFileBytes(regionwrite::generateCountry(other).front().lines),
            regionwrite::regionFileBytes(files.front().lines));

  int cities = 0, codes = 0;
  std::size_t longest = 0;
  for (const auto& file : files) {
    for (const auto& line : file.lines) {
      // Each line is measured as written, so its path, separators and line end count towards the
      // bound.
      longest = std::max(longest, regionwrite::regionFileBytes({line}).size());
      // A leading digit marks a postal code, which holds for this plan but not for the Canadian
      // form below. The cast is needed because isdigit is undefined for negative values, which
      // 8-bit letters can be as plain char.
      for (const std::string& name : line.names) std::isdigit(static_cast<unsigned char>(name[0])) ? ++codes : ++cities;
    }
  }
  EXPECT_EQ(cities, 3000);
  EXPECT_EQ(codes, 2000);
  EXPECT_LE(longest, plan.maxLineBytes);
  // With a bound of 8000 the longest line must exceed 7200 bytes.
  EXPECT_GT(longest, plan.maxLineBytes * 9 / 10);  // the first maps fill their lines
  EXPECT_NE(all.find_first_of("\xC4\xC5\xC9\xD6\xDC"), std::string::npos);

  // With no city names asked for, every name in these files must be a postal code, so the loop can
  // check them all.
  const auto canadian = regionwrite::generateCountry({.code = "CAN",
                                                      .folder = "CAN",
                                                      .regions = 1,
                                                      .cityNames = 0,
                                                      .postalCodes = 50,
                                                      .postalForm = regionwrite::PostalForm::Canadian});
  for (const auto& line : canadian.front().lines) {
    for (const std::string& code : line.names) {
      // The length is asserted first because the next check reads up to code[6]. A passing code
      // looks like "A1A 1A1".
      ASSERT_EQ(code.size(), 7u) << code;
      EXPECT_TRUE(std::isupper(code[0]) && std::isdigit(code[1]) && std::isupper(code[2]) && code[3] == ' ' &&
                  std::isdigit(code[4]) && std::isupper(code[5]) && std::isdigit(code[6]))
          << code;
    }
  }
}

}  // namespace
