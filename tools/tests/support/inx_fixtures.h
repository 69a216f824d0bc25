// Address index files for the tests of the index readers: small maps of one
// area for the merges, and a generated country for fuzz seeds and the benchmark.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "index_writer.h"

namespace inxfixtures {

// Three maps: map 0 and map 1 of the area CA, map 2 of the area CAN.
// - RIVERSIDE in maps 0 and 1, in the counties ORANGE and SAN BERNARDINO; also in map 2.
// - SPRINGFIELD in maps 0 and 1, both in the county ORANGE, which both maps hold.
// - Map 0's entry SPRING names a block of SPRINGDALE and SPRINGFIELD, with the
//   Blank CITY record ORANGE HILLS; its empty entry holds the area's places of no city.
// - The postal code 92501 in maps 0 and 1.
std::vector<inxwrite::Index> threeMaps();

// A country of syllable names with Latin-1 accents, split into files of one area.
struct CountryPlan {
  uint64_t seed = 1;
  int cities = 30000;
  int counties = 600;
  int bigCounty = 200;  // cities of the first county
  int postalCodes = 40000;
  int64_t streets = 2000000;
  int files = 1;
  std::string area = "GENLAND";
};
struct Country {
  std::vector<inxwrite::Index> files;
  std::string onceCity;    // a city name held once
  std::string sharedCity;  // a name of cities in several counties, in as many files as any
  std::string bigCounty;   // the county of bigCounty cities
  std::string code;        // a postal code
};
// The same country, byte for byte, for the same plan.
Country generateCountry(const CountryPlan& plan);
// The benchmark's country of `cities` cities over `files` files: a county for every 50
// cities (the first of at most 200), 4 postal codes for every 3 cities, 200 streets for every
// 3 cities (30,000 cities: 600 counties, 40,000 codes, 2,000,000 streets).
CountryPlan countryOfSize(int cities, int files);

// Each index built and written as folder/<stem><n>.inx (n from 0); the paths in map order.
bool writeIndexFiles(const std::vector<inxwrite::Index>& maps, const std::filesystem::path& folder,
                     const std::string& stem, std::vector<std::filesystem::path>* paths, std::string* error);

}  // namespace inxfixtures
