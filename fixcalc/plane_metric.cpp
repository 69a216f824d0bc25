// Distances in the plane of map units, with x optionally shortened by the
// cosine of a latitude so that lengths come out near ground distances.
#include <algorithm>

#include "geometry.h"

namespace fixcalc {

namespace {

constexpr int64_t kLengthCap = int64_t{1} << 31;

// A sine value (1.0 = 2^28) as a binary fraction (1.0 = 2^32, saturated at
// 0xffffffff); negative values, which only latitudes off the map give, as 0.
uint32_t sineAsFraction(int32_t sine) {
  if (sine <= 0) return 0;
  const uint64_t value = static_cast<uint64_t>(sine);
  return static_cast<uint32_t>(std::min<uint64_t>(value * 16 - (value >> 28), UINT32_MAX));
}

}  // namespace

BinRect ordered(const BinRect& rect) {
  return BinRect{std::min(rect.x0, rect.x1), std::min(rect.y0, rect.y1), std::max(rect.x0, rect.x1),
                 std::max(rect.y0, rect.y1)};
}

bool contains(const BinRect& rect, const BinPoint& p) {
  return rect.x0 <= p.x && p.x <= rect.x1 && rect.y0 <= p.y && p.y <= rect.y1;
}

uint64_t fractionOf(uint64_t magnitude, uint32_t fraction) {
  // Shifting by 31 first keeps the rounding bit without a 65-bit sum.
  return ((magnitude * fraction >> 31) + 1) >> 1;
}

int32_t advance(int32_t start, int32_t delta, uint32_t t) {
  const int64_t magnitude = delta < 0 ? -static_cast<int64_t>(delta) : delta;
  const int64_t step = static_cast<int64_t>(fractionOf(static_cast<uint64_t>(magnitude), t));
  return static_cast<int32_t>(delta < 0 ? start - step : start + step);
}

LongitudeScale LongitudeScale::atLatitude(int32_t latitude) { return LongitudeScale(sineAsFraction(cosine(latitude))); }

int64_t LongitudeScale::apply(int64_t dx) const {
  if (!active_) return dx;
  const int64_t scaled = static_cast<int64_t>(fractionOf(static_cast<uint64_t>(dx < 0 ? -dx : dx), fraction_));
  return dx < 0 ? -scaled : scaled;
}

int64_t planeLength(int64_t dx, int64_t dy) {
  const uint64_t ax = static_cast<uint64_t>(dx < 0 ? -dx : dx);
  const uint64_t ay = static_cast<uint64_t>(dy < 0 ? -dy : dy);
  if (ax >= static_cast<uint64_t>(kLengthCap) || ay >= static_cast<uint64_t>(kLengthCap)) return kLengthCap;
  return std::min<int64_t>(squareRootWide(ax * ax + ay * ay), kLengthCap);
}

}  // namespace fixcalc
