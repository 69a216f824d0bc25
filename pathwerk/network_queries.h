// Questions about the link network around one feature that need no search:
// the walk to the next node in a map record, the box of a radius around a
// node, and the link ends at a record's end in connection order.
#pragma once

#include <cstdint>
#include <vector>

#include "route_context.h"
#include "turn_evaluation.h"

namespace pathwerk {

// Whether p lies in box: x0 <= x <= x1 and y0 < y <= y1 (a point on the
// southern edge lies outside).
inline bool insideBox(const BinRect& box, const BinPoint& p) {
  return box.x0 <= p.x && p.x <= box.x1 && box.y0 < p.y && p.y <= box.y1;
}

// The box of radius around node: y within radius, x within radius divided by
// the cosine of the node's latitude. Where the cosine is not positive (at
// the poles) or the quotient leaves the 32-bit range, the box spans every x.
BinRect radiusBox(const BinPoint& node, int32_t radius);

// Walks feature of a held record from start in step (+1 or -1) to the next
// point that is a node of level, follows a stretch with manoeuvre items (as
// node expansion's links end there), leaves box (when given) or ends the feature:
// that point's feature position; -1 when no point follows start; -128 on an
// inconsistency. Uses the record's node table when the cache holds it, else
// counts the features at each point in the record; either way a point is
// also a node where another record around it has one of the level there.
int32_t MapRecordWalk(RouteContext* ctx, HeldRecord* record, const RecordRef& ref, uint32_t feature, int32_t start,
                      int32_t step, int32_t level, const BinRect* box);

// The passes of features of level (open that far one way or the other)
// through point of a held record, counting at most to limit; -128 on an
// inconsistency. A feature through the point twice counts twice.
int32_t CountFeaturesAtPoint(RouteContext* ctx, HeldRecord* record, uint32_t point, int32_t level, int32_t limit);

// Sorts the link ends gathered at a record's end by record, feature, point
// and step, and keeps one of each link end: 1, or -128 when two entries for
// one link end disagree in what gathering read for them.
int32_t sortConnectionCandidates(std::vector<TurnCandidate>* candidates);

}  // namespace pathwerk
