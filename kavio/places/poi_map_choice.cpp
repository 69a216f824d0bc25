/*
 * Picks the open map for a search near a place, passing over highway maps, which are recognised by
 * "Hwy_" in their path or name. Both choosers return a 0-based index into mapPaths, or nothing
 * when no map fits.
 */
#include "places/poi_map_choice.h"

#include <algorithm>

namespace kavio {

namespace {

constexpr LPCTSTR kHighwayMapName = u"Hwy_";
constexpr LPCTSTR kHighwayMapFile = u"\\Hwy_";
constexpr LPCTSTR kHighwayMapHostFile = u"/Hwy_";

// Paths come with either separator: device paths use "\", host paths "/".
int NameStart(const CString& path) { return std::max(path.ReverseFind(u'\\'), path.ReverseFind(u'/')) + 1; }

bool IsHighwayMapPath(const CString& path) {
  // The separator is part of the match: "/maps/Hwy_1" counts as a highway map, "/maps/OldHwy_1"
  // does not.
  return path.Find(kHighwayMapFile) >= 0 || path.Find(kHighwayMapHostFile) >= 0;
}

}  // namespace

std::optional<int> MapOfPickedRoads(std::span<const uint32_t> sourceNumbers, std::span<const CString> mapPaths) {
  for (const uint32_t source : sourceNumbers) {
    // Source numbers count from 1, so 3 means mapPaths[2]; 0 or a number past the open maps is
    // passed over.
    if (source < 1 || source > mapPaths.size()) continue;
    const int map = static_cast<int>(source) - 1;
    if (!IsHighwayMapPath(mapPaths[static_cast<size_t>(map)])) return map;
  }
  return std::nullopt;
}

std::optional<int> MapOfNamesAtPoint(std::span<const CString> namesAtPoint, std::span<const CString> mapPaths) {
  const auto name = std::find_if(namesAtPoint.begin(), namesAtPoint.end(),
                                 [](const CString& n) { return n.Find(kHighwayMapName) < 0; });
  // Only the first name that is not a highway map is looked up; later names are not tried when it
  // is not open.
  if (name == namesAtPoint.end()) return std::nullopt;
  for (size_t map = 0; map < mapPaths.size(); ++map) {
    const CString& path = mapPaths[map];
    if (path.Mid(NameStart(path)).CompareNoCase(*name) == 0) return static_cast<int>(map);
  }
  return std::nullopt;
}

CString QuickFileBase(const CString& mapPath) {
  const int dot = mapPath.ReverseFind(u'.');
  return dot < 0 ? mapPath : mapPath.Left(dot);
}

}  // namespace kavio
