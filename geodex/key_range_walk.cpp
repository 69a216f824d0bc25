/*
 * Turns a client's key ranges into a sorted, disjoint list, so that a walk over them meets no key
 * twice.
 */
#include "key_range_walk.h"

#include <algorithm>

namespace geodex {

int32_t mergedRanges(const KeyRange* ranges, int32_t n, std::vector<KeyRange>* out) {
  out->clear();
  if (ranges == nullptr || n < 1) return GEODEX_ERR_ARGUMENT;
  std::vector<KeyRange> sorted(ranges, ranges + n);
  for (const KeyRange& r : sorted)
    if (r.lo > r.hi) return GEODEX_ERR_ARGUMENT;
  std::sort(sorted.begin(), sorted.end(), [](const KeyRange& a, const KeyRange& b) { return a.lo < b.lo; });
  for (const KeyRange& r : sorted) {
    // Widened to 64 bits because hi + 1 would wrap to 0 at 0xffffffff; 1..5 and 6..9 touch and
    // become 1..9.
    if (!out->empty() && uint64_t{r.lo} <= uint64_t{out->back().hi} + 1)
      out->back().hi = std::max(out->back().hi, r.hi);
    else
      out->push_back(r);
  }
  return 0;
}

}  // namespace geodex
