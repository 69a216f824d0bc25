// The last route of a handle: retrieval, cost, length and consolidation.
#include <cstdlib>
#include <optional>

#include "export_guard.h"
#include "held_record_guard.h"
#include "internal_error.h"
#include "search.h"

namespace pathwerk {

// consolidateRoute calls through this pointer, so a replacement must behave like realloc: a null
// result has to leave the old block valid, because the route then stays in it.
RouteReallocFn routeRealloc = std::realloc;

namespace {

constexpr int32_t kMaxScaleShift = 31;

bool runsAlong(const RouteRecord& r) { return r.lastPoint > r.firstPoint; }

// PathwerkCostScaled on a live handle.
int32_t costScaled(const RouteContext* ctx, int32_t* cost, int32_t* scale) {
  // The true cost is cost times scale: a stored cost of 1000 at shift 4 is reported as 1000 and
  // 16.
  if (ctx->routeShift < 0) return internalError();
  if (ctx->routeCount <= 0 || !ctx->route) return PATHWERK_ERR_ABORTED;
  if (cost) *cost = ctx->routeCost;
  // A scale of 2^31 or more does not fit the result word.
  if (scale) *scale = ctx->routeShift >= kMaxScaleShift ? 0 : (1 << ctx->routeShift);
  return 1;
}

// Whether next continues the record at the write position.
bool continues(const RouteRecord& write, const RouteRecord& next) {
  // On one feature, 2 to 5 followed by 5 to 9 continues, but 2 to 5 followed by 5 to 3 turns back
  // and stays separate. A record with equal points counts as not running along, so it never
  // extends a forward one.
  return RouteRecordSameFeature(&write, &next) && runsAlong(write) == (next.firstPoint < next.lastPoint) &&
         write.lastPoint == next.firstPoint;
}

}  // namespace

int32_t RouteLength(Geodexer* reader, const RouteRecord* records, int32_t count) {
  // A reader out of memory throws from the guard, for the export's guard.
  std::optional<HeldRecordGuard> held;
  RecordRef heldRef{};
  int64_t total = 0;
  for (int32_t i = 0; i < count; ++i) {
    const RouteRecord& r = records[i];
    // Neighbouring records with the same ref share one hold, and at most one record is held at a
    // time. heldRef is compared only once something is held.
    if (!held || compareRecordRefs(heldRef, r.ref) != 0) {
      held.reset();
      held.emplace(reader, r.ref);
      if (!*held) return internalError();
      heldRef = r.ref;
    }
    if (r.firstPoint == r.lastPoint) continue;
    const uint32_t feature = r.feature & ROUTE_FEATURE_MASK;
    const int32_t step = r.firstPoint < r.lastPoint ? 1 : -1;
    const int32_t start = fTgxRecFeaturePoint(held->get(), feature, r.firstPoint);
    BinPoint previous;
    if (start < 0 || !fTgxRecFeaturePointIsPoint(static_cast<uint32_t>(start)) ||
        fTgxRecPoint(held->get(), start, &previous) != 1)
      return internalError();
    int64_t sum = 0;
    for (int32_t position = r.firstPoint; position != r.lastPoint;) {
      int32_t found = -1;
      const int32_t point = fTgxRecFeatureNextPointSegDesc(held->get(), feature, position, step, &found, nullptr);
      BinPoint next;
      // The loop ends only on reaching lastPoint exactly, so a step past it must fail here.
      // Walking 9 to 4 with step -1, a found position of 3 gives (3 - 4) * -1 = 1 and is rejected.
      if (point < 0 || (found - r.lastPoint) * step > 0 || fTgxRecPoint(held->get(), point, &next) != 1)
        return internalError();
      const int32_t d = FcDistance(&previous, &next);
      if (d < 0) return internalError();
      sum += d;
      previous = next;
      position = found;
    }
    const uint32_t share = r.flags & ROUTE_SHARE_MASK;
    // The shifts by 22 and 32 together divide by 1024, rounding down: share 512 of a sum of 301
    // gives 150.
    if (share < ROUTE_SHARE_WHOLE)
      sum = static_cast<int64_t>((static_cast<uint64_t>(sum) * (static_cast<uint64_t>(share) << 22)) >> 32);
    total += sum;
  }
  // A total that is too large is clamped rather than reported as an error, unlike in PathwerkCost.
  return total > kMaxCost ? kMaxCost : static_cast<int32_t>(total);
}

int32_t consolidateRoute(RouteContext* ctx) {
  if (ctx->routeCount < 1 || !ctx->route) return 0;
  if (!(ctx->flags & kFlagConsolidated)) {
    RouteRecord* r = ctx->route;
    int32_t count = ctx->routeCount;
    // The first and the last record carry the origin's and the target's
    // shares and are never merged.
    if (count > 3) {
      // write marks the last record kept and stays below i, so compaction in place never
      // overwrites an unread record. With six records whose second and third continue each other,
      // write ends at 3 and the count becomes 5.
      int32_t write = 1;
      for (int32_t i = 2; i < count - 1; ++i) {
        // The comparison uses the already extended record, so a run of any length collapses into
        // one.
        if (continues(r[write], r[i])) {
          r[write].lastPoint = r[i].lastPoint;
        } else {
          r[++write] = r[i];
        }
      }
      r[write + 1] = r[count - 1];
      count = write + 2;
      // A refused shrink leaves the merged records in the larger block,
      // which stays good: the route is kept.
      if (count < ctx->routeCount) {
        auto* shrunk = static_cast<RouteRecord*>(routeRealloc(r, static_cast<size_t>(count) * sizeof(RouteRecord)));
        if (shrunk) ctx->route = shrunk;
      }
      ctx->routeCount = count;
    }
  }
  // Set even when nothing was merged, so a repeated call leaves the records alone and just returns
  // the count.
  ctx->flags |= kFlagConsolidated;
  ctx->meetingLabels[0] = ctx->meetingLabels[1] = nullptr;
  FreeSearchMemory(static_cast<SearchMemory*>(ctx->searchMemory));
  ctx->searchMemory = nullptr;
  return ctx->routeCount;
}

}  // namespace pathwerk

