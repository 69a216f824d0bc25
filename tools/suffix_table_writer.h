// The installation's street-type table ("Suffix.dat"), written from its format: a header of
// its own length (ten digits), a title, '*' and one "offset!length" field of 20 characters
// for each initial letter A to Z, then the buckets of "WORD!ABBREVIATION*" records. The
// letters carry their top bit, as stored tables do; digits and marks are plain.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace kavio::tools {

struct StreetType {
  std::string word;          // upper case, e.g. "STREET"
  std::string abbreviation;  // its standard abbreviation, e.g. "ST"
};

// Common US street types with their standard postal abbreviations; every abbreviation is also
// listed for itself ("ST!ST"), so that a line already abbreviated is found too.
const std::vector<StreetType>& CommonStreetTypes();

// The table's bytes. Words must begin with A to Z; within a bucket the records keep their order.
std::string SuffixTableBytes(const std::vector<StreetType>& types);

// Writes CommonStreetTypes() to `path`, creating its folder; false when that fails.
bool WriteSuffixTable(const std::filesystem::path& path);

}  // namespace kavio::tools
