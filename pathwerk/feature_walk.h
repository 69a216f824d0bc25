// Walking along a feature through the node tables to the next node of a
// level, and the lengths of such walks.
#pragma once

#include <cstdint>

#include "node_table.h"

namespace pathwerk {

struct WalkEnd {
  uint32_t pointIndex = 0;
  int32_t position = 0;  // feature position of the reached point
  BinPoint point{};
  int32_t steps = 0;
  // Coordinate sums: steps whose x difference is the larger go to the major-x
  // pair, the others to the major-y pair.
  uint64_t majorX = 0, minorY = 0, minorX = 0, majorY = 0;
  bool restricted = false;     // the last stretch walked carries restrictions
  bool inFinerRecord = false;  // the node is one only in a finer record
  FinerPoint finer{};
};

// Whether a walk at level that has just walked a stretch (restricted or
// not) to point stops there: 1, kStopsInFinerRecord when the node lies in
// the finer record put in finer, 0 when it walks on, or a negative code.
// The walk and the connectivity builder decide each point alike by it.
inline constexpr int32_t kStopsInFinerRecord = 2;
int32_t walkStopsAt(RouteContext* ctx, const NodeTableView& table, uint32_t point, bool restricted, int32_t level,
                    FinerPoint* finer);

// Walks from position in step (+1 or -1) to the next node of level: 1 when a
// node was reached, 0 when the feature ended first (end then holds its last
// point), or a negative code.
int32_t NodeTableWalk(RouteContext* ctx, HeldRecord* record, const NodeTableView& table, uint32_t feature,
                      int32_t position, int32_t step, int32_t level, WalkEnd* end);

// The slot of feature at position through point (0 when there is none).
uint32_t featureSlotAt(const NodeTableView& table, uint32_t point, uint32_t feature, uint32_t position);

// Distance coefficients at a latitude, and the length of a walk's sums.
struct DistanceScale {
  uint32_t a = 0, b = 0, c = 0, d = 0;
};
DistanceScale distanceScaleAt(int32_t latitude);
int32_t walkLength(const WalkEnd& end, const DistanceScale& scale);

// 1 when b lies on a's feature, in a's direction, between a's first point
// and the next node of level 0; else 0; or a negative code.
int32_t SameLinkAhead(RouteContext* ctx, const RouteRecord& a, const RouteRecord& b);

}  // namespace pathwerk
