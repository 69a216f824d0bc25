/*
 * Builds an address index in memory from a generated map's features, places and, if given, its
 * built roads. One pass over the features gathers street names by city, bounds by postal code and
 * the settlements' positions; the places and then the hamlets are turned into records from these.
 * A city's number is its position in map.places plus one, here and in the street features, so both
 * must count alike. Text is matched in UTF-8 and converted on output, except in streetFeatures,
 * which compares converted names.
 */
#include "town_index.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>

#include "frame/map_units.h"
#include "map_description.h"

namespace townmap {

namespace {

using kavio::DegreesFromMapUnits;

constexpr size_t kPlaceCodeAt = 1;  // "<p>21": the place attribute; "<p>71": a road
constexpr const char* kRoadCode = "71";
constexpr const char* kPlaceCode = "21";
constexpr char kExitLabel = ':';  // names of exit ramps, not streets

struct Box {
  // The box starts inside out, so the first point added sets all four edges.
  double west = std::numeric_limits<double>::max(), south = west;
  double east = std::numeric_limits<double>::lowest(), north = east;
  void add(BinPoint p) {
    west = std::min(west, DegreesFromMapUnits(p.x)), east = std::max(east, DegreesFromMapUnits(p.x));
    south = std::min(south, DegreesFromMapUnits(p.y)), north = std::max(north, DegreesFromMapUnits(p.y));
  }
};

// A road's postal code and city, from its place attribute "<p>21|FIN\zip\hours|city\\\\region".
bool placeOf(const Feature& f, Place* out) {
  for (const std::string& a : f.attributes) {
    if (a.compare(kPlaceCodeAt, 2, kPlaceCode) != 0) continue;
    // The postal code lies between the attribute's first two backslashes, the city between its
    // last '|' and the next backslash. Without that backslash the length is huge and substr stops
    // at the end of the text.
    const size_t zipAt = a.find('\\') + 1, zipEnd = a.find('\\', zipAt), cityAt = a.rfind('|') + 1;
    *out = {a.substr(cityAt, a.find('\\', cityAt) - cityAt), a.substr(zipAt, zipEnd - zipAt)};
    return true;
  }
  return false;
}

bool to1252(const std::string& utf8, std::string* out, std::string* error) {
  if (townmap::toCodePage1252(utf8, out)) return true;
  // The comma expression stores the message and then returns false; the same idiom is used in
  // streetFeatures.
  return *error = "not in code page 1252: " + utf8, false;
}

double squaredDistance(BinPoint a, BinPoint b) {
  const double dx = a.x - b.x, dy = a.y - b.y;
  return dx * dx + dy * dy;
}

// The built map's roads as the index's street features, by their place's city number.
bool streetFeatures(const GeneratedMap& map, const std::vector<MapRoad>& roads, inxwrite::Index* out,
                    std::string* error) {
  // Keyed by the converted name because the roads' cities are looked up in that form; for a
  // repeated city, emplace keeps the first number.
  std::map<std::string, int32_t> numbers;  // code page 1252
  for (size_t i = 0; i < map.places.size(); ++i) {
    std::string city;
    if (!to1252(map.places[i].city, &city, error)) return false;
    numbers.emplace(city, static_cast<int32_t>(i + 1));
  }
  for (const MapRoad& r : roads) {
    if (r.name.empty() || r.name.front() == kExitLabel) continue;
    const auto number = numbers.find(r.city);
    if (number == numbers.end()) return *error = "a road in no known city: " + r.name, false;
    out->streets.push_back({number->second, r.name, r.key, r.word});
  }
  return true;
}

}  // namespace

// One block for each city, holding the city, the hamlets nearest to it as
// Blank CITY records and the county; one more named for the county holds all.
bool townIndex(const GeneratedMap& map, inxwrite::Index* out, std::string* error, const std::vector<MapRoad>* roads) {
  *out = inxwrite::Index();
  // Has to follow the reset of *out, since it appends to out->streets.
  if (roads && !streetFeatures(map, *roads, out, error)) return false;
  out->header.centreX = map.startCentre.x;
  out->header.centreY = map.startCentre.y;
  if (!to1252(map.areaName, &out->header.areaName, error)) return false;

  std::map<std::string, std::set<std::string>> streets;  // by city, UTF-8
  std::map<std::string, Box> boxes;                      // by postal code
  std::map<std::string, BinPoint> settlements;           // by name
  std::vector<std::pair<std::string, BinPoint>> hamlets;
  for (const Feature& f : map.features) {
    Place place;
    if (f.code.compare(kPlaceCodeAt, 2, kRoadCode) == 0 && placeOf(f, &place)) {
      // An exit ramp is left out of the street names but still widens its postal code's box. The
      // set reduces a street's many features to one name, in sorted order.
      if (f.value.front() != kExitLabel) streets[place.city].insert(f.value);
      for (BinPoint p : f.points) boxes[place.zip].add(p);
    } else if (f.code[kPlaceCodeAt] == static_cast<char>(PointRow::kSettlement)) {
      if (f.name == "hamlet")
        hamlets.emplace_back(f.value, f.points[0]);
      else
        settlements.emplace(f.value, f.points[0]);
    }
  }

  inxwrite::CountyRecord county{kSampleCounty, {}};
  inxwrite::CityEntry all{kSampleCounty, {}, {}, {}};
  for (size_t i = 0; i < map.places.size(); ++i) {
    const Place& p = map.places[i];
    inxwrite::CityRecord city{static_cast<int32_t>(i + 1), {}, {}};
    if (!to1252(p.city, &city.name, error)) return false;
    // A city without named roads gets an empty set here and so a record without streets.
    for (const std::string& s : streets[p.city])
      if (!to1252(s, &city.streets.emplace_back(), error)) return false;
    out->entries.push_back({city.name, {city}, {}, {}});
    all.cities.push_back(city);
    county.cities.push_back(city.number);
    const Box& b = boxes[p.zip];
    out->codes.push_back({p.zip, b.west, b.south, b.east, b.north});
  }
  // Hamlets are numbered on from the last place: after five places the first hamlet is 6.
  int32_t number = static_cast<int32_t>(map.places.size());
  for (const auto& [name, at] : hamlets) {
    inxwrite::CityRecord hamlet{++number, {}, {}};
    if (!to1252(name, &hamlet.name, error)) return false;
    // Each place needs a settlement of the same name, as its position is looked up by city. On a
    // tie the earlier place stays. The result also indexes out->entries, which at this point holds
    // one entry per place in the same order.
    size_t nearest = 0;
    for (size_t i = 1; i < map.places.size(); ++i)
      if (squaredDistance(at, settlements[map.places[i].city]) <
          squaredDistance(at, settlements[map.places[nearest].city]))
        nearest = i;
    out->entries[nearest].blanks.push_back(hamlet);
    all.blanks.push_back(hamlet);
  }
  // The county is copied in only now that its list of city numbers is complete; hamlets are not in
  // that list. The entry for the whole county is filled separately and appended last, which keeps
  // the earlier indexes in step with map.places.
  for (inxwrite::CityEntry& e : out->entries) e.counties = {county};
  all.counties = {county};
  out->entries.push_back(all);
  return true;
}

}  // namespace townmap
