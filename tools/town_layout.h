// The two generated maps: the sample town of Lehtola with its surrounding
// region, and the benchmark map of many such towns. Positions are laid out
// in metres east and north of a map's centre.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "map_features.h"
#include "town_houses.h"

namespace townmap {

// Map units of a position given in metres from the centre (25.50 E, 61.00 N).
BinPoint at(double eastMetres, double northMetres);

// Street blocks of a grid: lines - 1 blocks on each of `lines` streets per
// direction, `spacing` metres apart, centred on (cx, cy). Lines whose offset
// from the centre is listed in skipEastWest / skipNorthSouth are left out
// (main roads run there). Every block carries its house numbers
// (town_houses.h), in the full form unless the street is listed in
// houseStyles.
struct StreetStyle {
  bool eastWest = true;
  int line = 0;
  HouseForm form = HouseForm::kFull;
  bool reversed = false;  // points from the east or north end
};
struct StreetGrid {
  double cx = 0, cy = 0;
  int lines = 5;
  double spacing = 100;
  Place place;
  int nameSeed = 0;
  std::vector<int> skipEastWest, skipNorthSouth;
  std::vector<StreetStyle> houseStyles = {};
};
// Adds the grid's blocks to `out` and, when given, to `houses`.
void addStreetGrid(const StreetGrid& grid, std::vector<Feature>& out, std::vector<HouseBlock>* houses = nullptr);

struct GeneratedMap {
  std::vector<Feature> features;
  BinPoint startCentre{};
  std::string areaName;            // the region code of the index file
  std::vector<Place> places;       // the town first, then its villages
  std::vector<HouseBlock> houses;  // every numbered block of the street grids
};

GeneratedMap lehtola();

// The benchmark map: exactly `featureCount` features.
GeneratedMap benchmarkMap(size_t featureCount);

}  // namespace townmap
