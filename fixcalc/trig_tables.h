// Internal: the read-only interpolation tables behind Fixcalc's sine,
// arcsine, arctangent, secant, square root and distance coefficients.
//
// Each table samples a function at equal steps; a lookup takes the entry
// below the argument and adds the high word of (next - entry) * fraction,
// the fraction being the argument's remaining low bits moved to the top of a
// 32-bit word.
#ifndef FIXCALC_TRIG_TABLES_H
#define FIXCALC_TRIG_TABLES_H

#include <array>
#include <cstddef>
#include <cstdint>

namespace fixcalc {

inline constexpr size_t kSineSteps = 256;         // over a quarter turn
inline constexpr size_t kArcsineSteps = 256;      // over [0, 1.0]
inline constexpr size_t kArctangentSteps = 128;   // over [0, 1.0]
inline constexpr size_t kSquareRootSteps = 192;   // over normalised values [2^30, 2^32]
inline constexpr size_t kSecantSteps = 256;       // over a quarter turn
inline constexpr size_t kCoefficientSteps = 256;  // over latitudes [0, 90 degrees]

inline constexpr uint32_t kSaturated = 0xffffffff;

// The distance coefficients A, B, C, D (see trig_tables.cpp).
inline constexpr size_t kCoefficientCount = 4;

struct TrigTables {
  std::array<int32_t, kSineSteps + 1> sine;               // sin * 2^28
  std::array<int32_t, kArcsineSteps + 1> arcsine;         // BinAngle
  std::array<int32_t, kArctangentSteps + 1> arctangent;   // BinAngle
  std::array<uint32_t, kSquareRootSteps + 1> squareRoot;  // sqrt(2^30 + i * 2^24) * 2^15
  std::array<uint32_t, kSecantSteps + 1> secant;          // 2^28 / cos, rounded up, saturated
  std::array<std::array<uint32_t, kCoefficientSteps + 1>, kCoefficientCount> distanceCoefficients;
};

// The tables, built on first use (thread-safe) and never changed afterwards.
const TrigTables& trigTables();

// T[index] + high word of ((T[index + 1] - T[index]) * fraction). Neighbouring
// entries of every table differ by less than 2^31.
template <typename Entry, size_t N>
inline int64_t interpolate(const std::array<Entry, N>& table, uint32_t index, uint32_t fraction) {
  const int64_t base = table[index];
  if (fraction == 0) return base;  // also keeps the last entry's lookup in bounds
  const int64_t step = int64_t{table[index + 1]} - base;
  return base + ((step * int64_t{fraction}) >> 32);
}

}  // namespace fixcalc

#endif  // FIXCALC_TRIG_TABLES_H
