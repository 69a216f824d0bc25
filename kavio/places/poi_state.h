// Points of interest as the map view keeps them: the category table read from the category
// list, one found set per category (its shown flag and its points), and the list being shown
// or found under the stylus.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/cstring.h"
#include "platform/types.h"

// The category list offers at most this many rows.
inline constexpr int kMaxPoiCategories = 97;

struct PoiCategory {
  CString code;  // "AllCategories" for the row of every category
  CString name;
  UINT icon = 0;
};

// Points of interest in map units, with each one's text from its name on.
struct PoiList {
  std::vector<int32_t> latitudes;
  std::vector<int32_t> longitudes;
  std::vector<CString> names;
};

struct FoundPoiSet {
  int shown = 0;
  PoiList pois;
};

struct PoiState {
  std::vector<PoiCategory> categories;
  // Set i belongs to row i of the category table.
  std::array<FoundPoiSet, kMaxPoiCategories> sets;
  // 1 after a load, 0 after clearing; Clear > "POIs Found" is enabled by it.
  int shown = 0;
  PoiList current;
};
