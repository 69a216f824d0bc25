#include "inconsistency.h"

#include <atomic>

namespace quadix {
namespace {

std::atomic<uint32_t> inconsistencies{0};

}  // namespace

int32_t ReportInconsistency() {
  inconsistencies.fetch_add(1, std::memory_order_relaxed);
  return kInconsistent;
}

uint32_t InconsistencyCount() { return inconsistencies.load(std::memory_order_relaxed); }

}  // namespace quadix
