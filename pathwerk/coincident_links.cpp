// The links of a level that a route record runs over, cut at the nodes
// either through the node tables or from the map record alone.
#include <algorithm>
#include <memory>
#include <utility>

#include "export_guard.h"
#include "feature_walk.h"
#include "held_record_guard.h"
#include "internal_error.h"
#include "network_queries.h"
#include "quadix.h"
#include "route_attributes.h"

namespace pathwerk {

namespace {

constexpr int32_t kTopLevel = 15;
constexpr int32_t kMaxRecordPosition = 0xffff;

// The record checked and turned to an open direction, with its step.
struct RunToCut {
  RouteRecord record{};
  uint32_t feature = 0;
  int32_t step = 0;
};

// A walk to the next node: 1 with the node's position, 0 when no point
// follows from, or a negative code.
struct NextNode {
  virtual ~NextNode() = default;
  virtual int32_t walk(int32_t from, int32_t step, int32_t* node) = 0;
};

// Through the node tables, as node expansion walks: a walk that reaches the
// feature's end ends a link there.
class TableWalk final : public NextNode {
 public:
  TableWalk(RouteContext* ctx, HeldRecord* record, PinnedTable table, uint32_t feature, int32_t level)
      : ctx_(ctx), record_(record), table_(std::move(table)), feature_(feature), level_(level) {}
  int32_t walk(int32_t from, int32_t step, int32_t* node) override {
    WalkEnd end;
    const int32_t walked = NodeTableWalk(ctx_, record_, table_.view(), feature_, from, step, level_, &end);
    if (walked < 0) return walked;
    if (end.steps == 0) return 0;
    *node = end.position;
    return 1;
  }

 private:
  RouteContext* ctx_;
  HeldRecord* record_;
  PinnedTable table_;
  uint32_t feature_;
  int32_t level_;
};

// In the map record, which always stops at the feature's end.
class RecordWalk final : public NextNode {
 public:
  RecordWalk(RouteContext* ctx, HeldRecord* record, const RecordRef& ref, uint32_t feature, int32_t level)
      : ctx_(ctx), record_(record), ref_(ref), feature_(feature), level_(level) {}
  int32_t walk(int32_t from, int32_t step, int32_t* node) override {
    const int32_t reached = MapRecordWalk(ctx_, record_, ref_, feature_, from, step, level_, nullptr);
    if (reached == -1) return 0;
    if (reached < 0) return reached == PATHWERK_ERR_INTERNAL ? reached : internalError();
    *node = reached;
    return 1;
  }

