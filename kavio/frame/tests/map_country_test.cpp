// The map country: only the three whole codes count as measuring in miles.
#include <gtest/gtest.h>

#include "frame/map_country.h"

namespace {

TEST(MapCountry, OnlyTheWholeCodesCount) {
  struct Case {
    const char* text;
    bool miles;
  } cases[] = {
      {"USA", true},    {"GBR", true}, {"AUS", true}, {"USA\\United States", true}, {"FIN", false}, {"US", false},
      {"SA", false},    {"A", false},  {"", false},   {"AUS GBR USA", false},       {"usa", false}, {"\\USA", false},
      {nullptr, false},
  };
  for (const Case& c : cases) EXPECT_EQ(CountryUsesMiles(c.text), c.miles) << (c.text ? c.text : "null");
}

}  // namespace
