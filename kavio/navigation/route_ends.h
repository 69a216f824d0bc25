// The two ends of a route before a search: the roads near a GPS position, the checks of
// the ends' maps (continent, map version, country) and the control block edits that follow
// from them. Plain functions over the handles; the map view calls them.
#pragma once

#include <cstdint>
#include <vector>

#include <geodex.h>
#include <pathwerk.h>

#include "navigation/route_driver.h"
#include "navigation/route_request.h"
#include "navigation/route_state.h"
#include "ui/afxwin.h"

// The reader's category filter that keeps the roads for a nearest-road search.
constexpr uint32_t kRoadFilterSelector = 'R';
constexpr const char* kRoadFilterText = "7";

// Roads near (x, y) under the current filters: the radius grows by 280 map units up to the limit (500: twelve radii,
// up to 3360); above 10 mph only roads along the course count. Fills `out` (room for 25)
// and returns the number found at the first radius that finds any, 0 for none.
int FindRoadsNear(Geodexer* reader, int32_t x, int32_t y, int limit, double speedMph, double courseDeg,
                  RouteRecord* out);

// The engine's records of the road hits as a route end: for each hit (a position on a segment,
// as the nearest-road search gives it) the records from which a route leaves it (leaving) or
// reaches it, each with its share of the segment from the position, both directions of a
// two-way road unless a course fixed the hit's. Fills `end.candidates` while two more fit and
// returns their number.
int RouteEndRecords(Geodexer* reader, const RouteRecord* hits, int hitCount, bool leaving, RouteEnd& end);

// The route start at a fix (x, y) with its speed and course: the roads near it as
// FindRoadsNear finds them (`hits`) and the records by which a route leaves them (`origin`),
// both with the fix as their point. The hits themselves are no origin: the engine reads their
// flags as whole segments and refuses them on the destination's road. The number of origin
// records, 0 when no road is near.
int OriginAtFix(Geodexer* reader, BinPoint fix, int limit, double speedMph, double courseDeg, RouteEnd& hits,
                RouteEnd& origin);

// The value of the feature's first non-empty place attribute, up to its first backslash;
// empty when it has none.
CString FeaturePlaceCode(Geodexer* reader, const RouteRecord& record);

// The route-end flags of the two ends (the first candidate of each), 1 when a route may be
// searched; 0 for an end without candidates, on a map no longer in the list or without
// readable points, and for ends on two continents (after its message).
int CheckRouteEnds(Geodexer* reader, const RouteEnd& origin, const RouteEnd& destination,
                   const std::vector<CString>& mapPaths, RouteNotices& notices, uint8_t* endFlags);

// Adjusts the route handle's control block for the ends and the open maps.
void ApplyControlEdits(uint8_t endFlags, const RouteRequest& request, RouteContext* route,
                       const std::vector<CString>& mapPaths);
