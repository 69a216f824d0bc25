// A built map's companions, named by the map's own features: its address index with the POI
// section, and its POIs for the quick category files beside it.
#pragma once

#include <string>
#include <vector>

#include "index_writer.h"
#include "town_layout.h"
#include "town_pois.h"

namespace townmap {

// Written in hundredths, the form whose POI section the index header finds by its field 8.
inline constexpr const char* kPoiIndexVersion = "100";
// The benchmark map's cafés, its own and their copies spread over its cells.
inline constexpr size_t kBenchmarkFoodPois = 100000;

// The POIs of the map built at `mapPath` from `map`, identified in it: the sample town's with
// their streets; the benchmark's (`bench`) grown to kBenchmarkFoodPois cafés.
bool mapPois(const GeneratedMap& map, bool bench, const std::string& mapPath, std::vector<TownPoi>* out,
             std::string* error);

// The index of the map at `mapPath`: its streets' features and the POI section of `pois`.
bool mapIndex(const GeneratedMap& map, const std::string& mapPath, const std::vector<TownPoi>& pois,
              inxwrite::Index* out, std::string* error);

}  // namespace townmap
