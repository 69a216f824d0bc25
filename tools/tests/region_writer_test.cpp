// The region writer against files written out byte for byte.
#include "region_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using regionwrite::LineEnd;
using regionwrite::RegionLine;

struct WriterCase {
  const char* what;
  std::vector<RegionLine> lines;
  std::string bytes;
};

TEST(RegionWriter, WritesLiteralFiles) {
  RegionLine damaged{"b.tgx", {"X", "Y"}};
  damaged.lastNameWithoutBang = true;
  damaged.end = LineEnd::None;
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

}  // namespace
