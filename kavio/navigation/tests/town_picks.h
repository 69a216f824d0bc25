// Route ends on the sample town as a pick on the map leaves them, for the tests that
// drive routes on the running program.
#pragma once

#include <algorithm>
#include <cstdint>

#include "frame/map_view.h"
#include "town_layout.h"

namespace kaviotest {

inline constexpr int32_t kPickRadius = 1000;
// The route option No Hwy: the town's motorway then has no way in, so a route to it fails.
inline constexpr int kNoHighwayOption = 2;

// The roads near a point of the town (metres east and north of its centre).
inline RouteEnd RoadsAt(CMapView* view, double east, double north) {
  const BinPoint p = townmap::at(east, north);
  GeodexerCatFilter(view->reader, 'R', "7");
  int32_t overflow = 0;
  RouteEnd end;
  end.count = std::max(
      0, TgxBinFeatureNearest(view->reader, p.x, p.y, kPickRadius, 0, -1, end.candidates, kMaxCandidates, &overflow));
  end.point = p;
  return end;
}

}  // namespace kaviotest
