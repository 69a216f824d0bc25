// Builds the interpolation tables from the exact functions.
//
// Linear interpolation between exact samples of a curved function is biased to
// one side of it (below a concave curve, above a convex one). The sine,
// arcsine, arctangent, square-root and distance-coefficient tables therefore
// hold the least-squares fit of a continuous piecewise-linear function to the
// exact one over the whole table range: each entry lies about f''h^2/12 off
// the exact value, so the interpolation errs equally to both sides. The ends
// that callers rely on exactly (sin 0 = 0, sin 90 = 1.0, atan 1 = 45 degrees,
// the square roots of 2^30 and 2^32, the pole values of the coefficients) are
// held at their exact values in the fit; the equator end of the coefficients
// is free, which is the same as fitting the even function across the equator.
//
// The arcsine has a square-root singularity at 1.0 that no straight piece can
// follow, so its fit stops at 255/256 with a free end there; the last step
// runs from that entry to the exact quarter turn.
//
// The secant table is not fitted: it holds the exact values rounded up, so that
// interpolation of the convex secant never falls below the true value.
#include <cmath>
#include <numbers>
#include <optional>

#include "arith_internal.h"
#include "trig_tables.h"

namespace fixcalc {

namespace {

constexpr double kTwo28 = 268435456.0;
constexpr double kTwo32 = 4294967296.0;
constexpr double kBinAnglePerRadian = kTwo28 / (2.0 * std::numbers::pi);
constexpr double kQuarterTurnRadians = std::numbers::pi / 2.0;

// 8-point Gauss-Legendre rule on [-1, 1] (symmetric nodes and weights).
constexpr std::array<double, 4> kGaussNodes = {0.1834346424956498, 0.5255324099163290, 0.7966664774136267,
                                               0.9602898564975363};
constexpr std::array<double, 4> kGaussWeights = {0.3626837833783620, 0.3137066458778873, 0.2223810344533745,
                                                 0.1012285362903763};

// Least-squares piecewise-linear fit of f over [start, end] in Steps equal
// steps. An end given a value is held there; an end without is free.
template <size_t Steps, typename Function>
std::array<double, Steps + 1> fitPiecewiseLinear(Function f, double start, double end, std::optional<double> startValue,
                                                 std::optional<double> endValue) {
  constexpr size_t kNodes = Steps + 1;
  const double step = (end - start) / Steps;

  // Normal equations divided by the step: the Gram matrix of the hat
  // functions is tridiagonal (1/6, 2/3, 1/6; 1/3 on a free end).
  std::array<double, kNodes> below{}, diagonal{}, above{}, right{};
  for (size_t j = 0; j < Steps; ++j) {
    const double left = start + j * step;
    for (size_t k = 0; k < kGaussNodes.size(); ++k) {
      for (const double sign : {-1.0, 1.0}) {
        const double t = 0.5 * (1.0 + sign * kGaussNodes[k]);
        const double weighted = 0.5 * kGaussWeights[k] * f(left + t * step);
        right[j] += weighted * (1.0 - t);
        right[j + 1] += weighted * t;
      }
    }
    diagonal[j] += 1.0 / 3.0;
    diagonal[j + 1] += 1.0 / 3.0;
    above[j] = 1.0 / 6.0;
    below[j + 1] = 1.0 / 6.0;
  }
  const auto hold = [&](size_t node, double value) {
    below[node] = 0.0;
    above[node] = 0.0;
    diagonal[node] = 1.0;
    right[node] = value;
  };
  if (startValue) hold(0, *startValue);
  if (endValue) hold(Steps, *endValue);

  // Thomas algorithm: the system is diagonally dominant.
  for (size_t i = 1; i < kNodes; ++i) {
    const double factor = below[i] / diagonal[i - 1];
    diagonal[i] -= factor * above[i - 1];
    right[i] -= factor * right[i - 1];
  }
  std::array<double, kNodes> nodes{};
  nodes[Steps] = right[Steps] / diagonal[Steps];
  for (size_t i = Steps; i-- > 0;) nodes[i] = (right[i] - above[i] * nodes[i + 1]) / diagonal[i];
  return nodes;
}

template <typename Entry, size_t N>
void roundInto(std::array<Entry, N>& table, const std::array<double, N>& values) {
  for (size_t i = 0; i < N; ++i) table[i] = static_cast<Entry>(std::llround(values[i]));
}

// Rounds binary fractions, keeping 1.0 (which does not fit) at 0xffffffff.
template <size_t N>
void roundFractionsInto(std::array<uint32_t, N>& table, const std::array<double, N>& values) {
  for (size_t i = 0; i < N; ++i) {
    const double rounded = std::round(values[i]);
    table[i] = rounded <= 0.0 ? 0 : rounded >= kTwo32 ? kSaturated : static_cast<uint32_t>(rounded);
  }
}

// The route engine's distance estimate approximates the local metric
// sqrt((cos(lat) * dx)^2 + dy^2) by the larger of A*|dx| + B*|dy| and
// C*|dx| + D*|dy|. Each linear piece is the chord of the ellipse of unit
// distance between its points in the directions 0 and 45 degrees (A, B) or 45
// and 90 degrees (C, D), scaled by 2 / (1 + m) where m is the chord's largest
// overshoot, which balances the relative error over the piece. At the equator
// this is the best "alpha max plus beta min" pair 0.960434 / 0.397824.
std::array<double, kCoefficientCount> exactDistanceCoefficients(double latitude) {
  const double c = std::cos(latitude);
  const double s = std::sqrt(1.0 + c * c);
  const double slopeNearX = 1.0 / (s + c);  // s - c, cancellation-free
  const double slopeNearY = c / (s + 1.0);  // (s - 1) / c, finite at the pole
  const double scaleNearX = 2.0 / (1.0 + std::sqrt(1.0 + slopeNearX * slopeNearX));
  const double scaleNearY = 2.0 / (1.0 + std::sqrt(1.0 + slopeNearY * slopeNearY));
  return {scaleNearX * c, scaleNearX * slopeNearX, scaleNearY * slopeNearY * c, scaleNearY};
}

TrigTables buildTables() {
  TrigTables tables{};

  roundInto(tables.sine, fitPiecewiseLinear<kSineSteps>([](double x) { return kTwo28 * std::sin(x); }, 0.0,
                                                        kQuarterTurnRadians, 0.0, kTwo28));

  constexpr double kLastArcsineSample = double(kArcsineSteps - 1) / kArcsineSteps;
  const auto arcsine = fitPiecewiseLinear<kArcsineSteps - 1>([](double x) { return kBinAnglePerRadian * std::asin(x); },
                                                             0.0, kLastArcsineSample, 0.0, std::nullopt);
  for (size_t i = 0; i < kArcsineSteps; ++i) tables.arcsine[i] = static_cast<int32_t>(std::llround(arcsine[i]));
  tables.arcsine[kArcsineSteps] = kQuarterTurn;

  roundInto(tables.arctangent,
            fitPiecewiseLinear<kArctangentSteps>([](double x) { return kBinAnglePerRadian * std::atan(x); }, 0.0, 1.0,
                                                 0.0, double(kEighthTurn)));

  // Normalised values 2^30 + i * 2^24 have roots 2^15 * sqrt(2^30 + i * 2^24).
  roundInto(tables.squareRoot, fitPiecewiseLinear<kSquareRootSteps>(
                                   [](double i) { return 32768.0 * std::sqrt(1073741824.0 + i * 16777216.0); }, 0.0,
                                   double(kSquareRootSteps), 1073741824.0, 2147483648.0));

  for (size_t i = 0; i <= kSecantSteps; ++i) {
    const double value = std::ceil(kTwo28 / std::cos(i * kQuarterTurnRadians / kSecantSteps));
    tables.secant[i] = value >= kTwo32 ? kSaturated : static_cast<uint32_t>(value);
  }

  const auto pole = exactDistanceCoefficients(kQuarterTurnRadians);
  for (size_t k = 0; k < kCoefficientCount; ++k) {
    roundFractionsInto(tables.distanceCoefficients[k],
                       fitPiecewiseLinear<kCoefficientSteps>(
                           [k](double latitude) { return kTwo32 * exactDistanceCoefficients(latitude)[k]; }, 0.0,
                           kQuarterTurnRadians, std::nullopt, kTwo32 * pole[k]));
  }
  return tables;
}

}  // namespace

const TrigTables& trigTables() {
  static const TrigTables tables = buildTables();
  return tables;
}

}  // namespace fixcalc
