// The least-cost route search and what it is built from.
#pragma once

#include <cstdint>

#include "expand_node.h"
#include "route_context.h"
#include "search_state.h"

namespace pathwerk {

// What each retry of a find that overflowed adds to the cost shift.
inline constexpr int32_t kRetryShift = 4;

// PathwerkFind on checked arrays: beginFind, then the tries with raised
// cost shifts; the record count, 0, or a negative code.
int32_t findRoute(RouteContext* ctx, const RouteRecord* origins, int32_t originCount, const RouteRecord* targets,
                  int32_t targetCount);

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
int32_t directRoutes(SearchState& s, const RouteRecord* origins, int32_t originCount, const RouteRecord* targets,
                     int32_t targetCount);

// The link a label stands for, as node expansion takes it.
Successor labelLink(const Label& label);

// Time mode: the two halves of a route meet at a node; whether they can be
// joined there depends on the times at which each link is travelled, which
// only the whole chain gives.

// One transition of a chain evaluated again.
struct ChainStep {
  bool found = false;
  bool usable = true;    // false: time-dependent without the second time flag
  bool secondOk = true;  // false: the second pair of time flags forbids it
  bool further = false;  // the link's further flag
  int32_t cost = 0;
  int32_t timeCost = 0;
};
// Re-evaluates the step from previous (null at a seed) to label over
// entry's link, travelled in the travel direction (forward, side 0) or
// against it, inside the time window (start, end): 0 with *out, or a
// negative code.
int32_t ChainTransition(SearchState& s, bool forward, Label* previous, const PredecessorEntry& entry, Label& label,
                        int32_t startTime, int32_t endTime, bool singlePass, int32_t passLimit, ChainStep* out);

struct Junction {
  int32_t fallbackSide = -1;  // the side the predecessor-chain search was used on
  bool found = false;
  int32_t cost = 0;
  int32_t timeCost = 0;
};
// Whether the side-0 and side-1 labels of a node can be joined, at what
// cost and time cost: 0 with *out, or a negative code (-31 when both
// chains would need the predecessor-chain search).
int32_t JunctionEvaluation(SearchState& s, Label* meeting0, Label* meeting1, int32_t passLimit, Junction* out);

// Among the up to three ways into every label of side's chain from start
// back to its seed, the cheapest chain whose transitions are all valid,
// counted on from the costs of other (the other half at the node). With
// follow set, the chain found is moved into slot 0 of its labels so that
// building the route follows it. 0 with *found, *cost and *timeCost, or a
// negative code.
int32_t PredecessorChainSearch(SearchState& s, bool follow, int32_t side, Label* start, Label* other, bool* found,
                               int32_t* cost, int32_t* timeCost);

// Writes the route of the search into the handle (array, count, cost):
// the record count or a negative code.
int32_t writeRoute(SearchState& s, const RouteRecord* origins, const RouteRecord* targets);

// The length of a record array in the distance units of FcDistance, or -128.
int32_t RouteLength(Geodexer* reader, const RouteRecord* records, int32_t count);

// Where consolidation gets its shrunk array from (a seam for tests).
using RouteReallocFn = void* (*)(void*, size_t);
extern RouteReallocFn routeRealloc;

}  // namespace pathwerk
