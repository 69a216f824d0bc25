#include <algorithm>

#include "cover.h"

namespace quadix {

int32_t QuadixCoverCompact(KeyRange* entries, int32_t count) {
  if (count <= 1) return count;
  std::sort(entries, entries + count,
            [](const KeyRange& a, const KeyRange& b) { return a.lo != b.lo ? a.lo < b.lo : a.hi < b.hi; });
  int32_t kept = 0;
  for (int32_t i = 1; i < count; ++i) {
    KeyRange& current = entries[kept];
    // 64-bit so that a range ending at the last key cannot wrap around.
    if (uint64_t{entries[i].lo} <= uint64_t{current.hi} + 1) {
      current.hi = std::max(current.hi, entries[i].hi);
    } else {
      entries[++kept] = entries[i];
    }
  }
  return kept + 1;
}

}  // namespace quadix
