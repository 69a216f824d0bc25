/*
 * Ties generated data to the map built from it: both functions read the finished map back, because
 * the record keys and feature words are taken from there.
 */
#include "map_companions.h"

#include "map_streets.h"
#include "town_index.h"

namespace townmap {

bool mapPois(const GeneratedMap& map, bool bench, const std::string& mapPath, std::vector<TownPoi>* out,
             std::string* error) {
  std::vector<MapPoint> points;
  *out = townPois(map, !bench);
  if (!readMapPoints(mapPath, &points, error) || !identifyPois(*out, points, error)) return false;
  // Spreading comes after identification, so only the POIs that townPois returned are matched
  // against the map's points.
  if (bench) spreadPois(*out, poiwrite::kFoodCode, kBenchmarkFoodPois);
  return true;
}

bool mapIndex(const GeneratedMap& map, const std::string& mapPath, const std::vector<TownPoi>& pois,
              inxwrite::Index* out, std::string* error) {
  std::vector<MapRoad> roads;
  if (!readMapRoads(mapPath, &roads, error) || !townIndex(map, out, error, &roads)) return false;
  out->header.version = kPoiIndexVersion;
  addPoiSection(pois, out);
  return true;
}

}  // namespace townmap