 private:
  RouteContext* ctx_;
  HeldRecord* record_;
  RecordRef ref_;
  uint32_t feature_;
  int32_t level_;
};

// Checks the record and turns it when its own direction is closed: 1 to be
// cut, 0 when it is returned as it is (a partial run without extend), or a
// negative code. The light form asks the interpretation for one direction
// at a time, and any failure to read is a bad argument there.
int32_t prepareRun(RouteContext* ctx, HeldRecord* held, const RouteRecord& in, int32_t level, bool extend, bool lite,
                   RunToCut* out) {
  RunToCut& run = *out;
  run.record = in;
  run.feature = in.feature & ROUTE_FEATURE_MASK;
  const int32_t n = fTgxRecFeatureNPointsUnf(held, run.feature);
  if (n < 0) return PATHWERK_ERR_ARGUMENT;
  bool along = in.firstPoint < in.lastPoint;
  if (in.firstPoint == in.lastPoint || (along ? in.lastPoint : in.firstPoint) >= n) return PATHWERK_ERR_DIRECTION;
  auto scratch = std::make_unique<AttributeScratch>();
  auto levelOf = [&](bool wantAlong, int32_t* result) -> int32_t {
    const int32_t read = lite ? readFeatureTravelWanted(ctx, held, run.feature, !wantAlong, wantAlong, scratch.get())
                              : readFeatureTravel(ctx, held, run.feature, scratch.get());
    if (read < 0) return lite ? PATHWERK_ERR_ARGUMENT : read;
    *result = (wantAlong ? scratch->travel.along : scratch->travel.against).level;
    return 0;
  };
  int32_t own = 0;
  if (const int32_t read = levelOf(along, &own); read < 0) return read;
  if (own < 0) {
    std::swap(run.record.firstPoint, run.record.lastPoint);
    if (!(run.record.flags & ROUTE_FLAG_SEGMENT)) run.record.flags ^= ROUTE_FLAG_MIRROR;
    along = !along;
    if (const int32_t read = levelOf(along, &own); read < 0) return read;
    if (own < 0) return PATHWERK_ERR_DIRECTION;
  }
  if (own < level) return PATHWERK_ERR_ARGUMENT;
  run.step = along ? 1 : -1;
  const bool partial =
      !(run.record.flags & ROUTE_FLAG_SEGMENT) && (run.record.flags & ROUTE_FLAG_FRACTION_MASK) != ROUTE_FLAG_WHOLE;
  return !extend && partial ? 0 : 1;
}

// Cuts the run into links at the nodes next reaches: the number of links
// (at most max written) or a negative code. Only the last link's end is
// moved back to the record's last point, and only when it was written.
int32_t cutIntoLinks(HeldRecord* held, const RunToCut& run, bool extend, NextNode& next, RouteRecord* out,
                     int32_t max) {
  const RouteRecord& rec = run.record;
  const int32_t step = run.step;
  int32_t start = -1;
  if (!extend) {
    if (fTgxRecFeatureNextPointSegDesc(held, run.feature, rec.firstPoint - step, step, &start, nullptr) < 0)
      return PATHWERK_ERR_DIRECTION;
  } else {
    if (fTgxRecFeatureNextPointSegDesc(held, run.feature, rec.firstPoint, step, &start, nullptr) < 0)
      return PATHWERK_ERR_DIRECTION;
    int32_t back = 0;
    const int32_t walked = next.walk(start, -step, &back);
    if (walked < 0) return walked;
    if (walked == 1) start = back;
  }
  int32_t count = 0;
  int32_t reached = start;
  for (;;) {
    int32_t node = 0;
    const int32_t walked = next.walk(start, step, &node);
    if (walked < 0) return walked;
    if (walked == 0) break;
    if (start < 0 || start > kMaxRecordPosition || node < 0 || node > kMaxRecordPosition) return internalError();
    if (++count <= max)
      out[count - 1] = RouteRecord{rec.ref, static_cast<uint16_t>(run.feature), static_cast<uint16_t>(start),
                                   static_cast<uint16_t>(node), ROUTE_FLAG_WHOLE};
    reached = start = node;
    if ((node - rec.lastPoint) * step >= 0) break;
  }
  if (count == 0) return PATHWERK_ERR_DIRECTION;
  if (!extend && reached != rec.lastPoint && count <= max) {
    int32_t last = -1;
    if (fTgxRecFeatureNextPointSegDesc(held, run.feature, rec.lastPoint + step, -step, &last, nullptr) < 0)
      return internalError();
    out[count - 1].lastPoint = static_cast<uint16_t>(last);
  }
  return count;
}

int32_t coincidentLinks(RouteContext* ctx, const RouteRecord* record, int32_t level, int32_t extend, RouteRecord* out,
                        int32_t max, bool lite) {
  if (!record || !out || level < 0 || level > kTopLevel || max < 0) return PATHWERK_ERR_ARGUMENT;
  const int32_t refreshed = refreshSourceBoxes(ctx);
  if (refreshed < 0) return refreshed;
  HeldRecordGuard held(ctx->reader, record->ref);
  if (held.result() < 0) return held.result();
  if (!held) return PATHWERK_ERR_ARGUMENT;
  RunToCut run;
  const int32_t prepared = prepareRun(ctx, held.get(), *record, level, extend != 0, lite, &run);
  if (prepared < 0) return prepared;
  if (prepared == 0) {
    if (max >= 1) out[0] = run.record;
    return 1;
  }
  if (lite) {
    RecordWalk walk(ctx, held.get(), record->ref, run.feature, level);
    return cutIntoLinks(held.get(), run, extend != 0, walk, out, max);
  }
  PinnedTable table;
  const int32_t got = NodeTableGet(ctx, record->ref, std::max(QuadixF1(record->ref.key), 0), &table);
  if (got < 1) return got < 0 ? got : internalError();
  TableWalk walk(ctx, held.get(), std::move(table), run.feature, level);
  return cutIntoLinks(held.get(), run, extend != 0, walk, out, max);
}

}  // namespace

}  // namespace pathwerk

using namespace pathwerk;

extern "C" int32_t PathwerkFeatCoincidentLinks(RouteContext* handle, const RouteRecord* record, int32_t level,
                                               int32_t extend, RouteRecord* out, int32_t max) {
  return guardHandle(handle, [&] { return coincidentLinks(handle, record, level, extend, out, max, false); });
}

extern "C" int32_t PathwerkFeatCoincidentLinksLite(RouteContext* handle, const RouteRecord* record, int32_t level,
                                                   int32_t extend, RouteRecord* out, int32_t max) {
  return guardHandle(handle, [&] { return coincidentLinks(handle, record, level, extend, out, max, true); });
}
