// The sample town's numbered blocks as map features: each block's whole feature, found at the
// middle of its first segment.
#pragma once

#include <geodex.h>

#include <string>
#include <vector>

#include "town_layout.h"

namespace town_blocks {

inline constexpr int32_t kNearRadius = 20;
inline constexpr int kRoom = 4;

inline RouteRecord BlockFeature(Geodexer* reader, const townmap::HouseBlock& block) {
  const BinPoint p{(block.points[0].x + block.points[1].x) / 2, (block.points[0].y + block.points[1].y) / 2};
  GeodexerCatFilter(reader, 'R', "7");
  RouteRecord found[kRoom];
  int32_t overflow = 0;
  RouteRecord whole{};
  if (TgxBinFeatureNearest(reader, p.x, p.y, kNearRadius, 0, -1, found, kRoom, &overflow) < 1) return whole;
  TgxFeatureID(reader, found[0], &whole);
  return whole;
}

// The blocks of one street of one place, west or south end first.
inline std::vector<const townmap::HouseBlock*> StreetBlocks(const townmap::GeneratedMap& town, const std::string& city,
                                                            const std::string& street) {
  std::vector<const townmap::HouseBlock*> blocks;
  for (const auto& b : town.houses) {
    if (b.city == city && b.street == street) blocks.push_back(&b);
  }
  return blocks;
}

}  // namespace town_blocks
