// The street roads of a map as the map itself holds them, read on a reader of the test's own
// over the whole map: what the address tests compare the program's lists with.
#pragma once

#include <geodex.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace addresstest {

using FeatureId = std::tuple<uint32_t, uint32_t, uint32_t>;  // key, part, feature

inline uint32_t Word(const RouteRecord& r, int i) { return reinterpret_cast<const uint32_t*>(&r)[i]; }

inline FeatureId Id(Geodexer* reader, const RouteRecord& r) {
  uint32_t source = 0, key = 0, part = 0, feature = 0;
  EXPECT_EQ(TgxFeatureIDExport(reader, r, &source, &key, &part, &feature), 1);
  return {key, part, feature};
}

// The city of a road's place attribute: its text up to the first backslash.
inline std::string PlaceOf(Geodexer* reader, const RouteRecord& road) {
  char code[6], value[51], text[251];
  for (int index = 0;; ++index) {
    if (TgxFeatureOneAttr(reader, Word(road, 0), Word(road, 1), Word(road, 2), Word(road, 3), index, code, value,
                          text) < 1)
      return {};
    if (std::strlen(code) >= 3 && code[1] == '2' && code[2] == '1') {
      const std::string place = text;
      return place.substr(0, place.find('\\'));
    }
  }
}

struct MapRoad {
  std::string street;  // the name as the map writes it, 8-bit
  std::string place;   // PlaceOf
  FeatureId id;
};

// Every street road of the map once, in the order the walk meets them.
inline std::vector<MapRoad> MapRoads(const std::string& map) {
  constexpr int32_t kArenaBytes = 4 << 20;
  constexpr uint32_t kLineClass = 1;
  Geodexer* reader = GeodexerCreate(nullptr, nullptr);
  EXPECT_NE(reader, nullptr);
  if (!reader) return {};
  GeodexerOpen(reader, map.c_str(), kArenaBytes);
  BinPoint low{}, high{};
  TgxBinReaderRect(reader, &low, &high);
  TgxBinReaderRectLimit(reader, low.x, low.y, high.x, high.y);
  GeodexerCatFilter(reader, kLineClass, "7");
  GeodexerReset(reader);
  std::vector<std::pair<std::string, RouteRecord>> pieces;
  char code[6], name[51], value[251];
  RouteRecord piece{};
  BinPoint* points = nullptr;
  for (;;) {
    const int32_t n = TgxBinReaderNextFeature(reader, code, name, value, nullptr, &piece, &points);
    if (n == 0 || n == -3 || n == -127) break;
    if (n > 0 && code[1] == '7' && code[2] == '1') pieces.emplace_back(value, piece);
  }
  std::vector<MapRoad> roads;
  std::set<FeatureId> seen;
  for (const auto& [street, p] : pieces) {
    const FeatureId id = Id(reader, p);
    if (seen.insert(id).second) roads.push_back({street, PlaceOf(reader, p), id});
  }
  GeodexerDestroy(reader);
  return roads;
}

}  // namespace addresstest
