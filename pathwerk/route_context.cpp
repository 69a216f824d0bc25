// Creation, destruction and the tunable blocks of the route handle.
#include "route_context.h"

#include "export_guard.h"
#include "internal_error.h"
#include "search_memory.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

namespace pathwerk {

namespace {

constexpr int32_t kThirtyDegrees = 0x1555555;
constexpr int32_t kNever = 1 << 28;

// Frees a handle with everything it owns, in any state of construction.
struct OwnedFree {
  // Serves both a creation that stops halfway and PathwerkDestroy. The handle itself is deleted
  // last, because each earlier step reads its members.
  void operator()(RouteContext* ctx) const {
    clearRoute(ctx);
    std::free(ctx->sourceBoxes);
    if (ctx->cache) DestroyRecordCache(ctx->cache);
    DestroyExpansionScratch(ctx->expansionScratch);
    connDetach(ctx->connectivity);
    std::free(ctx->connectivity.parameterBuffer);
    delete ctx;
  }
};

}  // namespace

// Returns the handle to the state without a route: null arrays, zero counts and a cost of -1.
// Pointers are nulled after their blocks are freed, so a second call finds nothing left to free.
// The control block, cost model and cache are left as they are.
void clearRoute(RouteContext* ctx) {
  std::free(ctx->route);
  ctx->route = nullptr;
  ctx->routeCount = 0;
  ctx->routeCost = -1;
  ctx->flags &= ~kFlagConsolidated;
  // Each leg owns its own record block, so these go before the array that holds their pointers.
  for (int32_t i = 0; i < ctx->legCount; ++i) std::free(ctx->legs[i].records);
  std::free(ctx->legs);
  ctx->legs = nullptr;
  ctx->legCount = 0;
  ctx->meetingLabels[0] = ctx->meetingLabels[1] = nullptr;
  // The kept search dies with the route it was built for.
  FreeSearchMemory(static_cast<SearchMemory*>(ctx->searchMemory));
  ctx->searchMemory = nullptr;
}

// Also resets the origin-on-target flag, which clearRoute alone leaves standing.
void dropFailedRoute(RouteContext* ctx) {
  clearRoute(ctx);
  ctx->flags &= ~kFlagOriginOnTargetLink;
}

const CostModel kDefaultCostModel = {
    {0, 2000, 6000, 12000, 20000, 30000, 60000, 120000, 240000, 120000, 60000, 20000, 10000, 6000, 3000, 1000}};

// Filled by position, so these values must stay in the order in which RouteControl declares its
// fields.
const RouteControl kDefaultControl = {{0, 20, 30, 40, 50, 100, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
                                      {0, 10, 15, 20, 25, 30, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
                                      {},
                                      125,
                                      120,
                                      0x200000,
                                      0x7fffffff,
                                      0x7fffffff,
                                      1,
                                      0,
                                      1,
                                      PATHWERK_TURN_MANEUVER_ANY,
                                      0,
                                      {}};

// Rows by the kind of one end, columns by the kind of the other (4 x 4).
const int32_t kPairingPenaltyTables[2][16] = {{0, kThirtyDegrees, kThirtyDegrees, kNever,  //
                                               kThirtyDegrees, 0, kThirtyDegrees, kNever,  //
                                               kThirtyDegrees, kThirtyDegrees, 0, kNever,  //
                                               kNever, kNever, kNever, kNever},
                                              {0, kThirtyDegrees, kNever, kNever,          //
                                               kThirtyDegrees, 0, kThirtyDegrees, kNever,  //
                                               kNever, kThirtyDegrees, 0, kNever,          //
                                               kNever, kNever, kNever, kNever}};

}  // namespace pathwerk

using namespace pathwerk;

extern "C" {

int32_t PathwerkCreate(RouteContext** out, Geodexer* reader) {
  return guardExport([&] {
    if (!out || !reader) return PATHWERK_ERR_ARGUMENT;
    // Until release() the pointer owns the handle, so an early return frees whatever has been
    // built so far and leaves the caller's *out unwritten.
    std::unique_ptr<RouteContext, OwnedFree> ctx(new (std::nothrow) RouteContext);
    if (!ctx) return PATHWERK_ERR_MEMORY;
    ctx->reader = reader;
    ctx->attributeCycle = fTgxRdrRouteAttrCycle(reader);
    ctx->flags = kFlagAutoConsolidate;
    ctx->control = kDefaultControl;
    ctx->costModel = kDefaultCostModel;
    std::memcpy(ctx->pairingPenalty, kPairingPenaltyTables[0], sizeof ctx->pairingPenalty);
    int32_t result = CreateRecordCache(reader, &ctx->cache, kDefaultCacheSlots, ctx->control.cacheBudget);
    // The source boxes are read only once the cache exists. Only a negative result ends the
    // creation; a 0 from refreshSourceBoxes still counts as success.
    if (result >= 1) result = refreshSourceBoxes(ctx.get());
    if (result < 0) return result;
    // Set only when construction is complete; PathwerkDestroy zeroes it again before it frees
    // anything.
    ctx->magic = PATHWERK_MAGIC;
    *out = ctx.release();
    return 1;
  });
}

int32_t PathwerkDestroy(RouteContext* handle) {
  return guardHandle(handle, [&] {
    handle->magic = 0;
    // The handle is gone after this call, so nothing may read it from here on.
    OwnedFree{}(handle);
    return 1;
  });
}

int32_t PathwerkGetCostModel(RouteContext* handle, CostModel* out) {
  return guardHandle(handle, [&] {
    if (!out) return PATHWERK_ERR_ARGUMENT;
    *out = handle->costModel;
    return 1;
  });
}

int32_t PathwerkSetCostModel(RouteContext* handle, const CostModel* model) {
  return guardHandle(handle, [&] {
    if (!model) return PATHWERK_ERR_ARGUMENT;
    handle->costModel = *model;
    // The stored route and its kept search were made under the previous costs, so they are
    // dropped. A null model returns earlier and leaves both the costs and the route in place.
    clearRoute(handle);
    return 1;
  });
}

// Hands out a copy: editing it changes nothing until the whole block goes back through
// PathwerkSetControl.
int32_t PathwerkGetControl(RouteContext* handle, RouteControl* out) {
  return guardHandle(handle, [&] {
    if (!out) return PATHWERK_ERR_ARGUMENT;
    *out = handle->control;
    return 1;
  });
}

int32_t PathwerkSetControl(RouteContext* handle, const RouteControl* control) {
  return guardHandle(handle, [&] {
    if (!control || control->heuristicWeight < 0 || control->searchBudget < PATHWERK_MIN_SEARCH_BUDGET ||
        control->cacheBudget < 1 || control->costLimit < 0)
      return PATHWERK_ERR_ARGUMENT;
    // The budget comes first because it is the step that can still fail, and failing here leaves
    // the penalties, control block and route as they were. With 4096 bytes pinned, a cacheBudget
    // of 1000 passes the range check above, but the cache answers 0 and the call ends in an
    // internal error. A smaller budget that does fit evicts released tables at once.
    if (SetRecordCacheBudget(handle->cache, control->cacheBudget) != 1) return internalError();
    // Any nonzero turnTable picks the second table, which differs from the first only between
    // kinds 0 and 2: kNever in place of kThirtyDegrees.
    std::memcpy(handle->pairingPenalty, kPairingPenaltyTables[control->turnTable ? 1 : 0],
                sizeof handle->pairingPenalty);
    handle->control = *control;
    clearRoute(handle);
    return 1;
  });
}

int32_t PathwerkScratchSize(RouteContext* handle) {
  return guardHandle(handle, [&] { return handle->scratchSize; });
}

// Keeps the address, not the byte behind it, so the flag must outlive its use by the handle. Null
// is accepted and replaces an earlier flag.
int32_t PathwerkSetAbort(RouteContext* handle, volatile uint8_t* flag) {
  return guardHandle(handle, [&] {
    handle->abortFlag = flag;
    return 1;
  });
}

int32_t PathwerkGetAbort(RouteContext* handle, volatile uint8_t** out) {
  return guardHandle(handle, [&] {
    // Unlike the getters for the control block and cost model, a null out is no error here and the
    // call still returns 1.
    if (out) *out = handle->abortFlag;
    return 1;
  });
}

int32_t PathwerkPostMortem(void) { return 0; }

// Returns the earlier setting as 0 or 1, so a caller can switch it for a while and then restore
// it. A route already stored stays as it is.
int32_t PathwerkAutoConsolidate(RouteContext* handle, int32_t on) {
  return guardHandle(handle, [&] {
    const int32_t previous = (handle->flags & kFlagAutoConsolidate) ? 1 : 0;
    if (on)
      handle->flags |= kFlagAutoConsolidate;
    else
      handle->flags &= ~kFlagAutoConsolidate;
    return previous;
  });
}

int32_t PathwerkClear(RouteContext* handle) {
  return guardHandle(handle, [&] {
    clearRoute(handle);
    return 1;
  });
}

// Counts the payload bytes of tables in use, without released ones or entry heads. It is also the
// smallest cacheBudget that PathwerkSetControl can currently apply, provided it is at least 1.
int32_t PathwerkAnnexLocked(RouteContext* handle) {
  return guardHandle(handle, [&] { return handle->cache ? handle->cache->pinnedBytes : PATHWERK_ERR_ARGUMENT; });
}

}  // extern "C"
