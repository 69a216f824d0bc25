// Table trigonometry, square roots, distance, heading and distance coefficients.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>

#include "../trig_tables.h"
#include "fixcalc.h"

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kRatioOne = 268435456.0;            // 2^28
constexpr double kRadiansPerUnit = kPi / 134217728;  // map units and BinAngle alike: 2^27 = pi
constexpr int32_t kQuarter = 1 << 26;

TEST(TrigTables, KnownEntriesHoldExactly) {
  const auto& t = fixcalc::trigTables();
  EXPECT_EQ(t.sine[0], 0);
  EXPECT_EQ(t.sine[128], 189813127);
  EXPECT_EQ(t.sine[256], 268435456);
  EXPECT_EQ(t.arcsine[0], 0);
  EXPECT_EQ(t.arcsine[128], 22369580);
  EXPECT_EQ(t.arcsine[255], 63277567);
  EXPECT_EQ(t.arcsine[256], 1 << 26);
  EXPECT_EQ(t.arctangent[0], 0);
  EXPECT_EQ(t.arctangent[64], 19808477);
  EXPECT_EQ(t.arctangent[128], 1 << 25);
  EXPECT_EQ(t.squareRoot[0], 1u << 30);
  EXPECT_EQ(t.squareRoot[192], 1u << 31);
  EXPECT_EQ(t.secant[0], 1u << 28);
  EXPECT_EQ(t.secant[128], 379625063u);
  EXPECT_EQ(t.secant[255], 0xffffffffu);
  EXPECT_EQ(t.secant[256], 0xffffffffu);
}

// FNV-1a over the entries' values, so that a change of any entry changes it.
template <typename Entry, size_t N>
uint64_t Checksum(const std::array<Entry, N>& table) {
  constexpr uint64_t kOffsetBasis = 14695981039346656037ull;
  constexpr uint64_t kPrime = 1099511628211ull;
  uint64_t hash = kOffsetBasis;
  for (const Entry entry : table) {
    const uint32_t word = static_cast<uint32_t>(entry);
    for (int shift = 0; shift < 32; shift += 8) hash = (hash ^ ((word >> shift) & 0xff)) * kPrime;
  }
  return hash;
}

TEST(TrigTables, EveryEntryIsPinned) {
  const auto& t = fixcalc::trigTables();
  const auto& coefficients = t.distanceCoefficients;
  const struct {
    const char* table;
    uint64_t checksum;
    uint64_t expected;
  } cases[] = {
      {"sine", Checksum(t.sine), 0xae77647dc5dfdd7aull},
      {"arcsine", Checksum(t.arcsine), 0x9a1c4fd24697e8adull},
      {"arctangent", Checksum(t.arctangent), 0xa8d4d3ddd6b3b051ull},
      {"square root", Checksum(t.squareRoot), 0x5842db73d13273b5ull},
      {"secant", Checksum(t.secant), 0xce123073837a462bull},
      {"coefficient A", Checksum(coefficients[0]), 0x8efe6df8b6c86e3aull},
      {"coefficient B", Checksum(coefficients[1]), 0x5deb8d4780554c70ull},
      {"coefficient C", Checksum(coefficients[2]), 0x4a8d7692b00b5d5aull},
      {"coefficient D", Checksum(coefficients[3]), 0x07277eb41808f00eull},
  };
  for (const auto& c : cases) EXPECT_EQ(c.checksum, c.expected) << c.table << " 0x" << std::hex << c.checksum;
}

