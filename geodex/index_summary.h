// The index summary: the first and last key of every group of G index
// entries, so that a key lookup reads only the pages of one group.
#pragma once

#include <cstdint>
#include <vector>

namespace geodex {

inline constexpr uint32_t kMinGroupSize = 100;
inline constexpr uint32_t kMaxGroups = 200;

struct IndexGroup {
  uint32_t firstKey;
  uint32_t lastKey;
};

struct IndexSummary {
  bool built = false;
  uint32_t groupSize = 0;
  uint32_t groupCount = 0;
  uint32_t currentGroup = 0;
  std::vector<IndexGroup> groups;
};

// G = max(100, count / 200 + 1); groups = ceil(count / G), at least 1.
uint32_t summaryGroupSize(uint32_t indexCount);
uint32_t summaryGroupCount(uint32_t indexCount);

}  // namespace geodex
