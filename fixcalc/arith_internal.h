// Internal C++ interface of Fixcalc's arithmetic and trigonometry, for use by
// the other parts of the library (geometry, tree) and by white-box tests. The
// exported C functions are thin wrappers over these.
#ifndef FIXCALC_ARITH_INTERNAL_H
#define FIXCALC_ARITH_INTERNAL_H

#include <array>
#include <cstddef>
#include <cstdint>

#include "fixcalc.h"

namespace fixcalc {

// Fixed-point scales.
inline constexpr int32_t kRatioOne = FC_RATIO_ONE;
inline constexpr int32_t kQuarterTurn = FC_QUARTER_TURN;
inline constexpr int32_t kEighthTurn = FC_QUARTER_TURN / 2;
inline constexpr int32_t kHalfTurn = FC_HALF_TURN;
inline constexpr uint32_t kFullTurn = FC_FULL_TURN;
inline constexpr uint32_t kTurnMask = kFullTurn - 1;  // BinAngle modulo one full turn
inline constexpr uint32_t kFractionMax = 0xffffffff;  // binary fraction just below 1.0

// ---- 64-bit pairs ----
constexpr uint64_t joinPair(uint32_t lo, uint32_t hi) { return (uint64_t{hi} << 32) | lo; }
FcUx* storePair(FcUx* out, uint64_t value);
// Unsigned 64-by-32 division; a zero divisor gives quotient 0 and remainder 0.
uint64_t divideWide(uint64_t dividend, uint32_t divisor, uint32_t* remainder);
// a / b as a binary fraction (2^32 = 1.0), rounded; saturates at 0xffffffff
// when a >= b; 0 when b is 0.
uint32_t binaryRatio(uint64_t a, uint64_t b);
// The product of two unsigned words (one 32-bit multiply when both fit in 16 bits).
uint64_t multiplyWide(uint32_t a, uint32_t b);

// ---- Exact products ----
uint64_t absDotProduct(BinPoint u, BinPoint v);
uint64_t absCrossProduct(BinPoint u, BinPoint v);
int32_t dotProductSign(BinPoint u, BinPoint v);
int32_t crossProductSign(BinPoint u, BinPoint v);

// ---- Bits ----
int32_t floorLog2(uint32_t value);     // 0 for 0 and 1
int32_t lowestSetBit(uint32_t value);  // -1 for 0
int32_t setBitCount(uint32_t value);

// ---- CRC, sort and search (results as the exported functions) ----
uint16_t crc16(const uint8_t* data, const uint8_t* mask, int32_t length);
int32_t sortElements(void* array, int32_t count, int32_t size, void* scratch, FcCompare compare, uintptr_t context);
int32_t searchSorted(const void* array, int32_t count, int32_t size, const void* probe, FcCompare compare,
                     uintptr_t context, const void** out);

// ---- Table trigonometry and roots ----
int32_t sine(BinAngle angle);
int32_t cosine(BinAngle angle);
BinAngle arcsine(int32_t ratio);
BinAngle arctangentOfFraction(uint32_t fraction);
BinAngle arctangent2(int32_t y, int32_t x);
uint32_t secant(BinAngle angle);
uint32_t squareRootFixed(uint32_t value);  // sqrt(value) * 2^15
uint32_t squareRootWide(uint64_t value);   // integer root, rounded
uint32_t vectorLength(BinPoint vector);

// ---- Great-circle distance and heading ----
int32_t greatCircleDistance(BinPoint a, BinPoint b);  // -1 for a latitude out of range
BinAngle initialHeading(BinPoint a, BinPoint b);      // 0 for a latitude out of range
// The coefficients A, B, C, D for abs(latitude); false above a quarter turn.
bool distanceCoefficients(int32_t latitude, std::array<uint32_t, 4>& coefficients);

}  // namespace fixcalc

#endif  // FIXCALC_ARITH_INTERNAL_H
