#include <cmath>
#include <limits>

#include "cover.h"

namespace quadix {
namespace {

struct Annulus {
  BinPoint centre;
  int32_t scale;
  int32_t innerRadius;
  int32_t outerRadius;
};

int32_t classifyAnnulus(const BinRect* key, const void* shape) {
  const Annulus& ring = *static_cast<const Annulus*>(shape);
  const int32_t verdict = FcAnnulusIntersect(&ring.centre, ring.scale, ring.innerRadius, ring.outerRadius, key);
  return verdict < 0 ? kClassOutside : verdict;
}

// A rounded value as map units; false when it is not a number or does not
// fit 32 bits.
bool toInt32(double value, int32_t* out) {
  if (!(value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max())) {
    return false;
  }
  *out = static_cast<int32_t>(value);
  return true;
}

}  // namespace

int32_t coverAnnulus(double longitude, double latitude, double cosineFactor, double innerRadius, double outerRadius,
                     uint32_t levelMask, KeyRange* ranges, int32_t capacity, int32_t* runCount) {
  Annulus ring;
  if (!toInt32(std::round(longitude * FC_UNITS_PER_DEGREE), &ring.centre.x) ||
      !toInt32(std::round(latitude * FC_UNITS_PER_DEGREE), &ring.centre.y) ||
      !toInt32(std::floor(innerRadius * FC_UNITS_PER_DEGREE), &ring.innerRadius) ||
      !toInt32(std::ceil(outerRadius * FC_UNITS_PER_DEGREE), &ring.outerRadius) || std::isnan(cosineFactor)) {
    return kBadArgument;
  }
  // Factors of 8 and more mean no scaling, like any scale of 2^28 and more;
  // negative ones ask for the cosine of the centre's latitude.
  const double scaled = std::trunc(cosineFactor * FC_RATIO_ONE);
  ring.scale = scaled >= std::numeric_limits<int32_t>::max()   ? std::numeric_limits<int32_t>::max()
               : scaled <= std::numeric_limits<int32_t>::min() ? std::numeric_limits<int32_t>::min()
                                                               : static_cast<int32_t>(scaled);
  return coverGeneric(levelMask, ranges, capacity, runCount, classifyAnnulus, &ring);
}

}  // namespace quadix
