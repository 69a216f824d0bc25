// A generated road grid for the reader's tests and benchmarks: nodes every
// `spacing` units, each block between two neighbouring nodes one road
// feature of three points (its middle point halfway), every third block
// with a text switch before its middle point. Roads go east or north from
// their first node and sit in the level-0 record of that node's cell.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "quadix.h"
#include "tgx_writer.h"

namespace road_grid {

struct Grid {
  int32_t nodes = 10;     // per side
  int32_t spacing = 400;  // at most 1024, so a block stays in its key's cell
  int32_t originX = 18000000;
  int32_t originY = 44000000;
  bool compressed = false;

  BinPoint node(int32_t i, int32_t j) const { return BinPoint{originX + i * spacing, originY + j * spacing}; }
  int32_t featureCount() const { return 2 * nodes * (nodes - 1); }
};

// Main streets (every fifth) carry priority 1, the others priority 2; all
// are roads of subcategory 2 or 3.
inline bool isMainStreet(int32_t street) { return street % 5 == 0; }

inline tgxwrite::MapSpec buildMap(const Grid& g) {
  std::map<uint32_t, tgxwrite::Part> parts;
  int32_t block = 0;
  for (int32_t street = 0; street < g.nodes; ++street) {
    for (int32_t b = 0; b + 1 < g.nodes; ++b) {
      for (const bool eastward : {true, false}) {
        const BinPoint from = eastward ? g.node(b, street) : g.node(street, b);
        const BinPoint to = eastward ? g.node(b + 1, street) : g.node(street, b + 1);
        const BinPoint middle{(from.x + to.x) / 2, (from.y + to.y) / 2};
        const bool main = isMainStreet(street);
        const std::string code = main ? "121" : "231";
        const std::string name = (eastward ? "East " : "North ") + std::to_string(street);
        tgxwrite::Feature f{main ? 0x201u : 0x402u, {code, name, std::to_string(b)}, {}};
        f.items.push_back({false, {from.x, from.y}, {}});
        if (block % 3 == 0) f.items.push_back({true, {}, {code, name, std::to_string(b) + "m"}});
        f.items.push_back({false, {middle.x, middle.y}, {}});
        f.items.push_back({false, {to.x, to.y}, {}});
        parts[QuadixF4(&from, 0)].features.push_back(f);
        ++block;
      }
    }
  }
  tgxwrite::MapSpec map;
  map.compressed = g.compressed;
  for (auto& [key, part] : parts) {
    tgxwrite::Record record;
    record.key = key;
    record.parts.push_back(std::move(part));
    map.records.push_back(std::move(record));
  }
  return map;
}

}  // namespace road_grid
