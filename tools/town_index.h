// The address index of a generated map, written from the map's own roads and
// settlements so that index and map agree (docs/tgx-tools.md, "The index file").
#pragma once

#include <string>

#include "index_writer.h"
#include "town_layout.h"

namespace townmap {

// The county that holds the sample town and its villages.
inline constexpr const char* kSampleCounty = "LEHTOMAA";

bool townIndex(const GeneratedMap& map, inxwrite::Index* out, std::string* error);

}  // namespace townmap
