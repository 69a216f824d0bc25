// A road's city names as the city/ZIP list shows them, read from the attributes of roads in a
// small built map: the side each place attribute belongs to, the place standing in for a
// missing city, and the roads that give none.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "address/city_zip_dlg.h"
#include "navigation/tests/direction_maps.h"

namespace {

using directions_test::Road;
using directions_test::TestMap;

Road RoadWith(std::vector<tgxwrite::Text> places, std::string code = {}) {
  Road road;
  road.points = {{1000, 1000}, {2000, 1000}};
  road.name = "Tie";
  road.code = std::move(code);
  road.extraTexts = std::move(places);
  return road;
}

TEST(ReadRoadCities, SidesPlacesAndUnnamedRoads) {
  const struct {
    const char* what;
    Road road;
    BOOL byPostalCode;
    std::vector<CString> texts;  // four of the first side, four of the other
  } cases[] = {
      {"a city for both sides reads as the other side",
       RoadWith({{"221", "FIN\\17100\\2", "Lehtola\\\\\\\\Etel\xE4-Suomi"}}),
       FALSE,
       {u"", u"", u"", u"", u"LEHTOLA, ETEL\u00C4-SUOMI", u"", u"", u""}},
      {"by postal code",
       RoadWith({{"221", "FIN\\17100\\2", "Lehtola\\\\\\\\Etel\xE4-Suomi"}}),
       TRUE,
       {u"", u"", u"", u"", u"17100 LEHTOLA, ETEL\u00C4-SUOMI", u"", u"", u""}},
      {"'-' marks the first side; the harbour's code renames the city",
       RoadWith(
           {{"221-", "USA\\90732\\-8", "Los Angeles\\\\\\\\CA"}, {"221+", "USA\\90401\\-8", "Santa Monica\\\\\\\\CA"}}),
       FALSE,
       {u"SAN PEDRO, CA", u"", u"", u"", u"SANTA MONICA, CA", u"", u"", u""}},
      {"New York without Manhattan is dropped",
       RoadWith({{"221-", "USA\\11201\\-5", "New York\\Brooklyn\\\\\\NY"}}),
       FALSE,
       {u"", u"BROOKLYN, NY", u"", u"", u"", u"", u"", u""}},
      {"a place stands in where a side has no city, also for a city text too short",
       RoadWith({{"222-", "", "  Kyl\xE4 "}, {"221+", "FIN\\17100\\2", "Abc"}, {"222+", "", "Niemi"}}),
       FALSE,
       {u"Kyl\u00E4", u"", u"", u"", u"Niemi", u"", u"", u""}},
      {"a road without a street name gives none",
       RoadWith({{"221", "FIN\\17100\\2", "Lehtola\\\\\\\\Etel\xE4-Suomi"}}, "251"), FALSE,
       std::vector<CString>(kRoadCityTexts)},
  };
  for (const auto& c : cases) {
    const TestMap map({c.road});
    ASSERT_TRUE(map.error().empty()) << map.error();
    CString texts[kRoadCityTexts];
    for (CString& text : texts) text = u"stale";
    EXPECT_TRUE(ReadRoadCities(map.reader(), map.Whole(0), c.byPostalCode, texts)) << c.what;
    EXPECT_EQ(std::vector<CString>(texts, texts + kRoadCityTexts), c.texts) << c.what;
  }
}

}  // namespace
