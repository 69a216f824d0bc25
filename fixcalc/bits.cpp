// Bit counts and positions of 32-bit words.
#include <bit>

#include "arith_internal.h"

namespace fixcalc {

// Wraps the standard bit functions and settles zero first: the logarithm gives 0 instead of -1,
// the lowest bit -1 instead of 32. For 8, bit_width is 4, so the logarithm is 3.
int32_t floorLog2(uint32_t value) { return value <= 1 ? 0 : std::bit_width(value) - 1; }

int32_t lowestSetBit(uint32_t value) { return value == 0 ? -1 : std::countr_zero(value); }

int32_t setBitCount(uint32_t value) { return std::popcount(value); }

}  // namespace fixcalc

extern "C" {

int32_t FcLog2Ul(uint32_t value) { return fixcalc::floorLog2(value); }

int32_t FcMinBit(uint32_t value) { return fixcalc::lowestSetBit(value); }

int32_t FcNBits(uint32_t value) { return fixcalc::setBitCount(value); }

}  // extern "C"
