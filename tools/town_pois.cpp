/*
 * Picks the points of interest out of a generated map's features and turns them into the records
 * its companion files and service replies need. townPois builds the list, identifyPois fills in
 * the identifiers of the built map's points, and spreadPois can then multiply one category. That
 * order matters: copies get new names, so identifyPois would not match them to their originals'
 * points, and addPoiSection writes whatever identifiers the POIs hold, zeros if none were set.
 * Positions stay in map units until a record turns them into degrees.
 */
#include "town_pois.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <map>

#include "frame/map_units.h"
#include "map_description.h"

namespace townmap {

namespace {

// Offsets into a feature code. kRowAt also skips the leading character of a place attribute, whose
// two-digit code follows it.
constexpr size_t kRowAt = 1, kShapeAt = 2;
constexpr const char* kRoadCode = "71";
constexpr const char* kPlaceCode = "21";
constexpr char kExitLabel = ':';
constexpr int kPhoneFirst = 100;
constexpr const char* kCountry = "FINLAND";
constexpr double kSpreadMetres = 2000;
constexpr int kSpreadSteps = 41;  // odd, so that the moves are centred on the original

const struct {
  const char* kind;
  const char* code;
} kKinds[] = {{"cafe", poiwrite::kFoodCode},
              {"lodging", poiwrite::kHotelCode},
              {"car service", poiwrite::kFuelCode},
              {"fuel", poiwrite::kFuelCode},
              {"cash machine", poiwrite::kCashCode}};

// The labels are repeated in poiCategories, so a renamed category has to change in both places.
const struct {
  const char* code;
  const char* name;
} kCategoryNames[] = {{poiwrite::kCashCode, "Cash"},
                      {poiwrite::kFoodCode, "Food"},
                      {poiwrite::kFuelCode, "Fuel"},
                      {poiwrite::kHotelCode, "Hotel"}};

bool isPoint(const Feature& f) {
  return f.code.size() == 3 && (f.code[kRowAt] == '3' || f.code[kRowAt] == '4') && f.code[kShapeAt] == '0';
}

bool isSettlement(const Feature& f) {
  return f.code.size() == 3 && f.code[kRowAt] == static_cast<char>(PointRow::kSettlement) && f.code[kShapeAt] == '0';
}

// Text that cannot be converted becomes an empty string, with no error reported.
std::string to1252(const std::string& utf8) {
  std::string out;
  return toCodePage1252(utf8, &out) ? out : std::string();
}

// The city of a road's place attribute "<p>21|FIN\zip\hours|city\\\\region".
std::string cityOf(const Feature& road) {
  for (const std::string& a : road.attributes) {
    if (a.compare(kRowAt, 2, kPlaceCode) != 0) continue;
    // The city runs from the last bar to the next backslash. Without a bar, npos + 1 wraps to 0
    // and the text is read from its start; without a backslash, substr stops at the end.
    const size_t at = a.rfind('|') + 1;
    return a.substr(at, a.find('\\', at) - at);
  }
  return {};
}

// Serves only to compare distances, so the square root is spared.
double squared(BinPoint a, BinPoint b) {
  const double dx = a.x - b.x, dy = a.y - b.y;
  return dx * dx + dy * dy;
}

// The nearest settlement's name: a place for the POIs of a map too large to look up streets.
const Feature* nearestSettlement(const std::vector<const Feature*>& settlements, BinPoint at) {
  const Feature* best = nullptr;
  double bestDistance = std::numeric_limits<double>::max();
  for (const Feature* f : settlements)
    if (const double d = squared(f->points.front(), at); d < bestDistance) bestDistance = d, best = f;
  return best;
}

// The nearest road point's road, ramps left out.
const Feature* nearestRoad(const GeneratedMap& map, BinPoint at) {
  // Distance is taken to a road's stored points, not to the lines between them. On a tie the
  // earlier feature wins, and a map without a named road gives null.
  const Feature* best = nullptr;
  double bestDistance = std::numeric_limits<double>::max();
  for (const Feature& f : map.features) {
    if (f.code.compare(kRowAt, 2, kRoadCode) != 0 || f.value.empty() || f.value.front() == kExitLabel) continue;
    for (BinPoint p : f.points)
      if (const double d = squared(p, at); d < bestDistance) bestDistance = d, best = &f;
  }
  return best;
}

// 0 gives "03-555 0100"; from 9900 on the last group grows to five digits.
std::string phoneNumber(size_t n) {
  char text[32];
  std::snprintf(text, sizeof text, "03-555 %04zu", kPhoneFirst + n);
  return text;
}

}  // namespace

std::vector<poiwrite::CategoryRow> poiCategories() {
  return {{"", "Places (All Categories)"},
          {poiwrite::kCashCode, "Cash"},
          {poiwrite::kFoodCode, "Food"},
          {poiwrite::kFuelCode, "Fuel"},
          {poiwrite::kHotelCode, "Hotel"}};
}

// Matches the whole kind exactly; townPois uses the empty result to drop points of no category.
std::string poiCodeOf(const std::string& kind) {
  for (const auto& k : kKinds)
    if (kind == k.kind) return k.code;
  return {};
}

std::vector<TownPoi> townPois(const GeneratedMap& map, bool withStreets) {
  std::vector<const Feature*> settlements;
  for (const Feature& f : map.features)
    if (isSettlement(f)) settlements.push_back(&f);
  std::vector<TownPoi> pois;
  for (const Feature& f : map.features) {
    if (!isPoint(f) || poiCodeOf(f.name).empty()) continue;
    // A point's name field holds its kind and its value the displayed name. The list size before
    // the push numbers the phones without gaps.
    TownPoi poi{poiCodeOf(f.name), to1252(f.value), f.points.front(), {}, {}, phoneNumber(pois.size()), 0, 0};
    // Each lookup scans every point of every named road, hence the switch for large maps. With
    // streets wanted but no road found, street and city stay empty; the settlement is not used
    // instead.
    if (const Feature* road = withStreets ? nearestRoad(map, poi.at) : nullptr) {
      poi.street = to1252(road->value);
      poi.city = to1252(cityOf(*road));
    } else if (const Feature* place = withStreets ? nullptr : nearestSettlement(settlements, poi.at)) {
      poi.city = to1252(place->value);
    }
    pois.push_back(std::move(poi));
  }
  return pois;
}

bool identifyPois(std::vector<TownPoi>& pois, const std::vector<MapPoint>& points, std::string* error) {
  std::map<std::pair<std::string, std::pair<int32_t, int32_t>>, const MapPoint*> byPlace;
  // emplace keeps the first of several points sharing name and position. The map points into
  // `points`, which must stay unchanged meanwhile.
  for (const MapPoint& p : points) byPlace.emplace(std::pair{p.name, std::pair{p.at.x, p.at.y}}, &p);
  for (TownPoi& poi : pois) {
    const auto found = byPlace.find({poi.name, {poi.at.x, poi.at.y}});
    // POIs before the failing one have already received their identifiers.
    if (found == byPlace.end()) return *error = "the map holds no point " + poi.name, false;
    poi.key = found->second->key, poi.word = found->second->word;
  }
  return true;
}

void spreadPois(std::vector<TownPoi>& pois, const std::string& code, size_t count) {
  // Copied out first, since push_back below may move the elements of `pois`.
  std::vector<TownPoi> originals;
  for (const TownPoi& p : pois)
    if (p.code == code) originals.push_back(p);
  if (originals.empty()) return;
  const BinPoint origin = at(0, 0);
  const double step = 2 * kSpreadMetres / (kSpreadSteps - 1);
  // Nothing is removed when the category already holds `count` or more.
  for (size_t n = 0, held = originals.size(); held < count; ++n, ++held) {
    TownPoi copy = originals[n % originals.size()];
    const size_t round = n / originals.size();
    // Steps are 100 m, from -2000 to 2000. With 3 originals, n = 4 copies original 1 in round 1,
    // moved to east -1900 and north -1600.
    const double east = static_cast<double>(round % kSpreadSteps) * step - kSpreadMetres;
    // Adding round / kSpreadSteps moves north one step on each time east starts over; otherwise an
    // original's copies would repeat the same moves after 41 rounds.
    const double north = static_cast<double>((round / kSpreadSteps + n) % kSpreadSteps) * step - kSpreadMetres;
    const BinPoint shift = at(east, north);
    // at() gives an absolute position, so the centre is subtracted to leave only the offset.
    copy.at = {copy.at.x + shift.x - origin.x, copy.at.y + shift.y - origin.y};
    copy.name += " " + std::to_string(n + 1);
    copy.phone = phoneNumber(pois.size());
    pois.push_back(std::move(copy));
  }
}

double latitudeOf(const TownPoi& poi) { return kavio::DegreesFromMapUnits(poi.at.y); }
double longitudeOf(const TownPoi& poi) { return kavio::DegreesFromMapUnits(poi.at.x); }

poiwrite::QuickRecord quickRecord(const TownPoi& poi) {
  // Filled by position, so the order must follow the record's fields.
  return {latitudeOf(poi), longitudeOf(poi), poi.code,  poi.name, poi.name, poi.street, {},
          poi.city,        kCountry,         poi.phone, {}};
}

poiwrite::PoiRecord poiRecord(const TownPoi& poi, const std::string& distance) {
  return {latitudeOf(poi), longitudeOf(poi), poi.name,  poi.name, poi.street, {},
          poi.city,        kCountry,         poi.phone, {},       distance};
}

void addPoiSection(const std::vector<TownPoi>& pois, inxwrite::Index* index) {
  for (const auto& category : kCategoryNames) {
    inxwrite::PoiCategoryEntry entry{category.name, {}};
    for (const TownPoi& poi : pois)
      if (poi.code == category.code) entry.pois.push_back({poi.name, poi.key, poi.word});
    // Appends to the index, so a second call would add the categories again.
    if (!entry.pois.empty()) index->poiCategories.push_back(std::move(entry));
  }
}

bool writeQuickFiles(const std::string& base, const std::vector<TownPoi>& pois, std::string* error) {
  for (const poiwrite::QuickCategory& category : poiwrite::kQuickCategories) {
    std::vector<poiwrite::QuickRecord> records;
    for (const TownPoi& poi : pois)
      if (poi.code == category.code) records.push_back(quickRecord(poi));
    if (records.empty()) continue;
    const std::string path = base + category.extension, bytes = poiwrite::QuickCategoryFile(std::move(records));
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A failed open is caught here too, because writing to an unopened stream sets its error
    // state. Files of earlier categories stay on disk.
    if (!out) return *error = "cannot write " + path, false;
  }
  return true;
}

}  // namespace townmap
