// Node expansion: the links that may follow the current link, with their
// turns, lengths and costs; and the evaluation of one link's attributes.
#pragma once

#include <cstdint>

#include "condition_list.h"
#include "cost_arithmetic.h"
#include "route_context.h"

namespace pathwerk {

// A link in the travel direction, named by the node at which it arrives.
// The first eight fields are the node identity a search labels.
struct Successor {
  RecordRef ref{};
  uint32_t linkWord = 0;            // bits 0-13 feature, 14-26 arrival position, 27 along, 28-30 level reached at
  uint32_t flagWord = 0;            // bit 0 reached at a level below the link's own
  uint32_t connectivityOffset = 0;  // the feature's record in the connectivity file, 0 unknown
  uint32_t connectivityNode = 0;    // the arrival node's record there, 0 unknown
  // Made walking back from its arrival (backward expansion): the departure
  // node's record, found at the level in bits 28-30 of linkWord; else 0.
  uint32_t connectivityDeparture = 0;
  BinPoint end{};  // the arrival node
  ConditionEntry* conditions = nullptr;
  uint32_t departure = 0;  // feature position at which the link starts
  int32_t length = 0;
  int32_t costA = 0;
  int32_t costB = 0;
  uint32_t packed = 0;  // see kPacked... below
  // Where the handle keeps the prepared file node that the link's expansion
  // starts from, when known: a hint, checked before use.
  uint32_t preparedHint = kConnNoIndex;
};

inline constexpr uint32_t kLinkFeatureMask = 0x3fff;
inline constexpr int kLinkPositionShift = 14;
inline constexpr uint32_t kLinkPositionMask = 0x1fff;
inline constexpr uint32_t kLinkAlong = 1u << 27;
inline constexpr int kLinkLevelShift = 28;

// Bits of Successor::packed: bit 0 restricted, 1-4 level, 5-8 turn sector,
// 10-13 the time flags (in time mode only).
inline constexpr uint32_t kPackedRestricted = 1u << 0;
inline constexpr int kPackedLevelShift = 1;
inline constexpr int kPackedSectorShift = 5;
inline constexpr int kPackedTimeShift = 10;
inline constexpr uint32_t kPackedTimeMask = 15;                          // the four time flags, shifted down
inline constexpr uint32_t kPackedTimed = 1u << kPackedTimeShift;         // attributes depend on the time
inline constexpr uint32_t kPackedTimed2 = 1u << (kPackedTimeShift + 1);  // ... with the second time flag
inline constexpr uint32_t kPackedTimedB = 1u << (kPackedTimeShift + 2);
inline constexpr uint32_t kPackedTimedB2 = 1u << (kPackedTimeShift + 3);  // every seed in time mode

inline uint32_t successorFeature(const Successor& s) { return s.linkWord & kLinkFeatureMask; }
inline uint32_t successorArrival(const Successor& s) { return (s.linkWord >> kLinkPositionShift) & kLinkPositionMask; }
inline bool successorAlong(const Successor& s) { return (s.linkWord & kLinkAlong) != 0; }
inline int32_t successorSector(const Successor& s) { return (s.packed >> kPackedSectorShift) & 15; }
inline int32_t successorLevel(const Successor& s) { return (s.packed >> kPackedLevelShift) & 15; }

struct ExpandRequest {
  int32_t level = 0;    // search level
  bool forward = true;  // side 0 grows along the travel direction, side 1 against it
  bool strict = false;
  int32_t startTime = 0;  // running times of the path (time mode)
  int32_t endTime = 0;
  SearchAllocFn alloc = nullptr;  // with an allocator, successors get condition lists
  void* allocContext = nullptr;
};

// Lists the links that may follow current (forward: links leaving its
// arrival node; backward: links arriving at its departure node). costs[i]
// is the cost added on reaching successor i: forward the successor's own
// cost plus the turn, backward the current link's cost plus the turn. The
// number of successors (at most capacity), or a negative code.
int32_t ExpandNode(RouteContext* ctx, const Successor& current, const ExpandRequest& request, Successor* out,
                   int32_t* timeCosts, int32_t* costs, int32_t capacity);

// Starts loading the prepared node of the attached file that a link's
// expansion starts from (hint: its Successor::preparedHint), so that the
// wait for memory overlaps other work. Does nothing where the handle keeps
// no node.
void PrefetchExpansion(RouteContext* ctx, uint32_t hint);

// The attributes of one direction of a feature (time mode: refined over the
// link's time cost): 0 or a negative code.
int32_t EvaluateLink(RouteContext* ctx, HeldRecord* record, uint32_t feature, bool along, int32_t length,
                     int32_t timeCost, int32_t iterationLimit, TravelHalf* out, int32_t* outTimeCost);

}  // namespace pathwerk
