// Square roots from a table over the normalised mantissa.
#include "arith_internal.h"
#include "trig_tables.h"

namespace fixcalc {

namespace {

constexpr uint32_t kNormalisedBase = uint32_t{1} << 30;  // normalised values lie in [2^30, 2^32)
constexpr int kSquareRootStepBits = 24;
constexpr int kRootFractionBits = 15;

}  // namespace

uint32_t squareRootFixed(uint32_t value) {
  if (value == 0) return 0;
  // Shift by an even amount so that the root scales back by half of it.
  const int shift = (31 - floorLog2(value)) >> 1;
  const uint32_t n = (value << (2 * shift)) - kNormalisedBase;
  const auto root = static_cast<uint32_t>(
      interpolate(trigTables().squareRoot, n >> kSquareRootStepBits, n << (32 - kSquareRootStepBits)));
  const uint32_t half = shift == 0 ? 0 : uint32_t{1} << (shift - 1);
  return (root + half) >> shift;
}

uint32_t squareRootWide(uint64_t value) {
  const auto hi = static_cast<uint32_t>(value >> 32);
  if (hi == 0) {
    return (squareRootFixed(static_cast<uint32_t>(value)) + (uint32_t{1} << (kRootFractionBits - 1))) >>
           kRootFractionBits;
  }
  // Keep the top 30 to 32 bits (an even shift of 2k), take their root with
  // 15 fraction bits and scale it by 2^k.
  const int k = (floorLog2(hi) >> 1) + 1;
  const auto top = static_cast<uint32_t>(value >> (2 * k));
  const uint64_t root = squareRootFixed(top);
  if (k <= kRootFractionBits) {
    const uint64_t half = k < kRootFractionBits ? uint64_t{1} << (kRootFractionBits - 1 - k) : 0;
    return static_cast<uint32_t>((root + half) >> (kRootFractionBits - k));
  }
  // Values from 2^62 have roots from 2^31: the root of the high word, doubled.
  // It stays below 2^32 because the table interpolates below its last entry,
  // 2^31.
  return static_cast<uint32_t>(root << (k - kRootFractionBits));
}

uint32_t vectorLength(BinPoint vector) {
  const int64_t x = vector.x;
  const int64_t y = vector.y;
  return squareRootWide(static_cast<uint64_t>(x * x) + static_cast<uint64_t>(y * y));
}

}  // namespace fixcalc

extern "C" {

uint32_t FcSqrt(uint32_t value) { return fixcalc::squareRootFixed(value); }

uint32_t FcSqrt64(uint32_t lo, uint32_t hi) { return fixcalc::squareRootWide(fixcalc::joinPair(lo, hi)); }

uint32_t FcLength(BinPoint vector) { return fixcalc::vectorLength(vector); }

}  // extern "C"
