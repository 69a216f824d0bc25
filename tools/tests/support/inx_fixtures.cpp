/*
 * Provides address indexes for tests and puts them on disk. The three small maps are written out
 * by hand, while countryOfSize only works out the numbers for a generated country. Both kinds end
 * up as lists of indexes in memory, and writeIndexFiles turns such a list into numbered files.
 */
#include "inx_fixtures.h"

#include <algorithm>
#include <fstream>

namespace inxfixtures {

using inxwrite::CityEntry;
using inxwrite::Index;

namespace {

Index map(const std::string& area, std::vector<CityEntry> entries, std::vector<inxwrite::PostalCode> codes) {
  Index index;
  index.header.version = "100";
  index.header.areaName = area;
  index.entries = std::move(entries);
  index.codes = std::move(codes);
  return index;
}

}  // namespace

std::vector<Index> threeMaps() {
  // SPRINGFIELD stands in three blocks of map 0 and must have the same streets in each.
  const std::vector<std::string> mainStreets{"MAIN ST", "ELM ST"};
  // A city keeps its number and streets in every block that repeats it, and the county lists refer
  // to those numbers.
  Index ca0 = map("CA",
                  {{"RIVERSIDE", {{1, "RIVERSIDE", {"MARKET ST"}}}, {}, {{"ORANGE", {1}}}},
                   {"SPRING",
                    {{2, "SPRINGDALE", {"OAK AVE"}}, {3, "SPRINGFIELD", mainStreets}},
                    {{9, "ORANGE HILLS", {}}},
                    {{"ORANGE", {2, 3}}}},
                   {"SPRINGFIELD", {{3, "SPRINGFIELD", mainStreets}}, {}, {{"ORANGE", {3}}}},
                   {"ORANGE",
                    {{1, "RIVERSIDE", {"MARKET ST"}}, {2, "SPRINGDALE", {"OAK AVE"}}, {3, "SPRINGFIELD", mainStreets}},
                    {{9, "ORANGE HILLS", {}}},
                    {{"ORANGE", {1, 2, 3}}}},
                   {"", {}, {{10, "RURAL ROUTE 1", {}}}, {}}},
                  {{"92501", -117.40, 33.95, -117.35, 34.00}, {"92801", -117.95, 33.80, -117.90, 33.85}});
  // The numbers go on from map 0, so SPRINGFIELD is 5 here and 3 there. The two boxes of 92501
  // touch at one corner, -117.40, 33.95.
  Index ca1 =
      map("CA",
          {{"RIVERSIDE", {{4, "RIVERSIDE", {"PINE ST"}}}, {}, {{"SAN BERNARDINO", {4}}}},
           {"SPRINGFIELD", {{5, "SPRINGFIELD", {"MAIN ST"}}}, {{11, "SPRINGFIELD HEIGHTS", {}}}, {{"ORANGE", {5}}}}},
          {{"92501", -117.45, 33.90, -117.40, 33.95}, {"92401", -117.30, 34.10, -117.25, 34.15}});
  // Repeats both the name and the number 1 of map 0's RIVERSIDE, so only the area tells them
  // apart.
  Index can = map("CAN", {{"RIVERSIDE", {{1, "RIVERSIDE", {"KING ST"}}}, {}, {{"ONTARIO", {1}}}}},
                  {{"K1A", -75.70, 45.40, -75.65, 45.45}});
  return {ca0, ca1, can};
}

CountryPlan countryOfSize(int cities, int files) {
  constexpr int kCitiesPerCounty = 50, kBigCountyAtMost = 200, kBigCountyShare = 5;
  constexpr int kCodesPerThreeCities = 4, kStreetsPerThreeCities = 200;
  CountryPlan s;
  s.cities = cities;
  // At least two, so that the cities outside the big county have a county to go to.
  s.counties = std::max(2, cities / kCitiesPerCounty);
  // 500 cities give a big county of 100; from 1,000 cities on it stays at 200.
  s.bigCounty = std::min(kBigCountyAtMost, cities / kBigCountyShare);
  // Multiplied before dividing: 1,000 cities give 1,333 codes, where dividing first would give
  // 1,332.
  s.postalCodes = cities * kCodesPerThreeCities / 3;
  s.streets = int64_t{cities} * kStreetsPerThreeCities / 3;
  s.files = files;
  return s;
}

bool writeIndexFiles(const std::vector<Index>& maps, const std::filesystem::path& folder, const std::string& stem,
                     std::vector<std::filesystem::path>* paths, std::string* error) {
  // After a failed write, the list ends with the path that could not be written.
  paths->clear();
  for (size_t i = 0; i < maps.size(); ++i) {
    std::vector<uint8_t> bytes;
    if (!inxwrite::buildIndexFile(maps[i], &bytes, error)) return false;
    paths->push_back(folder / (stem + std::to_string(i) + ".inx"));
    std::ofstream out(paths->back(), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) return *error = "cannot write " + paths->back().string(), false;
  }
  return true;
}

}  // namespace inxfixtures
