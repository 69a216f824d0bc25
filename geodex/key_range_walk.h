// The held keys of a client's key ranges, for the cache preload and the
// size measure: the ranges sorted and merged, walked source by source.
#pragma once

#include <cstdint>
#include <vector>

#include "geodex.h"
#include "index_pages.h"
#include "quadix.h"

namespace geodex {

// The ranges sorted by lo and merged where they overlap or touch:
// GEODEX_ERR_ARGUMENT for a null list, n < 1 or a range whose lo lies above
// its hi, else 0.
int32_t mergedRanges(const KeyRange* ranges, int32_t n, std::vector<KeyRange>* out);

// Calls visit(key) for each key of the source inside the merged ranges, in
// key order, until visit returns a nonzero code; returns that code, or 0.
template <typename Visit>
int32_t forEachHeldKey(Geodexer* handle, TgxSource* source, const std::vector<KeyRange>& ranges, Visit&& visit) {
  for (const KeyRange& range : ranges) {
    for (uint32_t key = nearestHeldKey(handle, source, range.lo, 1); key != kNoKey && key <= range.hi;
         key = nearestHeldKey(handle, source, key + 1, 1)) {
      if (const int32_t code = visit(key)) return code;
      if (key == range.hi) break;
    }
  }
  return 0;
}

}  // namespace geodex
