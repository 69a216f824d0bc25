// The points of interest of a generated map as its companions carry them: the quick category
// files beside the map, the POI section of its address index and the stand-in service's
// replies. Cafés are Food, lodging Hotel, car services and fuel stations Fuel, cash machines
// Cash; the other points are in no category.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "index_writer.h"
#include "map_streets.h"
#include "poi_writer.h"
#include "town_layout.h"

namespace townmap {

struct TownPoi {
  std::string code;  // a quick category's code
  std::string name;  // code page 1252, as the map stores it
  BinPoint at{};
  std::string street, city;  // code page 1252: the nearest road's name and city; empty when not looked up
  std::string phone;
  uint32_t key = 0, word = 0;  // the map feature's identifier once identified
};

// The category list of the sample town, as the stand-in service sends it and as the sample
// data keeps it ("mPOI_Cat.lst"): every category first, then the four quick categories.
std::vector<poiwrite::CategoryRow> poiCategories();

// The quick category code of a point's kind; empty for a kind in no category.
std::string poiCodeOf(const std::string& kind);

// The map's point features of the four categories in feature order, each with a phone number
// and, when `withStreets`, the nearest road's name and city, else the nearest settlement's
// name as the city.
std::vector<TownPoi> townPois(const GeneratedMap& map, bool withStreets = true);

// Takes each POI's identifier from the built map's point of the same name and position; false
// with a message for a POI the map does not hold.
bool identifyPois(std::vector<TownPoi>& pois, const std::vector<MapPoint>& points, std::string* error);

// Grows the POIs of category `code` to `count` with copies of its POIs of that category,
// numbered and moved about their originals by up to two kilometres; a copy keeps the
// identifier of its original.
void spreadPois(std::vector<TownPoi>& pois, const std::string& code, size_t count);

double latitudeOf(const TownPoi& poi);
double longitudeOf(const TownPoi& poi);

// Name 1 is the name the keyword is matched against, name 2 the name a destination takes.
poiwrite::QuickRecord quickRecord(const TownPoi& poi);
// As the service sends it, `distance` its text after the tenth "|".
poiwrite::PoiRecord poiRecord(const TownPoi& poi, const std::string& distance);

// The index's POI section: one category per quick category holding any POI ("Cash", "Food",
// "Fuel", "Hotel"), its POIs in the given order.
void addPoiSection(const std::vector<TownPoi>& pois, inxwrite::Index* index);

// base + ".cash", ".food", ".fuel" and ".hotel", each of its category's POIs; none for a
// category without any, as a map may lack some of them.
bool writeQuickFiles(const std::string& base, const std::vector<TownPoi>& pois, std::string* error);

}  // namespace townmap
