// The streets of a built map as the address index names them: each road
// feature read back through the map reader, with the identifier the reader
// exports for it, so that an index written from them matches the map byte
// for byte without the program's own index code.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "quadix.h"

namespace townmap {

struct MapRoad {
  std::string name;   // the road's third text, 8-bit as stored
  std::string city;   // its place attribute's text up to the first backslash
  uint32_t key = 0;   // the key of the feature's record
  uint32_t word = 0;  // part << 24 | feature index
};

// Every road feature ("<p>71") of the map at `path`, in the reader's scan
// order; false with a message when the map cannot be opened or a feature's
// identifier cannot be exported.
bool readMapRoads(const std::string& path, std::vector<MapRoad>* out, std::string* error);

// A point feature of the places-of-interest and driver-services rows: its kind (the first
// triple's name), its name (8-bit as stored), its identifier and its point.
struct MapPoint {
  std::string kind, name;
  uint32_t key = 0, word = 0;
  BinPoint at{};
};

// Every point feature of rows '3' and '4' of the map at `path`, in the reader's scan order.
bool readMapPoints(const std::string& path, std::vector<MapPoint>* out, std::string* error);

}  // namespace townmap