// Coefficients as fractions of 1.0, to the six places given for them.
TEST(DistanceCoefficients, KnownValuesAndMonotony) {
  struct Case {
    int32_t latitude;
    double a, b, c, d;
  };
  const Case cases[] = {{0, 0.960437, 0.397824, 0.397827, 0.960434},
                        {1 << 25, 0.665191, 0.486951, 0.219339, 0.975945},
                        {-(1 << 25), 0.665191, 0.486951, 0.219339, 0.975945},
                        {kQuarter, 0, 0.828427, 0, 1.0}};
  for (const Case& c : cases) {
    uint32_t a, b, cc, d;
    ASSERT_EQ(FcDistCoeff(c.latitude, &a, &b, &cc, &d), 1);
    const auto six = [](uint32_t v) { return std::round(v / 4294967296.0 * 1e6) / 1e6; };
    EXPECT_DOUBLE_EQ(six(a), c.a) << c.latitude;
    EXPECT_DOUBLE_EQ(six(b), c.b) << c.latitude;
    EXPECT_DOUBLE_EQ(six(cc), c.c) << c.latitude;
    EXPECT_DOUBLE_EQ(six(d), c.d) << c.latitude;
  }
  uint32_t a, b, c, d = 0xffffffff;
  ASSERT_EQ(FcDistCoeff(kQuarter, &a, &b, &c, &d), 1);
  EXPECT_EQ(d, 0xffffffffu);

  uint32_t untouched[4] = {1, 2, 3, 4};
  EXPECT_EQ(FcDistCoeff(kQuarter + 1, &untouched[0], &untouched[1], &untouched[2], &untouched[3]), 0);
  EXPECT_EQ(FcDistCoeff(INT32_MIN, &untouched[0], &untouched[1], &untouched[2], &untouched[3]), 0);
  EXPECT_EQ(FcDistCoeff(0, &untouched[0], nullptr, &untouched[2], &untouched[3]), -2);
  EXPECT_EQ(untouched[0] + untouched[1] + untouched[2] + untouched[3], 10u);

  uint32_t previous[4];
  FcDistCoeff(0, &previous[0], &previous[1], &previous[2], &previous[3]);
  for (int32_t latitude = 1 << 16; latitude <= kQuarter; latitude += 1 << 16) {
    uint32_t now[4];
    FcDistCoeff(latitude, &now[0], &now[1], &now[2], &now[3]);
    EXPECT_LT(now[0], previous[0]) << latitude;  // A falls
    EXPECT_GT(now[1], previous[1]) << latitude;  // B rises
    EXPECT_LT(now[2], previous[2]) << latitude;  // C falls
    EXPECT_GE(now[3], previous[3]) << latitude;  // D rises (to the saturated 1.0)
    std::copy(now, now + 4, previous);
  }
}

TEST(Sine, KnownValuesAndAccuracy) {
  EXPECT_EQ(FcSin(0), 0);
  EXPECT_EQ(FcSin(kQuarter), 1 << 28);
  EXPECT_EQ(FcSin(1 << 27), 0);
  EXPECT_EQ(FcSin(3 * kQuarter), -(1 << 28));
  EXPECT_EQ(FcSin(-kQuarter), -(1 << 28));
  EXPECT_EQ(FcSin(1 << 28), 0);  // modulo a full turn
  EXPECT_EQ(FcSin(INT32_MIN), 0);

  std::mt19937 rng(19);
  for (int i = 0; i < 100000; ++i) {
    const auto angle = static_cast<int32_t>(rng());
    const double exact = std::sin((angle & 0x0fffffff) * kRadiansPerUnit) * kRatioOne;
    // Fitted entries lie h^2/12 (h = pi/512) above the sine, 842 units; the
    // step next to the entry held at exactly 1.0 errs up to a quarter more.
    ASSERT_NEAR(FcSin(angle), exact, 1100) << angle;
    ASSERT_EQ(FcSin(angle), FcSin(angle & 0x0fffffff));
  }
}

TEST(Arcsine, RangeSymmetryAndAccuracy) {
  EXPECT_EQ(FcAsin(0), 0);
  EXPECT_EQ(FcAsin(1 << 28), kQuarter);
  EXPECT_EQ(FcAsin(INT32_MAX), kQuarter);
  EXPECT_EQ(FcAsin(-(1 << 28)), -kQuarter);
  EXPECT_EQ(FcAsin(INT32_MIN), -kQuarter);
  EXPECT_NEAR(FcAsin(1 << 27), kQuarter / 3, 50);  // asin 0.5 = 30 degrees

  std::mt19937 rng(23);
  for (int i = 0; i < 100000; ++i) {
    const auto v = static_cast<int32_t>(rng() % (2u << 28)) - (1 << 28);
    ASSERT_EQ(FcAsin(-v), -FcAsin(v));
    const double x = std::abs(v) / kRatioOne;
    const double exact = std::asin(v / kRatioOne) / kRadiansPerUnit;
    // The fitted entries lie about f''h^2/12 off the arcsine (h = 1/256), and
    // the curvature f'' = x / (1 - x^2)^1.5 grows towards 1.0; the last step
    // bridges the vertical tangent at 1.0 with one straight piece.
    const double upper = std::min(x + 1.0 / 256, 255.0 / 256);
    const double curvature = upper / std::pow(1 - upper * upper, 1.5);
    const double tolerance = x < 255.0 / 256 ? 2 + 1.1 * curvature / (12 * 65536.0) / kRadiansPerUnit : 1e6;
    ASSERT_NEAR(FcAsin(v), exact, tolerance) << v;
  }
}

