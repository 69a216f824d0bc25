// Finding a point in the finer records around it, for steps whose search
// level lies below the key level of the record they walk in.
#include <algorithm>

#include "held_record_guard.h"
#include "internal_error.h"
#include "node_table.h"
#include "quadix.h"

namespace pathwerk {

// Looks up a point's coordinates in the node tables of finer map records, so that a walk in a
// coarser record can stop at nodes found just there. FinerPointOf keeps the outcome of
// FindPointInFinerRecords in the table's answer for the point and serves later calls from it;
// FinerNodeAtLevel then judges the found point at a level. The search goes upwards from the lowest
// key level and ends at the first hit, so the loop order decides which record is kept.
int32_t FindPointInFinerRecords(RouteContext* ctx, const BinPoint& point, int32_t lowest, int32_t highest,
                                FinerPoint* out) {
  SourcesOverlapping(ctx, BinRect{point.x, point.y, point.x, point.y});
  for (int32_t k = std::max(lowest, 0); k <= std::min(highest, 15); ++k) {
    if (!(ctx->levelMaskUnion & (1u << k))) continue;
    QuadKey keys[4];
    const int32_t n = QuadixF20(&point, k, keys);
    if (n < 1) return n;
    for (int32_t s = 0; s < ctx->sourceCount; ++s) {
      if (!ctx->sourceOverlaps[s]) continue;
      const int32_t mask = fTgxRdrSourceLevelMask(ctx->reader, s);
      if (mask < 0 || !(static_cast<uint32_t>(mask) & (1u << k))) continue;
      for (int32_t i = 0; i < n; ++i) {
        for (uint16_t part = 0;; ++part) {
          const RecordRef ref{keys[i], static_cast<uint16_t>(s), part};
          bool more = false;
          {
            // The record is let go at the end of this block, before the table is built, so no
            // reader slot stays taken by it meanwhile; more carries the one fact still needed.
            HeldRecordGuard held(ctx->reader, ref);
            if (held.result() < 0) return internalError();
            if (!held) break;
            more = held.morePartsFollow();
          }
          PinnedTable table;
          const int32_t built = NodeTableBuild(ctx, ref, &table, nullptr);
          if (built < 1) return built < 0 ? built : internalError();
          const int32_t found = NodeTableFindPoint(table.view(), point.x, point.y);
          if (found >= 0) {
            *out = FinerPoint{k, ref, static_cast<uint32_t>(found)};
            return 1;
          }
          if (!more) break;
        }
      }
    }
  }
  return 0;
}

int32_t FinerPointOf(RouteContext* ctx, const NodeTableView& table, uint32_t point, FinerPoint* out) {
  const NodeTableHeader& h = table.header();
  if (point >= h.pointCount) return internalError();
  // Without answers no source has a key level below the table's.
  if (h.finerOffset == 0) return 0;
  FinerAnswer& answer = table.finerAnswer(point);
  // State 0 means not searched yet. A failed search leaves it at 0, so the next call tries again.
  if (answer.state == 0) {
    FinerPoint finer;
    const int32_t hit = FindPointInFinerRecords(ctx, table.position(point), kFinestKeyLevel, h.level - 1, &finer);
    if (hit < 0) return hit;
    if (hit == 0) {
      answer.state = kFinerNone;
    } else {
      // Source 2 and part 3 pack into 0x30002. The state word keeps the point index in its low 16
      // bits, with the key level and the found flag above them.
      answer = FinerAnswer{finer.ref.key, finer.ref.source | static_cast<uint32_t>(finer.ref.part) << 16,
                           kFinerFound | static_cast<uint32_t>(finer.keyLevel) << kFinerLevelShift | finer.pointIndex};
    }
  }
  if (answer.state == kFinerNone) return 0;
  *out = FinerPoint{static_cast<int32_t>((answer.state >> kFinerLevelShift) & 15),
                    RecordRef{answer.key, static_cast<uint16_t>(answer.sourceAndPart & 0xffff),
                              static_cast<uint16_t>(answer.sourceAndPart >> 16)},
                    answer.state & 0xffff};
  return 1;
}

int32_t FinerNodeAtLevel(RouteContext* ctx, const FinerPoint& finer, int32_t level) {
  PinnedTable table;
  // The point came from this record's table, so a table that cannot be had now is an
  // inconsistency, not a plain no.
  const int32_t got = NodeTableGet(ctx, finer.ref, finer.keyLevel, &table);
  if (got < 1) return got < 0 ? got : internalError();
  return table.view().secondLevel(finer.pointIndex) >= level ? 1 : 0;
}

}  // namespace pathwerk
