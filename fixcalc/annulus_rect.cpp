// A rectangle against the ring between two radii around a centre.
#include <algorithm>

#include "geometry.h"

namespace fixcalc {

namespace {

LongitudeScale scaleFor(const BinPoint& centre, int32_t scale) {
  if (scale < 0) return LongitudeScale::atLatitude(centre.y);
  // A ratio with 1.0 = 2^28, widened to a binary fraction.
  if (scale < kRatioOne) return LongitudeScale(static_cast<uint32_t>(scale) << 4);
  return LongitudeScale();
}

struct Reach {
  int64_t nearest;  // 0 when the centre lies within the span
  int64_t farthest;
};

// How far the span [lo, hi] reaches from c along one axis.
Reach reachAlong(int64_t c, int64_t lo, int64_t hi) {
  const int64_t nearest = c < lo ? lo - c : c > hi ? c - hi : 0;
  return Reach{nearest, std::max(c - lo, hi - c)};
}

}  // namespace

int32_t classifyRectAnnulus(const BinPoint& centre, int32_t scale, int32_t innerRadius, int32_t outerRadius,
                            const BinRect& rect) {
  const int32_t inner = std::max(innerRadius, 0);
  if (outerRadius < inner) return kNoOverlap;

  const LongitudeScale xScale = scaleFor(centre, scale);
  const BinRect r = ordered(rect);
  const Reach x = reachAlong(centre.x, r.x0, r.x1);
  const Reach y = reachAlong(centre.y, r.y0, r.y1);
  const int64_t nearest = planeLength(xScale.apply(x.nearest), y.nearest);
  const int64_t farthest = planeLength(xScale.apply(x.farthest), y.farthest);

  if (nearest > outerRadius || farthest < inner) return kNoOverlap;
  if (nearest < inner) return kPartial;
  return farthest <= outerRadius ? kInside : kPartial;
}

}  // namespace fixcalc

extern "C" FIXCALC_API int32_t FcAnnulusIntersect(const BinPoint* centre, int32_t scale, int32_t innerRadius,
                                                  int32_t outerRadius, const BinRect* rect) {
  if (centre == nullptr || rect == nullptr) return -2;
  return fixcalc::classifyRectAnnulus(*centre, scale, innerRadius, outerRadius, *rect);
}