TEST(Arctangent, KnownValuesAndAccuracy) {
  EXPECT_EQ(FcAtan2(0, -5), 1 << 27);
  EXPECT_EQ(FcAtan2(5, 0), kQuarter);
  EXPECT_EQ(FcAtan2(-5, 0), -kQuarter);
  EXPECT_EQ(FcAtan2(0, 0), 0);
  EXPECT_EQ(FcAtan2(7, 7), 1 << 25);
  EXPECT_EQ(FcAtan2(-7, -7), -3 * (1 << 25));
  EXPECT_EQ(FcAtan2(INT32_MIN, INT32_MIN), -3 * (1 << 25));
  EXPECT_EQ(FcAtan2(-1, INT32_MIN), 1 << 27);  // rounds onto the half turn, kept in range
  EXPECT_EQ(FcAtanFrac(0), 0);
  EXPECT_LT(FcAtanFrac(0xffffffff), 1 << 25);

  std::mt19937 rng(29);
  for (int i = 0; i < 100000; ++i) {
    const auto y = static_cast<int32_t>(rng()) >> (rng() % 31);
    const auto x = static_cast<int32_t>(rng()) >> (rng() % 31);
    const BinAngle angle = FcAtan2(y, x);
    ASSERT_GT(angle, -(1 << 27));
    ASSERT_LE(angle, 1 << 27);
    const double exact = std::atan2(double(y), double(x)) / kRadiansPerUnit;
    // h^2/12 * max|atan''| (0.65) with h = 1/128: 141 units.
    ASSERT_NEAR(std::remainder(angle - exact, 268435456.0), 0, 150) << y << " " << x;
  }
}

TEST(Secant, RoundedUpAndSaturated) {
  EXPECT_EQ(FcSecant(0), 1u << 28);
  EXPECT_EQ(FcSecant(kQuarter), 0xffffffffu);
  EXPECT_EQ(FcSecant(-kQuarter), 0xffffffffu);
  EXPECT_EQ(FcSecant(INT32_MIN), 0xffffffffu);
  EXPECT_EQ(FcSecant(1 << 25), 379625063u);
  std::mt19937 rng(31);
  for (int i = 0; i < 100000; ++i) {
    const auto angle = static_cast<int32_t>(rng() % (2u << 26)) - kQuarter + 1;
    ASSERT_EQ(FcSecant(angle), FcSecant(-angle));
    const double radians = std::abs(angle) * kRadiansPerUnit;
    const double exact = kRatioOne / std::cos(radians);
    const uint32_t secant = FcSecant(angle);
    if (exact >= 4294967295.0) {
      ASSERT_EQ(secant, 0xffffffffu) << angle;
      continue;
    }
    ASSERT_GE(double(secant), exact) << angle;  // an upper bound
    // No higher than the chord between the entries (rounded up): sec'' * h^2 / 8
    // (the step before the first saturated entry reports saturation).
    const double h = kPi / 512, sec = 1 / std::cos(radians + h), tan = std::tan(radians + h);
    if (exact < 3.9e9) {
      ASSERT_LE(secant, exact + kRatioOne * sec * (sec * sec + tan * tan) * h * h / 8 + 2) << angle;
    }
  }
}

TEST(SquareRoot, FixedPointRoot) {
  EXPECT_EQ(FcSqrt(0), 0u);
  EXPECT_EQ(FcSqrt(1), 1u << 15);
  EXPECT_EQ(FcSqrt(1u << 30), 1u << 30);
  std::mt19937 rng(37);
  for (int i = 0; i < 100000; ++i) {
    const uint32_t v = rng() >> (rng() % 32);
    const double exact = std::sqrt(double(v)) * 32768;
    // Within 8e-6 of the root, that is within 1 of the integer root.
    ASSERT_NEAR(FcSqrt(v), exact, exact * 8e-6 + 1) << v;
  }
}

