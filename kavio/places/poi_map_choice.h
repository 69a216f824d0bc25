// Which open map a point-of-interest search near a place reads: the map of the first picked
// road that is not a highway overview map, else the open map the catalogues place the point
// in. Plain functions over the picked roads' source numbers and the maps' paths.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "platform/cstring.h"

namespace kavio {

// The open map (0-based) of the first source number (1-based, 0 for a road the reader could
// not name) that names an open map other than a highway map.
std::optional<int> MapOfPickedRoads(std::span<const uint32_t> sourceNumbers, std::span<const CString> mapPaths);

// The open map whose file name equals, ignoring case, the first of `namesAtPoint` that is not
// a highway map; nothing when that name is not open or no name qualifies.
std::optional<int> MapOfNamesAtPoint(std::span<const CString> namesAtPoint, std::span<const CString> mapPaths);

// A map's path up to its last "." (the whole path without one), to which the quick category
// files' extensions are added.
CString QuickFileBase(const CString& mapPath);

}  // namespace kavio
