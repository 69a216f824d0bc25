/*
 * Keeps one process-wide count of internal inconsistencies; relaxed atomics suffice, as the count
 * orders no other memory.
 */
#include "inconsistency.h"

#include <atomic>

namespace quadix {
namespace {

std::atomic<uint32_t> inconsistencies{0};

}  // namespace

int32_t reportInconsistency() {
  inconsistencies.fetch_add(1, std::memory_order_relaxed);
  return kInconsistent;
}

uint32_t inconsistencyCount() { return inconsistencies.load(std::memory_order_relaxed); }

}  // namespace quadix
