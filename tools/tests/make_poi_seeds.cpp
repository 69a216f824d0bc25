// make_poi_seeds FILES_DIR SEARCH_DIR: the seed corpora of the POI fuzz targets from the POI
// writer. fuzz_poi_files: the stored category list and POI files, whole and damaged, behind
// the byte that picks the reader (0 the list, 1 a POI file). fuzz_poi_search: a quick category
// file behind its centre (microdegrees), limit and keyword.
#include <cstdint>
#include <fstream>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "poi_writer.h"

namespace {

constexpr char kCategoryList = 0, kPoiFile = 1;
// Shared by a stored POI and the search grid, so the town searches are centred among their
// records. Both values are exact in binary.
constexpr double kTownLatitude = 61.5, kTownLongitude = 23.75;

using Seeds = std::vector<std::pair<std::string, std::string>>;

Seeds FileSeeds() {
  // Edge rows come first: an empty code, a code ending in a letter and one shaped like a relative
  // path. The loop then brings the list to 104 rows.
  std::vector<poiwrite::CategoryRow> rows = {
      {"", "(All Categories)"}, {"602101", "Cash"}, {"733403A", "Parks"}, {"../x", "Up"}};
  for (int i = 0; i < 100; ++i) rows.push_back({std::to_string(800000 + i), "Category " + std::to_string(i)});
  const std::vector<poiwrite::PoiRecord> pois = {
      {40.1, -75.2, "A", "B", "C", "", "E", "F", "555-1234", "X", "1.25"},
      {kTownLatitude, kTownLongitude, "Kahvila", "", "", "Torikatu 1", "", "Lehtola", "(555) 123.4567", "", ""},
  };
  return {
      {"category-list", kCategoryList + poiwrite::CategoryListFile(rows)},
      {"poi-file", kPoiFile + poiwrite::PoiFileBytes(pois)},
      {"poi-raw", kPoiFile + poiwrite::RawRecordFile({"1e10|0|far", "40|no second bar", "no bar", "0|0|a|b"}, false)},
  };
}

// Builds the 10 bytes before the keyword: two 4-byte coordinates, the limit and the keyword
// length.
std::string Centre(double latitude, double longitude, uint8_t limit, const std::string& keyword) {
  std::string header;
  for (const double degrees : {latitude, longitude}) {
    // Going through int32_t keeps the sign as two's complement, and the unsigned shifts then emit
    // the low byte first on any host. 61.5 becomes 61500000, 0x03AA6A60, stored as 60 6A AA 03.
    const auto bits = static_cast<uint32_t>(static_cast<int32_t>(degrees * 1e6));
    for (int i = 0; i < 4; ++i) header += static_cast<char>(bits >> (8 * i));
  }
  header += static_cast<char>(limit);
  // One byte holds the length, so a keyword must stay within 255 characters; 256 would be stored
  // as 0.
  header += static_cast<char>(keyword.size());
  return header + keyword;
}

Seeds SearchSeeds() {
  std::vector<poiwrite::QuickRecord> records;
  for (int i = 0; i < 40; ++i) {
    poiwrite::QuickRecord r;
    // Latitude climbs from 0.04 below the town to 0.038 above it, while longitude cycles through
    // seven columns within 0.009 either side. Record 20 has the town's latitude but lies 0.009
    // east.
    r.latitude = kTownLatitude + 0.002 * (i - 20);
    r.longitude = kTownLongitude + 0.003 * (i % 7 - 3);
    r.dropped = "x";
    // Multiples of 3 become "Grilli", leaving 26 names that start with "Kahvila", more than the
    // limit of 5 in the keyword seed.
    r.name1 = i % 3 ? "Kahvila " + std::to_string(i) : "Grilli";
    r.address1 = "Torikatu " + std::to_string(i);
    r.phone = "555-01" + std::to_string(i);
    records.push_back(r);
  }
  const std::string file = poiwrite::QuickCategoryFile(records);
  // The limit of 30 in "town" is also below the 40 records.
  return {
      {"town", Centre(kTownLatitude, kTownLongitude, 30, "") + file},
      {"town-keyword", Centre(kTownLatitude, kTownLongitude, 5, "KAH") + file},
      {"raw", Centre(0, 0, 30, "") + poiwrite::RawRecordFile({"0|0", "abc|0|d|n", "0|0|d|n|m", "5|0|d|north"})},
  };
}

bool WriteSeeds(const std::string& dir, const Seeds& seeds) {
  for (const auto& [name, bytes] : seeds) {
    std::ofstream out(dir + "/" + name, std::ios::binary);
    if (!out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()))) {
      std::cerr << "make_poi_seeds: cannot write into " << dir << "\n";
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: make_poi_seeds FILES_DIR SEARCH_DIR\n";
    return 2;
  }
  // The && short-circuits: if the first directory fails, the second is not written and the status
  // is 1.
  return WriteSeeds(argv[1], FileSeeds()) && WriteSeeds(argv[2], SearchSeeds()) ? 0 : 1;
}
