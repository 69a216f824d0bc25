// Exact dot and cross products of 32-bit vectors and their signs.
#include "arith_internal.h"

namespace fixcalc {

namespace {

// True when abs(value) < 2^15, so that sums and differences of two products of
// such values still fit a signed 32-bit word.
constexpr bool fitsIn16Bits(int32_t value) { return value > -(1 << 15) && value < (1 << 15); }

constexpr bool allFitIn16Bits(BinPoint u, BinPoint v) {
  return fitsIn16Bits(u.x) && fitsIn16Bits(u.y) && fitsIn16Bits(v.x) && fitsIn16Bits(v.y);
}

constexpr int64_t product(int32_t a, int32_t b) { return int64_t{a} * b; }

constexpr uint64_t magnitude(int64_t value) {
  return value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
}

// abs(p + q) for products of 32-bit values. Each magnitude is at most 2^62, so
// their sum fits an unsigned 64-bit word even when the signed sum would not.
uint64_t absSum(int64_t p, int64_t q) {
  const uint64_t mp = magnitude(p);
  const uint64_t mq = magnitude(q);
  if ((p < 0) == (q < 0)) return mp + mq;
  return mp > mq ? mp - mq : mq - mp;
}

// Sign of p - q; the subtraction itself could leave the 64-bit range.
constexpr int32_t signOfDifference(int64_t p, int64_t q) { return (p > q) - (p < q); }

}  // namespace

uint64_t absDotProduct(BinPoint u, BinPoint v) { return absSum(product(u.x, v.x), product(u.y, v.y)); }

uint64_t absCrossProduct(BinPoint u, BinPoint v) {
  // u.x*v.y - u.y*v.x = u.x*v.y + (-u.y)*v.x, with -u.y taken in 64 bits.
  return absSum(product(u.x, v.y), -product(u.y, v.x));
}

int32_t dotProductSign(BinPoint u, BinPoint v) {
  if (allFitIn16Bits(u, v)) {
    const int32_t dot = u.x * v.x + u.y * v.y;
    return (dot > 0) - (dot < 0);
  }
  return signOfDifference(product(u.x, v.x), -product(u.y, v.y));
}

int32_t crossProductSign(BinPoint u, BinPoint v) {
  if (allFitIn16Bits(u, v)) {
    const int32_t cross = u.x * v.y - u.y * v.x;
    return (cross > 0) - (cross < 0);
  }
  return signOfDifference(product(u.x, v.y), product(u.y, v.x));
}

}  // namespace fixcalc

extern "C" {

FcUx* FcAbsDotProduct(FcUx* out, BinPoint u, BinPoint v) {
  return fixcalc::storePair(out, fixcalc::absDotProduct(u, v));
}

FcUx* FcAbsCrossProduct(FcUx* out, BinPoint u, BinPoint v) {
  return fixcalc::storePair(out, fixcalc::absCrossProduct(u, v));
}

int32_t FcDotProductSign(BinPoint u, BinPoint v) { return fixcalc::dotProductSign(u, v); }

int32_t FcCrossProductSign(BinPoint u, BinPoint v) { return fixcalc::crossProductSign(u, v); }

}  // extern "C"