TEST(SquareRoot, WideRoot) {
  EXPECT_EQ(FcSqrt64(0, 1), 65536u);
  EXPECT_EQ(FcSqrt64(0, 0), 0u);
  EXPECT_EQ(FcSqrt64(1000000, 0), 1000u);
  EXPECT_NEAR(FcSqrt64(0xffffffff, 0xffffffff), 4294967296.0, 4294967296.0 * 8e-6);  // no wrap to 0
  EXPECT_EQ(FcSqrt64(0, 0x40000000), 1u << 31);
  EXPECT_EQ(FcLength({3, 4}), 5u);
  EXPECT_EQ(FcLength({-3, -4}), 5u);
  EXPECT_NEAR(FcLength({INT32_MIN, INT32_MIN}), 2147483648.0 * std::sqrt(2.0), 3e9 * 8e-6);

  std::mt19937_64 rng(41);
  for (int i = 0; i < 100000; ++i) {
    const uint64_t v = rng() >> (rng() % 64);
    const double exact = std::sqrt(double(v));
    const uint32_t root = FcSqrt64(uint32_t(v), uint32_t(v >> 32));
    if (v >> 32 == 0) {
      ASSERT_LE(std::abs(root - std::round(exact)), 1) << v;
    } else {
      // The table gives about 17 significant bits.
      ASSERT_NEAR(root, exact, exact * 8e-6 + 1) << v;
    }
  }
}

// Central angle by the haversine formula, in map units.
double referenceDistance(BinPoint a, BinPoint b) {
  const double la = a.y * kRadiansPerUnit, lb = b.y * kRadiansPerUnit;
  const double dl = (double(b.x) - a.x) * kRadiansPerUnit;
  const double h = std::pow(std::sin((lb - la) / 2), 2) + std::cos(la) * std::cos(lb) * std::pow(std::sin(dl / 2), 2);
  return 2 * std::asin(std::min(1.0, std::sqrt(h))) / kRadiansPerUnit;
}

// Initial heading counter-clockwise from east, in BinAngle.
double referenceHeading(BinPoint a, BinPoint b) {
  const double la = a.y * kRadiansPerUnit, lb = b.y * kRadiansPerUnit;
  const double dl = (double(b.x) - a.x) * kRadiansPerUnit;
  const double azimuth =
      std::atan2(std::sin(dl) * std::cos(lb), std::cos(la) * std::sin(lb) - std::sin(la) * std::cos(lb) * std::cos(dl));
  return (kPi / 2 - azimuth) / kRadiansPerUnit;
}

TEST(Distance, KnownValuesAndErrors) {
  const BinPoint origin{0, 0}, east{1000, 0};
  EXPECT_EQ(FcDistance(&origin, &east), 1000);
  EXPECT_EQ(FcDistance(&east, &origin), 1000);
  EXPECT_EQ(FcDistance(&origin, &origin), 0);
  const BinPoint north{0, kQuarter}, south{0, -kQuarter};
  EXPECT_EQ(FcDistance(&north, &south), 1 << 27);
  EXPECT_NEAR(FcDistance(&origin, &north), 1 << 26, 256);
  const BinPoint beyond{0, kQuarter + 1};
  EXPECT_EQ(FcDistance(&origin, &beyond), -1);
  EXPECT_EQ(FcDistance(&beyond, &origin), -1);
  EXPECT_EQ(FcDistance(nullptr, &origin), -1);
}

