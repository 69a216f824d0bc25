// Per-source route boxes of the handle, refreshed when the reader's sources
// or its route-attribute rules change, and the overlap flags of a step.
#include <cstdlib>

#include "internal_error.h"
#include "route_context.h"

namespace pathwerk {

namespace {

constexpr size_t kBoxAndFlagBytes = sizeof(BinRect) + 1;

bool overlaps(const BinRect& a, const BinRect& b) {
  return a.x0 <= b.x1 && b.x0 <= a.x1 && a.y0 <= b.y1 && b.y0 <= a.y1;
}

}  // namespace

int32_t refreshSourceBoxes(RouteContext* ctx) {
  int32_t changed = 0;
  const int32_t cycle = fTgxRdrRouteAttrCycle(ctx->reader);
  if (cycle != ctx->attributeCycle) {
    ctx->attributeCycle = cycle;
    const int32_t flushed = FlushRecordCache(ctx->cache);
    if (flushed < 1) return flushed;
    changed = 1;
  }
  const int32_t count = fTgxRdrNSources(ctx->reader);
  if (count < 0) return internalError();
  if (count == ctx->sourceCount && ctx->sourceBoxes) return changed;
  std::free(ctx->sourceBoxes);
  ctx->sourceBoxes = nullptr;
  ctx->sourceOverlaps = nullptr;
  ctx->sourceCount = 0;
  const int32_t flushed = FlushRecordCache(ctx->cache);
  if (flushed < 1) return flushed;
  // One block: the boxes, then one overlap flag per source.
  auto* block = static_cast<uint8_t*>(std::calloc(count ? count : 1, kBoxAndFlagBytes));
  if (!block) return PATHWERK_ERR_MEMORY;
  ctx->sourceBoxes = reinterpret_cast<BinRect*>(block);
  ctx->sourceOverlaps = block + count * sizeof(BinRect);
  ctx->sourceCount = count;
  ctx->levelMaskUnion = 0;
  for (int32_t s = 0; s < count; ++s) {
    const int32_t mask = fTgxRdrSourceLevelMask(ctx->reader, s);
    if (mask < 0) return internalError();
    ctx->levelMaskUnion |= static_cast<uint32_t>(mask);
    if (GeodexerSrcRouteBBox(ctx->reader, s, &ctx->sourceBoxes[s].x0) != 1) return internalError();
  }
  return 1;
}

void SourcesOverlapping(RouteContext* ctx, const BinRect& rect) {
  for (int32_t s = 0; s < ctx->sourceCount; ++s) ctx->sourceOverlaps[s] = overlaps(ctx->sourceBoxes[s], rect) ? 1 : 0;
}

}  // namespace pathwerk
