// Internal inconsistencies: counted process-wide and reported as -128.
#ifndef QUADIX_INCONSISTENCY_H
#define QUADIX_INCONSISTENCY_H

#include <cstdint>

namespace quadix {

inline constexpr int32_t kInconsistent = -128;

// Counts one inconsistency and returns kInconsistent.
int32_t reportInconsistency();

// How many have been counted so far.
uint32_t inconsistencyCount();

}  // namespace quadix

#endif  // QUADIX_INCONSISTENCY_H