// Against the haversine distance on the sphere. Pairs within 2^20 units
// (5.6 degrees) use a flat-earth formula: within 1e-4 of the distance. Longer
// ones go through the chord and the arcsine, whose table is steep beyond 90
// degrees of arc, so those are compared up to 90 degrees: within 600 units.
TEST(Distance, AgreesWithGreatCircle) {
  std::mt19937 rng(43);
  for (int i = 0; i < 50000; ++i) {
    const int32_t span = 1 << (rng() % 27);
    const BinPoint a{static_cast<int32_t>(rng() % (2u << 27)) - (1 << 27),
                     static_cast<int32_t>(rng() % (2u << 26)) - kQuarter};
    BinPoint b{a.x + static_cast<int32_t>(rng() % (2u * span)) - span,
               a.y + static_cast<int32_t>(rng() % (2u * span)) - span};
    b.y = std::clamp(b.y, -kQuarter, kQuarter);
    const double exact = referenceDistance(a, b);
    if (exact > kQuarter) continue;
    const bool near = std::abs(int64_t{b.x} - a.x) <= (1 << 20) && std::abs(b.y - a.y) <= (1 << 20);
    const double tolerance = near ? exact * 1e-4 + 2 : 600;
    ASSERT_NEAR(FcDistance(&a, &b), exact, tolerance) << a.x << "," << a.y << " " << b.x << "," << b.y;
  }
}

TEST(Heading, KnownValuesAndSpecialCases) {
  const BinPoint origin{0, 0};
  const BinPoint north{0, 100}, east{100, 0}, west{-100, 0}, south{0, -100};
  EXPECT_EQ(FcHeading(&origin, &north), kQuarter);
  EXPECT_EQ(FcHeading(&origin, &east), 0);
  EXPECT_EQ(FcHeading(&origin, &west), 1 << 27);
  EXPECT_EQ(FcHeading(&origin, &south), -kQuarter);
  EXPECT_EQ(FcHeading(&origin, &origin), kQuarter);
  EXPECT_EQ(FcHeading(nullptr, &origin), 0);
  const BinPoint beyond{0, -kQuarter - 1};
  EXPECT_EQ(FcHeading(&origin, &beyond), 0);
  const BinPoint pole{5, kQuarter}, southPole{5, -kQuarter};
  EXPECT_EQ(FcHeading(&pole, &origin), 1 << 27);
  EXPECT_EQ(FcHeading(&pole, &pole), 0);
  EXPECT_EQ(FcHeading(&southPole, &origin), 0);
  // Half a turn of longitude apart: over the nearer pole.
  const BinPoint a{0, 1000}, b{1 << 27, 2000}, c{1 << 27, -2000};
  EXPECT_EQ(FcHeading(&a, &b), kQuarter);
  EXPECT_EQ(FcHeading(&a, &c), -kQuarter);
}

// Against the spherical initial bearing, below 80 degrees of latitude.
// Pairs closer than 2^16 units use a plane triangle at the mean latitude,
// whose bearing is the one at the middle of the path: off by up to half the
// longitude difference times sin(latitude). Longer pairs difference nearby
// table sines, whose slopes are off by up to half a table step (0.3%): within
// 0.2 degrees.
TEST(Heading, AgreesWithSphericalBearing) {
  std::mt19937 rng(47);
  const auto limit = static_cast<int32_t>(80 * 745654.0444444445);
  for (int i = 0; i < 50000; ++i) {
    const int32_t span = 1 << (6 + rng() % 22);
    const BinPoint a{static_cast<int32_t>(rng() % (2u << 27)) - (1 << 27),
                     static_cast<int32_t>(rng() % (2u * limit)) - limit};
    BinPoint b{a.x + static_cast<int32_t>(rng() % (2u * span)) - span,
               a.y + static_cast<int32_t>(rng() % (2u * span)) - span};
    b.y = std::clamp(b.y, -limit, limit);
    const int32_t dx = b.x - a.x, dy = b.y - a.y;
    if (std::max(std::abs(dx), std::abs(dy)) < 64) continue;
    const BinAngle heading = FcHeading(&a, &b);
    ASSERT_GT(heading, -(1 << 27));
    ASSERT_LE(heading, 1 << 27);
    const double difference = std::remainder(heading - referenceHeading(a, b), 268435456.0);
    const bool isShort = std::max(std::abs(dx), std::abs(dy)) < (1 << 16);
    const double tolerance = isShort ? std::abs(dx) / 2.0 + 512 : 0.2 * 745654.0444444445;
    ASSERT_NEAR(difference, 0, tolerance) << a.x << "," << a.y << " " << b.x << "," << b.y;
  }
}

}  // namespace
