// Cost arithmetic of the route search. Every cost is a signed 32-bit word;
// a link cost is (length x factor) >> (8 + cost shift), and no product or
// sum is allowed to wrap.
#pragma once

#include <cstdint>

namespace pathwerk {

inline constexpr int32_t kMaxCost = 0x7fffffff;

// Below both bounds the plain 32-bit product cannot wrap (2^19 x 2^13 =
// 2^32), so it is used instead of the 64-bit one; both give the same cost.
inline constexpr int32_t kPlainLengthBound = 0x80000;
inline constexpr int32_t kPlainFactorBound = 8192;

// (a x b) >> (shift + 8) through 64 bits; -1 when it exceeds kMaxCost.
int32_t ScaledProduct(int32_t shift, int32_t a, int32_t b);

// The link-cost rule, (length x factor) >> (8 + shift): the plain product
// below the bounds, else ScaledProduct. A cost beyond kMaxCost saturates at
// kMaxCost, which no route can take (a route costs less than the cost
// limit, at most kMaxCost); -1 for a negative length or factor.
int32_t linkCost(int32_t shift, int32_t length, int32_t factor);

// Whether a cost from linkCost is a cost a search can carry on with: not
// negative and not saturated. Callers that take a cost off again or start
// a side with it answer -15 otherwise, so that the find is tried again at a
// coarser scale.
inline bool costFits(int32_t cost) { return cost >= 0 && cost < kMaxCost; }

// *sum = a + b; false (and *sum untouched) when the sum leaves the signed
// 32-bit range. Costs may be negative: a target seed takes off the part of
// its segment beyond the target. Inline, as the search adds costs several
// times for every label.
inline bool addCosts(int32_t a, int32_t b, int32_t* sum) {
  const int64_t s = static_cast<int64_t>(a) + b;
  if (s > kMaxCost || s < INT32_MIN) return false;
  *sum = static_cast<int32_t>(s);
  return true;
}

}  // namespace pathwerk
