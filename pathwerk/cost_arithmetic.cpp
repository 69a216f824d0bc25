/*
 * Turns length times factor into a link cost: linkCost multiplies small operands itself and hands
 * larger ones to ScaledProduct, whose -1 becomes kMaxCost.
 */
#include "cost_arithmetic.h"

#include <cstdint>

namespace pathwerk {

int32_t ScaledProduct(int32_t shift, int32_t a, int32_t b) {
  const int64_t product = (static_cast<int64_t>(a) * b) >> (shift + 8);
  return product > kMaxCost ? -1 : static_cast<int32_t>(product);
}

int32_t linkCost(int32_t shift, int32_t length, int32_t factor) {
  if (length < 0 || factor < 0) return -1;
  // The product is unsigned because it may exceed 0x7fffffff before the shift.
  if (length < kPlainLengthBound && factor < kPlainFactorBound)
    return static_cast<int32_t>((static_cast<uint32_t>(length) * static_cast<uint32_t>(factor)) >> (shift + 8));
  const int32_t scaled = ScaledProduct(shift, length, factor);
  return scaled < 0 ? kMaxCost : scaled;
}

}  // namespace pathwerk
