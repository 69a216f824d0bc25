// One step in the network from a point of a feature: the next node along
// it, and the link ends that meet at the point.
#include <algorithm>
#include <memory>

#include "expand_node.h"
#include "export_guard.h"
#include "feature_walk.h"
#include "held_record_guard.h"
#include "internal_error.h"
#include "quadix.h"
#include "route_attributes.h"
#include "turn_evaluation.h"

namespace pathwerk {

namespace {

// Answers two questions about a single step in the network, through C entry points that run their
// work under guardHandle. Both refresh the source boxes, hold the record to check the feature and
// turn the position into a record point, then fetch the node table linked from the record's own
// key level upwards. nextNode passes that table to NodeTableWalk and returns a position, while
// linkEndsAt passes it to GatherCoincident and packs the candidates into link words.
constexpr int32_t kTopLevel = 15;
constexpr uint32_t kCallerLinkBits = 0xf0000000u;  // bits 28-31 stay as the caller had them

int32_t keyLevelOf(const RecordRef& ref) { return std::max(QuadixF1(ref.key), 0); }

// The record point at a feature position, or -2 when it is no point of the
// feature.
int32_t pointAt(HeldRecord* held, uint32_t feature, int32_t position) {
  const int32_t entry = fTgxRecFeaturePoint(held, feature, static_cast<uint32_t>(position));
  if (entry < 0 || !fTgxRecFeaturePointIsPoint(static_cast<uint32_t>(entry))) return PATHWERK_ERR_ARGUMENT;
  return entry;
}

int32_t nextNode(RouteContext* ctx, const RecordRef& ref, int32_t feature, int32_t position, int32_t direction,
                 int32_t level) {
  if (feature < 0 || position < 0 || level < 0 || (direction != 1 && direction != -1)) return PATHWERK_ERR_ARGUMENT;
  const int32_t refreshed = refreshSourceBoxes(ctx);
  if (refreshed < 0) return refreshed;
  HeldRecordGuard held(ctx->reader, ref);
  if (held.result() < 0) return held.result();
  // A missing record and a feature number past the end give the same argument error; held.get() is
  // reached only when there is a record.
  if (!held || feature >= fTgxRecNFeatures(held.get())) return PATHWERK_ERR_ARGUMENT;
  const uint32_t f = static_cast<uint32_t>(feature);
  auto scratch = std::make_unique<AttributeScratch>();
  const int32_t read = readFeatureTravel(ctx, held.get(), f, scratch.get());
  if (read < 0) return read;
  const int32_t own = (direction > 0 ? scratch->travel.along : scratch->travel.against).level;
  // Tested before the comparison with level, because a closed direction, say -1 against a level of
  // 0, would otherwise be reported as a bad argument.
  if (own < 0) return PATHWERK_ERR_DIRECTION;
  if (own < level) return PATHWERK_ERR_ARGUMENT;
  const int32_t point = pointAt(held.get(), f, position);
  if (point < 0) return point;
  PinnedTable table;
  const int32_t got = NodeTableGet(ctx, ref, keyLevelOf(ref), &table);
  if (got < 1) return got < 0 ? got : internalError();
  WalkEnd end;
  const int32_t walked = NodeTableWalk(ctx, held.get(), table.view(), f, position, direction, level, &end);
  if (walked < 0) return walked;
  // The feature's end is no node of its own here: that is the -1 answer.
  return walked == 1 ? end.position : -1;
}

// Returns how many link ends meet at the point, even when that exceeds max: with 5 ends and a max
// of 3, three are written and 5 is returned. A null out is accepted with a max of 0, which gives
// the count alone.
int32_t linkEndsAt(RouteContext* ctx, const NodeIdentity& id, int32_t level, NodeIdentity* out, int32_t max) {
  if (level < 0 || level > kTopLevel || (!out && max > 0) || max < 0) return PATHWERK_ERR_ARGUMENT;
  const int32_t refreshed = refreshSourceBoxes(ctx);
  if (refreshed < 0) return refreshed;
  const uint32_t feature = id.linkWord & kLinkFeatureMask;
  const int32_t position = static_cast<int32_t>((id.linkWord >> kLinkPositionShift) & kLinkPositionMask);
  int32_t point = -1;
  {
    // Only the point number is needed from the record, so the hold ends with this block, unlike in
    // nextNode, where the walk still reads the record.
    HeldRecordGuard held(ctx->reader, id.ref);
    if (held.result() < 0) return held.result();
    if (!held || static_cast<int32_t>(feature) >= fTgxRecNFeatures(held.get())) return PATHWERK_ERR_ARGUMENT;
    point = pointAt(held.get(), feature, position);
    if (point < 0) return point;
  }
  PinnedTable table;
  const int32_t got = NodeTableGet(ctx, id.ref, keyLevelOf(id.ref), &table);
  if (got < 1) return got < 0 ? got : internalError();
  if (static_cast<uint32_t>(point) >= table.view().header().pointCount) return internalError();
  std::vector<TurnCandidate> ends;
  DirectionCounters counters;
  const int32_t gathered =
      GatherCoincident(ctx, id.ref, table.view(), static_cast<uint32_t>(point), level, &ends, &counters);
  // Memory and internal errors pass through; any other result below 1, including 0, becomes an
  // internal error.
  if (gathered < 1)
    return gathered == PATHWERK_ERR_MEMORY || gathered == PATHWERK_ERR_INTERNAL ? gathered : internalError();
  // Gathering lists each feature's way along the point order before its
  // way against it, and only the ways the feature has at the point.
  int32_t n = 0;
  for (const TurnCandidate& c : ends) {
    // A wider position would spill into the bits above its field. Ends past max are tested too, so
    // a call that only counts can also fail here.
    if (c.position > kLinkPositionMask) return internalError();
    if (n < max) {
      NodeIdentity& e = out[n];
      e.ref = c.ref;
      // The old word is read first, so the caller must have set linkWord in the elements it
      // passes: from 0xa0000005 only 0xa0000000 is kept.
      e.linkWord = (e.linkWord & kCallerLinkBits) | c.feature |
                   (static_cast<uint32_t>(c.position) << kLinkPositionShift) | (c.step > 0 ? kLinkAlong : 0);
    }
    ++n;
  }
  return n;
}

}  // namespace

}  // namespace pathwerk

using namespace pathwerk;

extern "C" int32_t PathwerkF1(RouteContext* handle, const RecordRef* ref, int32_t feature, int32_t position,
                              int32_t direction, int32_t level) {
  return guardHandle(handle, [&]() -> int32_t {
    if (!ref) return PATHWERK_ERR_ARGUMENT;
    return nextNode(handle, *ref, feature, position, direction, level);
  });
}

// Only id is tested here; linkEndsAt checks out and max together, since whether out may be null
// depends on max.
extern "C" int32_t PathwerkF2(RouteContext* handle, const NodeIdentity* id, int32_t level, NodeIdentity* out,
                              int32_t max) {
  return guardHandle(handle, [&]() -> int32_t {
    if (!id) return PATHWERK_ERR_ARGUMENT;
    return linkEndsAt(handle, *id, level, out, max);
  });
}
