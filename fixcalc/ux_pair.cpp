// 64-bit intermediates held as two unsigned words.
#include "arith_internal.h"

namespace fixcalc {

namespace {
constexpr uint32_t kHigh16Mask = 0xffff0000;
}

// Hands back the caller's own pointer, so each exported function can return its out argument
// directly.
FcUx* storePair(FcUx* out, uint64_t value) {
  out->lo = static_cast<uint32_t>(value);
  out->hi = static_cast<uint32_t>(value >> 32);
  return out;
}

// Both factors below 2^16 give at most 65535 * 65535 = 4294836225, which still fits 32 bits, so
// the short path loses no carry.
uint64_t multiplyWide(uint32_t a, uint32_t b) {
  // Small factors are common (offsets within a tile); a 32-bit multiply does.
  if (((a | b) & kHigh16Mask) == 0) return a * b;
  return uint64_t{a} * b;
}

// A zero divisor yields quotient 0 and remainder 0 instead of trapping. The remainder pointer may
// be null, as arctangent2 passes it.
uint64_t divideWide(uint64_t dividend, uint32_t divisor, uint32_t* remainder) {
  if (divisor == 0) {
    if (remainder) *remainder = 0;
    return 0;
  }
  if (remainder) *remainder = static_cast<uint32_t>(dividend % divisor);
  return dividend / divisor;
}

// Testing b first makes 0/0 come out as 0, not as kFractionMax.
uint32_t binaryRatio(uint64_t a, uint64_t b) {
  if (b == 0) return 0;
  // A ratio of 1.0 or more cannot be written as a fraction below 1.0.
  if (a >= b) return kFractionMax;
  using Wide = unsigned __int128;
  // The shifted dividend can need 96 bits. Adding b / 2 rounds to nearest: 1/3 gives 0x55555555.
  const Wide quotient = ((Wide{a} << 32) + b / 2) / b;
  // Rounding can still reach 2^32 although a < b, for example with b = 2^40 and a = b - 1.
  return quotient > kFractionMax ? kFractionMax : static_cast<uint32_t>(quotient);
}

}  // namespace fixcalc

using fixcalc::joinPair;
using fixcalc::storePair;

extern "C" {

FcUx* FcUxAddUxUx(FcUx* out, uint32_t aLo, uint32_t aHi, uint32_t bLo, uint32_t bHi) {
  return storePair(out, joinPair(aLo, aHi) + joinPair(bLo, bHi));
}

// Wraps modulo 2^64: 0 - 1 leaves both words 0xffffffff.
FcUx* FcUxSubUxUx(FcUx* out, uint32_t aLo, uint32_t aHi, uint32_t bLo, uint32_t bHi) {
  return storePair(out, joinPair(aLo, aHi) - joinPair(bLo, bHi));
}

FcUx* FcUxAddUxUl(FcUx* out, uint32_t aLo, uint32_t aHi, uint32_t b) { return storePair(out, joinPair(aLo, aHi) + b); }

FcUx* FcUxSubUxUl(FcUx* out, uint32_t aLo, uint32_t aHi, uint32_t b) { return storePair(out, joinPair(aLo, aHi) - b); }

// Widening a before the sum keeps the carry: 0xffffffff + 1 stores lo 0, hi 1.
FcUx* FcUxAddUlUl(FcUx* out, uint32_t a, uint32_t b) { return storePair(out, uint64_t{a} + b); }

FcUx* FcUxMulUlUl(FcUx* out, uint32_t a, uint32_t b) { return storePair(out, fixcalc::multiplyWide(a, b)); }

FcUx* FcQRDivUxUl(FcUx* q, uint32_t* r, uint32_t lo, uint32_t hi, uint32_t divisor) {
  return storePair(q, fixcalc::divideWide(joinPair(lo, hi), divisor, r));
}

uint32_t FcUlRatioUxUx(uint32_t aLo, uint32_t aHi, uint32_t bLo, uint32_t bHi) {
  return fixcalc::binaryRatio(joinPair(aLo, aHi), joinPair(bLo, bHi));
}

}  // extern "C"
