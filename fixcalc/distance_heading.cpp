// Great-circle distance, initial heading and the distance coefficients of the
// route engine's estimate, all in map units (2^27 = 180 degrees) and BinAngle.
#include "arith_internal.h"
#include "trig_tables.h"

namespace fixcalc {

namespace {

constexpr int32_t kNearLimit = 1 << 20;  // beyond this the flat-earth distance errs too much
constexpr int32_t kShortHeadingLimit = 1 << 16;
// Above this cosine of the azimuth, the azimuth comes from the arcsine of its
// sine; below, from the arcsine of the cosine (0.17627 of 1.0).
constexpr int64_t kAzimuthCosineSplit = 47316992;
constexpr int kRatioBits = 28;
constexpr int64_t kRatioHalf = int64_t{1} << (kRatioBits - 1);
constexpr int kCoefficientStepBits = 18;

constexpr bool latitudeInRange(int32_t latitude) { return latitude >= -kQuarterTurn && latitude <= kQuarterTurn; }

constexpr uint32_t magnitude(int32_t value) {
  return value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
}

// Product of two fixed-point values (1.0 = 2^28), truncated or rounded.
constexpr int64_t multiplyRatio(int64_t a, int64_t b) { return (a * b) >> kRatioBits; }
constexpr int64_t multiplyRatioRounded(int64_t a, int64_t b) { return (a * b + kRatioHalf) >> kRatioBits; }

constexpr uint64_t square(int64_t value) { return static_cast<uint64_t>(value * value); }

// Angle of the map-unit longitude difference, reduced to (-2^27, 2^27].
int32_t longitudeDifference(int32_t from, int32_t to) {
  const uint32_t d = (static_cast<uint32_t>(to) - static_cast<uint32_t>(from)) & kTurnMask;
  return d > uint32_t(kHalfTurn) ? static_cast<int32_t>(d) - FC_FULL_TURN : static_cast<int32_t>(d);
}

// Azimuth clockwise from north for pairs closer than 2^16 units: a plane
// triangle with the east leg shortened by the cosine of the mean latitude,
// both legs scaled up to 31 bits for the arctangent.
BinAngle shortAzimuth(BinPoint a, BinPoint b, int32_t d) {
  const int32_t north = b.y - a.y;
  const uint32_t east = magnitude(d);
  const uint32_t larger = east > magnitude(north) ? east : magnitude(north);
  const int shift = 30 - floorLog2(larger);
  const int64_t c = cosine((a.y + b.y) >> 1);
  const uint64_t cosineFraction = static_cast<uint64_t>(c * 16 - (c >> kRatioBits));  // 1.0 -> 0xffffffff
  const auto eastScaled = static_cast<int32_t>((uint64_t{east << shift} * cosineFraction + (uint64_t{1} << 31)) >> 32);
  return arctangent2(d < 0 ? -eastScaled : eastScaled, north * (1 << shift));
}

// Azimuth clockwise from north from the spherical triangle with the pole.
BinAngle longAzimuth(BinPoint a, BinPoint b, int32_t d) {
  const int64_t sa = sine(a.y), ca = cosine(a.y);
  const int64_t sb = sine(b.y), cb = cosine(b.y);
  const int64_t east = multiplyRatioRounded(sine(static_cast<int32_t>(magnitude(d))), cb);
  const int64_t north = multiplyRatioRounded(ca, sb) - multiplyRatioRounded(multiplyRatioRounded(sa, cb), cosine(d));
  const uint64_t absNorth = static_cast<uint64_t>(north < 0 ? -north : north);
  const uint64_t r = squareRootWide(square(east) + square(north));
  uint64_t q = r == 0 ? uint64_t{1} << kRatioBits : ((absNorth << kRatioBits) + r / 2) / r;  // cos of z0
  if (q > uint64_t{1} << kRatioBits) q = uint64_t{1} << kRatioBits;
  const BinAngle fromAxis =
      static_cast<int64_t>(q) > kAzimuthCosineSplit
          ? arcsine(static_cast<int32_t>(squareRootWide((uint64_t{1} << (2 * kRatioBits)) - q * q)))
          : kQuarterTurn - arcsine(static_cast<int32_t>(q));
  const BinAngle azimuth = north >= 0 ? fromAxis : kHalfTurn - fromAxis;
  return d < 0 ? -azimuth : azimuth;
}

}  // namespace

bool distanceCoefficients(int32_t latitude, std::array<uint32_t, 4>& coefficients) {
  const uint32_t r = magnitude(latitude);
  if (r > uint32_t(kQuarterTurn)) return false;
  const auto& tables = trigTables().distanceCoefficients;
  for (size_t k = 0; k < coefficients.size(); ++k) {
    coefficients[k] =
        static_cast<uint32_t>(interpolate(tables[k], r >> kCoefficientStepBits, r << (32 - kCoefficientStepBits)));
  }
  return true;
}

int32_t greatCircleDistance(BinPoint a, BinPoint b) {
  if (!latitudeInRange(a.y) || !latitudeInRange(b.y)) return -1;
  const uint32_t dx = magnitude(static_cast<int32_t>(static_cast<uint32_t>(b.x) - static_cast<uint32_t>(a.x)));
  const int32_t dy = b.y - a.y;
  if (dx <= uint32_t(kNearLimit) && magnitude(dy) <= uint32_t(kNearLimit)) {
    const int64_t east = multiplyRatio(cosine((a.y + b.y) >> 1), dx);
    return static_cast<int32_t>(squareRootWide(square(east) + square(dy)));
  }
  // Chord between the points on the unit sphere, then twice the arcsine of half of it.
  const int64_t ca = cosine(a.y), sa = sine(a.y);
  const int64_t cb = cosine(b.y), sb = sine(b.y);
  const auto angle = static_cast<BinAngle>(dx);
  const int64_t sd = sine(angle);
  const int64_t u = multiplyRatio(cosine(angle), cb);
  const int64_t v = multiplyRatio(sd < 0 ? -sd : sd, cb);
  const int64_t w = sb - sa;
  const uint32_t chord = squareRootWide(square(u - ca) + square(v) + square(w));
  return 2 * arcsine(static_cast<int32_t>(chord >> 1));
}

BinAngle initialHeading(BinPoint a, BinPoint b) {
  if (!latitudeInRange(a.y) || !latitudeInRange(b.y)) return 0;
  if (a.y == kQuarterTurn) return b.y == kQuarterTurn ? 0 : kHalfTurn;
  if (a.y == -kQuarterTurn) return 0;
  const int32_t d = longitudeDifference(a.x, b.x);
  if (d == 0) return b.y >= a.y ? kQuarterTurn : -kQuarterTurn;
  if (d == kHalfTurn) return b.y >= -a.y ? kQuarterTurn : -kQuarterTurn;  // over the pole
  const uint32_t larger = magnitude(d) > magnitude(b.y - a.y) ? magnitude(d) : magnitude(b.y - a.y);
  const BinAngle azimuth = larger < uint32_t(kShortHeadingLimit) ? shortAzimuth(a, b, d) : longAzimuth(a, b, d);
  const BinAngle heading = kQuarterTurn - azimuth;
  return heading > kHalfTurn ? heading - FC_FULL_TURN : heading;
}

}  // namespace fixcalc

extern "C" {

int32_t FcDistance(const BinPoint* a, const BinPoint* b) {
  if (a == nullptr || b == nullptr) return -1;
  return fixcalc::greatCircleDistance(*a, *b);
}

BinAngle FcHeading(const BinPoint* a, const BinPoint* b) {
  if (a == nullptr || b == nullptr) return 0;
  return fixcalc::initialHeading(*a, *b);
}

int32_t FcDistCoeff(int32_t latitude, uint32_t* a, uint32_t* b, uint32_t* c, uint32_t* d) {
  if (a == nullptr || b == nullptr || c == nullptr || d == nullptr) return -2;
  std::array<uint32_t, 4> coefficients;
  if (!fixcalc::distanceCoefficients(latitude, coefficients)) return 0;
  *a = coefficients[0];
  *b = coefficients[1];
  *c = coefficients[2];
  *d = coefficients[3];
  return 1;
}

}  // extern "C"
