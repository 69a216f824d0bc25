// The links that meet a route record at one of its ends, each as a route
// record of its stretch next to the node.
#include <algorithm>
#include <memory>
#include <optional>
#include <tuple>

#include "export_guard.h"
#include "held_record_guard.h"
#include "internal_error.h"
#include "network_queries.h"
#include "quadix.h"
#include "route_attributes.h"

namespace pathwerk {

namespace {

constexpr int32_t kLastEnd = 1;
constexpr uint32_t kMaxNodePosition = 32767;
constexpr uint32_t kMaxRecordPosition = 0xffff;
constexpr int32_t kMaxRadius = 0x8000000;
// Connection mode lists every link end, closed directions included: the
// level filter of turn evaluation lets every level through.
constexpr int32_t kEveryLevel = -16;
// Gathering visits the records of every key level at the node.
constexpr int32_t kGatherLevel = 0;
constexpr int32_t kRadiusWalkLevel = 0;

auto linkEndKey(const TurnCandidate& c) {
  return std::make_tuple(c.ref.key, c.ref.source, c.ref.part, c.feature, c.pointIndex, c.position, c.step);
}

// The node at the record's end: its feature position and point, and the
// step in which the record's own end leaves it.
struct RecordEnd {
  uint32_t feature = 0;
  int32_t position = 0;
  uint32_t point = 0;
  BinPoint at{};
  int32_t ownStep = 0;
};

// Checks the record and finds its end's node: 1, or -13 when the record
// cannot be had, has no run or is closed its own way, or the reader's code.
int32_t locateRecordEnd(RouteContext* ctx, const RouteRecord& record, int32_t end, RecordEnd* out) {
  const bool along = RouteRecordIsForward(&record);
  out->feature = record.feature & ROUTE_FEATURE_MASK;
  out->position = end == kLastEnd ? record.lastPoint : record.firstPoint;
  // The record arrives at its last point and leaves its first one.
  out->ownStep = (end == kLastEnd) == along ? -1 : 1;
  if (record.firstPoint == record.lastPoint) return PATHWERK_ERR_DIRECTION;
  HeldRecordGuard held(ctx->reader, record.ref);
  if (held.result() < 0) return held.result();
  if (!held || static_cast<int32_t>(out->feature) >= fTgxRecNFeatures(held.get())) return PATHWERK_ERR_DIRECTION;
  auto scratch = std::make_unique<AttributeScratch>();
  const int32_t read = readFeatureTravel(ctx, held.get(), out->feature, scratch.get());
  if (read < 0) return read;
  if ((along ? scratch->travel.along : scratch->travel.against).level < 0) return PATHWERK_ERR_DIRECTION;
  const int32_t point = fTgxRecFeaturePoint(held.get(), out->feature, static_cast<uint32_t>(out->position));
  if (point < 0 || !fTgxRecFeaturePointIsPoint(static_cast<uint32_t>(point))) return PATHWERK_ERR_DIRECTION;
  out->point = static_cast<uint32_t>(point);
  if (fTgxRecPoint(held.get(), point, &out->at) < 1) return internalError();
  return 1;
}

// The link ends at the node with their verdicts, in connection order,
// without the record's own: 1 or a negative code.
int32_t connectedEnds(RouteContext* ctx, const RouteRecord& record, const RecordEnd& node, int32_t end,
                      std::vector<TurnCandidate>* out) {
  PinnedTable table;
  const int32_t got = NodeTableGet(ctx, record.ref, std::max(QuadixF1(record.ref.key), 0), &table);
  if (got < 1) return got < 0 ? got : internalError();
  DirectionCounters counters;
  const int32_t gathered = GatherCoincident(ctx, record.ref, table.view(), node.point, kGatherLevel, out, &counters);
  if (gathered < 0) return gathered;
  table.reset();
  TurnQuery query;
  query.forward = end == kLastEnd;
  query.level = kEveryLevel;
  for (size_t i = 0; i < out->size(); ++i) {
    const TurnCandidate& c = (*out)[i];
    if (compareRecordRefs(c.ref, record.ref) == 0 && c.feature == node.feature && c.position == node.position &&
        c.step == node.ownStep)
      query.incoming = static_cast<int32_t>(i);
  }
  if (query.incoming < 0) return internalError();
  const int32_t evaluated = EvaluateTurns(ctx, out, query, counters);
  if (evaluated < 0) return evaluated;
  return sortConnectionCandidates(out);
}

// Writes the connections of the candidates, at most max: their count or a
// negative code. One candidate record is held at a time (and, in radius
// mode, one neighbour inside the walk).
int32_t writeConnections(RouteContext* ctx, const std::vector<TurnCandidate>& candidates, int32_t end,
                         const BinRect* box, LinkConnection* out, int32_t max) {
  std::optional<HeldRecordGuard> held;
  RecordRef heldRef{};
  int32_t n = 0;
  for (const TurnCandidate& c : candidates) {
    if (n >= max) break;
    if (!held || compareRecordRefs(heldRef, c.ref) != 0) {
      held.reset();
      held.emplace(ctx->reader, c.ref);
      if (!*held) return internalError();
      heldRef = c.ref;
    }
    int32_t far = -1;
    if (box) {
      far = MapRecordWalk(ctx, held->get(), c.ref, c.feature, c.position, c.step, kRadiusWalkLevel, box);
      if (far < 0) return far == PATHWERK_ERR_INTERNAL ? far : internalError();
    } else if (fTgxRecFeatureNextPointSegDesc(held->get(), c.feature, c.position, c.step, &far, nullptr) < 0) {
      return internalError();
    }
    if (far < 0 || static_cast<uint32_t>(far) > kMaxRecordPosition) return internalError();
    const uint16_t farPosition = static_cast<uint16_t>(far);
    LinkConnection& lc = out[n++];
    lc.link.ref = c.ref;
    lc.link.feature = c.feature;
    lc.link.firstPoint = end == kLastEnd ? c.position : farPosition;
    lc.link.lastPoint = end == kLastEnd ? farPosition : c.position;
    lc.link.flags = ROUTE_FLAG_WHOLE;
    lc.heading = c.heading;
    lc.verdict = c.verdict;
    lc.level = static_cast<int8_t>(c.level(end == kLastEnd));
  }
  return n;
}

}  // namespace

int32_t sortConnectionCandidates(std::vector<TurnCandidate>* candidates) {
  std::vector<TurnCandidate>& cs = *candidates;
  std::stable_sort(cs.begin(), cs.end(),
                   [](const TurnCandidate& a, const TurnCandidate& b) { return linkEndKey(a) < linkEndKey(b); });
  std::vector<TurnCandidate> kept;
  for (TurnCandidate& c : cs) {
    if (!kept.empty() && linkEndKey(kept.back()) == linkEndKey(c)) {
      const TurnCandidate& first = kept.back();
      if (first.heading != c.heading || first.verdict != c.verdict || first.dirWord[kAlong] != c.dirWord[kAlong] ||
          first.dirWord[kAgainst] != c.dirWord[kAgainst])
        return internalError();
      continue;
    }
    kept.push_back(std::move(c));
  }
  cs = std::move(kept);
  return 1;
}

}  // namespace pathwerk

using namespace pathwerk;

extern "C" int32_t PathwerkFeatConnectRadius(RouteContext* handle, const RouteRecord* record, int32_t end,
                                             LinkConnection* out, int32_t max, int32_t /*mode*/, int32_t radius) {
  return guardHandle(handle, [&]() -> int32_t {
    if (!record || !out || max < 0 || (end != 0 && end != kLastEnd)) return PATHWERK_ERR_ARGUMENT;
    const int32_t refreshed = refreshSourceBoxes(handle);
    if (refreshed < 0) return refreshed;
    if ((end == kLastEnd ? record->lastPoint : record->firstPoint) > kMaxNodePosition) return PATHWERK_ERR_ARGUMENT;
    RecordEnd node;
    const int32_t located = locateRecordEnd(handle, *record, end, &node);
    if (located < 1) return located;
    if (max == 0) return 0;
    std::optional<BinRect> box;
    if (radius >= 1 && radius <= kMaxRadius) box = radiusBox(node.at, radius);
    std::vector<TurnCandidate> candidates;
    const int32_t connected = connectedEnds(handle, *record, node, end, &candidates);
    if (connected < 0) return connected;
    return writeConnections(handle, candidates, end, box ? &*box : nullptr, out, max);
  });
}
