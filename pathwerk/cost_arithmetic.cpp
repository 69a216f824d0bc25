#include "cost_arithmetic.h"

#include <cstdint>

namespace pathwerk {

int32_t ScaledProduct(int32_t shift, int32_t a, int32_t b) {
  const int64_t product = (static_cast<int64_t>(a) * b) >> (shift + 8);
  return product > kMaxCost ? -1 : static_cast<int32_t>(product);
}

}  // namespace pathwerk
