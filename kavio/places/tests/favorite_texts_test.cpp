// The export's lines and typed degrees: the numbers in the C notation whatever the locale,
// and the bounds of the world.
#include "places/favorite_texts.h"

#include <gtest/gtest.h>

#include <clocale>
#include <optional>
#include <string>

namespace {

TEST(FavoriteTexts, ExportLineInDegrees) {
  const struct {
    const char* entry;
    std::optional<std::string> line;
  } cases[] = {
      {"POLE!67108864!0", "POLE, 90.000000, 0.000000\r\n"},
      {"TALO!-9320675!33740845", "TALO, -12.499999, 45.249999\r\n"},
      {"EDGE!0!-134217728", "EDGE, 0.000000, -180.000000\r\n"},
      {"NO POINT", std::nullopt},
      {"OUTSIDE!67108865!0", std::nullopt},
  };
  // A comma locale must not reach the file.
  const char* saved = std::setlocale(LC_ALL, nullptr);
  const std::string previous = saved ? saved : "C";
  std::setlocale(LC_ALL, "de_DE.UTF-8");
  for (const auto& c : cases) EXPECT_EQ(kavio::FavoriteExportLine(c.entry), c.line) << c.entry;
  EXPECT_EQ(kavio::FavoritesExportText({"B!0!0", "NO POINT", "A!0!0"}),
            "B, 0.000000, 0.000000\r\nA, 0.000000, 0.000000\r\n");
  std::setlocale(LC_ALL, previous.c_str());
}

TEST(FavoriteTexts, TypedDegreesInMapUnits) {
  const struct {
    const char* text;
    double limit;
    std::optional<int32_t> units;
  } cases[] = {
      {"12.5", 90, 9320675},       {"-45.25", 180, -33740845},      {" 90", 90, 67108864},
      {"-180", 180, -134217728},   {"90.000001", 90, std::nullopt}, {"1e2", 180, std::nullopt},
      {"1.2.3", 90, std::nullopt}, {"", 90, std::nullopt},          {"-", 90, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(kavio::TypedMapUnits(c.text, c.limit), c.units) << c.text;
}

}  // namespace
