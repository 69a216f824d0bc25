// The city and county search over the city blocks of the open maps' index files: each block's
// three record runs, the per-map runs merged into one list sorted by name, cities of the same
// name told apart by their county, the names that begin with the typed text, and the records
// to offer for the name chosen. Plain C++ on bytes; `CCityIndex` shows the messages and runs
// the pick list.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "address/index_core.h"

namespace kavio::inx {

// Marks a county's name among the city names.
inline constexpr std::string_view kRegionMark = " (REGION)";

// The records of a map's city blocks as kept:
// - cities, blanks: "number!name!street-list offset!street-list length" (offsets unscrambled);
// - counties: "CO!NAME (REGION)" followed by the stored record's "!number" fields.
struct CityRecords {
  std::vector<std::string> cities, blanks, counties;
};

// Reads the city block of `length` bytes at the absolute `offset`, its record runs at
// `base` + their offsets, into `records`. A run cut short (a record without its '#', a city
// record short of its four fields, a stored 0) adds its message to `messages` and ends
// there; the records before it stay. Any other damage is returned, and the block counts as unread.
Damage ReadCityBlock(ByteSource& source, std::int64_t base, std::int64_t offset, std::int64_t length,
                     CityRecords& records, std::vector<Damage>& messages);

// A typed name that ends in " COUNTY" names the county: "ORANGE COUNTY" -> "ORANGE (REGION)".
std::string RewriteCounty(std::string_view typed);

struct CitySearch {
  std::vector<Damage> messages;  // to show in order
  bool ok = false;               // false: a block could not be read and the search ends
  std::string firstName;         // the name field of the first directory entry
  std::string typedName;         // after the county rewrite
  std::vector<CityRecords> maps;
  // "%4d!" and a kept city or county record, by name (field 2), cities first on equal names.
  std::vector<std::string> combined;
  std::vector<std::string> candidates;  // distinct names beginning with the typed name
};

// Reads the blocks of every directory entry ("%4d!name!absolute offset!length...") and finds
// the candidates for `typedName`.
CitySearch StartCitySearch(Sources maps, std::span<const std::string> baseList, std::span<const std::string> directory,
                           std::string_view typedName);

// The candidates a user can pick: the cities, without the counties.
std::vector<std::string> PickRows(std::span<const std::string> candidates);

struct CityChoice {
  std::vector<std::string> output;
  bool county = false;
};
// The records to offer for the chosen name: a city's entries and the Blank CITY records of
// their maps ("map!record"), or a county's member cities and its maps' Blank CITY records
// that name the county.
CityChoice ChooseCity(const CitySearch& search, std::string_view chosen);

}  // namespace kavio::inx
