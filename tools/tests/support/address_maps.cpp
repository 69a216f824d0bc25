/*
 * Builds two small test maps and an address index for each. A map starts as description text;
 * writeMapAndIndex turns it into map bytes, saves them, reads the roads back from the saved file
 * and adds them to the index before writing that too. The index streets so carry the keys of the
 * finished map, which must be on disk first. The US map comes from a street table laid out in
 * metres, the twin map from the town generator.
 */
#include "address_maps.h"

#include <cmath>
#include <fstream>
#include <limits>
#include <map>
#include <numbers>
#include <sstream>

#include "index_writer.h"
#include "map_description.h"
#include "map_streets.h"
#include "tgx_writer.h"
#include "town_index.h"
#include "town_layout.h"

namespace addressmaps {

namespace {

// Map coordinates count 2^27 units to 180 degrees, about 745,654 units a degree or 0.15 m of
// latitude a unit.
constexpr double kUnitsPerDegree = (1 << 27) / 180.0;
constexpr double kMetresPerDegree = 111319.5;
constexpr double kDegrees = 180.0 / (1 << 27);

bool writeBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes, std::string* error) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // A failed open shows up here as well, since a write to a failed stream leaves it failed.
  if (!out) return *error = "cannot write " + path.string(), false;
  return true;
}

// The map from its description, then its index from the built map's roads.
bool writeMapAndIndex(const std::filesystem::path& folder, const std::string& stem, const std::string& description,
                      inxwrite::Index index, const std::map<std::string, int32_t>& cityNumbers, std::string* error) {
  std::filesystem::create_directories(folder);
  std::istringstream in(description);
  std::vector<uint8_t> bytes;
  const std::filesystem::path map = folder / (stem + ".tgx");
  if (!tgxwrite::buildTgxFromDescription(in, &bytes, error) || !writeBytes(map, bytes, error)) return false;
  std::vector<townmap::MapRoad> roads;
  // writeBytes has closed its stream by now, so the whole map can be read back.
  if (!townmap::readMapRoads(map.string(), &roads, error)) return false;
  for (const townmap::MapRoad& r : roads) {
    // The road's city must match a key exactly; an unmatched road ends the work before any index
    // is written, because a street record needs a city number.
    const auto number = cityNumbers.find(r.city);
    if (number == cityNumbers.end()) return *error = "a road in no known city: " + r.name, false;
    index.streets.push_back({number->second, r.name, r.key, r.word});
  }
  return inxwrite::buildIndexFile(index, &bytes, error) && writeBytes(folder / (stem + ".inx"), bytes, error);
}

// San Pedro, 33.74 N 118.29 W; positions in metres east and north of it.
struct UsStreet {
  const char* name;
  const char* city;
  const char* zip;
  double x0, y0, x1, y1;  // two blocks from (x0, y0) to (x1, y1)
};
// N MAIN ST and W 9TH ST cross at (0, 200), the middle of both, where their two blocks meet, so
// the crossing is a point of both streets.
const UsStreet kUsStreets[] = {
    {"N MAIN ST", "LOS ANGELES", "90731", 0, 0, 0, 400},
    {"W 9TH ST", "LOS ANGELES", "90731", -200, 200, 200, 200},
    {"PACIFIC AVE", "LOS ANGELES", "90731", 300, -100, 300, 100},
    {"PACIFIC AVE", "LOS ANGELES", "90731", -300, 300, -300, 500},
    {kChineseStreet, "LOS ANGELES", "90731", 600, 0, 600, 200},
    {"OCEAN BLVD", "LONG BEACH", "90802", 1500, -300, 1900, -300},
};
constexpr double kUsLatitude = 33.74, kUsLongitude = -118.29;

BinPoint usPoint(double east, double north) {
  const double lat = kUsLatitude + north / kMetresPerDegree;
  // A degree of longitude shrinks with the cosine of the latitude: at 33.74 it is about 92,570 m.
  // The origin's cosine serves every point, which keeps streets running north exactly straight.
  const double lon = kUsLongitude + east / (kMetresPerDegree * std::cos(kUsLatitude * std::numbers::pi / 180));
  // Rounding to the nearest unit treats both signs alike; a plain cast would shift the negative
  // longitudes east.
  return {static_cast<int32_t>(std::lround(lon * kUnitsPerDegree)),
          static_cast<int32_t>(std::lround(lat * kUnitsPerDegree))};
}

