// Region files of a whole invented country, for benchmarks and boundary tests: many maps a
// region, Latin-1 accented city names, postal codes, and lines up to a chosen length. The
// same seed gives the same files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "region_writer.h"

namespace regionwrite {

enum class PostalForm {
  FiveDigits,  // "90731"
  Canadian,    // "T2P 1J9"
};

struct CountryPlan {
  std::string code = "USA";  // the region file names' prefix
  std::string folder = "USA";
  int regions = 20;
  int cityNames = 30000;
  int postalCodes = 40000;
  int mapsPerRegion = 12;
  std::size_t maxLineBytes = 200 * 1024;
  PostalForm postalForm = PostalForm::FiveDigits;
  std::uint32_t seed = 1;
};

struct RegionFile {
  std::string relativePath;  // folder '\' code '_' region ".src", as the program looks it up
  std::string regionCode;
  std::vector<RegionLine> lines;
};

// Names go to regions and maps by falling shares, so that the first maps hold long lines; a line
// never grows past maxLineBytes (a map that is full passes its names on to the next).
std::vector<RegionFile> generateCountry(const CountryPlan& plan);

// Writes every file below `root` (its backslashes become folders); false with a message on
// failure.
bool writeCountry(const std::string& root, const std::vector<RegionFile>& files, std::string* error);

}  // namespace regionwrite
