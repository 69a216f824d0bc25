#include <cmath>
#include <limits>

#include "cover.h"

namespace quadix {
namespace {

constexpr double kUnitsPerDegree = 745654.0444444445;
constexpr double kUnitScale = 268435456.0;  // 2^28 = 1.0 for the cosine factor

struct Annulus {
  BinPoint centre;
  int32_t scale;
  int32_t innerRadius;
  int32_t outerRadius;
};

int32_t ClassifyAnnulus(const BinRect* key, const void* shape) {
  const Annulus& ring = *static_cast<const Annulus*>(shape);
  const int32_t verdict = FcAnnulusIntersect(&ring.centre, ring.scale, ring.innerRadius, ring.outerRadius, key);
  return verdict < 0 ? kClassOutside : verdict;
}

// A rounded value as map units; false when it is not a number or does not
// fit 32 bits.
bool ToInt32(double value, int32_t* out) {
  if (!(value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max())) {
    return false;
  }
  *out = static_cast<int32_t>(value);
  return true;
}

}  // namespace

int32_t CoverAnnulus(double longitude, double latitude, double cosineFactor, double innerRadius,
                     double outerRadius, uint32_t levelMask, KeyRange* ranges, int32_t capacity,
                     int32_t* runCount) {
  Annulus ring;
  if (!ToInt32(std::round(longitude * kUnitsPerDegree), &ring.centre.x) ||
      !ToInt32(std::round(latitude * kUnitsPerDegree), &ring.centre.y) ||
      !ToInt32(std::floor(innerRadius * kUnitsPerDegree), &ring.innerRadius) ||
      !ToInt32(std::ceil(outerRadius * kUnitsPerDegree), &ring.outerRadius) || std::isnan(cosineFactor)) {
    return kBadArgument;
  }
  // Factors of 8 and more mean no scaling, like any scale of 2^28 and more;
  // negative ones ask for the cosine of the centre's latitude.
  const double scaled = std::trunc(cosineFactor * kUnitScale);
  ring.scale = scaled >= std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max()
               : scaled <= std::numeric_limits<int32_t>::min() ? std::numeric_limits<int32_t>::min()
                                                              : static_cast<int32_t>(scaled);
  return CoverGeneric(levelMask, ranges, capacity, runCount, ClassifyAnnulus, &ring);
}

}  // namespace quadix
