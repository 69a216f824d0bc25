// Sine, arcsine, arctangent and secant by table interpolation.
#include "arith_internal.h"
#include "trig_tables.h"

namespace fixcalc {

namespace {

// Angles within a quarter turn, [0, 2^26]: 256 steps of 2^18.
constexpr int kQuarterStepBits = 18;
constexpr int kQuarterFractionShift = 32 - kQuarterStepBits;
// Ratios [0, 1.0) of the arcsine: 256 steps of 2^20.
constexpr int kArcsineStepBits = 20;
// Binary fractions of the arctangent: 128 steps of 2^25.
constexpr int kArctangentStepBits = 25;

uint32_t magnitude(int32_t value) {
  return value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
}

// Sine of an angle in [0, 2^26].
int32_t quarterSine(uint32_t angle) {
  return static_cast<int32_t>(
      interpolate(trigTables().sine, angle >> kQuarterStepBits, angle << kQuarterFractionShift));
}

}  // namespace

int32_t sine(BinAngle angle) {
  const uint32_t r = static_cast<uint32_t>(angle) & kTurnMask;
  const uint32_t half = uint32_t(kHalfTurn);
  switch (r >> 26) {
    case 0: return quarterSine(r);
    case 1: return quarterSine(half - r);
    case 2: return -quarterSine(r - half);
    default: return -quarterSine(kFullTurn - r);
  }
}

int32_t cosine(BinAngle angle) {
  return sine(static_cast<BinAngle>(static_cast<uint32_t>(angle) + uint32_t(kQuarterTurn)));
}

BinAngle arcsine(int32_t ratio) {
  if (ratio >= kRatioOne) return kQuarterTurn;
  if (ratio <= -kRatioOne) return -kQuarterTurn;
  const uint32_t v = magnitude(ratio);
  const auto angle =
      static_cast<BinAngle>(interpolate(trigTables().arcsine, v >> kArcsineStepBits, v << (32 - kArcsineStepBits)));
  return ratio < 0 ? -angle : angle;
}

BinAngle arctangentOfFraction(uint32_t fraction) {
  return static_cast<BinAngle>(
      interpolate(trigTables().arctangent, fraction >> kArctangentStepBits, fraction << (32 - kArctangentStepBits)));
}

BinAngle arctangent2(int32_t y, int32_t x) {
  if (x == 0) return y > 0 ? kQuarterTurn : y < 0 ? -kQuarterTurn : 0;
  const uint32_t ax = magnitude(x);
  const uint32_t ay = magnitude(y);
  const uint32_t big = ax >= ay ? ax : ay;
  const uint32_t small = ax >= ay ? ay : ax;
  const uint64_t ratio = divideWide(joinPair(big / 2, small), big, nullptr);
  // ratio reaches 1.0 only when small == big.
  const BinAngle a = ratio > kFractionMax ? kEighthTurn : arctangentOfFraction(static_cast<uint32_t>(ratio));
  if (ax >= ay) {
    if (y >= 0) return x > 0 ? a : kHalfTurn - a;
    // A tiny negative y behind a huge negative x can round to the half turn,
    // which the range (-2^27, 2^27] writes as +2^27.
    if (x < 0) return a == 0 ? kHalfTurn : a - kHalfTurn;
    return -a;
  }
  if (y >= 0) return x > 0 ? kQuarterTurn - a : kQuarterTurn + a;
  return x > 0 ? a - kQuarterTurn : -kQuarterTurn - a;
}

uint32_t secant(BinAngle angle) {
  const uint32_t r = magnitude(angle);
  if (r >= uint32_t(kQuarterTurn)) return kSaturated;
  const auto& table = trigTables().secant;
  const uint32_t index = r >> kQuarterStepBits;
  const uint32_t fraction = r << kQuarterFractionShift;
  // Interpolating towards a saturated entry would understate the secant.
  if (fraction != 0 && table[index + 1] == kSaturated) return kSaturated;
  // Rounded up (the ceiling of the interpolation) to keep an upper bound.
  const uint64_t step = uint64_t{table[index + 1]} - table[index];
  const uint64_t scaled = step * fraction;
  return table[index] + static_cast<uint32_t>(scaled >> 32) + ((scaled & kFractionMax) != 0);
}

}  // namespace fixcalc

extern "C" {

int32_t FcSin(BinAngle angle) { return fixcalc::sine(angle); }

BinAngle FcAsin(int32_t ratio) { return fixcalc::arcsine(ratio); }

BinAngle FcAtanFrac(uint32_t fraction) { return fixcalc::arctangentOfFraction(fraction); }

BinAngle FcAtan2(int32_t y, int32_t x) { return fixcalc::arctangent2(y, x); }

uint32_t FcSecant(BinAngle angle) { return fixcalc::secant(angle); }

}  // extern "C"
