// The parts of node expansion that the map-record and the connectivity-file
// branches share.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "expand_node.h"
#include "feature_walk.h"
#include "route_attributes.h"
#include "turn_evaluation.h"

namespace pathwerk {

// The walked link from a node in step: fills the successor's geometry.
struct WalkedLink {
  WalkEnd end;
  int32_t length = 0;
};

// The index of the current link's own end among the candidates gathered at
// its node (that end leaves the node towards the link's other end), or -1.
int32_t incomingLink(const std::vector<TurnCandidate>& candidates, const Successor& current, int32_t nodePosition,
                     bool forward);

// The successor that candidate c names once walked: forward it leaves the
// node and arrives at the walk's end, backward it arrives at the node.
// 0 or -128.
int32_t fillSuccessor(const TurnCandidate& c, const WalkedLink& walked, const ExpandRequest& request,
                      const BinPoint& node, bool timeMode, Successor* out);

// The turn cost of an admitted candidate, or -1 when its verdict or the
// cost model keeps it out.
int32_t admittedTurnCost(const RouteContext* ctx, const TurnCandidate& c);

// Time mode: *out = the link's time plus the turn cost, the running time of
// the path kept within the 32-bit range: 0 or -15.
int32_t addRunningTime(const ExpandRequest& request, int32_t turnCost, int32_t linkTime, int32_t* out);

// Adds the candidate's items for its travel to the successor's condition
// list when the request carries an allocator: 0 or a negative code.
int32_t addConditions(const ExpandRequest& request, const TurnCandidate& c, Successor* s);

// EvaluateLink over attributes that readTravel puts into its scratch.
int32_t evaluateLinkTravel(RouteContext* ctx, const std::function<int32_t(AttributeScratch*)>& readTravel, bool along,
                           int32_t length, int32_t timeCost, int32_t iterationLimit, TravelHalf* out,
                           int32_t* outTimeCost);

// ExpandNode from the attached connectivity file: 1 with *count successors
// when the file serves the request, 0 when it does not (no file, a level
// it does not serve, or a node it does not hold, as a seed's may be), or a
// negative code.
int32_t connExpandNode(RouteContext* ctx, const Successor& current, const ExpandRequest& request, Successor* out,
                       int32_t* timeCosts, int32_t* costs, int32_t capacity, int32_t* count);

}  // namespace pathwerk
