// The address index of a generated map, written from the map's own roads and
// settlements so that index and map agree (docs/tgx-tools.md, "The index file").
#pragma once

#include <string>

#include "index_writer.h"
#include "map_streets.h"
#include "town_layout.h"

namespace townmap {

// The county that holds the sample town and its villages.
inline constexpr const char* kSampleCounty = "LEHTOMAA";

// With the built map's roads (readMapRoads) the index also holds the street
// records of their features and the street directory.
bool townIndex(const GeneratedMap& map, inxwrite::Index* out, std::string* error,
               const std::vector<MapRoad>* roads = nullptr);

}  // namespace townmap