struct Box {
  // Starts inside out, so the first point added sets all four sides. The other sides are derived
  // from west, which must stay declared first.
  double west = std::numeric_limits<double>::max(), south = west, east = -west, north = -west;
  void add(BinPoint p) {
    west = std::min(west, p.x * kDegrees), east = std::max(east, p.x * kDegrees);
    south = std::min(south, p.y * kDegrees), north = std::max(north, p.y * kDegrees);
  }
};

}  // namespace

bool writeUsMap(const std::filesystem::path& folder, std::string* error) {
  std::ostringstream d;
  d << "# sanpedro.tgx: the address search's US test map\n"
       "tgx version=1.0 compressed=1 points=8\n"
       "meta FILENAME: sanpedro.tgx\nmeta ENCODING: CP1252\nmeta Default Language: ENG\n"
       "meta REGION: San Pedro, CA (invented streets)\n"
       "record level=0\n";
  std::map<std::string, Box> boxes;
  std::map<std::string, std::vector<std::string>> streets;  // by city
  for (const UsStreet& s : kUsStreets) {
    streets[s.city].push_back(s.name);
    for (int block = 0; block < 2; ++block) {
      // Start, middle and end of the block as shares of the street: 0, 0.25, 0.5, then 0.5, 0.75,
      // 1. The blocks share their common point exactly.
      const double a = block / 2.0, m = (block + 0.5) / 2.0, b = (block + 1) / 2.0;
      // The first block has the even numbers 100 to 198 and the odd ones 101 to 199, the second
      // 200 to 298 and 201 to 299.
      const int base = 100 * (block + 1);
      // std::hex stays in force on the stream, so std::dec must follow before the house numbers
      // and coordinates.
      d << "feature 0x" << std::hex << townmap::bitSetOf("271") << std::dec << " 271|3 D    2|" << s.name << "\n";
      d << "sw 221|USA\\" << s.zip << "\\-8|" << s.city << "\n";
      d << "sw 22B-+|A|" << base << "\\" << base + 98 << "\\" << base + 1 << "\\" << base + 99 << "\n";
      d << "pt";
      for (double t : {a, m, b}) {
        const BinPoint p = usPoint(s.x0 + (s.x1 - s.x0) * t, s.y0 + (s.y1 - s.y0) * t);
        // The box grows from the rounded map points, so it encloses what the map really holds.
        boxes[s.zip].add(p);
        d << ' ' << p.x << ' ' << p.y;
      }
      d << "\n";
    }
  }
  inxwrite::Index index;
  const BinPoint centre = usPoint(0, 0);
  // The centre is in map units, while the postal code boxes below are in degrees.
  index.header = {"1.00", centre.x, centre.y, "CA"};
  // These numbers tie the roads, the city records and the county's list together. The map iterates
  // by name, so LONG BEACH, number 2, is entered first.
  const std::map<std::string, int32_t> numbers{{"LOS ANGELES", 1}, {"LONG BEACH", 2}};
  inxwrite::CountyRecord county{"LOS ANGELES", {1, 2}};
  for (const auto& [city, number] : numbers)
    index.entries.push_back({city, {{number, city, streets[city]}}, {}, {county}});
  for (const auto& [zip, b] : boxes) index.codes.push_back({zip, b.west, b.south, b.east, b.north});
  return writeMapAndIndex(folder, "sanpedro", d.str(), index, numbers, error);
}

bool writeTwinMap(const std::filesystem::path& folder, std::string* error) {
  townmap::GeneratedMap map;
  const townmap::Place koskela{"Koskela", "17110"};
  // 30 km east of the sample town, outside its region; the street names of the town's Koskela.
  constexpr double kEast = 30000;
  townmap::StreetGrid grid{kEast, 0, 5, 150, koskela, 7, {}, {}};
  // Description and index are both made from this one map object, so the grid must be added before
  // either is written.
  townmap::addStreetGrid(grid, map.features, &map.houses);
  map.features.push_back(
      townmap::point(4, townmap::PointRow::kSettlement, "village", "Koskela", townmap::at(kEast + 60, 60)));
  map.places = {koskela};
  map.startCentre = townmap::at(kEast, 0);
  map.areaName = "Etel\xC3\xA4-Suomi";
  std::ostringstream d;
  if (!townmap::writeDescription(d,
                                 {"Koskela, the address search's second test map", "koskela.tgx", "Koskela (invented)"},
                                 map.features, error))
    return false;
  inxwrite::Index index;
  if (!townmap::townIndex(map, &index, error)) return false;
  // The number must be the one townIndex gives Koskela, or the roads would name another city.
  return writeMapAndIndex(folder, "koskela", d.str(), index, {{"Koskela", 1}}, error);
}

}  // namespace addressmaps