using namespace pathwerk;

extern "C" {

int32_t PathwerkRetrieve(RouteContext* handle, int32_t* count, const RouteRecord** records) {
  return guardHandle(handle, [&] {
    if (handle->routeCount < 0) return PATHWERK_ERR_ARGUMENT;
    if (handle->routeCount == 0) return 0;
    if (count) *count = handle->routeCount;
    // The caller gets the handle's own array, not a copy; a later consolidation may rewrite or
    // move it.
    if (records) *records = handle->route;
    return 1;
  });
}

int32_t PathwerkCostScaled(RouteContext* handle, int32_t* cost, int32_t* scale) {
  return guardHandle(handle, [&] { return costScaled(handle, cost, scale); });
}

int32_t PathwerkCost(RouteContext* handle) {
  return guardHandle(handle, [&] {
    int32_t cost = 0, scale = 0;
    const int32_t result = costScaled(handle, &cost, &scale);
    if (result < 0) return result;
    // This catches the 0 scale before it becomes a divisor below, where dividing the limit tests
    // for overflow without multiplying.
    if (scale < 1) return internalError();
    if (cost > kMaxCost / scale) return PATHWERK_ERR_OVERFLOW;
    return cost * scale;
  });
}

int32_t PathwerkLength(RouteContext* handle) {
  return guardHandle(handle, [&] {
    if (handle->routeCount < 0) return PATHWERK_ERR_ARGUMENT;
    if (!handle->route || handle->routeCount == 0) return PATHWERK_ERR_ABORTED;
    return RouteLength(handle->reader, handle->route, handle->routeCount);
  });
}

int32_t PathwerkConsolidate(RouteContext* handle) {
  return guardHandle(handle, [&] { return consolidateRoute(handle); });
}

}  // extern "C"
