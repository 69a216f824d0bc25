/*
 * Keeps the summary within 200 groups whatever the index size: 20000 entries give 101 per group
 * and 199 groups.
 */
#include "index_summary.h"

#include <algorithm>

namespace geodex {

uint32_t summaryGroupSize(uint32_t indexCount) { return std::max(kMinGroupSize, indexCount / kMaxGroups + 1); }

uint32_t summaryGroupCount(uint32_t indexCount) {
  const uint32_t g = summaryGroupSize(indexCount);
  return std::max(1u, static_cast<uint32_t>((uint64_t{indexCount} + g - 1) / g));
}

}  // namespace geodex
