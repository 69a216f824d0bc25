/*
 * Reads points and roads back out of a built map. Both public functions open the map, scan all its
 * identifiers, pick features by the code of their first triple and copy what they need into plain
 * structs, so the results don't depend on the reader, which is destroyed on return. After a
 * failure in mid-scan, the output vector still holds the entries read before it.
 */
#include "map_streets.h"

#include <memory>

#include "geodex.h"

namespace townmap {

namespace {

constexpr int32_t kArenaBytes = 4 << 20;
// Puts the part number above the low 24 bits, which hold the feature index: part 2, feature 5
// gives 0x02000005.
constexpr int kPartShift = 24;
constexpr const char* kRoadCode = "71";
constexpr const char* kPlaceCode = "21";
constexpr size_t kCodeTypeAt = 1;

struct Triple {
  char code[GEODEX_CODE_SIZE] = {}, name[GEODEX_NAME_SIZE] = {}, value[GEODEX_VALUE_SIZE] = {};
};

// The index-th triple of the feature; false past its last one.
bool tripleOf(Geodexer* reader, const RouteRecord& rec, int index, Triple* out) {
  // The reader's functions take the identifier as four separate words, so the record is viewed as
  // 32-bit values; this relies on its first 16 bytes being those words.
  const auto* w = reinterpret_cast<const uint32_t*>(&rec);
  return TgxFeatureOneAttr(reader, w[0], w[1], w[2], w[3], index, out->code, out->name, out->value) > 0;
}

// Skips the priority digit and compares just two characters, so one-way roads such as "371+" match
// "71" as well.
bool isType(const Triple& t, const char* type) { return std::string(t.code).compare(kCodeTypeAt, 2, type) == 0; }

// "<p>30" and "<p>40": a point of interest, a service for drivers.
bool isInterestPoint(const Triple& t) {
  // The exact length shuts out codes that carry a sign or further characters.
  const std::string code = t.code;
  return code.size() == 3 && (code[kCodeTypeAt] == '3' || code[kCodeTypeAt] == '4') && code[2] == '0';
}

using Reader = std::unique_ptr<Geodexer, void (*)(Geodexer*)>;

Reader openMap(const std::string& path, std::string* error) {
  Reader reader(GeodexerCreate(nullptr, nullptr), GeodexerDestroy);
  if (!reader || GeodexerOpen(reader.get(), path.c_str(), kArenaBytes) != 1) {
    *error = "cannot open " + path;
    // Destroys the reader when opening failed, so callers only have to test for null.
    reader.reset();
  }
  return reader;
}

}  // namespace

bool readMapPoints(const std::string& path, std::vector<MapPoint>* out, std::string* error) {
  out->clear();
  const Reader reader = openMap(path, error);
  if (!reader) return false;
  GeodexerScanAllIDs(reader.get());
  RouteRecord rec;
  while (GeodexerNextID(reader.get(), &rec) == 1) {
    Triple first;
    if (!tripleOf(reader.get(), rec, 0, &first) || !isInterestPoint(first)) continue;
    MapPoint point{first.name, first.value, 0, 0, {}};
    uint32_t source = 0, part = 0, feature = 0;
    const auto* w = reinterpret_cast<const uint32_t*>(&rec);
    BinPoint* points = nullptr;
    if (TgxFeatureIDExport(reader.get(), rec, &source, &point.key, &part, &feature) != 1 ||
        TgxBinFeaturePoints(reader.get(), w[0], w[1], w[2], w[3], &points) < 1)
      return *error = "no identifier or point for " + point.name, false;
    point.word = part << kPartShift | feature;
    // Keeps the first point only, copied out before the scan moves on.
    point.at = points[0];
    out->push_back(std::move(point));
  }
  return true;
}

bool readMapRoads(const std::string& path, std::vector<MapRoad>* out, std::string* error) {
  out->clear();
  const Reader reader = openMap(path, error);
  if (!reader) return false;
  GeodexerScanAllIDs(reader.get());
  RouteRecord rec;
  while (GeodexerNextID(reader.get(), &rec) == 1) {
    Triple first;
    if (!tripleOf(reader.get(), rec, 0, &first) || !isType(first, kRoadCode)) continue;
    MapRoad road{first.value, {}, 0, 0};
    Triple t;
    // Triple 0 is the road's own, so the search starts at 1. It ends at the first place attribute,
    // and a road without one keeps an empty city.
    for (int index = 1; tripleOf(reader.get(), rec, index, &t); ++index) {
      if (!isType(t, kPlaceCode)) continue;
      const std::string city = t.value;
      // "Espoo\\\\Etelä-Suomi" becomes "Espoo"; without a backslash, find returns npos and the
      // whole text is kept.
      road.city = city.substr(0, city.find('\\'));
      break;
    }
    uint32_t source = 0, key = 0, part = 0, feature = 0;
    if (TgxFeatureIDExport(reader.get(), rec, &source, &key, &part, &feature) != 1)
      return *error = "no identifier for the road " + road.name, false;
    road.key = key;
    road.word = part << kPartShift | feature;
    out->push_back(std::move(road));
  }
  return true;
}

}  // namespace townmap
