// The least-cost route search and what it is built from.
#pragma once

#include <cstdint>

#include "expand_node.h"
#include "route_context.h"
#include "search_state.h"

namespace pathwerk {

// One try of a find: the record count of the route, 0 without a route, or a
// negative code (-15 asks for a retry with a larger cost shift).
int32_t SearchCore(RouteContext* ctx, const RouteRecord* origins, int32_t originCount, const RouteRecord* targets,
                   int32_t targetCount);

// Turns an origin (origin set) or target record of one segment into the
// entry of a link arriving at its last point: 0 with *usable, *cost and
// *timeCost, or a negative code. With memory the entry gets the condition
// list of its stretch from it.
int32_t SeedEndpoint(RouteContext* ctx, const RouteRecord& record, bool origin, bool* usable, Successor* entry,
                     int32_t* cost, int32_t* timeCost, SearchMemory* memory);
// The length of a feature's polyline from one position to another, or -128.
int32_t PolylineCost(HeldRecord* record, uint32_t feature, int32_t from, int32_t to);
// Looks for routes on the feature of an origin and a target: 0 (s.best and
// s.direct updated when one is cheaper) or a negative code.
int32_t DirectRoutes(SearchState& s, const RouteRecord* origins, int32_t originCount, const RouteRecord* targets,
                     int32_t targetCount);
// (length x factor) >> (8 + shift) by the rules of link costs: plain while
// it cannot overflow, else through 64 bits; -1 beyond 0x7fffffff.
int32_t ScaledCost(int32_t shift, int32_t length, int32_t factor);

// Writes the route of the search into the handle (array, count, cost):
// the record count or a negative code.
int32_t BuildRoute(SearchState& s, const RouteRecord* origins, const RouteRecord* targets);

// The length of a record array in the distance units of FcDistance, or -128.
int32_t RouteLength(Geodexer* reader, const RouteRecord* records, int32_t count);

// Where consolidation gets its shrunk array from (a seam for tests).
using RouteReallocFn = void* (*)(void*, size_t);
extern RouteReallocFn routeRealloc;

}  // namespace pathwerk
