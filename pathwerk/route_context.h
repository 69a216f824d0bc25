// The route handle and what it owns.
#pragma once

#include <cstdint>

#include "conn_format.h"
#include "pathwerk.h"
#include "record_cache.h"

namespace pathwerk {
struct ExpansionScratch;
void DestroyExpansionScratch(ExpansionScratch* scratch);
}  // namespace pathwerk

// Figures of the last search try, for measurements.
struct SearchFigures {
  int32_t settled = 0;      // labels settled by both sides
  int32_t labels = 0;       // labels created
  int64_t memoryBytes = 0;  // search memory and label tables
};

// Figures of the last tour, for measurements.
struct TourFigures {
  int32_t passes = 0;      // passes of the verification loop
  int64_t orderNodes = 0;  // choices the stop-order searches visited
  int64_t orderNanoseconds = 0;
  int32_t legSearches = 0;  // searches that made an estimate real
  int64_t legSearchNanoseconds = 0;
  int64_t routingNanoseconds = 0;  // routing the legs of the winning order
};

// Figures of the last corridor search run on this handle, for measurements.
struct CorridorFigures {
  int32_t passes = 0;
  int64_t partsScanned = 0;  // record parts whose rectangle met the corridor
  int64_t partsFetched = 0;  // record parts fetched by the scan
};

struct RouteContext {
  uint32_t magic = 0;
  pathwerk::ConnectivityState connectivity;
  RouteRecord* route = nullptr;  // owned
  int32_t routeCount = 0;
  int32_t routeCost = -1;
  TourLeg* legs = nullptr;  // owned, each leg owning its records (the public TourLeg)
  int32_t legCount = 0;
  Geodexer* reader = nullptr;
  pathwerk::RecordCache* cache = nullptr;                  // owned
  pathwerk::ExpansionScratch* expansionScratch = nullptr;  // owned, made by the first expansion
  int32_t attributeCycle = 0;
  // The shift of the costs in the search under way: a find raises it for its
  // overflow retries and returns it to 0 when done, so that nothing after the
  // find expands at its scale.
  int32_t costShift = 0;
  int32_t routeShift = 0;  // the shift of the last route's and tour's costs
  int32_t retryCount = 3;
  int32_t sourceCount = 0;
  BinRect* sourceBoxes = nullptr;     // owned: sourceCount boxes, then the source bytes
  uint8_t* sourceOverlaps = nullptr;  // one flag per source, inside the boxes' block
  uint32_t levelMaskUnion = 0;
  CostModel costModel{};
  RouteControl control{};
  int32_t pairingPenalty[16] = {};
  int32_t scratchSize = 0;
  volatile uint8_t* abortFlag = nullptr;
  void* searchMemory = nullptr;  // the kept search of a later consolidation (a SearchMemory)
  void* meetingLabels[2] = {};
  uint32_t flags = 0;
  const RouteRecord* origins = nullptr;
  int32_t originCount = 0;
  const RouteRecord* targets = nullptr;
  int32_t targetCount = 0;
  SearchFigures lastSearch;
  TourFigures lastTour;
  CorridorFigures lastCorridor;
};

namespace pathwerk {

inline constexpr uint32_t kFlagConsolidated = 0x1;
inline constexpr uint32_t kFlagAutoConsolidate = 0x2;
inline constexpr uint32_t kFlagOriginOnTargetLink = 0x8;

// The default cost model, control block and the two pairing-penalty tables.
extern const CostModel kDefaultCostModel;
extern const RouteControl kDefaultControl;
extern const int32_t kPairingPenaltyTables[2][16];

// Whether handle is a handle of this library that has not been destroyed:
// its magic word is set by a completed create and cleared on destroy.
inline bool isLiveHandle(const RouteContext* handle) { return handle && handle->magic == PATHWERK_MAGIC; }

// Drops the last route and the kept search (what PathwerkClear does).
void clearRoute(RouteContext* ctx);
// After a failed find or an export that threw: no route, and no word on
// where the origins lay.
void dropFailedRoute(RouteContext* ctx);
// Merges the last route's records that continue each other on one feature:
// the record count (what PathwerkConsolidate does).
int32_t consolidateRoute(RouteContext* ctx);

// Rebuilds the per-source boxes when the reader's attribute cycle or source
// count changed: 1 changed, 0 unchanged, or a negative code.
int32_t refreshSourceBoxes(RouteContext* ctx);
// The start of every find (not of every retry): refreshes the source boxes
// and returns the cost shift to 0, so that a shift raised by the overflow
// retries of one find never carries into the next. -31 when the reader has
// no route-attribute interpretation (its minimum cost reads 0x7fffffff),
// since every cost would then overflow.
int32_t beginFind(RouteContext* ctx);
// The end of every find: the route keeps the shift its costs were found at,
// and the handle's shift returns to 0.
inline void endFind(RouteContext* ctx) {
  ctx->routeShift = ctx->costShift;
  ctx->costShift = 0;
}
// Sets the per-source overlap flags for the rectangle.
void SourcesOverlapping(RouteContext* ctx, const BinRect& rect);

// Whether the control block asks for restriction flags to be ignored.
inline bool restrictionsIgnored(const RouteContext* ctx) {
  return (ctx->control.turnSwitches & PATHWERK_TURN_IGNORE_RESTRICTIONS) != 0;
}
inline bool inTimeMode(const RouteContext* ctx) { return ctx->control.timeMode != 0; }

}  // namespace pathwerk
